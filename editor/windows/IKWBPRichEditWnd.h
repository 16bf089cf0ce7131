// The editor window of a page collected by the browser plug-in and its logic. The request that
// closes every such window without asking is public (public/IKWBPRichEditWndCloseRequest.h).
#pragma once

#include "editor/windows/IKWRichEditWnd.h"

// The record's dwCategory values the plug-in window tells apart: a page from the browser plug-in,
// and one collected on a phone (its own caption, pictures scaled).
inline constexpr DWORD kBPCollectKindPlugin = 3;
inline constexpr DWORD kBPCollectKindPhone = 5;

struct IKWBPRichEditWnd : IKWRichEditWnd {
  KW_DECLARE_IID("3F6B2A10-7C4D-4E8A-9B21-5D0C8E7F4A03");
  // The record's dwCategory: the two kinds above have prompt texts of their own, the phone's also
  // its caption.
  virtual HRESULT SetCollectType(DWORD kind) = 0;

 protected:
  ~IKWBPRichEditWnd() = default;
};

struct IKWBPRichEditorLogic : IKWRichEditorLogic {
  KW_DECLARE_IID("3F6B2A10-7C4D-4E8A-9B21-5D0C8E7F4A04");
  // Hands the page's own picture files to the editors' clean-up: the edit is given up.
  virtual HRESULT DiscardReplacePics() = 0;

 protected:
  ~IKWBPRichEditorLogic() = default;
};
