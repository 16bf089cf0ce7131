/*
 * Puts the base view and the unknown-type view into one class table, which ItemsViewsClasses hands
 * to its caller.
 */
#include "items/views/ItemsViewsClasses.h"

#include "items/views/KWCollectionUnknownView.h"
#include "items/views/KWCollectionView.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionView),
    KW_CLASS_ENTRY(CKWCollectionUnknownView),
};

}  // namespace

KWClassTable ItemsViewsClasses() { return KWMakeClassTable(kClasses); }
