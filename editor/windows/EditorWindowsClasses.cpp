/*
 * Gathers the window and logic classes of the editor windows in one constant array and returns it
 * as a table; a new creatable class needs an entry here.
 */
#include "editor/windows/EditorWindowsClasses.h"

#include "editor/windows/KWBPRichEditWnd.h"
#include "editor/windows/KWBPRichEditorLogic.h"
#include "editor/windows/KWBaseRichEditWnd.h"
#include "editor/windows/KWWebRichEditWnd.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseRichEditWnd),
    KW_CLASS_ENTRY(CKWWebRichEditWnd),
    KW_CLASS_ENTRY(CKWBPRichEditWnd),
    KW_CLASS_ENTRY(CKWBPRichEditorLogic),
};

}  // namespace

KWClassTable EditorWindowsClasses() { return KWMakeClassTable(kClasses); }
