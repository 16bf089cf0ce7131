// What the group tests share: where the group store's files are, reading gc3.db back with a
// connection of its own, group item records, a recording listener of the group events, and a
// fixture with the recording group manager published.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWData.h"
#include "client/basalt/KWDataSerializer.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "group/store/GroupDataCenter.h"
#include "public/IGroupCollectionEvents.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingGroupMgr.h"

namespace grouptest {

// Gives the group tests a running client with recording doubles, plus direct access to the store
// file and ready-made item records. GroupStoreFixture starts the client first and then publishes
// GroupDoubles through the client's core, which is where the code under test finds the listener
// and the manager. The callbacks append to vectors that the tests read back. Teardown runs in the
// opposite order, so the doubles are withdrawn while the core still exists.
inline std::string StoreRoot(const std::string& dataFolder) { return dataFolder + "/Users/10001/GroupCollection"; }
inline std::string StoreFile(const std::string& dataFolder) { return StoreRoot(dataFolder) + "/gc3.db"; }

// COUNT(*) gives 0 for an empty table, so the fallback of -1 can never be mistaken for a real
// count.
inline long long RowCount(CppSQLite3DB& db) {
  return db.execScalar64("SELECT COUNT(*) FROM GroupCollectionCid2DataTable;", -1);
}

// No dwId is set here; tests read it from the record after AddItemToDc. The fixed local time of
// 1000 matters to the upload-end cases, where a base of 1000 means unedited and 999 means edited
// since.
inline CKWComPtr<IKWData> NewGroupItem(DWORD groupId, DWORD itemType, UINT64 serverTime, const char16_t* title = u"t") {
  CKWComPtr<IKWData> r;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwGroupId, groupId);
  r->SetDWord(ItemKey::dwItemType, itemType);
  r->SetDWord(ItemKey::dwBid, 1);
  r->SetDWord(ItemKey::dwCategory, 1);
  r->SetTime64(ItemKey::u64LocalTime, 1000);
  r->SetTime64(ItemKey::u64ServerTime, serverTime);
  CKWComPtr<IKWData> summary;
  r->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strTitle, title);
  return r;
}

// One OnLoadDataEvent as it arrived.
struct LoadEvent {
  DWORD groupId = 0;
  int result = 0;
  std::vector<DWORD> lids;
  bool noMore = false;
  bool reload = false;
};

// An OnUpdateListEvent or OnDelCollectionResultEvent as it arrived.
struct GroupEvent {
  DWORD groupId = 0;
  // Holds eUpdate for a list update and bSucceeded for a deletion.
  int value = 0;
  CKWComPtr<IKWData> data;
};

class RecordingGroupEvents : public IGroupCollectionEvents, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IGroupCollectionEvents)
  KW_END_INTERFACE_MAP()

  HRESULT CloseGroupCollectWnd() override { return S_OK; }
  HRESULT DestroyGroupCollectWnd() override { return S_OK; }
  HRESULT SelectCollectionCategory(DWORD) override { return S_OK; }
  HRESULT OnSyncServerDataEvent(DWORD, IKWData*) override { return S_OK; }
  HRESULT OnUpdateListEvent(DWORD dwGroupID, int eUpdate, IKWData* pData) override {
    // The pointer keeps the record itself and not a snapshot, so changes made to it after the
    // event show up here too.
    updates.push_back({dwGroupID, eUpdate, CKWComPtr<IKWData>(pData)});
    return S_OK;
  }
  HRESULT OnLoadDataEvent(DWORD dwGroupID, int eLoad, IKWData* pData) override {
    LoadEvent e;
    e.groupId = dwGroupID;
    e.result = eLoad;
    CKWComPtr<IKWArray> lids;
    // Without pData or arrLids the list stays empty, but the event is still recorded with its
    // group and result.
    if (pData && SUCCEEDED(pData->GetArray("arrLids", &lids)) && lids)
      for (size_t i = 0; i < lids->GetCount(); ++i) e.lids.push_back(lids->GetDWord(i));
    e.noMore = pData && pData->GetBool("bNoMore");
    e.reload = pData && pData->GetBool("bReload");
    loads.push_back(e);
    return S_OK;
  }
  HRESULT OnDelCollectionResultEvent(DWORD dwGroupID, int bSucceeded, IKWData* pOprResult) override {
    deletes.push_back({dwGroupID, bSucceeded, CKWComPtr<IKWData>(pOprResult)});
    return S_OK;
  }

  std::vector<LoadEvent> loads;
  std::vector<GroupEvent> updates;
  std::vector<GroupEvent> deletes;
};

// The recording group events and group manager, published with the client's core while alive.
class GroupDoubles {
 public:
  explicit GroupDoubles(KWTestClient& client) : client_(client) {
    KWCreateObject<RecordingGroupEvents>(&events_);
    client_.Core()->RegisterExtension(KW_IID(IGroupCollectionEvents), GUID_NULL, 0, events_.get());
    CKWObject<KWRecordingGroupMgr>::Create(&mgr_);
    // The store is looked up at each call instead of being captured, so the lookup still works
    // after RestartStore has dropped the earlier one.
    mgr_->SetItemLookup([](DWORD lid, IKWData** out) { return GetGroupDataCenter()->GetItemData(lid, out); });
    client_.Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(mgr_));
  }
  // Both registrations are withdrawn before the objects are let go. The callbacks are cleared
  // before Release, so a manager that is still referenced elsewhere no longer runs them.
  ~GroupDoubles() {
    client_.Core()->UnregisterExtension(KW_IID(IGroupCollectionEvents), events_.get());
    client_.Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    events_ = nullptr;
    mgr_->SetItemLookup(nullptr);
    mgr_->SetAddFromServer(nullptr);
    mgr_->Release();
  }
  GroupDoubles(const GroupDoubles&) = delete;
  GroupDoubles& operator=(const GroupDoubles&) = delete;

  // The downcast holds because events_ is only ever filled with a RecordingGroupEvents, in the
  // constructor.
  RecordingGroupEvents& Events() { return *static_cast<RecordingGroupEvents*>(events_.get()); }
  KWRecordingGroupMgr& Mgr() { return *mgr_; }

 private:
  KWTestClient& client_;
  CKWComPtr<IGroupCollectionEvents> events_;
  CKWObject<KWRecordingGroupMgr>* mgr_ = nullptr;
};

class GroupStoreFixture : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    doubles_ = std::make_unique<GroupDoubles>(client());
  }
  void TearDown() override {
    doubles_.reset();
    KWClientFixture::TearDown();
  }
  RecordingGroupEvents& Events() { return doubles_->Events(); }
  KWRecordingGroupMgr& Mgr() { return doubles_->Mgr(); }
  std::string Root() { return StoreRoot(client().DataFolder()); }
  std::string File() { return StoreFile(client().DataFolder()); }
  // Drops the store as the client does at shutdown; the next getter call builds it from the file.
  void RestartStore() {
    // Pending work is finished against the old store before the dead queue runs; the second pass
    // handles whatever that run posted.
    client().RunLoopsUntilIdle();
    Util::Misc::RunDeadQueue();
    client().RunLoopsUntilIdle();
  }

 private:
  std::unique_ptr<GroupDoubles> doubles_;
};

}  // namespace grouptest
