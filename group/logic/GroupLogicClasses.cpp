/*
 * Lists the group logic classes in one table for the platform core; a new logic class needs its
 * own entry here to be included.
 */
#include "group/logic/GroupLogicClasses.h"

#include "group/logic/GroupLogic4Audio.h"
#include "group/logic/GroupLogic4Link.h"
#include "group/logic/GroupLogic4Unknown.h"
#include "group/logic/GroupLogicBase.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CGroupLogicBase),
    KW_CLASS_ENTRY(CGroupLogic4Unknown),
    KW_CLASS_ENTRY(CGroupLogic4Link),
    KW_CLASS_ENTRY(CGroupLogic4Audio),
};

}  // namespace

KWClassTable GroupLogicClasses() { return KWMakeClassTable(kClasses); }
