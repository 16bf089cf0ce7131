// The raw editor control through its wrappers, against the page model: loads wait for the
// page's NotifyLoadComplete, the page's calls reach the logic and the listeners, local saves,
// the background document, and wrong page answers.
#include <gtest/gtest.h>

#include "client/basalt/KWFileSystem.h"
#include "client/shell/KWSysDialog.h"
#include "testing/module/RecordingCallbacks.h"
#include "tests/editor/editor_test_support.h"

namespace editortest {
namespace {

// Runs the editor control against a page model and checks both directions: the calls the editor
// sends to the page, and the page's calls as they reach the logic, the listeners or a background
// worker. Loads made before the page reports itself ready are held and sent afterwards. The
// background document has a ready report of its own and needs a worker, for which this recording
// class stands in. The fixture holds the current editor and page, so a test that makes several
// editors destroys each before the next.
class CRecWorker : public IKWBkgPageWorker, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWBkgPageWorker)
  KW_END_INTERFACE_MAP()
  HRESULT GetCanceled(BOOL* c) override {
    *c = canceled;
    return S_OK;
  }
  // Reads the string member directly and keeps what it got, so the tests can compare both the
  // order and the content of the deliveries.
  HRESULT HandBkgImages(const PWVariant& v) override {
    calls.push_back("HandBkgImages(" + v.bstrVal.ToUtf8() + ")");
    return S_OK;
  }
  HRESULT HandRawDataOfCacheImg(const PWVariant& v) override {
    calls.push_back("HandRawDataOfCacheImg(" + v.bstrVal.ToUtf8() + ")");
    return S_OK;
  }
  // The fixed 9 reappears in the log line that the background results test looks for.
  HRESULT GetLocalID(DWORD* id) override {
    *id = 9;
    return S_OK;
  }
  // What GetCanceled answers; a test sets it before the editor is asked to load.
  BOOL canceled = FALSE;
  std::vector<std::string> calls;
};

using RichEditorTest = EditorFixture;

TEST_F(RichEditorTest, ALoadBeforeThePageIsReadyWaitsAndThenFollowsSizeResetAndFlags) {
  CKWComPtr<IKWEmbedRichEditor> editor = Make<IKWEmbedRichEditor>();
  ASSERT_TRUE(editor);
  editor->SetAutoScaleImage(TRUE);
  editor->SetContentEditable(TRUE);
  EXPECT_EQ(editor->LoadHTMLData(u"Title", u"<p>one</p>", nullptr), S_OK);
  EXPECT_TRUE(page_->Calls().empty()) << "nothing reaches a page that is not ready";

  PageLoaded();
  // The order is part of the check: the size and the reset come first, then the two flags, and the
  // held document last, so it arrives on a page already set up.
  EXPECT_EQ(Called(), (std::vector<std::string>{"VSetClientSize(300|200)", "VResetEditedHTML()",
                                                "VSetAutoScaleImage(TRUE)", "VSetContentEditable(TRUE)",
                                                "VLoadHTMLData(Title|<p>one</p>)"}));
  EXPECT_EQ(page_->Document().html, u"<p>one</p>");

  // Forgets the calls made so far, so the next comparison shows just the load made after the page
  // was ready.
  page_->ClearCalls();
  editor->LoadHTMLDataByURL(u"T2", u"vela://kwfile/a.html", nullptr);
  EXPECT_EQ(Called(), (std::vector<std::string>{"VLoadHTMLDataByURL(T2|vela://kwfile/a.html)"})) << "at once now";
}

TEST_F(RichEditorTest, APageReadyWithNothingPendingReportsTheContentShownAtOnce) {
  auto editor = Make<IKWWebRichEditor>();
  ASSERT_TRUE(editor);
  KWCallbackProbe callback;
  // An empty title with empty HTML counts as nothing to load: the page gets no load call, yet the
  // logic still hears that loading is done and the callback is answered once, with -2.
  editor->LoadHTMLData(u"", u"", callback.callback);
  PageLoaded();
  EXPECT_TRUE(page_->CallsOf(u"VLoadHTMLData").empty());
  EXPECT_EQ(logic_->calls, (std::vector<std::string>{"OnHtmlContentLoadDone"}));
  EXPECT_EQ(callback.Codes(), (std::vector<int>{-2}));
}

