// The group rich-text logic against the loopback server: a chat note's whole road (built on the
// logic loop, converted to HTML, stored, pictures up, the page pointed at their addresses, the
// group add, the reply), the add request's HTML sizes, the server's contents of every form, the
// pictures that come down into the page, the failures, and the tasks after Uninit.
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWGZip.h"
#include "core/codes/CallbackKinds.h"
#include "core/records/RichMediaShared.h"
#include "core/parts/RichTextParts.h"
#include "group/richtext/GroupLogic4RichText.h"
#include "group/stored/GroupItemData.h"
#include "tests/group/test_group_logic_fixture.h"

namespace {

using namespace grouplogictest;

// Brings UTF-8 wire text into UTF-16, so that sent pages can be searched with the same u"" strings
// as the stored ones.
std::u16string U(const std::string& s) { return CKWStringW::FromUtf8(s).str(); }

class GroupRichTextTest : public GroupLogicTest {
 protected:
  GroupRichTextTest() : GroupLogicTest(CGroupLogic4RichText::kCLSID) {}
  // The downcast holds because the constructor passes this class's own CLSID to the base, which
  // creates logic_ from it. The tests need it for members called here on the class itself, such as
  // SaveToServer, OnTransferDone and PutLocalFilesInHtml.
  CGroupLogic4RichText& Rich() { return *static_cast<CGroupLogic4RichText*>(logic_.get()); }
  // Nothing waits and nothing runs. Tests join this with the effect they look for, because a
  // command is recorded when it is sent, while its reply is still to be handled; without the wait,
  // one case's reply could fall into the next.
  bool Idle() { return Rich().PendingRequestCount() == 0 && Rich().RunningRequestCount() == 0; }
  // Decodes the 20109 commands recorded since the test began. The list grows over the cases of a
  // loop, so such a test takes the size first, waits for it to rise and then reads back().
  std::vector<nimbra::Group_AddRichMediaCollectionMsgReq_body> Adds() {
    std::vector<nimbra::Group_AddRichMediaCollectionMsgReq_body> out;
    for (const KWDecodedCommand& c : CommandsOf(20109))
      out.push_back(c.body.reqmsg_body().group_addrichmediacollectionmsgreq_body());
    return out;
  }
  static KWCommandReply Accepted(const std::string& cid) {
    KWCommandReply reply = KWCommandReply::Ok();
    reply.body.mutable_group_addrichmediacollectionmsgrsp_body()->set_cid(cid);
    reply.body.mutable_group_addrichmediacollectionmsgrsp_body()->set_collect_time(1700000009000ull);
    return reply;
  }
  static CKWComPtr<IKWData> Tree() {
    CKWComPtr<IKWData> t;
    Util::Data::CreateKWData(&t);
    return t;
  }
  // Gives an empty pointer when the tree is null or holds no data under the key. Callers that
  // chain a call onto the result therefore rely on the key being there.
  static CKWComPtr<IKWData> Sub(IKWData* t, const char* key) {
    CKWComPtr<IKWData> s;
    if (t) t->GetData(key, &s);
    return s;
  }
  // A chat note: one text segment, then one picture segment per file.
  CKWComPtr<IKWData> NoteContent(const std::u16string& text, const std::vector<std::string>& pictures) {
    CKWComPtr<IKWData> content = Tree();
    content->SetString(ItemKey::Text, CKWStringW(text));
    CKWComPtr<IKWArray> segments;
    CKWComPtr<IKWArray> pics;
    // Both arrays are made before anything is known of pictures, so a note without files still
    // carries a PicInfos array, an empty one.
    content->GetOrCreateArray(ItemKey::RichMedias, &segments);
    content->GetOrCreateArray(ItemKey::PicInfos, &pics);
    CKWComPtr<IKWData> segment;
    segments->AddNewData(&segment);
    segment->SetDWord(ItemKey::RichMediaType, 1);
    CKWComPtr<IKWData> words;
    segment->GetOrCreateData(ItemKey::Content, &words);
    words->SetString(ItemKey::strContent, CKWStringW(text));
    for (size_t i = 0; i < pictures.size(); ++i) {
      const std::string path = client().PathIn(pictures[i]);
      // The file is really written, since the upload needs bytes to read from the path that the
      // entry names.
      WriteFile(path, "bytes of " + pictures[i]);
      CKWComPtr<IKWData> entry;
      pics->AddNewData(&entry);
      entry->SetString(ItemKey::PicName, CKWStringW::FromUtf8(path));
      entry->SetString(ItemKey::PicRealPath, CKWStringW::FromUtf8(path));
      CKWComPtr<IKWData> pic;
      segments->AddNewData(&pic);
      pic->SetDWord(ItemKey::RichMediaType, 3);
      // The Content key changes its meaning with the segment type: under type 1 it is an object
      // with strContent, under type 3 a number, the index into PicInfos. For {"shot.png"} the
      // picture segment holds 0 and PicInfos[0] names the file, so both arrays must be filled in
      // the same order.
      pic->SetDWord(ItemKey::Content, static_cast<DWORD>(i));
    }
    return content;
  }
  // A stored HTML note whose working copy is `html`.
  DWORD StoredHtmlNote(const std::u16string& html, DWORD category, const char16_t* cid = nullptr) {
    // Without a cid the note has no uuidId and a zero here, like one that the server has not yet
    // taken; with a cid it gets both, like one that is already there.
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 5, cid ? 1700000005000ull : 0);
    if (cid) item->SetString(ItemKey::uuidId, cid);
    item->SetDWord(ItemKey::dwCategory, category);
    item->SetDWord(ItemKey::dwContentType, 1);
    CKWComPtr<IKWData> content;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetBool(ItemKey::bIsHtml, true);
    content->SetString(ItemKey::strHtml, CKWStringW(html));
    // The working copy starts equal to the kept page. The two may part during an upload: the page
    // that is sent names server addresses while strHtml keeps the local files.
    content->SetString(ItemKey::strHtmlClone, CKWStringW(html));
    EXPECT_EQ(S_OK, store_->AddItemToDc(5, item));
    return item->GetDWord(ItemKey::dwId);
  }
  static std::string Gzip(const std::string& s) {
    CGZipBuffer zip;
    EXPECT_TRUE(zip.Zip(s.data(), s.size()));
    // Built with an explicit size, because packed bytes may contain zeros that would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(zip.GetData()), zip.GetSize());
  }
};

