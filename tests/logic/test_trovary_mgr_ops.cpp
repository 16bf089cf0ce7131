// The manager's operations: every row of its interface dispatched to the right place (the logic
// of a type, of the item's type, the first logic, the store, the window, the file logic), with its
// result when the target is there and when it is not; then the rows with logic of their own.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWTimer.h"
#include "core/records/CodeTables.h"
#include "core/protocol/ServerRecordMap.h"
#include "testing/module/RecordingListeners.h"
#include "tests/logic/trovary_mgr_fixture.h"

namespace {

// What every fake answers in the table: the rows that pass the logic's result on show it.
constexpr HRESULT kLogicAnswer = E_INVALIDARG;
// An id that stands for an item the store does not hold. SetReUploadCount's row also compares
// against it, because that operation answers S_OK either way and only the value read back tells a
// known item from an unknown one.
constexpr DWORD kAbsentLid = 424242;

// What a row's call gets to work with.
struct RowWorld {
  DWORD lid = kAbsentLid;  // a link item in the store (type 2), with a server id
  // Server id of the same item as lid. The rows that look an item up by server id (GetItemByCid,
  // LidByCid, FetchSummary) use it, so both fields have to name one stored item or none at all.
  CKWStringW cid = u"srv-absent";
  // One record serves several roles: client data to collect, a server record, a draft, a row's
  // item. MakeWorld marks it as a link in the server's numbering, which is what leads
  // UpdateFromServer to the type 2 logic.
  CKWComPtr<IKWData> tree;
  // Holds lid as its single element, for the rows that take a list.
  CKWComPtr<IKWArray> array;
};

// "L<type>:<op>" for a fake logic's operation, "W:<op>" for the window's.
struct Row {
  // Besides labelling a failure, the name becomes part of the stored item's server id, so two rows
  // with the same name would share that id.
  const char* name;
  // Makes the call and may check output parameters itself. Those checks run in the present and the
  // absent world alike, so they have to hold in both or branch on the result or on w.lid.
  std::function<HRESULT(ITrovaryMgr*, RowWorld&)> call;
  // Compared as a multiset: the order of the calls does not matter, but an extra, missing or
  // repeated call fails the row. An empty list therefore demands that no logic and no window is
  // called. The test without logic and window does not look at this field.
  std::vector<std::string> targets;
  HRESULT present;  // with every logic, the window and the item there
  HRESULT absent;   // with no logic, no window and an unknown item
};

// Builds the table afresh for each of the two table tests. The rows of one test share one manager,
// so a row that changes state of the manager or the store, and not just of its own item, has to
// put it back, as SetFolderLimit does.
std::vector<Row> AllRows() {
  using W = RowWorld;
  // Marks the rows whose result comes straight from the logic. With the fakes answering
  // E_INVALIDARG, AddFolder has to return that value, while DeleteItems has to return S_OK even
  // though its logic failed in the same way.
  const HRESULT A = kLogicAnswer;
  return {
      {"CollectItem", [](ITrovaryMgr* m, W& w) { return m->CollectItem(5, w.tree, nullptr); },
       {"W:ShowWelcome", "L5:CollectFromClient"}, S_OK, S_FALSE},
      {"OnDraftsHandled", [](ITrovaryMgr* m, W& w) { return m->OnDraftsHandled(5, w.tree, nullptr); },
       {"L5:OnDraftsHandled"}, S_OK, S_FALSE},
      // A logic that answers a failure read nothing of the record: the unknown logic keeps it.
      {"AddFromServer", [](ITrovaryMgr* m, W& w) { return m->AddFromServer(2, w.tree, 0); },
       {"L2:AddFromServer", "L0:AddFromServer"}, S_FALSE, E_FAIL},
      {"DeleteItemOnIndependentWnd", [](ITrovaryMgr* m, W& w) { return m->DeleteItemOnIndependentWnd(w.lid); },
       {"W:ConfirmDeleteOnIndependentWnd", "L0:DeleteItem"}, S_OK, E_FAIL},
      {"DeleteItem", [](ITrovaryMgr* m, W& w) { return m->DeleteItem(w.lid, FALSE); },
       {"W:ConfirmDelete", "L0:DeleteItem"}, S_OK, E_FAIL},
      {"DeleteItems", [](ITrovaryMgr* m, W& w) { return m->DeleteItems(w.array); }, {"L0:DeleteItems"}, S_OK, E_FAIL},
      {"GetAllItems",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWArray> items;
         return m->GetAllItems(&items);
       },
       {}, S_OK, S_OK},
      {"LoadDataSync",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWArray> items;
         return m->LoadDataSync(&items, 0xFFFFFFFF, 0, u"");
       },
       {}, S_OK, S_OK},
      {"LoadMoreSync",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWArray> items;
         return m->LoadMoreSync(&items);
       },
       {}, S_OK, S_OK},
      {"LoadData", [](ITrovaryMgr* m, W&) { return m->LoadData(0xFFFFFFFF, 0, u"key"); }, {}, S_OK, S_OK},
      {"LoadMore", [](ITrovaryMgr* m, W&) { return m->LoadMore(); }, {}, S_OK, S_OK},
      {"FlushAndReset", [](ITrovaryMgr* m, W&) { return m->FlushAndReset(); }, {}, S_OK, S_OK},
      {"ReUpload", [](ITrovaryMgr* m, W& w) { return m->ReUpload(w.lid); }, {"L2:ReUpload"}, S_OK, S_FALSE},
      {"DownloadItemPictures", [](ITrovaryMgr* m, W& w) { return m->DownloadItemPictures(w.lid); },
       {"L0:DownloadItemPictures"}, S_OK, E_FAIL},
      {"DownloadPictures", [](ITrovaryMgr* m, W& w) { return m->DownloadPictures(w.lid, 2); },
       {"L0:DownloadPictures"}, S_OK, E_FAIL},
      {"RefreshItemRow", [](ITrovaryMgr* m, W& w) { return m->RefreshItemRow(w.lid); }, {"W:RefreshRow"}, S_OK,
       S_OK},
      {"RefreshItem", [](ITrovaryMgr* m, W& w) { return m->RefreshItem(w.lid, 1); }, {"W:OnItemUpdated"}, S_OK,
       S_OK},
      {"SyncServerData", [](ITrovaryMgr* m, W&) { return m->SyncServerData(1, 20, MakeSyncQuery(3, 4), u"kw"); },
       {"L0:FetchFolders", "L0:PullList"}, S_OK, S_OK},
      {"OnUITaskComplete", [](ITrovaryMgr* m, W& w) { return m->OnUITaskComplete(w.tree, nullptr); },
       {"L5:OnUITaskComplete"}, S_OK, S_FALSE},
      {"SaveDraft", [](ITrovaryMgr* m, W& w) { return m->SaveDraft(w.lid, w.tree, nullptr); }, {"W:RefreshRow"},
       S_OK, S_OK},
      {"UpdateFromServer", [](ITrovaryMgr* m, W& w) { return m->UpdateFromServer(w.lid, w.tree); },
       {"L2:UpdateFromServer"}, S_OK, S_FALSE},
      {"GetPlazaDetailUrl",
       [](ITrovaryMgr* m, W& w) {
         CKWStringW url;
         return m->GetPlazaDetailUrl(w.lid, &url);
       },
       {}, S_OK, E_FAIL},
      {"GetItem",
       [](ITrovaryMgr* m, W& w) {
         CKWComPtr<IKWData> item;
         const HRESULT hr = m->GetItem(w.lid, &item);
         // The result and the output have to agree in both worlds: S_OK comes with an item, E_FAIL
         // leaves the pointer null.
         EXPECT_EQ(SUCCEEDED(hr), item != nullptr);
         return hr;
       },
       {}, S_OK, E_FAIL},
      {"GetItemByCid",
       [](ITrovaryMgr* m, W& w) {
         CKWComPtr<IKWData> item;
         const HRESULT hr = m->GetItemByCid(w.cid, &item);
         // Same rule as for GetItem, with the lookup going by server id.
         EXPECT_EQ(SUCCEEDED(hr), item != nullptr);
         return hr;
       },
       {}, S_OK, E_FAIL},
      {"GetReUploadCount",
       [](ITrovaryMgr* m, W& w) {
         DWORD count = 9;
         return m->GetReUploadCount(w.lid, &count);
       },
       {}, S_OK, S_OK},
      {"SetReUploadCount",
       [](ITrovaryMgr* m, W& w) {
         const HRESULT hr = m->SetReUploadCount(w.lid, 3);
         DWORD count = 0;
         m->GetReUploadCount(w.lid, &count);
         // The set answers S_OK even for an unknown item, so reading the count back is the real
         // check: 3 for the stored item, 0 for kAbsentLid, where nothing was kept.
         EXPECT_EQ(w.lid == kAbsentLid ? 0u : 3u, count);
         return hr;
       },
       {}, S_OK, S_OK},
      {"LidByCid",
       [](ITrovaryMgr* m, W& w) {
         DWORD lid = 0;
         const HRESULT hr = m->LidByCid(w.cid, &lid);
         // The id is compared only after a success. In the absent world the lookup answers E_FAIL
         // and there is no id to compare.
         if (SUCCEEDED(hr)) {
           EXPECT_EQ(w.lid, lid);
         }
         return hr;
       },
       {}, S_OK, E_FAIL},
      {"GetItemStatus",
       [](ITrovaryMgr* m, W& w) {
         CKWComPtr<IKWData> status;
         const HRESULT hr = m->GetItemStatus(w.lid, &status);
         // The status object is read only after a success, since the absent world answers E_FAIL.
         // The 3 is the status that an item put in by StoreItem carries at this point.
         if (SUCCEEDED(hr)) {
           EXPECT_EQ(3u, status->GetDWord(ItemKey::dwStatus));
         }
         return hr;
       },
       {}, S_OK, E_FAIL},
      {"GetItemDrafts",
       [](ITrovaryMgr* m, W& w) {
         CKWComPtr<IKWData> drafts;
         return m->GetItemDrafts(w.lid, &drafts);
       },
       {}, S_OK, S_OK},
      {"FetchSummary", [](ITrovaryMgr* m, W& w) { return m->FetchSummary(w.cid); }, {"L0:FetchSummary"}, S_OK,
       E_FAIL},
      {"FetchDetail", [](ITrovaryMgr* m, W& w) { return m->FetchDetail(w.lid); }, {"L2:FetchDetail"}, S_OK, S_FALSE},
      {"DownloadPreviewPictures", [](ITrovaryMgr* m, W& w) { return m->DownloadPreviewPictures(w.lid); },
       {"L2:DownloadPreviewPictures"}, S_OK, S_OK},
      {"QueuePreviewDownloads", [](ITrovaryMgr* m, W& w) { return m->QueuePreviewDownloads(w.array); }, {}, S_OK,
       S_OK},
      {"AddGuideItem", [](ITrovaryMgr* m, W&) { return m->AddGuideItem(); }, {"L5:AddGuideItem"}, A, E_FAIL},
      {"GetItemHtmlFile",
       [](ITrovaryMgr* m, W& w) {
         CKWStringW path = u"stale";
         const HRESULT hr = m->GetItemHtmlFile(w.lid, &path);
         return hr;
       },
       {}, S_OK, S_OK},
      {"RefreshItemHtmlFile", [](ITrovaryMgr* m, W& w) { return m->RefreshItemHtmlFile(w.lid, 0); }, {}, S_OK, S_OK},
      {"GetDraftLids",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWArray> lids;
         return m->GetDraftLids(&lids, FALSE);
       },
       {}, S_OK, S_OK},
      {"GetItemsToSync",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWArray> lids;
         return m->GetItemsToSync(&lids, FALSE);
       },
       {}, S_OK, S_OK},
      {"GetUnsyncedDraftLids",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWArray> lids;
         return m->GetUnsyncedDraftLids(&lids, FALSE);
       },
       {}, S_OK, S_OK},
      {"IsRelatedFile",
       [](ITrovaryMgr* m, W& w) {
         // Starts as TRUE, so the FALSE expected below must have been written by the call. It is
         // expected in both worlds: the path is not among the files of the stored item, and an
         // unknown item has none.
         BOOL related = TRUE;
         const HRESULT hr = m->IsRelatedFile(w.lid, u"/nowhere/file.png", &related);
         EXPECT_FALSE(related);
         return hr;
       },
       {}, S_OK, S_OK},
      {"AddFileToDelete", [](ITrovaryMgr* m, W&) { return m->AddFileToDelete(u"OSRoot:/nowhere/x.tmp"); }, {}, S_OK,
       S_OK},
      {"FetchUserInfo", [](ITrovaryMgr* m, W& w) { return m->FetchUserInfo(nullptr, w.tree); },
       {"L0:FetchUserInfo"}, S_OK, E_FAIL},
      {"FetchFolders", [](ITrovaryMgr* m, W&) { return m->FetchFolders(); }, {"L0:FetchFolders"}, A, E_FAIL},
      {"Reserved1", [](ITrovaryMgr* m, W&) { return m->Reserved1(7); }, {}, S_OK, S_OK},
      {"AddFolder", [](ITrovaryMgr* m, W&) { return m->AddFolder(u"new folder"); }, {"L0:AddFolder"}, A, E_FAIL},
      {"ModifyFolder", [](ITrovaryMgr* m, W&) { return m->ModifyFolder(3, u"renamed"); }, {"L0:ModifyFolder"}, A,
       E_FAIL},
      {"DelFolder", [](ITrovaryMgr* m, W& w) { return m->DelFolder(w.array); }, {"L0:DelFolder"}, A, E_FAIL},
      {"MoveToFolder", [](ITrovaryMgr* m, W& w) { return m->MoveToFolder(w.array, 3); }, {"L0:MoveToFolder"}, A,
       E_FAIL},
      {"FetchMovements", [](ITrovaryMgr* m, W&) { return m->FetchMovements(0xFFFFFFFF); }, {"L0:FetchMovements"}, A,
       E_FAIL},
      {"GetFolderInfo",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWData> info;
         return m->GetFolderInfo(77, &info);
       },
       {}, S_OK, S_OK},
      {"GetFolderList",
       [](ITrovaryMgr* m, W&) {
         CKWComPtr<IKWArray> folders;
         return m->GetFolderList(&folders);
       },
       {}, S_OK, S_OK},
      {"GetFolderTotal",
       [](ITrovaryMgr* m, W&) {
         DWORD total = 0;
         return m->GetFolderTotal(77, &total);
       },
       {}, S_OK, S_OK},
      {"GetFolderLimit",
       [](ITrovaryMgr* m, W&) {
         // Starts at 0, so the 50 has to come from the manager. It is expected with and without
         // logic, which means that the limit does not depend on a logic being there.
         DWORD limit = 0;
         const HRESULT hr = m->GetFolderLimit(&limit);
         EXPECT_EQ(50u, limit);
         return hr;
       },
       {}, S_OK, S_OK},
      {"SetFolderLimit",
       [](ITrovaryMgr* m, W&) {
         const HRESULT hr = m->SetFolderLimit(60);
         DWORD limit = 0;
         m->GetFolderLimit(&limit);
         EXPECT_EQ(60u, limit);
         // Restores the 50 that GetFolderLimit's row expects. Both rows run on the same manager,
         // so leaving 60 behind would make the table depend on the order of its rows.
         m->SetFolderLimit(50);
         return hr;
       },
       {}, S_OK, S_OK},
      {"IsMainWndShown",
       [](ITrovaryMgr* m, W&) {
         BOOL shown = FALSE;
         return m->IsMainWndShown(&shown);
       },
       {"W:IsShown"}, S_OK, S_OK},
      {"ShowMainWnd", [](ITrovaryMgr* m, W&) { return m->ShowMainWnd(); }, {"W:ShowWnd"}, S_OK, S_OK},
      {"ShowWelcomePanel", [](ITrovaryMgr* m, W&) { return m->ShowWelcomePanel(TRUE); }, {"W:ShowWelcome"}, S_OK,
       S_OK},
      {"ShowMainWndForNewItem", [](ITrovaryMgr* m, W&) { return m->ShowMainWndForNewItem(TRUE); },
       {"W:ShowForNewItem"}, S_OK, S_OK},
      {"OpenEditWnd", [](ITrovaryMgr* m, W& w) { return m->OpenEditWnd(w.tree); }, {"W:OpenEditWnd"}, S_OK, S_OK},
      {"GetSearchKeyword",
       [](ITrovaryMgr* m, W&) {
         CKWStringW keyword;
         return m->GetSearchKeyword(&keyword);
       },
       {"W:GetSearchKeyword"}, S_OK, S_OK},
      {"GetSelectedFolder",
       [](ITrovaryMgr* m, W&) {
         DWORD folder = 0;
         return m->GetSelectedFolder(&folder);
       },
       {"W:GetSelectedFolder"}, S_OK, S_OK},
      {"GetSelectedCategory",
       [](ITrovaryMgr* m, W&) {
         DWORD category = 0;
         return m->GetSelectedCategory(&category);
       },
       {"W:GetSelectedCategory"}, S_OK, S_OK},
      {"GetTipPosition",
       [](ITrovaryMgr* m, W&) {
         KWPoint point;
         return m->GetTipPosition(&point);
       },
       {"W:GetWndCenter"}, S_OK, E_FAIL},
      {"NotifyItemAdded", [](ITrovaryMgr* m, W& w) { return m->NotifyItemAdded(2, w.lid, w.tree); },
       {"W:AddItem", "W:ShowWelcome"}, S_OK, S_OK},
      {"AddItemsToList", [](ITrovaryMgr* m, W& w) { return m->AddItemsToList(w.array); },
       {"W:AddItems", "W:ShowWelcome"}, S_OK, S_OK},
      {"NotifyItemDeleted", [](ITrovaryMgr* m, W& w) { return m->NotifyItemDeleted(w.lid); }, {"W:NotifyItemDel"},
       S_OK, S_OK},
      {"Reserved2", [](ITrovaryMgr* m, W&) { return m->Reserved2(7); }, {}, S_OK, S_OK},
      {"ReplaceItemRow", [](ITrovaryMgr* m, W& w) { return m->ReplaceItemRow(w.lid + 1, w.lid, w.tree); },
       {"W:ReplaceItem"}, S_OK, S_OK},
      {"ShowMusicPlayStatus", [](ITrovaryMgr* m, W& w) { return m->ShowMusicPlayStatus(w.tree); },
       {"W:ShowMusicPlayStatus"}, S_OK, S_OK},
      {"StartHttpServer",
       [](ITrovaryMgr* m, W&) {
         // Starts below the accepted range, so the check passes only if the call wrote a port. The
         // row needs neither logic nor window and answers S_OK in both worlds.
         DWORD port = 5;
         const HRESULT hr = m->StartHttpServer(&port);
         EXPECT_GE(port, 13616u);
         return hr;
       },
       {}, S_OK, S_OK},
      {"InitDownLoadFile", [](ITrovaryMgr* m, W& w) { return m->InitDownLoadFile(w.lid, 1); },
       {"L4:InitDownLoadFile"}, S_OK, E_FAIL},
      {"CancelFileDownload", [](ITrovaryMgr* m, W& w) { return m->CancelFileDownload(w.lid); },
       {"L4:CancelDownload"}, A, E_FAIL},
      {"QueryFileDownload",
       [](ITrovaryMgr* m, W& w) {
         DWORD state = 0, percent = 0, speed = 0;
         return m->QueryFileDownload(w.lid, &state, &percent, &speed);
       },
       {"L4:QueryDownloadState"}, S_OK, E_FAIL},
      {"ShowFileDownloadStatus", [](ITrovaryMgr* m, W& w) { return m->ShowFileDownloadStatus(w.lid, u"a.doc"); },
       {"W:ShowFileDownloadStatus"}, S_OK, S_OK},
      {"SetLocalTime",
       [](ITrovaryMgr* m, W& w) {
         const HRESULT hr = m->SetLocalTime(w.lid, 1234567);
         CKWComPtr<IKWData> item;
         // The set answers S_OK for an unknown item too. The time is read back only where GetItem
         // finds the item, so the absent world checks just the result.
         if (SUCCEEDED(m->GetItem(w.lid, &item))) {
           EXPECT_EQ(1234567u, item->GetTime64(ItemKey::u64LocalTime));
         }
         return hr;
       },
       {}, S_OK, S_OK},
      {"HasFreeCapacity",
       [](ITrovaryMgr* m, W&) {
         // Starts as FALSE, so the TRUE expected below must come from the call, in both worlds.
         BOOL hasFree = FALSE;
         const HRESULT hr = m->HasFreeCapacity(&hasFree);
         EXPECT_TRUE(hasFree);
         return hr;
       },
       {}, S_OK, S_OK},
      {"GetCapacity",
       [](ITrovaryMgr* m, W&) {
         UINT64 used = 1, total = 0;
         return m->GetCapacity(&used, &total);
       },
       {}, S_OK, S_OK},
      {"DownloadCollectionFile",
       [](ITrovaryMgr* m, W& w) {
         DWORD cookie = 0;
         return m->DownloadCollectionFile(w.tree, u"OSRoot:/tmp/x", nullptr, &cookie);
       },
       {"L4:DownloadCollectionFile"}, A, E_FAIL},
      {"StopFileDownload", [](ITrovaryMgr* m, W&) { return m->StopFileDownload(9); }, {"L4:StopDownloader"}, A,
       E_FAIL},
      {"ShowCapacityExceedTip", [](ITrovaryMgr* m, W&) { return m->ShowCapacityExceedTip(); },
       {"W:ShowCapacityExceedTip"}, S_OK, S_OK},
  };
}

