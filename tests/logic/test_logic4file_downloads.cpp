// Downloads of collected files: an item's file goes apply (20014) -> transfer-server address ->
// file on disk; four item downloads run and the others wait, smallest local id first; progress,
// ends, cancels and queries; cookie downloads of another window's records with their own lists
// and stop; the failures of the apply; destinations that could lead elsewhere are refused, and
// the transfer servers' cookie never reaches the log.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/basalt/KWFileUtil.h"
#include "tests/logic/test_logic4file_fixture.h"

namespace {

using namespace filetest;

// Usage reports of file downloads by result (0 done, 1 refused, 2 failed, 3 record gone).
constexpr char16_t kUsageDone[] = u"0x80055F3";
constexpr char16_t kUsageRefused[] = u"0x80055F5";
constexpr char16_t kUsageFailed[] = u"0x80055F4";
constexpr char16_t kUsageRecordGone[] = u"0x80055F6";

// The helpers cover both kinds of download. An item download is followed by the events recorded
// for its local id, a cookie download by its callback and by the sizes of the logic's lists.
class Logic4FileDownloadTest : public FileLogicTest {
 protected:
  // Applies for the item's file and pumps until the reply was handled (an event was raised).
  void ApplyAndWait(DWORD lid) {
    // The wait ends with the first new event of this item, whether it tells of a start, a place in
    // the queue or a failure. An apply that raises no event would wait in vain, so tests of those
    // call InitDownLoadFile directly.
    const size_t before = FileEvents(lid).size();
    ASSERT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 0));
    ASSERT_TRUE(PumpUntil([&] { return FileEvents(lid).size() > before; }));
  }
  // Complete is also the state of a download that failed; the event's result tells the two apart,
  // so true here means ended, not arrived.
  bool Ended(DWORD lid) const {
    for (const FileEvent& e : FileEvents(lid))
      if (e.state == eFileDownLoad_Complete) return true;
    return false;
  }
  // Stored items "f<n>.bin" of 4 bytes for n = 1..count; their local ids.
  std::vector<DWORD> StoreItems(int count) {
    std::vector<DWORD> lids;
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      // The size of 4 matters to the scripted engine's deliveries: "abcd" fits it, while "too
      // long" has 8 bytes and makes the download fail.
      lids.push_back(StoreFileItem("c" + n, "f" + n, "f" + n + ".bin", 4, DownloadPath("f" + n + ".bin")));
    }
    return lids;
  }
  struct Query {
    // The call has to overwrite these. An out parameter it leaves alone shows up as 99 in the
    // comparison.
    DWORD state = 99, percent = 99, speed = 99;
    bool operator==(const Query&) const = default;
  };
  Query QueryState(DWORD lid) {
    Query q;
    EXPECT_EQ(S_OK, FileLogic()->QueryDownloadState(lid, &q.state, &q.percent, &q.speed));
    return q;
  }
  // The op-error records of file downloads: (error type, code).
  std::vector<std::pair<DWORD, DWORD>> DownloadOpErrors() {
    // Reports that could not be decoded and those of other operations are passed over, so a test
    // may compare the whole list.
    std::vector<std::pair<DWORD, DWORD>> out;
    for (const KWOpReportRecord& r : OpReports())
      if (r.decoded && r.decoded->GetByte("cOpType") == 18)
        out.emplace_back(r.decoded->GetByte("cErrType"), r.decoded->GetDWord("dwErrCode"));
    return out;
  }
  // The callback may run before this returns, as it does for requests refused on the spot. The
  // cookie stays 0 when the call gives none out.
  DWORD Download(IKWData* record, const std::string& destination, KWCallbackProbe& probe, HRESULT expected = S_OK) {
    DWORD cookie = 0;
    EXPECT_EQ(expected,
              FileLogic()->DownloadCollectionFile(record, CKWStringW::FromUtf8(destination), probe.callback, &cookie));
    return cookie;
  }
  // A cookie download that can never start: the caller hears it applied, then failed (never
  // nothing), and no list keeps it.
  void ExpectAppliedThenFailed(IKWData* record) {
    KWCallbackProbe probe;
    const DWORD cookie = Download(record, DownloadPath("k.bin"), probe);
    // The first call tells that the apply went through and hands over the cookie, the second that
    // the download failed. Both come through the same callback, so a caller must not take the
    // first S_OK for the end.
    ASSERT_TRUE(PumpUntil([&] { return probe.Calls().size() == 2; })) << "the caller waits for ever";
    EXPECT_EQ(S_OK, probe.Calls()[0].code);
    EXPECT_EQ(cookie, probe.Calls()[0].data->GetDWord("FileDownLoadCookie"));
    EXPECT_EQ(E_FAIL, probe.Calls()[1].code);
    EXPECT_EQ(2u, probe.Calls()[1].data->GetDWord("FileDownLoadErrType"));
    // The sum is 0 only if the download has left the applied, the waiting and the running list
    // alike.
    EXPECT_EQ(0u, File().ApplyCount() + File().CookieWaitingCount() + File().CookieDownloadingCount());
  }
};

