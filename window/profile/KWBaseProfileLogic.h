// The profile logic both collection windows share: it follows the list's selection through the
// window's UI events (a row click shows the item, a change notice of the shown item shows it
// again, a cleared list or a running local search hides the header) and fills the header control
// with the item's source and time. Made by the interface id of IKWProfileLogic; the personal and
// group logics wrap it. UI thread only.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "public/IKWProfileLogic.h"

class CKWBaseProfileLogic : public CKWForwardingLogic<IKWProfileLogic, IKWLogic>,
                            public IKWEventHandler,
                            public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWProfileLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWProfileLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  HRESULT SetCtrl(IPWFrame* pCtrl, IKWData* pData) override;
  HRESULT GetCtrl(IPWFrame** ppCtrl) override;
  HRESULT SetItemId(DWORD dwId) override;
  HRESULT GetItemId(DWORD* pdwId) override;
  HRESULT SetUuid(const char16_t* pszUuid) override;
  HRESULT GetUuid(CKWStringW* pstrUuid) override;

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  // Fills the control from the item's data; nothing without data or control.
  void ShowItem(IKWData* item);

 private:
  DWORD itemId_ = 0;
  CKWStringW uuid_;
  CKWComPtr<IPWFrame> ctrl_;
};
