// The editor window: a framework window hosting one web editor bound to an editor logic. Outer
// windows (the independent window, the plug-in window) answer the two editor events themselves.
#pragma once

#include "client/pw/IPWWindow.h"
#include "public/IKWRichEditor.h"

struct IKWRichEditWnd : IPWWindow {
  KW_DECLARE_IID("3F6B2A10-7C4D-4E8A-9B21-5D0C8E7F4A01");
  // Hands the item to the bound logic; E_FAIL without one.
  virtual HRESULT LoadData(IKWData* item) = 0;
  // The last content state the editor reported.
  virtual HRESULT HasContent(BOOL* hasContent) = 0;
  // Counted; null when no logic is bound.
  virtual HRESULT GetLogic(IKWRichEditorLogic** logic) = 0;
  // Binds logic and editor both ways and loads the page at `url` (when not empty).
  virtual HRESULT Init(const char16_t* url, IKWRichEditorLogic* logic) = 0;
  virtual HRESULT OnExceedLimitLenText(int exceedLen) = 0;
  virtual HRESULT OnHasEditContentChange(BOOL hasContent) = 0;

 protected:
  ~IKWRichEditWnd() = default;
};

// The independent editor window of one note.
struct IKWWebRichEditWnd : IKWRichEditWnd {
  KW_DECLARE_IID("3F6B2A10-7C4D-4E8A-9B21-5D0C8E7F4A02");

 protected:
  ~IKWWebRichEditWnd() = default;
};
