/*
 * Builds the class table for the rich-media row, with CKWCollectionRichTextItem as its single
 * entry.
 */
#include "items/richtext/ItemsRichtextClasses.h"

#include "items/richtext/KWCollectionRichTextItem.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionRichTextItem),
};

}  // namespace

KWClassTable ItemsRichtextClasses() { return KWMakeClassTable(kClasses); }