TEST_F(GroupRichTextTest, ChatNoteBecomesEscapedHtmlStoredUploadedRewrittenAndSentAsGroupAddRichMedia) {
  // Queued before the collect, so the answer is ready whenever the add goes out.
  protocol_.QueueReply(20109, Accepted("g-srv-note"));
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ChatData(NoteContent(u"a<b & \"c\"", {"shot.png"})), nullptr));
  // Built on the logic loop: nothing is stored before it ran.
  EXPECT_TRUE(Mgr().Named("NotifyItemAdded").empty());
  ASSERT_TRUE(PumpUntil([&] { return !Mgr().Named("NotifyItemAdded").empty(); }));
  const DWORD lid = LastAddedLid();
  ASSERT_NE(0u, lid);
  EXPECT_EQ((std::vector<DWORD>{kGroup, 5, lid}), Mgr().Named("NotifyItemAdded").back().values);
  // Two notices alone would not prove that the reply was handled, so the idle check is joined to
  // them before the status and the server id are read.
  ASSERT_TRUE(PumpUntil([&] { return ChangeKinds(lid).size() >= 2 && Idle(); }));
  EXPECT_EQ(3u, Status(lid));
  EXPECT_EQ(u"g-srv-note", Item(lid)->GetString(ItemKey::uuidId).str());

  CKWComPtr<IKWData> item = Item(lid);
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwContentType));
  EXPECT_TRUE(content->GetBool(ItemKey::bIsHtml));
  EXPECT_FALSE(content->HasField(ItemKey::strHtmlClone)) << "the accepted add drops the working copy";
  const std::u16string html = content->GetString(ItemKey::strHtml).str();
  // The text a<b & "c" is traced through the conversion: < gives &lt;, each of the two spaces
  // &nbsp;, & gives &amp; and each quote &quot;. A raw < left in place would open a tag in the
  // page.
  EXPECT_NE(std::u16string::npos, html.find(u"a&lt;b&nbsp;&amp;&nbsp;&quot;c&quot;")) << CKWStringW(html).ToUtf8();
  CKWComPtr<IKWArray> pics;
  ASSERT_EQ(S_OK, content->GetArray(ItemKey::PicInfos, &pics));
  ASSERT_EQ(1u, pics->GetCount());
  CKWComPtr<IKWData> pic;
  pics->GetData(0, &pic);
  // The entry's path is converted first, because the page names the file in its pure form; a
  // search for the unconverted path could miss it.
  const std::u16string stored = FS::ConvertToPureFile(pic->GetString(ItemKey::PicRealPath)).str();
  EXPECT_NE(std::u16string::npos, html.find(stored)) << "the kept page names the stored file";
  // The upload leaves the picture's address under CustomeData of the same entry that holds the
  // local path. That pairing lets the page be turned from one to the other.
  const std::u16string url = Sub(pic, ItemKey::CustomeData)->GetString(ItemKey::strUrl).str();
  ASSERT_FALSE(url.empty());

  const std::vector<nimbra::Group_AddRichMediaCollectionMsgReq_body> sent = Adds();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(1u, sent[0].summary().content_type());
  const std::u16string wire = U(sent[0].content().raw_data());
  // The sent page names the address with "0" appended, the full-size form, while the entry keeps
  // the bare address. The download test below relies on the same suffix to find the places to
  // replace.
  EXPECT_NE(std::u16string::npos, wire.find(url + u"0")) << sent[0].content().raw_data();
  EXPECT_EQ(std::u16string::npos, wire.find(stored)) << "the server is not told of local files";
  EXPECT_NE(std::u16string::npos, wire.find(u"a&lt;b"));
  EXPECT_EQ(1, sent[0].content().pic_list().item_size());
  EXPECT_EQ(kGroup, CommandsOf(20109)[0].head.group_code());
}