TEST_F(RichEditorTest, TurningEditingOffClearsTheEditedAndNeedHandFlags) {
  auto editor = Make<IKWEmbedRichEditor>();
  PageLoaded();
  page_->Type(u"<p>typed</p>", u"typed");
  // The page's report of the typing is delivered through the loop; without this run the flags
  // below would still be clear.
  client().MainLoop().RunUntilIdle();
  BOOL edited = FALSE, need = FALSE;
  editor->IsContentEdited(&edited);
  editor->IsNeedHandHTML(&need);
  EXPECT_TRUE(edited && need);
  page_->ClearCalls();
  // Turning editing off clears the editor's two flags and also tells the page to forget its edits,
  // in that call order.
  editor->SetContentEditable(FALSE);
  editor->IsContentEdited(&edited);
  editor->IsNeedHandHTML(&need);
  EXPECT_FALSE(edited || need);
  EXPECT_EQ(Called(), (std::vector<std::string>{"VSetContentEditable(FALSE)", "VResetEditedHTML()"}));
}

TEST_F(RichEditorTest, DeactivatingTheWindowTwiceSavesOnce) {
  auto editor = Make<IKWEmbedRichEditor>();
  PageLoadedQuietly();
  page_->Document().title = u"Note";
  // One picture in the list, which is the 1 at the end of the expected SaveLocal entry.
  page_->Document().imagesJson = u"[{\"id\":\"1\",\"type\":\"file\",\"rawData\":\"/p/a.png\"}]";
  page_->Type(u"<p>typed</p>", u"typed");
  client().MainLoop().RunUntilIdle();
  CKWComPtr<IPWWindow> other;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &other), S_OK);
  other->Show();
  // Activating the other window takes the focus from the editor's window. The first round saves
  // the typed text; the second finds nothing new since that save, so one entry remains.
  for (int round = 0; round < 2; ++round) {
    window_->Activate();
    other->Activate();
  }
  EXPECT_EQ(logic_->calls, (std::vector<std::string>{"SaveLocal(Note|typed|<p>typed</p>|1)"}));
  EXPECT_TRUE(client().HasLogLine("本地失焦保存[dwLocalID=42]"));
  other->Destroy();
}

TEST_F(RichEditorTest, ThePageCommitsSaveOnlyWhatWasEdited) {
  auto editor = Make<IKWEmbedRichEditor>();
  PageLoadedQuietly();
  // The title passed with the commit isn't used: the save further down records the empty title of
  // the page's document.
  EXPECT_EQ(page_->CallModule(u"NotifyCommitHtmlTitle", {PWVariant::String(u"ignored")}), S_OK);
  EXPECT_TRUE(logic_->calls.empty()) << "nothing edited, nothing saved";
  page_->Type(u"<p>b</p>", u"b");
  client().MainLoop().RunUntilIdle();
  page_->CallModule(u"NotifyCommitHtmlContent", {});
  // The first commit saves and leaves nothing edited, so this second one must add no entry.
  page_->CallModule(u"NotifyCommitHtmlContent", {});
  EXPECT_EQ(logic_->calls, (std::vector<std::string>{"SaveLocal(|b|<p>b</p>|0)"}));
}

TEST_F(RichEditorTest, PageCallsReachTheLogicByNamesInAnyCase) {
  auto editor = Make<IKWEmbedRichEditor>();
  PageLoadedQuietly();
  PWVariant answer;
  // The name is written in small letters on purpose, since page calls are matched without regard
  // to case. The logic's answer travels back to the page.
  EXPECT_EQ(page_->CallModule(u"requireundo", {}, &answer), S_OK);
  EXPECT_EQ(answer.bstrVal.ToUtf8(), "answered");
  page_->CallModule(u"RequireOpenUrl", {PWVariant::String(u"https://a.example/")});
  // A call with the wrong argument type is dropped before the logic. So is the double click below
  // that lacks its second argument, which is why four entries are expected from six calls.
  page_->CallModule(u"RequireOpenUrl", {PWVariant::Int(3)});
  page_->CallModule(u"RequireDbClickImage", {PWVariant::String(u"/p/a.png"), PWVariant::String(u"[]")});
  page_->CallModule(u"RequireDbClickImage", {PWVariant::String(u"/p/a.png")});
  PWVariant synced;
  page_->CallModule(u"NotifyHandForeImageSync", {PWVariant::String(u"[1]")}, &synced);
  EXPECT_EQ(synced.bstrVal.ToUtf8(), "[{\"rawData\":\"/tmp/a.png\"}]");
  EXPECT_EQ(logic_->calls, (std::vector<std::string>{"OnRequireUndo", "OpenUrl(https://a.example/)",
                                                     "OnDbClickImage(/p/a.png)", "HandForeImageSync([1])"}));
  EXPECT_EQ(page_->CallModule(u"NoSuchFunction", {}), kPWDispUnknownName);
}