TEST_F(Logic4FileDownloadTest, AnItemsFileGoesFromTheApplyToTheDiskAndIsRecorded) {
  UseRealEngine();
  std::string bytes(5000, '\0');
  // The letters repeat after 23 bytes, so byte 24 is 'b' and not 'a'. Blocks that are lost or put
  // in the wrong place then change the contents, which a file of equal bytes would hide.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  PutServerFile("fid-1", "report 1.pdf", bytes);
  const std::string destination = DownloadPath("report 1.pdf");
  const DWORD lid = StoreFileItem("fcid-1", "fid-1", "report 1.pdf", bytes.size(), destination);

  ASSERT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 0));
  ASSERT_TRUE(PumpUntil([&] { return Ended(lid); }));

  const std::vector<KWDecodedCommand> sent = protocol_.Commands();
  ASSERT_EQ(1u, sent.size());
  const auto& apply = sent[0].body.reqmsg_body().applydownloadfilemsgreq_body();
  EXPECT_EQ("fid-1", apply.file_info().fid());
  EXPECT_EQ("fcid-1", apply.cid());
  EXPECT_FALSE(apply.request_snapshot());

  // The name contains a blank, so the request is found under this path only if the blank came
  // through the address unharmed. A single request shows that the file was fetched once.
  const std::vector<KWServerRequest> gets =
      server_.RequestsTo("/pdm_handler/" + PathSegment("file-fid-1") + "/report 1.pdf");
  ASSERT_EQ(1u, gets.size());
  EXPECT_EQ("cn=4&cv=0", gets[0].query);
  EXPECT_EQ(kRecordCookieValue, gets[0].Cookie(kRecordCookieName)) << "the transfer servers get their cookie";

  EXPECT_EQ(bytes, ReadFile(destination));
  // The data is gathered under the name with .zpt added; once the file is in place nothing may be
  // left there.
  EXPECT_FALSE(std::filesystem::exists(destination + ".zpt"));
  EXPECT_EQ(destination, ContentText(lid, ItemKey::strLocalFilePath));
  const std::vector<FileEvent> events = FileEvents(lid);
  // How many progress events come in between depends on the timing, so just the first and the last
  // are fixed.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ((FileEvent{lid, eFileDownLoad_Ing, eResult_Suc, 0, 0}), events.front());
  EXPECT_EQ((FileEvent{lid, eFileDownLoad_Complete, eResult_Suc, 0, 0}), events.back());
  EXPECT_EQ(1u, Reports(u"0X8004DB3"));
  EXPECT_EQ(1u, Reports(kUsageDone));
  ASSERT_EQ(1u, mgr_->Count("ShowFileDownloadStatus"));
  EXPECT_EQ(lid, mgr_->Named("ShowFileDownloadStatus")[0].lid);
  EXPECT_EQ(u"report 1.pdf", mgr_->Named("ShowFileDownloadStatus")[0].text);

  EXPECT_EQ((Query{eFileDownLoad_Complete, 0, 0}), QueryState(lid));
  // Nothing but the file on disk changes between the two queries, and the answer goes from
  // complete to free: an ended download is judged by whether its file is still there.
  std::filesystem::remove(destination);
  EXPECT_EQ((Query{eFileDownLoad_Free, 0, 0}), QueryState(lid));

  // This line proves that the request was logged with its cookie masked. Without it the next check
  // would also pass if nothing had been logged.
  EXPECT_TRUE(client().HasLogLine("[cookie:FTN5K=***]"));
  ExpectNoRecordCookieInLog();
}

