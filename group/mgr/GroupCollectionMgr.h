// The group manager: the client's and the module's entry to group collections, the group twin of
// the collection manager. It owns a map from content type to group logic, forwards item
// operations to the logic of the item's type, store operations to the group store and window
// notices to the group window's logic when that window shows the group concerned. It listens
// to its own group events, handles the client's message that opens a group's collection, and
// drains a queue of server ids whose preview pictures are fetched.
//
// Where it lives:
//   group/mgr/GroupCollectionMgr.cpp     life, the logic map, the host's messages, the events
//   group/mgr/GroupCollectionMgrOps.cpp  the operations of IGroupCollectionMgr
//
// UI thread only; no lock. Only the reference count is atomic.
#pragma once

#include <map>
#include <set>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWData.h"
#include "client/basalt/KWModuleObject.h"
#include "client/com/KWGuid.h"
#include "core/async/KWGroupDelegates.h"
#include "core/async/KWPreviewQueue.h"
#include "core/async/KWTimerDelegate.h"
#include "public/IGroupCollectionMgr.h"
#include "public/IKWGroupCollectionLogic.h"
#include "public/IKWGroupMainWndLogic.h"

class CGroupDataCenter;

// The client's message that opens a group's collection.
inline constexpr DWORD kMsgOpenGroupCollection = 0x41d775b2;
// PostDelayedNotify calls its target this long after.
inline constexpr DWORD kDelayedNotifyMs = 2000;

