// The collection window's row and list events as the drafts manager handles them: the real
// manager with the real UI task manager, the real editor and logic from the view holder where a
// note is being edited, and the events fired through the event centre. What becomes of a draft's
// upload task is read from the task queue and from the drafts' timers on the test clock.
#include <set>

#include "core/base/KWModuleContext.h"
#include "core/codes/ItemStatuses.h"
#include "core/ui/IKWRichEditWndService.h"
#include "editor/drafts/KWAppHtmlDraftsMgr.h"
#include "editor/uitasks/EditorUitasksClasses.h"
#include "editor/uitasks/KWAppTaskMgr.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"
#include "tests/editor/drafts/drafts_window_support.h"
#include "tests/editor/editor_logic_support.h"

namespace {

using namespace editorlogictest;

constexpr DWORD kWndKey = 0x5151;
constexpr DWORD kEdited = 7;
constexpr DWORD kOther = 9;
constexpr char kTimedQueue[] = "CDraftsAgent::OnTimer!定时同步任务添加";
constexpr char kQueuedNow[] = "CDraftsAgent::AddTask!立即同步任务添加";

// Which notes have an independent window, and which windows were closed.
class WindowsDouble : public IKWRichEditWndService {
 public:
  void OpenOrActivate(DWORD dwLocalID, IKWData*) override { open.insert(dwLocalID); }
  BOOL Exists(DWORD dwLocalID) const override { return open.count(dwLocalID) ? TRUE : FALSE; }
  void UpdateItem(DWORD, IKWData*) override {}
  void Close(DWORD dwLocalID) override { open.erase(dwLocalID), closed.push_back(dwLocalID); }
  std::set<DWORD> open;
  std::vector<DWORD> closed;
};

// A note of that content type whose stored draft holds `text` (empty: an empty draft).
CKWComPtr<IKWData> NoteWithDraft(DWORD lid, const char16_t* text, DWORD contentType = 2) {
  CKWComPtr<IKWData> item = Note(lid, u"t", u"<p>a</p>");
  item->SetDWord(ItemKey::dwContentType, contentType);
  CKWComPtr<IKWData> drafts;
  item->GetOrCreateData(ItemKey::Drafts, &drafts);
  drafts->SetString(ItemKey::strText, text);
  drafts->SetString(ItemKey::strHtml, text);
  CKWComPtr<IKWData> status;
  item->GetOrCreateData(ItemKey::Status, &status);
  status->SetDWord(ItemKey::dwStatus, ItemStatus_DraftSaved);
  return item;
}

DWORD StatusOf(IKWData* item) {
  CKWComPtr<IKWData> status;
  item->GetData(ItemKey::Status, &status);
  return status ? status->GetDWord(ItemKey::dwStatus) : 0;
}

CKWComPtr<IKWData> Tree(std::initializer_list<std::pair<const char*, DWORD>> values) {
  CKWComPtr<IKWData> data = NewData();
  for (const auto& [key, value] : values) data->SetDWord(key, value);
  return data;
}

class DraftsWindowEventsTest : public EditorLogicFixture {
 protected:
  void SetUp() override {
    EditorLogicFixture::SetUp();
    tasks_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{EditorUitasksClasses()});
    mgr_->SetHasFreeCapacityHook([this](BOOL* free) {
      *free = hasFree_ ? TRUE : FALSE;
      return S_OK;
    });
    CKWModuleContext::Provide<IKWRichEditWndService>(&windows_);
    StartManager();
  }
  void TearDown() override {
    StopManager();
    CKWModuleContext::Withdraw<IKWRichEditWndService>(&windows_);
    mgr_->ForgetItems();
    items_.clear();
    page_ = nullptr;
    logic_.Release();
    editor_.Release();
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    tasks_.reset();
    EditorLogicFixture::TearDown();
  }
  void StartManager() {
    CKWObject<CKWAppHtmlDraftsMgr>* raw = nullptr;
    CKWObject<CKWAppHtmlDraftsMgr>::Create(&raw);
    manager_.Attach(raw);
    manager_->Init();
    manager_->SetMainWnd(kWndKey);
    CKWEventCenter::GetInstance()->Subscribe(kWndKey, static_cast<IKWEventHandler*>(raw));
  }
  void StopManager() {
    CKWEventCenter::GetInstance()->RemoveKey(kWndKey);
    if (manager_) manager_->Uninit();
    manager_ = nullptr;
  }
  // Each case of a table starts from no drafts, no tasks and an empty log.
  void Renew() {
    StopManager();
    if (CKWAppTaskMgr* tasks = CKWAppTaskMgr::Find())
      for (DWORD lid : {kEdited, kOther}) tasks->RemoveTask(lid);
    windows_.open.clear();
    windows_.closed.clear();
    mgr_->ForgetItems();
    items_.clear();
    mgr_->Clear();
    client().ClearLog();
    StartManager();
  }
  void Store(const CKWComPtr<IKWData>& item) {
    const DWORD lid = item->GetDWord(ItemKey::dwId);
    items_.push_back(item);
    mgr_->SetItem(lid, item.get());
  }
  // The stored note `kEdited` shown in the embedded editor, where the user typed into it.
  void EditStoredNote() {
    CKWComPtr<IKWData> note = NoteWithDraft(kEdited, u"draft");
    Store(note);
    TakeEmbeddedEditor(note.get());
    Show(note.get());
    Type(u"<p>typed</p>", u"typed");
    client().RunLoopsUntilIdle();
    mgr_->Clear();
  }
  // The draft was committed: its upload waits for the draft's minute (timed) or is queued now.
  void Committed(DWORD lid, bool timed) {
    CKWComPtr<IKWData> answer = Tree({{"dwId", lid}});
    if (timed)
      manager_->OnCommitDraftsCB_Timed(-2, answer.get());
    else
      manager_->OnCommitDraftsCB_Now(-2, answer.get());
    client().RunLoopsUntilIdle();
  }
  void MakeNewDraft(DWORD lid) { manager_->OnNewDraftId(-2, Tree({{"dwId", lid}}).get()); }
  DWORD NewDraft() { return draftstest::NewDraftOf(manager_.get()); }
  void Fire(DWORD id, DWORD p2 = 0, IKWData* data = nullptr) {
    draftstest::FireWindowEvent(client(), kWndKey, id, p2, data);
  }
  size_t Queued() {
    CKWAppTaskMgr* tasks = CKWAppTaskMgr::Find();
    return tasks ? tasks->Queue()->GetCount() : 0;
  }
  // Whether the draft's timed upload is still to come: a minute later it is queued.
  bool TimedUploadComes(DWORD lid) {
    client().ClearLog();
    client().Advance(kDraftSyncDelayMs);
    return client().HasLogLine(std::string(kTimedQueue) + "[dwLocalID=" + std::to_string(lid) + "]");
  }

