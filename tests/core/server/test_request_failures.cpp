// Every request of the logic base that ends without a usable reply, once with the server's port
// refusing connections and once with the server answering HTTP 500 without a body: each command
// brings its items and the window up to date, tells the caller that waits for it, sends one
// usage report and one operation-error report, and frees its context exactly once.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/server/test_request_failure_helpers.h"

namespace {

using namespace failtest;

// Runs a table of commands through two kinds of transport failure and compares what each leaves
// behind with its row. Rows builds the table once; the test then sets up a mode, and for every row
// clears the records, calls send, drops the callback, pumps until idle, compares the outcomes and
// calls check. The reports and the log line are compared last. The lambdas read refusedPicUrl_ and
// modeTag_ when they run, so both members must be set before the first row of a mode.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;

// Just one of the two numbers carries the failure: a refused connection has a result code and
// status 0, an HTTP 500 has code 0 and status 500. The test relies on this when it takes status 0
// to mean refused.
struct Mode {
  const char* name;
  DWORD code;
  DWORD status;
};

// What one command's failure leaves behind, besides what every failure checks.
struct RowRun {
  // Filled by send and read by check. Ids stay 0 in rows that store no item; only the delete of
  // three items uses all of them.
  DWORD lid = 0;
  DWORD lid2 = 0;
  DWORD lid3 = 0;
  // Its log stays readable after Drop, which is how outcomes and the destroyed count are checked
  // once the request has ended.
  RecordedLogicCallback cb;
};

// One command and the traces its failure must leave. Rows are initialised by position, so a field
// that is added or moved changes the meaning of every initialiser below. A null usage or log is
// itself an expectation or a skip: null usage demands that no usage report was sent, null log
// leaves the common log check out.
struct Row {
  const char* name;
  DWORD opType;
  std::u16string desc;
  // The usage report of a transfer-level failure, or none.
  const char16_t* usage;
  // The start of the failure's log line, before ",错误码dwErrorCode=…"; or none.
  const char* log;
  // The callback outcomes, {nResult, nKind} each.
  std::vector<std::pair<int, int>> outcomes;
  // A picture transfer answered with an HTTP error is a reply its own handler reads: only the
  // job's end is checked then.
  bool ownReply = false;
  // Runs after the mode is set up and the records are cleared, and stores its own items so that
  // rows do not depend on each other.
  std::function<void(RowRun&)> send;
  // Runs after the outcomes matched the row, so a row that lists an outcome may read Outcomes()[0]
  // without checking the count.
  std::function<void(RowRun&, const Mode&)> check;
};

// Holds the table of commands and the two values that change with the mode. The helpers look at
// recorded calls and events since the last clearing, so they are meant for use within one row.
class RequestFailuresTest : public RequestFailureTest {
 protected:
  // An add of a per-type logic: the item ends failed (4) and the window hears of it.
  Row AddRow(const char* name, DWORD cmd, DWORD type, DWORD op, const char16_t* desc, const char16_t* usage,
             const char* log) {
    // The empty outcomes are a check too: the callback is handed to the request but must not be
    // called.
    Row row{name, op, desc, usage, log, {}, false, nullptr, nullptr};
    // cmd and type are captured by value because the lambda runs long after AddRow has returned.
    row.send = [this, cmd, type](RowRun& r) {
      r.lid = AddUploading(type);
      ASSERT_TRUE(SendPerType(cmd, NewContext(r.lid, r.cb.Hand()), BaseTime(1000)));
    };
    row.check = [this](RowRun& r, const Mode&) { ExpectFailedAndShown(r.lid); };
    return row;
  }
  void ExpectFailedAndShown(DWORD lid) {
    EXPECT_EQ(ItemStatus_UploadFailed, Status(lid));
    bool refreshed = false;
    // One matching call is enough. Other refreshes, of this item or of others, do not disturb the
    // result.
    for (const RecordingTrovaryMgr::Call& c : mgr_->Named("RefreshItem")) refreshed |= c.lid == lid && c.kind == 1;
    EXPECT_TRUE(refreshed);
  }
  // Expects exactly one event of this name and compares its first number, whose meaning varies: 2
  // for a failed list pull, 0 for deletes and moves, the failure code for adding or renaming a
  // folder. It returns null when the count is wrong, so callers assert the result before using it.
  CKWComPtr<IKWData> OnlyEvent(const char* name, int64_t first, size_t dataArg = 1) {
    const std::vector<KWRecordedEvent> events = events_->Named(name);
    EXPECT_EQ(1u, events.size()) << name;
    // The count is checked with EXPECT because an ASSERT cannot be used in a function that returns
    // a value; this early return keeps events[0] from being read when there is none.
    if (events.size() != 1) return nullptr;
    EXPECT_EQ(first, events[0].Number(0)) << name;
    return events[0].Data(dataArg);
  }

