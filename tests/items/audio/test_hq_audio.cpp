// The high-quality voice row, the logic of its view (save a copy, tell whether one exists, show
// it in its folder) and the view's save button and open-folder tip.
#include <gtest/gtest.h>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWMessageBox.h"
#include "client/services/IKWCallback.h"
#include "core/records/ItemRecord.h"
#include "items/audio/IKWAudioViews.h"
#include "items/file/KWFileJobs.h"
#include "items/rowkit/IKWTypedItems.h"
#include "testing/client/PWDriver.h"
#include "tests/items/MediaTestSupport.h"

namespace {

// Keeps the codes in the order they arrive and ignores the data. In these tests -2 reports a
// finished save, and -3 a cancelled or failed save or a copy that is gone.
class RecordingCallback : public IKWCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCallback)
  KW_END_INTERFACE_MAP()
  HRESULT Invoke(int code, IKWData*) override {
    codes.push_back(code);
    return S_OK;
  }
  std::vector<int> codes;
};

// SetUp registers item_ under this id and MakeLogic gives the logic the same one. That shared id
// is how the logic gets to the tree the tests look at.
constexpr DWORD kLid = 7;

// The tests and the logic meet in item_: a test writes strSavedPath into its Content and the logic
// reads it, or the logic writes it after a save and SavedPath reads it back. The clip itself is a
// real file in the test folder, so saves and existence checks work on the disk.
class HQAudioTest : public MediaFixture {
 protected:
  void SetUp() override {
    // The base goes first, since client() and mgr_, used further down, come from it.
    MediaFixture::SetUp();
    audioFolder_ = client().PathIn("audio");
    std::filesystem::create_directories(audioFolder_);
    // Maps the prefix to the audio folder, so TrovaryAudioPath:abc.aac stands for audio/abc.aac,
    // the file written on the next line.
    ASSERT_TRUE(SUCCEEDED(FS::AddFileSystem(1, CKWStringW::FromUtf8(audioFolder_).c_str(), u"TrovaryAudioPath:")));
    WriteFile("audio/abc.aac", "new clip");
    std::filesystem::create_directories(client().PathIn("out"));
    item_ = NewTree();
    item_->SetDWord("dwId", kLid);
    CKWComPtr<IKWData> content;
    // Content is created here once, which lets SavedPath and SetSavedPath use it without a null
    // check.
    item_->GetOrCreateData(ItemKey::Content, &content);
    mgr_->SetItem(kLid, item_);
    mgr_->SetReadStore(false);
    CKWObject<RecordingCallback>* cb = nullptr;
    CKWObject<RecordingCallback>::Create(&cb);
    callback_.Attach(cb);
  }
  void TearDown() override {
    // The logic, the callback and the item are let go before the base tears down the client they
    // were used with.
    logic_ = nullptr;
    callback_ = nullptr;
    item_ = nullptr;
    mgr_->ForgetItems();
    MediaFixture::TearDown();
  }
  CKWComPtr<IKWHQAudioLogic> MakeLogic(const char16_t* file = u"TrovaryAudioPath:abc.aac") {
    CKWComPtr<IKWHQAudioLogic> logic;
    // EXPECT is used because a gtest ASSERT can't stand in a function that returns a value. On
    // failure a null logic goes back to the caller.
    EXPECT_TRUE(CoreCreateObject(KW_IID(IKWHQAudioLogic), &logic));
    if (!logic) return logic;
    logic->SetItem(kLid, u"cid-7");
    logic->SetFilePath(file);
    return logic;
  }
  CKWStringW SavedPath() {
    CKWComPtr<IKWData> content;
    item_->GetData(ItemKey::Content, &content);
    // An item never saved and one whose path was cleared both read as an empty string here.
    return content->GetString("strSavedPath");
  }
  void SetSavedPath(const std::string& path) {
    CKWComPtr<IKWData> content;
    item_->GetData(ItemKey::Content, &content);
    content->SetString("strSavedPath", CKWStringW::FromUtf8(path).c_str());
  }
  // Fetches the entry anew on each call. The tests write through one call and read through
  // another, so they count on both reaching the same stored entry.
  static CKWComPtr<IKWData> TransfersEntry() {
    CKWComPtr<IKWData> entry;
    GetFileTransfersEntry(&entry);
    return entry;
  }
  // Builds the path without creating the file; WriteFile or a save has to do that.
  std::string Out(const std::string& name) { return client().PathIn("out/" + name); }
  static void AnswerSave(const std::string& path) {
    // The answer is queued for a dialog that opens later, so this has to run before the call or
    // click that starts the save.
    Util::Shell::PushFileDialogAnswer(IDOK, {CKWStringW::FromUtf8(path).str()});
  }

