// The file logic and the window: thumbnails of file items are fetched one at a time into the
// thumbnail folder under the digest of their file id; closing the window or deleting an item
// ends the downloads it concerns; the result tip; and the manager's file operations reaching the
// real file logic.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/basalt/KWHash.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "logic/TrovaryMgr.h"
#include "public/ITrovaryLogicProvider.h"
#include "testing/module/RecordingTipsMgr.h"
#include "tests/logic/test_logic4file_fixture.h"

namespace {

using namespace filetest;

// Drives a started file logic object through its own interface, fired window events and the
// manager. A download first applies to the loopback collection server, then runs on either the
// scripted engine, where the test itself sends sizes and bytes, or the real one, which fetches
// from the loopback transfer address. Replies are handled while the loop is pumped, so a test
// starts something, pumps until an event, report or queue count shows the step done, then checks
// events and disk. Tests that download pick their engine before the first start.
class Logic4FileEventsTest : public FileLogicTest {
 protected:
  // The thumbnail file of a file id, computed here from its definition.
  std::string ThumbnailFile(const std::u16string& fid) const {
    // The digest covers the UTF-16 text as little-endian bytes without a terminator: 'f' (0x0066)
    // becomes 66 00, so u"fid-2" hashes ten bytes. Hashing the UTF-8 form would give another name.
    std::string bytes;
    for (char16_t u : fid) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    BYTE digest[16];
    Md5HashBuffer(digest, bytes.data(), bytes.size());
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (BYTE b : digest) {
      hex.push_back(kHex[b >> 4]);
      hex.push_back(kHex[b & 0xF]);
    }
    // Nothing of the id's own text is in the name. This is the finished file; the engine is given
    // the same path with ".zpt" added.
    return ThumbnailFolder() + "\\" + hex;
  }
  std::string ThumbnailFolder() const {
    return Util::Sys::GetGlobalDataUsersDir().ToUtf8() + std::to_string(KWTestClient::kSelfUin) +
           "\\image\\PicFileThumbnails";
  }
  // The plain path of a path with backslashes, as the machine names it.
  static std::string OnDisk(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  // Applies for the item's thumbnail and pumps until its reply was handled (`handled`).
  void ApplyThumbnail(DWORD lid, const std::function<bool()>& handled) {
    // The second argument 1 asks for the thumbnail, 0 for the file itself. A failing ASSERT here
    // leaves just this helper, and the calling test goes on.
    ASSERT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 1));
    ASSERT_TRUE(PumpUntil(handled));
  }
  // Starts item downloads of `count` stored items (scripted engine); their local ids.
  std::vector<DWORD> RunningDownloads(int count) {
    std::vector<DWORD> lids;
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      const DWORD lid = StoreFileItem("c" + n, "f" + n, "f" + n + ".bin", 4, DownloadPath("f" + n + ".bin"));
      // Each start is awaited by its first new event before the next, so the ids keep the order of
      // starting: with five items the first four run and lids[4] waits. The checks are EXPECT
      // because ASSERT cannot be used in a function that returns a value.
      const size_t before = FileEvents(lid).size();
      EXPECT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 0));
      EXPECT_TRUE(PumpUntil([&] { return FileEvents(lid).size() > before; }));
      lids.push_back(lid);
    }
    return lids;
  }
  // The window is about to close; what the listeners answered.
  BOOL CloseWindow(BOOL fileItemShown) {
    // TRUE is the starting answer, so a listener has to write FALSE to hold the window open. The
    // value is read as soon as the event call returns, so the listener must answer within the
    // call.
    BOOL closed = TRUE;
    FireTrovaryFileEvent(u"OnMainWndClosed(bFileItemShow, &bClosed)",
                         [&](ITrovaryFileEvents* l) { l->OnMainWndClosed(fileItemShown, &closed); });
    return closed;
  }
};

