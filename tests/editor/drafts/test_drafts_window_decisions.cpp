// What the drafts manager does with the note of the embedded editor when the collection window's
// events move the user away from it: the real manager, the real editor and logic from the view
// holder, the page model showing the note, and the events fired through the event centre.
#include <functional>
#include <set>

#include "core/base/KWModuleContext.h"
#include "core/base/KWNamedEvents.h"
#include "core/ui/IKWRichEditWndService.h"
#include "editor/drafts/KWAppHtmlDraftsMgr.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/viewfactories/KWViewHolders.h"
#include "public/ITrovaryEvents.h"
#include "tests/editor/drafts/drafts_window_support.h"
#include "tests/editor/editor_logic_support.h"

namespace {

using namespace editorlogictest;

constexpr DWORD kWndKey = 0x5150;
// The log fragments in the table below spell this id out as [dwLocalID=7], so the two have to
// change together.
constexpr DWORD kLid = 7;

// The independent windows' manager as the drafts code sees it: which notes have a window.
class FakeEditWindows : public IKWRichEditWndService {
 public:
  // The set holds an id once while the counter counts calls, so opening the same note twice would
  // still show. Tests that need a window from the start insert the id directly, which leaves the
  // counter at 0.
  void OpenOrActivate(DWORD dwLocalID, IKWData*) override { open.insert(dwLocalID), ++opened; }
  BOOL Exists(DWORD dwLocalID) const override { return open.count(dwLocalID) ? TRUE : FALSE; }
  void UpdateItem(DWORD dwLocalID, IKWData*) override { updated.push_back(dwLocalID); }
  void Close(DWORD dwLocalID) override { open.erase(dwLocalID), closed.push_back(dwLocalID); }
  std::set<DWORD> open;
  std::vector<DWORD> updated, closed;
  int opened = 0;
};

class DraftsWindowDecisionsTest : public EditorLogicFixture {
 protected:
  void SetUp() override {
    EditorLogicFixture::SetUp();
    CKWObject<CKWAppHtmlDraftsMgr>::Create(&raw_);
    manager_.Attach(raw_);
    manager_->Init();
    CKWModuleContext::Provide<IKWRichEditWndService>(&windows_);
    CKWEventCenter::GetInstance()->Subscribe(kWndKey, static_cast<IKWEventHandler*>(raw_));
  }
  void TearDown() override {
    // The key goes first so that no event fired under it reaches the manager during shutdown. The
    // window service is withdrawn here too, since windows_ is a member and goes away with the
    // fixture.
    CKWEventCenter::GetInstance()->RemoveKey(kWndKey);
    CKWModuleContext::Withdraw<IKWRichEditWndService>(&windows_);
    manager_->Uninit();
    manager_ = nullptr;
    mgr_->ForgetItems();
    note_ = nullptr;
    page_ = nullptr;
    logic_.Release();
    editor_.Release();
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    EditorLogicFixture::TearDown();
  }
  // The note in the embedded editor: empty or not, a new note (no server id) or a collected
  // one, its content reported shown by the page or not yet.
  void Edit(bool empty, bool isNew, bool shown) {
    note_ = Note(kLid, u"t", empty ? u"" : u"<p>a</p>");
    if (isNew) note_->SetString(ItemKey::uuidId, u"");
    mgr_->SetItem(kLid, note_.get());
    TakeEmbeddedEditor(note_.get());
    PageLoaded();
    ASSERT_EQ(logic_->LoadData(note_.get()), S_OK);
    // Without this call the page has not reported the content as shown, the state in which an
    // empty page must not be taken for an empty note.
    if (shown) ContentShown();
    client().RunLoopsUntilIdle();
    if (!empty) {
      Type(u"<p>typed</p>", u"typed");
      client().RunLoopsUntilIdle();
    }
    if (isNew) MakeNewDraft(kLid);
    // Clearing comes last because the steps above cause calls of their own: the first typing into
    // a note without a draft saves one at once. Tests then count from the moment the user leaves
    // the note.
    mgr_->Clear();
  }
  void MakeNewDraft(DWORD lid) {
    CKWComPtr<IKWData> answer = NewData();
    answer->SetDWord(ItemKey::dwId, lid);
    // The manager learns a new note's id through this callback, called here directly. An id of 0
    // means that there is no new draft.
    manager_->OnNewDraftId(-2, answer.get());
  }
  DWORD NewDraft() { return draftstest::NewDraftOf(manager_.get()); }
  void Fire(DWORD id, DWORD p2 = 0, IKWData* data = nullptr) {
    draftstest::FireWindowEvent(client(), kWndKey, id, p2, data);
  }
  bool Deleted(DWORD lid) const {
    // Deletes through the note's own window are recorded as DeleteItemOnIndependentWnd and do not
    // count here.
    for (const auto& c : mgr_->Named("DeleteItem"))
      if (c.lid == lid) return true;
    return false;
  }

