// The status refresh of the collect and group factories: a row shows the sending status kept
// in the personal or the group store, and the stored display time once the item is on the
// server.
#include <gtest/gtest.h>

#include "client/basalt/KWModuleObject.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "group/store/GroupDataCenter.h"
#include "logic/TrovaryMgr.h"
#include "testing/module/RecordingGroupMgr.h"
#include "tests/items/factories/item_factory_fixture.h"

namespace {

using namespace rowtest;

// This is in milliseconds. The row is given seconds, so 5000000 shows up in the recorded calls as
// "Time(5000)".
constexpr uint64_t kServerTimeMs = 5000000;

// The server time is set whatever the status, so a missing Time call in a test comes from the
// status and not from an empty field. The local time differs, so a row that took it instead would
// be noticed. No local id is set here: the tests read dwId from the record after AddItemToDc.
CKWComPtr<IKWData> StoredRecord(DWORD status) {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetDWord(ItemKey::dwItemType, 1);
  item->SetDWord(ItemKey::dwBid, 1);
  item->SetTime64(ItemKey::u64ServerTime, kServerTimeMs);
  item->SetTime64(ItemKey::u64LocalTime, 1000);
  ItemRecord::SetStatus(item, status);
  return item;
}

// A row of the list that knows its item's local id.
CKWComPtr<IKWCollectionTextItem> RowOf(DWORD lid) {
  // The row is created from a tree that holds the id and nothing else, so any time or status it
  // shows later was looked up in a store.
  CKWComPtr<IKWCollectionTextItem> row = MakeRow<CRecordingTextRow>();
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("dwId", lid);
  row->OnCreate(nullptr, data);
  return row;
}

// The group manager's reads, answered from the group store.
class StoreGroupMgr : public KWRecordingGroupMgr {
 public:
  HRESULT GetItemStatus(DWORD lid, IKWData** status) override { return GetGroupDataCenter()->GetItemStatus(lid, status); }
};

// A test starts one of the two managers, puts a record into the matching store, makes a row with
// the record's id and compares the calls the row recorded during the refresh. The fixture keeps
// the rows and the manager so that TearDown can take them down in order.
class ItemStatusRefreshTest : public ItemFactoryFixture {
 protected:
  // A failing ASSERT leaves this helper but not the test that called it. Init runs before the
  // registration, so the service is ready once it can be found.
  void StartManager() {
    ASSERT_EQ(S_OK, (CKWObject<CTrovaryMgr, KWModuleCounterTag>::CreateInstance(KW_IID(ITrovaryMgr),
                                                                                reinterpret_cast<void**>(&mgr_))));
    ASSERT_EQ(S_OK, mgr_.As<IKWModuleObject>()->Init());
    ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(ITrovaryMgr), mgr_));
  }
  void StartGroupManager() {
    CKWObject<StoreGroupMgr>::Create(&groupMgr_);
    // The item lookup goes to the same store as GetItemStatus, so the item and its status belong
    // together. TearDown clears it before the manager is released.
    groupMgr_->SetItemLookup([](DWORD lid, IKWData** out) { return GetGroupDataCenter()->GetItemData(lid, out); });
    ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(IGroupCollectionMgr),
                                                     static_cast<IGroupCollectionMgr*>(groupMgr_)));
  }
  // Rows are destroyed while the services are still registered. A service is then unregistered
  // before it is uninitialised or released, so nobody can find one that is half gone. Both
  // managers are checked because a test starts just one of them.
  void TearDown() override {
    for (auto& row : rows) row->Destroy();
    rows.clear();
    if (mgr_) {
      client().Core()->UnregisterService(KW_IID(ITrovaryMgr));
      mgr_.As<IKWModuleObject>()->Uninit();
      mgr_ = nullptr;
    }
    if (groupMgr_) {
      client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
      groupMgr_->SetItemLookup(nullptr);
      groupMgr_->Release();
      groupMgr_ = nullptr;
    }
    ItemFactoryFixture::TearDown();
  }
  CKWComPtr<IKWCollectionTextItem> Row(DWORD lid) {
    rows.push_back(RowOf(lid));
    return rows.back();
  }

  std::vector<CKWComPtr<IKWCollectionTextItem>> rows;

 private:
  CKWComPtr<ITrovaryMgr> mgr_;
  CKWObject<StoreGroupMgr>* groupMgr_ = nullptr;
};