// Gathers what the manager called into one set that can be compared with a row's targets. Both
// helpers walk the logic types 0 to 8 and the window, so the test that uses them adds all the
// fakes and the window beforehand.
class TrovaryMgrOpsTest : public TrovaryMgrTest {
 protected:
  // Every call the fakes and the window received, as "L<type>:<op>" / "W:<op>".
  std::multiset<std::string> Received() {
    // A multiset keeps repeated calls apart: a logic called twice for one operation gives two
    // equal entries and no longer matches a row that lists it once.
    std::multiset<std::string> out;
    for (DWORD type = 0; type <= 8; ++type)
      for (const std::string& op : Fake(type).Ops()) out.insert("L" + std::to_string(type) + ":" + op);
    for (const std::string& op : Window().Ops()) out.insert("W:" + op);
    return out;
  }
  // Forgets the calls recorded so far on all fakes and on the window. A new logic type has to be
  // added to the loop here and to the one in Received, or its calls would go unseen or leak from
  // one row into the next.
  void ClearAll() {
    for (DWORD type = 0; type <= 8; ++type) Fake(type).Clear();
    Window().Clear();
  }
};

// Fills a row's world around one item. The caller decides whether that item exists: the id comes
// either from StoreItem or from kAbsentLid, and nothing here touches the store.
RowWorld MakeWorld(DWORD lid, const char16_t* cid) {
  RowWorld w;
  w.lid = lid;
  w.cid = cid;
  Util::Data::CreateKWData(&w.tree);
  // The record carries the server's type code, not the client's, so the client type has to be
  // converted. Storing ItemType_Link directly would leave it to chance which logic
  // UpdateFromServer picks.
  w.tree->SetDWord(ServerKey::type, ItemTypeToServerType(ItemType_Link));
  Util::Data::CreateKWArray(&w.array);
  w.array->AddDWord(lid);
  return w;
}