TEST_F(RichEditorTest, ClickingAReadOnlyEditorMakesItEditableWhenTheLogicAllows) {
  auto editor = Make<IKWEmbedRichEditor>();
  PageLoadedQuietly();
  // While the logic refuses, the click is reported but the editor stays read-only.
  logic_->clickAnswer = E_FAIL;
  page_->CallModule(u"NotifyClickEditArea", {});
  // Starts as TRUE, so the FALSE expected next must come from the editor.
  BOOL editable = TRUE;
  editor->GetContentEditable(&editable);
  EXPECT_FALSE(editable);
  logic_->clickAnswer = S_OK;
  page_->CallModule(u"NotifyClickEditArea", {});
  editor->GetContentEditable(&editable);
  EXPECT_TRUE(editable);
  // The editor is editable by now, so this third click no longer reaches the logic and the count
  // stays at two.
  page_->CallModule(u"NotifyClickEditArea", {});
  EXPECT_EQ(logic_->calls, (std::vector<std::string>{"OnClickEditArea", "OnClickEditArea"})) << "editable ignores it";
}

TEST_F(RichEditorTest, EditorEventsReachListenersWithTheWrapperAsTheEditor) {
  // Both wrappers go through the same steps, because each has to put itself, not the control
  // inside it, into the events.
  for (const char* kind : {"embed", "web"}) {
    SCOPED_TRACE(kind);
    events_->heard.clear();
    CKWComPtr<IBaseRichEditor> editor = std::string(kind) == "embed" ? CKWComPtr<IBaseRichEditor>(Make<IKWEmbedRichEditor>())
                                                                     : CKWComPtr<IBaseRichEditor>(Make<IKWWebRichEditor>());
    ASSERT_TRUE(editor);
    PageLoaded();
    page_->CallModule(u"NotifyStartEditContent", {PWVariant::Bool(true)});
    page_->CallModule(u"NotifyHasEditContentChange", {PWVariant::Bool(true)});
    page_->CallModule(u"NotifyExceedLimitLenText", {PWVariant::Int(17)});
    // A number sent as text is ignored, which leaves three events from four calls.
    page_->CallModule(u"NotifyExceedLimitLenText", {PWVariant::String(u"17")});
    ASSERT_EQ(events_->heard.size(), 3u);
    EXPECT_EQ(events_->heard[0].name, "OnStartEditContent");
    // A true flag is the 16-bit value -1; widened with its sign it stays -1 instead of becoming
    // 65535.
    EXPECT_EQ(events_->heard[0].value, -1);
    EXPECT_EQ(events_->heard[1].name, "OnHasEditContentChange");
    EXPECT_EQ(events_->heard[1].value, -1) << "the page's flag sign-extended";
    EXPECT_EQ(events_->heard[2].value, 17);
    for (const auto& h : events_->heard) EXPECT_EQ(h.editor, editor.get()) << h.name;
    BOOL edited = FALSE;
    editor->IsContentEdited(&edited);
    EXPECT_TRUE(edited) << "marked through the wrapper";
    // Destroyed and released here so that the next round builds its editor on a fixture that holds
    // none.
    editor_->Destroy();
    editor_.Release();
  }
}

TEST_F(RichEditorTest, TwoBackgroundLoadsBeforeReadySendOnlyTheLastOnceToABoundWorker) {
  CKWComPtr<IKWEmbedRichEditor> editor = Make<IKWEmbedRichEditor>();
  auto worker = MakeObject<CRecWorker>();
  editor->SetBkgHandler(worker.get());
  editor->LoadBkgHTMLData(u"<p>first</p>");
  // Just one background document is held at a time, so this load replaces the first and "first"
  // never reaches the page.
  editor->LoadBkgHTMLData(u"<p>second</p>");
  EXPECT_TRUE(page_->Calls().empty());
  // The background document waits for this report; the main document's load report isn't needed
  // and isn't sent in this test.
  page_->CallModule(u"NotifyBkgLoadComplete", {});
  EXPECT_EQ(Called(), (std::vector<std::string>{"VLoadBkgHTMLData(<p>second</p>)"}));
  EXPECT_FALSE(page_->Calls().front().wantsReply) << "the no-answer form";
  EXPECT_EQ(page_->Background().html, u"<p>second</p>");
  page_->ClearCalls();
  editor->LoadBkgHTMLDataByURL(u"https://a.example/p");
  EXPECT_EQ(Called(), (std::vector<std::string>{"VLoadBkgHTMLDataByURL(https://a.example/p)"})) << "at once when ready";
}