  // Called once, before either mode is set up. The parameter serves only the expected text of the
  // picture download, while the lambdas take the current address from the member.
  std::vector<Row> Rows(const std::string& refusedPicUrl) {
    std::vector<Row> rows;
    rows.push_back({"list pull", 3, u"", u"0x8003A02", "拉取列表,服务器回包失败", {}, false,
                    [this](RowRun&) { ASSERT_EQ(S_OK, Fail().PullList(0, 50, kAll, 0, CKWStringW())); },
                    [this](RowRun&, const Mode&) {
                      CKWComPtr<IKWData> data = OnlyEvent("OnUpdateListEvent", 2);
                      ASSERT_TRUE(data);
                      EXPECT_FALSE(data->GetBool("bAsc"));
                      // The direction has to be released with the failure, as a later pull needs
                      // it free.
                      EXPECT_EQ(0u, Fail().DescPull().bRunning);
                      EXPECT_EQ(nullptr, Fail().DescPull().pRequest);
                    }});
    rows.push_back({"content", 5, u"", u"0x8003A05", "拉取详情,服务器回包失败", {}, false,
                    [this](RowRun& r) {
                      r.lid = AddItem(Cid("cid-content").c_str());
                      ASSERT_EQ(S_OK, Fail().FetchDetail(r.lid, r.cb.Hand()));
                    },
                    [this](RowRun& r, const Mode&) { EXPECT_EQ(ItemStatus_Synced, Status(r.lid)); }});
    // Mixes an item without a server id with two that have one, because only the latter depend on
    // the reply. A failure must therefore give a result list with both kinds of entries, in the
    // order the ids were passed.
    rows.push_back({"delete of a local and two synchronised items", 2, u"", u"0x8003A07",
                    "删除列表项,服务器回包失败", {}, false,
                    [this](RowRun& r) {
                      r.lid = AddItem();
                      r.lid2 = AddItem(Cid("cid-del-1").c_str());
                      r.lid3 = AddItem(Cid("cid-del-2").c_str());
                      Fail().DeleteItems(Lids({r.lid, r.lid2, r.lid3}));
                    },
                    [this](RowRun& r, const Mode& m) {
                      CKWComPtr<IKWData> opr = OnlyEvent("OnDelCollectionResultEvent", 0);
                      ASSERT_TRUE(opr);
                      EXPECT_EQ(m.code, opr->GetDWord("nRspCode"));
                      // The local item went at once and keeps its result as the sender left it.
                      EXPECT_EQ((ResultRecords{{r.lid, 0}, {r.lid2, kEntryFailed}, {r.lid3, kEntryFailed}}),
                                RecordsOf(opr));
                      EXPECT_FALSE(Stored(r.lid));
                      // Items the server did not confirm as deleted stay in the store with their
                      // old status.
                      EXPECT_EQ(ItemStatus_Synced, Status(r.lid2));
                      EXPECT_EQ(ItemStatus_Synced, Status(r.lid3));
                    }});
    rows.push_back(AddRow("add text", TrovaryCmd::AddText, ItemType_Text, 1, u"text", u"0x8003A13",
                          "文本类型保存到服务器,服务器回包失败"));
    rows.push_back(AddRow("add link", TrovaryCmd::AddLink, ItemType_Link, 1, u"link", u"0x8003A16",
                          "Link类型保存到服务器,服务器回包失败"));
    rows.push_back(AddRow("add gallery", TrovaryCmd::AddGallery, ItemType_Pic, 1, u"gallery", u"0x8003A10",
                          "图片类型保存到服务器,服务器回包失败"));
    rows.push_back(AddRow("add audio", TrovaryCmd::AddAudio, ItemType_Audio, 1, u"audio", u"0x8003AC0",
                          "Audio类型保存到服务器,服务器回包失败"));
    rows.push_back(AddRow("add location", TrovaryCmd::AddLocation, ItemType_Location, 1, u"location",
                          u"0x8004432", "LOCATION类型保存到服务器,服务器回包失败"));
    // This command has no operation type or description of its own: the record carries 0 and the
    // text UnknownCmd with the command number, and there is no usage report. The item still has to
    // end as failed and be refreshed.
    rows.push_back(AddRow("add high-quality voice", TrovaryCmd::AddHQAudio, ItemType_HQAudio, 0,
                          u"UnknownCmd:20019", nullptr, nullptr));
    // Unlike the adds above, this one tells its caller, with result -1 and kind 4, and is sent
    // without a base time. Its log line has another form, so it is checked here instead of through
    // the row.
    rows.push_back({"add file", 0, u"UnknownCmd:20007", nullptr, nullptr, {{-1, 4}}, false,
                    [this](RowRun& r) {
                      r.lid = AddUploading(ItemType_File);
                      ASSERT_TRUE(SendPerType(TrovaryCmd::AddFile, NewContext(r.lid, r.cb.Hand()), nullptr));
                    },
                    [this](RowRun& r, const Mode&) {
                      ExpectFailedAndShown(r.lid);
                      EXPECT_EQ(r.lid, r.cb.Outcomes()[0].data->GetDWord("dwId"));
                      EXPECT_EQ(1u, LogCount("AddFileCollection网络失败"));
                    }});
    rows.push_back({"add rich media", 1, u"richmedia", u"0x8003A19", "RichText类型保存到服务器,服务器回包失败", {}, false,
                    [this](RowRun& r) {
                      r.lid = AddUploading(ItemType_RichText);
                      ASSERT_TRUE(SendPerType(TrovaryCmd::AddRichMedia, NewContext(r.lid, r.cb.Hand()), BaseTime(1000)));
                    },
                    [this](RowRun& r, const Mode&) { ExpectFailedAndShown(r.lid); }});
    rows.push_back({"modify a note with a draft", 10, u"", u"0x8004D2E", "修改收藏,服务器回包失败", {}, false,
                    [this](RowRun& r) {
                      r.lid = AddItem(Cid("cid-note").c_str());
                      CKWComPtr<IKWData> drafts;
                      Item(r.lid)->GetOrCreateData(ItemKey::Drafts, &drafts);
                      drafts->SetString("strTitle", u"edited");
                      ASSERT_TRUE(SendPerType(TrovaryCmd::ModCollection, NewContext(r.lid, r.cb.Hand()), BaseTime(1000)));
                    },
                    [this](RowRun& r, const Mode&) {
                      // A failed change does not make the item a failed upload: it goes to the
                      // status for items changed since their upload, so the draft is still known
                      // to be unsent.
                      EXPECT_EQ(ItemStatus_ChangedSinceUpload, Status(r.lid));
                      // UploadFinish is sent on failure as well, with the item's id as its first
                      // number.
                      ASSERT_EQ(1u, events_->Count("UploadFinish"));
                      EXPECT_EQ(r.lid, events_->Named("UploadFinish")[0].Number(0));
                    }});
    rows.push_back({"picture fast upload", 9, u"", u"0x8003AC3", "图片妙传,服务器回包失败", {{-1, 1}}, false,
                    [this](RowRun& r) {
                      // Without a picture id the item starts with a fast upload, and that is the
                      // request which fails here.
                      r.lid = AddPicItem();
                      ASSERT_EQ(S_OK, Fail().UploadItemPictures(r.lid, r.cb.Hand()));
                    },
                    [this](RowRun& r, const Mode&) {
                      // The caller reads 2 in both modes; neither the refused code nor the HTTP
                      // status is passed on in this field.
                      EXPECT_EQ(2u, r.cb.Outcomes()[0].data->GetDWord("dwErrCode"));
                      EXPECT_EQ(ItemStatus_UploadFailed, Status(r.lid));
                    }});
    // Result and kind equal those of the picture fast upload, but the data names the item and the
    // window is refreshed as well.
    rows.push_back({"file fast upload", 19, u"", u"0x80055CF", "文件妙传,服务器回包失败", {{-1, 1}}, false,
                    [this](RowRun& r) {
                      r.lid = AddUploading(ItemType_File);
                      ASSERT_EQ(S_OK, Fail().FastUploadFile(r.lid, r.cb.Hand()));
                    },
                    [this](RowRun& r, const Mode&) {
                      EXPECT_EQ(r.lid, r.cb.Outcomes()[0].data->GetDWord("dwId"));
                      ExpectFailedAndShown(r.lid);
                      EXPECT_EQ(1u, LogCount("FastUploadResourcefile网络失败"));
                    }});
    rows.push_back({"apply download of a file", 18, u"", u"0x80055F4", nullptr, {{-1, 5}}, false,
                    [this](RowRun& r) {
                      r.lid = AddItem(Cid("cid-file").c_str());
                      RequestContext context = NewContext(r.lid, r.cb.Hand());
                      // An arbitrary value that must come back in the outcome's data, which shows
                      // that the context's cookie survives the failure and reaches the caller.
                      context->dwDownloadCookie = 33;
                      ASSERT_TRUE(SendPerType(TrovaryCmd::ApplyDownloadFile, std::move(context), nullptr));
                    },
                    [this](RowRun& r, const Mode&) {
                      IKWData* data = r.cb.Outcomes()[0].data;
                      EXPECT_EQ(r.lid, data->GetDWord("dwId"));
                      EXPECT_EQ(33u, data->GetDWord("dwDownloadcookie"));
                      EXPECT_EQ(1u, LogCount("ApplyDownloadFile网络失败"));
                    }});
    rows.push_back({"summary", 4, u"", u"0x8004070", "主动拉取摘要,服务器回包失败", {}, false,
                    [this](RowRun&) { ASSERT_EQ(S_OK, Fail().FetchSummary(Cid("cid-summary"))); },
                    [this](RowRun&, const Mode&) {
                      // A failed request says nothing about whether the item exists on the server,
                      // so it may neither be added nor reported as deleted.
                      EXPECT_EQ(0u, mgr_->Count("AddFromServer"));
                      EXPECT_EQ(0u, mgr_->Count("NotifyItemDeleted"));
                    }});
    rows.push_back({"compatible information", 0, u"UnknownCmd:20016", nullptr, nullptr, {}, false,
                    [this](RowRun& r) {
                      r.lid = AddItem(Cid("cid-compat").c_str());
                      ASSERT_EQ(S_OK, Fail().FetchCompatibleInfo(r.lid, r.cb.Hand()));
                    },
                    [](RowRun&, const Mode&) {}});
    rows.push_back({"user information", 0, u"UnknownCmd:20020", nullptr, nullptr, {{-1, 6}}, false,
                    [this](RowRun& r) {
                      CKWComPtr<IKWData> waiting;
                      Util::Data::CreateKWData(&waiting);
                      // A marker in the caller's own data. The failure outcome must hand the same
                      // value back, so that the caller can tell what it was waiting for.
                      waiting->SetDWord("dwHeldItem", 71);
                      ASSERT_EQ(S_OK, Fail().FetchUserInfo(r.cb.Hand(), waiting));
                    },
                    [](RowRun& r, const Mode&) { EXPECT_EQ(71u, r.cb.Outcomes()[0].data->GetDWord("dwHeldItem")); }});
    rows.push_back({"folder list", 12, u"", u"0x800545B", "获取分组列表,服务器回包失败", {}, false,
                    [this](RowRun&) { Fail().FetchFolders(); },
                    [this](RowRun&, const Mode& m) {
                      ASSERT_EQ(1u, events_->Count("OnRefleshFoldersInfo"));
                      const KWRecordedEvent e = events_->Named("OnRefleshFoldersInfo")[0];
                      EXPECT_EQ(static_cast<int>(m.code), e.Number(0));
                      // With HTTP 500 the event's number is 0, so the null array is what tells the
                      // window that no list came.
                      EXPECT_EQ(nullptr, e.Array(1));
                    }});
    rows.push_back({"add folder", 13, u"", u"0x800545F", "增加分组,服务器回包失败", {}, false,
                    [this](RowRun&) { Fail().AddFolder(u"Trips"); },
                    [this](RowRun&, const Mode& m) {
                      CKWComPtr<IKWData> data = OnlyEvent("OnAddFolder", m.code);
                      ASSERT_TRUE(data);
                      EXPECT_EQ(CKWStringW(u"Trips"), data->GetString("strName"));
                      // The name goes back to the window, but no folder may appear in the store
                      // without the server's answer.
                      EXPECT_FALSE(HasFolder(5));
                    }});
    rows.push_back({"rename folder", 14, u"", u"0x8005463", "修改分组,服务器回包失败", {}, false,
                    [this](RowRun&) { Fail().ModifyFolder(5, u"Renamed"); },
                    [this](RowRun&, const Mode& m) {
                      CKWComPtr<IKWData> data = OnlyEvent("OnModifyFolder", m.code);
                      ASSERT_TRUE(data);
                      EXPECT_EQ(5u, data->GetDWord("dwFolderID"));
                      // The event returns the id and the name that were asked for, which lets the
                      // window match the failure to its request.
                      EXPECT_EQ(CKWStringW(u"Renamed"), data->GetString("strName"));
                    }});
    rows.push_back({"delete folders", 15, u"", u"0x8005467", "删除分组,服务器回包失败", {}, false,
                    [this](RowRun&) { Fail().DelFolder(Lids({5, 6})); },
                    [this](RowRun&, const Mode& m) {
                      // The first number is 0 in both modes, and with HTTP 500 nRspCode is 0 too.
                      // Then only the per-folder records, one for each id passed, show that the
                      // delete failed.
                      CKWComPtr<IKWData> opr = OnlyEvent("OnDelFolder", 0);
                      ASSERT_TRUE(opr);
                      EXPECT_EQ(m.code, opr->GetDWord("nRspCode"));
                      EXPECT_EQ((ResultRecords{{5, kEntryFailed}, {6, kEntryFailed}}), RecordsOf(opr));
                    }});
    rows.push_back({"move to a folder", 16, u"", u"0x800546B", "移动收藏到分组,服务器回包失败", {}, false,
                    [this](RowRun& r) {
                      r.lid = AddItem(Cid("cid-move").c_str());
                      Fail().MoveToFolder(Lids({r.lid}), 5);
                    },
                    [this](RowRun& r, const Mode& m) {
                      CKWComPtr<IKWData> opr = OnlyEvent("OnMoveToFolder", 0);
                      ASSERT_TRUE(opr);
                      EXPECT_EQ(m.code, opr->GetDWord("nRspCode"));
                      EXPECT_EQ((ResultRecords{{r.lid, kEntryFailed}}), RecordsOf(opr));
                      // The item must not be moved ahead of the server's answer, so it is still in
                      // no folder after the failure.
                      EXPECT_EQ(TROVARY::FOLDERID_UNFOLDED, Folder(r.lid));
                    }});
    rows.push_back({"movements", 17, u"", u"0x800546F", "获取移动信息,服务器回包失败", {}, false,
                    [this](RowRun&) { Fail().FetchMovements(0xFFFFFFFFu); },
                    [this](RowRun&, const Mode&) {
                      ASSERT_EQ(1u, events_->Count("OnMovements"));
                      // The event is sent even though nothing was fetched, with a null array in
                      // place of the movements.
                      EXPECT_EQ(nullptr, events_->Named("OnMovements")[0].Array(0));
                    }});
    rows.push_back({"picture upload, after its retries", 8, u"", u"0x8003A0A",
                    "UpdateUIStatusByNetWorkFailed：上传,服务器回包失败", {{-1, 1}}, true,
                    [this](RowRun& r) {
                      // The picture id makes the item skip the fast upload and go straight to the
                      // upload address, the step this row is about.
                      r.lid = AddPicItem("pid-up");
                      ASSERT_EQ(S_OK, Fail().UploadItemPictures(r.lid, r.cb.Hand()));
                    },
                    [this](RowRun&, const Mode& m) {
                      // Four attempts in all, whichever way each of them failed.
                      if (m.status) {
                        // The server's request list is cleared once per mode and not per row, so
                        // this count holds only while no other row uploads a picture. In the
                        // refused mode the loopback server sees none of the attempts.
                        EXPECT_EQ(4u, server_.RequestsTo(KWLoopbackServer::kUploadPath).size());
                      }
                    }});
    // The expected description is the server id, a colon, the picture's address and 280, the
    // number the helper stores as the entry's size. It is built from the refusing address alone
    // because the reports of this row are not compared in the HTTP 500 mode.
    rows.push_back({"picture download", 7, u"cid-down:" + CKWStringW::FromUtf8(refusedPicUrl + "280").str(),
                    u"0x8003A0D",
                    "下载,服务器回包失败", {{-1, 2}}, true,
                    [this](RowRun& r) {
                      // Read when the row runs: the refusing port in the first mode, the loopback
                      // server's /broken/ path in the second.
                      r.lid = AddDownloadItem(refusedPicUrl_);
                      ASSERT_EQ(S_OK, Fail().DownloadItemPictures(r.lid, r.cb.Hand(), FALSE));
                    },
                    [](RowRun&, const Mode&) {}});
    return rows;
  }

