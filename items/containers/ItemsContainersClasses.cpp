/*
 * Lists the content pane logics in one constant table, from which the module's class table is
 * made.
 */
#include "items/containers/ItemsContainersClasses.h"

#include "items/containers/KWViewContainerLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseViewContainerLogic),
    KW_CLASS_ENTRY(CKWCollectViewContainerLogic),
    KW_CLASS_ENTRY(CKWGroupViewContainerLogic),
};

}  // namespace

KWClassTable ItemsContainersClasses() { return KWMakeClassTable(kClasses); }
