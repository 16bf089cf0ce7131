// The steps of a note's transfers as the rich-text logic takes them: pictures uploaded (the
// HTML's picture paths rewritten on the logic loop, the note sent unless it was edited
// meanwhile), upload failures by their cause, the capacity answer, content fetched (compatible
// HTML or rich-media content) and pictures downloaded into the note.
#include <string>
#include <vector>

#include "tests/logic/logic4richtext_flow_fixture.h"

namespace {

using namespace richtexttest;

// Content results are checked by counting these usage report ids. A fetch whose data cannot be
// used is expected under the server failure id, and a failed picture download under the transfer
// failure id.
constexpr char16_t kContentOk[] = u"0x8003A03";
constexpr char16_t kContentServerFailure[] = u"0x8003A04";
constexpr char16_t kContentTransferFailure[] = u"0x8003A05";
constexpr char16_t kAddNotSent[] = u"0x8003C30";
// Written over the stored note's local time after the logic loop has run and before the result is
// taken up. That is how the first test makes a note count as edited while its transfer is under
// way.
constexpr uint64_t kEditedTime = 1767225999000ull;

std::u16string U(const std::string& s) { return CKWStringW::FromUtf8(s).str(); }

// The tests hand OnTransferStep a result, a step number and a data tree, as a finished transfer
// would. They then read the outcome from the stored note, the commands sent, the refresh calls and
// the usage reports. These helpers build the trees for that.
class RichTextTransferTest : public RichTextFlowTest {
 protected:
  // A picture the server holds, stored locally at `file`.
  CKWComPtr<IKWData> HeldPicture(const char16_t* guid, const std::string& file) {
    // The address is derived from the guid, so a test can work out what must appear in the sent
    // page: guid "ga" gives PictureUrl("ga"), with a size digit appended later.
    return ServerPicture(guid, U(PictureUrl(CKWStringW(guid).ToUtf8())).c_str(), U(file).c_str());
  }
  // The presence of Drafts decides how a failed upload is told: a note with it gets an upload
  // finish, while one without it may get an add report instead.
  static void AddDrafts(IKWData* note) {
    CKWComPtr<IKWData> drafts;
    // The child is created inside the note, so the title set through `drafts` lands in the note
    // without being put back.
    note->GetOrCreateData(ItemKey::Drafts, &drafts);
    drafts->SetString(ItemKey::strTitle, u"draft");
  }
  // A failed step carries the note's id and an error code, not the note itself, so the logic has
  // to look the note up. bHasDraft matters when that lookup finds nothing, because Drafts can then
  // no longer be read.
  CKWComPtr<IKWData> Failure(DWORD lid, DWORD code, bool hasDraft = false) {
    CKWComPtr<IKWData> data = Tree();
    data->SetDWord(ItemKey::dwId, lid);
    data->SetDWord("dwErrCode", code);
    data->SetBool("bHasDraft", hasDraft);
    return data;
  }
};

// The work goes from the calling thread to the logic loop, which rewrites a copy of the page, and
// back again to send it. The test stops between those two hops, which is where an edit can slip
// in.
TEST_F(RichTextTransferTest, PicturePathsBecomeServerUrlsOnTheLogicLoopUnlessTheNoteIsEditedMeanwhile) {
  const std::string a = FileIn("a.png", "a");
  const std::string b = FileIn("b.png", "b");
  const std::u16string page = u"<img src='" + U(a) + u"'><img src='" + U(b) + u"'><img src='" + U(a) + u"'>";
  const struct {
    const char* what;
    bool editedMeanwhile;
  } cases[] = {{"not edited", false}, {"edited before the send", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    // Sent commands add up over both cases, so each case compares with the count at its own start.
    const size_t adds = Sent(TrovaryCmd::AddRichMedia).size();
    CKWComPtr<IKWData> note = HtmlNote(page);
    CKWComPtr<IKWArray> pics = Arr(Sub(note, ItemKey::Content), ItemKey::PicInfos);
    // The page names picture a twice but PicInfos holds it once, so one entry has to replace both
    // places.
    pics->AddData(HeldPicture(u"ga", a));
    // A picture without an address keeps its path in the page.
    CKWComPtr<IKWData> bare = HeldPicture(u"gb", b);
    Sub(bare, ItemKey::CustomeData)->SetString(ItemKey::strUrl, u"");
    pics->AddData(bare);
    AddDrafts(note);
    const DWORD lid = Store(note);

    ASSERT_EQ(S_OK, Rich().OnTransferStep(0, 1, Item(lid)));
    // Exactly one task must be waiting, so that RunOne performs the rewrite and leaves its result
    // pending. Running the loops until idle here would close the gap in which the note is edited.
    ASSERT_EQ(1u, client().LogicLoop().PendingCount());
    ASSERT_TRUE(client().LogicLoop().RunOne());
    // The stored note is not touched off the UI thread.
    EXPECT_EQ(page, Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strHtmlClone).str());
    // The edit has to come after the rewrite and before the loops run. Once the loops have run,
    // the note would already have been sent.
    if (c.editedMeanwhile) store_->SetItemLocalTime(lid, kEditedTime);
    // The reply is queued before the loops run because the send happens inside them.
    if (!c.editedMeanwhile) AcceptNextAdd("srv-" + std::to_string(lid));
    client().RunLoopsUntilIdle();

    if (c.editedMeanwhile) {
      // A second run gives a wrongly sent command another chance to appear before the count is
      // compared. The upload is still told as finished once, and the stored page keeps its local
      // paths.
      client().RunLoopsUntilIdle();
      EXPECT_EQ(adds, Sent(TrovaryCmd::AddRichMedia).size());
      EXPECT_EQ(1u, UploadFinishes(lid));
      EXPECT_EQ(page, Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strHtmlClone).str());
      continue;
    }
    ASSERT_TRUE(loop_->PumpUntil([&] { return Sent(TrovaryCmd::AddRichMedia).size() > adds; }));
    const std::string sent = Sent(TrovaryCmd::AddRichMedia)
                                 .back()
                                 .body.reqmsg_body()
                                 .addrichmediacollectionmsgreq_body()
                                 .content()
                                 .raw_data();
    // The sent address is the picture's address with size 0 appended. Both places of picture a
    // become PictureUrl("ga") + "0", while picture b, whose address was emptied, stays as its
    // local path.
    const std::string url = PictureUrl("ga") + "0";
    EXPECT_EQ("<img src='" + url + "'><img src='" + b + "'><img src='" + url + "'>", sent);
  }
}

