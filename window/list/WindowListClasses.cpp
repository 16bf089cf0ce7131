/*
 * Puts the collection view, the base list logic and the paging list logic into one constant table
 * and returns it as a KWClassTable.
 */
#include "window/list/WindowListClasses.h"

#include "window/list/KWBaseListViewLogic.h"
#include "window/list/KWCollectionListView.h"
#include "window/list/KWNBListViewLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionListView),
    KW_CLASS_ENTRY(CKWBaseListViewLogic),
    KW_CLASS_ENTRY(CKWNBListViewLogic),
};

}  // namespace

KWClassTable WindowListClasses() { return KWMakeClassTable(kClasses); }
