// The logics of the content pane's editors on a real embedded editor: the personal one saves the
// editor's commits locally, hands full commits to the timed synchronisation, reloads only for
// an editor window's commit of the note it shows, and opens an empty new note for writing; the
// group one only shows notes.
#include <gtest/gtest.h>

#include "core/base/KWNamedEvents.h"
#include "tests/editor/editor_logic_support.h"

namespace editorlogictest {
namespace {

// The content pane's editor with the logic of `LogicI`.
template <class LogicI>
class PaneEditorLogicTest : public EditorLogicFixture {
 protected:
  // The base fixture has to be set up before Make puts together the editor and the logic named by
  // the template argument, so the same steps can serve both panes.
  void SetUp() override {
    EditorLogicFixture::SetUp();
    Make<IKWEmbedRichEditor, LogicI>();
  }
};

using EmbedEditorLogicTest = PaneEditorLogicTest<IKWEmbedRichEditorLogic>;
using GroupEmbedEditorLogicTest = PaneEditorLogicTest<IKWGroupEmbedEditorLogic>;

// Two ways out of the editor are compared: the page's own commit notice ends in a local save,
// while HandEditData hands the note to the timed synchronisation.
TEST_F(EmbedEditorLogicTest, PageCommitsSaveLocallyAndAFullCommitGoesToTheTimedSync) {
  Show(Note(3, u"t", u"<p>a</p>"));
  Type(u"<p>typed</p>", u"typed");
  page_->CallModule(u"NotifyCommitHtmlContent", {});
  ASSERT_EQ(drafts_->Ops(), std::vector<std::string>{"SaveDrafts"});
  EXPECT_EQ(drafts_->Calls()[0].lid, 3u);
  EXPECT_EQ(drafts_->Calls()[0].Flags(), (std::vector<DWORD>{0, 1, 0}));
  EXPECT_EQ(U8(drafts_->Calls()[0].record->GetString(ItemKey::strHtml).str()), "<p>typed</p>");
  EXPECT_TRUE(client().HasLogLine("CKWBaseRichEditor::OnNotifyCommitHtmlContent!本地保存正文[dwLocalID=3]"));

  CKWComPtr<IKWData> record;
  ASSERT_EQ(logic_->GetCommitData(&record, FALSE), S_OK);
  EXPECT_FALSE(record->GetBool(ItemKey::bIsZip));
  EXPECT_TRUE(record->GetBool(ItemKey::bNeedHandHTML));
  // A fallback of 9 tells a field set to 0 from one that is missing.
  EXPECT_EQ(record->GetDWord(ItemKey::dwCommitFrm, 9), 0u);

  // The earlier save is dropped from the record, so the next check sees what HandEditData alone
  // caused.
  drafts_->Clear();
  ASSERT_EQ(logic_->HandEditData(), S_OK);
  ASSERT_EQ(drafts_->Ops(), std::vector<std::string>{"CommitDrafts"});
  EXPECT_EQ(drafts_->Calls()[0].Flags(), (std::vector<DWORD>{0, 0, 0}));
  EXPECT_TRUE(client().HasLogLine("CKWEmbedRichEditorLogic::HandDataDone!定时同步草稿到server[dwLocalID=3].."));
}

// The page is loaded but no note was given to the logic, so there is no id to save under. Both
// calls must fail before they reach the drafts service.
TEST_F(EmbedEditorLogicTest, WithoutAnItemNothingIsSavedOrCommitted) {
  PageLoaded();
  CKWComPtr<IKWData> record;
  EXPECT_EQ(logic_->SaveLocal(u"t", u"x", u"<p>x</p>", Json::Value(Json::arrayValue)), E_FAIL);
  EXPECT_EQ(logic_->HandDataDone(nullptr, Json::Value()), E_FAIL);
  EXPECT_TRUE(drafts_->Calls().empty());
}

TEST_F(EmbedEditorLogicTest, ACommitAnswerReloadsOnlyForAnEditorWindowsCommitOfTheNoteShown) {
  Show(Note(4, u"t", u"<p>shown</p>"));
  struct Case {
    const char* name;
    DWORD lid;
    DWORD commitFrm;
    bool needHand;
    bool reloads;
  };
  // Note 4 is on show. A reload needs both that id and an origin of 1: the first case fails on the
  // id 8, the second on the origin 0. The flag in the last case does not affect the reload but
  // must be passed on to the editor.
  const Case cases[] = {
      {"another note", 8, 1, false, false},
      {"the embedded editor's own commit", 4, 0, false, false},
      {"an editor window's commit", 4, 1, false, true},
      {"one still to be processed", 4, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_->ClearCalls();
    // The flag would otherwise stay set from an earlier round and hide whether this commit changed
    // it.
    editor_->ResetNeedHandHTML();
    RecordingDraftsCommitService::RaiseCommitComplete(c.lid, Draft(u"new", u"<p>window</p>", c.commitFrm, c.needHand));
    EXPECT_EQ(PageCalls(u"VLoadHTMLData"),
              c.reloads ? std::vector<std::string>{"new|<p>window</p>"} : std::vector<std::string>{});
    EXPECT_EQ(NeedHand(), c.needHand ? TRUE : FALSE);
  }
  // The id fits the note on show, but there is no draft to load from, so the answer ends in a log
  // line.
  RecordingDraftsCommitService::RaiseCommitComplete(4, nullptr);
  EXPECT_TRUE(client().HasLogLine("CKWEmbedRichEditorLogic::OnCommitDraftsComplete!草稿为空[dwLoalID=4]"));
}

TEST_F(EmbedEditorLogicTest, AnEmptyNewNoteOpensEditableAndFocused) {
  CKWComPtr<IKWData> note = Note(6, u"", u"");
  // Title and HTML of the draft are both empty, and together they mark the note as one still to be
  // written.
  note->SetData(ItemKey::Drafts, Draft(u"", u""));
  mgr_->SetItem(6, note);
  PageLoaded();
  ASSERT_EQ(logic_->LoadData(note), S_OK);
  // Loading alone does not open the note for writing. That happens once the page reports its
  // content as shown, which ContentShown plays below.
  EXPECT_FALSE(page_->Document().editable);
  page_->ClearCalls();
  ContentShown();
  EXPECT_TRUE(page_->Document().editable);
  EXPECT_EQ(page_->CallsOf(u"VSetFocus").size(), 1u) << "focused";
  BOOL focus = FALSE;
  // Focus is needed twice: in the page through VSetFocus and in the frame that hosts it.
  View().As<IPWFrame>()->HasFocus(&focus);
  EXPECT_TRUE(focus);

  // A note with text stays as the pane shows it.
  CKWComPtr<IKWData> written = Note(7, u"", u"<p>x</p>");
  written->SetData(ItemKey::Drafts, Draft(u"title", u"<p>x</p>"));
  mgr_->SetItem(7, written);
  // The first note left the page editable, so it is set back by hand. Otherwise the check below
  // would see the old state.
  editor_->SetContentEditable(FALSE);
  ASSERT_EQ(logic_->LoadData(written), S_OK);
  page_->ClearCalls();
  ContentShown();
  EXPECT_FALSE(page_->Document().editable);
  EXPECT_TRUE(page_->CallsOf(u"VSetFocus").empty());
  mgr_->ForgetItems();
}

TEST_F(EmbedEditorLogicTest, PictureUpdatesReachThePageOnlyForTheNoteShown) {
  Show(Note(2, u"t", u"<p><img src='/tmp/a.png'></p>"));
  CKWComPtr<IKWArray> images;
  Util::Data::CreateKWArray(&images);
  CKWComPtr<IKWData> entry;
  images->AddNewData(&entry);
  entry->SetString("strSrcPath", u"/tmp/a.png");
  entry->SetString("strDstPath", u"/store/a.png");
  // The same picture list is sent twice with different ids. Note 2 is on show, so the update for 9
  // must stop before the page.
  FireTrovaryEvent(u"UpdateCollectionImages(9, p)", [&](ITrovaryEvents* l) { l->UpdateCollectionImages(9, images); });
  EXPECT_TRUE(page_->CallsOf(u"VUpdateHTMLImgTag").empty());
  FireTrovaryEvent(u"UpdateCollectionImages(2, p)", [&](ITrovaryEvents* l) { l->UpdateCollectionImages(2, images); });
  const auto calls = PageCalls(u"VUpdateHTMLImgTag");
  ASSERT_EQ(calls.size(), 1u);
  Json::Value tags;
  // The entry's strSrcPath and strDstPath arrive in the page's JSON as srcImg and dstImg.
  ASSERT_TRUE(Json::Reader().parse(calls[0], tags));
  EXPECT_EQ(tags[0]["srcImg"].asString(), "/tmp/a.png");
  EXPECT_EQ(tags[0]["dstImg"].asString(), "/store/a.png");
  EXPECT_TRUE(client().HasLogLine("CKWEmbedRichEditorLogic::OnUpdateCollectionImages!更新正在编辑的HTML图片[dwLocalID=2].."));
}

TEST_F(GroupEmbedEditorLogicTest, AClickStaysReadOnlyAndNothingIsEverSavedOrCommitted) {
  Show(Note(3, u"t", u"<p>group</p>"));
  page_->CallModule(u"NotifyClickEditArea", {});
  EXPECT_FALSE(page_->Document().editable);
  Type(u"<p>typed</p>", u"typed");
  page_->CallModule(u"NotifyCommitHtmlContent", {});
  // The call reports success although nothing is handed on, so the result alone proves little; the
  // empty call list at the end does.
  EXPECT_EQ(logic_->HandEditData(), S_OK);
  CKWComPtr<IKWData> record;
  ASSERT_EQ(logic_->GetCommitData(&record, FALSE), S_OK);
  EXPECT_FALSE(record->HasField(ItemKey::dwCommitFrm)) << "a record without flags";
  // An origin of 1 for the note on show is just what makes the personal logic reload, which makes
  // it the strongest case for showing that this one does not.
  RecordingDraftsCommitService::RaiseCommitComplete(3, Draft(u"x", u"<p>x</p>", 1));
  EXPECT_TRUE(page_->CallsOf(u"VLoadHTMLData").empty());
  EXPECT_TRUE(drafts_->Calls().empty());
}

}  // namespace
}  // namespace editorlogictest
