// The plug-in editor windows through their manager: the caption, the page file shown and the
// files deleted (only inside the temporary folders), the Complete button, the close prompt and
// its answers, a refused commit, the attachment prompt, and the commit of a completed page.
#include <gtest/gtest.h>

#include "client/granite/KWContact.h"
#include "core/base/ConfigAccess.h"
#include "core/codes/CallbackKinds.h"
#include "editor/logics/KWBaseRichEditorLogic.h"
#include "editor/windows/KWBPRichEditorLogic.h"
#include "public/IKWBPRichEditWndCloseRequest.h"
#include "tests/editor/bp_edit_wnd_fixture.h"

namespace bpwndtest {
namespace {

// Gives the signed-in user's public name in UTF-8, so the expected captions follow the fixture's
// account instead of a fixed name.
std::string Me() { return CKWStringW(Util::Contact::GetPublicName(Util::Contact::GetSelfUin())).ToUtf8(); }

// Takes the second argument of the last VLoadHTMLDataByURL call. The result is empty both when
// there was no call and when the call had fewer than two arguments, so a test that wants no call
// at all has to check CallsOf itself.
std::u16string Url(const CPWPageModel* page) {
  const auto calls = page->CallsOf(u"VLoadHTMLDataByURL");
  return calls.empty() || calls.back().args.size() < 2 ? u"" : calls.back().args[1].bstrVal.str();
}

TEST_F(BPEditWndTest, TheCaptionTitleFallsBackFromTitleToSubTitleToACutOfTheBrief) {
  // Forty characters, 26 small letters and 14 capitals, are ten more than the cut of the brief. A
  // title or sub-title that was cut would therefore differ from the whole string, while the brief
  // must end at "ABCD", its thirtieth character.
  const std::u16string forty = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  struct Case {
    const char* name;
    std::u16string title, subTitle, brief;
    std::string want;
  };
  const Case cases[] = {
      {"the title, whole", forty, u"sub", u"brief", U8(forty)},
      {"the sub-title, whole", u"", forty, u"brief", U8(forty)},
      {"the brief, cut to thirty", u"", u"", forty, U8(forty.substr(0, 30))},
      {"nothing", u"", u"", u"", "untitled"},
  };
  // All three fields are set in each round, the unused ones to an empty string, so the fallback is
  // decided by emptiness and not by a missing field. The first case fills all three and shows that
  // the title wins over the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> r = NewData();
    r->SetString(ItemKey::strTitle, c.title.c_str());
    r->SetString(ItemKey::strSubTitle, c.subTitle.c_str());
    r->SetString(ItemKey::strBrief, c.brief.c_str());
    EXPECT_EQ(CKWBPRichEditWndMgr::TitleOf(r).ToUtf8(), c.want);
  }

  // A page from a phone has its own caption and scales its pictures; any other kind does not.
  struct Kind {
    DWORD category;
    std::string caption;
    bool autoScale;
    bool phoneReport;
  };
  // The two kinds share the title and the user name, so a difference in caption, scaling or report
  // can come from the category alone: 3 gives "T by" and the name, 5 adds "on a phone".
  const Kind kinds[] = {{3, "T by " + Me(), false, false}, {5, "T by " + Me() + " on a phone", true, true}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.category);
    // The reports pile up in the listener. Without this the second round could find "0x80045F0"
    // from the first window and pass without a report of its own.
    listeners_->Clear();
    CKWComPtr<IKWBPRichEditWnd> window = Open(PageRecord(u"T", u"", k.category));
    ASSERT_TRUE(window);
    CKWStringW caption;
    window->GetTitle(&caption);
    EXPECT_EQ(caption.ToUtf8(), k.caption);
    // Page models are added as windows open, so the last one belongs to the window just opened,
    // even though the window of the round before is still there.
    EXPECT_EQ(PageOf(pages_model_.size() - 1)->Document().autoScale, k.autoScale);
    EXPECT_EQ(Reported("0x8004CAF"), k.phoneReport);
    EXPECT_TRUE(Reported("0x80045F0")) << "opened";
    // Starting from the hidden state makes the check below fail if GetShowState leaves the
    // variable untouched.
    DWORD state = kPWShowHidden;
    window->GetShowState(&state);
    EXPECT_NE(state, static_cast<DWORD>(kPWShowHidden));
  }
  // The loop's own pointers are gone by now and neither window was closed, so the manager still
  // counts both: opening the second did not replace the first.
  EXPECT_EQ(Mgr().Count(), 2u) << "any number of windows at once";
}