TEST_F(RichEditorTest, TheBackgroundDocumentLoadsNothingWithoutAWorkerOrForACancelledOne) {
  // Round 0 has no worker bound and round 1 a cancelled one. In both, the held document is dropped
  // when the page becomes ready.
  for (int withWorker = 0; withWorker < 2; ++withWorker) {
    SCOPED_TRACE(withWorker);
    CKWComPtr<IKWEmbedRichEditor> editor = Make<IKWEmbedRichEditor>();
    auto worker = MakeObject<CRecWorker>();
    worker->canceled = TRUE;
    if (withWorker) editor->SetBkgHandler(worker.get());
    editor->LoadBkgHTMLData(u"<p>x</p>");
    page_->CallModule(u"NotifyBkgLoadComplete", {});
    EXPECT_TRUE(page_->Calls().empty());
    // Picture results are withheld from a cancelled worker, while the cached picture data in the
    // next call still gets through.
    page_->CallModule(u"NotifyBkgHandImages", {PWVariant::String(u"[]")});
    page_->CallModule(u"NotifyRawDataOfCacheImg", {PWVariant::String(u"{}")});
    EXPECT_EQ(worker->calls, withWorker ? std::vector<std::string>{"HandRawDataOfCacheImg({})"}
                                        : std::vector<std::string>{})
        << "a cancelled worker still gets cached pictures";
    editor_->Destroy();
    editor_.Release();
  }
}

TEST_F(RichEditorTest, BackgroundResultsReachAnActiveWorker) {
  CKWComPtr<IKWEmbedRichEditor> editor = Make<IKWEmbedRichEditor>();
  auto worker = MakeObject<CRecWorker>();
  editor->SetBkgHandler(worker.get());
  page_->CallModule(u"NotifyBkgHandImages", {PWVariant::String(u"[{\"id\":\"1\"}]")});
  // An integer instead of the JSON text is dropped, so the worker keeps a single entry.
  page_->CallModule(u"NotifyBkgHandImages", {PWVariant::Int(1)});
  EXPECT_EQ(worker->calls, (std::vector<std::string>{"HandBkgImages([{\"id\":\"1\"}])"}));
  EXPECT_TRUE(client().HasLogLine("开始处理非网络图片[dwLocalID=9]"));
}

TEST_F(RichEditorTest, WrongPageAnswersFailTheReadsAndSaveNothing) {
  struct Case {
    PWWrongAnswer how;
    HRESULT expected;
  } cases[] = {{kPWAnswerNotAString, E_FAIL}, {kPWAnswerBadJson, E_FAIL}, {kPWAnswerNotAnArray, E_FAIL},
               {kPWAnswerNestedDeep, E_FAIL}, {kPWAnswerNotAFlag, E_FAIL}};
  auto editor = Make<IKWEmbedRichEditor>();
  PageLoaded();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    page_->AnswerWrongly(u"VGetHTMLData", c.how);
    // The title is filled beforehand, so a failing read that writes part of its results shows up.
    CKWStringW title(u"kept"), html;
    Json::Value images;
    EXPECT_EQ(editor->GetHTMLData(&title, &html, nullptr, nullptr, &images), c.expected);
    // The answer with a wrong array is left out here: the test asks that read to fail, but not to
    // leave the title alone.
    if (c.how != kPWAnswerNotAnArray) {
      EXPECT_EQ(title.ToUtf8(), "kept") << "nothing written";
    }
  }
  // The answer has no picture list at all. That is accepted, and the images stay null.
  page_->Answer(u"VGetHTMLData", PWVariant::String(u"/* page */ {\"title\":\"t\",\"html\":\"<p>h</p>\"}"));
  CKWStringW title, html;
  Json::Value images;
  EXPECT_EQ(editor->GetHTMLData(&title, &html, nullptr, nullptr, &images), S_OK) << "comments allowed";
  EXPECT_EQ(html.ToUtf8(), "<p>h</p>");
  EXPECT_TRUE(images.isNull());

  page_->AnswerWrongly(u"VHasEditData", kPWAnswerNotAFlag);
  // Starts as FALSE, so the TRUE below must have been written. Taking a doubtful answer as edited
  // means that content isn't passed over as unchanged.
  BOOL has = FALSE;
  editor->HasEditData(&has);
  EXPECT_TRUE(has) << "a page that does not answer with a flag is taken as edited";
  page_->Answer(u"VHasEditData", PWVariant::Bool(false));
  editor->HasEditData(&has);
  EXPECT_FALSE(has);
}