// Runs the table with everything in place. The logic operations listed below all answer
// E_INVALIDARG, so a row's result shows whether the manager hands the logic's answer on or
// replaces it, and the recorded calls show where the row went. AddFromServer shows both: the type
// 2 logic fails, the type 0 logic is asked next and fails as well, and the caller gets S_FALSE.
TEST_F(TrovaryMgrOpsTest, EveryRowDispatchesToItsTargetWithItsResult) {
  const std::vector<Row> rows = AllRows();
  // The table has to grow with the interface: adding or removing a row means changing this number
  // too. It is an ASSERT, so a wrong count stops the test before any row runs.
  ASSERT_EQ(80u, rows.size()) << "one row per operation of the interface";
  AddAllFakes();
  // All nine types get the same failing answer, so the result alone cannot reveal a wrong target.
  // That is left to the "L<type>:" prefix in the comparison with Received.
  for (DWORD type = 0; type <= 8; ++type)
    for (const char* op : {"CollectFromClient", "OnDraftsHandled", "AddFromServer", "DeleteItem", "DeleteItems",
                           "ReUpload", "DownloadItemPictures", "DownloadPictures", "FetchFolders", "PullList",
                           "OnUITaskComplete", "UpdateFromServer", "FetchSummary", "FetchDetail",
                           "DownloadPreviewPictures", "AddGuideItem", "FetchUserInfo", "AddFolder", "ModifyFolder",
                           "DelFolder", "MoveToFolder", "FetchMovements", "InitDownLoadFile", "CancelDownload",
                           "QueryDownloadState", "DownloadCollectionFile", "StopDownloader"})
      Fake(type).SetResult(op, kLogicAnswer);
  Window();
  MakeMgr();

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row stores an item of its own, such as "srv-row-DeleteItem". What one row does to its
    // item, be it a delete, a draft or a new upload count, then cannot change what a later row
    // finds.
    const std::u16string cid = u"srv-row-" + CKWStringW::FromUtf8(row.name).str();
    RowWorld world = MakeWorld(StoreItem(ItemType_Link, cid.c_str()), cid.c_str());
    // Has to come after the item is stored and before the row's call, so that calls from the setup
    // or from the previous row are not counted as this row's.
    ClearAll();
    EXPECT_EQ(row.present, row.call(Mgr(), world));
    const std::multiset<std::string> expected(row.targets.begin(), row.targets.end());
    EXPECT_EQ(expected, Received());
  }
}