TEST_F(ItemStatusRefreshTest, PersonalRowShowsTheStoredStatusAndTheServerTimeOnceSynced) {
  StartManager();
  struct Case {
    DWORD status;
    std::vector<std::string> calls;
  } cases[] = {
      {3, {"Time(5000)", "Status(3)"}},
      {4, {"Status(4)"}},
      {1, {"Status(1)"}},
      {9, {"Status(9)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    CKWComPtr<IKWData> item = StoredRecord(c.status);
    ASSERT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(1, item, FALSE));
    auto row = Row(item->GetDWord(ItemKey::dwId));
    EXPECT_EQ(S_OK, factory_->RefreshItemStatus(nullptr, nullptr, row));
    // The whole list is compared, so the order counts, and an extra Time call for status 4, 1 or 9
    // would fail even though those records have a server time too.
    EXPECT_EQ(c.calls, Calls(row));
  }
}

TEST_F(ItemStatusRefreshTest, RowOfAnItemTheStoreDoesNotHoldKeepsItsStatus) {
  StartManager();
  auto row = Row(4242);
  EXPECT_EQ(E_FAIL, factory_->RefreshItemStatus(nullptr, nullptr, row));
  EXPECT_TRUE(Calls(row).empty());
  // A missing row counts as nothing to do and succeeds, unlike a row whose item is unknown.
  EXPECT_EQ(S_OK, factory_->RefreshItemStatus(nullptr, nullptr, nullptr));
}

TEST_F(ItemStatusRefreshTest, GroupRowsRefreshOnlyOnceTheGroupIsSet) {
  StartGroupManager();
  CKWComPtr<IKWGroupItemFactory> group;
  ASSERT_TRUE(CoreCreateObject(CLSID_KWGroupItemFactory, &group));
  CKWComPtr<IKWData> item = StoredRecord(3);
  // The record carries the same group id that SetGroupId gets further down.
  item->SetDWord("dwGroupID", 77);
  ASSERT_EQ(S_OK, GetGroupDataCenter()->AddItemToDc(1, item));
  auto row = Row(item->GetDWord(ItemKey::dwId));

  // The item is already in the store, so the missing group id alone makes this fail, and the row
  // must stay untouched.
  EXPECT_EQ(E_FAIL, group->RefreshItemStatus(nullptr, nullptr, row));
  EXPECT_TRUE(Calls(row).empty());
  // Starting from 5 shows that the 0 is written by GetGroupId and is not a leftover.
  DWORD id = 5;
  EXPECT_EQ(S_OK, group->GetGroupId(&id));
  EXPECT_EQ(0u, id);
  EXPECT_EQ(S_OK, group->GetGroupId(nullptr));

  ASSERT_EQ(S_OK, group->SetGroupId(77));
  EXPECT_EQ(S_OK, group->RefreshItemStatus(nullptr, nullptr, nullptr));
  EXPECT_EQ(S_OK, group->RefreshItemStatus(nullptr, nullptr, row));
  EXPECT_EQ((std::vector<std::string>{"Time(5000)", "Status(3)"}), Calls(row));

  // Creating and refilling go to the base factory as for personal rows.
  DWORD type = 1;
  // This row does not go through Row(), so TearDown does not know it and the test destroys it
  // itself.
  CKWComPtr<IKWCollectionItem> made;
  EXPECT_EQ(S_OK, group->CreateItem(&type, Item(1), nullptr, &made));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made.As<IKWCollectionTextItem>());
  made->Destroy();
}

}  // namespace