TEST_F(BPEditWndTest, OnlyAPageFileInsideTheTemporaryFoldersIsShownResolvedAndDeleted) {
  // One file lies in the page folder and the other in a separate folder beside it. Both exist on
  // disk, so a path that is not shown was turned down for its place and not because the file was
  // absent.
  const std::string inside = WriteFile(pages_, "page.html", "<p>page</p>");
  const std::string outside = WriteFile(client().DataFolder() + "/elsewhere", "secret.html", "<p>secret</p>");
  struct Case {
    const char* name;
    CKWStringW path;
    // Separate from the file member, because a refused path shows nothing while its file must
    // still be looked up afterwards to prove that it was left alone.
    std::string shown;  // the file the page's address names; empty: no address
    std::string file;
    bool deleted;
  };
  // The second path is a plain absolute one. The third begins with the accepted alias and then
  // steps up with "..", so a check of the prefix alone would let it through; the decision has to
  // rest on where the path ends up. Both name the same outside file, which must outlive both
  // rounds.
  const Case cases[] = {
      {"the local service's alias", u"TrovaryTempPath:page.html", inside, inside, true},
      {"a path out of the folders", CKWStringW::FromUtf8(outside), "", outside, false},
      {"an alias that climbs out", CKWStringW::FromUtf8("TrovaryTempPath:../elsewhere/secret.html"), "", outside, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWBPRichEditWnd> window = Open(PageRecord(u"T", c.path));
    ASSERT_TRUE(window);
    CPWPageModel* page = PageOf(pages_model_.size() - 1);
    if (c.shown.empty()) {
      // Url() would also be empty for a call with too few arguments, so the absence of the call is
      // checked directly. The page must still be given content once through VLoadHTMLData.
      EXPECT_TRUE(page->CallsOf(u"VLoadHTMLDataByURL").empty());
      EXPECT_EQ(page->CallsOf(u"VLoadHTMLData").size(), 1u) << "an empty page instead";
    } else {
      // The address carries the converted pure-file form of the path behind the kwfile prefix, so
      // the expected value goes through the same conversion instead of repeating the path on disk.
      EXPECT_EQ(U8(Url(page)), "vela://kwfile/" + CKWStringW(FS::ConvertToPureFile(CKWStringW::FromUtf8(c.shown).c_str())).ToUtf8());
    }
    // The order matters: close, drop this test's reference, let pending work settle, and look at
    // the disk after that. An earlier look could find a file whose deletion is still to come.
    window->Close(0);
    window = nullptr;
    Settle();
    EXPECT_EQ(Exists(c.file), !c.deleted);
  }
}

// Follows two pictures from the record, through the closing of the window, to the timed clean-up.
// Both files exist, but just one lies in the image folder, and that one alone may disappear.
TEST_F(BPEditWndTest, ThePagesPicturesGoToTheCleanUpOnlyFromInsideTheTemporaryFolders) {
  const std::string picture = WriteFile(images_, "a.png");
  const std::string foreign = WriteFile(client().DataFolder() + "/elsewhere", "b.png");
  // No file of this name is written here, so the page has nothing to show and the window can be
  // closed without a prompt.
  CKWComPtr<IKWData> record = PageRecord(u"T", u"TrovaryTempPath:none.html");
  CKWComPtr<IKWArray> pictures;
  record->GetOrCreateArray(ItemKey::arrayReplacePicList, &pictures);
  // The first picture is given through the image alias and the second by its absolute path, so the
  // filter has to cope with both forms.
  pictures->AddString(u"TrovaryTempImagePath:a.png");
  pictures->AddString(CKWStringW::FromUtf8(foreign).c_str());
  CKWComPtr<IKWBPRichEditWnd> window = Open(record);
  ASSERT_TRUE(window);
  // Started with the module, as the module's start does.
  const size_t before = CWebRichEditorGC::GetInstance()->RuntimeCount();
  window->Close(0);  // an empty editor: nothing to save, the pictures are given up
  // The record lists two pictures, yet the count rises by one. The count cannot tell which was
  // taken; the two file checks at the end do.
  EXPECT_EQ(CWebRichEditorGC::GetInstance()->RuntimeCount(), before + 1);
  window = nullptr;
  Settle();
  // The clean-up works on timers, so the clock is moved over the start delay and a further ten
  // intervals. That leaves it ample turns to reach the foreign picture too, which gives the last
  // file check its weight.
  client().Advance(CWebRichEditorGC::kScheduleDelayMs + 10 * CWebRichEditorGC::kRuntimeIntervalMs);
  client().RunLoopsUntilIdle();
  EXPECT_FALSE(Exists(picture));
  EXPECT_TRUE(Exists(foreign));
  EXPECT_EQ(mgr_->Count("OnDraftsHandled"), 0u) << "nothing committed";
  EXPECT_TRUE(Util::PW::GetBoxLog().empty()) << "no prompt for an empty editor";
}

// The button depends on two things the page reports separately: whether there is content and by
// how much the text is too long. The steps run on one window and build on each other, so their
// order is part of the test.
TEST_F(BPEditWndTest, CompleteIsEnabledOnlyWhileTheEditorHoldsContentWithinTheLimit) {
  CKWComPtr<IKWBPRichEditWnd> window = Open(PageRecord(u"T", u""));
  ASSERT_TRUE(window);
  CPWPageModel* page = PageOf(0);
  EXPECT_FALSE(CompleteEnabled(window)) << "nothing yet";
  struct Step {
    const char* name;
    // With -1 the page sends no such report and the earlier one stays in force, which is how a
    // step changes one condition and leaves the other alone.
    int content;  // -1: no content report
    int exceed;   // -1: no length report
    bool enabled;
  };
  // The last two steps show that content is remembered. Content is reported while the text is one
  // over, so the button stays off; then the excess drops to 0 and the button comes on without a
  // new content report.
  const Step steps[] = {
      {"content arrives", 1, -1, true},
      {"the text grows too long", -1, 3, false},
      {"the content goes while too long", 0, -1, false},
      {"back within the limit, still empty", -1, 0, false},
      {"content again", 1, -1, true},
      {"too long again", -1, 1, false},
      {"content while too long", 1, -1, false},
      {"within the limit with content", -1, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.content >= 0) HasContent(page, s.content != 0);
    if (s.exceed >= 0) Exceeds(page, s.exceed);
    EXPECT_EQ(CompleteEnabled(window) != FALSE, s.enabled);
  }
  // The last step left the button enabled, so it is switched off again here before the click is
  // tried.
  Exceeds(page, 2);
  EXPECT_FALSE(Click(window, u"CompleteBtn")) << "a disabled button takes no click";
  EXPECT_TRUE(IsOpen(window));
}

// Each round opens a window with content and one picture, queues the user's answer, leaves by the
// button or by Close, and then compares the prompt, the commit, the clean-up count, the window and
// the report.
TEST_F(BPEditWndTest, TheClosePromptSavesDiscardsOrKeepsTheWindowOpen) {
  struct Case {
    const char* name;
    DWORD category;
    // A null pointer means that the window is closed through Close and not by a button. The two
    // ways share the prompt but send different reports.
    const char16_t* button;  // how the user leaves
    int answer;
    std::string text;
    bool committed, discarded, open;
    std::string report;
  };
  // The category picks the wording of the prompt: 3 asks about a page, 5 about a document, 2 about
  // a note. Answer 13 saves, 14 discards, and 2 is the prompt being closed, which neither saves
  // nor discards.
  const Case cases[] = {
      {"cancel, save", 3, u"CancelBtn", 13, "save page?", true, false, false, "0x8003ED0"},
      {"cancel, don't save", 5, u"CancelBtn", 14, "save document?", false, true, false, "0x8003ED0"},
      {"the prompt closed", 2, u"CancelBtn", 2, "save note?", false, false, true, "0x8003ED0"},
      {"the window's own close, save", 2, nullptr, 13, "save note?", true, false, false, "0x8003ED1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers, recorded calls and reports are emptied for every round, because the checks below
    // expect exactly one box and at most one commit.
    Util::PW::ResetScript();
    mgr_->Clear();
    listeners_->Clear();
    CKWComPtr<IKWData> record = PageRecord(u"T", u"", c.category);
    CKWComPtr<IKWArray> pictures;
    record->GetOrCreateArray(ItemKey::arrayReplacePicList, &pictures);
    // The case name goes into the file name, so each round has a picture of its own and cannot be
    // affected by what happened to an earlier one.
    pictures->AddString(CKWStringW::FromUtf8(WriteFile(images_, std::string("p") + c.name + ".png")).c_str());
    CKWComPtr<IKWBPRichEditWnd> window = Open(record);
    ASSERT_TRUE(window);
    HasContent(PageOf(pages_model_.size() - 1), true);
    // The clean-up is a single shared instance whose count is not reset between rounds, so the
    // check compares against the value just before closing. Discarding adds one; saving or staying
    // open adds none.
    const size_t queued = CWebRichEditorGC::GetInstance()->RuntimeCount();
    // The answer must be queued before the window is left, since the prompt is asked and answered
    // inside the click or the Close call.
    Util::PW::PushMsgBoxAnswer(c.answer);
    if (c.button) {
      EXPECT_TRUE(Click(window, c.button));
    } else {
      window->Close(0);
    }
    PWBoxCall box;
    // A fatal failure inside a helper ends the helper and not the test. The wrapper stops the test
    // here, so the button texts below are not read from a box that was never filled.
    ASSERT_NO_FATAL_FAILURE(ExpectOneBox(window, "Collection", c.text, CKWBPRichEditWnd::kSavePromptStyle, &box));
    EXPECT_EQ(U8(box.button1), "Save");
    EXPECT_EQ(U8(box.button2), "Don't save");
    EXPECT_EQ(mgr_->Count("OnDraftsHandled"), c.committed ? 1u : 0u);
    EXPECT_EQ(CWebRichEditorGC::GetInstance()->RuntimeCount(), queued + (c.discarded ? 1 : 0));
    EXPECT_EQ(IsOpen(window), c.open);
    EXPECT_TRUE(Reported(c.report));
    if (c.open) {
      // After the prompt is dismissed the window must fall back to the neutral close mode,
      // although the attempt began with the Cancel button.
      EXPECT_EQ(static_cast<CKWBPRichEditWnd*>(window.get())->CloseModeForTest(),
                static_cast<DWORD>(CKWBPRichEditWnd::kCloseOther));
      EXPECT_EQ(Mgr().Count(), 1u);
      // Closed again without content: no prompt, and the window goes.
      HasContent(PageOf(pages_model_.size() - 1), false);
      window->Close(0);
      EXPECT_FALSE(IsOpen(window));
      // The one box is still the first prompt; the second Close added none.
      EXPECT_EQ(Util::PW::GetBoxLog().size(), 1u);
    }
    window = nullptr;
    Settle();
    EXPECT_EQ(Mgr().Count(), 0u);
  }
}

TEST_F(BPEditWndTest, ASaveTheLogicRefusesForItsLengthKeepsTheWindowAndItsPageFile) {
  const std::string file = WriteFile(pages_, "long.html", "<p>long</p>");
  CKWComPtr<IKWBPRichEditWnd> window = Open(PageRecord(u"T", u"TrovaryTempPath:long.html"));
  ASSERT_TRUE(window);
  CPWPageModel* page = PageOf(0);
  // The text is one character over the logic's limit. No excess is reported by the page, so it is
  // the logic that has to notice the length while saving.
  HasContent(page, true, std::u16string(CKWBaseRichEditorLogic::kMaxTextLength + 1, u'a'));
  Util::PW::PushMsgBoxAnswer(CKWBPRichEditWnd::kAnswerSave);
  window->Close(0);
  // Choosing to save does not by itself allow the window to go: the commit has to succeed first,
  // otherwise the user's text would vanish with the window.
  EXPECT_TRUE(IsOpen(window)) << "the collected page is not lost";
  EXPECT_EQ(mgr_->Count("OnDraftsHandled"), 0u);
  EXPECT_EQ(Mgr().Count(), 1u);
  // Pending work is run before the file is looked up, so a deletion that was wrongly queued would
  // show.
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(Exists(file));

  // Shortened, the same answer commits it and the window goes with its page file.
  HasContent(page, true, u"short");
  Util::PW::PushMsgBoxAnswer(CKWBPRichEditWnd::kAnswerSave);
  window->Close(0);
  EXPECT_FALSE(IsOpen(window));
  EXPECT_EQ(mgr_->Count("OnDraftsHandled"), 1u);
  window = nullptr;
  Settle();
  EXPECT_FALSE(Exists(file));
}

// Whether the manager answers the draft with a refusal or has no logic to take it, the page is
// not lost: the window stays with its page, the page file stays on disk, and the user is told.
TEST_F(BPEditWndTest, APageTheCollectionManagerDoesNotTakeStaysInItsWindowAndOnDiskAndTheUserIsTold) {
  client().SetText(u"Trovary_BPCollection_SaveFailed", u"not saved");
  struct Case {
    const char* name;
    HRESULT handled;
    // Zero means that the callback is not called at all, so the two cases cover both an explicit
    // refusal and no answer.
    int answer;  // 0: none
  };
  // In the first case the call itself succeeds and the refusal comes through the callback. In the
  // second the callback stays silent and S_FALSE is the sole sign. Looking at one of the two alone
  // would miss the other.
  const Case cases[] = {
      {"refused by the answer", S_OK, kCallbackDropped},
      {"no logic for notes", S_FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Util::PW::ResetScript();
    // The callback is invoked before the hook returns, so the answer reaches the window while the
    // click is still being handled. The case is captured by value, which keeps the hook
    // independent of the loop's reference.
    mgr_->SetDraftsHandledHook([c](DWORD, IKWData*, IKWCallback* callback) {
      if (c.answer && callback) callback->Invoke(c.answer, nullptr);
      return c.handled;
    });
    // Written anew in each round, because the successful second click at the end of a round
    // removes it.
    const std::string file = WriteFile(pages_, "kept.html", "<p>kept</p>");
    CKWComPtr<IKWBPRichEditWnd> window = Open(PageRecord(u"T", u"TrovaryTempPath:kept.html"));
    ASSERT_TRUE(window);
    HasContent(PageOf(pages_model_.size() - 1), true, u"body");
    EXPECT_TRUE(Click(window, u"CompleteBtn"));
    EXPECT_TRUE(IsOpen(window)) << "the collected page is not lost";
    EXPECT_EQ(Mgr().Count(), 1u);
    ASSERT_NO_FATAL_FAILURE(ExpectOneBox(window, "Collection", "not saved", CKWBPRichEditorLogic::kRefusedPromptStyle));
    client().RunLoopsUntilIdle();
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(drafts_->Ops(), std::vector<std::string>{}) << "nothing to send";

    // Taken the next time, the window goes and its page file with it.
    mgr_->SetDraftsHandledHook(nullptr);
    EXPECT_TRUE(Click(window, u"CompleteBtn"));
    EXPECT_FALSE(IsOpen(window));
    window = nullptr;
    Settle();
    EXPECT_FALSE(Exists(file));
  }
}

TEST_F(BPEditWndTest, ACompletedPageIsCommittedAsANewNoteWithItsSourceAndSentAtOnce) {
  // The hook plays the manager: it answers "stored" with the id 77 and hands the received draft
  // back inside the answer. Both values return in the CommitDraftsNow check further down, which
  // proves that the answer was used.
  mgr_->SetDraftsHandledHook([](DWORD, IKWData* data, IKWCallback* callback) {
    CKWComPtr<IKWData> answer = NewData();
    answer->SetDWord(ItemKey::dwId, 77);
    CKWComPtr<IKWData> drafts;
    if (data && SUCCEEDED(data->GetData(ItemKey::Drafts, &drafts)) && drafts) answer->SetData(ItemKey::Drafts, drafts);
    if (callback) callback->Invoke(kCallbackStored, answer);
    return S_OK;
  });
  CKWComPtr<IKWBPRichEditWnd> window = Open(PageRecord(u"Page title", u"", 5));
  ASSERT_TRUE(window);
  CPWPageModel* page = PageOf(0);
  // The title is changed in the page after opening, so "Edited title" in the commit can come from
  // the page alone and not from the record, which said "Page title".
  page->Document().title = u"Edited title";
  HasContent(page, true, u"body");
  page->Type(u"<p>body</p>", u"body");
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(Reported("0x80045F8")) << "the first edit's report of the clip kind";
  // The opening and the first edit have reported by now. Clearing leaves just the reports of the
  // completion for the checks that follow.
  listeners_->Clear();
  // The rectangle is read before the click because the click closes the window, and the expected
  // place of the tip is worked out from it afterwards.
  PWRect rc{};
  EditorOf(window)->GetScreenRect(&rc);
  ASSERT_TRUE(CompleteEnabled(window));
  EXPECT_TRUE(Click(window, u"CompleteBtn"));
  EXPECT_FALSE(IsOpen(window));
  EXPECT_TRUE(Util::PW::GetBoxLog().empty()) << "Complete does not ask";

  const auto handled = mgr_->Named("OnDraftsHandled");
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].lid, 5u) << "a new rich-text draft";
  CKWComPtr<IKWData> r = handled[0].Data();
  EXPECT_EQ(r->GetDWord(ItemKey::dwAuthorUin), Util::Contact::GetSelfUin());
  // The fallback of 9 makes a missing field visible: it would read as 9, so a result of 0 means
  // that the field was really set.
  EXPECT_EQ(r->GetDWord(ItemKey::dwChatFrameId, 9), 0u);
  EXPECT_EQ(r->GetInt(ItemKey::nChatType), 1);
  EXPECT_EQ(r->GetDWord(ItemKey::dwAppId), 9u);
  EXPECT_EQ(r->GetDWord(ItemKey::dwCategory), 5u);
  EXPECT_EQ(U8(r->GetString(ItemKey::strSubTitle).str()), "sub");
  EXPECT_EQ(U8(r->GetString(ItemKey::strPublisher).str()), "publisher");
  EXPECT_EQ(U8(r->GetString(ItemKey::strOriginalUri).str()), "https://example.org/page");
  EXPECT_EQ(U8(r->GetString(ItemKey::strTitle).str()), "Edited title");
  CKWComPtr<IKWData> drafts;
  ASSERT_EQ(r->GetData(ItemKey::Drafts, &drafts), S_OK);
  // The edited title has to stand in two places, in the outer record and in the nested draft,
  // while text and HTML are checked in the nested draft.
  EXPECT_EQ(U8(drafts->GetString(ItemKey::strTitle).str()), "Edited title");
  EXPECT_EQ(U8(drafts->GetString(ItemKey::strText).str()), "body");
  EXPECT_EQ(U8(drafts->GetString(ItemKey::strHtml).str()), "<p>body</p>");

  // The second half of the path: once the manager has answered, the note is sent under the id from
  // that answer, 77, and not under the 5 of the new draft.
  const auto now = drafts_->Named("CommitDraftsNow");
  ASSERT_EQ(now.size(), 1u) << "the stored note is sent at once";
  EXPECT_EQ(now[0].lid, 77u);
  EXPECT_EQ(U8(now[0].record->GetString(ItemKey::strHtml).str()), "<p>body</p>");
  EXPECT_TRUE(Reported("0x80045F4")) << "the browser's commit report";
  EXPECT_TRUE(Reported("0x8003ECF"));
  EXPECT_TRUE(Reported("0x8004CB0")) << "completed from a phone page";
  // Other tips may be recorded as well, so the first-use tip is picked out before its number and
  // position are checked.
  std::vector<RecordingTipsMgr::Call> firstUse;
  for (const auto& call : tips_.Calls())
    if (call.op == "ShowFirstUseTips") firstUse.push_back(call);
  ASSERT_EQ(firstUse.size(), 1u);
  // The centre is the mean of the two edges: an editor reaching from 100 to 700 gives 400.
  EXPECT_EQ(firstUse[0].first, static_cast<DWORD>((rc.left + rc.right) / 2)) << "at the editor's centre";
  EXPECT_EQ(firstUse[0].second, static_cast<DWORD>((rc.top + rc.bottom) / 2));
}

TEST_F(BPEditWndTest, TheAttachmentPromptShowsAfter300msForEachWindowUntilItsBoxIsTicked) {
  // The user's tick is kept in the configuration, so the test makes no sense without one.
  ASSERT_TRUE(HasTrovaryConfig());
  // The last argument is the record's attachment number. With 0 no prompt is due, so three windows
  // lead to two boxes.
  CKWComPtr<IKWBPRichEditWnd> none = Open(PageRecord(u"A", u"", 3, 0));
  CKWComPtr<IKWBPRichEditWnd> first = Open(PageRecord(u"B", u"", 3, 2));
  CKWComPtr<IKWBPRichEditWnd> second = Open(PageRecord(u"C", u"", 3, 1));
  ASSERT_TRUE(none && first && second);
  // The answers are used up in order: the first box is confirmed without the tick, the second with
  // it. The second box still appears because the first left the setting alone.
  Util::PW::PushCheckBoxAnswer(kPWAnswerOk, false);
  Util::PW::PushCheckBoxAnswer(kPWAnswerOk, true);
  // Stopping one millisecond short and then adding that one pins the delay exactly, from both
  // sides.
  client().Advance(CKWBPRichEditWndMgr::kAttachmentPromptDelayMs - 1);
  EXPECT_TRUE(Util::PW::GetBoxLog().empty());
  client().Advance(1);
  auto boxes = Util::PW::GetBoxLog();
  ASSERT_EQ(boxes.size(), 2u) << "one for each window with attachments";
  DWORD hwnd1 = 0, hwnd2 = 0;
  first->GetHWND(&hwnd1);
  second->GetHWND(&hwnd2);
  // The owners show that each box belongs to its own window and that the boxes come in the order
  // of opening.
  EXPECT_EQ(boxes[0].ownerHwnd, hwnd1);
  EXPECT_EQ(boxes[1].ownerHwnd, hwnd2);
  EXPECT_EQ(U8(boxes[0].caption), "Tip");
  EXPECT_EQ(U8(boxes[0].text), "no attachments");
  EXPECT_EQ(U8(boxes[0].checkText), "Don't show again");
  EXPECT_EQ(boxes[0].style, CKWBPRichEditWndMgr::kAttachmentPromptStyle);
  DWORD noPrompt = 0;
  ASSERT_TRUE(ConfigGetDword(kAttachmentNoPromptKey, &noPrompt));
  EXPECT_EQ(noPrompt, 1u) << "ticked in the second box";

  // Four attachments would call for a prompt, so its absence is due to the stored setting.
  CKWComPtr<IKWBPRichEditWnd> later = Open(PageRecord(u"D", u"", 3, 4));
  client().Advance(CKWBPRichEditWndMgr::kAttachmentPromptDelayMs);
  EXPECT_EQ(Util::PW::GetBoxLog().size(), 2u) << "never again";
  for (auto* w : {none.get(), first.get(), second.get(), later.get()}) w->Close(0);
}

TEST_F(BPEditWndTest, TheAttachmentPromptOfAWindowClosedBeforeItsTimerIsSkipped) {
  CKWComPtr<IKWBPRichEditWnd> window = Open(PageRecord(u"A", u"", 3, 2));
  ASSERT_TRUE(window);
  window->Close(0);
  window = nullptr;
  Settle();
  // The window is gone from the manager before the clock moves, so the full delay passes with no
  // window left to own a box.
  EXPECT_EQ(Mgr().Count(), 0u);
  client().Advance(CKWBPRichEditWndMgr::kAttachmentPromptDelayMs);
  EXPECT_TRUE(Util::PW::GetBoxLog().empty());
}

TEST_F(BPEditWndTest, ForceCloseClosesEveryWindowWithoutAsking) {
  CKWComPtr<IKWBPRichEditWnd> a = Open(PageRecord(u"A", u""));
  CKWComPtr<IKWBPRichEditWnd> b = Open(PageRecord(u"B", u""));
  // Both editors hold content, which in an ordinary close would bring up the save prompt. The
  // empty box log below therefore means something.
  HasContent(PageOf(0), true);
  HasContent(PageOf(1), true);
  CKWComPtr<IKWExtensionPoint> point;
  // The windows are reached through the extension point they registered with, not through the
  // manager, so the registration is tested along with the closing.
  ASSERT_TRUE(CoreGetExtensionPoint(KW_IID(IKWBPRichEditWndCloseRequest), &point) && point);
  CKWComPtr<IKWArray> entries;
  ASSERT_EQ(point->QueryExtensions(0, u"OnForceClose", &entries), S_OK);
  // The listeners are gathered first and called afterwards, so the entries are not being walked
  // while windows close.
  std::vector<CKWComPtr<IKWBPRichEditWndCloseRequest>> listeners;
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWExtension> entry;
    CKWComPtr<IKWBPRichEditWndCloseRequest> listener;
    if (SUCCEEDED(entries->GetInterface(i, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry))) && entry &&
        SUCCEEDED(entry->GetExtension(KW_IID(IKWBPRichEditWndCloseRequest), 0, 0, reinterpret_cast<void**>(&listener))))
      listeners.push_back(listener);
  }
  ASSERT_EQ(listeners.size(), 2u);
  for (auto& l : listeners) l->OnForceClose();
  EXPECT_FALSE(IsOpen(a));
  EXPECT_FALSE(IsOpen(b));
  EXPECT_TRUE(Util::PW::GetBoxLog().empty());
  EXPECT_EQ(mgr_->Count("OnDraftsHandled"), 0u);
  // These references go together with a and b before settling, so nothing in the test still holds
  // a window when the count is checked.
  listeners.clear();
  a = nullptr;
  b = nullptr;
  Settle();
  EXPECT_EQ(Mgr().Count(), 0u);
}