TEST_F(Logic4FileDownloadTest, FourItemDownloadsRunTheOthersWaitAndTheSmallestLocalIdStartsNext) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  const std::vector<DWORD> lids = StoreItems(7);
  // The last three are applied for in falling order. A queue served by arrival would start lids[6]
  // next, one served by the smallest id lids[4], so the two rules give different results below.
  for (size_t i : {0u, 1u, 2u, 3u, 6u, 5u, 4u}) ApplyAndWait(lids[i]);

  EXPECT_EQ(4u, engine.StartCount());
  EXPECT_EQ(4u, File().ItemDownloadingCount());
  EXPECT_EQ(3u, File().ItemWaitingCount());
  for (size_t i : {4u, 5u, 6u}) {
    EXPECT_EQ((std::vector<FileEvent>{{lids[i], eFileDownLoad_Waite, eResult_Suc, 0, 0}}), FileEvents(lids[i]));
    EXPECT_EQ((Query{eFileDownLoad_Waite, 0, 0}), QueryState(lids[i]));
  }

  // Progress of a running one.
  const UINT64 first = TaskFor(DownloadPath("f1.bin"));
  ASSERT_NE(0u, first);
  // The engine counts progress in thousandths: 500 becomes 50 percent. The event lists speed
  // before percent, 2048 and 50, while the query gives percent before speed.
  engine.SendProgress(first, 500, 2048);
  ASSERT_TRUE(PumpUntil([&] { return FileEvents(lids[0]).size() == 2; }));
  EXPECT_EQ((FileEvent{lids[0], eFileDownLoad_Ing, eResult_Suc, 2048, 50}), FileEvents(lids[0]).back());
  EXPECT_EQ((Query{eFileDownLoad_Ing, 50, 2048}), QueryState(lids[0]));

  // One ends: the smallest waiting local id starts.
  ASSERT_TRUE(engine.Deliver(first, "abcd"));
  // The successor already had its waiting event, so the second one is its start, and by then the
  // first download has been closed.
  ASSERT_TRUE(PumpUntil([&] { return FileEvents(lids[4]).size() == 2; }));
  EXPECT_EQ((FileEvent{lids[0], eFileDownLoad_Complete, eResult_Suc, 0, 0}), FileEvents(lids[0]).back());
  EXPECT_EQ((FileEvent{lids[4], eFileDownLoad_Ing, eResult_Suc, 0, 0}), FileEvents(lids[4]).back());
  EXPECT_EQ(5u, engine.StartCount());
  // One place became free, so one waiting download moved up; this one still has just its waiting
  // event.
  EXPECT_EQ(1u, FileEvents(lids[5]).size());

  // One is cancelled: its partial file goes, and the next waiting one starts.
  const std::string second = DownloadPath("f2.bin");
  // Noted before the cancel, to look for it among the stopped tasks afterwards.
  const UINT64 secondTask = TaskFor(second);
  // The test lays down a partial file itself, so that its removal can be seen.
  WriteFile(second + ".zpt", "pa");
  EXPECT_EQ(S_OK, FileLogic()->CancelDownload(lids[1]));
  // Nothing is pumped after the cancel: the event, the removal of the partial file and the start
  // of the next download all happen before CancelDownload returns.
  EXPECT_EQ((FileEvent{lids[1], eFileDownLoad_Free, eResult_Suc, 0, 0}), FileEvents(lids[1]).back());
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_FALSE(std::filesystem::exists(second + ".zpt"));
  const std::vector<UINT64> stopped = engine.StoppedIds();
  EXPECT_NE(stopped.end(), std::find(stopped.begin(), stopped.end(), secondTask));
  EXPECT_EQ((FileEvent{lids[5], eFileDownLoad_Ing, eResult_Suc, 0, 0}), FileEvents(lids[5]).back());
  EXPECT_EQ((Query{eFileDownLoad_Free, 0, 0}), QueryState(lids[1]));

  // The last waiting one is taken off its list.
  EXPECT_EQ(S_OK, FileLogic()->CancelDownload(lids[6]));
  EXPECT_EQ((FileEvent{lids[6], eFileDownLoad_Free, eResult_Suc, 0, 0}), FileEvents(lids[6]).back());
  EXPECT_EQ(0u, File().ItemWaitingCount());
  // It is neither running nor waiting now, so a second cancel finds nothing and fails.
  EXPECT_EQ(E_FAIL, FileLogic()->CancelDownload(lids[6]));
  // Four at the beginning, one after the end of f1 and one after the cancel of f2. Taking a
  // waiting download off its list frees no place and starts nothing.
  EXPECT_EQ(6u, engine.StartCount());
}

TEST_F(Logic4FileDownloadTest, ApplyingAgainForARunningDownloadKeepsIt) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  const DWORD lid = StoreItems(1)[0];
  ApplyAndWait(lid);
  ASSERT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 0));
  // The second reply raises no event that could be waited for; the log line is the sign that it
  // was handled.
  ASSERT_TRUE(PumpUntil([&] { return client().HasLogLine("文件已经在下载了dwLocalId:"); }));
  EXPECT_EQ(1u, engine.StartCount());
  EXPECT_EQ(1u, File().ItemDownloadingCount());
}

