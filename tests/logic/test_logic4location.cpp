// The location logic against the loopback server: a place collected from a chat is stored with
// its picture and map download and sent as AddLocation; the reply decides its status (215021:
// storage full); a full store reads the capacity first; places from the server are decoded, get
// their map from the map service, and later records change only their note.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "core/records/ShowNames.h"
#include "logic/Logic4Location.h"
#include "tests/logic/voice_location_fixture.h"

namespace {

using namespace voicetest;

// Add-location usage reports by result (0 accepted, 1 server failure, 2 other failure, 3 not sent).
constexpr char16_t kAddOk[] = u"0x8004431";
// The numbers do not follow the order of results: 4433 stands for the server failure and 4432 for
// the other failure. Sorting these constants by value would swap the two meanings in the reply
// table below.
constexpr char16_t kAddServerFailure[] = u"0x8004433";
constexpr char16_t kAddOtherFailure[] = u"0x8004432";
constexpr char16_t kAddNotSent[] = u"0x8004434";
// Prefix handed to IsFileIn, which the tests use to check that a copied chat picture and a fetched
// map both end up in the same image folder.
constexpr char16_t kImageFolder[] = u"TrovaryImagePath:";
constexpr char kMapPath[] = "/trovary/map";
// The length is counted by hand: 8 signature bytes and 17 bytes of text make 25. Change it
// together with the text, because a smaller number cuts the reply short and a larger one takes in
// bytes after the text.
const std::string kMapBytes("\x89PNG\r\n\x1a\n map of the place", 25);

// Adds a map service to the shared fixture: an address template that points at the loopback
// server, and a fixed reply for it. The helpers build the same place in its two forms, as chat
// data and as a server record, so that both ways into the store can be compared.
class Logic4LocationTest : public VoiceLocationLogicTest {
 protected:
  Logic4LocationTest() : VoiceLocationLogicTest(CLogic4Location::kCLSID) {}

  void SetUp() override {
    VoiceLocationLogicTest::SetUp();
    client().SetText(u"Trovary_LocationPublisher", u"Places");
    // The template is put together at run time because the address comes from server_.Url. $X$
    // takes the latitude and $Y$ the longitude, the reverse of the usual x and y; MapQuery must
    // keep the same order.
    const std::string map = server_.Url(kMapPath) + "?h=$High$&w=$Wide$&x=$X$&y=$Y$&z=$Zoom$";
    client().SetText(u"URL_Trovary_LumoMap", CKWStringW::FromUtf8(map));
    server_.SetReply("GET", kMapPath, KWServerReply::Bytes(kMapBytes));
  }

  // The cast is unchecked and holds only because the constructor passes CLogic4Location::kCLSID.
  // Tests use it for calls they make on the class itself, such as BuildAddBody.
  CLogic4Location& Location() { return *static_cast<CLogic4Location*>(logic_.get()); }

