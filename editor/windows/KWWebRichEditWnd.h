// The independent editor window of one note: the editor window under an id of its own, so the
// manager knows its windows among the window events it hears.
#pragma once

#include "editor/windows/KWBaseRichEditWnd.h"

class CKWWebRichEditWnd : public CKWBaseRichEditWndT<IKWWebRichEditWnd>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWWebRichEditWnd);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWWebRichEditWnd)
    KW_INTERFACE_ENTRY(IKWRichEditWnd)
  KW_END_INTERFACE_MAP()
};
