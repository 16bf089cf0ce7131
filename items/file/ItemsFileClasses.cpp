/*
 * Gathers the file row and the file view into one table, handed out through a single function.
 */
#include "items/file/ItemsFileClasses.h"

#include "items/file/KWCollectionFileItem.h"
#include "items/file/KWCollectionFileView.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionFileItem),
    KW_CLASS_ENTRY(CKWCollectionFileView),
};

}  // namespace

KWClassTable ItemsFileClasses() { return KWMakeClassTable(kClasses); }