  // What the client hands over for a place shared in a chat.
  CKWComPtr<IKWData> PlaceData(const std::optional<CKWStringW>& picture) {
    // The content tree is created inside d, so the values written through content below are part
    // of what is returned.
    CKWComPtr<IKWData> d = ChatData();
    CKWComPtr<IKWData> content;
    d->GetOrCreateData(ItemKey::Content, &content);
    content->SetString(ItemKey::strPathAbs, u"Harbour Tower");
    content->SetString(ItemKey::strPathDetail, u"1 Quay Street");
    // Both coordinates are exact in binary, so they survive storing, sending and printing without
    // a rounding difference.
    content->SetDouble(ItemKey::ddLatitude, 31.25);
    content->SetDouble(ItemKey::ddLongitude, 121.5);
    content->SetString(ItemKey::strNote, u"meet here");
    // Without a picture the field is left out altogether instead of being set to an empty string.
    if (picture) content->SetString(ItemKey::strImage, *picture);
    return d;
  }
  // Builds the server's form of a place, nested as summary, then location_summary, with plain
  // string names instead of ItemKey values. Tests reach into these two levels by name to remove or
  // change parts, so the names must match what DecodeServerHead reads.
  static CKWComPtr<IKWData> PlaceRecord(const char16_t* cid, uint64_t modifyTime, const char16_t* note) {
    CKWComPtr<IKWData> record = ServerRecord(cid, 6, modifyTime);
    CKWComPtr<IKWData> summary;
    CKWComPtr<IKWData> place;
    record->GetOrCreateData("summary", &summary);
    summary->GetOrCreateData("location_summary", &place);
    place->SetString("name", u"Old Mill");
    place->SetDouble("latitude", 48.125);
    place->SetDouble("longitude", 11.5);
    place->SetDouble("altitude", 519.0);
    place->SetString("address", u"Mill Lane 2");
    place->SetString("note", note);
    return record;
  }
  // The query expected once the template is filled in. std::to_string prints six decimals, so
  // 48.125 and 11.5 give h=83&w=109&x=48.125000&y=11.500000&z=15; another number format in the
  // logic would break the comparison.
  static std::string MapQuery(double latitude, double longitude) {
    return "h=83&w=109&x=" + std::to_string(latitude) + "&y=" + std::to_string(longitude) + "&z=15";
  }
  // Gives the entry only when the item lists exactly one download. A non-null result therefore
  // also proves the count, and none or two entries come back as null.
  static CKWComPtr<IKWData> FirstDownload(IKWData* item) {
    CKWComPtr<IKWArray> files;
    CKWComPtr<IKWData> first;
    if (!item || FAILED(item->GetArray(ItemKey::ToDownFiles, &files)) || !files || files->GetCount() != 1 ||
        FAILED(files->GetData(0, &first)))
      return nullptr;
    return first;
  }
  // Clears the manager's records first, so that the id returned belongs to this place and not to
  // one collected earlier in the test. A function that returns a value cannot use ASSERT, so a
  // failed collect is only noted here and callers check the id or the status themselves.
  DWORD CollectPlace(const std::optional<CKWStringW>& picture) {
    mgr_->Clear();
    EXPECT_EQ(S_OK, logic_->CollectFromClient(PlaceData(picture), nullptr));
    return LastCollectedLid();
  }
};

TEST_F(Logic4LocationTest, ProviderAnswersContentTypeEightAndAPlaceHasNoContentToFetch) {
  EXPECT_EQ(8u, ProvidedType());
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  CKWComPtr<IKWData> out;
  // The same record goes in as first and last argument; its count of 0 afterwards shows that the
  // call wrote nothing into it.
  EXPECT_EQ(S_OK, logic_->DecodeServerContent(record, &out, record));
  EXPECT_FALSE(out);
  EXPECT_EQ(0u, record->GetCount());
  EXPECT_EQ(S_OK, logic_->FetchDetail(1));
  EXPECT_EQ(0u, server_.RequestCount());
}

TEST_F(Logic4LocationTest, ACollectedPlaceIsStoredWithItsPictureAndSentAs20008) {
  const CKWStringW picture = WriteFile("chat/place.png", "chat picture");
  // Queued before the place is collected, so that the answer is already waiting when the command
  // goes out.
  protocol_.QueueReply(TrovaryCmd::AddLocation, Accepting("srv-place", 1700000008000ull, true));
  const DWORD lid = CollectPlace(picture);
  ASSERT_NE(0u, lid);
  // The value expected in lid is 8, the content type the provider test also gets, and not the
  // local id of the new item.
  EXPECT_EQ(8u, mgr_->Named("NotifyItemAdded").back().lid);
  EXPECT_TRUE(client().HasLogLine("Client 收藏成功--类型地理,dwLocalID = "));

  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(DWORD(ItemType_Location), item->GetDWord(ItemKey::dwItemType));
  // The item's own title is the author's show name, while the name of the place goes into the
  // title of the summary. The two strTitle fields must not be mixed up.
  CKWStringW title;
  GetAuthorShowName(title, 1, 0, 20002);
  EXPECT_EQ(title, item->GetString(ItemKey::strTitle));
  CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
  ASSERT_TRUE(summary);
  EXPECT_EQ(u"Harbour Tower", summary->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"1 Quay Street", summary->GetString(ItemKey::strAbstract).str());
  EXPECT_EQ(u"Places", summary->GetString(ItemKey::strPublisher).str());
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  ASSERT_TRUE(content);
  EXPECT_EQ(u"meet here", content->GetString(ItemKey::strNote).str());
  // The item must refer to a copy in the store and not to the chat's file, so both the folder and
  // the bytes are checked.
  const CKWStringW stored = content->GetString(ItemKey::strImage);
  EXPECT_TRUE(IsFileIn(stored, kImageFolder)) << stored.ToUtf8();
  EXPECT_EQ("chat picture", ReadFile(stored));
  EXPECT_EQ((std::vector<std::u16string>{stored.str()}), Strings(item, ItemKey::RelatedFiles));
  CKWComPtr<IKWData> map = FirstDownload(item);
  ASSERT_TRUE(map);
  EXPECT_EQ(CKWStringW::FromUtf8(server_.Url(kMapPath) + "?" + MapQuery(31.25, 121.5)), map->GetString(ItemKey::strUrl));
  // The map is to be saved under the very path of the copied picture. The item thus knows one path
  // for both, and RelatedFiles needs only one entry.
  EXPECT_EQ(stored, map->GetString(ItemKey::strLocalPathToSave));
  EXPECT_EQ(2u, map->GetDWord(ItemKey::dwPicType));

  // The loop has to run until the item settles; the command, the final status and the reports are
  // read only after that.
  ASSERT_TRUE(PumpUntilSettled(lid));
  const std::vector<KWDecodedCommand> commands = protocol_.Commands();
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ(DWORD(TrovaryCmd::AddLocation), commands[0].Cmd());
  EXPECT_EQ(30243, commands[0].head.appid());
  const nimbra::AddLocationCollectionMsgReq_body& body =
      commands[0].body.reqmsg_body().addlocationcollectionmsgreq_body();
  EXPECT_EQ(20002u, body.comm_info().author().num_id());
  EXPECT_DOUBLE_EQ(31.25, body.summary().latitude());
  EXPECT_DOUBLE_EQ(121.5, body.summary().longitude());
  EXPECT_EQ("Harbour Tower", body.summary().name());
  EXPECT_EQ("1 Quay Street", body.summary().address());

  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  EXPECT_EQ(u"srv-place", Item(lid)->GetString(ItemKey::uuidId).str());
  EXPECT_EQ(1700000008000ull, Item(lid)->GetTime64(ItemKey::u64ServerTime));
  // Kind 1 comes for every collected place and kind 5 only once the server has accepted it; the
  // refused cases in the reply table end with {1} alone.
  EXPECT_EQ((std::vector<DWORD>{1, 5}), RefreshKinds(lid));
  EXPECT_EQ(1u, Reports(kAddOk));
}

TEST_F(Logic4LocationTest, APlaceWithoutPictureStillGetsItsMapAFileInTheStore) {
  const DWORD lid = CollectPlace(std::nullopt);
  ASSERT_NE(0u, lid);
  CKWComPtr<IKWData> item = Item(lid);
  CKWComPtr<IKWData> map = FirstDownload(item);
  ASSERT_TRUE(map);
  // The path is fixed before any file exists there. strImage and RelatedFiles already name it, so
  // the later download has to write to exactly this path for the picture to be found.
  const CKWStringW target = map->GetString(ItemKey::strLocalPathToSave);
  EXPECT_FALSE(target.IsEmpty());
  EXPECT_EQ(target, Sub(item, ItemKey::Content)->GetString(ItemKey::strImage));
  EXPECT_EQ((std::vector<std::u16string>{target.str()}), Strings(item, ItemKey::RelatedFiles));
  ASSERT_TRUE(PumpUntilSettled(lid));
  // No reply is queued in this test, so it checks that the command was sent and leaves the final
  // status open.
  EXPECT_EQ((std::vector<DWORD>{TrovaryCmd::AddLocation}), CommandsSent()) << "stored and sent all the same";

  // The store's picture pass fetches the map to where the item already looks for it.
  ASSERT_EQ(S_OK, Location().CKWCollectLogicBase::DownloadItemPictures(lid, nullptr, TRUE));
  ASSERT_TRUE(loop_->PumpUntil([&] { return FS::IsFileExist(target); }));
  EXPECT_TRUE(IsFileIn(target, kImageFolder));
  EXPECT_EQ(kMapBytes, ReadFile(target));
  const std::vector<KWServerRequest> maps = server_.RequestsTo(kMapPath);
  ASSERT_EQ(1u, maps.size());
  EXPECT_EQ(MapQuery(31.25, 121.5), maps[0].query);
}

TEST_F(Logic4LocationTest, TheAddReplyDecidesTheStatusAndTheReports) {
  // Each row builds its reply through a function, so every round gets a new one. The last column
  // is optional because 0 and nothing differ: a reply with retcode 0 but no usable answer still
  // expects error code 0, while an accepted place has no code at all.
  const AddReplyCase cases[] = {
      {"storage full", [] { return KWCommandReply::Retcode(215021); }, ItemStatus_StorageFull, kAddServerFailure,
       215021u},
      {"server failure", [] { return KWCommandReply::Retcode(1000); }, ItemStatus_UploadFailed, kAddServerFailure,
       1000u},
      {"retcode 0 without body", [] { return KWCommandReply::Ok(); }, ItemStatus_UploadFailed, kAddOtherFailure, 0u},
      {"accepted without server id", [] { return Accepting("", 5, true); }, ItemStatus_UploadFailed,
       kAddOtherFailure, 0u},
      {"accepted", [] { return Accepting("srv-ok", 1700000001000ull, true); }, ItemStatus_Synced, kAddOk,
       std::nullopt},
  };
  for (const AddReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The events are emptied for each row, so the counts below cover one place. The operation
    // reports are not emptied, which is why their number is remembered and passed on as the
    // starting point.
    events_->Clear();
    const size_t opReportsBefore = OpReports().size();
    protocol_.QueueReply(TrovaryCmd::AddLocation, c.reply());
    const DWORD lid = CollectPlace(std::nullopt);
    ASSERT_TRUE(PumpUntilSettled(lid));
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ(c.status == ItemStatus_Synced ? (std::vector<DWORD>{1, 5}) : (std::vector<DWORD>{1}), RefreshKinds(lid));
    EXPECT_EQ(1u, Reports(c.report));
    // Together with the line above, this shows that exactly one of the four results was reported:
    // the expected one, and none of the others beside it.
    EXPECT_EQ(1u, Reports(kAddOk) + Reports(kAddServerFailure) + Reports(kAddOtherFailure) + Reports(kAddNotSent));
    ExpectAddRefusalReport(opReportsBefore, c.opErrCode, u"location");
  }
}

TEST_F(Logic4LocationTest, WithoutFreeCapacityTheUserInformationGoesFirst) {
  for (const CapacityCase& c : CapacityCases(TrovaryCmd::AddLocation)) {
    SCOPED_TRACE(c.what);
    server_.ApplyToStringTable();
    protocol_.QueueReply(TrovaryCmd::AddLocation, Accepting("srv-room", 1700000002000ull, true));
    // The command record runs on through all the cases, so each round compares against the count
    // it started with.
    const size_t commandsBefore = protocol_.Commands().size();
    FillStoreFor(c);
    const DWORD lid = CollectPlace(std::nullopt);
    ASSERT_NE(0u, lid);
    // Without a usedAfter value the place must end with nothing sent at all, so its status can be
    // checked at once. The other cases send commands and are followed by ExpectCapacityOutcome.
    if (!c.usedAfter) {
      EXPECT_EQ(c.status, Status(lid));
      EXPECT_EQ(commandsBefore, protocol_.Commands().size());
      continue;
    }
    ExpectCapacityOutcome(c, lid, commandsBefore);
  }
}

TEST_F(Logic4LocationTest, APlaceThatCannotBeSentIsFailedAndReportedAsNotSent) {
  KWStringTable::Set(u"URL_Trovary_CMD", u"");
  const DWORD lid = CollectPlace(std::nullopt);
  // Read without running the loop: the failure must already be recorded when CollectFromClient
  // returns.
  EXPECT_EQ(DWORD(ItemStatus_UploadFailed), Status(lid));
  EXPECT_EQ(1u, Reports(kAddNotSent));
  EXPECT_TRUE(client().HasLogLine("保存到服务器失败--类型:地理位置,原因发包失败"));

  CKWComPtr<IKWData> item;
  EXPECT_EQ(E_FAIL, logic_->HandData(nullptr, &item));
  EXPECT_TRUE(client().HasLogLine("地理项添加:HandData使用参数为空"));
  // Null data and data without Content fail alike, and the output stays null, so a caller never
  // gets a half-built item.
  EXPECT_EQ(E_FAIL, logic_->HandData(ChatData(), &item)) << "no Content";
  EXPECT_FALSE(item);
  CKWComPtr<IKWBuffer> packet;
  EXPECT_EQ(E_FAIL, Location().BuildAddBody(nullptr, &packet));
  EXPECT_FALSE(packet);
}

TEST_F(Logic4LocationTest, ReUploadMarksThePlaceUnderWayAndSendsItAgain) {
  CKWComPtr<IKWData> item;
  // The item is built and stored by hand instead of being collected, so ReUpload is the first to
  // send it and the queued reply is not used up earlier.
  ASSERT_EQ(S_OK, logic_->HandData(PlaceData(std::nullopt), &item));
  ItemRecord::SetStatus(item, ItemStatus_UploadFailed);
  ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Location, item, FALSE));
  // The id is read from the item only after the store has taken it.
  const DWORD lid = item->GetDWord(ItemKey::dwId);
  protocol_.QueueReply(TrovaryCmd::AddLocation, Accepting("srv-re", 1700000003000ull, true));
  ASSERT_EQ(S_OK, logic_->ReUpload(lid));
  // Checked before the loop runs, while the answer has not yet been handled; afterwards the status
  // would already be Synced.
  EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));
  ASSERT_TRUE(PumpUntilSettled(lid));
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  // One more kind 1 than the {1, 5} of a place that is collected and accepted.
  EXPECT_EQ((std::vector<DWORD>{1, 1, 5}), RefreshKinds(lid));
  // An id that is not in the store is no error for ReUpload.
  EXPECT_EQ(S_OK, logic_->ReUpload(987654));
}

