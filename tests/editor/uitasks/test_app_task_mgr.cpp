// The UI task manager with its real queue and re-upload tasks, the collection manager a
// recording double: when the queue's listeners hear it start and run dry, which pending items
// become which tasks, and how the retries of an item are counted.
#include "client/basalt/KWTimer.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWModuleObjects.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/ItemStatuses.h"
#include "editor/uitasks/KWAppTaskMgr.h"
#include "public/ITrovaryEvents.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/editor/uitasks/uitasks_test_support.h"

namespace {

using namespace uitasktest;

// A stored item: a note (content type 2) with a draft when `draftText` is given.
CKWComPtr<IKWData> Item(DWORD lid, DWORD status, const char16_t* draftText = nullptr) {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetDWord("dwId", lid);
  // Builds the id from a single digit, "cid-2" for 2, so it suits ids 0 to 9 only.
  item->SetString("uuidId", (u"cid-" + std::u16string(1, static_cast<char16_t>(u'0' + lid))).c_str());
  item->SetDWord("dwContentType", 2);
  item->SetDWord("dwCategory", 2);
  CKWComPtr<IKWData> st;
  item->GetOrCreateData("Status", &st);
  st->SetDWord("dwStatus", status);
  // An empty string still creates the Drafts record, with empty text in it, while null leaves the
  // record out. The tests use both to tell a blank draft from no draft.
  if (draftText) {
    CKWComPtr<IKWData> drafts;
    item->GetOrCreateData("Drafts", &drafts);
    drafts->SetString("strText", draftText);
    drafts->SetString("strHtml", draftText);
  }
  return item;
}

// Returns 0 when the item has no status record.
DWORD StatusOf(IKWData* item) {
  CKWComPtr<IKWData> st;
  item->GetData("Status", &st);
  return st ? st->GetDWord("dwStatus") : 0;
}

class AppTaskMgrTest : public UiTaskFixture {
 protected:
  void SetUp() override {
    UiTaskFixture::SetUp();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    // An open window is the default here because a queue that runs dry is then reported as
    // FinishTask; with the window closed the listeners hear another event.
    mgr_->SetMainWndOpen(true);
    listeners_ = std::make_unique<KWRecordingListeners>();
  }
  void TearDown() override {
    // Emptying the context lets go of the task manager and its timers while the recording double
    // it calls is still alive, so this has to stay ahead of the resets below.
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    listeners_.reset();
    mgr_.reset();
    UiTaskFixture::TearDown();
  }
  CKWAppTaskMgr* TaskMgr() { return CKWAppTaskMgr::GetInstance(); }
  // The values of the queue events heard, in order.
  std::vector<int64_t> QueEvents() const {
    std::vector<int64_t> out;
    for (const auto& e : listeners_->Named("OnUITaskQueEvent")) out.push_back(e.Number(0));
    return out;
  }
  // Three kinds of answer: 0xFFFFFFFF when no queue event was heard or the last one carried no
  // data, 7 when its data lacks the flag, and otherwise the flag itself. A comparison with 0 or 1
  // therefore also proves that the event brought its data.
  DWORD LastFetchFlag() const {
    const auto heard = listeners_->Named("OnUITaskQueEvent");
    return heard.empty() || !heard.back().Data(1) ? 0xFFFFFFFF : heard.back().Data(1)->GetDWord("bFetchSrvDat", 7);
  }
  std::vector<DWORD> ReUploaded() const {
    std::vector<DWORD> out;
    for (const auto& c : mgr_->Named("ReUpload")) out.push_back(c.lid);
    return out;
  }

  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> listeners_;
};

// Two tasks added together give one start event. They run one per second, item 5 at 1,000 ms and
// item 6 at 2,000 ms, and only the second run leaves the queue empty and sends FinishTask.
TEST_F(AppTaskMgrTest, TheQueueStartsOnceAndEachReUploadFinishesInsideItsOwnRun) {
  EXPECT_EQ(S_OK, TaskMgr()->AddTask(CKWAppTaskMgr::kReUploadTask, 5, u"cid-5", nullptr));
  EXPECT_EQ(S_OK, TaskMgr()->AddTask(CKWAppTaskMgr::kReUploadTask, 6, u"cid-6", nullptr));
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_StartTask}, QueEvents());
  Advance(999);
  EXPECT_TRUE(ReUploaded().empty());
  Advance(1);
  EXPECT_EQ(std::vector<DWORD>{5}, ReUploaded());
  ASSERT_EQ(1u, listeners_->Count("UploadFinish"));
  EXPECT_EQ(5, listeners_->Named("UploadFinish")[0].Number(0));
  // Item 6 still waits: the queue has not run dry.
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_StartTask}, QueEvents());
  Advance(1000);
  EXPECT_EQ((std::vector<DWORD>{5, 6}), ReUploaded());
  EXPECT_EQ((std::vector<int64_t>{eUITaskQue_StartTask, eUITaskQue_FinishTask}), QueEvents());
  // Nobody called SetFetchSrvDat, so the flag arrives as 0.
  EXPECT_EQ(0u, LastFetchFlag());
  EXPECT_TRUE(TaskMgr()->Queue()->IsEmpty());
  EXPECT_TRUE(client().HasLogLine("CKWAppTaskMgr::OnUploadDraftsFinish！草稿任务完成[dwLocalID=6]."));
}