  std::string audioFolder_;
  CKWComPtr<IKWData> item_;
  CKWComPtr<IKWHQAudioLogic> logic_;
  CKWComPtr<RecordingCallback> callback_;
};

TEST_F(HQAudioTest, ASaveOffersTheClipsNameAndFilterAndRemembersWhereItWent) {
  ASSERT_TRUE(TransfersEntry());
  // Seeds the folder the dialog should start in; the log entry's initialDir is compared with it
  // below.
  TransfersEntry()->SetString("strSavePath", u"/start/here");
  logic_ = MakeLogic();
  ASSERT_TRUE(logic_);
  AnswerSave(Out("abc.aac"));
  ASSERT_EQ(S_OK, logic_->SaveAs(callback_));
  EXPECT_EQ(std::vector<int>{-2}, callback_->codes);

  auto log = Util::Shell::GetFileDialogLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_FALSE(log[0].open);
  EXPECT_EQ(u"abc.aac", log[0].fileName);
  EXPECT_EQ(u"aac", log[0].defaultExt);
  // The extension aac is put in front of the fixed All Files pair. Single bars part labels from
  // patterns, and the double bar closes the list.
  EXPECT_EQ(u"aac Files(*.aac)|*.aac|All Files(*.*)|*.*||", log[0].filter);
  EXPECT_EQ(0x88802Eu, log[0].flags);
  EXPECT_EQ(u"/start/here", log[0].initialDir);

  EXPECT_EQ("new clip", ReadFile(Out("abc.aac")));
  EXPECT_EQ(CKWStringW::FromUtf8(Out("abc.aac")), SavedPath());
  const CKWStringW folder = CKWStringW::FromUtf8(client().PathIn("out"));
  EXPECT_EQ(folder, TransfersEntry()->GetString("strSavePath"));
  // Besides the last folder, the entry keeps a value for the saved copy whose key and content are
  // both the full path.
  EXPECT_EQ(CKWStringW::FromUtf8(Out("abc.aac")), TransfersEntry()->GetString(Out("abc.aac").c_str()));

  // The next dialog starts in the folder of this one.
  Util::Shell::PushFileDialogAnswer(IDCANCEL, {});
  // This save is cancelled; what counts is the logged starting folder. The log goes on growing
  // over both dialogs, hence index 1.
  logic_->SaveAs(callback_);
  log = Util::Shell::GetFileDialogLog();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(folder.str(), log[1].initialDir);
}

TEST_F(HQAudioTest, AConfirmedOverwriteReplacesTheFileAndSucceeds) {
  // The target exists beforehand with other content, so the test can tell a real replacement from
  // a copy that was skipped.
  WriteFile("out/abc.aac", "old copy");
  logic_ = MakeLogic();
  AnswerSave(Out("abc.aac"));
  EXPECT_EQ(S_OK, logic_->SaveAs(callback_));
  EXPECT_EQ(std::vector<int>{-2}, callback_->codes);
  auto log = Util::Shell::GetFileDialogLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_TRUE(log[0].askedOverwrite) << "the dialog asked before the copy replaced the file";
  EXPECT_EQ("new clip", ReadFile(Out("abc.aac")));
  EXPECT_EQ(CKWStringW::FromUtf8(Out("abc.aac")), SavedPath());
}

