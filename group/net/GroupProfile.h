// The group collections' side of the collection conversation: the group commands and bodies, the
// head's group code, the group operation types and reporter, each group's list times in the group
// store, and the group manager and group events as the window hooks. `scope` is the group's code.
#pragma once

#include "core/server/CollectProfile.h"

const ICollectProfile& GroupCollectProfile();
const ICollectStore& GroupCollectStore();
