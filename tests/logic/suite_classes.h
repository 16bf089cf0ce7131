// The classes this suite registers on the platform core: the collection logic, the converter its
// rich-text notes use and the web service.
#pragma once

#include <vector>

#include "editor/convert/EditorConvertClasses.h"
#include "integration/IntegrationClasses.h"
#include "logic/LogicClasses.h"

inline std::vector<KWClassTable> LogicSuiteClasses() {
  return {LogicClasses(), EditorConvertClasses(), IntegrationClasses()};
}
