// The background view manager: owns the hidden editor view and the hand-edit data logic that the
// HTML UI tasks have a draft's pictures made local with. Both are made for the first task and
// kept until the collection window closes with no draft task left (NoDraftsTaskWhenCloseWnd) or
// the module goes. One per module context; UI thread only.
#pragma once

#include "core/async/KWEventDelegates.h"
#include "public/IKWHtmlWorkers.h"
#include "public/IKWRichEditor.h"

class CKWHtmlBkgViewMgr {
 public:
  static CKWHtmlBkgViewMgr* GetInstance();
  static bool Exists();

  HRESULT SetItem(DWORD dwLocalID, const char16_t* cid);
  HRESULT ProcessHtml(const char16_t* html, IKWCallback* callback);
  HRESULT ProcessHtmlByURL(const char16_t* url, IKWCallback* callback);
  HRESULT Cancel();

  // The background view while one is held (counted), else null.
  CKWComPtr<IKWEmbedRichEditor> GetBkgView();

 private:
  friend class CKWModuleContext;
  CKWHtmlBkgViewMgr();
  ~CKWHtmlBkgViewMgr();
  CKWHtmlBkgViewMgr(const CKWHtmlBkgViewMgr&) = delete;
  CKWHtmlBkgViewMgr& operator=(const CKWHtmlBkgViewMgr&) = delete;

  // The logic, with its view made, navigated and bound; null when either cannot be made.
  IKWHandEditDataLogic* Logic();
  HRESULT OnNoDraftsTaskWhenCloseWnd();
  // Unbinds and destroys the view and lets the logic go.
  void DestroyBkgView();

  CKWComPtr<CKWDelegate27<CKWHtmlBkgViewMgr>> delegate_;
  CKWComPtr<IKWHandEditDataLogic> logic_;
};
