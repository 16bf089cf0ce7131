// The logic of the web page view: it keeps the view and item in an inner IKWItemQueryUiLogic and
// the window and web window the page serves.
#pragma once

#include "editor/logics/KWEntityLogics.h"

class CKWCollectionWebkitLogic : public CKWEntityLogicOver<IKWCollectionWebkitLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionWebkitLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectionWebkitLogic)
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT AttachWindow(DWORD hwnd, IPWElement* web) override {
    hwnd_ = hwnd;
    web_ = web;
    return S_OK;
  }

 private:
  DWORD hwnd_ = 0;
  CKWComPtr<IPWElement> web_;
};