TEST_F(Logic4FileDownloadTest, TooLittleFreeSpaceDropsTheDownload) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  struct Case {
    UINT64 free;
    bool starts;
  };
  // The file has 4 bytes. With 4 bytes free the download is refused as it is with 3, and 5 are
  // enough: the free space must be larger than the file, not just equal to it.
  for (const Case& c : {Case{4, false}, Case{3, false}, Case{5, true}}) {
    SCOPED_TRACE(c.free);
    Util::FS::SetDiskFreeSpaceHook([&](const CKWStringW&) { return c.free; });
    const DWORD lid = StoreFileItem("c", "f", "f.bin", 4, DownloadPath("f.bin"));
    const size_t starts = engine.StartCount();
    ApplyAndWait(lid);
    if (c.starts) {
      EXPECT_EQ(starts + 1, engine.StartCount());
      // Ends the started download so that it does not keep its place.
      EXPECT_EQ(S_OK, FileLogic()->CancelDownload(lid));
    } else {
      EXPECT_EQ(starts, engine.StartCount());
      EXPECT_EQ((std::vector<std::string>{"OnCallItemSelected", "OnFileDownLoadEvent"}), FileEventNames(lid));
      // A lack of space has a result of its own, eResult_Failed_Local, unlike a refused
      // destination or a failed transfer, which give eResult_Failed.
      EXPECT_EQ((FileEvent{lid, eFileDownLoad_Complete, eResult_Failed_Local, 0, 0}), FileEvents(lid).back());
      EXPECT_EQ(0u, File().ItemDownloadingCount());
    }
  }
}

TEST_F(Logic4FileDownloadTest, ADestinationThatCouldLeadElsewhereIsNeverTouched) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  const std::string victim = client().PathIn("victim.txt");
  WriteFile(victim, "keep");
  // The neighbouring partial name is watched as well, because a download that was started or
  // cleaned up would touch it before the file itself.
  WriteFile(victim + ".zpt", "keep");
  // The three kinds that must be refused: a path that climbs out of its directory with "..", a
  // bare name without a directory, and no path at all.
  for (const std::string& destination : {downloads_ + "/../victim.txt", std::string("victim.txt"), std::string()}) {
    SCOPED_TRACE(destination);
    const DWORD lid = StoreFileItem("c", "f", "victim.txt", 4, destination);
    ApplyAndWait(lid);
    EXPECT_EQ((std::vector<std::string>{"OnCallItemSelected", "OnFileDownLoadEvent"}), FileEventNames(lid));
    EXPECT_EQ((FileEvent{lid, eFileDownLoad_Complete, eResult_Failed, 0, 0}), FileEvents(lid).back());
  }
  EXPECT_EQ(0u, engine.StartCount());

  KWCallbackProbe probe;
  // The two kinds check at different times. An item's destination is judged after the reply to its
  // apply, so those three reached the server; a cookie download is refused before the request,
  // with cookie 0 and an immediate answer.
  EXPECT_EQ(0u, Download(CallerRecord("c", "f", "victim.txt", 4), downloads_ + "/../victim.txt", probe, E_FAIL));
  ASSERT_EQ(1u, probe.Calls().size());
  EXPECT_EQ(E_FAIL, probe.Calls()[0].code);
  EXPECT_EQ(3u, protocol_.Commands().size()) << "three item applies, no cookie apply";

  EXPECT_EQ("keep", ReadFile(victim));
  EXPECT_EQ("keep", ReadFile(victim + ".zpt"));
}

TEST_F(Logic4FileDownloadTest, AFailedItemDownloadIsReportedAndTheNextOneStarts) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  const std::vector<DWORD> lids = StoreItems(5);
  for (DWORD lid : lids) ApplyAndWait(lid);
  // The start events go, so the names compared below belong to the failure alone.
  events_->Clear();

  // A file of the wrong size is an error of the download.
  ASSERT_TRUE(engine.Deliver(TaskFor(DownloadPath("f1.bin")), "too long"));
  ASSERT_TRUE(PumpUntil([&] { return Ended(lids[0]); }));
  EXPECT_EQ((std::vector<std::string>{"OnCallItemSelected", "OnFileDownLoadEvent"}), FileEventNames(lids[0]));
  EXPECT_EQ((FileEvent{lids[0], eFileDownLoad_Complete, eResult_Failed, 0, 0}), FileEvents(lids[0]).back());
  EXPECT_EQ(1u, Reports(u"0X8004DB4"));
  EXPECT_EQ(1u, Reports(kUsageFailed));
  EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{1, CollectFileResult::kSizeMismatch}}), DownloadOpErrors());
  // The local path is recorded for a file that arrived. Had it been set here, the item would point
  // at a file that is not there.
  EXPECT_TRUE(ContentText(lids[0], ItemKey::strLocalFilePath).empty());
  // A failure frees its place just like a success, so the fifth download starts.
  EXPECT_EQ((FileEvent{lids[4], eFileDownLoad_Ing, eResult_Suc, 0, 0}), FileEvents(lids[4]).back());
  EXPECT_EQ(5u, engine.StartCount());
}