TEST_F(HQAudioTest, ACancelledOrFailedSaveCallsBackFailureAndKeepsTheOldValues) {
  SetSavedPath("/earlier/copy.aac");
  TransfersEntry()->SetString("strSavePath", u"/start");
  logic_ = MakeLogic();
  // The two failures come one after the other: first the user cancels, then a path is chosen whose
  // folder was never created.
  Util::Shell::PushFileDialogAnswer(IDCANCEL, {});
  EXPECT_TRUE(FAILED(logic_->SaveAs(callback_)));
  // A folder that does not exist: the copy fails.
  AnswerSave(client().PathIn("nowhere/abc.aac"));
  EXPECT_TRUE(FAILED(logic_->SaveAs(callback_)));
  // Cancelling and a failed copy end with the same code, so a caller can't tell them apart by the
  // callback alone.
  EXPECT_EQ((std::vector<int>{-3, -3}), callback_->codes);
  EXPECT_EQ(u"/earlier/copy.aac", SavedPath().str());
  // A null callback is refused by both calls with E_FAIL. No dialog answer is queued for this
  // save.
  EXPECT_EQ(E_FAIL, logic_->SaveAs(nullptr));
  EXPECT_EQ(E_FAIL, logic_->OpenFolder(nullptr));
}

TEST_F(HQAudioTest, TheExtensionIsAfterTheLastPointOrUnderscoreOrTheWholeName) {
  // The later of the two separators wins: a_b.mp3 gives mp3, not b.mp3. A name with neither, such
  // as abcaac, is returned whole without its path prefix, and an empty path gives an empty
  // extension.
  const struct {
    const char16_t* path;
    const char16_t* ext;
  } cases[] = {
      {u"TrovaryAudioPath:abc.aac", u"aac"},   {u"TrovaryAudioPath:abc_aac", u"aac"},
      {u"TrovaryAudioPath:a_b.mp3", u"mp3"},   {u"TrovaryAudioPath:abcaac", u"abcaac"},
      {u"song.flac", u"flac"},                 {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ext, GetFileExtension(c.path).str()) << CKWStringW(c.path).ToUtf8();
  // Without an extension the first pair is dropped and only All Files is left.
  EXPECT_EQ(u"All Files(*.*)|*.*||", SaveDialogFilter(CKWStringW()).str());
}

TEST_F(HQAudioTest, ASavedCopyIsShownSelectedInItsFolder) {
  const std::string copy = WriteFile("out/abc.aac", "x");
  SetSavedPath(copy);
  logic_ = MakeLogic();
  EXPECT_EQ(S_OK, logic_->OpenFolder(callback_));
  // OpenFolder stays silent on success; its callback is used for failure, unlike SaveAs, which
  // reports both outcomes.
  EXPECT_TRUE(callback_->codes.empty());
  auto calls = Util::Shell::GetShellExecuteLog();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(u"open", calls[0].verb);
  EXPECT_EQ(u"explorer", calls[0].file);
  // The path is put in quotes so that spaces in it don't split the argument.
  EXPECT_EQ(u"/e,/select,\"" + CKWStringW::FromUtf8(copy).str() + u"\"", calls[0].parameters);
  EXPECT_EQ(u"", calls[0].directory);
  EXPECT_EQ(SW_SHOWNORMAL, calls[0].show);
  EXPECT_EQ(u"/e,/select,\"C:\\music\\\\\"", FolderSelectArguments(u"C:\\music\\").str())
      << "a path ending with a backslash gets a second one before the quote";
}

TEST_F(HQAudioTest, AGoneCopyShowsTheBoxForgetsThePathAndCallsBackFailure) {
  SetSavedPath(Out("gone.aac"));
  logic_ = MakeLogic();
  // A missing copy still returns S_OK. The caller learns of it through the code -3, so checking
  // the return value isn't enough.
  EXPECT_EQ(S_OK, logic_->OpenFolder(callback_));
  EXPECT_TRUE(Util::Shell::GetShellExecuteLog().empty());
  auto boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"Trovary_FileFolderOpenError", boxes[0].text);
  EXPECT_EQ(u"Trovary_WariningTip", boxes[0].caption);
  EXPECT_EQ(0x40u, boxes[0].style);
  // The stale path is cleared on the item itself, so later checks treat the clip as not saved.
  EXPECT_EQ(u"", SavedPath().str());
  EXPECT_EQ(std::vector<int>{-3}, callback_->codes);
}