  // Server ids of one mode's items: the items of the other mode stay in the store.
  CKWStringW Cid(const std::string& base) const { return CKWStringW::FromUtf8(base + "-" + modeTag_); }

  // Base address for the picture download row, replaced at the start of each mode.
  std::string refusedPicUrl_;
  // Ends every id made by Cid, so cid-note becomes cid-note-refused in one mode and cid-note-500
  // in the other.
  std::string modeTag_;
};

// Both modes share one store and one logic object, so a row in the second mode also shows that the
// failures before it left nothing running.
TEST_F(RequestFailuresTest, EveryCommandTakesItsFailurePathWhenRefusedOrAnsweredWithHttp500) {
  KWRefusingPort refusing;
  const std::string refusedPicUrl = refusing.Url("/trovary/pic/gone/");
  const std::vector<Row> rows = Rows(refusedPicUrl);
  const Mode modes[] = {{"refused", KWHTTP_RESULT_REFUSED, 0}, {"HTTP 500 without a body", 0, 500}};

  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    const bool refused = mode.status == 0;
    modeTag_ = refused ? "refused" : "500";
    if (refused) {
      // Commands and uploads have separate addresses in the string table, and both must point at
      // the refusing port for every row to be refused.
      const CKWStringW url = CKWStringW::FromUtf8(refusing.Url("/trovary/cmd"));
      client().SetText(u"URL_Trovary_CMD", url.c_str());
      client().SetText(u"URL_Trovary_Upload", CKWStringW::FromUtf8(refusing.Url("/trovary/upload")).c_str());
      refusedPicUrl_ = refusedPicUrl;
    } else {
      // Replaces the refusing addresses of the first mode with those of the loopback server.
      server_.ApplyToStringTable();
      server_.ClearRequests();
      // Covers the commands by their numeric range, so a command numbered outside these two ends
      // would not get the HTTP 500.
      for (DWORD cmd = TrovaryCmd::GetCollectionList; cmd <= TrovaryCmd::GetCollectionGroupList; ++cmd)
        protocol_.SetReply(cmd, KWCommandReply::HttpStatus(500));
      // Picture uploads and downloads do not go through the command protocol, so their failures
      // are set on the server by path.
      server_.SetReply("POST", KWLoopbackServer::kUploadPath, KWServerReply::Status(500));
      server_.SetReply("GET", "/broken/*", KWServerReply::Status(500));
      refusedPicUrl_ = server_.Url("/broken/pic/");
    }

    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // Rows count events, manager calls and log lines exactly, so anything left from the row
      // before would break them.
      events_->Clear();
      mgr_->Clear();
      client().ClearLog();
      // Operation reports keep adding up over rows and modes; only those from this index on belong
      // to this row.
      const size_t opBefore = OpReports().size();
      RowRun run;
      row.send(run);
      // From here on only the request can keep the callback alive, so the destroyed count of 1
      // shows that it was released once and not leaked.
      run.cb.Drop();
      ASSERT_TRUE(PumpUntilIdle());

      EXPECT_EQ(0u, Fail().PendingRequestCount());
      EXPECT_EQ(1, run.cb.log->destroyed);
      std::vector<std::pair<int, int>> outcomes;
      for (const KWLogicOutcome& o : run.cb.Outcomes()) outcomes.emplace_back(o.result, o.kind);
      // This has to stop the test on a mismatch, since the checks of several rows read the first
      // outcome directly.
      ASSERT_EQ(row.outcomes, outcomes);
      row.check(run, mode);
      if (row.ownReply && !refused) continue;

      // Add text gives {1, 1, KWHTTP_RESULT_REFUSED, text, 0} when refused and {1, 1, 0, text,
      // 500} for HTTP 500. The kind is 1 in both modes, as neither failure is a server's own
      // return code.
      const std::vector<OpError> expected = {{row.opType, 1, mode.code, row.desc, mode.status}};
      EXPECT_EQ(expected, OpErrorsSince(opBefore));
      const std::vector<std::u16string> reports = DataReports();
      if (row.usage) {
        EXPECT_EQ(std::vector<std::u16string>{row.usage}, reports);
      } else {
        EXPECT_TRUE(reports.empty());
      }
      if (row.log) {
        // For the list pull under HTTP 500 the line ends in dwErrorCode=0, dwStatCode=500, so it
        // shows the same two numbers as the error record.
        const std::string line = std::string(row.log) + ",错误码dwErrorCode=" + std::to_string(mode.code) +
                                 ", dwStatCode=" + std::to_string(mode.status) + "！";
        EXPECT_EQ(1u, LogCount(line)) << line;
      }
    }
  }
}

}  // namespace