// Runs the same table with no logic, no window and an id that is not in the store. Only results
// are compared, as there is nothing to record calls. The rows split here: RefreshItem or SaveDraft
// still answer S_OK, those that need a type's logic, such as ReUpload, answer S_FALSE, and GetItem
// or AddFolder answer E_FAIL.
TEST_F(TrovaryMgrOpsTest, EveryRowAnswersItsAbsentResultWithoutLogicWindowOrItem) {
  MakeMgr();
  for (const Row& row : AllRows()) {
    SCOPED_TRACE(row.name);
    RowWorld world = MakeWorld(kAbsentLid, u"srv-absent");
    EXPECT_EQ(row.absent, row.call(Mgr(), world));
  }
}

// ---- Arguments that reach the targets ----

TEST_F(TrovaryMgrOpsTest, ArgumentsReachTheLogicUnchanged) {
  AddAllFakes();
  MakeMgr();
  // A picture item, so that the two ways of dispatching can be told apart: ReUpload has to arrive
  // at the picture logic, while the other calls below go to the type 0 logic whatever the item's
  // type is.
  const DWORD lid = StoreItem(ItemType_Pic, u"srv-args");
  CKWComPtr<IKWArray> lids;
  Util::Data::CreateKWArray(&lids);
  lids->AddDWord(lid);

  Mgr()->DownloadPictures(lid, 3);
  Mgr()->ModifyFolder(11, u"renamed");
  Mgr()->MoveToFolder(lids, 12);
  Mgr()->FetchMovements(1700000000);
  Mgr()->FetchSummary(u"srv-args");
  Mgr()->ReUpload(lid);

  const auto pictures = Fake(0).Named("DownloadPictures");
  ASSERT_EQ(1u, pictures.size());
  EXPECT_EQ(lid, pictures[0].a);
  EXPECT_EQ(3u, pictures[0].b);
  const auto modify = Fake(0).Named("ModifyFolder");
  ASSERT_EQ(1u, modify.size());
  EXPECT_EQ(11u, modify[0].a);
  EXPECT_EQ(u"renamed", modify[0].text);
  const auto move = Fake(0).Named("MoveToFolder");
  ASSERT_EQ(1u, move.size());
  EXPECT_EQ(12u, move[0].a);
  // Compares pointers: the logic gets the caller's own array, not a copy with the same content.
  EXPECT_EQ(lids.get(), move[0].Array().get());
  EXPECT_EQ(1700000000u, Fake(0).Named("FetchMovements").at(0).a);
  EXPECT_EQ(u"srv-args", Fake(0).Named("FetchSummary").at(0).text);
  EXPECT_EQ(lid, Fake(ItemType_Pic).Named("ReUpload").at(0).a) << "by the item's type";
}

