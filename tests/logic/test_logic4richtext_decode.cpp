// Notes from the server: list records decoded into notes, the content of a real content reply
// decoded into text, segments and pictures (or HTML from raw_data), newer server versions taken
// over (a note with local drafts staying beside the server's), the command a content fetch uses,
// and downloaded pictures put into a note's HTML.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "core/records/RichMediaShared.h"
#include "core/protocol/ServerRecordMap.h"
#include "testing/module/RecordingCallbacks.h"
#include "tests/logic/logic4richtext_fixture.h"

namespace {

using namespace richtexttest;

// Decoding puts this text where a picture stands, so text "a", a picture and text "b" read as
// "a[pic]b".
constexpr char16_t kPicText[] = u"[pic]";
// The first value is the server time that StoreServerNote gives its notes, the second a later one.
// A record with the first counts as unchanged, one with the second as a newer version.
constexpr uint64_t kOldTime = 1700000000000ull;
constexpr uint64_t kNewTime = 1700000555000ull;

class RichTextDecodeTest : public RichTextTest {
 protected:
  void SetUp() override {
    RichTextTest::SetUp();
    client().SetText(u"Trovary_PicDefultText", kPicText);
  }

  // A note on the server, of the content type, with no content yet.
  DWORD StoreServerNote(DWORD contentType, const char16_t* cid, DWORD appId = 30243) {
    // The default application id is the one the fetch test treats as the client's own, so tests
    // that do not name an id get the ordinary content command.
    CKWComPtr<IKWData> note = Note(contentType);
    note->SetDWord(ItemKey::dwAppId, appId);
    const DWORD lid = Store(note);
    // The note has to be stored first, because the server id is attached to the local id that
    // Store returns.
    PutOnServer(lid, cid, kOldTime);
    return lid;
  }

  // The rich_media_content that a content fetch of the note hands its callback for `reply`.
  CKWComPtr<IKWData> FetchContent(DWORD lid, const KWCommandReply& reply) {
    // The reply must be queued before the fetch, which takes it once the loop runs.
    protocol_.QueueReply(TrovaryCmd::GetCollectionContent, reply);
    RecordedLogicCallback callback;
    // The qualified name calls the base class's FetchDetail directly and hands it a recording
    // callback. The test thus gets the raw reply and can pass it to DecodeServerContent itself.
    EXPECT_EQ(S_OK, Rich().CKWCollectLogicBase::FetchDetail(lid, callback.Hand()));
    EXPECT_TRUE(loop_->PumpUntil([&] { return !callback.Outcomes().empty(); }));
    // EXPECT does not stop the function, so a fetch that timed out would go on to index an empty
    // list. Callers get null instead and check it with ASSERT.
    if (callback.Outcomes().empty()) return nullptr;
    EXPECT_EQ(0, callback.Outcomes()[0].result);
    EXPECT_EQ(3, callback.Outcomes()[0].kind);
    return Sub(callback.Outcomes()[0].data, "rich_media_content");
  }

