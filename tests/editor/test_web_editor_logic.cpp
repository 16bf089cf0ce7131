// The independent editor window's logic on a real web editor in a real window: the local save a
// minute after editing starts (on the test clock), the immediate commit, the answers of commits,
// and what closing the window does with the note.
#include <gtest/gtest.h>

#include "tests/editor/editor_logic_support.h"

namespace editorlogictest {
namespace {

// Close goes through the window, so the logic sees the closing as a window message and decides
// there whether to commit or delete the note.
class WebEditorLogicTest : public EditorLogicFixture {
 protected:
  void SetUp() override {
    EditorLogicFixture::SetUp();
    Make<IKWWebRichEditor, IKWWebRichEditorLogic>();
  }
  void Close() { window_->Close(0); }
};

// The two steps pin the delay to the millisecond: nothing at 59,999, the save at 60,000. The
// further 120,000 would show a second save if the timer repeated.
TEST_F(WebEditorLogicTest, EditingSavesLocallyAfterSixtySecondsOnTheTestClock) {
  Show(Note(3, u"t", u"<p>a</p>"));
  Type(u"<p>typed</p>", u"typed");
  client().Advance(59999);
  EXPECT_TRUE(drafts_->Calls().empty());
  client().Advance(1);
  ASSERT_EQ(drafts_->Ops(), std::vector<std::string>{"SaveDrafts"});
  EXPECT_EQ(drafts_->Calls()[0].lid, 3u);
  EXPECT_EQ(drafts_->Calls()[0].Flags(), (std::vector<DWORD>{0, 1, 1}));
  EXPECT_TRUE(client().HasLogLine("CKWWebRichEditorLogic::OnTimer!定时保存本地[dwLocalID=3]"));
  EXPECT_FALSE(Edited()) << "the save took the edits";
  client().Advance(120000);
  EXPECT_EQ(drafts_->Calls().size(), 1u) << "one-shot";
}

// The manager knows item 5 without a draft, so the first edit has to save one at once instead of
// waiting for the timer.
TEST_F(WebEditorLogicTest, TheFirstEditOfANoteWithoutDraftForcesOneAndAnIdleTimerSavesNothing) {
  CKWComPtr<IKWData> note = Note(5, u"t", u"<p>a</p>");
  mgr_->SetItem(5, note);
  Show(note);
  Type(u"<p>typed</p>", u"typed");
  const auto saved = mgr_->Named("SaveDraft");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].lid, 5u);
  // The default 9 tells a missing field from a stored 1.
  EXPECT_EQ(saved[0].Data()->GetDWord(ItemKey::dwCommitFrm, 9), 1u);
  EXPECT_TRUE(client().HasLogLine("CKWWebRichEditorLogic::CommitDraftsWhenNoDrafts!"));
  mgr_->ForgetItems();

  // With the edits taken back, the timer still falls due within the next 60,000 ms but must find
  // nothing to save and write no log line.
  editor_->ResetContentEdited();
  client().ClearLog();
  client().Advance(60000);
  EXPECT_TRUE(drafts_->Calls().empty());
  EXPECT_FALSE(client().HasLogLine("CKWWebRichEditorLogic::OnTimer"));
}

// The close comes at 30,000 ms, halfway to the local save. Advancing another 60,000 passes the
// moment that save was due, so a timer left running would show up as a second call.
TEST_F(WebEditorLogicTest, ClosingSoonAfterEditingCommitsAtOnceWithoutALocalSave) {
  Show(Note(3, u"title", u"<p>a</p>"));
  Type(u"<p>typed</p>", u"typed");
  client().Advance(30000);
  Close();
  ASSERT_EQ(drafts_->Ops(), std::vector<std::string>{"CommitDraftsNow"});
  EXPECT_EQ(drafts_->Calls()[0].Flags(), (std::vector<DWORD>{0, 0, 1}));
  EXPECT_EQ(Reports(), (std::vector<std::string>{"0x8003ECD", "0x8003ED2"}));
  EXPECT_TRUE(client().HasLogLine("CKWWebRichEditorLogic::HandDataDone!立即同步草稿到server[dwLocalID=3].."));
  client().Advance(60000);
  EXPECT_EQ(drafts_->Calls().size(), 1u) << "the local save was cancelled";
}