// An id that the store does not know counts as type 0, so the call still reaches a logic. Its
// E_NOTIMPL is dropped and the caller sees S_OK. This differs from the table's absent column,
// where no type 0 logic exists either and the same two operations answer S_FALSE.
TEST_F(TrovaryMgrOpsTest, UnknownLocalIdDispatchesToTheTypeZeroLogicAndKeepsSok) {
  AddAllFakes();
  Fake(0).SetResult("ReUpload", E_NOTIMPL);
  Fake(0).SetResult("FetchDetail", E_NOTIMPL);
  MakeMgr();
  EXPECT_EQ(S_OK, Mgr()->ReUpload(kAbsentLid));
  EXPECT_EQ(S_OK, Mgr()->FetchDetail(kAbsentLid));
  EXPECT_EQ(1u, Fake(0).Count("ReUpload"));
  EXPECT_EQ(1u, Fake(0).Count("FetchDetail"));
}

// The record alone decides the target here. No item with id 5 is stored by this test, yet the call
// reaches the location logic and carries the 5 along unchanged.
TEST_F(TrovaryMgrOpsTest, UpdateFromServerPicksTheLogicByTheRecordsServerType) {
  AddAllFakes();
  MakeMgr();
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  record->SetDWord(ServerKey::type, ItemTypeToServerType(ItemType_Location));
  EXPECT_EQ(S_OK, Mgr()->UpdateFromServer(5, record));
  ASSERT_EQ(1u, Fake(ItemType_Location).Count("UpdateFromServer"));
  EXPECT_EQ(5u, Fake(ItemType_Location).Named("UpdateFromServer")[0].a);
}

