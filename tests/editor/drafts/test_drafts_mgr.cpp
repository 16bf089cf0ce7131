// The drafts manager with the real UI task manager and queue; the collection manager is a
// recording double that stores a commit as the item's draft and answers it as the rich-text
// logic does. No embedded editor is shown here.
#include <map>

#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/codes/ItemStatuses.h"
#include "core/records/ItemRecord.h"
#include "editor/drafts/KWAppHtmlDraftsMgr.h"
#include "editor/uitasks/EditorUitasksClasses.h"
#include "editor/uitasks/KWAppTaskMgr.h"
#include "editor/logics/KWEditorLogicDelegates.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace {

CKWComPtr<IKWData> NewData() {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  return data;
}

// A note with a draft of that text (none when null), status 5.
CKWComPtr<IKWData> Note(DWORD lid, const char16_t* text, const char16_t* cid = u"") {
  CKWComPtr<IKWData> item = NewData();
  item->SetDWord(ItemKey::dwId, lid);
  item->SetString(ItemKey::uuidId, cid);
  item->SetDWord(ItemKey::dwContentType, 2);
  item->SetDWord(ItemKey::dwCategory, 2);
  CKWComPtr<IKWData> status;
  item->GetOrCreateData(ItemKey::Status, &status);
  status->SetDWord(ItemKey::dwStatus, ItemStatus_DraftSaved);
  // Null and empty text make different notes: null leaves the Drafts field out, while u"" stores a
  // draft whose strText and strHtml are empty. The sync tests need the second kind to show that
  // empty drafts are skipped, the delete test needs the first.
  if (text) {
    CKWComPtr<IKWData> drafts;
    item->GetOrCreateData(ItemKey::Drafts, &drafts);
    drafts->SetString(ItemKey::strText, text);
    drafts->SetString(ItemKey::strHtml, text);
  }
  return item;
}

CKWComPtr<IKWData> Record(const char16_t* text, DWORD commitFrm = 1) {
  CKWComPtr<IKWData> record = NewData();
  record->SetString(ItemKey::strText, text);
  record->SetString(ItemKey::strHtml, text);
  record->SetDWord(ItemKey::dwCommitFrm, commitFrm);
  return record;
}

DWORD StatusOf(IKWData* item) {
  CKWComPtr<IKWData> status;
  item->GetData(ItemKey::Status, &status);
  return status ? status->GetDWord(ItemKey::dwStatus) : 0;
}

// Hears the commits' answers as an editor logic does.
class CCommitListener : public IKWDraftsCommitEvents, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDraftsCommitEvents)
  KW_END_INTERFACE_MAP()
  HRESULT OnCommitDraftsComplete(DWORD lid, IKWData*) override {
    heard.push_back(lid);
    return S_OK;
  }
  std::vector<DWORD> heard;
};

class DraftsMgrTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{EditorUitasksClasses()});
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetReadStore(false);
    mgr_->SetMainWndOpen(true);
    // The hook reads hasFree_ when it is called, so a test can clear the flag after SetUp and the
    // next commit finds no capacity.
    mgr_->SetHasFreeCapacityHook([this](BOOL* free) {
      *free = hasFree_ ? TRUE : FALSE;
      return S_OK;
    });
    // The rich-text logic stores the record as the item's draft and answers at once.
    mgr_->SetSaveDraftHook([this](DWORD lid, IKWData* record, IKWCallback* callback) {
      // An id that Store never saw gives a null pointer here; the save then fails with E_FAIL and
      // the callback is not called.
      CKWComPtr<IKWData> item = items_[lid];
      if (!item) return E_FAIL;
      CKWComPtr<IKWData> copy;
      record->Clone(&copy);
      item->SetData(ItemKey::Drafts, copy.get());
      CKWComPtr<IKWData> status;
      item->GetOrCreateData(ItemKey::Status, &status);
      // The status is set before the callback runs, so an Uploading or StorageFull seen after a
      // commit was set later than the save itself.
      status->SetDWord(ItemKey::dwStatus, ItemStatus_DraftSaved);
      CKWComPtr<IKWData> answer = NewData();
      answer->SetDWord(ItemKey::dwId, lid);
      answer->SetData(ItemKey::Drafts, copy.get());
      answer->SetString(ItemKey::uuidId, item->GetString(ItemKey::uuidId).c_str());
      // The callback runs before the save returns, with -2, the code the manager's commit
      // callbacks act on. Tests can therefore check the queue and the status straight after a
      // commit, without running the loops.
      if (callback) callback->Invoke(-2, answer.get());
      return S_OK;
    });
    listeners_ = std::make_unique<KWRecordingListeners>();
    CKWObject<CKWAppHtmlDraftsMgr>* raw = nullptr;
    CKWObject<CKWAppHtmlDraftsMgr>::Create(&raw);
    drafts_.Attach(raw);
    drafts_->Init();
    CKWObject<CCommitListener>* listener = nullptr;
    CKWObject<CCommitListener>::Create(&listener);
    commits_.Attach(listener);
    CoreRegisterExtension(KW_IID(IKWDraftsCommitEvents), static_cast<IKWDraftsCommitEvents*>(commits_.get()));
  }
  void TearDown() override {
    // The listener is unregistered with the pointer it was registered with, so this must come
    // before commits_ is cleared. The drafts manager is then shut down while the recording manager
    // and the class table still exist.
    CoreUnregisterExtension(KW_IID(IKWDraftsCommitEvents), static_cast<IKWDraftsCommitEvents*>(commits_.get()));
    commits_ = nullptr;
    drafts_->Uninit();
    drafts_ = nullptr;
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    mgr_->ForgetItems();
    items_.clear();
    listeners_.reset();
    mgr_.reset();
    classes_.reset();
    KWUiFixture::TearDown();
  }
  // The same object goes to both places: items_ serves the save hook and keeps a note alive that a
  // test passed as a temporary, mgr_ serves the manager's own lookups. A status the manager sets
  // can be read through the test's pointer.
  void Store(IKWData* item) {
    const DWORD lid = item->GetDWord(ItemKey::dwId);
    items_[lid] = item;
    mgr_->SetItem(lid, item);
  }
  void Advance(uint64_t ms) {
    client().Advance(ms);
    client().RunLoopsUntilIdle();
  }
  size_t Queued() {
    CKWAppTaskMgr* tasks = CKWAppTaskMgr::Find();
    return tasks ? tasks->Queue()->GetCount() : 0;
  }
  // The (lid, mode) pairs of UpdateItemRow.
  std::vector<std::pair<DWORD, DWORD>> Rows() const {
    std::vector<std::pair<DWORD, DWORD>> out;
    for (const auto& c : mgr_->Named("UpdateItemRow")) out.emplace_back(c.lid, c.kind);
    return out;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  std::map<DWORD, CKWComPtr<IKWData>> items_;
  CKWComPtr<CKWObject<CKWAppHtmlDraftsMgr>> drafts_;
  CKWComPtr<CKWObject<CCommitListener>> commits_;
  bool hasFree_ = true;
};

TEST_F(DraftsMgrTest, TwoTimedCommitsWithinAMinuteQueueOnceAMinuteAfterTheLast) {
  CKWComPtr<IKWData> note = Note(4, u"a");
  Store(note.get());
  EXPECT_EQ(S_OK, drafts_->CommitDrafts(4, Record(u"one").get()));
  Advance(30000);
  EXPECT_EQ(S_OK, drafts_->CommitDrafts(4, Record(u"two").get()));
  EXPECT_EQ((std::vector<DWORD>{4, 4}), commits_->heard);
  // The commits came at 0 and 30000 ms, so this reaches 89999. A timer left from the first would
  // have fired at 60000; the queue is still empty because the second commit started the minute
  // again. One more millisecond makes 90000, and the task is queued.
  Advance(59999);
  EXPECT_EQ(0u, Queued());
  Advance(1);
  EXPECT_EQ(1u, Queued());
  EXPECT_EQ(ItemStatus_Uploading, StatusOf(note.get()));
  Advance(60000);
  size_t starts = 0;
  for (const auto& e : listeners_->Named("OnUITaskQueEvent")) starts += e.Number(0) == eUITaskQue_StartTask;
  EXPECT_EQ(1u, starts) << "the draft's timer is not armed again";
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::CDraftsAgent::OnTimer!定时同步任务添加[dwLocalID=4]"));
  const auto rows = Rows();
  EXPECT_EQ((std::pair<DWORD, DWORD>{4, 5}), rows.front());
  EXPECT_EQ((std::pair<DWORD, DWORD>{4, 1}), rows.back());
}

