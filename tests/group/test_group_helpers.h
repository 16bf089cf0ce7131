// What the group tests share: where the group store's files are, reading gc3.db back with a
// connection of its own, group item records, a recording listener of the group events, and a
// fixture with the recording group manager published.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWData.h"
#include "client/basalt/KWDataSerializer.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "group/store/GroupDataCenter.h"
#include "module/public/IGroupCollectionEvents.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingGroupMgr.h"

namespace grouptest {

inline std::string StoreRoot(const std::string& dataFolder) { return dataFolder + "/Users/10001/GroupCollection"; }
inline std::string StoreFile(const std::string& dataFolder) { return StoreRoot(dataFolder) + "/gc3.db"; }

inline long long RowCount(CppSQLite3DB& db) {
  return db.execScalar64("SELECT COUNT(*) FROM GroupCollectionCid2DataTable;", -1);
}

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

class RecordingGroupEvents : public IGroupCollectionEvents, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IGroupCollectionEvents)
  KW_END_INTERFACE_MAP()

  HRESULT CloseGroupCollectWnd() override { return S_OK; }
  HRESULT DestroyGroupCollectWnd() override { return S_OK; }
  HRESULT SelectCollectionCategory(DWORD) override { return S_OK; }
  HRESULT OnSyncServerDataEvent(DWORD, IKWData*) override { return S_OK; }
  HRESULT OnUpdateListEvent(DWORD, int, IKWData*) override { return S_OK; }
  HRESULT OnLoadDataEvent(DWORD dwGroupID, int eLoad, IKWData* pData) override {
    LoadEvent e;
    e.groupId = dwGroupID;
    e.result = eLoad;
    CKWComPtr<IKWArray> lids;
    if (pData && SUCCEEDED(pData->GetArray("arrLids", &lids)) && lids)
      for (size_t i = 0; i < lids->GetCount(); ++i) e.lids.push_back(lids->GetDWord(i));
    e.noMore = pData && pData->GetBool("bNoMore");
    e.reload = pData && pData->GetBool("bReload");
    loads.push_back(e);
    return S_OK;
  }
  HRESULT OnDelCollectionResultEvent(DWORD, int, IKWData*) override { return S_OK; }

  std::vector<LoadEvent> loads;
};

class GroupStoreFixture : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    KWCreateObject<RecordingGroupEvents>(&events_);
    client().Core()->RegisterExtension(KW_IID(IGroupCollectionEvents), GUID_NULL, 0, events_.get());
    CKWObject<KWRecordingGroupMgr>::Create(&mgr_);
    mgr_->SetItemLookup([](DWORD lid, IKWData** out) { return GetGroupDataCenter()->GetItemData(lid, out); });
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(mgr_));
  }
  void TearDown() override {
    client().Core()->UnregisterExtension(KW_IID(IGroupCollectionEvents), events_.get());
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    events_ = nullptr;
    mgr_->SetItemLookup(nullptr);
    mgr_->Release();
    mgr_ = nullptr;
    KWClientFixture::TearDown();
  }
  RecordingGroupEvents& Events() { return *static_cast<RecordingGroupEvents*>(events_.get()); }
  KWRecordingGroupMgr& Mgr() { return *mgr_; }
  std::string Root() { return StoreRoot(client().DataFolder()); }
  std::string File() { return StoreFile(client().DataFolder()); }
  // Drops the store as the client does at shutdown; the next getter call builds it from the file.
  void RestartStore() {
    client().RunLoopsUntilIdle();
    Util::Misc::RunDeadQueue();
    client().RunLoopsUntilIdle();
  }

 private:
  CKWComPtr<IGroupCollectionEvents> events_;
  CKWObject<KWRecordingGroupMgr>* mgr_ = nullptr;
};

}  // namespace grouptest