TEST_F(HQAudioTest, ValidationTellsASavedCopyAndFetchesAMissingClipAgain) {
  logic_ = MakeLogic();
  EXPECT_EQ(E_INVALIDARG, logic_->ValidateFile(nullptr));
  BOOL saved = TRUE;
  SetSavedPath(WriteFile("out/abc.aac", "x"));
  EXPECT_EQ(S_OK, logic_->ValidateFile(&saved));
  EXPECT_TRUE(saved);
  // As long as the saved copy is there, no detail is requested.
  EXPECT_EQ(0u, mgr_->Count("FetchDetail"));

  // The copy deleted and the local clip missing too: the detail is fetched again.
  std::filesystem::remove(Out("abc.aac"));
  // The saved path still names the deleted file, so now both the copy and the local clip are
  // missing, the case that leads to a fetch.
  logic_->SetFilePath(u"TrovaryAudioPath:missing.aac");
  EXPECT_EQ(S_OK, logic_->ValidateFile(&saved));
  EXPECT_FALSE(saved);
  ASSERT_EQ(1u, mgr_->Count("FetchDetail"));
  EXPECT_EQ(kLid, mgr_->Named("FetchDetail")[0].lid);
  // The local clip there: nothing is asked.
  logic_->SetFilePath(u"TrovaryAudioPath:abc.aac");
  logic_->ValidateFile(&saved);
  // The saved copy is still gone, but the local clip exists again. The count is a running total,
  // so 1 means no further fetch.
  EXPECT_EQ(1u, mgr_->Count("FetchDetail"));

  mgr_->ForgetItems();
  // Set back to TRUE to show that the output is written as FALSE even on the path that returns
  // E_FAIL.
  saved = TRUE;
  EXPECT_EQ(E_FAIL, logic_->ValidateFile(&saved)) << "a deleted item";
  EXPECT_FALSE(saved);
}

TEST_F(HQAudioTest, TheRowIsItsPanelPlusFortyHigh) {
  CKWComPtr<IKWData> data = NewTree();
  data->SetDWord("dwId", kLid);
  auto item = Make<IKWHQAudioItem>(data);
  ASSERT_TRUE(item);
  ASSERT_EQ(S_OK, item->SetTitle(u"Song"));
  ASSERT_EQ(S_OK, item->SetSummary(u""));
  CKWComPtr<IPWStatic> title;
  ASSERT_TRUE(FindChildStatic(item, u"Title", &title));
  CKWStringW text;
  title->GetStaticText(&text);
  EXPECT_EQ(u"Song", text.str());
  CKWComPtr<IPWFrame> panel;
  title.As<IPWFrame>()->GetParent(&panel);
  // The panel height of 70 plus the fixed 40 gives the 110 expected below; the width of 300 plays
  // no part in that sum.
  panel->SetSize(300, 70);
  PWSize size{};
  ASSERT_EQ(S_OK, item.As<IKWMeasurableItem>()->CalcSize(-1, -1, &size));
  EXPECT_EQ(110, size.cy);
}

class HQAudioViewTest : public HQAudioTest {
 protected:
  CKWComPtr<IKWHQAudioView> MakeView() {
    auto view = Make<IKWHQAudioView>(nullptr);
    logic_ = MakeLogic();
    // The two are tied in both directions: the logic gets the view as its entity and the view gets
    // the logic. With the second link missing, RefreshSavedState would return E_FAIL. Keeping the
    // logic in logic_ lets TearDown release it.
    logic_->SetEntity(view);
    view->SetLogic(logic_);
    view->SetName(u"view");
    return view;
  }
  bool ButtonEnabled(IPWFrame* view) {
    CKWComPtr<IPWElement> button;
    view->FindChild(u"DownLoadButton", &button);
    // Starts as FALSE, so a call that writes nothing reads as a disabled button.
    BOOL enabled = FALSE;
    button.As<IPWFrame>()->IsEnabled(&enabled);
    return enabled != FALSE;
  }
  bool TipShown(IPWFrame* view) {
    CKWComPtr<IPWElement> button;
    view->FindChild(u"OpenFileFolderButton", &button);
    CKWComPtr<IPWFrame> tip;
    // The tip is the frame around OpenFileFolderButton, so its visibility is read from the
    // button's parent and not from the button.
    button.As<IPWFrame>()->GetParent(&tip);
    BOOL hidden = TRUE;
    tip->IsHidden(&hidden);
    return hidden == FALSE;
  }
};

