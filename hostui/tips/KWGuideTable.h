// The contents of the five guides.
#pragma once

#include "hostui/tips/KWCollectionTipsMgr.h"

const KWGuideContents& GuideContents(DWORD kind);