// The page goes out as it is up to 204800 UTF-8 bytes; beyond, and always for category 3, gzipped
// with content type 2.
TEST_F(GroupRichTextTest, AddRequestSendsHtmlPlainUpToTheLimitAndGzippedBeyondOrForCategory3) {
  const struct {
    const char* what;
    size_t bytes;
    DWORD category;
    bool zipped;
  } cases[] = {
      {"at the limit", 204800, 1, false},
      {"one byte more", 204801, 1, true},
      {"small, category 3", 10, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    protocol_.QueueReply(20109, Accepted("g-srv"));
    // One-byte letters make the character count equal to the UTF-8 byte count, so 204800 and
    // 204801 fall exactly on the two sides of the limit.
    const std::string page(c.bytes, 'x');
    const DWORD lid = StoredHtmlNote(U(page), c.category);
    // Taken before the save, because Adds() still holds the commands of the earlier cases; the
    // wait would otherwise end at once on an old one.
    const size_t before = Adds().size();
    ASSERT_TRUE(Rich().SaveToServer(Item(lid)));
    ASSERT_TRUE(PumpUntil([&] { return Adds().size() > before && Idle(); }));
    const nimbra::Group_AddRichMediaCollectionMsgReq_body sent = Adds().back();
    EXPECT_EQ(c.zipped ? 2u : 1u, sent.summary().content_type());
    if (c.zipped) {
      CGUnzipBuffer unzip;
      // Unpacking and comparing with the whole page shows that the gzip form loses nothing, which
      // the content type alone would not.
      ASSERT_TRUE(unzip.Unzip(sent.content().raw_data().data(), sent.content().raw_data().size()));
      EXPECT_EQ(page, std::string(reinterpret_cast<const char*>(unzip.GetData()), unzip.GetSize()));
    } else {
      EXPECT_EQ(page, sent.content().raw_data());
    }
  }
}

// Content types 0 (sections), 1 (plain page) and 2 (gzipped page) decode; a compressed page that
// unpacks beyond 64 MiB, or is damaged, is not decoded.
TEST_F(GroupRichTextTest, ServerContentDecodesForEveryFormAndAnOversizedPageIsRefused) {
  // The two bytes c3 a9 are one letter in UTF-8. The decoded page must hold the single character
  // U+00E9, so a byte-by-byte widening, which gives two characters, would fail here.
  const std::string page = "<p>caf\xc3\xa9</p>";
  const struct {
    const char* what;
    DWORD contentType;
    std::string raw;
    bool decodes;
  } cases[] = {
      {"plain page", 1, page, true},
      {"gzipped page", 2, Gzip(page), true},
      {"damaged gzip", 2, "not gzip", false},
      {"page beyond 64 MiB", 2, Gzip(std::string((size_t(64) << 20) + 1, ' ')), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 5, 0);
    item->SetDWord(ItemKey::dwContentType, c.contentType);
    CKWComPtr<IKWData> server = Tree();
    server->SetBytes("raw_data", c.raw.data(), c.raw.size());
    CKWComPtr<IKWData> out;
    // The call answers S_OK even for content it does not decode. The refusal shows only in the
    // empty out pointer, which a caller has to test before use.
    ASSERT_EQ(S_OK, logic_->DecodeServerContent(server, &out, item));
    ASSERT_EQ(c.decodes, out != nullptr);
    if (!c.decodes) continue;
    CKWComPtr<IKWData> content = Sub(out, ItemKey::Content);
    EXPECT_TRUE(content->GetBool(ItemKey::bIsHtml));
    // A gzipped page is kept unpacked after decoding, so the flag must be false for both forms; a
    // true one would have readers unpack plain HTML.
    EXPECT_FALSE(content->GetBool(ItemKey::bIsZip));
    EXPECT_EQ(u"<p>caf\u00e9</p>", content->GetString(ItemKey::strHtml).str());
  }

  // Sections: texts and pictures in order, other items skipped, a placeholder per picture.
  client().SetText(u"Trovary_PicDefultText", u"[pic]");
  CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 5, 0);
  item->SetDWord(ItemKey::dwContentType, 0);
  CKWComPtr<IKWData> server = Tree();
  CKWComPtr<IKWData> richMedia;
  server->GetOrCreateData("rich_media", &richMedia);
  CKWComPtr<IKWArray> sections;
  richMedia->GetOrCreateArray("sections", &sections);
  CKWComPtr<IKWData> section;
  sections->AddNewData(&section);
  CKWComPtr<IKWArray> items;
  section->GetOrCreateArray("items", &items);
  CKWComPtr<IKWData> text;
  items->AddNewData(&text);
  text->SetDWord("item_type", 1);
  CKWComPtr<IKWData> parag;
  text->GetOrCreateData("parag", &parag);
  parag->SetString("content", u"hello ");
  CKWComPtr<IKWData> other;
  items->AddNewData(&other);
  // An item of type 2 stands between the text and the picture. It must leave no trace: the text
  // becomes "hello " plus "[pic]", and two segments come out of three items.
  other->SetDWord("item_type", 2);
  CKWComPtr<IKWData> picture;
  items->AddNewData(&picture);
  picture->SetDWord("item_type", 3);
  CKWComPtr<IKWData> picInfo;
  picture->GetOrCreateData("pic_info", &picInfo);
  picInfo->SetString("pic_id", u"p1");
  picInfo->SetString("uri", u"http://127.0.0.1/p1");
  CKWComPtr<IKWData> out;
  ASSERT_EQ(S_OK, logic_->DecodeServerContent(server, &out, item));
  ASSERT_TRUE(out);
  CKWComPtr<IKWData> content = Sub(out, ItemKey::Content);
  EXPECT_EQ(u"hello [pic]", content->GetString(ItemKey::Text).str());
  CKWComPtr<IKWArray> segments;
  ASSERT_EQ(S_OK, content->GetArray(ItemKey::RichMedias, &segments));
  EXPECT_EQ(2u, segments->GetCount());
  CKWComPtr<IKWArray> downloads;
  // The planned download is put on the item passed in, not on the decoded result, so a caller that
  // keeps just the result would lose it.
  ASSERT_EQ(S_OK, item->GetArray(ItemKey::ToDownFiles, &downloads));
  EXPECT_EQ(1u, downloads->GetCount()) << "the picture is planned for download";
}

