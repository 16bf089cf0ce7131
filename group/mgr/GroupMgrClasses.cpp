/*
 * Lists the group manager as the one class in the table GroupMgrClasses hands out.
 */
#include "group/mgr/GroupMgrClasses.h"

#include "group/mgr/GroupCollectionMgr.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CGroupCollectionMgr),
};

}  // namespace

KWClassTable GroupMgrClasses() { return KWMakeClassTable(kClasses); }