TEST_F(Logic4FileDownloadTest, ADownloadWhoseItemWentFreesItsPlaceForTheNext) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  const std::vector<DWORD> lids = StoreItems(5);
  for (DWORD lid : lids) ApplyAndWait(lid);
  // Deleting the item does not end its transfer: the engine still has the task and can deliver it
  // below.
  ASSERT_EQ(S_OK, store_->DeleteItem(lids[0], FALSE, FALSE));

  ASSERT_TRUE(engine.Deliver(TaskFor(DownloadPath("f1.bin")), "abcd"));
  // The download that ends has no item left and raises no event, so the wait is for the second
  // event of the one that takes its place.
  ASSERT_TRUE(PumpUntil([&] { return FileEvents(lids[4]).size() == 2; }));
  EXPECT_EQ((FileEvent{lids[4], eFileDownLoad_Ing, eResult_Suc, 0, 0}), FileEvents(lids[4]).back());
  // Three of the first four plus the one that moved up. Had the ended one kept its entry, the
  // waiting one could not have started.
  EXPECT_EQ(4u, File().ItemDownloadingCount());
  EXPECT_FALSE(Ended(lids[0]));
  EXPECT_EQ(E_FAIL, FileLogic()->CancelDownload(lids[0])) << "no longer listed";
}

TEST_F(Logic4FileDownloadTest, ACookieDownloadFetchesTheRecordsFileAndRecordsItOnTheStoredItem) {
  UseRealEngine();
  const std::string bytes(3000, 'd');
  PutServerFile("fid-c", "deck.pptx", bytes);
  // Stored without a local path, so the path found at the end can only have been written by the
  // cookie download.
  const DWORD lid = StoreFileItem("fcid-c", "fid-c", "deck.pptx", bytes.size(), "");

  struct Case {
    const char* cid;
    std::string destination;
    DWORD cookie;
    bool recorded;
  };
  // The record's cid decides whether a stored item learns the path: the first matches the item
  // above, the second matches none. The cookies count up from 1 with each download.
  for (const Case& c :
       {Case{"fcid-c", DownloadPath("deck.pptx"), 1, true}, Case{"not-stored", DownloadPath("copy.pptx"), 2, false}}) {
    SCOPED_TRACE(c.cid);
    // The wait below is for exactly one completion, so that of the earlier case must not be
    // counted again.
    events_->Clear();
    KWCallbackProbe probe;
    const DWORD cookie = Download(CallerRecord(c.cid, "fid-c", "deck.pptx", bytes.size()), c.destination, probe);
    EXPECT_EQ(c.cookie, cookie);
    ASSERT_TRUE(PumpUntil([&] { return events_->Count("OnAioFileDownLoadComplete") == 1; }));

    // On success the callback is heard once, for the apply. The end is told through
    // OnAioFileDownLoadComplete, which carries the cookie so that the window can tell its
    // downloads apart.
    ASSERT_EQ(1u, probe.Calls().size());
    EXPECT_EQ(S_OK, probe.Calls()[0].code);
    EXPECT_EQ(cookie, probe.Calls()[0].data->GetDWord("FileDownLoadCookie"));
    const KWRecordedEvent done = events_->Named("OnAioFileDownLoadComplete")[0];
    EXPECT_EQ(0, done.Number(0));
    EXPECT_EQ(cookie, done.Number(1));
    EXPECT_EQ(0, done.Number(2));
    // A small file may arrive without any progress event, so their number is not checked, just
    // that those which came carry the right cookie.
    for (const KWRecordedEvent& e : events_->Named("OnAioFileDownLoadProgress")) {
      EXPECT_EQ(0, e.Number(0));
      EXPECT_EQ(cookie, e.Number(1));
    }
    EXPECT_EQ(bytes, ReadFile(c.destination));
    EXPECT_EQ(0u, File().CookieDownloadingCount());
  }
  EXPECT_EQ(DownloadPath("deck.pptx"), ContentText(lid, ItemKey::strLocalFilePath))
      << "the second download changed nothing";
  ExpectNoRecordCookieInLog();
}

