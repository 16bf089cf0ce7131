// What the personal and group profile logics share: each wraps a base profile logic (made by the
// interface id of IKWProfileLogic), passes the profile operations and the window's events on to
// it, and gives each newly shown item a new button bar in the header's "ProfileExtArea": the
// client's extension bar, filled by the extensions registered for the window's extension point.
// UI thread only.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/UiEventIds.h"
#include "public/IKWProfileLogic.h"

// Replaces `bar` (destroyed, when there is one) by a new 1 x 22 element under the area holding
// the client's extension bar for the item and the point; its buttons are named `buttonName` when
// one is given. Null when nothing could be made.
CKWComPtr<IPWFrame> KWRebuildProfileBar(IPWFrame* area, CKWComPtr<IPWFrame> bar, IKWData* item, REFGUID point,
                                        const char16_t* buttonName);
// The header's "ProfileExtArea", or null.
CKWComPtr<IPWFrame> KWFindProfileExtArea(IPWFrame* ctrl);

template <class I>
class CKWProfileLogicWrapper : public CKWForwardingLogic<I, IKWProfileLogic>, public IKWEventHandler {
  using P = IKWProfileLogic;

 public:
  // The base keeps the control even when the buttons cannot be placed (no "ProfileExtArea").
  HRESULT SetCtrl(IPWFrame* pCtrl, IKWData* pData) override {
    this->Forward(&P::SetCtrl, pCtrl, pData);
    if (!area_) area_ = KWFindProfileExtArea(pCtrl);
    return area_ && OnExtArea(area_) ? S_OK : E_FAIL;
  }
  HRESULT GetCtrl(IPWFrame** ppCtrl) override { return this->Forward(&P::GetCtrl, ppCtrl); }
  HRESULT SetItemId(DWORD dwId) override { return this->Forward(&P::SetItemId, dwId); }
  HRESULT GetItemId(DWORD* pdwId) override { return this->Forward(&P::GetItemId, pdwId); }
  HRESULT SetUuid(const char16_t* pszUuid) override { return this->Forward(&P::SetUuid, pszUuid); }
  HRESULT GetUuid(CKWStringW* pstrUuid) override { return this->Forward(&P::GetUuid, pstrUuid); }

  // A row click on another item gives it its own button bar before the base shows it.
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override {
    if (eventId == kUiRowClickedBefore) {
      DWORD shown = 0;
      GetItemId(&shown);
      if (p2 != shown && area_) bar_ = KWRebuildProfileBar(area_, bar_, data, BarPoint(), BarButtonName());
    }
    CKWComPtr<IKWEventHandler> inner;
    if (this->Inner()) this->Inner()->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&inner));
    return inner ? inner->OnEvent(eventId, p2, p3, data) : E_FAIL;
  }

 protected:
  // What the window adds to the area once it is found; false fails SetCtrl.
  virtual bool OnExtArea(IPWFrame* /*area*/) { return true; }
  // The extension point whose extensions fill the bar, and the name their buttons get.
  virtual const GUID& BarPoint() const = 0;
  virtual const char16_t* BarButtonName() const { return nullptr; }

  CKWComPtr<IPWFrame> Ctrl() {
    CKWComPtr<IPWFrame> ctrl;
    if (FAILED(GetCtrl(&ctrl))) ctrl = nullptr;
    return ctrl;
  }
  DWORD CtrlHwnd() {
    DWORD hwnd = 0;
    if (CKWComPtr<IPWFrame> ctrl = Ctrl()) ctrl->GetHWND(&hwnd);
    return hwnd;
  }

 private:
  CKWComPtr<IPWFrame> area_;
  CKWComPtr<IPWFrame> bar_;
};
