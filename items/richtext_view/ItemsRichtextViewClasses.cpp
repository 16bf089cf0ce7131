/*
 * Gathers the class entries of the rich edit and of the rich-text view around it into one class
 * table.
 */
#include "items/richtext_view/ItemsRichtextViewClasses.h"

#include "items/richtext_view/KWCollectionRichEdit.h"
#include "items/richtext_view/KWCollectionRichTextView.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionRichEdit),
    KW_CLASS_ENTRY(CKWCollectionRichTextView),
};

}  // namespace

KWClassTable ItemsRichtextViewClasses() { return KWMakeClassTable(kClasses); }