TEST_F(TrovaryMgrOpsTest, CollectItemWithoutTypeLogicStillHidesTheWelcomePanel) {
  // Only this logic is added, so ItemType_Text finds none and the answer is S_FALSE. The window is
  // told to hide the panel all the same, which the 0 in its recorded call shows.
  AddFake(ItemType_Unknown);
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  EXPECT_EQ(S_FALSE, Mgr()->CollectItem(ItemType_Text, nullptr, nullptr));
  ASSERT_EQ(1u, window.Count("ShowWelcome"));
  EXPECT_EQ(0u, window.Named("ShowWelcome")[0].a);
}

// ---- Deletes ----

TEST_F(TrovaryMgrOpsTest, DeleteAsksTheWindowAndARefusalKeepsTheItem) {
  FakeCollectionLogic& first = AddFake(ItemType_Unknown);
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  const DWORD lid = StoreItem(ItemType_Text, u"srv-del");

  // The window's refusal is passed back as the result, and the logic is not asked at all, so the
  // item is still in the store afterwards.
  window.SetConfirmDelete(E_FAIL);
  EXPECT_EQ(E_FAIL, Mgr()->DeleteItem(lid, FALSE));
  EXPECT_EQ(1u, window.Count("ConfirmDelete"));
  EXPECT_EQ(0u, first.Count("DeleteItem"));
  EXPECT_TRUE(StoredItem(lid)) << "the item stays";

  window.Clear();
  EXPECT_EQ(S_OK, Mgr()->DeleteItem(lid, TRUE)) << "no prompt with bNoPrompt";
  EXPECT_EQ(0u, window.Count("ConfirmDelete"));
  ASSERT_EQ(1u, first.Count("DeleteItem"));
  EXPECT_EQ(lid, first.Named("DeleteItem")[0].a);

  // This operation has a prompt of its own, set separately from ConfirmDelete.
  window.SetConfirmDeleteOnIndependentWnd(E_FAIL);
  EXPECT_EQ(E_FAIL, Mgr()->DeleteItemOnIndependentWnd(lid));
  // The fake was not cleared in between, so this 1 is the delete made with TRUE above. The refused
  // call has added nothing to it.
  EXPECT_EQ(1u, first.Count("DeleteItem"));
}

// The window logic is a precondition of a delete, not just the place for the prompt: without it
// even the call with TRUE fails. The empty call list covers all three attempts and shows that the
// failure comes before the logic is reached.
TEST_F(TrovaryMgrOpsTest, DeleteWithoutWindowLogicFailsAtOnceEvenWithoutPrompt) {
  FakeCollectionLogic& first = AddFake(ItemType_Unknown);
  MakeMgr();
  const DWORD lid = StoreItem(ItemType_Text, u"srv-nownd");
  EXPECT_EQ(E_FAIL, Mgr()->DeleteItem(lid, TRUE));
  EXPECT_EQ(E_FAIL, Mgr()->DeleteItem(lid, FALSE));
  EXPECT_EQ(E_FAIL, Mgr()->DeleteItemOnIndependentWnd(lid));
  EXPECT_TRUE(first.Calls().empty());
}

// ---- RefreshItem ----

TEST_F(TrovaryMgrOpsTest, RefreshItemReachesTheWindowsEventsByKind) {
  AddFake(ItemType_Unknown);
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  const DWORD lid = StoreItem(ItemType_RichText, u"srv-refresh");

  // A kind passed to RefreshItem and the ids of the window events that have to follow, in order.
  struct Case {
    DWORD kind;
    std::vector<DWORD> events;
  };
  // Kinds 1, 2, 3 and 5 fire one event each, and kind 4 fires the events of kinds 2 and 3, that is
  // 14 and then 15. The values 0 and 6 lie outside that range: they fire nothing and still answer
  // S_OK.
  for (const Case& c : {Case{1, {13}}, Case{2, {14}}, Case{3, {15}}, Case{4, {14, 15}}, Case{5, {12}},
                        Case{6, {}}, Case{0, {}}}) {
    SCOPED_TRACE(c.kind);
    window.Clear();
    EXPECT_EQ(S_OK, Mgr()->RefreshItem(lid, c.kind));
    EXPECT_EQ(c.events, window.FiredIds());
    for (const auto& e : window.Fired()) {
      EXPECT_EQ(lid, e.lid);
      EXPECT_EQ(u"srv-refresh", e.cid);
      // The event carries the very object held by the store, not a copy. For the kinds without
      // events this loop has nothing to check, and the comparison of the ids above does the work.
      EXPECT_EQ(StoredItem(lid).get(), e.item.get());
    }
  }

  window.Clear();
  EXPECT_EQ(S_OK, Mgr()->RefreshItem(kAbsentLid, 1));
  EXPECT_TRUE(window.Calls().empty()) << "an unknown lid reaches nothing";

  // Unlike with an unknown id, the manager still calls the window logic here, as the recorded
  // OnItemUpdated shows. It is the window logic that holds the events back while it has no window.
  window.SetWindowExists(false);
  EXPECT_EQ(S_OK, Mgr()->RefreshItem(lid, 4));
  EXPECT_EQ(1u, window.Count("OnItemUpdated"));
  EXPECT_TRUE(window.Fired().empty()) << "nothing fires while the window does not exist";
}

// ---- Rows with logic of their own ----

