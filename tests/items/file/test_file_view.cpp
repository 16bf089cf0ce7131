// The file view: its lines, the download link (the save dialog, the free space and the user's
// status before the file logic is asked), the display of the file events, the downloaded tip with
// its open and open-folder links, the reports of the three links and the closing question.
#include <gtest/gtest.h>

#include <map>

#include "client/basalt/KWFileUtil.h"
#include "client/granite/KWContact.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "core/text/TextUtils.h"
#include "items/file/IKWFileView.h"
#include "testing/client/PWDriver.h"
#include "testing/client/KWClientFixture.h"
#include "tests/items/MediaTestSupport.h"

namespace {

// A test stores a file item, makes a view for its id and then drives it from two sides: clicks on
// its links, and file events fired as the file logic would fire them. Results are read from the
// view's controls, the stored item, the recorded manager calls, the reports and the message boxes.
// Dialog and box answers are queued before the click or event that needs them.
class FileViewTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    // A download is refused while the user is offline, so the tests start online.
    Util::Contact::Directory::SetStatus(Util::Contact::GetSelfUin(), Util::Contact::kContactStatusOnline);
    // The hook reads the member when it is called, so a test can change freeSpace_ after the view
    // has been made.
    Util::FS::SetDiskFreeSpaceHook([this](const CKWStringW&) { return freeSpace_; });
    store_ = GetCollectDataCenter();
    ASSERT_TRUE(store_);
  }
  void TearDown() override {
    Util::Contact::Directory::Clear();
    MediaFixture::TearDown();
  }
  // A file item in the store; the view gets its translated tree.
  DWORD StoreFile(const std::u16string& name, UINT64 size) {
    CKWComPtr<IKWData> item = NewTree();
    item->SetDWord("dwItemType", ItemType_File);
    CKWComPtr<IKWData> content;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetString("strFileName", name.c_str());
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_File, item, FALSE));
    name_ = name;
    size_ = size;
    return item->GetDWord(ItemKey::dwId);
  }
  // The id does not select the name and size: these are those of the latest StoreFile. A view must
  // therefore be made before another file is stored.
  CKWComPtr<IKWData> Translated(DWORD lid) {
    CKWComPtr<IKWData> d = NewTree();
    d->SetDWord("dwId", lid);
    d->SetString("name", name_.c_str());
    d->SetUin64("size", size_);
    return d;
  }
  CKWComPtr<IKWFileView> MakeView(DWORD lid) {
    auto view = Make<IKWFileView>(Translated(lid), 500, 300);
    // The name is the first part of the paths used for clicks and visibility, such as
    // "view/Progress".
    if (view) view->SetName(u"view");
    return view;
  }
  // Gives null when the item or its content is missing, so a test that cannot be sure checks it
  // first.
  CKWComPtr<IKWData> StoredContent(DWORD lid) {
    CKWComPtr<IKWData> item, content;
    store_->GetItemData(lid, &item);
    if (item) item->GetData(ItemKey::Content, &content);
    return content;
  }
  // Changes the path inside the content, then puts the content back into the item and the item
  // back into the store. It sends no event, so a view learns of the file when it is made or at its
  // next event.
  void SetStoredLocalPath(DWORD lid, const std::string& path) {
    CKWComPtr<IKWData> item, content;
    store_->GetItemData(lid, &item);
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetString("strLocalFilePath", CKWStringW::FromUtf8(path).c_str());
    item->SetData(ItemKey::Content, content);
    store_->SetItemData(lid, item);
  }
  // Speed is in bytes and percent is the position of the bar. Both may be left out for states that
  // do not show them.
  static void Event(DWORD lid, int state, int result, DWORD speed = 0, DWORD percent = 0) {
    FireTrovaryFileEvent(u"OnFileDownLoadEvent(dwLocalID, state, result, speed, percent)",
                         [&](ITrovaryFileEvents* l) { l->OnFileDownLoadEvent(lid, state, result, speed, percent); });
  }
  static std::u16string Text(IPWFrame* view, const char16_t* name) {
    CKWComPtr<IPWStatic> s;
    CKWStringW text;
    if (FindChildStatic(view, name, &s)) s->GetStaticText(&text);
    return text.str();
  }
  // Paths start at the host and not at the view, hence the leading "view/".
  bool Visible(const std::u16string& path) { return PWDriver(host_.As<IPWElement>()).IsVisible(path); }
  // A bar that is not found reads as 0, so the tests compare with positions above zero.
  DWORD ProgressPos(IPWFrame* view) {
    CKWComPtr<IPWProgress> p;
    DWORD pos = 0;
    if (FindChildProgress(view, u"Progress", &p)) p->GetProgressPos(&pos);
    return pos;
  }
  // Takes the first argument of the recorded reports, in the order they were sent, so a test can
  // check the order of clicks too.
  std::vector<std::u16string> Reports() const {
    std::vector<std::u16string> out;
    for (const KWRecordedEvent& e : events_->Named("OnReport")) out.push_back(e.Text(0));
    return out;
  }
  bool Click(const std::u16string& path) { return PWDriver(host_.As<IPWElement>()).Click(path); }
  // Creates the folder but not the file: the result is a place to save to.
  std::string Target(const std::string& name) {
    std::filesystem::create_directories(client().PathIn("downloads"));
    return client().PathIn("downloads/" + name);
  }

  CKWCollectDataCenter* store_ = nullptr;
  // 1 << 40 bytes is 1 TB, more than the files in these tests need; a test about missing room
  // lowers it.
  UINT64 freeSpace_ = 1ull << 40;
  std::u16string name_;
  UINT64 size_ = 0;
};