TEST_F(RichEditorTest, TheStoreFolderIsGivenOnlyForRoot) {
  auto editor = Make<IKWEmbedRichEditor>();
  const std::string root = client().PathIn("store");
  ASSERT_EQ(FS::AddFileSystem(1, CKWStringW::FromUtf8(root).c_str(), u"Trovary:"), S_OK);
  // The argument must match exactly: a capital letter, a trailing space or an empty text gets no
  // string back, although function names are matched in any case.
  for (const char16_t* arg : {u"root", u"Root", u"root ", u""}) {
    PWVariant answer;
    page_->CallModule(u"GetTrovaryDir", {PWVariant::String(arg)}, &answer);
    EXPECT_EQ(answer.vt == kPWVtBstr, std::u16string(arg) == u"root") << CKWStringW(arg).ToUtf8();
    if (answer.vt == kPWVtBstr) {
      EXPECT_EQ(answer.bstrVal.ToUtf8(), FS::ConvertToPureFile(u"Trovary:").ToUtf8());
    }
  }
  // The file system was registered globally, so it is removed again before other tests run.
  FS::RemoveFileSystem(u"Trovary:");
}

TEST_F(RichEditorTest, TheContextMenuShowsThePagesEntriesAndSendsTheChosenCommand) {
  auto editor = Make<IKWEmbedRichEditor>();
  PageLoaded();
  page_->ClearCalls();
  // The null and the 7 in the entry list are no objects; the menu has to open without them.
  page_->CallModule(u"RequirePopupMenu",
                    {PWVariant::String(u"{\"cfg\":[{\"label\":\"Copy\",\"cmd\":\"copy\",\"enable\":true},"
                                       u"{\"label\":\"Save\",\"cmd\":\"SaveAs\",\"enable\":true,"
                                       u"\"path\":\"file:///C:/p/a.png\"},null,7],\"pos\":{\"x\":10,\"y\":20}}")});
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Copy"), S_OK);
  // The page gets back the entry's cmd value, not its label, and isn't asked for a reply.
  EXPECT_EQ(Called(), (std::vector<std::string>{"VExecCmdOnMenu(copy)"}));
  EXPECT_FALSE(page_->Calls().front().wantsReply);
}

TEST_F(RichEditorTest, SaveAsFromTheMenuOpensTheDialogOfTheTopLevelWindowWhateverFrameHoldsTheEditor) {
  // A frame with a window handle of its own between the editor and the top-level window.
  CKWComPtr<IPWWindow> inner;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &inner), S_OK);
  ASSERT_EQ(window_->AddChild(inner), S_OK);
  inner->Show();
  DWORD top = 0;
  DWORD own = 0;
  window_->GetHWND(&top);
  inner->GetHWND(&own);
  ASSERT_NE(own, 0u);
  // Makes sure the setup is meaningful: if both frames shared one handle, the owner check at the
  // end would prove nothing.
  ASSERT_NE(own, top);
  // Built by hand because this editor has to sit inside the inner frame.
  CKWComPtr<IKWEmbedRichEditor> editor;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWEmbedRichEditor), &editor), S_OK);
  inner->AddChild(editor);
  ASSERT_EQ(editor->OnCreate(nullptr, nullptr), S_OK);
  editor->SetLogic(static_cast<IKWRichEditorLogic*>(logic_.get()));
  // Stored in the fixture's members so that its helpers act on this editor and its page.
  editor_ = CKWComPtr<IBaseRichEditor>(editor.get());
  page_ = CPWPageModel::ShowIn(View());
  PageLoaded();
  // Drops calls recorded earlier, so the count of one below belongs to this menu choice.
  Util::SysDialog::TakeSaveImageCalls();
  page_->CallModule(u"RequirePopupMenu",
                    {PWVariant::String(u"{\"cfg\":[{\"label\":\"Save\",\"cmd\":\"saveas\",\"enable\":true,"
                                       u"\"path\":\"file:///C:/p/a.png\"}],\"pos\":{\"x\":10,\"y\":20}}")});
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Save"), S_OK);
  const auto calls = Util::SysDialog::TakeSaveImageCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The owner must be the top-level window even though the nearer frame has a handle of its own.
  EXPECT_EQ(calls[0].ownerHwnd, top);
}

}  // namespace
}  // namespace editortest
