// A group manager that records what the group code asks of it (RepullItemPictures,
// FetchItemSummary, NotifyItemChanged, ...) and answers GetItem through a lookup the test sets
// (the group store's, say). Register it as the IGroupCollectionMgr service with Publish.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/com/KWUnknown.h"
#include "public/IGroupCollectionMgr.h"

struct KWGroupMgrCall {
  std::string name;
  std::vector<DWORD> values;
  std::u16string text;
};

class KWRecordingGroupMgr : public IGroupCollectionMgr, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IGroupCollectionMgr)
  KW_END_INTERFACE_MAP()

  HRESULT RepullItemPictures(DWORD dwLocalID) override;
  HRESULT CollectFromClient(DWORD dwItemType, IKWData* pChatData, IUnknown* pExtra) override;
  HRESULT DeleteItem(DWORD dwLocalID, BOOL bNoPrompt) override;
  HRESULT IsDescEnd(DWORD dwGroupID, BOOL* pbDescEnd) override;
  HRESULT FlushAndReset() override;
  HRESULT GetItem(DWORD dwLocalID, IKWData** ppItem) override;
  HRESULT GetItemStatus(DWORD dwLocalID, IKWData** ppStatus) override;
  HRESULT LoadData(DWORD dwGroupID, DWORD dwBit, const char16_t* pszKeyword) override;
  HRESULT SyncServerData(DWORD dwGroupID, BOOL bAsc, DWORD dwWantedCount, DWORD dwBit,
                         const char16_t* pszKeyword) override;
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
  // Recorded; the callback hears (0, 6, pCustomData) at once, or at AnswerUserInfo while held.
  HRESULT FetchUserInfo(DWORD dwGroupID, IKWLogicCallback* pCallback, IKWData* pCustomData) override;
  // Writes what SetFreeCapacity set (1 at first).
  HRESULT HasFreeCapacity(DWORD dwGroupID, BOOL* pbHasFree) override;
  HRESULT ShowCapacityExceedTip() override;

  // AddFromServer runs this after recording the call (the test adds the record to a store).
  void SetAddFromServer(std::function<void(DWORD group, DWORD itemType, IKWData* record)> add);
  // The server ids of every QueuePreviewDownloads call, in order.
  std::vector<std::u16string> QueuedPreviews() const;

  // What NotifyCategoryChange writes from now on (the category the window shows).
  void SetCurrentCategory(DWORD category);
  // TakePendingOpen answers 1 once for the group, as for an open that waited.
  void SetPendingOpen(DWORD dwGroupID);

  // FetchUserInfo keeps its callbacks until AnswerUserInfo (true) or answers at once (false).
  void SetHoldUserInfo(bool hold);
  // Calls the kept callbacks with (0, 6, their data), in order.
  void AnswerUserInfo();
  // What HasFreeCapacity answers from now on.
  void SetFreeCapacity(BOOL free);
  // The local ids GetItemsToSync answers from now on (E_FAIL while none were set).
  void SetItemsToSync(std::vector<DWORD> lids);

  // GetItem answers through this; E_FAIL without one.
  void SetItemLookup(std::function<HRESULT(DWORD, IKWData**)> lookup);
  // GetItem answers from this map of local ids, which must outlive the lookup.
  void ServeItemsFrom(const std::map<DWORD, CKWComPtr<IKWData>>* items);
  std::vector<KWGroupMgrCall> Calls() const;
  // The chat data of every CollectFromClient call, in order.
  std::vector<CKWComPtr<IKWData>> Collected() const;
  std::vector<KWGroupMgrCall> Named(const std::string& name) const;
  void Clear();

 private:
  void Record(const char* name, std::vector<DWORD> values, const char16_t* text = nullptr);

  mutable std::mutex mutex_;
  std::vector<KWGroupMgrCall> calls_;
  std::function<HRESULT(DWORD, IKWData**)> lookup_;
  bool answerCategory_ = false;
  DWORD currentCategory_ = 0;
  std::function<void(DWORD, DWORD, IKWData*)> addFromServer_;
  std::vector<std::u16string> queuedPreviews_;
  std::vector<CKWComPtr<IKWData>> collected_;
  std::vector<DWORD> pendingOpens_;
  BOOL freeCapacity_ = TRUE;
  bool holdUserInfo_ = false;
  std::vector<std::pair<CKWComPtr<IKWLogicCallback>, CKWComPtr<IKWData>>> heldUserInfo_;
  bool answerItemsToSync_ = false;
  std::vector<DWORD> itemsToSync_;
};
