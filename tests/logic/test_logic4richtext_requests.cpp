// AddRichMedia and ModCollection as the loopback server reads them: HTML compressed above the
// size limit or for zipped notes, segmented notes as one section per segment, the modify body
// wrapped in the item's key record, and the notes that are not sent at all.
#include <functional>
#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "client/basalt/KWStringTable.h"
#include "core/records/ItemRecord.h"
#include "tests/logic/logic4richtext_fixture.h"

namespace {

using namespace richtexttest;

// Bytes that are not gzip give a fixed text instead of stopping the test, so the comparison in the
// caller fails with a readable value. The size is passed along, so zero bytes in the result do not
// cut it short.
std::string Gunzip(const std::string& bytes) {
  CGUnzipBuffer unzip;
  if (!unzip.Unzip(bytes.data(), bytes.size())) return "(not gzip)";
  return std::string(reinterpret_cast<const char*>(unzip.GetData()), unzip.GetSize());
}

class RichTextRequestTest : public RichTextTest {
 protected:
  // Sends the stored note with SendAdd and hands back the request the server read.
  nimbra::AddRichMediaCollectionMsgReq_body SendAddAndRead(DWORD lid, KWDecodedCommand* sentOut = nullptr) {
    // The count before the send is what the pump and the size check build on: exactly one more
    // command must arrive, whatever the test sent earlier.
    const size_t before = protocol_.Commands().size();
    // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot be used in a
    // method that returns one. A failure is recorded and the method goes on.
    EXPECT_TRUE(Rich().SendAdd(Item(lid)));
    EXPECT_TRUE(PumpUntilCommands(before + 1));
    const std::vector<KWDecodedCommand> commands = protocol_.Commands();
    // Guards the back() below. If no command or more than one came, the caller gets an empty body
    // and its own checks fail too.
    if (commands.size() != before + 1) return {};
    const KWDecodedCommand& sent = commands.back();
    EXPECT_EQ(DWORD(TrovaryCmd::AddRichMedia), sent.Cmd());
    // The command's head is not part of the returned body, so a test that checks the app id passes
    // sentOut.
    if (sentOut) *sentOut = sent;
    return sent.body.reqmsg_body().addrichmediacollectionmsgreq_body();
  }
};

TEST_F(RichTextRequestTest, HtmlGoesOutCompressedAboveTheLimitOrForAZippedNoteAndPlainOtherwise) {
  // Two UTF-8 bytes per character: the limit counts bytes, not characters.
  const std::u16string atLimit(102400, u'\u00e9');
  // The limit is inclusive: 102400 characters of two bytes make 204800 bytes and go out plain, and
  // one added "x" makes 204801 and is compressed. Category 3 compresses even a small page.
  const struct {
    const char* what;
    std::u16string html;
    DWORD category;
    // The type stored on the note, which does not decide the type that is sent. The last row
    // stores 2, yet goes out plain as 1; the second stores 1, yet goes out compressed as 2.
    DWORD contentType;
    bool zipped;
    DWORD sentType;
  } cases[] = {
      {"204800 bytes of category 1", atLimit, 1, 1, false, 1},
      {"204801 bytes of category 1", atLimit + u"x", 1, 1, true, 2},
      {"a small note of category 3", u"<p>small</p>", 3, 2, true, 2},
      {"a zipped-type note that goes out plain", u"<p>small</p>", 1, 2, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> note = HtmlNote(c.html, c.category);
    note->SetDWord(ItemKey::dwContentType, c.contentType);
    CKWComPtr<IKWArray> pics = Array();
    pics->AddData(ServerPicture(u"g1", u"http://pic/g1/"));
    Sub(note, ItemKey::Content)->SetArray(ItemKey::PicInfos, pics);
    const DWORD lid = Store(note);

    KWDecodedCommand sent;
    const nimbra::AddRichMediaCollectionMsgReq_body body = SendAddAndRead(lid, &sent);
    EXPECT_EQ(30243, sent.head.appid());
    const std::string utf8 = CKWStringW(c.html.c_str()).ToUtf8();
    const std::string& raw = body.content().raw_data();
    // Compares in both directions with one line: a zipped row unpacks the sent data and expects
    // the page, and a plain row expects the sent data to be the page itself.
    EXPECT_EQ(c.zipped ? utf8 : raw, c.zipped ? Gunzip(raw) : utf8);
    EXPECT_EQ(c.sentType, body.summary().content_type());
    // The sizes are asserted first because item(0) is read below. An HTML note lists its pictures
    // twice, in the summary and in the content.
    ASSERT_EQ(1, body.summary().pic_list().item_size());
    ASSERT_EQ(1, body.content().pic_list().item_size());
    EXPECT_EQ("g1", body.content().pic_list().item(0).pic_id());
    EXPECT_EQ("http://pic/g1/", body.summary().pic_list().item(0).uri());
    // An HTML note travels as raw data. The section list belongs to segmented notes, so it must
    // not even be present here.
    EXPECT_FALSE(body.content().has_rich_media());
    EXPECT_EQ("note title", body.summary().title());
    EXPECT_EQ("note brief", body.summary().brief());
    EXPECT_EQ(20002u, body.comm_info().author().num_id());
    EXPECT_EQ(c.category, body.comm_info().category());
  }
}

TEST_F(RichTextRequestTest, SegmentedNoteGoesOutAsOneSectionPerSegmentInOrder) {
  CKWComPtr<IKWData> note = SegmentNote(ServerPicture(u"g1", u"http://pic/g1/"));
  // An add keeps the app id of the note, so the head below must carry 30300. The notes of the HTML
  // test, which set no app id, go out with 30243.
  note->SetDWord(ItemKey::dwAppId, 30300);
  CKWComPtr<IKWArray> segments = Arr(Sub(note, ItemKey::Content), ItemKey::RichMedias);
  // Neither a segment of another type nor a picture segment without its picture goes out.
  CKWComPtr<IKWData> other;
  segments->AddNewData(&other);
  other->SetDWord(ItemKey::RichMediaType, 2);
  CKWComPtr<IKWData> missing;
  segments->AddNewData(&missing);
  missing->SetDWord(ItemKey::RichMediaType, RichMediaType_Pic);
  // The segment refers to picture 5, while the note has one picture, as the size of the summary's
  // list shows below. Such a segment is left out and logged, and the rest of the note still goes
  // out.
  missing->SetDWord(ItemKey::Content, 5);
  const DWORD lid = Store(note);

  KWDecodedCommand sent;
  const nimbra::AddRichMediaCollectionMsgReq_body body = SendAddAndRead(lid, &sent);
  EXPECT_EQ(30300, sent.head.appid());
  // With segments the pictures travel inside the sections, so the content has neither raw data nor
  // a picture list of its own. The summary still lists the picture.
  EXPECT_FALSE(body.content().has_raw_data());
  EXPECT_FALSE(body.content().has_pic_list());
  const nimbra::RichMediaSectionList& sections = body.content().rich_media().sections();
  // Text "a", picture "g1" and text "b" remain, in that order. Had the two appended segments been
  // sent as well, there would be five sections.
  ASSERT_EQ(3, sections.item_size());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1, sections.item(i).items().item_size()) << i;
  EXPECT_EQ(1u, sections.item(0).items().item(0).item_type());
  EXPECT_EQ("a", sections.item(0).items().item(0).parag().content());
  // Text items have type 1 and pictures type 3, and the type decides which member is filled: parag
  // for text, pic_info for a picture.
  EXPECT_EQ(3u, sections.item(1).items().item(0).item_type());
  EXPECT_EQ("g1", sections.item(1).items().item(0).pic_info().pic_id());
  EXPECT_EQ("http://pic/g1/", sections.item(1).items().item(0).pic_info().uri());
  EXPECT_EQ("b", sections.item(2).items().item(0).parag().content());
  // A segmented note is sent with content type 0, as against 1 for plain and 2 for compressed
  // HTML.
  EXPECT_EQ(0u, body.summary().content_type());
  EXPECT_EQ(1, body.summary().pic_list().item_size());
  EXPECT_TRUE(client().HasLogLine("RichText项封包:图片段没有对应的图片"));
}

TEST_F(RichTextRequestTest, RecordsOfANoteWithoutSummaryHoldOnlyPicturesAndContentType) {
  CKWComPtr<IKWData> note = SegmentNote(ServerPicture(u"g1", u"http://pic/g1/"));
  note->Remove(ItemKey::Summary);
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  // Calls the builder directly instead of sending, because the test is about which keys exist in
  // the record, and a decoded command would not show their order.
  ASSERT_EQ(S_OK, Rich().BuildRichMediaBody(note, &summary, &content));
  std::vector<std::string> keys;
  for (size_t i = 0; i < summary->GetCount(); ++i) keys.push_back(summary->GetKeyAt(i));
  // Without a Summary the title and brief are left out altogether and not written as empty
  // strings.
  EXPECT_EQ((std::vector<std::string>{"pic_list", "content_type"}), keys);
  // summary still holds the record of the first call here, so the check below shows that a failing
  // call leaves the caller with null and not with an old record.
  EXPECT_EQ(E_FAIL, Rich().BuildRichMediaBody(nullptr, &summary, &content));
  EXPECT_FALSE(summary);
}

TEST_F(RichTextRequestTest, ModifyWrapsBothRecordsInTheKeyRecordOfTheServerItem) {
  CKWComPtr<IKWData> note = HtmlNote(u"<p>edited</p>");
  const DWORD lid = Store(note);
  // Both values come back in the request: the id as the cid of the key record and the time as its
  // modify_time.
  PutOnServer(lid, u"srv-9", 1700000000000ull);
  const size_t before = protocol_.Commands().size();

  EXPECT_TRUE(Rich().SendModify(Item(lid)));
  ASSERT_TRUE(PumpUntilCommands(before + 1));
  const KWDecodedCommand sent = protocol_.Commands().back();
  EXPECT_EQ(DWORD(TrovaryCmd::ModCollection), sent.Cmd());
  const nimbra::ModCollectionMsgReq_body& body = sent.body.reqmsg_body().modcollectionmsgreq_body();
  EXPECT_EQ("srv-9", body.collection().cid());
  // The request carries the server time stored with the note and not the time of the edit. A new
  // time comes only with the server's reply.
  EXPECT_EQ(1700000000000ull, body.collection().modify_time());
  // The two records of the builder end up in different places: the summary inside the key record,
  // the content next to it.
  EXPECT_EQ("note title", body.collection().summary().rich_media_summary().title());
  EXPECT_EQ(1u, body.collection().summary().rich_media_summary().content_type());
  EXPECT_EQ("<p>edited</p>", body.content().rich_media_content().raw_data());
  EXPECT_TRUE(body.content().rich_media_content().has_pic_list());
}

TEST_F(RichTextRequestTest, NotesThatCannotGoOutAreNotSentAndEndTheirUpload) {
  struct Case {
    const char* what;
    bool modify;
    // Runs on the note before it is stored, so the stored item already has the defect when the
    // send reads it.
    std::function<void(IKWData*)> prepare;
    DWORD status;
    // Of the four rows, the add with a draft is the one that expects an UploadFinish. The others
    // show their end through the status and a refresh.
    size_t uploadFinishes;
  };
  const Case cases[] = {
      {"a modify with a picture not on the server", true,
       [](IKWData* note) {
         CKWComPtr<IKWArray> pics = Array();
         // The empty id is what marks the picture as not yet on the server. Its address alone is
         // not enough to let the modify go out.
         pics->AddData(ServerPicture(u"", u"http://pic/none/"));
         Sub(note, ItemKey::Content)->SetArray(ItemKey::PicInfos, pics);
       },
       ItemStatus_ChangedSinceUpload, 0},
      {"an HTML add without its working copy", false,
       [](IKWData* note) { Sub(note, ItemKey::Content)->Remove(ItemKey::strHtmlClone); }, ItemStatus_UploadFailed, 0},
      {"an add with a draft whose command address is unknown", false,
       [](IKWData* note) {
         CKWComPtr<IKWData> drafts;
         note->GetOrCreateData(ItemKey::Drafts, &drafts);
         drafts->SetString(ItemKey::strTitle, u"draft");
         KWStringTable::Set(u"URL_Trovary_CMD", u"");
       },
       ItemStatus_UploadFailed, 1},
      {"a modify whose command address is unknown", true, [](IKWData*) { KWStringTable::Set(u"URL_Trovary_CMD", u""); },
       ItemStatus_ChangedSinceUpload, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two of the rows clear the command address in the string table, which outlives the row.
    // Without restoring it here, later rows could fail for that reason instead of their own.
    server_.ApplyToStringTable();
    mgr_->Clear();
    CKWComPtr<IKWData> note = HtmlNote(u"<p>x</p>");
    c.prepare(note);
    const DWORD lid = Store(note);
    // A modify needs a note that has a server id. The uploading status also makes the change to
    // ChangedSinceUpload visible.
    if (c.modify) store_->UpdateItemState(lid, u"srv-x", 1700000000000ull, ItemStatus_Uploading);
    const size_t requests = server_.RequestCount();

    EXPECT_FALSE(c.modify ? Rich().SendModify(Item(lid)) : Rich().SendAdd(Item(lid)));
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_FALSE(RefreshKinds(lid).empty());
    EXPECT_EQ(c.uploadFinishes, UploadFinishes(lid));
    // The send has already returned false. Running the loops gives a request that was queued in
    // spite of that the chance to reach the server and be counted.
    client().RunLoopsUntilIdle();
    EXPECT_EQ(requests, server_.RequestCount());
  }
  EXPECT_FALSE(Rich().SendAdd(nullptr));
  EXPECT_FALSE(Rich().SendModify(nullptr));
}

}  // namespace