  std::string PlainFile(const std::string& name, const std::string& bytes) {
    // The path is returned as plain UTF-8; tests widen it with FromUtf8 before putting it into a
    // note.
    const std::string path = client().PathIn(name);
    WriteFile(path, bytes);
    return path;
  }
};

// A server record {cid, modify_time, summary {rich_media_summary}} with pictures of these ids.
CKWComPtr<IKWData> ServerRecord(const char16_t* cid, uint64_t modifyTime, const std::vector<std::u16string>& picIds,
                                const char16_t* title = u"server title") {
  CKWComPtr<IKWData> record = Tree();
  record->SetString(ServerKey::cid, cid);
  record->SetTime64(ServerKey::modify_time, modifyTime);
  // The sequence is kept different from modify_time, so a check of u64ServerTime against kNewTime
  // also shows that the note took its time from the right field.
  record->SetTime64(ServerKey::sequence, modifyTime - 1000);
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> rich;
  record->GetOrCreateData("summary", &summary);
  summary->GetOrCreateData("rich_media_summary", &rich);
  rich->SetString("title", title);
  rich->SetString("sub_title", u"server subtitle");
  rich->SetString("brief", u"server brief");
  rich->SetString("original_uri", u"https://origin.example/");
  rich->SetString("publisher", u"Publisher");
  rich->SetDWord("content_type", 1);
  CKWComPtr<IKWArray> picList;
  rich->GetOrCreateArray("pic_list", &picList);
  for (const std::u16string& id : picIds) {
    CKWComPtr<IKWData> pic;
    picList->AddNewData(&pic);
    // Name and address are derived from the id: "g1" gets the name "g1.png" and an address of its
    // own that ends in a slash. Matching by id and matching by address therefore give the same
    // pairs.
    pic->SetString(ServerKey::pic_id, id.c_str());
    pic->SetString(ServerKey::name, (id + u".png").c_str());
    pic->SetString(ServerKey::uri, (u"http://pic.example/" + id + u"/").c_str());
  }
  return record;
}

nimbra::PicRecord* AddPicItem(nimbra::RichMediaSectionList* sections, const std::string& id) {
  // Puts the item into a section of its own, so the order of calls to AddPicItem and AddTextItem
  // is the order of the decoded segments. The returned record belongs to the message and must not
  // be deleted.
  nimbra::RichMediaItem* item = sections->add_item()->mutable_items()->add_item();
  item->set_item_type(3);
  nimbra::PicRecord* pic = item->mutable_pic_info();
  pic->set_pic_id(id);
  pic->set_name(id + ".png");
  pic->set_uri("http://pic.example/" + id + "/");
  pic->set_size(2048);
  return pic;
}

void AddTextItem(nimbra::RichMediaSectionList* sections, const std::string& text) {
  nimbra::RichMediaItem* item = sections->add_item()->mutable_items()->add_item();
  // Item type 1 marks a paragraph and 3 a picture. The decoded segments are expected to carry the
  // same numbers in RichMediaType.
  item->set_item_type(1);
  item->mutable_parag()->set_content(text);
}

nimbra::RichMediaContent* ContentOf(KWCommandReply& reply) {
  // The mutable accessors create what is missing, but add_item appends a new entry on every call.
  // Call this once per reply and keep the pointer; a second call would give a second, empty
  // content.
  return reply.body.mutable_getcollectioncontentmsgrsp_body()
      ->mutable_collection_content_list()
      ->add_item()
      ->mutable_rich_media_content();
}

// ---- List records ----

TEST_F(RichTextDecodeTest, ListRecordBecomesASynchronisedNoteWithItsSummaryAndPictures) {
  // The title is empty on purpose: the note's own title must then be the subtitle, while the
  // summary keeps the empty title as the server sent it.
  CKWComPtr<IKWData> record = ServerRecord(u"srv-1", kNewTime, {u"g1", u"g2"}, u"");
  ASSERT_EQ(S_OK, logic_->AddFromServer(record, 0));
  CKWComPtr<IKWData> note;
  ASSERT_EQ(S_OK, store_->GetItemDataByCid(u"srv-1", &note));
  EXPECT_EQ(DWORD(ItemType_RichText), note->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(note));
  EXPECT_EQ(kNewTime, note->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(u"server subtitle", note->GetString(ItemKey::strTitle).str()) << "an empty title falls back";
  EXPECT_EQ(1u, note->GetDWord(ItemKey::dwContentType));
  CKWComPtr<IKWData> summary = Sub(note, ItemKey::Summary);
  ASSERT_TRUE(summary);
  // With the default "x", a missing title would fail here, so the check proves that the field
  // exists and is empty.
  EXPECT_EQ(u"", summary->GetString(ItemKey::strTitle, u"x").str());
  EXPECT_EQ(u"server subtitle", summary->GetString(ItemKey::strSubTitle).str());
  EXPECT_EQ(u"server brief", summary->GetString(ItemKey::strAbstract).str());
  EXPECT_EQ(u"https://origin.example/", summary->GetString(ItemKey::strOriginalUri).str());
  EXPECT_EQ(u"Publisher", summary->GetString(ItemKey::strPublisher).str());
  EXPECT_TRUE(summary->GetBool(ItemKey::bShowPublisher, false));
  EXPECT_TRUE(summary->GetBool(ItemKey::bShowPic, false));
  CKWComPtr<IKWArray> pics = Arr(summary, ItemKey::PicInfos);
  ASSERT_TRUE(pics);
  ASSERT_EQ(2u, pics->GetCount());
  EXPECT_EQ(u"g2", At(pics, 1)->GetString(ItemKey::strPicGuid).str());
  EXPECT_TRUE(At(pics, 1)->GetBool(ItemKey::bAtServer, false));
  // Both file lists exist from the start and are empty, since a list record brings picture
  // addresses but no files. Content is absent until it is fetched.
  EXPECT_EQ(0u, Arr(note, ItemKey::RelatedFiles)->GetCount());
  EXPECT_EQ(0u, Arr(note, ItemKey::ToDownFiles)->GetCount());
  EXPECT_FALSE(note->HasField(ItemKey::Content));
}

TEST_F(RichTextDecodeTest, ListRecordWithoutItsSummaryPartsGivesWhatIsThereAndLogsWhatIsNot) {
  // The parts are taken away from the inside out. Without pic_list the note still has a Summary;
  // without either of the outer two it has none, but it is still a note with its server id.
  struct Case {
    const char* what;
    const char* removed;  // from the rich-media summary, or the whole "summary"
    const char* log;
    bool summary;
  } cases[] = {
      {"no pictures", "pic_list", "RichText项server同步解头:PicListArray 为空", true},
      {"no rich-media summary", "rich_media_summary", "Server-解Head: RichText 类型 rich_media_summary 为空", false},
      {"no summary", "summary", "Server-解Head: RichText 类型 summary 为空", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> record = ServerRecord(u"srv-2", kNewTime, {u"g1"});
    CKWComPtr<IKWData> summary = Sub(record, "summary");
    if (std::string(c.removed) == "summary") {
      record->Remove("summary");
    } else if (std::string(c.removed) == "rich_media_summary") {
      summary->Remove("rich_media_summary");
    } else {
      Sub(summary, "rich_media_summary")->Remove(c.removed);
    }
    CKWComPtr<IKWData> note;
    // DecodeServerHead only builds the note and does not store it, so the rounds can share one
    // server id. A missing part is logged and still gives S_OK; a null record, tried after the
    // loop, gives E_FAIL.
    ASSERT_EQ(S_OK, logic_->DecodeServerHead(record, &note));
    EXPECT_EQ(u"srv-2", note->GetString(ItemKey::uuidId).str());
    EXPECT_EQ(c.summary, note->HasField(ItemKey::Summary));
    if (c.summary) {
      EXPECT_FALSE(Sub(note, ItemKey::Summary)->HasField(ItemKey::PicInfos));
      // The flag is left out altogether when there is no picture list, where the test above
      // expects it to be true for a list of two.
      EXPECT_FALSE(Sub(note, ItemKey::Summary)->HasField(ItemKey::bShowPic));
    }
    EXPECT_TRUE(client().HasLogLine(c.log));
  }
  CKWComPtr<IKWData> none;
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(nullptr, &none));
  EXPECT_TRUE(client().HasLogLine("RichText项server同步解头:参数为空"));
}

// ---- Content ----

TEST_F(RichTextDecodeTest, ContentReplyOfTextPictureTextDecodesIntoTheNotesTextSegmentsAndPictures) {
  const DWORD lid = StoreServerNote(0, u"srv-c");
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::RichMediaSectionList* sections = ContentOf(reply)->mutable_rich_media()->mutable_sections();
  AddTextItem(sections, "a");
  AddPicItem(sections, "g1");
  AddTextItem(sections, "b");
  // A section item of another kind adds nothing.
  sections->add_item()->mutable_items()->add_item()->set_item_type(7);

  CKWComPtr<IKWData> content = FetchContent(lid, reply);
  ASSERT_TRUE(content);
  CKWComPtr<IKWData> stored = Item(lid);
  CKWComPtr<IKWData> decoded;
  // The stored note is input and output here: it tells the decoder the content type and also
  // receives the download plan that is read from it below.
  ASSERT_EQ(S_OK, logic_->DecodeServerContent(content, &decoded, stored));
  CKWComPtr<IKWData> out = Sub(decoded, ItemKey::Content);
  ASSERT_TRUE(out);
  EXPECT_EQ(std::u16string(u"a") + kPicText + u"b", out->GetString(ItemKey::Text).str());
  EXPECT_EQ(0u, out->GetDWord(ItemKey::IsHasFace, 9));
  CKWComPtr<IKWArray> segments = Arr(out, ItemKey::RichMedias);
  ASSERT_TRUE(segments);
  ASSERT_EQ(3u, segments->GetCount());
  EXPECT_EQ(1u, At(segments, 0)->GetDWord(ItemKey::RichMediaType));
  EXPECT_EQ(u"a", Sub(At(segments, 0), ItemKey::Content)->GetString(ItemKey::strContent).str());
  EXPECT_EQ(3u, At(segments, 1)->GetDWord(ItemKey::RichMediaType));
  // The picture segment holds the place of its picture in PicInfos, here 0. The default of 9 keeps
  // a missing index from passing for that 0.
  EXPECT_EQ(0u, At(segments, 1)->GetDWord(ItemKey::Content, 9));
  EXPECT_EQ(u"b", Sub(At(segments, 2), ItemKey::Content)->GetString(ItemKey::strContent).str());
  CKWComPtr<IKWArray> pics = Arr(out, ItemKey::PicInfos);
  ASSERT_EQ(1u, pics->GetCount());
  EXPECT_EQ(u"g1", At(pics, 0)->GetString(ItemKey::strPicGuid).str());
  // The picture is planned for download in full size.
  CKWComPtr<IKWArray> toDown = Arr(stored, ItemKey::ToDownFiles);
  ASSERT_TRUE(toDown);
  ASSERT_EQ(1u, toDown->GetCount());
  EXPECT_EQ(u"http://pic.example/g1/", At(toDown, 0)->GetString(ItemKey::strUrl).str());
  // This is the size asked for, where 0 means the full picture, and not the 2048 that AddPicItem
  // gave as the picture's own size.
  EXPECT_EQ(0u, At(toDown, 0)->GetDWord(ItemKey::dwSize, 9));
}

TEST_F(RichTextDecodeTest, HtmlContentComesFromRawDataPlainOrGzippedAndABrokenOneGivesNoTree) {
  const std::string html = "<p>caf\xc3\xa9 <img src='x'></p>";
  CGZipBuffer zip;
  ASSERT_TRUE(zip.Zip(html.data(), html.size()));
  // Copied with an explicit length, because gzip data may contain zero bytes that would end a C
  // string early.
  const std::string zipped(reinterpret_cast<const char*>(zip.GetData()), zip.GetSize());
  const struct {
    const char* what;
    DWORD contentType;
    std::string raw;
    bool decoded;
    const char* log;
  } cases[] = {
      {"plain", 1, html, true, nullptr},
      {"gzipped", 2, zipped, true, nullptr},
      {"gzip claimed, not sent", 2, "", false, "文件大小非法或解压文件内容失败。dwSize = 0"},
      {"gzip claimed, broken", 2, zipped.substr(0, 12), false, "文件大小非法或解压文件内容失败。dwSize = 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The description is part of the server id, so each round stores a note of its own and cannot
    // meet the one from the round before.
    const DWORD lid = StoreServerNote(c.contentType, (u"srv-h" + CKWStringW::FromUtf8(c.what).str()).c_str());
    KWCommandReply reply = KWCommandReply::Ok();
    nimbra::RichMediaContent* rich = ContentOf(reply);
    rich->set_raw_data(c.raw);
    // For HTML the pictures come from this list beside raw_data; for segmented content they come
    // from the sections.
    nimbra::PicRecord* pic = rich->mutable_pic_list()->add_item();
    pic->set_pic_id("h1");
    pic->set_uri("http://pic.example/h1/");
    CKWComPtr<IKWData> content = FetchContent(lid, reply);
    ASSERT_TRUE(content);

    CKWComPtr<IKWData> decoded;
    ASSERT_EQ(S_OK, logic_->DecodeServerContent(content, &decoded, Item(lid)));
    // A broken archive still returns S_OK, and the missing tree is the only sign of it in the
    // results. A caller that checks just the return value would go on with null.
    EXPECT_EQ(c.decoded, bool(decoded));
    if (c.log) {
      EXPECT_TRUE(client().HasLogLine(c.log));
    }
    if (!decoded) continue;
    CKWComPtr<IKWData> out = Sub(decoded, ItemKey::Content);
    EXPECT_EQ(html, out->GetString(ItemKey::strHtml).ToUtf8());
    EXPECT_TRUE(out->GetBool(ItemKey::bIsHtml, false));
    // Decoding has already unpacked the page, so the flag must be false even for content type 2.
    // The default of true makes a missing flag fail.
    EXPECT_FALSE(out->GetBool(ItemKey::bIsZip, true));
    ASSERT_EQ(1u, Arr(out, ItemKey::PicInfos)->GetCount());
    EXPECT_EQ(u"h1", At(Arr(out, ItemKey::PicInfos), 0)->GetString(ItemKey::strPicGuid).str());
  }

  // Segmented content without its sections decodes to nothing; no record at all is an error.
  CKWComPtr<IKWData> decoded;
  EXPECT_EQ(S_OK, logic_->DecodeServerContent(Tree(), &decoded, Note(0)));
  EXPECT_FALSE(decoded);
  EXPECT_EQ(E_FAIL, logic_->DecodeServerContent(nullptr, &decoded, Note(0)));
}

TEST_F(RichTextDecodeTest, ContentFetchUsesTheCompatibleCommandOnlyForHtmlOfAnotherApplication) {
  // Both conditions must hold for the compatible command: a foreign application id and HTML, which
  // is type 1 or 2. Foreign content of type 0 or 3 still uses the ordinary command.
  const struct {
    const char* what;
    DWORD appId;
    DWORD contentType;
    DWORD command;
  } cases[] = {
      {"own HTML", 30243, 1, TrovaryCmd::GetCollectionContent},
      {"another application's HTML", 30300, 1, TrovaryCmd::GetCompatibleCollectionInfo},
      {"another application's zipped HTML", 30300, 2, TrovaryCmd::GetCompatibleCollectionInfo},
      {"another application's segments", 30300, 0, TrovaryCmd::GetCollectionContent},
      {"another application's pictures", 30300, 3, TrovaryCmd::GetCollectionContent},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD lid = StoreServerNote(c.contentType, CKWStringW::Formatted(u"srv-f%d", ++n), c.appId);
    // Counted anew in each round, since the command list grows through the whole test and only the
    // latest entry belongs to this case.
    const size_t before = protocol_.Commands().size();
    ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
    ASSERT_TRUE(PumpUntilCommands(before + 1));
    EXPECT_EQ(c.command, protocol_.Commands().back().Cmd());
  }
  const size_t before = server_.RequestCount();
  // No note has this id. The call still reports S_OK, so the unchanged request count is what shows
  // that nothing was asked for.
  EXPECT_EQ(S_OK, logic_->FetchDetail(4242));
  EXPECT_EQ(before, server_.RequestCount());
}

// ---- Newer versions from the server ----

TEST_F(RichTextDecodeTest, RecordOfTheStoredServerTimeChangesNothing) {
  const DWORD lid = StoreServerNote(0, u"srv-same");
  // The record differs in title and picture but has the stored server time. The time alone
  // decides, so the old title stays and no refresh is sent; an id without a note is also accepted
  // quietly.
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, ServerRecord(u"srv-same", kOldTime, {u"g9"}, u"other title")));
  EXPECT_EQ(u"note title", Sub(Item(lid), ItemKey::Summary)->GetString(ItemKey::strTitle).str());
  EXPECT_TRUE(RefreshKinds(lid).empty());
  EXPECT_EQ(S_OK, logic_->UpdateFromServer(4242, ServerRecord(u"srv-none", kNewTime, {})));
}

TEST_F(RichTextDecodeTest, UpdateTakesTheServersVersionKeepsSharedPicturesAndQueuesTheOthersForDeletion) {
  const std::string f1 = PlainFile("old1.png", "one");
  const std::string f2 = PlainFile("old2.png", "two");
  // The note has g1 and g2, the server's new version g1 and g3. So the file of g1 is kept for
  // reuse, the file of g2 is no longer needed, and g3 has no file yet.
  CKWComPtr<IKWData> note = SegmentNote(ServerPicture(u"g1", u"http://pic.example/g1/", CKWStringW::FromUtf8(f1)));
  Arr(Sub(note, ItemKey::Content), ItemKey::PicInfos)
      ->AddData(ServerPicture(u"g2", u"http://pic.example/g2/", CKWStringW::FromUtf8(f2)));
  CKWComPtr<IKWArray> related = Array();
  related->AddString(CKWStringW::FromUtf8(f1));
  related->AddString(CKWStringW::FromUtf8(f2));
  note->SetArray(ItemKey::RelatedFiles, related);
  const DWORD lid = Store(note);
  PutOnServer(lid, u"srv-u", kOldTime);
  // The deletion queue may already hold entries, so its length is noted here and only what the
  // update appends is examined.
  const size_t queuedBefore = store_->GetQueuedFilesToDelete().size();
  const size_t before = protocol_.Commands().size();

  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, ServerRecord(u"srv-u", kNewTime, {u"g1", u"g3"}, u"new title")));
  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_FALSE(item->HasField(ItemKey::Content));
  EXPECT_EQ(u"new title", item->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(kNewTime, item->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  EXPECT_EQ(2u, Arr(Sub(item, ItemKey::Summary), ItemKey::PicInfos)->GetCount());
  CKWComPtr<IKWArray> reused = Arr(item, ItemKey::UpDateReuseFiles);
  ASSERT_TRUE(reused);
  ASSERT_EQ(1u, reused->GetCount());
  EXPECT_EQ(f1, At(reused, 0)->GetString(ItemKey::PicRealPath).ToUtf8());
  // RelatedFiles shrinks to the shared picture. If the file of g2 stayed in it, the note would
  // still claim a file that is queued for deletion.
  EXPECT_EQ(std::vector<std::u16string>{CKWStringW::FromUtf8(f1).str()}, Strings(Arr(item, ItemKey::RelatedFiles)));
  const std::vector<CKWStringW> all = store_->GetQueuedFilesToDelete();
  const std::vector<CKWStringW> queued(all.begin() + static_cast<long>(queuedBefore), all.end());
  EXPECT_NE(queued.end(), std::find(queued.begin(), queued.end(), CKWStringW::FromUtf8(f2)));
  EXPECT_EQ(queued.end(), std::find(queued.begin(), queued.end(), CKWStringW::FromUtf8(f1)));
  const std::vector<DWORD> refreshed = RefreshKinds(lid);
  // Further refreshes may follow from the fetch that the update starts, so only the first two are
  // compared. The length is asserted first, or the range begin() + 2 could run past the end.
  ASSERT_LE(2u, refreshed.size());
  EXPECT_EQ((std::vector<DWORD>{5, 4}), std::vector<DWORD>(refreshed.begin(), refreshed.begin() + 2));

  // Then the new content is asked for.
  ASSERT_TRUE(PumpUntilCommands(before + 1));
  const KWDecodedCommand fetch = protocol_.Commands().back();
  EXPECT_EQ(DWORD(TrovaryCmd::GetCollectionContent), fetch.Cmd());
}

TEST_F(RichTextDecodeTest, UpdateOfANoteWithLocalDraftsLeavesTheLocalNoteAndAddsTheServersVersion) {
  const std::string f1 = PlainFile("draft1.png", "shared picture");
  const std::string f2 = PlainFile("draft2.png", "local only");
  CKWComPtr<IKWData> note = SegmentNote(ServerPicture(u"g1", u"http://pic.example/g1/", CKWStringW::FromUtf8(f1)));
  Arr(Sub(note, ItemKey::Content), ItemKey::PicInfos)
      ->AddData(ServerPicture(u"g2", u"http://pic.example/g2/", CKWStringW::FromUtf8(f2)));
  CKWComPtr<IKWData> drafts;
  CKWComPtr<IKWData> original;
  note->GetOrCreateData(ItemKey::Drafts, &drafts);
  drafts->SetString(ItemKey::strTitle, u"my edit");
  drafts->GetOrCreateData(ItemKey::originalUIAndTransData, &original);
  // The draft carries its own copy of the server id and time. Both must be reset together with the
  // note's, or the draft would still point to the item that now belongs to the new note.
  original->SetString(ItemKey::uuidId, u"srv-d");
  original->SetTime64(ItemKey::u64ServerTime, kOldTime);
  const DWORD lid = Store(note);
  PutOnServer(lid, u"srv-d", kOldTime);

  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, ServerRecord(u"srv-d", kNewTime, {u"g1", u"g3"})));

  // The local note: off the server, its draft and its own pictures kept.
  CKWComPtr<IKWData> local = Item(lid);
  // The field must be present and empty; the default "x" would reveal a missing one.
  EXPECT_EQ(u"", local->GetString(ItemKey::uuidId, u"x").str());
  EXPECT_EQ(ItemRecord::kNeverSynced, local->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(u"my edit", Sub(local, ItemKey::Drafts)->GetString(ItemKey::strTitle).str());
  CKWComPtr<IKWData> localOriginal = Sub(Sub(local, ItemKey::Drafts), ItemKey::originalUIAndTransData);
  EXPECT_EQ(u"", localOriginal->GetString(ItemKey::uuidId, u"x").str());
  EXPECT_EQ(ItemRecord::kNeverSynced, localOriginal->GetTime64(ItemKey::u64ServerTime));
  CKWComPtr<IKWArray> localPics = Arr(Sub(local, ItemKey::Content), ItemKey::PicInfos);
  ASSERT_EQ(2u, localPics->GetCount());
  EXPECT_EQ(f1, At(localPics, 0)->GetString(ItemKey::PicRealPath).ToUtf8());
  EXPECT_EQ(f2, At(localPics, 1)->GetString(ItemKey::PicRealPath).ToUtf8());
  // Asks the database directly, since the cached note alone would not show whether the row still
  // claims the server id. Two rows with that id would make GetLidByCid ambiguous.
  EXPECT_EQ(0, store_->Engine().Db().execScalar(
                   CKWStringW::Formatted(u"SELECT count(*) FROM Cid2DataTable WHERE lid = %u AND cid = 'srv-d';", lid)
                       .ToUtf8()
                       .c_str()))
      << "the row no longer names the server item";

  // The server's version: a note of its own, with a copy of the shared picture.
  const std::vector<RecordingTrovaryMgr::Call> added = mgr_->Named("NotifyItemAdded");
  ASSERT_EQ(1u, added.size());
  // The recorder keeps the id of the added note in its kind field, as the comparison with
  // GetLidByCid below confirms.
  const DWORD serverLid = added[0].kind;
  EXPECT_NE(lid, serverLid);
  DWORD byCid = 0;
  ASSERT_EQ(S_OK, store_->GetLidByCid(u"srv-d", &byCid));
  EXPECT_EQ(serverLid, byCid);
  CKWComPtr<IKWData> server = Item(serverLid);
  EXPECT_EQ(kNewTime, server->GetTime64(ItemKey::u64ServerTime));
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(serverLid));
  EXPECT_EQ(u"server title", server->GetString(ItemKey::strTitle).str());
  CKWComPtr<IKWArray> reused = Arr(server, ItemKey::UpDateReuseFiles);
  ASSERT_TRUE(reused);
  ASSERT_EQ(1u, reused->GetCount());
  const CKWStringW copy = At(reused, 0)->GetString(ItemKey::PicRealPath);
  // The two notes must not share one file, because removing the picture of one would then take it
  // from the other. The copy has the same bytes under another path, and the new note lists it as
  // its own.
  EXPECT_NE(f1, copy.ToUtf8());
  EXPECT_EQ("shared picture", ReadFile(Plain(copy)));
  EXPECT_EQ(std::vector<std::u16string>{copy.str()}, Strings(Arr(server, ItemKey::RelatedFiles)));
}