TEST_F(FileViewTest, TheDownloadStoresThePathAndAsksTheFileLogicForTheFile) {
  const DWORD lid = StoreFile(u"report.pdf", 4096);
  auto view = MakeView(lid);
  ASSERT_TRUE(view);
  EXPECT_EQ(u"Trovary_FileDoDownLoad", Text(view, u"DownLoadButton"));
  EXPECT_EQ(u"report.pdf", Text(view, u"FileName"));
  EXPECT_EQ(u"4.00KB", Text(view, u"FileSize"));
  EXPECT_FALSE(Visible(u"view/Progress"));
  EXPECT_EQ(1u, mgr_->Count("QueryFileDownload")) << "the view starts from the download's state";

  const std::string target = Target("report.pdf");
  // The dialog opens during the click, so its answer has to be waiting already.
  Util::Shell::PushFileDialogAnswer(IDOK, {CKWStringW::FromUtf8(target).str()});
  ASSERT_TRUE(Click(u"view/DownLoadButton"));
  EXPECT_EQ(std::vector<std::u16string>{u"0X8004D24"}, Reports());
  auto dialogs = Util::Shell::GetFileDialogLog();
  ASSERT_EQ(1u, dialogs.size());
  EXPECT_EQ(u"report.pdf", dialogs[0].fileName);
  // The first filter is built from the file's own extension, followed by the one for all files.
  EXPECT_EQ(u"pdf Files(*.pdf)|*.pdf|All Files(*.*)|*.*||", dialogs[0].filter);
  EXPECT_EQ(0x88802Eu, dialogs[0].flags);
  ASSERT_TRUE(StoredContent(lid));
  // The chosen path must be kept in the item, because the request to the file logic is checked by
  // id and kind alone.
  EXPECT_EQ(CKWStringW::FromUtf8(target), StoredContent(lid)->GetString("strDownloaFilePath"));
  ASSERT_EQ(1u, mgr_->Count("InitDownLoadFile"));
  EXPECT_EQ(lid, mgr_->Named("InitDownLoadFile")[0].lid);
  EXPECT_EQ(0u, mgr_->Named("InitDownLoadFile")[0].kind) << "the file itself";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FileViewTest, TheDownloadLinkIsPaintedInTheLinkStyleAndTheNameInBlack) {
  auto view = MakeView(StoreFile(u"report.pdf", 4096));
  ASSERT_TRUE(view);
  std::map<std::u16string, DWORD> colours;
  for (const PWDrawCall& call : PWDriver(host_.As<IPWElement>()).Paint())
    if (call.kind == kPWDrawText) colours[call.element] = call.argb;
  EXPECT_EQ(colours[u"DownLoadButton"], 0xFF2786E4u);
  EXPECT_EQ(colours[u"FileName"], 0xFF000000u);
}