TEST_F(TrovaryMgrOpsTest, ShowMainWndSchedulesDownloadsOnlyWhenTheWindowWasCreated) {
  RecordingMainWndLogic& window = Window();
  window.SetWindowExists(false);
  MakeMgr();
  KWRecordingListeners listeners;
  CKWCollectDataCenter* store = GetCollectDataCenter();
  IKWTimerCallback* storeTimer = store->GetStoreTimerCallback();
  // Removes a timer that may already be set, so that finding it set after ShowMainWnd can only be
  // due to that call.
  KWTimer::EraseTimerCallback(storeTimer, CKWCollectDataCenter::kTimerBuildRetrySets);

  EXPECT_EQ(S_OK, Mgr()->ShowMainWnd());
  EXPECT_TRUE(KWTimer::IsTimerSet(storeTimer, CKWCollectDataCenter::kTimerBuildRetrySets));
  // Cleared once more, because the timer left by the first call would otherwise look as if the
  // second call had set it.
  KWTimer::EraseTimerCallback(storeTimer, CKWCollectDataCenter::kTimerBuildRetrySets);

  EXPECT_EQ(S_OK, Mgr()->ShowMainWnd());
  EXPECT_FALSE(KWTimer::IsTimerSet(storeTimer, CKWCollectDataCenter::kTimerBuildRetrySets))
      << "the existing window was only restored";
  EXPECT_EQ(2u, window.Count("ShowWnd"));

  size_t reports = 0;
  // Counts only the reports with this id, so other reports sent along the way do not disturb the
  // result. Two calls have to give two reports, although only the first one created the window.
  for (const auto& e : listeners.Named("OnReport"))
    if (e.Text(0) == u"0x8003C6D") ++reports;
  EXPECT_EQ(2u, reports) << "the report goes on every call";
}

TEST_F(TrovaryMgrOpsTest, NotifyItemAddedAddsTheRowAndHidesTheWelcomePanel) {
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  EXPECT_EQ(S_OK, Mgr()->NotifyItemAdded(ItemType_Text, 31, item));
  // Read as a sequence, unlike in the table test, which ignores order: the row goes in first, then
  // the welcome panel is hidden.
  const auto calls = window.Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("AddItem", calls[0].op);
  EXPECT_EQ(31u, calls[0].a);
  EXPECT_EQ(0u, calls[0].b);
  EXPECT_EQ(item.get(), calls[0].Data().get());
  EXPECT_EQ("ShowWelcome", calls[1].op);
  EXPECT_EQ(0u, calls[1].a);
}

TEST_F(TrovaryMgrOpsTest, AddItemsToListShowsTheWelcomePanelOnlyForAnEmptyStore) {
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  CKWComPtr<IKWArray> items;
  Util::Data::CreateKWArray(&items);

  // The array is empty in both calls of this test, so it cannot be what decides. With nothing in
  // the store the panel is shown (1). After one item is stored, the same call hides it (0).
  EXPECT_EQ(S_OK, Mgr()->AddItemsToList(items));
  ASSERT_EQ(1u, window.Count("ShowWelcome"));
  EXPECT_EQ(1u, window.Named("ShowWelcome")[0].a) << "no item in the store";
  EXPECT_EQ(items.get(), window.Named("AddItems").at(0).Array().get());

  StoreItem(ItemType_Text, u"srv-one");
  window.Clear();
  EXPECT_EQ(S_OK, Mgr()->AddItemsToList(items));
  EXPECT_EQ(0u, window.Named("ShowWelcome").at(0).a);
}

TEST_F(TrovaryMgrOpsTest, ShowMusicPlayStatusHandsTheWindowACopy) {
  RecordingMainWndLogic& window = Window();
  MakeMgr();
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("dwPlayState", 2);
  // Null data is accepted with S_OK and does not reach the window.
  EXPECT_EQ(S_OK, Mgr()->ShowMusicPlayStatus(nullptr));
  EXPECT_EQ(0u, window.Count("ShowMusicPlayStatus"));

  EXPECT_EQ(S_OK, Mgr()->ShowMusicPlayStatus(data));
  CKWComPtr<IKWData> shown = window.Named("ShowMusicPlayStatus").at(0).Data();
  ASSERT_TRUE(shown);
  // A different object with equal content: what the caller does to its own data afterwards does
  // not alter what the window was given.
  EXPECT_NE(data.get(), shown.get());
  EXPECT_TRUE(Util::Data::Equal(data, shown));
}

TEST_F(TrovaryMgrOpsTest, WindowAnswersReachTheCaller) {
  RecordingMainWndLogic& window = Window();
  // The answers differ from one another and from the initial values of the variables below, so a
  // getter that wrote nothing or asked for the wrong thing would be noticed. For the same reason
  // shown starts as TRUE while the window answers FALSE.
  window.SetSearchKeyword(u"needle");
  window.SetSelectedFolder(17);
  window.SetSelectedCategory(3);
  window.SetWndCenter(300, 200);
  window.SetShown(FALSE);
  MakeMgr();

  CKWStringW keyword;
  DWORD folder = 0, category = 0;
  KWPoint point;
  BOOL shown = TRUE;
  Mgr()->GetSearchKeyword(&keyword);
  Mgr()->GetSelectedFolder(&folder);
  Mgr()->GetSelectedCategory(&category);
  EXPECT_EQ(S_OK, Mgr()->GetTipPosition(&point));
  Mgr()->IsMainWndShown(&shown);
  EXPECT_EQ(u"needle", keyword.str());
  EXPECT_EQ(17u, folder);
  EXPECT_EQ(3u, category);
  EXPECT_EQ(300, point.x);
  EXPECT_EQ(200, point.y);
  EXPECT_FALSE(shown);

  window.SetWindowExists(false);
  EXPECT_EQ(E_FAIL, Mgr()->GetTipPosition(&point)) << "the window's own failure";
}