// Full-size downloads put the stored files back where the page names their addresses (+"0"); a
// preview size changes nothing; a compressed page is compressed again; the window hears kind 3.
TEST_F(GroupRichTextTest, DownloadedPicturesPutLocalPathsBackIntoThePage) {
  const std::u16string url = u"http://127.0.0.1/pic/a";
  // The same picture stands in the page twice, so a replacement that stops after the first match
  // is caught.
  const std::u16string page = u"<img src=\"" + url + u"0\"><img src=\"" + url + u"0\">";
  for (bool zipped : {false, true}) {
    SCOPED_TRACE(zipped);
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 5, 0);
    item->SetDWord(ItemKey::dwContentType, zipped ? 2 : 1);
    ASSERT_EQ(S_OK, store_->AddItemToDc(5, item));
    CKWComPtr<IKWData> content;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetBool(ItemKey::bIsHtml, true);
    CKWStringW stored = page;
    if (zipped) {
      ASSERT_EQ(S_OK, ZipNoteHtml(page, stored));
    }
    content->SetBool(ItemKey::bIsZip, zipped);
    content->SetString(ItemKey::strHtml, stored);
    const std::string saved = client().PathIn("a.png");
    CKWComPtr<IKWArray> finished;
    Util::Data::CreateKWArray(&finished);
    // Both entries have the same address, and the preview comes first with its own path,
    // a.png.small. If it were used, the page would name that file and the full-size entry after it
    // would find nothing left to replace.
    for (DWORD size : {140u, 0u}) {
      CKWComPtr<IKWData> done;
      finished->AddNewData(&done);
      done->SetString(ItemKey::strUrl, CKWStringW(url));
      done->SetString(ItemKey::strLocalPathToSave, CKWStringW::FromUtf8(size ? saved + ".small" : saved));
      done->SetDWord(ItemKey::dwSize, size);
    }
    Mgr().Clear();
    Rich().PutLocalFilesInHtml(item, finished);
    CKWStringW html = content->GetString(ItemKey::strHtml);
    EXPECT_EQ(zipped, content->GetBool(ItemKey::bIsZip));
    if (zipped) {
      // For the zipped case the stored string is packed, so it is unpacked into html before the
      // comparison; in the plain case html already holds the page.
      ASSERT_EQ(S_OK, UnzipNoteHtml(content->GetString(ItemKey::strHtml), html));
    }
    const std::u16string file = FS::ConvertToPureFile(CKWStringW::FromUtf8(saved)).str();
    EXPECT_EQ(u"<img src=\"" + file + u"\"><img src=\"" + file + u"\">", html.str());
    EXPECT_EQ((std::vector<DWORD>{3}), ChangeKinds(item->GetDWord(ItemKey::dwId)));
  }
}

