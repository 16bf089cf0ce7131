/*
 * Collects the base, personal and group view factories into the class table that
 * ItemsViewfactoriesClasses returns to its caller.
 */
#include "items/viewfactories/ItemsViewfactoriesClasses.h"

#include "items/viewfactories/KWViewFactories.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseViewFactory),
    KW_CLASS_ENTRY(CKWCollectViewFactory),
    KW_CLASS_ENTRY(CKWGroupViewFactory),
};

}  // namespace

KWClassTable ItemsViewfactoriesClasses() { return KWMakeClassTable(kClasses); }