// Sets the flag through the interface and reads it from the concrete object, which shows that both
// pointers lead to the same state and not to a second instance.
TEST_F(AppTaskMgrTest, TheToolbarsReachTheManagerThroughTheModuleContext) {
  CKWAppTaskMgr* tasks = TaskMgr();
  IKWAppTaskMgr* handedDown = CKWModuleContext::Service<IKWAppTaskMgr>();
  ASSERT_EQ(static_cast<IKWAppTaskMgr*>(tasks), handedDown);
  handedDown->SetFetchSrvDat();
  EXPECT_EQ(1u, tasks->GetFetchSrvDat());
  mgr_->SetItemsToSync({});
  EXPECT_EQ(S_OK, handedDown->QueuePendingTasks(FALSE));
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_HasNoTask}, QueEvents());
}

// The call still returns S_OK for an unknown kind, so callers can't tell from the result that
// nothing was queued; no start event is sent either.
TEST_F(AppTaskMgrTest, ATaskOfAnotherKindIsNotQueued) {
  EXPECT_EQ(S_OK, TaskMgr()->AddTask(7, 5, u"", nullptr));
  EXPECT_TRUE(TaskMgr()->Queue()->IsEmpty());
  EXPECT_TRUE(QueEvents().empty());
}

// Each of the three items drops out for its own reason: 1 has a draft with empty text, 2 has used
// up its retries, and 3 is not known to the manager. The listeners must hear HasNoTask at once,
// since no task will ever finish to tell them.
TEST_F(AppTaskMgrTest, ASyncWithNothingToQueueSaysSoAtOnce) {
  mgr_->SetReadStore(false);
  CKWComPtr<IKWData> empty = Item(1, ItemStatus_DraftSaved, u"");
  mgr_->SetItem(1, empty.get());
  CKWComPtr<IKWData> spent = Item(2, ItemStatus_UploadFailed);
  mgr_->SetItem(2, spent.get());
  mgr_->SetReUploadCountAnswer(2, CKWAppTaskMgr::kMaxReUploadCount);
  mgr_->SetItemsToSync({1, 2, 3});
  TaskMgr()->QueuePendingTasks(0);
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_HasNoTask}, QueEvents());
  EXPECT_TRUE(TaskMgr()->Queue()->IsEmpty());
  // An item that is passed over keeps its state: the blank draft is not marked as uploading and
  // the spent item's count does not go past the maximum.
  EXPECT_EQ(ItemStatus_DraftSaved, StatusOf(empty.get()));
  EXPECT_EQ(CKWAppTaskMgr::kMaxReUploadCount, mgr_->ReUploadCountOf(2));
  mgr_->ForgetItems();
}

// The two kinds are prepared differently. The draft changes to uploading, gets its row updated and
// uses no retry; the failed item keeps its status and its count goes from 3 to 4. Both end up in
// the queue behind a single start event.
TEST_F(AppTaskMgrTest, ADraftIsMarkedSendingBeforeItsTaskAndAnItemToUploadAgainUsesARetry) {
  mgr_->SetReadStore(false);
  CKWComPtr<IKWData> draft = Item(1, ItemStatus_DraftSaved, u"text");
  mgr_->SetItem(1, draft.get());
  CKWComPtr<IKWData> failed = Item(2, ItemStatus_UploadFailed);
  mgr_->SetItem(2, failed.get());
  mgr_->SetReUploadCountAnswer(2, 3);
  mgr_->SetItemsToSync({1, 2});
  TaskMgr()->QueuePendingTasks(1);
  ASSERT_EQ(1u, mgr_->Named("GetItemsToSync").size());
  EXPECT_EQ(1u, mgr_->Named("GetItemsToSync")[0].lid);
  EXPECT_EQ(ItemStatus_Uploading, StatusOf(draft.get()));
  const auto rows = mgr_->Named("UpdateItemRow");
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(1u, rows[0].lid);
  EXPECT_EQ(1u, rows[0].kind);
  EXPECT_EQ(0u, mgr_->ReUploadCountOf(1));
  EXPECT_EQ(ItemStatus_UploadFailed, StatusOf(failed.get()));
  EXPECT_EQ(4u, mgr_->ReUploadCountOf(2));
  EXPECT_EQ(2u, TaskMgr()->Queue()->GetCount());
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_StartTask}, QueEvents());
  // The draft's task got a copy of the item, not the item.
  TaskMgr()->RemoveTask(1);
  mgr_->ForgetItems();
}

