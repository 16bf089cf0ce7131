/*
 * Builds the class table for the link detail view, with one entry each for its logic, its web card
 * and the view itself.
 */
#include "items/link_view/ItemsLinkViewClasses.h"

#include "items/link_view/KWCollectionLinkLogic.h"
#include "items/link_view/KWCollectionLinkView.h"
#include "items/link_view/KWCollectionRichObj.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWCollectionLinkLogic),
    KW_CLASS_ENTRY(CKWCollectionRichObj),
    KW_CLASS_ENTRY(CKWCollectionLinkView),
};

}  // namespace

KWClassTable ItemsLinkViewClasses() { return KWMakeClassTable(kClasses); }
