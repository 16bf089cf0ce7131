// The web-hosting views and their logics as the view factories make them: the web view, the
// embedded rich editor and the logics of the page and the editors. Their classes live in the
// editor and the window's web page view; the factories below them reach them only by these ids.
#pragma once

#include "client/pw/IPWElement.h"
#include "public/IKWCollectionView.h"
#include "public/IKWRichEditor.h"
#include "public/IKWUiLogic.h"

// The detail view that hosts a web window, made on the first navigation.
struct IKWCollectionWebView : IKWCollectionView {
  KW_DECLARE_IID("DB51C5EB-EB2E-4368-AF6D-8ADDBD20661F");
  virtual HRESULT Navigate(const char16_t* url) = 0;
  // Counted; null before the first navigation.
  virtual HRESULT GetWebWindow(IPWElement** web) = 0;

 protected:
  ~IKWCollectionWebView() = default;
};

struct IKWCollectionWebkitLogic : IKWItemQueryUiLogic {
  KW_DECLARE_IID("F0DE53AC-1F52-4C2D-B2DF-59888444EAC6");
  // The window and web window the page logic serves.
  virtual HRESULT AttachWindow(DWORD hwnd, IPWElement* web) = 0;
  // Both out pointers required (E_FAIL otherwise); the web window counted, null when none.
  virtual HRESULT GetWindow(DWORD* hwnd, IPWElement** web) = 0;

 protected:
  ~IKWCollectionWebkitLogic() = default;
};

// The editor logics of the personal and the group embedded editor, and of the independent
// editor window: each wraps a base editor logic (made under KW_IID(IKWRichEditorLogic)) and
// adds its draft policy.
struct IKWEmbedRichEditorLogic : IKWRichEditorLogic {
  KW_DECLARE_IID("E07403D0-3338-4123-A12B-0FDE34F1B837");

 protected:
  ~IKWEmbedRichEditorLogic() = default;
};

struct IKWGroupEmbedEditorLogic : IKWRichEditorLogic {
  KW_DECLARE_IID("B205CEE3-E32D-4285-BFB9-8BF730DE115E");

 protected:
  ~IKWGroupEmbedEditorLogic() = default;
};

struct IKWWebRichEditorLogic : IKWRichEditorLogic {
  KW_DECLARE_IID("5B2D7E90-3C41-4F6A-8E15-D2A94C6B7F03");

 protected:
  ~IKWWebRichEditorLogic() = default;
};
