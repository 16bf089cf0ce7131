/*
 * Builds the class table that has the link row as its single entry.
 */
#include "items/link/ItemsLinkClasses.h"

#include "items/link/KWCollectionLinkItem.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionLinkItem),
};

}  // namespace

KWClassTable ItemsLinkClasses() { return KWMakeClassTable(kClasses); }