// With no picture paths to rewrite there is no detour over the logic loop. The command depends on
// whether the note is on the server: a new note is added and a known one is modified.
TEST_F(RichTextTransferTest, NoteWithoutPicturesOrWithoutHtmlIsSentAtOnce) {
  const struct {
    const char* what;
    CKWComPtr<IKWData> note;
    bool onServer;
    DWORD cmd;
  } cases[] = {
      {"HTML without pictures, new", HtmlNote(u"<p>x</p>"), false, TrovaryCmd::AddRichMedia},
      {"segments, on the server", SegmentNote(ServerPicture(u"g1", u"http://pic/g1/")), true,
       TrovaryCmd::ModCollection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD lid = Store(c.note);
    // The server id and time are what turn the expected command from AddRichMedia into
    // ModCollection.
    if (c.onServer) PutOnServer(lid, u"srv-1", 1700000000000ull);
    const size_t before = protocol_.Commands().size();
    ASSERT_EQ(S_OK, Rich().OnTransferStep(0, 1, Item(lid)));
    // Checked before pumping, since a task that was queued and then run would no longer show.
    EXPECT_EQ(0u, client().LogicLoop().PendingCount());
    ASSERT_TRUE(PumpUntilCommands(before + 1));
    EXPECT_EQ(c.cmd, CommandsSent().back());
  }
}

// The outcome depends on the error code, on whether the note has drafts and on whether it is on
// the server. Code 2, for example, gives status 6 for a draft on the server, but status 4 and an
// add report for a collected note.
TEST_F(RichTextTransferTest, FailedPictureUploadSetsTheStatusOfItsCause) {
  const struct {
    const char* what;
    bool drafts;
    bool onServer;
    DWORD code;
    DWORD status;
    // Null means that none of the three add reports may appear, as for code 77, which still sets
    // status 4.
    const char16_t* report;
    size_t uploadFinishes;
  } cases[] = {
      {"draft, local picture gone", true, false, 500002, 8, nullptr, 1},
      {"draft, capacity exceeded", true, false, 500004, 9, nullptr, 1},
      {"new draft, server error", true, false, 1, 4, nullptr, 1},
      {"draft on the server, transport error", true, true, 2, 6, nullptr, 1},
      {"collected, local picture gone", false, false, 500002, 8, kAddNotSent, 0},
      {"collected, item changed", false, false, 500003, 4, kAddNotSent, 0},
      {"collected, not sent", false, false, 3, 4, kAddNotSent, 0},
      {"collected, transport error", false, false, 2, 4, kAddOtherFailure, 0},
      {"collected, server error", false, false, 1, 4, kAddServerFailure, 0},
      {"collected, capacity exceeded", false, false, 500004, 9, nullptr, 0},
      {"collected, other code", false, false, 77, 4, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reports, upload finishes and refreshes are counted from zero in each case, so what the case
    // before left must go first.
    events_->Clear();
    mgr_->Clear();
    CKWComPtr<IKWData> note = HtmlNote(u"<p>x</p>");
    if (c.drafts) AddDrafts(note);
    const DWORD lid = Store(note);
    if (c.onServer) PutOnServer(lid, u"srv-2", 1700000000000ull);

    ASSERT_EQ(S_OK, Rich().OnTransferStep(-1, 1, Failure(lid, c.code)));
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ(std::vector<DWORD>{1}, RefreshKinds(lid));
    EXPECT_EQ(c.uploadFinishes, UploadFinishes(lid));
    size_t reports = 0;
    // All three ids are counted, not just the expected one, so a second report under another id
    // makes the total 2 and fails the case.
    for (const char16_t* id : {kAddNotSent, kAddOtherFailure, kAddServerFailure}) {
      const size_t n = Reports(id);
      reports += n;
      if (c.report && std::u16string(id) == c.report) {
        EXPECT_EQ(1u, n);
      }
    }
    EXPECT_EQ(c.report ? 1u : 0u, reports);
  }
  // Of a note no longer stored only a draft's end is told.
  events_->Clear();
  // Neither id is in the store. The flag in the data alone decides here: 999 carries bHasDraft and
  // its end is told, while 998 does not and stays silent.
  ASSERT_EQ(S_OK, Rich().OnTransferStep(-1, 1, Failure(999, 1, true)));
  ASSERT_EQ(S_OK, Rich().OnTransferStep(-1, 1, Failure(998, 1, false)));
  EXPECT_EQ(1u, UploadFinishes(999));
  EXPECT_EQ(0u, UploadFinishes(998));
  EXPECT_EQ(E_FAIL, Rich().OnTransferStep(0, 1, nullptr));
}

// The result passed with step 6 is not what decides. Whether there is room does: a result of -1
// with room still goes on to the upload, and a result of 0 without room ends in status 9.
TEST_F(RichTextTransferTest, CapacityAnswerGoesOnWithTheUploadOrMarksTheNoteWhateverTheResult) {
  const struct {
    const char* what;
    int result;
    BOOL room;
    DWORD status;
  } cases[] = {{"answered, no room", 0, FALSE, 9}, {"failed, no room", -1, FALSE, 9}, {"failed, room", -1, TRUE, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    AnswerCapacity(c.room);
    CKWComPtr<IKWData> note = HtmlNote(u"<p>x</p>");
    AddDrafts(note);
    const DWORD lid = Store(note);
    if (c.room) AcceptNextAdd("srv-room");
    CKWComPtr<IKWData> data = Tree();
    data->SetDWord(ItemKey::dwId, lid);
    ASSERT_EQ(S_OK, Rich().OnTransferStep(c.result, 6, data));
    if (c.room) {
      // The argument is a total for the whole test, not an increase. 1 is right because the two
      // cases before this one have no room and send nothing.
      ASSERT_TRUE(PumpUntilCommands(1));
    }
    EXPECT_EQ(c.status, Status(lid));
    // At least one finish is asked for, not exactly one, so further finishes do not fail the case.
    EXPECT_LE(1u, UploadFinishes(lid));
  }
  events_->Clear();
  CKWComPtr<IKWData> gone = Tree();
  gone->SetDWord(ItemKey::dwId, 4242);
  gone->SetBool("bHasDraft", true);
  ASSERT_EQ(S_OK, Rich().OnTransferStep(-1, 6, gone));
  EXPECT_EQ(1u, UploadFinishes(4242));
}

// Step 3 stores the fetched page and plans the download of its pictures. When the file arrives,
// its local path replaces the address in the page. Category 3 keeps the page zipped, so there the
// replacement has to go through unzipping and zipping again.
TEST_F(RichTextTransferTest, CompatibleHtmlIsStoredAsTheCategoryWantsAndItsPicturesArriveInIt) {
  server_.PutPicture("cp", "compatible picture");
  const std::string url = PictureUrl("cp");
  // The trailing 0 is the size part of the address. The planned download must split it off again,
  // giving strUrl without the digit and dwSize 0.
  const std::u16string page = u"<img src=\"" + U(url) + u"0\">";
  for (DWORD category : {1u, 3u}) {
    SCOPED_TRACE(category);
    CKWComPtr<IKWData> note = Note(1, category);
    note->SetDWord(ItemKey::dwAppId, 30300);
    CKWComPtr<IKWArray> pics = Array();
    CKWComPtr<IKWData> pic = ServerPicture(u"cp", U(url).c_str(), u"somewhere.png");
    // The summary's picture has its own size and path. The content must plan size 0 instead of
    // taking over 140, and must leave this entry alone.
    pic->SetDWord(ItemKey::dwDownloadSize, 140);
    pics->AddData(pic);
    Sub(note, ItemKey::Summary)->SetArray(ItemKey::PicInfos, pics);
    const DWORD lid = Store(note);
    PutOnServer(lid, u"srv-c", 1700000000000ull);
    events_->Clear();

    CKWComPtr<IKWData> data = Tree();
    data->SetDWord(ItemKey::dwId, lid);
    data->SetBool("IsCompatibleData", true);
    data->SetString("html_content", page.c_str());
    ASSERT_EQ(S_OK, Rich().OnTransferStep(0, 3, data));
    // The step takes the id out of the tree it is given, so a caller that still needs it has to
    // read it beforehand.
    EXPECT_FALSE(data->HasField(ItemKey::dwId));
    CKWComPtr<IKWData> content = Sub(Item(lid), ItemKey::Content);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->GetBool(ItemKey::bIsHtml, false));
    EXPECT_EQ(category == 3, content->GetBool(ItemKey::bIsZip, false));
    CKWComPtr<IKWArray> planned = Arr(Item(lid), ItemKey::ToDownFiles);
    ASSERT_EQ(1u, planned->GetCount());
    // The default of 99 keeps a missing size from passing as the expected 0.
    EXPECT_EQ(0u, At(planned, 0)->GetDWord(ItemKey::dwSize, 99));
    EXPECT_EQ(url, At(planned, 0)->GetString(ItemKey::strUrl).ToUtf8());
    // The summary's own entry is left as it was.
    EXPECT_EQ(u"somewhere.png", pic->GetString(ItemKey::PicRealPath).str());

    ASSERT_TRUE(loop_->PumpUntil([&] { return Reports(kContentOk) > 0; }));
    // Read again from the store, so the checks do not rest on the tree held from before the
    // download.
    content = Sub(Item(lid), ItemKey::Content);
    CKWComPtr<IKWData> arrived = At(Arr(content, ItemKey::PicInfos), 0);
    const std::string file = Plain(arrived->GetString(ItemKey::PicRealPath));
    EXPECT_EQ("compatible picture", ReadFile(file));
    const std::u16string html =
        category == 3 ? Unzipped(content->GetString(ItemKey::strHtml)) : content->GetString(ItemKey::strHtml).str();
    EXPECT_EQ(u"<img src=\"" + U(file) + u"\">", html);
  }
}

// The step returns S_OK in all three cases, so the failure shows in the report id alone. The same
// note serves all of them because none may leave a Content in it.
TEST_F(RichTextTransferTest, FetchedContentThatCannotBeTakenIsReportedAsItsFailure) {
  CKWComPtr<IKWData> note = Note(0);
  const DWORD lid = Store(note);
  PutOnServer(lid, u"srv-r", 1700000000000ull);
  const struct {
    const char* what;
    int result;
    int step;
    bool richContent;
    const char16_t* report;
  } cases[] = {
      {"content without rich_media_content", 0, 3, false, kContentServerFailure},
      {"rich-media content without sections", 0, 3, true, kContentServerFailure},
      {"picture download failed", -1, 2, false, kContentTransferFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    CKWComPtr<IKWData> data = Tree();
    data->SetDWord(ItemKey::dwId, lid);
    if (c.richContent) {
      CKWComPtr<IKWData> rich;
      // Creates the field but leaves it empty, so the content is present and lacks its sections.
      data->GetOrCreateData("rich_media_content", &rich);
    }
    EXPECT_EQ(S_OK, Rich().OnTransferStep(c.result, c.step, data));
    EXPECT_EQ(1u, Reports(c.report));
    EXPECT_FALSE(Sub(Item(lid), ItemKey::Content));
  }
}

TEST_F(RichTextTransferTest, DownloadWithoutAddressLeavesThePageAlone) {
  // Page addresses end in the size, so for an entry with no address and size 0 the text to look
  // for would be just "0". This page is full of zeros, and a replacement would visibly spoil it.
  CKWComPtr<IKWData> note = HtmlNote(u"<p>10 000</p>");
  const DWORD lid = Store(note);
  CKWComPtr<IKWData> data = Item(lid);
  CKWComPtr<IKWArray> finished;
  data->GetOrCreateArray(ItemKey::ToDownFiles, &finished);
  CKWComPtr<IKWData> done;
  finished->AddNewData(&done);
  done->SetString(ItemKey::strUrl, u"");
  done->SetDWord(ItemKey::dwSize, 0);
  done->SetString(ItemKey::strLocalPathToSave, CKWStringW::FromUtf8(client().PathIn("x.png")));

  ASSERT_EQ(S_OK, Rich().OnTransferStep(0, 2, data));
  EXPECT_EQ(u"<p>10 000</p>", Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strHtml).str());
  // Having nothing to replace is no failure: the content is reported as fetched and the window is
  // refreshed once.
  EXPECT_EQ(1u, Reports(kContentOk));
  EXPECT_EQ(std::vector<DWORD>{3}, RefreshKinds(lid));
}

}  // namespace
