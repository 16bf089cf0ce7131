// The engine of both windows' toolbar logics over a base toolbar logic: the search box with its
// logic, the window's UI events, and the list refresh that ends a sync (showing a failed one).
// The personal and the group logic add what differs: where drafts are synced and what they
// listen to.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "window/search/IKWSearchLogic.h"
#include "window/toolbars/IKWToolbarLogic.h"

class CKWWindowToolbarLogic : public CKWForwardingLogic<IKWToolbarLogic>, public IKWEventHandler {
 public:

  HRESULT GetCtrl(IPWFrame** ctrl) override { return Forward(&IKWToolbarLogic::GetCtrl, ctrl); }
  HRESULT SetSyncing(BOOL syncing) override { return Forward(&IKWToolbarLogic::SetSyncing, syncing); }
  HRESULT IsSyncing(BOOL* syncing) override { return Forward(&IKWToolbarLogic::IsSyncing, syncing); }
  HRESULT StopSync() override { return Forward(&IKWToolbarLogic::StopSync); }
  HRESULT StartSync() override { return Forward(&IKWToolbarLogic::StartSync); }
  HRESULT SetGroupID(DWORD) override { return E_NOTIMPL; }
  HRESULT GetGroupID(DWORD*) override { return E_NOTIMPL; }
  // Events the window's logic does not take go to the base toolbar logic.
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

 protected:
  // The base's set-up, then the search box "SearchCtrl" with a logic keeping five records.
  HRESULT InitShared(IPWFrame* ctrl, IKWData* data);
  // A window event of this window's own; true when taken.
  virtual bool OnOwnEvent(DWORD eventId, IKWData* data) = 0;

  void Fire(DWORD eventId, IKWData* data);
  // UI event 25: the storage has no room for the drafts, {"bFetchByOpenWnd": 1} while the window
  // opens.
  void FireStorageFull(bool opening);
  // The list refresh ended: a failed one is shown, and the sync stops in every case.
  void OnListRefreshed(int eUpdate);
  // A pull from the server starts a sync when it asks for the newer items.
  void OnServerSync(IKWData* data);
  BOOL Syncing();
  // The list dropped its keyword: the search box and its logic drop it too.
  void ClearSearch();
  CKWComPtr<IPWFrame> Ctrl();

 private:
  CKWComPtr<IKWSearchLogic> search_;
};