TEST_F(FileViewTest, TheFileEventsShowWaitingTheBarAndTheDownloadedTip) {
  const DWORD lid = StoreFile(u"report.pdf", 4096);
  auto view = MakeView(lid);
  Event(lid, eFileDownLoad_Waite, eResult_Suc);
  EXPECT_EQ(u"Trovary_FileDownLoadCancel", Text(view, u"DownLoadButton"));
  EXPECT_EQ(u"Trovary_FileWaite", Text(view, u"FileDownloadTip"));
  EXPECT_TRUE(Visible(u"view/Progress"));
  EXPECT_TRUE(Visible(u"view/FileDownloadTip"));

  Event(lid, eFileDownLoad_Ing, eResult_Suc, 2048, 50);
  EXPECT_EQ(50u, ProgressPos(view));
  EXPECT_EQ(u"loading at 2.00KB", Text(view, u"FileDownloadTip"));
  // The event goes out to the view as well, but carries a neighbouring id, so the bar must stay at
  // 50 and not jump to 90.
  Event(lid + 1, eFileDownLoad_Ing, eResult_Suc, 1, 90);
  EXPECT_EQ(50u, ProgressPos(view)) << "another item's download";

  // The path is stored before the completion event, so the item already has its file when the view
  // handles it.
  SetStoredLocalPath(lid, WriteFile("downloads/report.pdf", "pdf"));
  Event(lid, eFileDownLoad_Complete, eResult_Suc);
  EXPECT_EQ(u"Trovary_FileDoDownLoad", Text(view, u"DownLoadButton"));
  EXPECT_FALSE(Visible(u"view/Progress"));
  EXPECT_EQ(u"Trovary_FileDownloaded", Text(view, u"StatusStatic"));
  EXPECT_TRUE(Visible(u"view/OpenFileButton"));
}

TEST_F(FileViewTest, AProgressAfterIdleSwitchesTheLinkOnceAndASecondOnlyMovesTheBar) {
  const DWORD lid = StoreFile(u"a.zip", 10);
  auto view = MakeView(lid);
  // No waiting event comes first here, so the progress event itself has to switch the link to
  // cancel and show the bar.
  Event(lid, eFileDownLoad_Ing, eResult_Suc, 0, 10);
  EXPECT_EQ(u"Trovary_FileDownLoadCancel", Text(view, u"DownLoadButton"));
  EXPECT_TRUE(Visible(u"view/Progress"));
  CKWComPtr<IPWStatic> link;
  FindChildStatic(view, u"DownLoadButton", &link);
  // A text the view would never set. If the second progress event wrote the link again, the marker
  // would be gone.
  link->SetStaticText(u"marker");
  Event(lid, eFileDownLoad_Ing, eResult_Suc, 0, 20);
  EXPECT_EQ(u"marker", Text(view, u"DownLoadButton"));
  EXPECT_EQ(20u, ProgressPos(view));
}

