/*
 * Puts the three item factory classes into one constant table and hands it out as the class table
 * of this module.
 */
#include "items/factories/ItemsFactoriesClasses.h"

#include "items/factories/KWBaseItemFactory.h"
#include "items/factories/KWItemFactoryWrappers.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseItemFactory),
    KW_CLASS_ENTRY(CKWCollectItemFactory),
    KW_CLASS_ENTRY(CKWGroupItemFactory),
};

}  // namespace

KWClassTable ItemsFactoriesClasses() { return KWMakeClassTable(kClasses); }