// A sectioned note from the server: the planned downloads of its pictures, once they arrived, give
// the note's picture entries their saved files, which the note is shown from.
TEST_F(GroupRichTextTest, SectionedNoteFromTheServerShowsItsDownloadedPicture) {
  const CKWStringW url = u"http://127.0.0.1/pic/s";
  CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 5, 0);
  item->SetDWord(ItemKey::dwContentType, RichTextParts::keys::kContentTypeSegments);
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWArray> pics;
  CKWComPtr<IKWData> pic;
  CKWComPtr<IKWData> custom;
  item->GetOrCreateData(ItemKey::Content, &content);
  content->GetOrCreateArray(ItemKey::PicInfos, &pics);
  pics->AddNewData(&pic);
  pic->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strUrl, url);
  custom->SetString(ItemKey::strPicName, u"s.png");
  ASSERT_EQ(S_OK, store_->AddItemToDc(5, item));
  CKWComPtr<IKWArray> toDown;
  Util::Data::CreateKWArray(&toDown);
  // The helper chooses the path to save to. The test reads it from the plan instead of building
  // it, so it does not depend on how names are made.
  ASSERT_EQ(S_OK, BuildGroupPicDownloadList(pics, toDown, RichTextParts::keys::kFullSize));
  ASSERT_EQ(1u, toDown->GetCount());
  CKWComPtr<IKWData> planned;
  toDown->GetData(0, &planned);
  const CKWStringW saved = planned->GetString(ItemKey::strLocalPathToSave);
  ASSERT_FALSE(saved.IsEmpty());

  // The plan itself is handed back as the finished list, with no transfer in between: both lists
  // use strUrl and strLocalPathToSave. The pic pointer taken earlier sees the result, since the
  // entry is changed in place.
  Rich().PutLocalFilesInHtml(item, toDown);
  EXPECT_EQ(saved.str(), pic->GetString(ItemKey::PicRealPath).str());
  CKWComPtr<IKWArray> related;
  ASSERT_EQ(S_OK, item->GetArray(ItemKey::RelatedFiles, &related));
  // The saved file is also listed once under the item's RelatedFiles, in the same form as in the
  // picture entry.
  ASSERT_EQ(1u, related->GetCount());
  EXPECT_EQ(saved.str(), related->GetString(0).str());
}