TEST_F(FileViewTest, AClickWhileWaitingCancelsAndAFailureResetsTheView) {
  const DWORD lid = StoreFile(u"a.zip", 10);
  auto view = MakeView(lid);
  Event(lid, eFileDownLoad_Waite, eResult_Suc);
  // The same link means cancel while a download is waiting. No dialog opens and no report is sent,
  // since those belong to starting a download.
  ASSERT_TRUE(Click(u"view/DownLoadButton"));
  ASSERT_EQ(1u, mgr_->Count("CancelFileDownload"));
  EXPECT_EQ(lid, mgr_->Named("CancelFileDownload")[0].lid);
  EXPECT_TRUE(Util::Shell::GetFileDialogLog().empty());
  EXPECT_TRUE(Reports().empty());

  // The state still says the download is running; the failed result is what makes the view show
  // the error and go back to idle.
  Event(lid, eFileDownLoad_Ing, eResult_Failed);
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ(u"Trovary_DownLoadError", Boxes()[0].text);
  EXPECT_EQ(u"Trovary_WariningTip", Boxes()[0].caption);
  EXPECT_EQ(0x40u, Boxes()[0].style);
  EXPECT_EQ(u"Trovary_FileDoDownLoad", Text(view, u"DownLoadButton"));
  EXPECT_FALSE(Visible(u"view/Progress"));
  // The next click starts a new download.
  Util::Shell::PushFileDialogAnswer(IDOK, {CKWStringW::FromUtf8(Target("a.zip")).str()});
  ASSERT_TRUE(Click(u"view/DownLoadButton"));
  // One request in total shows that the failure really ended the cancel state: otherwise this
  // click would have cancelled again.
  EXPECT_EQ(1u, mgr_->Count("InitDownLoadFile"));
}

TEST_F(FileViewTest, ADownloadIsRefusedWithoutRoomOfflineOrWithoutAPath) {
  const DWORD lid = StoreFile(u"big.iso", 4ull << 30);
  auto view = MakeView(lid);
  // Free space equal to the size, 4 GB against 4 GB, is refused: there must be more room than the
  // file takes.
  freeSpace_ = 4ull << 30;  // room only for exactly the file
  Util::Shell::PushFileDialogAnswer(IDOK, {CKWStringW::FromUtf8(Target("big.iso")).str()});
  ASSERT_TRUE(Click(u"view/DownLoadButton"));
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ(u"no room on $DISK$", Boxes()[0].text) << "a path without a drive leaves the text as it is";
  EXPECT_EQ(0u, mgr_->Count("InitDownLoadFile"));
  // The room is checked after the dialog but before anything is stored, so the refused path leaves
  // no trace in the item.
  EXPECT_EQ(u"", StoredContent(lid)->GetString("strDownloaFilePath").str());

  // With 5 GB free the room is no longer in the way, so the cancelled dialog alone stops this
  // attempt.
  freeSpace_ = 5ull << 30;
  Util::Shell::PushFileDialogAnswer(IDCANCEL, {});
  ASSERT_TRUE(Click(u"view/DownLoadButton"));
  EXPECT_EQ(1u, Boxes().size()) << "a cancelled dialog shows nothing";

  // No dialog answer is queued, because the status is checked before the dialog. The log stays at
  // the two dialogs of the earlier clicks.
  Util::Contact::Directory::SetStatus(Util::Contact::GetSelfUin(), Util::Contact::kContactStatusOffline);
  ASSERT_TRUE(Click(u"view/DownLoadButton"));
  ASSERT_EQ(2u, Boxes().size());
  EXPECT_EQ(u"Trovary_DownLoadOfflineError", Boxes()[1].text);
  EXPECT_EQ(2u, Util::Shell::GetFileDialogLog().size()) << "no dialog while offline";
  EXPECT_EQ(0u, mgr_->Count("InitDownLoadFile"));
}

TEST_F(FileViewTest, TheLogicsNoRoomEventNamesTheDriveOfTheTargetAndResets) {
  const DWORD lid = StoreFile(u"a.zip", 10);
  auto view = MakeView(lid);
  CKWComPtr<IKWData> item, content;
  store_->GetItemData(lid, &item);
  item->GetOrCreateData(ItemKey::Content, &content);
  // A path with a drive letter, unlike the test's own disk paths, so that $DISK$ in the message
  // can be replaced by "D:" in quotes.
  content->SetString("strDownloaFilePath", u"D:\\files\\a.zip");
  item->SetData(ItemKey::Content, content);
  store_->SetItemData(lid, item);
  // Brings the view into the downloading state first, so that the reset below has something to
  // undo.
  Event(lid, eFileDownLoad_Ing, eResult_Suc, 0, 30);
  // The state is Complete but the result is a local failure, so this must not be taken for a
  // finished download.
  Event(lid, eFileDownLoad_Complete, eResult_Failed_Local);
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ(u"no room on \"D:\"", Boxes()[0].text);
  EXPECT_EQ(u"Trovary_FileDoDownLoad", Text(view, u"DownLoadButton"));
  EXPECT_FALSE(Visible(u"view/Progress"));
}

