#include "editor/windows/EditorWindowsClasses.h"

#include "editor/windows/KWBaseRichEditWnd.h"
#include "editor/windows/KWWebRichEditWnd.h"

namespace {

constexpr KWClassEntry kClasses[] = {
    KW_CLASS_ENTRY(CKWBaseRichEditWnd),
    KW_CLASS_ENTRY(CKWWebRichEditWnd),
};

}  // namespace

KWClassTable EditorWindowsClasses() { return KWMakeClassTable(kClasses); }