// A queued build of a collected note does nothing once the logic is uninitialised.
TEST_F(GroupRichTextTest, AfterUninitAQueuedCollectStoresNothing) {
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ChatData(NoteContent(u"late", {})), nullptr));
  // Uninit comes before the loop has run, so the build is still queued. The fixture's TearDown
  // calls Uninit again on the same object, so a second call must do no harm.
  ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Uninit());
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(Mgr().Named("NotifyItemAdded").empty());
  EXPECT_TRUE(CommandsOf(20109).empty());
}

// Picture upload failures: 500002 a missing file (8), 500004 the server's storage (9), others 4;
// one status notice each.
TEST_F(GroupRichTextTest, PictureUploadFailureEndsWithItsStatusAndOneNotice) {
  // Pairs of the transfer's error and the status it must leave. 500001 stands for the errors
  // without a status of their own, which fall to 4.
  const struct {
    DWORD error;
    DWORD status;
  } cases[] = {{500002, 8}, {500004, 9}, {500001, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const DWORD lid = StoredHtmlNote(u"<p>x</p>", 1);
    CKWComPtr<IKWData> failure = Tree();
    failure->SetDWord(ItemKey::dwId, lid);
    failure->SetDWord("dwErrCode", c.error);
    Mgr().Clear();
    // The failure is reported directly, without a transfer. The note is found by the dwId in the
    // data, and the call answers S_OK because the report was handled, although the upload failed.
    EXPECT_EQ(S_OK, Rich().OnTransferDone(kCallbackFailed, kCallbackUploaded, failure));
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ((std::vector<DWORD>{1}), ChangeKinds(lid));
  }
}

// A note of this client asks for its content (20101) whatever its content type.
TEST_F(GroupRichTextTest, FetchDetailOfOwnNoteAsksForTheContent) {
  const DWORD lid = StoredHtmlNote(u"<p>x</p>", 1, u"g-cid");
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  ASSERT_TRUE(PumpUntil([&] { return !CommandsOf(20101).empty() && Idle(); }));
  // The content type here is 1 and the note has a server id; the detail must still go by 20101 and
  // not by 20016.
  EXPECT_TRUE(CommandsOf(20016).empty());
}

}  // namespace
