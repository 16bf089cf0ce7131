// The creatable classes of hostui/script/, for the module's class map and the tests.
#pragma once

#include "core/base/KWClassEntries.h"

KWClassTable HostuiScriptClasses();
