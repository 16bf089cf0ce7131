#include "editor/logics/EditorLogicsClasses.h"

#include "editor/logics/KWEntityLogics.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWEmbedRichEditorLogic),
    KW_CLASS_ENTRY(CKWGroupEmbedEditorLogic),
};

}  // namespace

KWClassTable EditorLogicsClasses() { return KWMakeClassTable(kClasses); }
