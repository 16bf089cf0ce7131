// The creatable classes of editor/windows/, for the module's class map and the tests that make them.
#pragma once

#include "core/base/KWClassEntries.h"

KWClassTable EditorWindowsClasses();
