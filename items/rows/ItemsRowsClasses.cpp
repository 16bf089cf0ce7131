/*
 * Gathers the four control classes of the list rows into one table, which the single function here
 * returns for whoever creates objects by class id.
 */
#include "items/rows/ItemsRowsClasses.h"

#include "items/rows/KWCollectionGridHead.h"
#include "items/rows/KWCollectionItem.h"
#include "items/rows/KWCollectionTextItem.h"
#include "items/rows/KWCollectionUnknownItem.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionItem),
    KW_CLASS_ENTRY(CKWCollectionGridHead),
    KW_CLASS_ENTRY(CKWCollectionTextItem),
    KW_CLASS_ENTRY(CKWCollectionUnknownItem),
};

}  // namespace

KWClassTable ItemsRowsClasses() { return KWMakeClassTable(kClasses); }