TEST_F(HQAudioViewTest, ASavedCopyDisablesTheButtonAndShowsTheTip) {
  auto view = MakeView();
  ASSERT_TRUE(view);
  SetSavedPath(WriteFile("out/abc.aac", "x"));
  ASSERT_EQ(S_OK, view->RefreshSavedState());
  EXPECT_FALSE(ButtonEnabled(view));
  EXPECT_TRUE(TipShown(view));
  // Without a copy the button comes back and the tip keeps its state.
  SetSavedPath("");
  view->RefreshSavedState();
  EXPECT_TRUE(ButtonEnabled(view));
  EXPECT_TRUE(TipShown(view));
}

TEST_F(HQAudioViewTest, SavingThroughTheButtonDisablesItAndShowsTheTip) {
  auto view = MakeView();
  PWDriver driver(host_.As<IPWElement>());
  AnswerSave(Out("abc.aac"));
  ASSERT_TRUE(driver.Click(u"view/DownLoadButton"));
  EXPECT_EQ("new clip", ReadFile(Out("abc.aac")));
  // Nothing calls RefreshSavedState here, so the change comes from the save's own result reaching
  // the view.
  EXPECT_FALSE(ButtonEnabled(view));
  EXPECT_TRUE(TipShown(view));
}

TEST_F(HQAudioViewTest, CancellingTheSaveDialogEnablesTheButtonAndHidesTheTip) {
  auto view = MakeView();
  // Refreshing first with a copy and then without one leaves the tip shown and the button enabled.
  // Both are needed: the button must take a click, and the tip must be visible for its hiding to
  // be noticed.
  SetSavedPath(WriteFile("out/abc.aac", "x"));
  view->RefreshSavedState();
  SetSavedPath("");
  view->RefreshSavedState();
  ASSERT_TRUE(TipShown(view));
  Util::Shell::PushFileDialogAnswer(IDCANCEL, {});
  PWDriver driver(host_.As<IPWElement>());
  ASSERT_TRUE(driver.Click(u"view/DownLoadButton"));
  EXPECT_TRUE(ButtonEnabled(view));
  EXPECT_FALSE(TipShown(view));
}

TEST_F(HQAudioViewTest, OpeningAGoneCopyShowsTheBoxEnablesTheButtonAndHidesTheTip) {
  auto view = MakeView();
  SetSavedPath(WriteFile("out/abc.aac", "x"));
  view->RefreshSavedState();
  // Removed after the refresh, so the view still shows the tip and the item still names the file
  // when the button is clicked.
  std::filesystem::remove(Out("abc.aac"));
  PWDriver driver(host_.As<IPWElement>());
  ASSERT_TRUE(driver.Click(u"view/OpenFileFolderButton"));
  EXPECT_EQ(1u, Boxes().size());
  EXPECT_TRUE(ButtonEnabled(view));
  EXPECT_FALSE(TipShown(view));
}

TEST_F(HQAudioViewTest, AViewWithoutItsLogicCannotRefresh) {
  // SetLogic is never called on this view. Refreshing depends on the logic, while setting the
  // title doesn't.
  auto view = Make<IKWHQAudioView>(nullptr);
  EXPECT_EQ(E_FAIL, view->RefreshSavedState());
  EXPECT_EQ(S_OK, view->SetTitle(u"t"));
}

}  // namespace
