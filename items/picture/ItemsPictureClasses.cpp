/*
 * Builds the class table for the picture row, with CKWCollectionPictureItem as its single entry.
 */
#include "items/picture/ItemsPictureClasses.h"

#include "items/picture/KWCollectionPictureItem.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionPictureItem),
};

}  // namespace

KWClassTable ItemsPictureClasses() { return KWMakeClassTable(kClasses); }
