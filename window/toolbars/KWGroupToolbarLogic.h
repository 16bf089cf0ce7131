// The group window's toolbar: its group, syncing the group's drafts when the group's storage
// has room (the group's user information asked first) and the group's list refresh events.
#pragma once

#include "core/async/KWEventDelegates.h"
#include "core/async/KWSafeDelegate.h"
#include "window/toolbars/KWWindowToolbarLogic.h"

class CKWGroupToolbarLogic : public CKWWindowToolbarLogic, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5168");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWToolbarLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWGroupToolbarLogic();
  ~CKWGroupToolbarLogic() override;

  // E_FAIL without the window's data.
  HRESULT Init(IPWFrame* ctrl, IKWData* data) override;
  HRESULT SetGroupID(DWORD groupId) override;
  HRESULT GetGroupID(DWORD* groupId) override;

  HRESULT OnSyncServerDataEvent(DWORD groupId, IKWData* data);
  HRESULT OnUpdateListEvent(DWORD groupId, int eUpdate, IKWData* data);
  HRESULT OnUserInfo(int result, int kind, IKWData* data);

 protected:
  bool OnOwnEvent(DWORD eventId, IKWData* data) override;

 private:
  void QueueDrafts(BOOL loadFromDb);
  void SyncAllDrafts();
  // The group's user information, answered through the guarded callback.
  void FetchUserInfo();

  DWORD groupId_ = 0;
  CKWComPtr<CKWDelegate7<CKWGroupToolbarLogic>> groupEvents_;
  CKWComPtr<CKWSafeDelegate1x3<CKWGroupToolbarLogic>> userInfo_;
};