TEST_F(BPEditWndTest, ThePlacementIsThatOfTheLastPlugInWindowClosed) {
  CKWComPtr<IKWBPRichEditWnd> a = Open(PageRecord(u"A", u""));
  CKWComPtr<IKWBPRichEditWnd> b = Open(PageRecord(u"B", u""));
  // The rectangles differ in position and size, so the saved values tell whose they are: the width
  // is 600 for the first and 730 - 30 = 700 for the second.
  a->SetPlacement(PWRect{10, 20, 610, 420});
  b->SetPlacement(PWRect{30, 40, 730, 540});
  a->Close(0);
  CKWComPtr<IKWData> saved;
  // The other window is still open at this point; saving is tied to the last one leaving.
  EXPECT_FALSE(LoadEditorPlacement(&saved, 1920, 1080)) << "closing the first saves nothing";
  b->Close(0);
  ASSERT_TRUE(LoadEditorPlacement(&saved, 1920, 1080));
  EXPECT_EQ(saved->GetInt("nX"), 30);
  EXPECT_EQ(saved->GetInt("nWidth"), 700);

  // The next window opens there.
  CKWComPtr<IKWBPRichEditWnd> c = Open(PageRecord(u"C", u""));
  PWRect rc{};
  c->GetPlacement(&rc);
  EXPECT_EQ(rc.left, 30);
  EXPECT_EQ(rc.top, 40);
  c->Close(0);
}

}  // namespace
}  // namespace bpwndtest