TEST_F(FileViewTest, OpeningAMissingFileShowsTheErrorAndResetsTheView) {
  const DWORD lid = StoreFile(u"a.txt", 3);
  const std::string local = WriteFile("downloads/a.txt", "abc");
  // Stored before the view is made, since the view looks for the file when it is created.
  SetStoredLocalPath(lid, local);
  auto view = MakeView(lid);
  ASSERT_TRUE(Visible(u"view/OpenFileButton")) << "a file on disk shows the tip from the start";

  ASSERT_TRUE(Click(u"view/OpenFileButton"));
  EXPECT_EQ(std::vector<std::u16string>{CKWStringW::FromUtf8(local).str()}, Util::Misc::File::GetOpenedFiles());
  ASSERT_TRUE(Click(u"view/OpenFileFolderButton"));
  auto shell = Util::Shell::GetShellExecuteLog();
  ASSERT_EQ(1u, shell.size());
  EXPECT_EQ(u"/e,/select,\"" + CKWStringW::FromUtf8(local).str() + u"\"", shell[0].parameters);
  EXPECT_EQ(u"explorer", shell[0].file);

  // The file goes while the item still names it, so the view finds out only at the click.
  std::filesystem::remove(local);
  ASSERT_TRUE(Click(u"view/OpenFileButton"));
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ(u"Trovary_FileFolderOpenError", Boxes()[0].text);
  // The default "x" tells an emptied path from a missing key: an empty result means the key is
  // still there with nothing in it.
  EXPECT_EQ(u"", StoredContent(lid)->GetString("strLocalFilePath", u"x").str());
  EXPECT_EQ(u"Trovary_FileDoDownLoad", Text(view, u"DownLoadButton"));
  EXPECT_FALSE(Visible(u"view/OpenFileButton"));
  // The open link reports both times, so the report does not depend on whether the file could be
  // opened.
  EXPECT_EQ((std::vector<std::u16string>{u"0X8004D25", u"0X8004D26", u"0X8004D25"}), Reports());

  // The next finished download shows the tip again, and its links work.
  SetStoredLocalPath(lid, WriteFile("downloads/a.txt", "abc"));
  Event(lid, eFileDownLoad_Complete, eResult_Suc);
  EXPECT_TRUE(Visible(u"view/OpenFileButton"));
  ASSERT_TRUE(Click(u"view/OpenFileFolderButton"));
  EXPECT_EQ(2u, Util::Shell::GetShellExecuteLog().size());
  EXPECT_EQ(u"0X8004D26", Reports().back());
}

TEST_F(FileViewTest, NamesAboveTwentyNineCharactersAreShortenedAndTheTipHoldsTheWholeName) {
  // The view has room for 29 characters where the file row stops at 23, so the limit is tested on
  // both sides again.
  const std::u16string name29 = u"abcdefghijklmnopqrstuvwxy.txt";
  ASSERT_EQ(29u, name29.size());
  // Storing and making the view in one expression keeps the fixture's name in step with the view;
  // the second view does the same with name30.
  auto view = MakeView(StoreFile(name29, 1));
  EXPECT_EQ(name29, Text(view, u"FileName"));
  const std::u16string name30 = u"abcdefghijklmnopqrstuvwxyz.txt";
  auto second = MakeView(StoreFile(name30, 1));
  CKWStringW shortened;
  ShortenFileName(shortened, CKWStringW(name30), 29);
  EXPECT_EQ(shortened.str(), Text(second, u"FileName"));
  CKWComPtr<IPWElement> name;
  second->FindChild(u"FileName", &name);
  CKWStringW tip;
  // The shortened line loses part of the name, so the tip is where the user can still read all of
  // it.
  ASSERT_EQ(S_OK, name.As<IPWFrame>()->GetAttribute("tip", &tip));
  EXPECT_EQ(name30, tip.str());
}