TEST_F(Logic4FileDownloadTest, CookieDownloadsQueueBehindFourAndStopInAnyList) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  std::vector<DWORD> cookies;
  for (int i = 1; i <= 5; ++i) {
    KWCallbackProbe probe;
    const std::string n = std::to_string(i);
    cookies.push_back(Download(CallerRecord("k" + n, "f" + n, "f.bin", 4), DownloadPath("k" + n + ".bin"), probe));
    // Waiting until no apply is open makes the replies come in the order of the cookies, so the
    // fifth is the one that finds the four places taken.
    ASSERT_TRUE(PumpUntil([&] { return File().ApplyCount() == 0; }));
  }
  EXPECT_EQ((std::vector<DWORD>{1, 2, 3, 4, 5}), cookies);
  EXPECT_EQ(4u, File().CookieDownloadingCount());
  EXPECT_EQ(1u, File().CookieWaitingCount());
  EXPECT_EQ(4u, engine.StartCount());

  // Four item downloads run beside them.
  for (DWORD lid : StoreItems(4)) ApplyAndWait(lid);
  // Four of each kind run together: the limit of four holds for each kind by itself, and neither
  // takes places from the other.
  EXPECT_EQ(8u, engine.StartCount());

  // A running one stops: its files go and the waiting one moves in.
  const std::string first = DownloadPath("k1.bin");
  const UINT64 task = TaskFor(first);
  WriteFile(first + ".zpt", "pa");
  EXPECT_EQ(S_OK, FileLogic()->StopDownloader(1));
  EXPECT_FALSE(std::filesystem::exists(first + ".zpt"));
  const std::vector<UINT64> stopped = engine.StoppedIds();
  EXPECT_NE(stopped.end(), std::find(stopped.begin(), stopped.end(), task));
  // The waiting download has moved up before StopDownloader returns, as nothing is pumped in
  // between; the ninth start below is k5.
  EXPECT_EQ(0u, File().CookieWaitingCount());
  EXPECT_EQ(9u, engine.StartCount());
  EXPECT_NE(0u, TaskFor(DownloadPath("k5.bin")));

  // The ending of one starts nothing more, and is still told.
  ASSERT_TRUE(engine.Deliver(TaskFor(DownloadPath("k2.bin")), "abcd"));
  ASSERT_TRUE(PumpUntil([&] { return events_->Count("OnAioFileDownLoadComplete") == 1; }));
  // One of four has ended and the queue is empty, so three are left.
  EXPECT_EQ(3u, File().CookieDownloadingCount());

  // Cookie 1 has already been stopped and 99 was not given out. Both are in none of the lists, and
  // the call fails for both alike.
  EXPECT_EQ(E_FAIL, FileLogic()->StopDownloader(1));
  EXPECT_EQ(E_FAIL, FileLogic()->StopDownloader(99));
}

TEST_F(Logic4FileDownloadTest, StoppingADownloadStillAppliedForLetsItsReplyFindNothing) {
  // The held reply keeps the download in the stage between request and answer, so that the stop
  // can meet it there.
  protocol_.QueueReply(TrovaryCmd::ApplyDownloadFile, KWCommandReply::Ok().Held());
  KWCallbackProbe probe;
  const DWORD cookie = Download(CallerRecord("k", "f", "f.bin", 4), DownloadPath("k.bin"), probe);
  // The stop must come after the request has reached the server; otherwise there might be no reply
  // to arrive late.
  ASSERT_TRUE(server_.WaitForHeld(1));
  EXPECT_EQ(S_OK, FileLogic()->StopDownloader(cookie));
  EXPECT_EQ(0u, File().ApplyCount());
  server_.ReleaseHeld();
  ASSERT_TRUE(PumpUntil([&] { return client().HasLogLine("居然在map里找不到"); }));
  // Neither the stop nor the late reply calls back, so a caller that stops a download must not go
  // on waiting for its callback.
  EXPECT_TRUE(probe.Calls().empty());
  EXPECT_EQ(0u, File().CookieWaitingCount() + File().CookieDownloadingCount());
}

TEST_F(Logic4FileDownloadTest, ACookieApplyThatCannotGoOutAnswersAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    std::function<CKWComPtr<IKWData>()> record;
    bool unsent;
    // The number tells how far the call came. Without a record it stays 0; without FileInfo the
    // cookie 1 has already been given out, and the next attempt gets 2, so the number of a failed
    // attempt is not used again.
    DWORD cookie;
  };
  const std::vector<Case> cases = {
      {"no record", [] { return CKWComPtr<IKWData>(); }, false, 0},
      {"no FileInfo",
       [] {
         CKWComPtr<IKWData> r = CallerRecord("k", "f", "f.bin", 4);
         // Writing a string under the key replaces the file record that was there, while the rest
         // of Content stays as it was.
         Sub(r, ItemKey::Content)->SetString(ItemKey::FileInfo, u"");
         return r;
       },
       false, 1},
      {"not sent", [] { return CallerRecord("k", "f", "f.bin", 4); }, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unsent) client().SetText(u"URL_Trovary_CMD", u"");
    KWCallbackProbe probe;
    EXPECT_EQ(c.cookie, Download(c.record(), DownloadPath("k.bin"), probe, E_FAIL));
    // The answer has come before the call returned, since nothing was pumped.
    ASSERT_EQ(1u, probe.Calls().size());
    EXPECT_EQ(E_FAIL, probe.Calls()[0].code);
    EXPECT_EQ(0u, File().ApplyCount());
    // Puts the loopback server's addresses back after the case that changed the command address.
    server_.ApplyToStringTable();
  }
  // A request that had gone out after all would reach the server now, before the list is checked.
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(protocol_.Commands().empty());
}