  std::unique_ptr<ModuleClassesOnCore> tasks_;
  CKWComPtr<CKWObject<CKWAppHtmlDraftsMgr>> manager_;
  std::vector<CKWComPtr<IKWData>> items_;
  WindowsDouble windows_;
  bool hasFree_ = true;
};

// ---- Row clicks ----

struct ClickCase {
  const char* name;
  DWORD event;
  DWORD lid;
  bool saved;
  const char* log;
};

TEST_F(DraftsWindowEventsTest, AClickSavesTheEditedNoteLocallyAndEndsItsPendingLocalSave) {
  const ClickCase cases[] = {
      {"row of the edited note", kUiRowClickedBefore, kEdited, true,
       "CKWAppHtmlDraftsMgr::OnClickItem!本地保存草稿[dwLocalID=7].."},
      {"another row", kUiRowClickedBefore, kOther, false, nullptr},
      {"below the rows, the edited note", kUiClickOutsideRows, kEdited, true,
       "CKWAppHtmlDraftsMgr::OnClickNoItemArea!本地保存草稿[dwLocalID=7].."},
      {"below the rows, no note", kUiClickOutsideRows, 0, false, nullptr},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    EditStoredNote();
    Fire(c.event, c.lid);
    ASSERT_EQ(c.saved ? 1u : 0u, mgr_->Count("SaveDraft"));
    if (c.saved) {
      EXPECT_EQ(kEdited, mgr_->Named("SaveDraft")[0].lid);
    }
    if (c.log) {
      EXPECT_TRUE(client().HasLogLine(c.log)) << c.log;
    }
    // The typing armed the minute's local save; the click ended it.
    client().Advance(kEditorLocalSaveDelayMs);
    EXPECT_EQ(c.saved ? 1u : 0u, mgr_->Count("SaveDraft"));
  }
}