TEST_F(Logic4LocationTest, AServerPlaceIsStoredAndItsMapArrivesAsItsPicture) {
  ASSERT_EQ(S_OK, logic_->AddFromServer(PlaceRecord(u"srv-mill", 1700000000000ull, u"lunch"), 0));
  DWORD lid = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"srv-mill", &lid));
  // The refresh is the sign to wait for: the picture is read from disk further down, so kind 3
  // must not be announced before the map file is written.
  ASSERT_TRUE(loop_->PumpUntil([&] { return !RefreshKinds(lid).empty(); }));
  EXPECT_EQ((std::vector<DWORD>{3}), RefreshKinds(lid));

  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(DWORD(ItemType_Location), item->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(item));
  CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
  // The server's name and address are each stored twice: as title and abstract of the summary, and
  // as strPathAbs and strPathDetail of the content.
  EXPECT_EQ(u"Old Mill", summary->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"Mill Lane 2", summary->GetString(ItemKey::strAbstract).str());
  EXPECT_EQ(u"Places", summary->GetString(ItemKey::strPublisher).str());
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  EXPECT_EQ(u"Old Mill", content->GetString(ItemKey::strPathAbs).str());
  EXPECT_EQ(u"Mill Lane 2", content->GetString(ItemKey::strPathDetail).str());
  EXPECT_DOUBLE_EQ(48.125, content->GetDouble(ItemKey::ddLatitude));
  EXPECT_DOUBLE_EQ(11.5, content->GetDouble(ItemKey::ddLongitude));
  EXPECT_DOUBLE_EQ(519.0, content->GetDouble(ItemKey::ddAltitude));
  EXPECT_EQ(u"lunch", content->GetString(ItemKey::strNote).str());

  const CKWStringW picture = content->GetString(ItemKey::strImage);
  EXPECT_TRUE(IsFileIn(picture, kImageFolder)) << picture.ToUtf8();
  EXPECT_TRUE(IsGuidName(picture, ".png")) << picture.ToUtf8();
  EXPECT_EQ(kMapBytes, ReadFile(picture));
  EXPECT_EQ((std::vector<std::u16string>{picture.str()}), Strings(item, ItemKey::RelatedFiles));
  const std::vector<KWServerRequest> maps = server_.RequestsTo(kMapPath);
  ASSERT_EQ(1u, maps.size());
  EXPECT_EQ(MapQuery(48.125, 11.5), maps[0].query);
}