// Item 2 is queued, so removing it lowers its count from 3 to 2. Item 9 never was, so its count
// stays at 3 although the call succeeds as well.
TEST_F(AppTaskMgrTest, ARemovedTaskGivesItsRetryBackAndTheQueueIsCheckedATenthOfASecondLater) {
  TaskMgr()->AddTask(CKWAppTaskMgr::kReUploadTask, 2, u"", nullptr);
  mgr_->SetReUploadCountAnswer(2, 3);
  mgr_->SetReUploadCountAnswer(9, 3);
  TaskMgr()->SetFetchSrvDat();
  EXPECT_EQ(S_OK, TaskMgr()->RemoveTask(2));
  EXPECT_EQ(S_OK, TaskMgr()->RemoveTask(9));
  EXPECT_EQ(2u, mgr_->ReUploadCountOf(2));
  EXPECT_EQ(3u, mgr_->ReUploadCountOf(9));
  // The delayed check falls due at 100 ms, long before the queue's first run at 1,000 ms, so the
  // FinishTask seen here comes from the check and not from a run.
  Advance(99);
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_StartTask}, QueEvents());
  Advance(1);
  EXPECT_EQ((std::vector<int64_t>{eUITaskQue_StartTask, eUITaskQue_FinishTask}), QueEvents());
  // The finish event carries the flag out and clears it in the manager, so one request to fetch is
  // passed on once.
  EXPECT_EQ(1u, LastFetchFlag());
  EXPECT_EQ(0u, TaskMgr()->GetFetchSrvDat());
  EXPECT_TRUE(ReUploaded().empty());
}

// While a task waits, the check sends nothing and must not use up the flag; it goes out with the
// event that ends the queue at 1,000 ms.
TEST_F(AppTaskMgrTest, ACheckWhileATaskWaitsKeepsTheFetchFlag) {
  TaskMgr()->AddTask(CKWAppTaskMgr::kReUploadTask, 2, u"", nullptr);
  TaskMgr()->SetFetchSrvDat();
  TaskMgr()->CheckTaskQueue();
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_StartTask}, QueEvents());
  EXPECT_EQ(1u, TaskMgr()->GetFetchSrvDat());
  Advance(1000);
  EXPECT_EQ(1u, LastFetchFlag());
}

TEST_F(AppTaskMgrTest, AMinimisedWindowIsOpenAndAClosedOneHearsThatNoDraftTaskIsLeft) {
  // Open but minimised: the listeners hear FinishTask, and the background view stays.
  mgr_->SetMainWndShown(false);
  TaskMgr()->CheckTaskQueue();
  EXPECT_EQ(std::vector<int64_t>{eUITaskQue_FinishTask}, QueEvents());
  EXPECT_EQ(0u, listeners_->Count("NoDraftsTaskWhenCloseWnd"));
  // The choice between the two events rests on whether the window is open. Asking whether it is
  // shown would treat a minimised window like a closed one.
  EXPECT_EQ(0u, mgr_->Count("IsMainWndShown"));
  mgr_->SetMainWndOpen(false);
  listeners_->Clear();
  // The window's close has the queue checked 100 ms later.
  FireTrovaryEvent(u"CloseTrovaryWnd()", [](ITrovaryEvents* l) { l->CloseTrovaryWnd(); });
  // Drops what the close event itself left in the record, so that the counts below show only what
  // the delayed check sends.
  listeners_->Clear();
  Advance(99);
  EXPECT_EQ(0u, listeners_->Count("NoDraftsTaskWhenCloseWnd"));
  Advance(1);
  EXPECT_EQ(1u, listeners_->Count("NoDraftsTaskWhenCloseWnd"));
  EXPECT_TRUE(QueEvents().empty());
  EXPECT_TRUE(client().HasLogLine("CKWAppTaskMgr::CheckTaskQueue!窗口关闭时没有任务..."));
}

TEST_F(AppTaskMgrTest, TheShutdownWithAStartAndACheckPendingLeavesNoTimerAndNoModuleObject) {
  // Both counts are taken before this test first asks for the task manager, so whatever it creates
  // from here on has to be gone again at the end.
  const size_t timers = KWTimer::GetTimerCount();
  const auto live = KWModuleObjects().live.load();
  TaskMgr()->AddTask(CKWAppTaskMgr::kReUploadTask, 2, u"", nullptr);
  // Removing an item that is not queued still schedules the check. Together with the start timer
  // from AddTask that makes the two extra timers expected below.
  TaskMgr()->RemoveTask(9);
  ASSERT_EQ(timers + 2, KWTimer::GetTimerCount()) << "the queue's start and the manager's check";
  CKWModuleContext::Get().Empty();
  EXPECT_EQ(timers, KWTimer::GetTimerCount());
  EXPECT_EQ(live, KWModuleObjects().live.load()) << "else the module could not unload";
  // Passes the times of both the check at 100 ms and the run at 1,000 ms; a callback that outlived
  // the manager would fire here.
  client().Advance(1000);
  EXPECT_TRUE(ReUploaded().empty());
}

}  // namespace