TEST_F(Logic4FileDownloadTest, ACookieApplyThatFailsAnswersTheCallerWithTheReason) {
  struct Case {
    const char* what;
    KWCollectionProtocol::Script script;
    std::function<void(IKWData*)> check;
  };
  const std::vector<Case> cases = {
      {"refused by the server",
       [](const KWDecodedCommand& r) { return FramedReply(r, 5, "gone", "try later", nimbra::RspMsg_body()); },
       [](IKWData* d) {
         // A refusal hands the server's code and both of its texts to the caller; a broken
         // connection has none of them and gives an error type instead.
         EXPECT_EQ(5, d->GetInt("retcode"));
         EXPECT_EQ(u"gone", d->GetString("retmsg").str());
         EXPECT_EQ(u"try later", d->GetString("promptmsg").str());
       }},
      {"broken on the network", [](const KWDecodedCommand&) { return KWCommandReply::Drop(); },
       [](IKWData* d) { EXPECT_EQ(2u, d->GetDWord("FileDownLoadErrType")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    protocol_.SetScript(TrovaryCmd::ApplyDownloadFile, c.script);
    KWCallbackProbe probe;
    Download(CallerRecord("k", "f", "f.bin", 4), DownloadPath("k.bin"), probe);
    ASSERT_TRUE(PumpUntil([&] { return !probe.Calls().empty(); }));
    // A failed apply is told by a single E_FAIL. The S_OK that hands over the cookie comes only
    // with an accepted apply.
    ASSERT_EQ(1u, probe.Calls().size());
    EXPECT_EQ(E_FAIL, probe.Calls()[0].code);
    ASSERT_TRUE(probe.Calls()[0].data);
    c.check(probe.Calls()[0].data);
    EXPECT_EQ(0u, File().ApplyCount());
  }
  // Two applies failed but one was refused: the broken connection must not be counted as a refusal
  // by the server.
  EXPECT_EQ(1u, Reports(kUsageRefused));
  const std::vector<std::pair<DWORD, DWORD>> errors = DownloadOpErrors();
  // The refusal is reported with type 0 and the server's code 5. It is searched for, because the
  // broken connection may have left a report of its own.
  EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), std::pair<DWORD, DWORD>{0, 5}));
}

TEST_F(Logic4FileDownloadTest, ACookieRecordWithoutItsChatFileEndsInAFailureNotASilence) {
  CKWComPtr<IKWData> record = CallerRecord("k", "f", "f.bin", 4);
  // FileInfo is still there, so the apply goes out and is accepted. The missing source file is
  // noticed only afterwards, when the download should start, and by then the caller has already
  // heard S_OK.
  Sub(record, ItemKey::Content)->SetString(ItemKey::srcFileInfo, u"");
  ExpectAppliedThenFailed(record);
}

TEST_F(Logic4FileDownloadTest, ACookieApplyAcceptedWithoutABodyEndsAsAFailedDownload) {
  // The reply reports success but has no body and so names no host to fetch from. The caller hears
  // the apply as accepted and then the failure.
  protocol_.SetReply(TrovaryCmd::ApplyDownloadFile, KWCommandReply::Ok());
  ExpectAppliedThenFailed(CallerRecord("k", "f", "f.bin", 4));
}