TEST_F(Logic4LocationTest, TheSamePlaceGetsTheSameMapWhetherCollectedOrPulled) {
  CKWComPtr<IKWData> collected;
  CKWComPtr<IKWData> data = PlaceData(std::nullopt);
  CKWComPtr<IKWData> place = Sub(data, ItemKey::Content);
  // Overwrites the chat coordinates with those of PlaceRecord, so that only the way in differs.
  // The map addresses can then be compared as whole strings.
  place->SetDouble(ItemKey::ddLatitude, 48.125);
  place->SetDouble(ItemKey::ddLongitude, 11.5);
  ASSERT_EQ(S_OK, logic_->HandData(data, &collected));
  CKWComPtr<IKWData> pulled;
  ASSERT_EQ(S_OK, logic_->DecodeServerHead(PlaceRecord(u"srv-same", 1, u""), &pulled));
  ASSERT_TRUE(FirstDownload(collected));
  ASSERT_TRUE(FirstDownload(pulled));
  EXPECT_EQ(FirstDownload(collected)->GetString(ItemKey::strUrl), FirstDownload(pulled)->GetString(ItemKey::strUrl));

  // Without an address template there is nothing to fetch.
  client().SetText(u"URL_Trovary_LumoMap", u"");
  ASSERT_EQ(S_OK, logic_->DecodeServerHead(PlaceRecord(u"srv-same", 1, u""), &pulled));
  CKWComPtr<IKWArray> files;
  // The list must still be there with no entries, since code that walks it would otherwise have to
  // deal with a missing array.
  ASSERT_EQ(S_OK, pulled->GetArray(ItemKey::ToDownFiles, &files));
  EXPECT_EQ(0u, files->GetCount());
}