TEST_F(DraftsMgrTest, OverCapacityATimedCommitMarksTheDraftAndQueuesNothing) {
  hasFree_ = false;
  CKWComPtr<IKWData> note = Note(4, u"a");
  Store(note.get());
  drafts_->CommitDrafts(4, Record(u"one").get());
  EXPECT_EQ(ItemStatus_StorageFull, StatusOf(note.get()));
  EXPECT_EQ(1u, mgr_->Count("ShowCapacity"));
  EXPECT_EQ(0u, mgr_->Count("ShowCapacityExceedTip"));
  EXPECT_EQ(1u, mgr_->Count("FetchUserInfo"));
  // This is twice the draft's minute, so a timer armed by the refused commit would have fired by
  // now.
  Advance(120000);
  EXPECT_EQ(0u, Queued());
  EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{4, 1}, {4, 5}}), Rows());
}

TEST_F(DraftsMgrTest, AnImmediateCommitQueuesAtOnceAndANewOneForTheRunningTaskReplacesIt) {
  CKWComPtr<IKWData> note = Note(4, u"a");
  Store(note.get());
  // No clock step follows: the task is queued when the call returns and still waits when the
  // second commit comes, which leaves the count at 1 instead of 2.
  drafts_->CommitDraftsNow(4, Record(u"one").get());
  EXPECT_EQ(1u, Queued());
  EXPECT_EQ(ItemStatus_Uploading, StatusOf(note.get()));
  // While it waits, a new commit takes its place.
  drafts_->CommitDraftsNow(4, Record(u"two").get());
  EXPECT_EQ(1u, Queued());
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::CDraftsAgent::AddTask!立即同步任务添加[dwLocalID=4]"));
}

TEST_F(DraftsMgrTest, SyncingAllSkipsEmptyDraftsAndDraftsThatUsedTheirRetries) {
  Store(Note(1, u"text").get());
  Store(Note(2, u"").get());
  Store(Note(3, u"spent").get());
  // Note 3 has used all its retries, so it is left out and its count stays. Note 1 has used 2, is
  // queued and counted up to 3. With note 2 dropped for its empty draft, one task comes from three
  // ids.
  mgr_->SetReUploadCountAnswer(3, CKWAppTaskMgr::kMaxReUploadCount);
  mgr_->SetReUploadCountAnswer(1, 2);
  mgr_->SetUnsyncedDraftLids({1, 2, 3});
  EXPECT_EQ(S_OK, drafts_->SyncAllDataNow(1));
  EXPECT_EQ(1u, Queued());
  EXPECT_EQ(3u, mgr_->ReUploadCountOf(1));
  EXPECT_EQ(CKWAppTaskMgr::kMaxReUploadCount, mgr_->ReUploadCountOf(3));
  EXPECT_EQ(ItemStatus_DraftSaved, StatusOf(items_[2].get()));
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::SyncAllDataNow!过滤掉空草稿[dwLocalID=2].."));
  // Only empty drafts, or no list at all: nothing to do.
  mgr_->SetUnsyncedDraftLids({2});
  EXPECT_EQ(E_FAIL, drafts_->SyncAllDataNow(0));
}

TEST_F(DraftsMgrTest, OverCapacityEveryUnsyncedNonEmptyDraftIsMarkedAndItsTaskCancelled) {
  CKWComPtr<IKWData> queued = Note(1, u"text");
  Store(queued.get());
  CKWComPtr<IKWData> empty = Note(2, u"");
  Store(empty.get());
  drafts_->CommitDraftsNow(1, Record(u"one").get());
  ASSERT_EQ(1u, Queued());
  mgr_->SetUnsyncedDraftLids({1, 2});
  EXPECT_EQ(S_OK, drafts_->SyncAllDataNowOverCapacity(0));
  EXPECT_EQ(0u, Queued());
  EXPECT_EQ(ItemStatus_StorageFull, StatusOf(queued.get()));
  EXPECT_EQ(ItemStatus_DraftSaved, StatusOf(empty.get())) << "an empty draft is never marked";
}

TEST_F(DraftsMgrTest, ATimerOfADeletedDraftQueuesNothing) {
  Store(Note(4, u"a").get());
  drafts_->CommitDrafts(4, Record(u"one").get());
  // Both stores forget the note while its timer is still running, so at 60000 ms there is no item
  // 4 to upload. The one row update counted below comes from the commit, before the note went.
  mgr_->ForgetItems();
  items_.clear();
  Advance(60000);
  EXPECT_EQ(0u, Queued());
  EXPECT_TRUE(mgr_->Named("UpdateItemRow").size() == 1u);
}

