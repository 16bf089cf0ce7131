/*
 * Logs each interface call by name, with its DWORD arguments and at times a text, then answers
 * from what the test has set. One mutex guards the log and the settings, so calls may arrive on
 * other threads than the test's. Record takes that mutex itself and it is not recursive, so
 * methods call Record before they lock. Functions and callbacks supplied from outside are run with
 * the mutex released, because they may call back into this object.
 */
#include "testing/module/RecordingGroupMgr.h"

HRESULT KWRecordingGroupMgr::RepullItemPictures(DWORD dwLocalID) {
  Record("RepullItemPictures", {dwLocalID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::CollectFromClient(DWORD dwItemType, IKWData* pChatData, IUnknown*) {
  Record("CollectFromClient", {dwItemType});
  std::lock_guard<std::mutex> lock(mutex_);
  // Keeps a reference to the caller's object, not a clone, so later changes to it show in
  // Collected. A null is stored too, which keeps the entries in step with the recorded
  // CollectFromClient calls.
  collected_.emplace_back(pChatData);
  return S_OK;
}

std::vector<CKWComPtr<IKWData>> KWRecordingGroupMgr::Collected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return collected_;
}

HRESULT KWRecordingGroupMgr::DeleteItem(DWORD dwLocalID, BOOL bNoPrompt) {
  Record("DeleteItem", {dwLocalID, static_cast<DWORD>(bNoPrompt)});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::SyncServerData(DWORD dwGroupID, BOOL bAsc, DWORD dwWantedCount, DWORD dwBit,
                                            const char16_t* pszKeyword) {
  Record("SyncServerData", {dwGroupID, static_cast<DWORD>(bAsc), dwWantedCount, dwBit}, pszKeyword);
  return S_OK;
}

HRESULT KWRecordingGroupMgr::IsGroupEnabled(DWORD dwGroupID, BOOL* pbEnabled) {
  Record("IsGroupEnabled", {dwGroupID});
  // Every group counts as enabled, whatever its id.
  if (pbEnabled) *pbEnabled = TRUE;
  return S_OK;
}

HRESULT KWRecordingGroupMgr::ReUploadItem(DWORD dwParam, DWORD dwLocalID) {
  Record("ReUploadItem", {dwParam, dwLocalID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::FetchItemDetail(DWORD dwParam, DWORD dwLocalID) {
  Record("FetchItemDetail", {dwParam, dwLocalID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::PostDelayedNotify(DWORD dwParam, IKWLogicCallback*, IKWData*) {
  Record("PostDelayedNotify", {dwParam});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::ForwardListNotice(DWORD dwGroupID, DWORD dwValue) {
  Record("ForwardListNotice", {dwGroupID, dwValue});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::NotifyOtherGroupWindow(DWORD dwGroupID, DWORD dwValue) {
  Record("NotifyOtherGroupWindow", {dwGroupID, dwValue});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::ForwardGroupValue(DWORD dwGroupID, DWORD dwValue) {
  Record("ForwardGroupValue", {dwGroupID, dwValue});
  return S_OK;
}

// Leaves the output untouched while reporting success, so the caller goes on with the value it had
// put there.
HRESULT KWRecordingGroupMgr::GetWindowGroupId(DWORD*) {
  Record("GetWindowGroupId", {});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::ForwardWindowValue(DWORD dwValue) {
  Record("ForwardWindowValue", {dwValue});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::NotifyCategoryChange(DWORD* pdwCategory) {
  Record("NotifyCategoryChange", {});
  std::lock_guard<std::mutex> lock(mutex_);
  // Until SetCurrentCategory is called, the caller's value stays as it was. A separate flag tracks
  // this, since 0 is a category the test may set.
  if (pdwCategory && answerCategory_) *pdwCategory = currentCategory_;
  return S_OK;
}

void KWRecordingGroupMgr::SetCurrentCategory(DWORD category) {
  std::lock_guard<std::mutex> lock(mutex_);
  answerCategory_ = true;
  currentCategory_ = category;
}

HRESULT KWRecordingGroupMgr::TakePendingOpen(DWORD dwGroupID, BOOL* pbPending) {
  Record("TakePendingOpen", {dwGroupID});
  // Fails before the list is touched, so a call without an output does not use up a pending open.
  if (!pbPending) return E_FAIL;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find(pendingOpens_.begin(), pendingOpens_.end(), dwGroupID);
  *pbPending = it != pendingOpens_.end() ? TRUE : FALSE;
  // Removes one entry per call. With group 5 set twice, three calls answer TRUE, TRUE and FALSE.
  if (it != pendingOpens_.end()) pendingOpens_.erase(it);
  return S_OK;
}

void KWRecordingGroupMgr::SetPendingOpen(DWORD dwGroupID) {
  std::lock_guard<std::mutex> lock(mutex_);
  pendingOpens_.push_back(dwGroupID);
}

HRESULT KWRecordingGroupMgr::OpenGroupCollection(DWORD dwGroupID) {
  Record("OpenGroupCollection", {dwGroupID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::ShowWelcomeState(DWORD dwValue) {
  Record("ShowWelcomeState", {dwValue});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::OnGroupNotEnabled() {
  Record("OnGroupNotEnabled", {});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::FetchUserInfo(DWORD dwGroupID, IKWLogicCallback* pCallback, IKWData* pCustomData) {
  // The second value tells whether a callback came along: 1 with one, 0 without.
  Record("FetchUserInfo", {dwGroupID, static_cast<DWORD>(pCallback != nullptr)});
  if (!pCallback) return S_OK;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (holdUserInfo_) {
      // The held pair owns references to both objects, so they outlive the caller's own until
      // AnswerUserInfo has run.
      heldUserInfo_.emplace_back(CKWComPtr<IKWLogicCallback>(pCallback), CKWComPtr<IKWData>(pCustomData));
      return S_OK;
    }
  }
  // The lock's scope has ended here, so the callback may call any method of this object without
  // deadlock.
  pCallback->Invoke(0, 6, pCustomData);
  return S_OK;
}

// Changes only how later requests are treated; callbacks already kept still wait for
// AnswerUserInfo.
void KWRecordingGroupMgr::SetHoldUserInfo(bool hold) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdUserInfo_ = hold;
}

void KWRecordingGroupMgr::AnswerUserInfo() {
  std::vector<std::pair<CKWComPtr<IKWLogicCallback>, CKWComPtr<IKWData>>> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping empties the kept list before any callback runs, so each is answered once. A request
    // made from inside a callback while holding is on goes into the fresh list and waits for the
    // next AnswerUserInfo.
    held.swap(heldUserInfo_);
  }
  for (auto& [callback, data] : held) callback->Invoke(0, 6, data);
}

HRESULT KWRecordingGroupMgr::HasFreeCapacity(DWORD dwGroupID, BOOL* pbHasFree) {
  Record("HasFreeCapacity", {dwGroupID});
  if (!pbHasFree) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *pbHasFree = freeCapacity_;
  return S_OK;
}

HRESULT KWRecordingGroupMgr::ShowCapacityExceedTip() {
  Record("ShowCapacityExceedTip", {});
  return S_OK;
}

void KWRecordingGroupMgr::SetFreeCapacity(BOOL free) {
  std::lock_guard<std::mutex> lock(mutex_);
  freeCapacity_ = free;
}

HRESULT KWRecordingGroupMgr::IsDescEnd(DWORD dwGroupID, BOOL*) {
  Record("IsDescEnd", {dwGroupID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::FlushAndReset() {
  Record("FlushAndReset", {});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::GetItem(DWORD dwLocalID, IKWData** ppItem) {
  Record("GetItem", {dwLocalID});
  std::function<HRESULT(DWORD, IKWData**)> lookup;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lookup is copied under the lock and run outside it, so it may use this object, and a
    // SetItemLookup on another thread cannot replace it in mid-call.
    lookup = lookup_;
  }
  return lookup ? lookup(dwLocalID, ppItem) : E_FAIL;
}

// No status is ever found, so callers take their failure path.
HRESULT KWRecordingGroupMgr::GetItemStatus(DWORD dwLocalID, IKWData**) {
  Record("GetItemStatus", {dwLocalID});
  return E_FAIL;
}

HRESULT KWRecordingGroupMgr::LoadData(DWORD dwGroupID, DWORD dwBit, const char16_t* pszKeyword) {
  Record("LoadData", {dwGroupID, dwBit}, pszKeyword);
  return S_OK;
}

HRESULT KWRecordingGroupMgr::LoadMore() {
  Record("LoadMore", {});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::GetItemsToSync(DWORD dwGroupID, IKWArray** ppLids, BOOL bLoadFromDb) {
  Record("GetItemsToSync", {dwGroupID, static_cast<DWORD>(bLoadFromDb)});
  std::vector<DWORD> lids;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A list that was never set differs from an empty one: the first gives E_FAIL, the second S_OK
    // with an empty array.
    if (!answerItemsToSync_) return E_FAIL;
    lids = itemsToSync_;
  }
  if (!ppLids) return E_POINTER;
  CKWComPtr<IKWArray> out;
  if (FAILED(Util::Data::CreateKWArray(&out)) || !out) return E_OUTOFMEMORY;
  // The ids go out in the order they were set, duplicates included. Detach then passes the array's
  // reference to the caller, who has to release it.
  for (DWORD lid : lids) out->AddDWord(lid);
  *ppLids = out.Detach();
  return S_OK;
}

void KWRecordingGroupMgr::SetItemsToSync(std::vector<DWORD> lids) {
  std::lock_guard<std::mutex> lock(mutex_);
  answerItemsToSync_ = true;
  itemsToSync_ = std::move(lids);
}

HRESULT KWRecordingGroupMgr::FetchItemSummary(const char16_t* pszCid) {
  Record("FetchItemSummary", {}, pszCid);
  return S_OK;
}

HRESULT KWRecordingGroupMgr::NotifyItemChanged(DWORD dwGroupID, DWORD dwLocalID, DWORD dwChangeKind) {
  Record("NotifyItemChanged", {dwGroupID, dwLocalID, dwChangeKind});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::AddFromServer(DWORD dwGroupID, DWORD dwItemType, IKWData* pRecord, DWORD dwFlags) {
  // The record's cid becomes the call's text, empty for a null record. The local string must live
  // until Record has copied it.
  const CKWStringW cid = pRecord ? pRecord->GetString("cid") : CKWStringW();
  Record("AddFromServer", {dwGroupID, dwItemType, dwFlags}, cid.c_str());
  std::function<void(DWORD, DWORD, IKWData*)> add;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    add = addFromServer_;
  }
  // The function returns nothing, so the caller gets S_OK whatever it did with the record.
  if (add) add(dwGroupID, dwItemType, pRecord);
  return S_OK;
}

HRESULT KWRecordingGroupMgr::RemoveItemFromGroupWindow(DWORD dwGroupID, DWORD dwLocalID) {
  Record("RemoveItemFromGroupWindow", {dwGroupID, dwLocalID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::ForwardToGroupWindow(DWORD dwGroupID, DWORD dwOldLocalID, DWORD dwNewLocalID,
                                                  IKWData*) {
  Record("ForwardToGroupWindow", {dwGroupID, dwOldLocalID, dwNewLocalID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::NotifyItemAdded(DWORD dwGroupID, DWORD dwItemType, DWORD dwLocalID, IKWData*) {
  Record("NotifyItemAdded", {dwGroupID, dwItemType, dwLocalID});
  return S_OK;
}

HRESULT KWRecordingGroupMgr::QueuePreviewDownloads(IKWArray* pCids) {
  // The log holds only the number of ids, 0 for a null array; the ids themselves join one running
  // list. Calls with 2 and then 1 ids log {2} and {1}, and QueuedPreviews returns 3.
  Record("QueuePreviewDownloads", {static_cast<DWORD>(pCids ? pCids->GetCount() : 0)});
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; pCids && i < pCids->GetCount(); ++i) queuedPreviews_.push_back(pCids->GetString(i).c_str());
  return S_OK;
}

HRESULT KWRecordingGroupMgr::DownloadPreviewPictures(DWORD dwLocalID) {
  Record("DownloadPreviewPictures", {dwLocalID});
  return S_OK;
}

void KWRecordingGroupMgr::SetAddFromServer(std::function<void(DWORD, DWORD, IKWData*)> add) {
  std::lock_guard<std::mutex> lock(mutex_);
  addFromServer_ = std::move(add);
}

std::vector<std::u16string> KWRecordingGroupMgr::QueuedPreviews() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queuedPreviews_;
}

void KWRecordingGroupMgr::SetItemLookup(std::function<HRESULT(DWORD, IKWData**)> lookup) {
  std::lock_guard<std::mutex> lock(mutex_);
  lookup_ = std::move(lookup);
}

void KWRecordingGroupMgr::ServeItemsFrom(const std::map<DWORD, CKWComPtr<IKWData>>* items) {
  // Captures the pointer and not the map's contents, so items added to the map later are found as
  // well. The map is read outside this object's mutex.
  SetItemLookup([items](DWORD lid, IKWData** out) {
    auto it = items->find(lid);
    if (it == items->end()) return E_FAIL;
    return it->second.CopyTo(out);
  });
}

std::vector<KWGroupMgrCall> KWRecordingGroupMgr::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<KWGroupMgrCall> KWRecordingGroupMgr::Named(const std::string& name) const {
  std::vector<KWGroupMgrCall> out;
  // Calls returns a copy made under the lock, so the loop needs no lock; taking one around it
  // would deadlock.
  for (const KWGroupMgrCall& call : Calls())
    if (call.name == name) out.push_back(call);
  return out;
}

// Empties only the call log and the collected data. Queued previews, pending opens, held callbacks
// and the answers set by the test carry on.
void KWRecordingGroupMgr::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  collected_.clear();
}

void KWRecordingGroupMgr::Record(const char* name, std::vector<DWORD> values, const char16_t* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null text is stored as an empty string, so the log does not tell the two apart.
  calls_.push_back({name, std::move(values), text ? std::u16string(text) : std::u16string()});
}
