/*
 * Builds the class table for the location row, with CKWCollectionLocationItem as its single entry.
 */
#include "items/location/ItemsLocationClasses.h"

#include "items/location/KWCollectionLocationItem.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionLocationItem),
};

}  // namespace

KWClassTable ItemsLocationClasses() { return KWMakeClassTable(kClasses); }
