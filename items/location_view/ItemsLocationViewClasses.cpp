/*
 * Builds the class table for the location detail view, with CKWCollectionLocationView as its
 * single entry.
 */
#include "items/location_view/ItemsLocationViewClasses.h"

#include "items/location_view/KWCollectionLocationView.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionLocationView),
};

}  // namespace

KWClassTable ItemsLocationViewClasses() { return KWMakeClassTable(kClasses); }