TEST_F(Logic4FileDownloadTest, AFileAtTheDestinationIsReplacedOnlyByADownloadThatArrived) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  const std::string destination = DownloadPath("f1.bin");
  const DWORD lid = StoreFileItem("c1", "f1", "f1.bin", 4, destination);
  struct Case {
    const char* what;
    std::function<void()> end;
    std::string left;
  };
  // The file at the destination has to outlive a cancel and a stop, and gives way only when the
  // new one has arrived complete. The item is applied for twice, which also shows that a cancelled
  // download can be started again.
  const std::vector<Case> cases = {
      {"cancelled item download", [&] { ASSERT_EQ(S_OK, FileLogic()->CancelDownload(lid)); }, "old!"},
      {"stopped cookie download",
       [&] {
         KWCallbackProbe probe;
         const DWORD cookie = Download(CallerRecord("k", "f1", "f1.bin", 4), destination, probe);
         ASSERT_TRUE(PumpUntil([&] { return TaskFor(destination) != 0; }));
         ASSERT_EQ(S_OK, FileLogic()->StopDownloader(cookie));
       },
       "old!"},
      {"item download that arrived", [&] { ASSERT_TRUE(engine.Deliver(TaskFor(destination), "new!")); }, "new!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(destination, "old!");
    // The cookie case starts its own download inside its end step; an item download running to the
    // same destination would get in its way.
    if (std::string(c.what) != "stopped cookie download") {
      ApplyAndWait(lid);
      ASSERT_NE(0u, TaskFor(destination));
      EXPECT_EQ("old!", ReadFile(destination)) << "the download began by deleting the file";
    }
    c.end();
    // A removal or replacement still queued would take place now, before the file is read.
    client().RunLoopsUntilIdle();
    EXPECT_EQ(c.left, ReadFile(destination));
    EXPECT_FALSE(std::filesystem::exists(destination + ".zpt"));
  }
}

TEST_F(Logic4FileDownloadTest, AnItemApplyThatFailsIsToldToTheWindow) {
  KWScriptedDownloadEngine& engine = UseScriptedEngine();
  // Nothing to ask for: an unknown item, an item without its server record of the file.
  EXPECT_EQ(E_FAIL, FileLogic()->InitDownLoadFile(999, 0));
  const DWORD bare = StoreFileItem("c0", "f0", "f0.bin", 4, DownloadPath("f0.bin"));
  Sub(Item(bare), ItemKey::Content)->SetString(ItemKey::FileInfo, u"");
  // S_OK does not mean that a request went out: for an item without its file record the call
  // succeeds, yet the list of commands below stays empty.
  EXPECT_EQ(S_OK, FileLogic()->InitDownLoadFile(bare, 0));
  // A request that cannot go out tells nobody.
  const DWORD lid = StoreItems(1)[0];
  client().SetText(u"URL_Trovary_CMD", u"");
  EXPECT_EQ(E_FAIL, FileLogic()->InitDownLoadFile(lid, 0));
  server_.ApplyToStringTable();
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(protocol_.Commands().empty());
  // For a request that could not be sent the return value is the only sign; the window hears
  // nothing.
  EXPECT_TRUE(FileEventNames(lid).empty());

  // The server refuses.
  protocol_.SetScript(TrovaryCmd::ApplyDownloadFile,
                      [](const KWDecodedCommand& r) { return FramedReply(r, 5, "gone", "", nimbra::RspMsg_body()); });
  ApplyAndWait(lid);
  EXPECT_EQ((std::vector<std::string>{"OnCallItemSelected", "OnFileDownLoadEvent"}), FileEventNames(lid));
  EXPECT_EQ((FileEvent{lid, eFileDownLoad_Complete, eResult_Failed, 0, 0}), FileEvents(lid).back());
  EXPECT_EQ(1u, Reports(kUsageRefused));

  // The item goes while the apply is under way.
  ServeFileCommands();
  // The reply is a good one with a host name and is held back, so the deletion of the item is the
  // one thing that can stop the download.
  protocol_.QueueReply(TrovaryCmd::ApplyDownloadFile, [&] {
    KWCommandReply r = KWCommandReply::Ok().Held();
    r.body.mutable_applydownloadfilemsgrsp_body()->set_host_name("127.0.0.1");
    return r;
  }());
  // Removes the events of the refusal, since the check at the end expects none for this item.
  events_->Clear();
  ASSERT_EQ(S_OK, FileLogic()->InitDownLoadFile(lid, 0));
  ASSERT_TRUE(server_.WaitForHeld(1));
  // Deleted after the request reached the server and before its reply is let go, so the logic
  // looks for an item that has gone in between.
  ASSERT_EQ(S_OK, store_->DeleteItem(lid, FALSE, FALSE));
  server_.ReleaseHeld();
  // No item is left to raise an event for, so the usage report shows that the reply was handled.
  ASSERT_TRUE(PumpUntil([&] { return Reports(kUsageRecordGone) == 1; }));
  const std::vector<std::pair<DWORD, DWORD>> errors = DownloadOpErrors();
  EXPECT_NE(errors.end(), std::find(errors.begin(), errors.end(), std::pair<DWORD, DWORD>{2, 500003}));
  EXPECT_TRUE(FileEventNames(lid).empty());
  EXPECT_EQ(0u, engine.StartCount());
  // Asking for an unknown local id is not an error: the call succeeds and answers free.
  EXPECT_EQ((Query{eFileDownLoad_Free, 0, 0}), QueryState(999));
}

}  // namespace
