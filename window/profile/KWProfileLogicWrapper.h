// What the personal and group profile logics share: each wraps a base profile logic (made by the
// interface id of IKWProfileLogic), passes the profile operations and the window's events on to
// it, and puts the delete button into the header's "ProfileExtArea". What a click on the button
// does, and whether it is shown for an item, is the window's. UI thread only.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWProfileLogic.h"

template <class I>
class CKWProfileLogicWrapper : public CKWForwardingLogic<I, IKWProfileLogic>, public IKWEventHandler {
  using P = IKWProfileLogic;

 public:
  ~CKWProfileLogicWrapper() override { events_.UnadviseAll(); }

  // The base keeps the control even when the buttons cannot be placed (no "ProfileExtArea").
  HRESULT SetCtrl(IPWFrame* pCtrl, IKWData* pData) override {
    this->Forward(&P::SetCtrl, pCtrl, pData);
    return PlaceDeleteButton(pCtrl) ? S_OK : E_FAIL;
  }
  HRESULT GetCtrl(IPWFrame** ppCtrl) override { return this->Forward(&P::GetCtrl, ppCtrl); }
  HRESULT SetItemId(DWORD dwId) override { return this->Forward(&P::SetItemId, dwId); }
  HRESULT GetItemId(DWORD* pdwId) override { return this->Forward(&P::GetItemId, pdwId); }
  HRESULT SetUuid(const char16_t* pszUuid) override { return this->Forward(&P::SetUuid, pszUuid); }
  HRESULT GetUuid(CKWStringW* pstrUuid) override { return this->Forward(&P::GetUuid, pstrUuid); }

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override {
    CKWComPtr<IKWEventHandler> inner;
    if (this->Inner()) this->Inner()->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&inner));
    return inner ? inner->OnEvent(eventId, p2, p3, data) : E_FAIL;
  }

  HRESULT OnDeleteClick(PWEventArgs*) {
    DWORD id = 0;
    GetItemId(&id);
    CKWStringW uuid;
    GetUuid(&uuid);
    OnDelete(id, uuid);
    return S_OK;
  }

 protected:
  virtual void OnDelete(DWORD id, const CKWStringW& uuid) = 0;

  CKWComPtr<IPWFrame> DeleteButton() const { return button_; }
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
  bool PlaceDeleteButton(IPWFrame* ctrl);

  CKWComPtr<IPWFrame> button_;
  CKWElementEventMap<CKWProfileLogicWrapper> events_{this};
};

// Makes the header's delete button ("CollectionBtn", 26 x 22 at the right of the area); null
// when the control has no "ProfileExtArea".
CKWComPtr<IPWFrame> KWMakeProfileDeleteButton(IPWFrame* ctrl);

template <class I>
bool CKWProfileLogicWrapper<I>::PlaceDeleteButton(IPWFrame* ctrl) {
  if (button_ || !ctrl) return button_ != nullptr;
  button_ = KWMakeProfileDeleteButton(ctrl);
  if (!button_) return false;
  events_.Advise(button_.template As<IPWElement>(), kPWEventClick, &CKWProfileLogicWrapper::OnDeleteClick);
  return true;
}
