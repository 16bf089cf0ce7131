// The classes this suite registers on the platform core: the group logics and manager, the
// personal logics they stand on and the converter.
#pragma once

#include <vector>

#include "editor/convert/EditorConvertClasses.h"
#include "group/logic/GroupLogicClasses.h"
#include "group/mgr/GroupMgrClasses.h"
#include "group/richtext/GroupRichtextClasses.h"
#include "integration/IntegrationClasses.h"
#include "logic/LogicClasses.h"

inline std::vector<KWClassTable> GroupSuiteClasses() {
  return {GroupLogicClasses(), GroupRichtextClasses(), GroupMgrClasses(), LogicClasses(),
          EditorConvertClasses(), IntegrationClasses()};
}