TEST_F(Logic4FileEventsTest, ThumbnailsComeOneAtATimeIntoTheFolderUnderTheDigestOfTheirFileId) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  EXPECT_EQ(ThumbnailFolder(), File().ThumbnailFolder().ToUtf8());
  EXPECT_TRUE(std::filesystem::is_directory(OnDisk(ThumbnailFolder())));
  const DWORD first = StoreFileItem("c1", "../../fid-1", "a.png", 4, "");
  const DWORD second = StoreFileItem("c2", "fid-2", "b.png", 4, "");
  ApplyThumbnail(first, [&] { return File().HasCurrentThumbnail(); });
  ApplyThumbnail(second, [&] { return File().ThumbnailWaitingCount() == 1; });

  const std::vector<KWDecodedCommand> sent = protocol_.Commands();
  // Both items have already applied for their address; it is the transfer that is held back to one
  // at a time.
  ASSERT_EQ(2u, sent.size());
  EXPECT_TRUE(sent[0].body.reqmsg_body().applydownloadfilemsgreq_body().request_snapshot());
  ASSERT_EQ(1u, engine.StartCount()) << "one thumbnail at a time";
  EXPECT_EQ(1u, File().ThumbnailWaitingCount());
  const KWScriptedTask task = engine.LastTask();
  const std::string firstPath = ThumbnailFile(u"../../fid-1");
  EXPECT_EQ(firstPath + ".zpt", task.FileName().ToUtf8()) << "a file id cannot lead out of the folder";
  const std::string url = task.Url().ToUtf8();
  EXPECT_EQ("&size=128*128", url.substr(url.size() - 13));
  EXPECT_NE(std::string::npos, url.find("/pdm_handler/" + PathSegment("snap-../../fid-1") + "/a.png?cn=4&cv=0"));

  // A thumbnail's progress is not wanted and changes nothing.
  engine.SendProgress(task.id, 500, 100);
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(FileEvents(first).empty());

  ASSERT_TRUE(engine.Deliver(task.id, "abcd"));
  ASSERT_TRUE(PumpUntil([&] { return events_->Count("OnFileThumbnailsDownload") == 1; }));
  const KWRecordedEvent shown = events_->Named("OnFileThumbnailsDownload")[0];
  EXPECT_EQ(first, shown.Number(0));
  EXPECT_EQ(firstPath, CKWStringW(shown.Text(1)).ToUtf8());
  EXPECT_EQ(firstPath, ContentText(first, ItemKey::strPicFileThumbnailPath));
  EXPECT_EQ(1u, Reports(u"0X8004DB5"));
  ASSERT_EQ(2u, engine.StartCount()) << "the next one started";
  EXPECT_EQ(ThumbnailFile(u"fid-2") + ".zpt", engine.LastTask().FileName().ToUtf8());

  // One that fails (not the size it announced) is dropped without an event.
  engine.SendSize(engine.LastTask().id, 4);
  ASSERT_TRUE(engine.Deliver(engine.LastTask().id, "too long"));
  // No event marks the failure, so the wait is for the 0X8004DB6 report.
  ASSERT_TRUE(PumpUntil([&] { return Reports(u"0X8004DB6") == 1; }));
  EXPECT_EQ(1u, events_->Count("OnFileThumbnailsDownload"));
  EXPECT_TRUE(ContentText(second, ItemKey::strPicFileThumbnailPath).empty());
  EXPECT_FALSE(File().HasCurrentThumbnail());
  EXPECT_TRUE(FileEvents(first).empty() && FileEvents(second).empty()) << "thumbnails are not item downloads";
}

// Goes the whole way with the real engine: apply, HTTP fetch, file on disk. The file and its
// thumbnail hold different bytes, so reading "tiny" proves the snapshot address was used.
TEST_F(Logic4FileEventsTest, AThumbnailArrivesOnDiskOverTheTransferServers) {
  UseRealEngine();
  PutServerFile("fid-t", "photo.jpg", "the photo", "tiny");
  const DWORD lid = StoreFileItem("ct", "fid-t", "photo.jpg", 4, "");
  ASSERT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 1));
  ASSERT_TRUE(PumpUntil([&] { return events_->Count("OnFileThumbnailsDownload") == 1; }));
  EXPECT_EQ("tiny", ReadFile(OnDisk(ThumbnailFile(u"fid-t"))));
  const std::vector<KWServerRequest> gets =
      server_.RequestsTo("/pdm_handler/" + PathSegment("snap-fid-t") + "/photo.jpg");
  ASSERT_EQ(1u, gets.size());
  EXPECT_EQ("cn=4&cv=0&size=128*128", gets[0].query);
  ExpectNoRecordCookieInLog();
}

// The stored record says 27 bytes, the length of the whole photo, while the thumbnail has 5. A
// check against the record's size would reject a good thumbnail.
TEST_F(Logic4FileEventsTest, AThumbnailOverPlainHttpIsCheckedAgainstItsOwnSizeNotTheFiles) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  engine.FailStarts(1);  // the engine refuses: the thumbnail comes over HTTP
  PutServerFile("fid-h", "photo.jpg", "the whole photo, far larger", "thumb");
  const DWORD lid = StoreFileItem("ch", "fid-h", "photo.jpg", 27, "");
  ASSERT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 1));
  // Waiting for either report ends the wait on success and failure alike, so a wrong size check
  // fails on the next line with its message instead of in the wait.
  ASSERT_TRUE(PumpUntil([&] { return Reports(u"0X8004DB5") + Reports(u"0X8004DB6") == 1; }));
  EXPECT_EQ(1u, Reports(u"0X8004DB5")) << "the thumbnail was measured against the whole file";
  EXPECT_EQ("thumb", ReadFile(OnDisk(ThumbnailFile(u"fid-h"))));
  EXPECT_EQ(1u, events_->Count("OnFileThumbnailsDownload"));
}

