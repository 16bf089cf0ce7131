/*
 * Builds the class table whose one entry is the drafts manager.
 */
#include "editor/drafts/EditorDraftsClasses.h"

#include "editor/drafts/KWAppHtmlDraftsMgr.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWAppHtmlDraftsMgr),
};

}  // namespace

KWClassTable EditorDraftsClasses() { return KWMakeClassTable(kClasses); }