// ---- Pictures that arrived ----

TEST_F(RichTextDecodeTest, FullPicturesReplaceTheirAddressInTheHtmlAndPreviewsLeaveItAlone) {
  const std::u16string url = u"http://pic.example/u/";
  // The address appears three times: with "0" for the full picture, bare, and with "140" for a
  // preview. Only the first is replaced by the saved path, so a plain search for the address alone
  // would damage the other two.
  const std::u16string page = u"<img src='" + url + u"0'> " + url + u" <img src='" + url + u"140'>";
  const std::string saved = client().PathIn("full.png");
  const std::u16string expected =
      u"<img src='" + CKWStringW::FromUtf8(saved).str() + u"'> " + url + u" <img src='" + url + u"140'>";
  const struct {
    const char* what;
    bool zipped;
    bool broken;
  } cases[] = {{"plain", false, false}, {"zipped", true, false}, {"zipped but broken", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Log and recorded refreshes are cleared in each round, so that a line or a refresh from an
    // earlier case cannot satisfy the checks of this one.
    client().ClearLog();
    mgr_->Clear();
    CKWComPtr<IKWData> note = HtmlNote(page);
    CKWComPtr<IKWData> content = Sub(note, ItemKey::Content);
    CKWStringW stored = page.c_str();
    if (c.zipped) {
      ASSERT_EQ(S_OK, ZipNoteHtml(page.c_str(), stored));
    }
    // Cutting the last 12 characters damages the zipped text, which the table does only for a page
    // that is zipped. The original can then not be restored, and the stored string must be left
    // exactly as it is.
    if (c.broken) stored = stored.Left(stored.GetLength() - 12);
    content->SetString(ItemKey::strHtml, stored);
    content->SetBool(ItemKey::bIsZip, c.zipped);
    CKWComPtr<IKWData> pic = ServerPicture(u"u", url.c_str());
    pic->SetDWord(ItemKey::dwDownloadSize, 0);
    Arr(content, ItemKey::PicInfos)->AddData(pic);
    const DWORD lid = Store(note);

    CKWComPtr<IKWArray> finished = Array();
    // Both sizes are reported as finished for the same address. Size 0 has the path expected in
    // the page, size 140 another file, so a preview that slipped in would show up as a wrong path.
    for (DWORD size : {0u, 140u}) {
      CKWComPtr<IKWData> done;
      finished->AddNewData(&done);
      done->SetString(ItemKey::strUrl, url.c_str());
      done->SetDWord(ItemKey::dwSize, size);
      done->SetString(ItemKey::strLocalPathToSave, CKWStringW::FromUtf8(size ? client().PathIn("preview.png") : saved));
    }
    Rich().ApplyDownloadedPictures(Item(lid), finished);

    const CKWStringW now = content->GetString(ItemKey::strHtml);
    // A zipped page is unpacked, changed and packed again, so the flag must keep its value and
    // strHtml must still unzip.
    EXPECT_EQ(c.zipped, content->GetBool(ItemKey::bIsZip, false));
    if (c.broken) {
      EXPECT_EQ(stored, now);
      EXPECT_TRUE(client().HasLogLine("CLogic4RichText::ApplyDownloadedPictures!"));
    } else {
      CKWStringW html = now;
      if (c.zipped) {
        ASSERT_EQ(S_OK, UnzipNoteHtml(now, html));
      }
      EXPECT_EQ(expected, html.str());
    }
    // These checks stand outside the branch on purpose: even when the page cannot be changed, the
    // picture gets its local path, the file is listed as related, and one refresh of kind 3 is
    // sent.
    EXPECT_EQ(saved, pic->GetString(ItemKey::PicRealPath).ToUtf8());
    const std::vector<std::u16string> related = Strings(Arr(Item(lid), ItemKey::RelatedFiles));
    EXPECT_NE(related.end(), std::find(related.begin(), related.end(), CKWStringW::FromUtf8(saved).str()));
    EXPECT_EQ(std::vector<DWORD>{3}, RefreshKinds(lid));
  }
}

TEST_F(RichTextDecodeTest, PicturesThatArrivedInASegmentedNoteRebuildItsDisplayPack) {
  CKWComPtr<IKWData> note = SegmentNote(ServerPicture(u"g1", u"http://pic.example/g1/"));
  const DWORD lid = Store(note);
  CKWComPtr<IKWArray> finished = Array();
  CKWComPtr<IKWData> done;
  finished->AddNewData(&done);
  done->SetString(ItemKey::strUrl, u"http://pic.example/g1/");
  // Size 0 marks the full picture, and the address matches the one given to ServerPicture above,
  // which is how the finished file finds its picture.
  done->SetDWord(ItemKey::dwSize, 0);
  done->SetString(ItemKey::strLocalPathToSave, CKWStringW::FromUtf8(client().PathIn("g1.png")));

  Rich().ApplyDownloadedPictures(Item(lid), finished);
  CKWComPtr<IKWMsgPack> pack;
  // The pack is read from the stored note after the call, so this checks what was put back into
  // the content. GetInterface fills a raw pointer slot, and the smart pointer then owns what it
  // receives.
  ASSERT_EQ(S_OK, Sub(Item(lid), ItemKey::Content)
                      ->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack)));
  DWORD count = 0;
  pack->GetElementCount(&count);
  EXPECT_EQ(3u, count);
  EXPECT_EQ(std::vector<DWORD>{3}, RefreshKinds(lid));

  // Without content there is nothing to apply.
  CKWComPtr<IKWData> bare = Note(0);
  const DWORD bareLid = Store(bare);
  // The finished list is the valid one from above, so the missing content is the only reason why
  // no refresh is sent.
  Rich().ApplyDownloadedPictures(bare, finished);
  EXPECT_TRUE(RefreshKinds(bareLid).empty());
}

}  // namespace