// Takes one set of downloads through three answers: file item hidden, user refuses, user agrees.
// The first two must leave all four transfers running for the third to end.
TEST_F(Logic4FileEventsTest, ClosingTheWindowWithDownloadsRunningAsksTheUser) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  EXPECT_TRUE(CloseWindow(TRUE)) << "nothing runs: the window may close";

  const std::vector<DWORD> lids = RunningDownloads(5);
  ASSERT_EQ(4u, File().ItemDownloadingCount());
  events_->Clear();
  // A hidden file item does not let the window close; the running downloads still answer FALSE,
  // just without a question.
  EXPECT_FALSE(CloseWindow(FALSE));
  EXPECT_EQ(0u, events_->Count("OnCheckMsgBoxMainWndClosed")) << "the file item is hidden: nobody is asked";

  // The user keeps the window open.
  events_->Journal().SetOutValue("OnCheckMsgBoxMainWndClosed", FALSE);
  EXPECT_FALSE(CloseWindow(TRUE));
  ASSERT_EQ(1u, events_->Count("OnCheckMsgBoxMainWndClosed"));
  EXPECT_EQ(lids[0], events_->Named("OnCheckMsgBoxMainWndClosed")[0].Number(0));
  ASSERT_EQ(1u, events_->Count("OnCallItemSelected"));
  EXPECT_EQ(lids[0], events_->Named("OnCallItemSelected")[0].Number(0));
  EXPECT_EQ(4u, File().ItemDownloadingCount());

  // The user lets it close: every download ends; partial files go, finished files stay.
  const std::string first = DownloadPath("f1.bin");
  WriteFile(first, "keep");
  WriteFile(first + ".zpt", "part");
  events_->Clear();
  events_->Journal().SetOutValue("OnCheckMsgBoxMainWndClosed", TRUE);
  EXPECT_TRUE(CloseWindow(TRUE));
  EXPECT_EQ(0u, File().ItemDownloadingCount());
  EXPECT_EQ(0u, File().ItemWaitingCount());
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ((FileEvent{lids[i], eFileDownLoad_Free, eResult_Suc, 0, 0}), FileEvents(lids[i]).back());
  EXPECT_TRUE(FileEvents(lids[4]).empty()) << "the waiting one goes without an event";
  // Four stops for five items: the waiting one has no engine task to stop.
  EXPECT_EQ(4u, engine.StoppedIds().size());
  EXPECT_EQ("keep", ReadFile(first));
  EXPECT_FALSE(std::filesystem::exists(first + ".zpt"));
}

// The question is also an action: when downloads exist, the listener answers TRUE and has ended
// them by the time the call returns. Starting at TRUE shows that the idle answer FALSE is really
// written.
TEST_F(Logic4FileEventsTest, TheWindowAsksWhetherDownloadsMustBeCancelled) {
  UseScriptedEngine();
  BOOL need = TRUE;
  FireTrovaryFileEvent(u"OnBeNeedCancelFileDownLoad(&bNeed)",
                       [&](ITrovaryFileEvents* l) { l->OnBeNeedCancelFileDownLoad(&need); });
  EXPECT_FALSE(need);

  const std::vector<DWORD> lids = RunningDownloads(2);
  FireTrovaryFileEvent(u"OnBeNeedCancelFileDownLoad(&bNeed)",
                       [&](ITrovaryFileEvents* l) { l->OnBeNeedCancelFileDownLoad(&need); });
  EXPECT_TRUE(need);
  EXPECT_EQ(0u, File().ItemDownloadingCount());
  EXPECT_EQ((FileEvent{lids[1], eFileDownLoad_Free, eResult_Suc, 0, 0}), FileEvents(lids[1]).back());
}

TEST_F(Logic4FileEventsTest, ADeletedItemsDownloadStopsWhetherRunningOrWaiting) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  const std::vector<DWORD> lids = RunningDownloads(5);
  // The waiting item goes first, while all four places are taken. Deleting lids[0] first could let
  // lids[4] move up and start, and the waiting case would go untested.
  for (DWORD lid : {lids[4], lids[0]}) {
    SCOPED_TRACE(lid);
    FireTrovaryFileEvent(u"OnItemDel(dwLocalID)", [&](ITrovaryFileEvents* l) { l->OnItemDel(lid); });
    // Unlike closing the window, deleting sends the Free event for a waiting item too.
    EXPECT_EQ((FileEvent{lid, eFileDownLoad_Free, eResult_Suc, 0, 0}), FileEvents(lid).back());
  }
  EXPECT_EQ(1u, engine.StoppedIds().size());
  EXPECT_EQ(3u, File().ItemDownloadingCount());
  EXPECT_EQ(0u, File().ItemWaitingCount());
  // An item that has nothing running is simply not found.
  FireTrovaryFileEvent(u"OnItemDel(dwLocalID)", [&](ITrovaryFileEvents* l) { l->OnItemDel(999); });
  EXPECT_TRUE(client().HasLogLine("但下载和待下载队列里都木有它"));
}