// Note 11 counts as new when the drafts double reports 11 as the new draft's id; 0 means there is
// none. A new empty note survives while the collection window is open, even minimised, whereas a
// collected note that was emptied is deleted although that window is open and shown.
TEST_F(WebEditorLogicTest, ClosingOnAnEmptyNoteDeletesItOnlyWhenNobodyElseShowsIt) {
  struct Case {
    const char* name;
    bool newNote;
    bool mainWndOpen;
    bool mainWndShown;
    bool deleted;
  };
  const Case cases[] = {
      {"a new note, the collection window open", true, true, true, false},
      {"a new note, the collection window minimised", true, true, false, false},
      {"a new note, the collection window closed", true, false, false, true},
      {"a collected note emptied", false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drafts_->Clear();
    drafts_->SetNewDraftId(c.newNote ? 11 : 0);
    mgr_->SetMainWndOpen(c.mainWndOpen);
    mgr_->SetMainWndShown(c.mainWndShown);
    // Each case ends by closing its window, so the next one needs a fresh window, editor and
    // logic. The old ones go from the inside out: logic, editor, window.
    logic_.Release();
    if (editor_) editor_->Destroy();
    editor_.Release();
    window_->Destroy();
    window_.Release();
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->Show();
    Make<IKWWebRichEditor, IKWWebRichEditorLogic>();
    Show(Note(11, u"", u""));
    Close();
    EXPECT_EQ(drafts_->Named("DeleteNoDataItem").size(), c.deleted ? 1u : 0u);
    EXPECT_TRUE(drafts_->Named("CommitDraftsNow").empty());
  }
}

// Loads the note directly and has the page deny holding any data. Taken alone, that answer would
// look like an emptied note, and closing would delete content the user still has.
TEST_F(WebEditorLogicTest, ANoteWhosePageNeverShowedItIsNotDeletedAsEmpty) {
  PageLoaded();
  ASSERT_EQ(logic_->LoadData(Note(12, u"t", u"<p>kept</p>")), S_OK);
  // The page holds the content but has not shown it yet: it answers that it holds nothing.
  page_->Answer(u"VHasEditData", PWVariant::Bool(false));
  Close();
  EXPECT_TRUE(drafts_->Named("DeleteNoDataItem").empty());
  EXPECT_TRUE(client().HasLogLine("CKWWebRichEditorLogic::OnHandTopWndMsg!页面未显示内容"));
}

// The first completed commit carries the pane's content and must reach the page; the second is
// this editor's own and must not overwrite what is being typed.
TEST_F(WebEditorLogicTest, AnEmbeddedCommitReloadsThisEditorAndItsOwnOnlyRestartsTheTimer) {
  Show(Note(3, u"t", u"<p>a</p>"));
  RecordingDraftsCommitService::RaiseCommitComplete(3, Draft(u"pane", u"<p>pane</p>", 0, true));
  EXPECT_EQ(PageCalls(u"VLoadHTMLData"), std::vector<std::string>{"pane|<p>pane</p>"});
  EXPECT_TRUE(NeedHand());

  page_->ClearCalls();
  Type(u"<p>typed</p>", u"typed");
  client().Advance(50000);
  // Arrives 50,000 ms after typing. Without a restart the save would come 10,000 ms later; with
  // it, the save comes 60,000 ms after this call.
  RecordingDraftsCommitService::RaiseCommitComplete(3, Draft(u"own", u"<p>own</p>", 1));
  EXPECT_TRUE(page_->CallsOf(u"VLoadHTMLData").empty());
  client().Advance(59999);
  EXPECT_TRUE(drafts_->Calls().empty()) << "the timer counts from the commit";
  client().Advance(1);
  EXPECT_EQ(drafts_->Ops(), std::vector<std::string>{"SaveDrafts"});
}

}  // namespace
}  // namespace editorlogictest