TEST_F(DraftsMgrTest, ANeverSyncedNoteIsDeletedWithoutAskingAndASyncedOneWithoutDraftStays) {
  struct Case {
    const char* name;
    CKWComPtr<IKWData> item;
    bool deleted;
  };
  CKWComPtr<IKWData> collected = Note(3, u"x", u"cid-3");
  CKWComPtr<IKWData> content;
  collected->GetOrCreateData(ItemKey::Content, &content);
  const Case kCases[] = {{"never synced", Note(1, nullptr), true},
                         {"synced without draft", Note(2, nullptr, u"cid-2"), false},
                         {"synced with content and draft", collected, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    mgr_->Clear();
    Store(c.item.get());
    const DWORD lid = c.item->GetDWord(ItemKey::dwId);
    // S_OK comes back whether the note was deleted or kept, so the recorded DeleteItem calls tell
    // the cases apart. They are cleared at the top of the loop and count for this case alone.
    EXPECT_EQ(S_OK, drafts_->DeleteNoDataItem(lid));
    const auto deletes = mgr_->Named("DeleteItem");
    ASSERT_EQ(c.deleted ? 1u : 0u, deletes.size());
    if (c.deleted) {
      EXPECT_EQ(lid, deletes[0].lid);
      EXPECT_EQ(1u, deletes[0].kind) << "without a prompt";
    }
  }
}

TEST_F(DraftsMgrTest, ANewNoteIsTheNewDraftUntilItIsCommittedAtOnce) {
  ASSERT_EQ(S_OK, drafts_->CreateNewDraft());
  const auto handled = mgr_->Named("OnDraftsHandled");
  ASSERT_EQ(1u, handled.size());
  EXPECT_EQ(5u, handled[0].lid);
  CKWComPtr<IKWData> data = handled[0].Data();
  // The second argument is the value for a missing field, so reading 0 and not 7 shows that the
  // new note really carries a folder id of 0.
  EXPECT_EQ(0u, data->GetDWord("dwFolderId", 7));
  EXPECT_EQ(2u, data->GetDWord(ItemKey::dwCategory));
  EXPECT_TRUE(data->HasField(ItemKey::Drafts));
  CKWComPtr<IKWCallback> idSink;
  // The new note's data carries a callback through which its id is reported back. The test plays
  // the part of the storing side and answers 9, which the manager then gives as the new draft's
  // id.
  ASSERT_EQ(S_OK, data->GetInterface("infCB", KW_IID(IKWCallback), reinterpret_cast<void**>(&idSink)));
  CKWComPtr<IKWData> answer = NewData();
  answer->SetDWord(ItemKey::dwId, 9);
  idSink->Invoke(-2, answer.get());
  DWORD lid = 0;
  drafts_->GetNewDraftLocalID(&lid);
  EXPECT_EQ(9u, lid);
  // Note 9 must be known before the commit, as the save hook refuses unknown ids and would send no
  // answer. Committing at once ends the note's time as the new draft, and the id reads 0 again.
  Store(Note(9, u""));
  drafts_->CommitDraftsNow(9, Record(u"text").get());
  drafts_->GetNewDraftLocalID(&lid);
  EXPECT_EQ(0u, lid);
  EXPECT_EQ(1u, mgr_->Count("SetLocalTime"));
}

TEST_F(DraftsMgrTest, AnAnswerWithoutDataFailsAndOtherCodesAreIgnored) {
  // The callbacks are called directly, without a save. With -2 a null answer is an error for all
  // three; with -3 the immediate one returns S_OK although data is there, and neither tells the
  // listener nor queues a task.
  EXPECT_EQ(E_FAIL, drafts_->OnCommitDraftsCB_Now(-2, nullptr));
  EXPECT_EQ(E_FAIL, drafts_->OnCommitDraftsCB_Timed(-2, nullptr));
  EXPECT_EQ(E_FAIL, drafts_->OnCommitDraftsCB_Local(-2, nullptr));
  EXPECT_EQ(S_OK, drafts_->OnCommitDraftsCB_Now(-3, NewData().get()));
  EXPECT_TRUE(commits_->heard.empty());
  EXPECT_EQ(0u, Queued());
}

}  // namespace