// The recorder is installed before the events are fired, so the calls can be read back. The flag
// chooses the icon: TRUE gives suc_icon.png, FALSE fail_icon.png.
TEST_F(Logic4FileEventsTest, TheResultTipShowsTheIconOfTheOutcome) {
  RecordingTipsMgr tips;
  tips.Install();
  FireTrovaryFileEvent(u"ShowResultTip(bSuccess, strText, x, y)",
                       [&](ITrovaryFileEvents* l) { l->ShowResultTip(TRUE, u"saved", 10, 20); });
  FireTrovaryFileEvent(u"ShowResultTip(bSuccess, strText, x, y)",
                       [&](ITrovaryFileEvents* l) { l->ShowResultTip(FALSE, u"not saved", 1, 2); });
  ASSERT_EQ(2u, tips.Calls().size());
  EXPECT_EQ(10, tips.Calls()[0].x);
  EXPECT_EQ(20, tips.Calls()[0].y);
  EXPECT_EQ(u"saved", tips.Calls()[0].text);
  EXPECT_EQ((GetResPathPrefix() + u"Misc\\Trovary\\suc_icon.png").str(), tips.Calls()[0].icon);
  EXPECT_EQ((GetResPathPrefix() + u"Misc\\Trovary\\fail_icon.png").str(), tips.Calls()[1].icon);
}

TEST_F(Logic4FileEventsTest, TheManagersFileOperationsReachTheFileLogic) {
  UseRealEngine();
  const std::string bytes(1200, 'm');
  PutServerFile("fid-m", "minutes.txt", bytes);
  const DWORD lid = StoreFileItem("fcid-m", "fid-m", "minutes.txt", bytes.size(), DownloadPath("minutes.txt"));

  // The manager reaches the file logic through this registered extension, so it is in place before
  // the manager is created and initialised.
  ASSERT_TRUE(CoreRegisterExtension(KW_IID(ITrovaryLogicProvider), logic_.As<IKWExtension>().get()));
  CKWComPtr<ITrovaryMgr> mgr;
  ASSERT_TRUE(CoreCreateObject(KW_CLSID(CTrovaryMgr), &mgr));
  ASSERT_EQ(S_OK, mgr.As<IKWModuleObject>()->Init());

  EXPECT_EQ(S_OK, mgr->InitDownLoadFile(lid, 0));
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<FileEvent> events = FileEvents(lid);
    return !events.empty() && events.back().state == eFileDownLoad_Complete;
  }));
  EXPECT_EQ(bytes, ReadFile(DownloadPath("minutes.txt")));
  DWORD state = 0, percent = 9, speed = 9;
  EXPECT_EQ(S_OK, mgr->QueryFileDownload(lid, &state, &percent, &speed));
  EXPECT_EQ(static_cast<DWORD>(eFileDownLoad_Complete), state);
  EXPECT_EQ(E_FAIL, mgr->CancelFileDownload(lid)) << "nothing runs any more";

  KWCallbackProbe probe;
  DWORD cookie = 0;
  EXPECT_EQ(S_OK, mgr->DownloadCollectionFile(CallerRecord("fcid-m", "fid-m", "minutes.txt", bytes.size()),
                                              CKWStringW::FromUtf8(DownloadPath("copy.txt")), probe.callback, &cookie));
  EXPECT_EQ(1u, cookie);
  // The loop has not been pumped since the call, so the apply reply is still unhandled. The first
  // stop uses the cookie up, and the second one finds nothing.
  EXPECT_EQ(S_OK, mgr->StopFileDownload(cookie)) << "stopped while applied for";
  EXPECT_EQ(E_FAIL, mgr->StopFileDownload(cookie));

  // The manager is shut down and released before the extension it uses is taken away. The last
  // pump handles what the stopped download left in the loop; the file logic itself goes in
  // TearDown.
  mgr.As<IKWModuleObject>()->Uninit();
  mgr = nullptr;
  CoreUnregisterExtension(KW_IID(ITrovaryLogicProvider), logic_.As<IKWExtension>().get());
  client().RunLoopsUntilIdle();
}

}  // namespace