  CKWObject<CKWAppHtmlDraftsMgr>* raw_ = nullptr;
  CKWComPtr<CKWObject<CKWAppHtmlDraftsMgr>> manager_;
  CKWComPtr<IKWData> note_;
  FakeEditWindows windows_;
};

CKWComPtr<IKWData> Tree(std::initializer_list<std::pair<const char*, DWORD>> values) {
  CKWComPtr<IKWData> data = NewData();
  for (const auto& [key, value] : values) data->SetDWord(key, value);
  return data;
}

class DecisionTable;

struct DecisionCase {
  const char* name;
  // The first three go to Edit unchanged; the last gives the note an independent window before the
  // leave step runs.
  bool empty, isNew, shown, window;
  std::function<void(DecisionTable&)> leave;
  bool deleted;
  bool newKept;      // dwNewDraftId still names the note afterwards
  const char* log;   // a fragment of the decision's log line
};

// Fixture and runner in one. The leave steps are free functions, so what they call, the inherited
// Fire included, has to be public here.
class DecisionTable : public DraftsWindowDecisionsTest {
 public:
  using DraftsWindowDecisionsTest::Fire;
  void Close() {
    // Closing is announced to the ITrovaryEvents listeners, not through the event centre like the
    // other ways to leave. The loops run here so that the outcome is settled when Run checks it.
    FireTrovaryEvent(u"CloseTrovaryWnd()", [](ITrovaryEvents* l) { l->CloseTrovaryWnd(); });
    client().RunLoopsUntilIdle();
  }
  void SetFolder(DWORD current) { mgr_->SetSelectedFolder(current); }
  void Run(const DecisionCase& c) {
    SCOPED_TRACE(c.name);
    Edit(c.empty, c.isNew, c.shown);
    if (c.window) windows_.open.insert(kLid);
    c.leave(*this);
    EXPECT_EQ(c.deleted, Deleted(kLid));
    EXPECT_EQ(c.newKept ? kLid : 0u, NewDraft());
    if (c.log) {
      EXPECT_TRUE(client().HasLogLine(c.log)) << c.log;
    }
    // The next case needs a new manager, because the old one may still hold a new-draft id or
    // pending work. The new object has to be subscribed under the key again, and this case's
    // window and items are dropped.
    manager_->Uninit();
    manager_ = nullptr;
    CKWEventCenter::GetInstance()->RemoveKey(kWndKey);
    CKWObject<CKWAppHtmlDraftsMgr>::Create(&raw_);
    manager_.Attach(raw_);
    manager_->Init();
    CKWEventCenter::GetInstance()->Subscribe(kWndKey, static_cast<IKWEventHandler*>(raw_));
    windows_.open.clear();
    mgr_->ForgetItems();
  }
};

void ChangeFolder(DecisionTable& t) {
  t.SetFolder(1);
  CKWComPtr<IKWData> d = Tree({{"dwSrvFID", 2}});
  t.Fire(kUiFolderCreated, 0, d.get());
}
void SelectOtherRow(DecisionTable& t) {
  CKWComPtr<IKWData> d = Tree({{"dwNewItemID", 99}});
  t.Fire(kUiCurrentItemChanged, 0, d.get());
}
void ChangeCategory(DecisionTable& t) {
  // The two categories differ on purpose: with equal ones the note is merely saved locally and no
  // decision is taken, as a test further down shows.
  CKWComPtr<IKWData> d = Tree({{"dwOldCategory", 0}, {"dwSelCategory", 4}});
  t.Fire(kUiCategoryChanged, 0, d.get());
}
void Sync(DecisionTable& t) { t.Fire(kUiSyncClicked); }
void CloseWnd(DecisionTable& t) { t.Close(); }

TEST_F(DecisionTable, LeavingTheEditedNoteSavesCommitsOrDeletesIt) {
  // The flags follow the order of DecisionCase. For example, true, true, true, false with CloseWnd
  // is an empty new note, shown, without a window: it is deleted and the new-draft id reads 0.
  // With the fourth flag true the note stays and the id is still 7.
  const DecisionCase cases[] = {
      // A folder change never deletes: an empty note is only saved.
      {"empty collected note, other folder", true, true, true, false, ChangeFolder, false, false,
       "HandEditorDraftsOnSelFolder!没有数据，强制提交草稿[dwLocalID=7]"},
      {"note with text, other folder", false, false, true, false, ChangeFolder, false, false,
       "HandEditorDraftsOnSelFolder!已收藏项数据不空"},
      // Closing deletes an empty new note unless a window shows it.
      {"empty new note, closing", true, true, true, false, CloseWnd, true, false,
       "HandEditorDraftsOnCloseWnd!新增草稿数据为空, 删掉该项[dwLocalID=7]"},
      {"empty new note in a window, closing", true, true, true, true, CloseWnd, false, true,
       "HandEditorDraftsOnCloseWnd!独立窗口打开, 提交草稿[dwLocalID=7]"},
      {"new note with text, closing", false, true, true, false, CloseWnd, false, false,
       "HandEditorDraftsOnCloseWnd!新增草稿处理数据, 立即同步server[dwLocalID=7]"},
      // An empty page before its content is shown says nothing: the note stays.
      {"new note not yet shown, closing", true, true, false, false, CloseWnd, false, true, "不删除[dwLocalID=7]"},
      {"empty new note, another row", true, true, true, false, SelectOtherRow, false, true,
       "HandEditorDraftsOnChangeItem!新增草稿数据为空, 什么也不做[dwLocalID=7]"},
      {"new note with text, another row", false, true, true, false, SelectOtherRow, false, false,
       "HandEditorDraftsOnChangeItem!新增草稿处理数据, 定时同步server[dwLocalID=7]"},
      {"empty collected note, another row", true, false, true, false, SelectOtherRow, false, false, nullptr},
      {"empty new note, sync", true, true, true, false, Sync, false, true,
       "HandEditorDraftsOnSyncData!新增草稿数据为空, 什么也不做[dwLocalID=7]"},
      {"empty new note, other category", true, true, true, false, ChangeCategory, false, true,
       "HandEditorDraftsOnCategoryChange!切换非笔记分类, 新增草稿数据为空, 什么也不做[dwLocalID=7]"},
      {"new note with text, other category", false, true, true, false, ChangeCategory, false, false,
       "HandEditorDraftsOnCategoryChange!切换非笔记分类, 新增草稿数据不空, 处理该项数据, 立即同步serevr[dwLocalID=7]"},
  };
  for (const DecisionCase& c : cases) Run(c);
}

TEST_F(DraftsWindowDecisionsTest, AnEmptyLocalNoteIsDeletedWhenTheUserMovesToAnotherRow) {
  Edit(true, true, true);
  // Edit made note 7 the new draft, and the table shows that an empty new draft is left alone on a
  // change of row. Setting the id to 0 ends that exception, so the same empty note is now deleted.
  manager_->OnNewDraftId(-2, Tree({{"dwId", 0}}).get());  // no new draft: a note made earlier
  CKWComPtr<IKWData> d = Tree({{"dwNewItemID", 99}});
  Fire(kUiCurrentItemChanged, 0, d.get());
  EXPECT_TRUE(Deleted(kLid));
  EXPECT_TRUE(client().HasLogLine("HandEditorDraftsOnChangeItem!已收藏项数据为空, 删除该项[dwLocalID=7]"));
}

TEST_F(DraftsWindowDecisionsTest, AnEmptyNoteWhosePageHasNotShownItIsNotDeletedOnAnotherRow) {
  // The last flag is the one difference in set-up from the test above: until the page has shown
  // the note, its emptiness is no ground for deleting it.
  Edit(true, true, false);
  manager_->OnNewDraftId(-2, Tree({{"dwId", 0}}).get());
  CKWComPtr<IKWData> d = Tree({{"dwNewItemID", 99}});
  Fire(kUiCurrentItemChanged, 0, d.get());
  EXPECT_FALSE(Deleted(kLid));
}

TEST_F(DraftsWindowDecisionsTest, SelectingTheEditedRowTakesNoDecision) {
  Edit(true, true, true);
  manager_->OnNewDraftId(-2, Tree({{"dwId", 0}}).get());
  CKWComPtr<IKWData> d = Tree({{"dwNewItemID", kLid}});
  Fire(kUiCurrentItemChanged, 0, d.get());
  EXPECT_FALSE(Deleted(kLid));
  EXPECT_FALSE(client().HasLogLine("HandEditorDraftsOnChangeItem!"));
}

TEST_F(DraftsWindowDecisionsTest, TheNewNoteButtonShowsTheEmptyNewNoteInsteadOfMakingASecond) {
  Edit(true, true, true);
  mgr_->SetSelectedCategory(4);
  Fire(kUiNewItemClicked);
  // OnDraftsHandled is the call that hands over a newly made note, so a count of 0 shows that no
  // second one was made.
  EXPECT_EQ(0u, mgr_->Count("OnDraftsHandled"));
  EXPECT_EQ(kLid, NewDraft());
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::OnClickNewNote!跳转到指定新建笔记草稿[dwLocalID=7].."));
}

TEST_F(DraftsWindowDecisionsTest, TheNewNoteButtonStartsANoteWhenThereIsNone) {
  Edit(false, false, true);
  Fire(kUiNewItemClicked);
  EXPECT_EQ(1u, mgr_->Count("OnDraftsHandled"));
}

TEST_F(DraftsWindowDecisionsTest, DeletingANoteOpenInItsWindowUsesThatWindowsPromptAndClosesIt) {
  Edit(true, true, true);
  windows_.open.insert(kLid);
  Fire(kUiDeleteSelected, kLid);
  EXPECT_EQ(1u, mgr_->Count("DeleteItemOnIndependentWnd"));
  EXPECT_EQ(0u, mgr_->Count("DeleteItem"));
  EXPECT_EQ(std::vector<DWORD>{kLid}, windows_.closed);
  // The deleted note was also the new draft, so its id has to be forgotten; the new-note button
  // would otherwise jump to a note that is gone.
  EXPECT_EQ(0u, NewDraft());
}

TEST_F(DraftsWindowDecisionsTest, DeletingANoteWithoutAWindowAsksTheCollectionWindow) {
  Edit(false, false, true);
  Fire(kUiDeleteSelected, kLid);
  ASSERT_EQ(1u, mgr_->Count("DeleteItem"));
  // A delete the user asked for passes 0 here, while the manager's own removal of a note without
  // data passes 1.
  EXPECT_EQ(0u, mgr_->Named("DeleteItem")[0].kind) << "with the prompt";
  EXPECT_TRUE(windows_.closed.empty());
}

TEST_F(DraftsWindowDecisionsTest, OtherEventsAreAnsweredAndIgnored) {
  Edit(true, true, true);
  // OnEvent is called directly because Fire gives no result back to check.
  EXPECT_EQ(S_OK, manager_->OnEvent(2, kLid, u"", nullptr));
  EXPECT_EQ(S_OK, manager_->OnEvent(999, kLid, u"", nullptr));
  EXPECT_TRUE(mgr_->Calls().empty());
}

TEST_F(DraftsWindowDecisionsTest, RowActionsOpenRefreshAndEditTheNoteInItsWindowOrTheEditor) {
  Edit(false, false, true);
  // The double click leaves note 7 in the set of open windows, and the refresh below depends on
  // that: it updates note 7 but does nothing for 99, so the count stays at 1.
  Fire(kUiRowDoubleClicked, kLid);
  EXPECT_EQ(1, windows_.opened);
  EXPECT_TRUE(windows_.Exists(kLid));
  Fire(kUiItemRequestKind3, kLid);
  EXPECT_EQ(1u, mgr_->Count("RefreshItemHtmlFile"));
  EXPECT_EQ(std::vector<DWORD>{kLid}, windows_.updated);
  Fire(kUiItemRequestKind3, 99);  // no window for that note
  EXPECT_EQ(1u, mgr_->Count("RefreshItemHtmlFile"));

  // Editing is switched off first and the variable below starts as FALSE, so a TRUE shows that the
  // Enter event switched it on.
  editor_->SetContentEditable(FALSE);
  Fire(kUiEnterOnRow, kLid);
  BOOL editable = FALSE;
  editor_->GetContentEditable(&editable);
  EXPECT_TRUE(editable);
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::OnEnterReturnItem!Enter进入编辑模式[dwLocalID=7].."));
}

TEST_F(DraftsWindowDecisionsTest, ChoosingTheSelectedCategoryOnlySavesTheNoteLocally) {
  Edit(false, false, true);
  // Old and selected category are both 4, so the note is saved once and the category decision,
  // with its log line, is not reached.
  CKWComPtr<IKWData> d = Tree({{"dwOldCategory", 4}, {"dwSelCategory", 4}});
  Fire(kUiCategoryChanged, 0, d.get());
  EXPECT_EQ(1u, mgr_->Count("SaveDraft"));
  EXPECT_FALSE(client().HasLogLine("HandEditorDraftsOnCategoryChange!"));
  EXPECT_EQ(0u, mgr_->Count("FetchUserInfo"));
}

}  // namespace