class CGroupCollectionMgr : public IGroupCollectionMgr,
                            public IKWModuleObject,
                            public IKWExtension,
                            public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1210");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IGroupCollectionMgr)
    KW_INTERFACE_ENTRY(IKWModuleObject)
    KW_INTERFACE_ENTRY(IKWExtension)
  KW_END_INTERFACE_MAP()

  CGroupCollectionMgr();
  ~CGroupCollectionMgr() override;
  CGroupCollectionMgr(const CGroupCollectionMgr&) = delete;
  CGroupCollectionMgr& operator=(const CGroupCollectionMgr&) = delete;

  // ---- IKWModuleObject ----
  HRESULT Init() override;
  HRESULT Uninit() override;

  // ---- IKWExtension ----
  // The message handler (counted) for its interface id; E_NOTIMPL for any other.
  HRESULT GetExtension(REFIID riid, DWORD, DWORD, void** out) override;

  // ---- IGroupCollectionMgr ----
  HRESULT RepullItemPictures(DWORD dwLocalID) override;
  HRESULT CollectFromClient(DWORD dwItemType, IKWData* pChatData, IUnknown* pExtra) override;
  HRESULT DeleteItem(DWORD dwLocalID, BOOL bNoPrompt) override;
  HRESULT IsDescEnd(DWORD dwGroupID, BOOL* pbDescEnd) override;
  HRESULT FlushAndReset() override;
  HRESULT GetItem(DWORD dwLocalID, IKWData** ppItem) override;
  HRESULT GetItemStatus(DWORD dwLocalID, IKWData** ppStatus) override;
  HRESULT SyncServerData(DWORD dwGroupID, BOOL bAsc, DWORD dwWantedCount, DWORD dwBit,
                         const char16_t* pszKeyword) override;
  HRESULT LoadData(DWORD dwGroupID, DWORD dwBit, const char16_t* pszKeyword) override;
  HRESULT LoadMore() override;
  HRESULT IsGroupEnabled(DWORD dwGroupID, BOOL* pbEnabled) override;
  HRESULT GetItemsToSync(DWORD dwGroupID, IKWArray** ppLids, BOOL bLoadFromDb) override;
  HRESULT AddFromServer(DWORD dwGroupID, DWORD dwItemType, IKWData* pRecord, DWORD dwFlags) override;
  HRESULT ReUploadItem(DWORD dwParam, DWORD dwLocalID) override;
  HRESULT FetchItemDetail(DWORD dwParam, DWORD dwLocalID) override;
  HRESULT QueuePreviewDownloads(IKWArray* pCids) override;
  HRESULT PostDelayedNotify(DWORD dwParam, IKWLogicCallback* pTarget, IKWData* pData) override;
  HRESULT FetchItemSummary(const char16_t* pszCid) override;
  HRESULT DownloadPreviewPictures(DWORD dwLocalID) override;
  HRESULT ForwardToGroupWindow(DWORD dwGroupID, DWORD dwOldLocalID, DWORD dwNewLocalID, IKWData* pItem) override;
  HRESULT RemoveItemFromGroupWindow(DWORD dwGroupID, DWORD dwLocalID) override;
  HRESULT ForwardListNotice(DWORD dwGroupID, DWORD dwValue) override;
  HRESULT NotifyItemAdded(DWORD dwGroupID, DWORD dwItemType, DWORD dwLocalID, IKWData* pItem) override;
  HRESULT NotifyOtherGroupWindow(DWORD dwGroupID, DWORD dwValue) override;
  HRESULT ForwardGroupValue(DWORD dwGroupID, DWORD dwValue) override;
  HRESULT NotifyItemChanged(DWORD dwGroupID, DWORD dwLocalID, DWORD dwChangeKind) override;
  HRESULT GetWindowGroupId(DWORD* pdwGroupID) override;
  HRESULT ForwardWindowValue(DWORD dwValue) override;
  HRESULT NotifyCategoryChange(DWORD* pdwCategory) override;
  HRESULT TakePendingOpen(DWORD dwGroupID, BOOL* pbPending) override;
  HRESULT OpenGroupCollection(DWORD dwGroupID) override;
  HRESULT ShowWelcomeState(DWORD dwValue) override;
  HRESULT OnGroupNotEnabled() override;
  HRESULT FetchUserInfo(DWORD dwGroupID, IKWLogicCallback* pCallback, IKWData* pCustomData) override;
  HRESULT HasFreeCapacity(DWORD dwGroupID, BOOL* pbHasFree) override;
  HRESULT ShowCapacityExceedTip() override;

  // ---- Handlers (bound in Init) ----
  HRESULT OnHostMessage(DWORD dwUin, DWORD dwMsgId, DWORD dwValue, BOOL* pbHandled);
  HRESULT OnMessageNotHandled(DWORD dwValue1, DWORD dwValue2, DWORD dwMsgId, BOOL bFlag, HRESULT hrResult);
  HRESULT OnCloseGroupCollectWnd();
  HRESULT OnDelCollectionResult(DWORD dwGroupID, int nResult, IKWData* pResult);
  HRESULT OnDelayedNotifyTimer(DWORD dwTimerId);

  // The logic of a type (null when missing), the logic of the smallest type.
  IKWGroupCollectionLogic* LogicOfType(DWORD dwType) const;
  IKWGroupCollectionLogic* FirstLogic() const;
  size_t PreviewQueueCount() const { return m_previewQueue.Count(); }
  bool IsPreviewTimerSet() const { return m_previewQueue.IsTimerSet(); }
  size_t PendingOpenCount() const { return m_pendingOpens.size(); }

 private:
  using EventSink = CKWDelegate7<CGroupCollectionMgr>;
  using MessageSink = CKWMessageHandlerDelegate<CGroupCollectionMgr>;
  using ObserverSink = CKWMessageObserverDelegate<CGroupCollectionMgr>;
  using TimerSink = CKWTimerDelegate<CGroupCollectionMgr>;
  struct DelayedNotify {
    CKWComPtr<IKWLogicCallback> target;
    CKWComPtr<IKWData> data;
  };

  void BuildTypeLogicMap();
  // The window logic when it shows the group, else null.
  IKWGroupMainWndLogic* WindowOfGroup(DWORD dwGroupID) const;
  DWORD ItemType(DWORD dwLocalID) const;

  CKWComPtr<EventSink> m_eventSink;
  // Counted references per content type; the first logic found for a type stays.
  std::map<DWORD, CKWComPtr<IKWGroupCollectionLogic>> m_logics;
  CGroupDataCenter* m_store = nullptr;
  CKWComPtr<IKWGroupMainWndLogic> m_wndLogic;
  CKWComPtr<MessageSink> m_messageSink;
  CKWComPtr<ObserverSink> m_observerSink;
  CKWPreviewQueue m_previewQueue;
  // Group codes whose opening is still to be done.
  std::set<UINT64> m_pendingOpens;
  CKWComPtr<TimerSink> m_notifySink;
  std::map<DWORD, DelayedNotify> m_delayedNotifies;
  DWORD m_nextNotifyTimer = 1;
  bool m_mapBuilt = false;
  bool m_eventSinkRegistered = false;
  bool m_observerRegistered = false;
};
