// The drafts commit service: where the editor logics save and commit the drafts of the notes they
// edit, and the event through which they hear each commit's answer. The drafts manager offers
// the service under KW_IID(IKWDraftsCommitService) and raises the event to every listener
// registered with the platform core under KW_IID(IKWDraftsCommitEvents).
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWDraftsCommitService : IUnknown {
  KW_DECLARE_IID("9A3E6C12-4B7D-4E58-A0F1-6C2D8B9E4A51");
  // The collection window's handle, the key of the UI events the service raises.
  virtual HRESULT SetMainWnd(DWORD hwnd) = 0;
  // Queues every unsynced draft for upload (loaded from the store first when asked).
  virtual HRESULT SyncAllDataNow(DWORD bLoadFromDb) = 0;
  // Stores the record as the item's draft and uploads it at once.
  virtual HRESULT CommitDraftsNow(DWORD dwLocalID, IKWData* record) = 0;
  // Stores the record as the item's draft and uploads it after the timed wait.
  virtual HRESULT CommitDrafts(DWORD dwLocalID, IKWData* record) = 0;
  // Stores the record as the item's draft only.
  virtual HRESULT SaveDrafts(DWORD dwLocalID, IKWData* record) = 0;
  // Deletes a note that holds nothing, without asking.
  virtual HRESULT DeleteNoDataItem(DWORD dwLocalID) = 0;
  // The local id of the new note being written; 0 when there is none.
  virtual HRESULT GetNewDraftLocalID(DWORD* dwLocalID) = 0;
  // With no storage left: marks every unsynced draft over capacity instead of queuing it.
  virtual HRESULT SyncAllDataNowOverCapacity(DWORD bFetchByOpenWnd) = 0;

 protected:
  ~IKWDraftsCommitService() = default;
};

struct IKWDraftsCommitEvents : IUnknown {
  KW_DECLARE_IID("9A3E6C12-4B7D-4E58-A0F1-6C2D8B9E4A52");
  // A commit was stored: `data` is {dwId, Drafts, uuidId} as the manager answered it.
  virtual HRESULT OnCommitDraftsComplete(DWORD dwLocalID, IKWData* data) = 0;

 protected:
  ~IKWDraftsCommitEvents() = default;
};