// Shows which list of files decides. An item without a draft is judged by its own RelatedFiles.
// Once Drafts holds originalUIAndTransData, the list in there is used instead of the item's own.
// Files are compared by name only, and the test creates none on disk.
TEST_F(TrovaryMgrOpsTest, IsRelatedFileReadsTheFilesOfTheRecordBeforeItsDraft) {
  MakeMgr();
  const std::string folder = client().PathIn("files");
  const CKWStringW own = CKWStringW::FromUtf8(folder + "/own.png");
  const CKWStringW before = CKWStringW::FromUtf8(folder + "/before.png");

  const DWORD plain = StoreItem(ItemType_RichText, u"srv-plain");
  CKWComPtr<IKWArray> files;
  StoredItem(plain)->GetOrCreateArray(ItemKey::RelatedFiles, &files);
  // Stored with the "OSRoot:" prefix but asked for without it, so the comparison has to see past
  // the prefix. The drafted item below stores its names without one, and that form matches too.
  files->AddString((u"OSRoot:" + own).c_str());

  BOOL related = FALSE;
  EXPECT_EQ(S_OK, Mgr()->IsRelatedFile(plain, own, &related));
  EXPECT_TRUE(related);
  EXPECT_EQ(S_OK, Mgr()->IsRelatedFile(plain, CKWStringW::FromUtf8(folder + "/OWN.png"), &related));
  EXPECT_FALSE(related) << "case-sensitive";
  // The folder is the leading part of the stored path, so a comparison by prefix would wrongly
  // answer TRUE here.
  EXPECT_EQ(S_OK, Mgr()->IsRelatedFile(plain, CKWStringW::FromUtf8(folder), &related));
  EXPECT_FALSE(related) << "whole names only";

  const DWORD drafted = StoreItem(ItemType_RichText, u"srv-drafted");
  CKWComPtr<IKWData> item = StoredItem(drafted);
  // The drafted item gets two lists with different content: own.png in its current list and
  // before.png in the record kept under its draft. Each file is in one list only, so the two
  // answers below show which list was read.
  CKWComPtr<IKWArray> current;
  item->GetOrCreateArray(ItemKey::RelatedFiles, &current);
  current->AddString(own);
  CKWComPtr<IKWData> drafts;
  item->GetOrCreateData(ItemKey::Drafts, &drafts);
  CKWComPtr<IKWData> original;
  drafts->GetOrCreateData(ItemKey::originalUIAndTransData, &original);
  CKWComPtr<IKWArray> old;
  original->GetOrCreateArray(ItemKey::RelatedFiles, &old);
  old->AddString(before);

  EXPECT_EQ(S_OK, Mgr()->IsRelatedFile(drafted, before, &related));
  EXPECT_TRUE(related);
  EXPECT_EQ(S_OK, Mgr()->IsRelatedFile(drafted, own, &related));
  EXPECT_FALSE(related) << "only the record before the draft counts";
}

// ---- File rows ----

TEST_F(TrovaryMgrOpsTest, FileRowsPassArgumentsAndAnswersThrough) {
  FakeCollectionLogic::Options options;
  // The fake offers its download interface only when this option is set, and the file rows depend
  // on that interface. No window and no other logic is added, so these operations need nothing but
  // the file logic.
  options.fileInterface = true;
  FakeCollectionLogic& file = AddFake(ItemType_File, options);
  file.SetDownloadState(1, 42, 900);
  file.SetDownloadCookie(77);
  MakeMgr();

  DWORD state = 0, percent = 0, speed = 0;
  EXPECT_EQ(S_OK, Mgr()->QueryFileDownload(8, &state, &percent, &speed));
  EXPECT_EQ(1u, state);
  EXPECT_EQ(42u, percent);
  EXPECT_EQ(900u, speed);

  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  DWORD cookie = 0;
  // The cookie set on the fake comes back through the output parameter. It is the value that
  // StopFileDownload takes further down to name the download to stop, so 77 has to survive both
  // directions.
  EXPECT_EQ(S_OK, Mgr()->DownloadCollectionFile(record, u"OSRoot:/tmp/target.bin", nullptr, &cookie));
  EXPECT_EQ(77u, cookie);
  const auto download = file.Named("DownloadCollectionFile").at(0);
  EXPECT_EQ(u"OSRoot:/tmp/target.bin", download.text);
  EXPECT_EQ(record.get(), download.Data().get());

  EXPECT_EQ(S_OK, Mgr()->InitDownLoadFile(8, 1));
  EXPECT_EQ(8u, file.Named("InitDownLoadFile").at(0).a);
  EXPECT_EQ(1u, file.Named("InitDownLoadFile").at(0).b);
  EXPECT_EQ(S_OK, Mgr()->StopFileDownload(77));
  EXPECT_EQ(77u, file.Named("StopDownloader").at(0).a);
}

// Having a file logic is not enough: if it does not offer the download interface, each of the five
// file operations fails with E_FAIL and leaves exactly one line in the log.
TEST_F(TrovaryMgrOpsTest, FileLogicWithoutDownloadInterfaceLogsOnceAndFails) {
  AddFake(ItemType_File);  // answers no download interface
  MakeMgr();
  struct Case {
    const char* row;
    std::function<HRESULT()> call;
    // The text of the expected log line. Three of the operations share one text, while
    // DownloadCollectionFile and StopFileDownload each have their own.
    const char* text;
  };
  // Outputs for the calls below. The lambdas capture them by reference, which holds because the
  // cases run inside this same test. Their values are not checked, as the calls fail.
  DWORD a = 0, b = 0, c = 0;
  const std::vector<Case> cases = {
      {"InitDownLoadFile", [&] { return Mgr()->InitDownLoadFile(1, 0); }, "申请下载找不到文件逻辑"},
      {"CancelFileDownload", [&] { return Mgr()->CancelFileDownload(1); }, "申请下载找不到文件逻辑"},
      {"QueryFileDownload", [&] { return Mgr()->QueryFileDownload(1, &a, &b, &c); }, "申请下载找不到文件逻辑"},
      {"DownloadCollectionFile", [&] { return Mgr()->DownloadCollectionFile(nullptr, u"x", nullptr, &a); },
       "下载找不到文件逻辑"},
      {"StopFileDownload", [&] { return Mgr()->StopFileDownload(1); }, "取消下载找不到文件逻辑"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    // Empties the log before each call, so that the single line expected afterwards belongs to
    // this case and not to the setup or the case before it.
    client().ClearLog();
    EXPECT_EQ(E_FAIL, k.call());
    const auto lines = client().LogLines();
    // An ASSERT, because the lines below read the first entry, which must exist.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(k.text, lines[0].text);
    EXPECT_EQ(3u, lines[0].record.level);
    EXPECT_EQ(u"FileCollect", lines[0].tag);
  }
}

}  // namespace