TEST_F(Logic4LocationTest, ARecordWithoutItsPlaceIsRefused) {
  CKWComPtr<IKWData> item;
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(nullptr, &item));
  EXPECT_TRUE(client().HasLogLine("地理位置项server同步解头:参数错误"));
  CKWComPtr<IKWData> record = PlaceRecord(u"srv-empty", 1, u"");
  // The inner level goes first and the whole summary after it, so the decoder meets both gaps in
  // turn.
  Sub(record, "summary")->Remove("location_summary");
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(record, &item));
  record->Remove("summary");
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(record, &item));
  EXPECT_FALSE(item);
  // The logic stores nothing and says so, so that the manager keeps the record whole.
  EXPECT_EQ(E_FAIL, logic_->AddFromServer(record, 0));
  DWORD lid = 0;
  EXPECT_EQ(E_FAIL, store_->GetLidByCid(u"srv-empty", &lid));
}

TEST_F(Logic4LocationTest, ANewerServerRecordChangesOnlyTheNote) {
  ASSERT_EQ(S_OK, logic_->AddFromServer(PlaceRecord(u"srv-note", 1700000000000ull, u"first"), 0));
  DWORD lid = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"srv-note", &lid));
  // Waits for the refresh that follows the map, so that it cannot turn up after the records are
  // cleared and be taken for the result of an update.
  ASSERT_TRUE(loop_->PumpUntil([&] { return !RefreshKinds(lid).empty(); }));
  mgr_->Clear();

  // The times are equal, 1700000000000 on both sides, so the update succeeds without effect: the
  // note stays "first" and no refresh is sent. Only a later time counts as newer.
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, PlaceRecord(u"srv-note", 1700000000000ull, u"same time")));
  EXPECT_EQ(u"first", Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strNote).str());
  EXPECT_TRUE(RefreshKinds(lid).empty());

  CKWComPtr<IKWData> newer = PlaceRecord(u"srv-note", 1700000005000ull, u"second");
  // The name is changed along with the note to prove that it is ignored: the content must still
  // say Old Mill after the update.
  Sub(Sub(newer, "summary"), "location_summary")->SetString("name", u"Renamed");
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, newer));
  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(u"second", Sub(item, ItemKey::Content)->GetString(ItemKey::strNote).str());
  EXPECT_EQ(u"Old Mill", Sub(item, ItemKey::Content)->GetString(ItemKey::strPathAbs).str());
  EXPECT_EQ(1700000005000ull, item->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ((std::vector<DWORD>{2}), RefreshKinds(lid));

  // As with ReUpload, an unknown id is accepted and nothing is reported as failed.
  EXPECT_EQ(S_OK, logic_->UpdateFromServer(987654, newer));
}

}  // namespace