// ---- Redo of a task ----

struct RedoCase {
  const char* name;
  DWORD lid;
  DWORD contentType;
  bool savedFirst;  // the edited note is saved locally before its task is queued
  bool queued;
};

TEST_F(DraftsWindowEventsTest, RedoingANotesTaskQueuesItAtOnce) {
  const RedoCase cases[] = {
      {"the edited note", kEdited, 2, true, true},
      {"another note", kOther, 2, false, true},
      {"another note of the first note type", kOther, 1, false, true},
      {"an item that is no note", kOther, 5, false, false},
      {"an item not in the store", 42, 2, false, false},
  };
  for (const RedoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    EditStoredNote();
    Store(NoteWithDraft(kOther, u"other", c.contentType));
    Fire(kUiRedoFailedUpload, c.lid);
    EXPECT_EQ(c.savedFirst ? 1u : 0u, mgr_->Count("SaveDraft"));
    EXPECT_EQ(c.queued ? 1u : 0u, Queued());
    EXPECT_EQ(c.queued, client().HasLogLine(std::string(kQueuedNow) + "[dwLocalID=" + std::to_string(c.lid) + "]"));
  }
}

// ---- Capacity exhausted ----

TEST_F(DraftsWindowEventsTest, CapacityExhaustedMarksTheUnsyncedDraftsAndCancelsTheirTasks) {
  const struct {
    const char* name;
    CKWComPtr<IKWData> data;
    DWORD loadFromDb;
  } cases[] = {
      {"raised by the opening window", Tree({{"bFetchByOpenWnd", 1}}), 1},
      {"raised without data", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    CKWComPtr<IKWData> queued = NoteWithDraft(kEdited, u"text");
    CKWComPtr<IKWData> timed = NoteWithDraft(kOther, u"more");
    Store(queued);
    Store(timed);
    Committed(kEdited, false);
    Committed(kOther, true);
    ASSERT_EQ(1u, Queued());
    mgr_->SetUnsyncedDraftLids({kEdited, kOther});
    mgr_->Clear();
    Fire(kUiSyncAllDrafts, 0, c.data.get());
    ASSERT_EQ(1u, mgr_->Count("GetUnsyncedDraftLids"));
    EXPECT_EQ(c.loadFromDb, mgr_->Named("GetUnsyncedDraftLids")[0].lid);
    EXPECT_EQ(ItemStatus_StorageFull, StatusOf(queued.get()));
    EXPECT_EQ(ItemStatus_StorageFull, StatusOf(timed.get()));
    EXPECT_EQ(0u, Queued());
    EXPECT_FALSE(TimedUploadComes(kOther));
  }
}

// ---- A declined delete ----

TEST_F(DraftsWindowEventsTest, ADeclinedDeleteKeepsTheDraftsTaskAndTheNewNote) {
  const struct {
    const char* name;
    bool window;
    HRESULT answer;
    bool kept;
  } cases[] = {
      {"declined in the collection window", false, E_FAIL, true},
      {"declined in the note's own window", true, E_FAIL, true},
      {"done in the collection window", false, S_OK, false},
      {"done in the note's own window", true, S_OK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Store(NoteWithDraft(kOther, u"text"));
    MakeNewDraft(kOther);
    Committed(kOther, true);
    if (c.window) windows_.open.insert(kOther);
    mgr_->SetDeleteItemAnswer(c.answer);
    Fire(kUiDeleteSelected, kOther);
    EXPECT_EQ(1u, mgr_->Count(c.window ? "DeleteItemOnIndependentWnd" : "DeleteItem"));
    EXPECT_EQ(c.kept ? kOther : 0u, NewDraft());
    EXPECT_EQ(c.window && !c.kept, windows_.closed == std::vector<DWORD>{kOther});
    EXPECT_EQ(c.kept, TimedUploadComes(kOther));
    mgr_->SetDeleteItemAnswer(S_OK);
  }
}

// ---- Sync button and folder change ----

struct CancelCase {
  const char* name;
  DWORD event;
  CKWComPtr<IKWData> data;
  bool timedComes;   // the timed upload still comes a minute later
  bool queuedNow;    // the event itself queues the draft's upload
  DWORD reUploads;   // the draft's automatic uploads so far
};

// No note is in the embedded editor here: the decisions do nothing, and what follows them runs.
TEST_F(DraftsWindowEventsTest, TheSyncButtonAndAnotherFolderCancelTheDraftsTimedUploads) {
  const CancelCase cases[] = {
      // The toolbar queues every pending upload again right after the sync button's event.
      {"sync button", kUiSyncClicked, nullptr, false, false, 0},
      // Another folder cancels, then syncs every draft at once but those out of retries.
      {"another folder", kUiFolderCreated, Tree({{"dwSrvFID", 2}}), false, true, 0},
      {"another folder, the draft out of retries", kUiFolderCreated, Tree({{"dwSrvFID", 2}}), false, false,
       CKWAppTaskMgr::kMaxReUploadCount},
      {"the folder already selected", kUiFolderCreated, Tree({{"dwSrvFID", 1}}), true, false, 0},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    mgr_->SetSelectedFolder(1);
    Store(NoteWithDraft(kOther, u"text"));
    Store(NoteWithDraft(kEdited, u""));  // an empty draft has no task to cancel or queue
    Committed(kOther, true);
    mgr_->SetReUploadCountAnswer(kOther, c.reUploads);
    mgr_->SetUnsyncedDraftLids({kOther, kEdited});
    client().ClearLog();
    Fire(c.event, 0, c.data.get());
    EXPECT_EQ(c.queuedNow ? 1u : 0u, Queued());
    EXPECT_EQ(c.queuedNow, client().HasLogLine(std::string(kQueuedNow) + "[dwLocalID=9]"));
    EXPECT_FALSE(client().HasLogLine(std::string(kQueuedNow) + "[dwLocalID=7]"));
    EXPECT_EQ(c.timedComes, TimedUploadComes(kOther));
  }
}

TEST_F(DraftsWindowEventsTest, AnotherFolderOverCapacityMarksTheDraftsInsteadOfQueuingThem) {
  hasFree_ = false;
  mgr_->SetSelectedFolder(1);
  CKWComPtr<IKWData> note = NoteWithDraft(kOther, u"text");
  Store(note);
  hasFree_ = true;
  Committed(kOther, true);
  hasFree_ = false;
  mgr_->SetUnsyncedDraftLids({kOther});
  Fire(kUiFolderCreated, 0, Tree({{"dwSrvFID", 2}}).get());
  EXPECT_EQ(0u, Queued());
  EXPECT_EQ(ItemStatus_StorageFull, StatusOf(note.get()));
  EXPECT_FALSE(TimedUploadComes(kOther));
}

}  // namespace
