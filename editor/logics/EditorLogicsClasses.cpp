/*
 * Collects four editor logic classes in one constant table and returns it through a single
 * function, so a new class needs its own entry.
 */
#include "editor/logics/EditorLogicsClasses.h"

#include "editor/logics/KWBaseRichEditorLogic.h"
#include "editor/logics/KWEmbedRichEditorLogic.h"
#include "editor/logics/KWWebRichEditorLogic.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseRichEditorLogic),
    KW_CLASS_ENTRY(CKWEmbedRichEditorLogic),
    KW_CLASS_ENTRY(CKWGroupEmbedEditorLogic),
    KW_CLASS_ENTRY(CKWWebRichEditorLogic),
};

}  // namespace

KWClassTable EditorLogicsClasses() { return KWMakeClassTable(kClasses); }