TEST_F(FileViewTest, APictureShowsItsThumbnailOnceTheFileLogicHasIt) {
  const DWORD lid = StoreFile(u"photo.png", 5);
  auto view = MakeView(lid);
  CKWComPtr<IPWImage> icon;
  ASSERT_TRUE(FindChildImage(view, u"FileIcon", &icon));
  CKWStringW shown;
  icon->GetImage(&shown);
  EXPECT_EQ(u"sysres:FileIcon\\png_70.png", shown.str()) << "the client's icon at size 70";
  const CKWStringW thumb = CKWStringW::FromUtf8(WriteFile("thumbs/p.png", "png"));
  // The picture exists on disk, but the event is for another id, so the icon must not change.
  FireTrovaryFileEvent(u"OnFileThumbnailsDownload(dwLocalID, bsPath)",
                       [&](ITrovaryFileEvents* l) { l->OnFileThumbnailsDownload(lid + 1, thumb.c_str()); });
  icon->GetImage(&shown);
  EXPECT_EQ(u"sysres:FileIcon\\png_70.png", shown.str());
  FireTrovaryFileEvent(u"OnFileThumbnailsDownload(dwLocalID, bsPath)",
                       [&](ITrovaryFileEvents* l) { l->OnFileThumbnailsDownload(lid, thumb.c_str()); });
  icon->GetImage(&shown);
  EXPECT_EQ(u"OSRoot:" + thumb.str(), shown.str());

  // A view made when the thumbnail is on disk shows it at once.
  CKWComPtr<IKWData> data = Translated(lid);
  // The path comes with the data this time, and no event is fired for the second view.
  data->SetString("FileThumbnailPath", thumb.c_str());
  auto second = Make<IKWFileView>(data, 500, 300);
  CKWComPtr<IPWImage> secondIcon;
  ASSERT_TRUE(FindChildImage(second, u"FileIcon", &secondIcon));
  secondIcon->GetImage(&shown);
  EXPECT_EQ(u"OSRoot:" + thumb.str(), shown.str());
}

TEST_F(FileViewTest, TheClosingQuestionIsAskedForItsOwnFileOnly) {
  const DWORD lid = StoreFile(u"a.zip", 10);
  auto view = MakeView(lid);
  BOOL close = FALSE;
  // The box is answered during the event, so the answer is queued first. Yes must turn the FALSE
  // of the caller into TRUE.
  Util::PW::PushMsgBoxAnswer(IDYES);
  FireTrovaryFileEvent(u"OnCheckMsgBoxMainWndClosed(dwLocalId, &bClose)",
                       [&](ITrovaryFileEvents* l) { l->OnCheckMsgBoxMainWndClosed(lid, &close); });
  EXPECT_TRUE(close);
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ(u"Trovary_CloseFileDownload", Boxes()[0].text);
  EXPECT_EQ(0x44u, Boxes()[0].style);
  // Starting from TRUE shows that No actively writes FALSE and does not just leave the value
  // alone.
  close = TRUE;
  Util::PW::PushMsgBoxAnswer(IDNO);
  FireTrovaryFileEvent(u"OnCheckMsgBoxMainWndClosed(dwLocalId, &bClose)",
                       [&](ITrovaryFileEvents* l) { l->OnCheckMsgBoxMainWndClosed(lid, &close); });
  EXPECT_FALSE(close);
  // No answer is queued for this one: for another file's id the view must not open a box, and the
  // count stays at two.
  FireTrovaryFileEvent(u"OnCheckMsgBoxMainWndClosed(dwLocalId, &bClose)",
                       [&](ITrovaryFileEvents* l) { l->OnCheckMsgBoxMainWndClosed(lid + 1, &close); });
  EXPECT_EQ(2u, Boxes().size());
  // The tree has none of the keys a file uses, and the view must still accept it.
  CKWComPtr<IKWData> more = NewTree();
  more->SetString("extra", u"x");
  EXPECT_EQ(S_OK, view->SetContent(more));
}

}  // namespace
