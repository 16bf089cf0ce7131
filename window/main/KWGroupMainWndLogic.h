// The group collection window: one window for the chat group it shows, built from its own skin
// part with the group's areas (every area told the group), centred, and switched to another
// group in place when the group manager opens it for one. It wraps the window base as the
// personal window does; the group manager reaches it through IKWGroupMainWndLogic.
#pragma once

#include "items/base/KWElementEventDelegates.h"
#include "public/IKWGroupMainWndLogic.h"
#include "public/IKWItemFactory.h"
#include "public/IKWViewFactory.h"
#include "window/base/KWMainWndLogicForwarder.h"

class CKWGroupMainWndLogic : public CKWMainWndLogicForwarder, public IKWGroupMainWndLogic, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWGroupMainWndLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupMainWndLogic)
    KW_INTERFACE_ENTRY(IKWMainWndLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWCollectMainWndLogic)
  KW_END_INTERFACE_MAP()

  CKWGroupMainWndLogic();
  ~CKWGroupMainWndLogic() override;

  // ---- IKWMainWndLogic ----
  HRESULT CreateWnd(IKWData* data, IPWFrame** root) override;
  HRESULT OnCloseWnd(DWORD value) override;

  // ---- IKWCollectMainWndLogic and IKWGroupMainWndLogic alike ----
  HRESULT ShowWelcome(BOOL show) override;
  HRESULT ConfirmDelete() override { return CKWMainWndLogicForwarder::ConfirmDelete(); }
  HRESULT AddItem(DWORD id, IKWData* item, DWORD v) override { return CKWMainWndLogicForwarder::AddItem(id, item, v); }
  HRESULT ShowCapacityExceedTip() override { return E_NOTIMPL; }

  // ---- IKWGroupMainWndLogic ----
  HRESULT GetGroupId(DWORD* pdwGroupId) override;
  HRESULT SwitchGroup(IKWData* pParam, BOOL* pbRemember) override;
  HRESULT GetTipPosition(int* pX, int* pY) override;
  HRESULT SetHasOtherTypes(DWORD dwValue) override;
  HRESULT ShowWelcome(DWORD dwValue) override { return ShowWelcome(static_cast<BOOL>(dwValue)); }
  HRESULT OnGroupNotice(DWORD dwOldLocalId, DWORD dwNewLocalId, IKWData* pItem) override;
  HRESULT RemoveItem(DWORD dwLocalId) override;
  HRESULT OnListNotice(DWORD) override { return S_OK; }
  HRESULT OnGroupValue(DWORD) override { return S_OK; }
  HRESULT OnOtherGroupNotice(DWORD) override { return S_OK; }
  HRESULT OnValueNotice(DWORD) override { return S_OK; }
  HRESULT OnCategoryNotice(DWORD* pdwCategory) override;
  HRESULT RefreshItem(const DWORD* pdwKind, DWORD dwLocalId, IKWData* pItem) override;

  HRESULT OnRootDestroyed(IPWElement* element);

 private:
  void SetTitle();
  void BuildAreas(IKWData* data);
  void SwitchTo(DWORD groupId);

  DWORD groupId_ = 0;
  BOOL hasOtherTypes_ = FALSE;
  CKWComPtr<IPWFrame> root_;
  CKWComPtr<IPWFrame> mainPanel_;
  CKWComPtr<IKWGroupItemFactory> itemFactory_;
  CKWComPtr<IKWGroupViewFactory> viewFactory_;
  CKWComPtr<CKWDestroyDelegate<CKWGroupMainWndLogic>> rootGone_;
};
