/*
 * Tests the message schema service, which packs IKWData trees into protobuf bytes and parses them
 * back. Tables of field notations feed TreeMaker, which fills a tree for each body; the fixture's
 * helpers pack that tree, parse the bytes and return the result for comparison with
 * Util::Data::Equal. Other tests pin exact wire bytes, refusals with their error codes and log
 * lines, conversions between integer kinds, and the element-by-element walk of ParseEach. The
 * fixture fetches the service once the base fixture is up and drops it before the base goes down,
 * so the helpers work only between those two points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/services/IKWMsgSchemaService.h"
#include "testing/client/KWClientFixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// Trees are written in a small notation: "key:kind key:kind ...", kinds
//   u DWord, i Int, t Time64, n Uin64, s String, b Buffer, f Bool, d Double,
//   {Record} a sub-tree made from the record of that name, [kind] an array of two such values.
// The keys and kinds are those the collection server's messages carry; a schema that names a
// key differently, or gives it another type, fails the round trip.
const std::map<std::string, std::string>& Records() {
  // Built once, on the first call, so the returned reference stays valid for the whole run. A name
  // in braces is looked up only when a tree is made, so the order of entries doesn't matter. A
  // record must not lead back to itself, even through others, or TreeMaker::Make would recurse
  // without end.
  static const std::map<std::string, std::string> records = {
      {"Author", "type:u num_id:n str_id:s group_id:t group_name:s"},
      {"CommInfo", "author:{Author} bid:u category:u custom_group_id:u create_time:t sequence:t"},
      {"Pic", "pic_id:s name:s note:s size:u width:u height:u uri:s md5:b sha1:b type:u owner:{Author}"},
      {"File", "uid:n bid:u fid:s src:u name:s size:t"},
      {"TextSummary", "brief:s has_emoji:u"},
      {"LinkSummary", "uri:s title:s publisher:s brief:s type:u resource_uri:s pic_list:[{Pic}]"},
      {"GallerySummary", "pic_list:[{Pic}]"},
      {"AudioSummary", "duration:u stt:s note:s"},
      {"FileSummary", "file_info:{File} src_file_info:{File}"},
      {"LocationSummary", "name:s latitude:d longitude:d altitude:d address:s note:s"},
      {"RichMediaSummary",
       "pic_list:[{Pic}] title:s sub_title:s brief:s original_uri:s publisher:s content_type:u"},
      {"Summary",
       "text_summary:{TextSummary} link_summary:{LinkSummary} gallery_summary:{GallerySummary} "
       "audio_summary:{AudioSummary} file_summary:{FileSummary} location_summary:{LocationSummary} "
       "rich_media_summary:{RichMediaSummary}"},
      {"Collection",
       "cid:s sequence:t modify_time:t bid:u src_app_id:u original_app_id:u custom_group_id:u category:u "
       "author:{Author} status:u type:u summary:{Summary}"},
      {"TextContent", "data:s has_emoji:u"},
      {"AudioContent", "data:b"},
      {"Parag", "content:s"},
      {"RichMediaItem", "item_type:u parag:{Parag} pic_info:{Pic}"},
      {"RichMediaSection", "items:[{RichMediaItem}]"},
      {"RichMedia", "sections:[{RichMediaSection}]"},
      {"RichMediaContent", "raw_data:b pic_list:[{Pic}] rich_media:{RichMedia}"},
      {"Content",
       "text_content:{TextContent} audio_content:{AudioContent} rich_media_content:{RichMediaContent}"},
      {"PicResult", "result:u pic_info:{Pic}"},
      {"FileResult", "result:u file_info:{File} upload_file_info:{File} not_retransmission:u fail_tips:s"},
      {"GroupInfo", "custom_group_id:u name:s create_time:u modify_time:u total_count:u"},
      {"GroupId", "cid:s custom_group_id:u modi_groupid_time:u"},
  };
  return records;
}

// The type stands without its "nimbra." prefix because the same text serves twice: with the prefix
// as the message name, and as it is for the body's key inside the envelope. An empty fields text
// means a body without fields, which becomes an empty tree.
struct BodyCase {
  const char* type;
  const char* fields;
};

// Every request and reply body of commands 20000 to 20026, and the head.
const BodyCase kBodies[] = {
    {"MsgHead",
     "uin:n seq:u type:u cmd:u appid:i version:i nettype:i encrypt:i keytype:i encryptkey:s major_version:i "
     "minor_version:i retcode:i retmsg:s promptmsg:s used_space:t total_space:t group_code:t"},
    {"GetCollectionListMsgReq_body",
     "type:u bid:u category:u start_time:t order_type:u start_pos:t page_size:u sync_policy:u"},
    {"GetCollectionListMsgRsp_body", "result:u collection_list:[{Collection}]"},
    {"GetCollectionContentMsgReq_body", "cid_list:[s]"},
    {"GetCollectionContentMsgRsp_body", "collection_content_list:[{Content}]"},
    {"DelCollectionMsgReq_body", "cid_list:[s]"},
    {"DelCollectionMsgRsp_body", "result_list:[u]"},
    {"AddTextCollectionMsgReq_body", "comm_info:{CommInfo} summary:{TextSummary} content:{TextContent}"},
    {"AddTextCollectionMsgRsp_body", "cid:s collect_time:t"},
    {"AddLinkCollectionMsgReq_body", "comm_info:{CommInfo} link_summary:{LinkSummary}"},
    {"AddLinkCollectionMsgRsp_body", "cid:s collect_time:t"},
    {"AddGalleryCollectionMsgReq_body", "comm_info:{CommInfo} gallery_summary:{GallerySummary}"},
    {"AddGalleryCollectionMsgRsp_body", "cid:s collect_time:t"},
    {"AddAudioCollectionMsgReq_body", "comm_info:{CommInfo} summary:{AudioSummary} content:{AudioContent}"},
    {"AddAudioCollectionMsgRsp_body", "cid:s collect_time:t"},
    {"AddFileCollectionMsgReq_body", "comm_info:{CommInfo} file_summary:{FileSummary}"},
    {"AddFileCollectionMsgRsp_body", "cid:s collect_time:t"},
    {"AddLocationCollectionMsgReq_body", "comm_info:{CommInfo} summary:{LocationSummary}"},
    {"AddLocationCollectionMsgRsp_body", "cid:s collect_time:t"},
    {"AddRichMediaCollectionMsgReq_body",
     "comm_info:{CommInfo} summary:{RichMediaSummary} content:{RichMediaContent}"},
    {"AddRichMediaCollectionMsgRsp_body", "cid:s collect_time:t"},
    {"FastUploadResourceMsgReq_body", "pic_info_list:[{Pic}] file_info_list:[{File}]"},
    {"FastUploadResourceMsgRsp_body", "pic_result_list:[{PicResult}] file_result_list:[{FileResult}]"},
    {"ModCollectionMsgReq_body", "collection:{Collection} content:{Content}"},
    {"ModCollectionMsgRsp_body", "modify_time:t"},
    {"ApplyDownloadFileMsgReq_body", "file_info:{File} cid:s request_snapshot:f"},
    {"ApplyDownloadFileMsgRsp_body", "encode_url:b host_name:s server_port:u cookie_name:s cookie_value:s"},
    {"GetCollectionSummaryMsgReq_body", "cid_list:[s]"},
    {"GetCollectionSummaryMsgRsp_body", "collection_list:[{Collection}]"},
    {"GetCompatibleCollectionInfoMsgReq_body", "cid:s need_resource_list:f need_summary:f clean_level:u"},
    {"GetCompatibleCollectionInfoMsgRsp_body", "html_content:s"},
    {"GetCollectorUserInfoReq_body", ""},
    {"GetCollectorUserInfoRsp_body", "used_space:t toatal_space:t"},
    {"GetCustomGroupMsgReq_body", "modi_groupid_time:u modi_group_time:u"},
    {"GetCustomGroupMsgRsp_body",
     "modi_groupid_time:u modi_group_time:u customgroupinfo_list:[{GroupInfo}] max_group_count:u "
     "total_count:u"},
    {"AddCustomGroupMsgReq_body", "name:s"},
    {"AddCustomGroupMsgRsp_body", "custom_group_id:u create_time:u"},
    {"ModCustomGroupMsgReq_body", "custom_group_id:u name:s"},
    {"ModCustomGroupMsgRsp_body", "modify_time:u"},
    {"DelCustomGroupMsgReq_body", "custom_group_id_list:[u]"},
    {"DelCustomGroupMsgRsp_body", "result_list:[u]"},
    {"ModCollectionGroupMsgReq_body", "cid_list:[s] custom_group_id:u"},
    {"ModCollectionGroupMsgRsp_body", "result_list:[u]"},
    {"GetCollectionGroupListMsgReq_body", "start_time:u order_type:u page_size:u"},
    {"GetCollectionGroupListMsgRsp_body", "collectiongroupid_list:[{GroupId}] result:u"},
};

// This helper and the two below check with EXPECT_EQ because the fatal ASSERT macros can be used
// only in functions that return void. A failed creation is recorded and the caller still gets the
// pointer as it stands.
CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> t;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&t));
  return t;
}

CKWComPtr<IKWArray> NewArray() {
  CKWComPtr<IKWArray> a;
  EXPECT_EQ(S_OK, Util::Data::CreateKWArray(&a));
  return a;
}

// Callers pass temporary vectors, so the tests count on the buffer holding its own copy of the
// bytes.
CKWComPtr<IKWBuffer> NewBuffer(const Bytes& b) {
  CKWComPtr<IKWBuffer> buf;
  EXPECT_EQ(S_OK, Util::Data::CreateKWBuffer(b.data(), b.size(), &buf));
  return buf;
}

// Builds trees from the notation above, each value distinct and away from zero (high bits set,
// negative numbers, non-ASCII text) so that a narrowed or mistyped field shows.
class TreeMaker {
 public:
  // Splits the notation at spaces and each item at its first colon, then stores what Value makes
  // of the kind. For "data:s has_emoji:u" the first item ends at 6 and the next starts at 7; no
  // further space is found, so that item ends at 18 and pos becomes 19, which ends the loop.
  CKWComPtr<IKWData> Make(const std::string& fields) {
    CKWComPtr<IKWData> tree = NewTree();
    size_t pos = 0;
    while (pos < fields.size()) {
      size_t end = fields.find(' ', pos);
      if (end == std::string::npos) end = fields.size();
      const std::string item = fields.substr(pos, end - pos);
      pos = end + 1;
      // Two spaces in a row give an empty item, which has neither key nor kind.
      if (item.empty()) continue;
      const size_t colon = item.find(':');
      EXPECT_EQ(S_OK, tree->SetValue(item.substr(0, colon).c_str(), Value(item.substr(colon + 1))));
    }
    return tree;
  }

 private:
  // Takes the next counter number before it looks at the kind, so a sub-tree or an array uses up a
  // number too. For "author:{Author}" the tree takes 1, its type field takes 2 and becomes
  // 0x80000002, and num_id takes 3 and becomes 2^40 + 3. Make and Value call each other for nested
  // kinds and share the one counter.
  KWValue Value(const std::string& kind) {
    const uint32_t k = ++counter_;
    switch (kind[0]) {
      case 'u':
        // With the top bit set, a detour through a signed 32-bit number that is then widened would
        // change the value.
        return KWValue::FromDWord(0x80000000u + k);
      case 'i':
        // The cast comes before the minus so that the negation works on a signed number; k = 3
        // gives -3.
        return KWValue::FromInt(-static_cast<int32_t>(k));
      case 't':
        // Up to k = 65535 the sum changes only the low 16 bits and stays below 2^63, while a cut
        // to 32 bits would lose the upper half.
        return KWValue::FromTime64(0x7FFFFFFFFFFF0000ull + k);
      case 'n':
        // Lies above the 32-bit range: cut to 32 bits, only k would be left.
        return KWValue::FromUin64((1ull << 40) + k);
      case 's':
        // Both leading characters take three bytes each in UTF-8 but one unit each in UTF-16, so a
        // mix-up of lengths or encodings shows. The number behind them keeps the texts apart.
        return KWValue::FromString(CKWStringW(u"\u6536\u85cf-") + CKWStringW::Formatted(u"%u", k));
      case 'b':
        // The leading zero would end the data early if it were handled as a C string, and 0xFF
        // can't occur in UTF-8, so a buffer treated as text shows as well.
        return KWValue::FromBuffer(NewBuffer({0, 0xFF, static_cast<BYTE>(k)}));
      case 'f':
        // False would be the zero value, so a flag is set to true whatever the counter says.
        return KWValue::FromBool(true);
      case 'd':
        // Multiples of 1.5 of this size are exact in binary, so the trees can be compared without
        // a tolerance; k = 3 gives -4.5.
        return KWValue::FromDouble(-1.5 * k);
      case '{': {
        // Cuts off the braces: "{Pic}" has five characters, and the three from index 1 are "Pic".
        const std::string name = kind.substr(1, kind.size() - 2);
        // Reports the missing name before at() throws on it in the next line.
        EXPECT_TRUE(Records().count(name)) << name;
        return KWValue::FromData(Make(Records().at(name)));
      }
      case '[': {
        CKWComPtr<IKWArray> arr = NewArray();
        // Only the outer brackets go, so "[{Pic}]" leaves "{Pic}", which Value takes as a sub-tree
        // kind.
        const std::string element = kind.substr(1, kind.size() - 2);
        // The two calls draw different counter numbers, so elements that are swapped, or a second
        // one that is lost, make the comparison fail. Flags would be the exception, but the tables
        // hold no array of them.
        arr->Add(Value(element));
        arr->Add(Value(element));
        return KWValue::FromArray(arr);
      }
    }
    // Reached for an unknown letter and also for an empty kind, since kind[0] is then the
    // terminating zero.
    ADD_FAILURE() << "bad kind " << kind;
    return KWValue();
  }

  // Each TreeMaker starts again at zero, so a body gets the same values however many were built
  // before it. The first number handed out is 1, which keeps negated and multiplied values away
  // from zero.
  uint32_t counter_ = 0;
};

// Holds the schema service for one test and wraps its calls so that the result code and the output
// are checked against each other each time.
class MsgSchemaTest : public KWClientFixture {
 protected:
  void SetUp() override {
    // Must come first, because client() is used right after it. If the service can't be fetched,
    // the fatal check below keeps the test body from running.
    KWClientFixture::SetUp();
    // The serialiser the fixture registered for the client.
    ASSERT_EQ(S_OK, client().Core()->GetService(SID_KWMsgSchemaService, KW_IID(IKWMsgSchemaService),
                                                reinterpret_cast<void**>(&schema_)));
  }
  void TearDown() override {
    // The reference is given up while the client still exists; the base class tears down
    // afterwards.
    schema_.Release();
    KWClientFixture::TearDown();
  }

  // Besides returning the code, checks that a buffer comes back exactly when the call succeeds. On
  // failure `out` keeps what it held, so callers that need the bytes start with an empty vector.
  HRESULT Pack(const char* type, IKWData* tree, Bytes* out = nullptr) {
    CKWComPtr<IKWBuffer> buf;
    HRESULT hr = schema_->Pack(type, tree, &buf);
    EXPECT_EQ(SUCCEEDED(hr), buf != nullptr);
    // The bytes are copied out because `buf` drops its reference when this method returns.
    if (out && buf) out->assign(buf->GetData(), buf->GetData() + buf->GetSize());
    return hr;
  }

  // A failure is recorded but doesn't stop the test; the caller then gets an empty vector, which
  // is also what a packed empty tree looks like.
  Bytes PackOk(const char* type, IKWData* tree) {
    Bytes b;
    EXPECT_EQ(S_OK, Pack(type, tree, &b)) << type;
    return b;
  }

  // `out` is an empty slot (`&ptr`); it stays empty on failure.
  HRESULT Parse(const char* type, const Bytes& bytes, IKWData** out) {
    // For an empty vector data() may be null. Together with size 0 that stands for an empty
    // message and not for a missing argument.
    HRESULT hr = schema_->Parse(type, bytes.data(), bytes.size(), out);
    EXPECT_EQ(SUCCEEDED(hr), *out != nullptr);
    return hr;
  }

  // Returns null if parsing fails, so callers check the result before they use it. If packing
  // fails, Parse is still run, on no bytes, and the failure recorded by PackOk is the one to look
  // at first.
  CKWComPtr<IKWData> RoundTrip(const char* type, IKWData* tree) {
    CKWComPtr<IKWData> back;
    EXPECT_EQ(S_OK, Parse(type, PackOk(type, tree), &back)) << type;
    return back;
  }

  CKWComPtr<IKWMsgSchemaService> schema_;
};

// The string is returned by value, so a c_str() taken from the temporary holds only until the end
// of the full expression, which is long enough for a call that uses it as an argument.
std::string Full(const char* type) { return std::string("nimbra.") + type; }

TEST_F(MsgSchemaTest, EveryBodyRoundTripsWithAllItsFieldsSetAloneAndInItsEnvelope) {
  for (const BodyCase& c : kBodies) {
    SCOPED_TRACE(c.type);
    // A new TreeMaker for each body keeps its values independent of its place in the table.
    CKWComPtr<IKWData> body = TreeMaker().Make(c.fields);
    CKWComPtr<IKWData> back = RoundTrip(Full(c.type).c_str(), body);
    // A fatal failure leaves the whole test, so the bodies after this one in the table are then
    // not tried.
    ASSERT_TRUE(back);
    EXPECT_TRUE(Util::Data::Equal(body, back));

    const std::string name = c.type;
    // The head is a message of its own and has no place in the envelope.
    if (name == "MsgHead") continue;
    // Apart from the head, the names in the table end in either Req_body or Rsp_body, so one
    // without the first is a reply. AddCustomGroupMsgRsp_body therefore goes under RspMsg_body.
    const bool request = name.find("Req_body") != std::string::npos;
    CKWComPtr<IKWData> envelope = NewTree();
    CKWComPtr<IKWData> inner;
    // GetOrCreateData attaches the new sub-tree to the envelope, so what is put into `inner` is
    // part of it without a further call.
    envelope->GetOrCreateData(request ? "ReqMsg_body" : "RspMsg_body", &inner);
    inner->SetData(c.type, body);
    CKWComPtr<IKWData> backEnvelope = RoundTrip("nimbra.MsgBody", envelope);
    ASSERT_TRUE(backEnvelope);
    EXPECT_TRUE(Util::Data::Equal(envelope, backEnvelope));
  }
}

TEST_F(MsgSchemaTest, TheWireIsProtobufWithUtf8Strings) {
  // cmd is field 4 (varint), encryptkey field 10 (length-delimited), UTF-8 on the wire.
  CKWComPtr<IKWData> head = NewTree();
  head->SetDWord("cmd", 20000);
  head->SetString("encryptkey", u"\u00e9");
  // A tag is the field number times 8 plus the wire type: 4 * 8 + 0 = 0x20 and 10 * 8 + 2 = 0x52.
  // 20000 is 1 * 16384 + 28 * 128 + 32, sent lowest seven bits first with the high bit marking
  // that more follows: 0xA0, 0x9C, 0x01. The accented letter takes the two bytes 0xC3 0xA9, hence
  // the length 2.
  EXPECT_EQ((Bytes{0x20, 0xA0, 0x9C, 0x01, 0x52, 0x02, 0xC3, 0xA9}), PackOk("nimbra.MsgHead", head));

  // A reply body written by hand: RspMsg_body (2) { GetCollectorUserInfoRsp_body (16) { toatal_space (2) =
  // 300 } }.
  const Bytes reply = {0x12, 0x06, 0x82, 0x01, 0x03, 0x10, 0xAC, 0x02};
  // In the bytes above, 0x12 is field 2 with a length, here 6. Field 16 gives the tag 16 * 8 + 2 =
  // 130, which needs two bytes, 0x82 0x01, and its length is 3. Then 0x10 is field 2 as a varint,
  // and 0xAC 0x02 is 44 + 2 * 128 = 300.
  CKWComPtr<IKWData> body;
  ASSERT_EQ(S_OK, Parse("nimbra.MsgBody", reply, &body));
  CKWComPtr<IKWData> rsp, info;
  ASSERT_EQ(S_OK, body->GetData("RspMsg_body", &rsp));
  ASSERT_EQ(S_OK, rsp->GetData("GetCollectorUserInfoRsp_body", &info));
  EXPECT_EQ(KWDataKind::Time64, info->GetKind("toatal_space"));
  EXPECT_EQ(300u, info->GetTime64("toatal_space"));
  // A field that wasn't on the wire must not turn up with a default value.
  EXPECT_FALSE(info->HasField("used_space"));
}

TEST_F(MsgSchemaTest, UnsetFieldsStayAbsentAndEmptyTreesTravel) {
  // The user-info request is an empty tree; it still arrives, as an empty tree.
  CKWComPtr<IKWData> envelope = NewTree();
  CKWComPtr<IKWData> req, userInfo;
  envelope->GetOrCreateData("ReqMsg_body", &req);
  req->GetOrCreateData("GetCollectorUserInfoReq_body", &userInfo);
  CKWComPtr<IKWData> back = RoundTrip("nimbra.MsgBody", envelope);
  ASSERT_TRUE(back);
  EXPECT_TRUE(Util::Data::Equal(envelope, back));
  // The envelope that wasn't sent must not appear as an empty tree, or a request would look like a
  // reply as well.
  EXPECT_FALSE(back->HasField("RspMsg_body"));

  // Zero values are values: present after the trip, with their kinds.
  CKWComPtr<IKWData> head = NewTree();
  // Zero and the empty text are protobuf's defaults, and a field without presence tracking would
  // leave them off the wire. The count of 2 below shows that both travelled and that nothing was
  // added.
  head->SetInt("retcode", 0);
  head->SetString("retmsg", u"");
  back = RoundTrip("nimbra.MsgHead", head);
  ASSERT_TRUE(back);
  EXPECT_EQ(2u, back->GetCount());
  EXPECT_EQ(KWDataKind::Int, back->GetKind("retcode"));
  EXPECT_EQ(KWDataKind::String, back->GetKind("retmsg"));
  EXPECT_FALSE(back->HasField("used_space"));
  EXPECT_FALSE(back->HasField("total_space"));

  // An empty buffer is an empty message, and an empty tree packs to no bytes.
  CKWComPtr<IKWData> empty;
  ASSERT_EQ(S_OK, Parse("nimbra.MsgHead", {}, &empty));
  EXPECT_EQ(0u, empty->GetCount());
  EXPECT_TRUE(PackOk("nimbra.MsgHead", NewTree()).empty());
}

TEST_F(MsgSchemaTest, EmptyArraysStayApartFromMissingOnesAndOrderIsKept) {
  CKWComPtr<IKWData> groups = NewTree();
  // A plain repeated field without elements writes nothing to the wire, so a schema that used one
  // would lose this array and couldn't tell it from a missing one.
  groups->SetArray("customgroupinfo_list", NewArray());
  CKWComPtr<IKWData> back = RoundTrip("nimbra.GetCustomGroupMsgRsp_body", groups);
  ASSERT_TRUE(back);
  CKWComPtr<IKWArray> list;
  ASSERT_EQ(S_OK, back->GetArray("customgroupinfo_list", &list));
  EXPECT_EQ(0u, list->GetCount());

  back = RoundTrip("nimbra.GetCustomGroupMsgRsp_body", NewTree());
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->HasField("customgroupinfo_list"));

  // Sections and their items, two levels of arrays of trees, keep their order.
  CKWComPtr<IKWData> content = NewTree();
  CKWComPtr<IKWData> media;
  content->GetOrCreateData("rich_media", &media);
  CKWComPtr<IKWArray> sections = NewArray();
  // Each section gets two items of different shape: the first carries a paragraph with the
  // section's letter, the second only a type. An item mixed up with its neighbour or moved to
  // another section would therefore show.
  for (const char16_t* text : {u"a", u"b", u"c"}) {
    CKWComPtr<IKWData> section, item, parag;
    sections->AddNewData(&section);
    CKWComPtr<IKWArray> items = NewArray();
    items->AddNewData(&item);
    item->SetDWord("item_type", 1);
    item->GetOrCreateData("parag", &parag);
    parag->SetString("content", text);
    CKWComPtr<IKWData> picItem;
    items->AddNewData(&picItem);
    picItem->SetDWord("item_type", 3);
    section->SetArray("items", items);
  }
  media->SetArray("sections", sections);
  back = RoundTrip("nimbra.RichMediaContent", content);
  ASSERT_TRUE(back);
  EXPECT_TRUE(Util::Data::Equal(content, back));
  // Reads the middle section by position as well, so the order check doesn't rest on Equal alone:
  // index 1 must hold "b".
  CKWComPtr<IKWData> backMedia, second, firstItem, parag;
  CKWComPtr<IKWArray> backSections, backItems;
  ASSERT_EQ(S_OK, back->GetData("rich_media", &backMedia));
  ASSERT_EQ(S_OK, backMedia->GetArray("sections", &backSections));
  ASSERT_EQ(3u, backSections->GetCount());
  ASSERT_EQ(S_OK, backSections->GetData(1, &second));
  ASSERT_EQ(S_OK, second->GetArray("items", &backItems));
  ASSERT_EQ(2u, backItems->GetCount());
  ASSERT_EQ(S_OK, backItems->GetData(0, &firstItem));
  ASSERT_EQ(S_OK, firstItem->GetData("parag", &parag));
  EXPECT_EQ(u"b", parag->GetString("content"));
}

// Builds a tree for one refusal case.
struct RefusalCase {
  const char* name;
  const char* type;
  // Gets a new, empty tree and puts in what must make Pack refuse it.
  std::function<void(IKWData*)> fill;
  const char* logged;  // a fragment the log line carries
};

TEST_F(MsgSchemaTest, KeysTheSchemaLacksAreRefusedAndLogged) {
  const RefusalCase cases[] = {
      {"top level", "nimbra.MsgHead",
       [](IKWData* t) {
         // This key is valid, so the case shows that a single unknown key is enough to refuse a
         // tree that otherwise fits.
         t->SetDWord("cmd", 1);
         t->SetDWord("command", 2);
       },
       "command"},
      {"correct spelling of the capacity key", "nimbra.GetCollectorUserInfoRsp_body",
       [](IKWData* t) { t->SetTime64("total_space", 1); }, "total_space"},
      {"inside a sub-tree", "nimbra.AddTextCollectionMsgReq_body",
       [](IKWData* t) {
         // The wrong key lies two levels down, and the log line has to name the message type it
         // was found in, not only the type passed to Pack.
         CKWComPtr<IKWData> comm, author;
         t->GetOrCreateData("comm_info", &comm);
         comm->GetOrCreateData("author", &author);
         author->SetDWord("uin", 5);
       },
       "nimbra.Author"},
      {"inside an array element", "nimbra.GetCollectionListMsgRsp_body",
       [](IKWData* t) {
         CKWComPtr<IKWArray> list = NewArray();
         CKWComPtr<IKWData> entry;
         list->AddNewData(&entry);
         // Fits the record, unlike the title set next, so the refusal comes from a key of the
         // element and not from the list.
         entry->SetString("cid", u"c");
         entry->SetString("title", u"x");
         t->SetArray("collection_list", list);
       },
       "nimbra.Collection"},
      {"a body name in the wrong envelope", "nimbra.MsgBody",
       [](IKWData* t) {
         // The key exists in the schema, but only under RspMsg_body; what is allowed depends on
         // the envelope it stands in.
         CKWComPtr<IKWData> req, body;
         t->GetOrCreateData("ReqMsg_body", &req);
         req->GetOrCreateData("GetCollectionListMsgRsp_body", &body);
       },
       "GetCollectionListMsgRsp_body"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a line left by an earlier case could satisfy the check below.
    client().ClearLog();
    CKWComPtr<IKWData> tree = NewTree();
    c.fill(tree);
    EXPECT_EQ(E_INVALIDARG, Pack(c.type, tree));
    EXPECT_TRUE(client().HasLogLine(c.logged));
  }
  // "toatal_space", misspelt as the server spells it, is the key of the user-info reply.
  CKWComPtr<IKWData> info = NewTree();
  info->SetTime64("toatal_space", 7);
  EXPECT_EQ(S_OK, Pack("nimbra.GetCollectorUserInfoRsp_body", info));
}

TEST_F(MsgSchemaTest, ValuesOfKindsThatDoNotFitTheirFieldAreRefused) {
  // These values are shared by several cases; each case puts one into a tree of its own.
  CKWComPtr<IKWData> sub = NewTree();
  CKWComPtr<IKWArray> strings = NewArray();
  strings->AddString(u"c1");
  CKWComPtr<IKWArray> numbers = NewArray();
  numbers->AddDWord(1);
  // For arrays the kind of the elements counts too: a list of numbers is refused where texts are
  // expected, although both are arrays.
  const struct {
    const char* name;
    const char* type;
    const char* key;
    KWValue value;
  } cases[] = {
      {"text into a number", "nimbra.MsgHead", "cmd", KWValue::FromString(u"20000")},
      {"number into a text", "nimbra.MsgHead", "encryptkey", KWValue::FromDWord(1)},
      {"buffer into a text", "nimbra.MsgHead", "encryptkey", KWValue::FromBuffer(NewBuffer({1}))},
      {"text into bytes", "nimbra.ApplyDownloadFileMsgRsp_body", "encode_url", KWValue::FromString(u"ab")},
      {"double into a number", "nimbra.MsgHead", "seq", KWValue::FromDouble(1.0)},
      {"number into a double", "nimbra.LocationSummary", "latitude", KWValue::FromInt(31)},
      {"tree into a number", "nimbra.MsgHead", "cmd", KWValue::FromData(sub)},
      {"number into a tree", "nimbra.AddTextCollectionMsgReq_body", "comm_info", KWValue::FromDWord(1)},
      {"array into a tree", "nimbra.AddTextCollectionMsgReq_body", "comm_info", KWValue::FromArray(strings)},
      {"tree into an array", "nimbra.DelCollectionMsgReq_body", "cid_list", KWValue::FromData(sub)},
      {"text into an array", "nimbra.DelCollectionMsgReq_body", "cid_list", KWValue::FromString(u"c1")},
      {"array of numbers into an array of texts", "nimbra.DelCollectionMsgReq_body", "cid_list",
       KWValue::FromArray(numbers)},
      {"array of texts into an array of numbers", "nimbra.DelCustomGroupMsgReq_body", "custom_group_id_list",
       KWValue::FromArray(strings)},
      {"array of texts into an array of trees", "nimbra.GetCollectionListMsgRsp_body", "collection_list",
       KWValue::FromArray(strings)},
      {"GUID into a number", "nimbra.MsgHead", "cmd", KWValue::FromGuid(KW_IID(IKWData))},
      {"interface into a text", "nimbra.MsgHead", "retmsg", KWValue::FromInterface(sub)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client().ClearLog();
    CKWComPtr<IKWData> tree = NewTree();
    // The tree itself takes a value of whatever kind under the key; the mismatch comes to light
    // only when Pack compares it with the schema.
    ASSERT_EQ(S_OK, tree->SetValue(c.key, c.value));
    EXPECT_EQ(E_INVALIDARG, Pack(c.type, tree));
    EXPECT_TRUE(client().HasLogLine(c.key));
  }
}

TEST_F(MsgSchemaTest, IntegerKindsConvertIntoAnyIntegerField) {
  // Conversions keep the low bits that fit, and widening from Int repeats the sign. 0x100000005
  // into 32 bits leaves 5, Int -1 becomes 0xFFFFFFFF in a u32 but 64 one-bits in a time, and DWord
  // 0xFFFFFFFE in a signed field reads as -2. A flag is the exception: 7 becomes 1, not its lowest
  // bits.
  const struct {
    const char* name;
    const char* type;
    const char* key;
    KWValue value;
    KWDataKind parsedKind;
    uint64_t parsed;  // as KWValue::u holds it
  } cases[] = {
      {"negative Int into u32", "nimbra.MsgHead", "cmd", KWValue::FromInt(-1), KWDataKind::DWord,
       0xFFFFFFFFu},
      {"Time64 into u32 keeps the low half", "nimbra.GetCustomGroupMsgReq_body", "modi_group_time",
       KWValue::FromTime64(0x100000005ull), KWDataKind::DWord, 5},
      {"DWord into i32", "nimbra.MsgHead", "retcode", KWValue::FromDWord(0xFFFFFFFEu), KWDataKind::Int,
       static_cast<uint64_t>(-2)},
      {"Int into a 64-bit time", "nimbra.GetCollectionListMsgReq_body", "start_time", KWValue::FromInt(-1),
       KWDataKind::Time64, ~0ull},
      {"Time64 into the user number", "nimbra.MsgHead", "uin", KWValue::FromTime64(10001), KWDataKind::Uin64,
       10001},
      {"DWord into an author number", "nimbra.Author", "num_id", KWValue::FromDWord(12345), KWDataKind::Uin64,
       12345},
      {"Uin64 into a 64-bit time", "nimbra.ModCollectionMsgRsp_body", "modify_time", KWValue::FromUin64(9),
       KWDataKind::Time64, 9},
      {"Bool into u32", "nimbra.TextSummary", "has_emoji", KWValue::FromBool(true), KWDataKind::DWord, 1},
      {"Byte into u32", "nimbra.MsgHead", "seq", KWValue::FromByte(200), KWDataKind::DWord, 200},
      {"DWord into a flag", "nimbra.GetCompatibleCollectionInfoMsgReq_body", "need_summary",
       KWValue::FromDWord(7), KWDataKind::Bool, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> tree = NewTree();
    ASSERT_EQ(S_OK, tree->SetValue(c.key, c.value));
    CKWComPtr<IKWData> back = RoundTrip(c.type, tree);
    ASSERT_TRUE(back);
    KWValue v;
    ASSERT_TRUE(back->GetValue(c.key, &v));
    // The kind after the trip is that of the schema's field, not the one the caller put in, so
    // code that reads a parsed tree can rely on it.
    EXPECT_EQ(c.parsedKind, v.kind);
    EXPECT_EQ(c.parsed, v.u);
  }
}

TEST_F(MsgSchemaTest, BuffersThatAreNotTheMessageAreRefusedWithoutCrash) {
  // The first byte is mostly a tag, field number times 8 plus wire type: 0x0F is field 1 with type
  // 7, 0x0C is field 1 with type 4, and 0x22 is field 4 with a length where cmd is a varint. 0xF8
  // 0x06 is 120 + 6 * 128 = 888, so field 111 as a varint.
  const struct {
    const char* name;
    const char* type;
    // Among the texts, 0xC3 needs a continuation byte and 0x28 isn't one, while 0xED 0xA0 0x80
    // would decode to U+D800, half of a surrogate pair, which UTF-8 doesn't allow.
    Bytes bytes;
  } cases[] = {
      {"varint longer than ten bytes", "nimbra.MsgHead", Bytes(11, 0xFF)},
      {"wire type 7", "nimbra.MsgHead", {0x0F, 0x00}},
      {"length beyond the end", "nimbra.MsgHead", {0x52, 0x05, 'a'}},
      {"varint cut", "nimbra.MsgHead", {0x20, 0x80}},
      {"tag cut", "nimbra.MsgHead", {0x80}},
      {"field number 0", "nimbra.MsgHead", {0x00, 0x01}},
      {"field unknown to the schema", "nimbra.MsgHead", {0xF8, 0x06, 0x01}},
      {"known field with another wire type", "nimbra.MsgHead", {0x22, 0x01, 'x'}},
      {"unknown field inside a sub-message", "nimbra.MsgBody", {0x12, 0x03, 0xF8, 0x06, 0x01}},
      {"unknown field inside a list", "nimbra.DelCollectionMsgRsp_body", {0x0A, 0x02, 0x10, 0x01}},
      {"string that is not UTF-8", "nimbra.MsgHead", {0x52, 0x02, 0xC3, 0x28}},
      {"surrogate in a string", "nimbra.MsgHead", {0x52, 0x03, 0xED, 0xA0, 0x80}},
      {"end-group without start", "nimbra.MsgHead", {0x0C}},
  };
  // Protobuf parsers normally keep fields they don't know and succeed, so these cases need a
  // stricter check than the library's own parse result, at nested levels too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> tree;
    EXPECT_EQ(KW_E_BADFORMAT, Parse(c.type, c.bytes, &tree));
    EXPECT_FALSE(tree);
  }

  // A request body cut anywhere: the envelope is one length-delimited field, so no cut parses.
  CKWComPtr<IKWData> envelope = NewTree();
  CKWComPtr<IKWData> req;
  envelope->GetOrCreateData("ReqMsg_body", &req);
  req->SetData(
      "AddRichMediaCollectionMsgReq_body",
      TreeMaker().Make("comm_info:{CommInfo} summary:{RichMediaSummary} content:{RichMediaContent}"));
  const Bytes whole = PackOk("nimbra.MsgBody", envelope);
  // Makes sure that a filled body was packed; with a near-empty one the loop below would try
  // hardly a cut.
  ASSERT_GT(whole.size(), 100u);
  // Starts at 1 because zero bytes are a valid empty message, and stops one short of the full
  // length, which parses.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    CKWComPtr<IKWData> tree;
    EXPECT_EQ(KW_E_BADFORMAT, Parse("nimbra.MsgBody", Bytes(whole.begin(), whole.begin() + cut), &tree))
        << "cut at " << cut;
  }

  // Another message's bytes: a body is not a head.
  CKWComPtr<IKWData> head;
  EXPECT_EQ(KW_E_BADFORMAT, Parse("nimbra.MsgHead", whole, &head));
}

TEST_F(MsgSchemaTest, OneEnvelopeCarriesOneBody) {
  CKWComPtr<IKWData> envelope = NewTree();
  CKWComPtr<IKWData> req, a, b;
  envelope->GetOrCreateData("ReqMsg_body", &req);
  req->GetOrCreateData("GetCollectorUserInfoReq_body", &a);
  // Either body alone would be accepted; the second one under the same ReqMsg_body causes the
  // refusal, and the log names it.
  req->GetOrCreateData("GetCustomGroupMsgReq_body", &b);
  EXPECT_EQ(E_INVALIDARG, Pack("nimbra.MsgBody", envelope));
  EXPECT_TRUE(client().HasLogLine("GetCustomGroupMsgReq_body"));

  // Requests and replies are separate envelopes of the same message.
  CKWComPtr<IKWData> both = NewTree();
  CKWComPtr<IKWData> rsp, reply;
  // The request side holds no body here, which is allowed: the limit is one body in each envelope,
  // not exactly one.
  both->SetData("ReqMsg_body", NewTree());
  both->GetOrCreateData("RspMsg_body", &rsp);
  rsp->GetOrCreateData("ModCustomGroupMsgRsp_body", &reply);
  EXPECT_EQ(S_OK, Pack("nimbra.MsgBody", both));
}

TEST_F(MsgSchemaTest, UnknownTypesAndMissingArgumentsAreRefused) {
  CKWComPtr<IKWData> tree = NewTree();
  const Bytes none;
  // Names need the package prefix, so plain "MsgHead" fails. The google.protobuf type is one the
  // protobuf library brings along itself; a lookup among all the types it knows would find it, but
  // the service has to keep to its own messages.
  for (const char* type : {"MsgHead", "nimbra.NoSuchMessage", "google.protobuf.FileDescriptorProto", ""}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(E_INVALIDARG, Pack(type, tree));
    CKWComPtr<IKWData> out;
    EXPECT_EQ(E_INVALIDARG, Parse(type, none, &out));
  }
  CKWComPtr<IKWBuffer> buf;
  // A missing input gives E_INVALIDARG and a missing output slot gives E_POINTER, so a caller can
  // tell the two apart.
  EXPECT_EQ(E_INVALIDARG, schema_->Pack(nullptr, tree, &buf));
  EXPECT_EQ(E_INVALIDARG, schema_->Pack("nimbra.MsgHead", nullptr, &buf));
  EXPECT_EQ(E_POINTER, schema_->Pack("nimbra.MsgHead", tree, nullptr));
  IKWData* out = nullptr;
  // A null pointer is refused only because the size says that there are 3 bytes. The next call
  // passes null with size 0, which is a valid empty message, so its error comes from the missing
  // output slot.
  EXPECT_EQ(E_INVALIDARG, schema_->Parse("nimbra.MsgHead", nullptr, 3, &out));
  EXPECT_EQ(E_POINTER, schema_->Parse("nimbra.MsgHead", nullptr, 0, nullptr));
  // The calls that were given these slots failed, so both must still be empty. That also means
  // there is nothing to release through the raw pointer.
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(nullptr, buf.get());
}

TEST_F(MsgSchemaTest, LogLinesNameKeysButNeverValues) {
  CKWComPtr<IKWData> head = NewTree();
  head->SetString("encryptkey", u"S3cretLoginKey");
  // Differs from the key above only in its capital K. Keys are matched by exact case, so this one
  // is unknown and makes Pack refuse the tree.
  head->SetString("encryptKey", u"S3cretLoginKey");
  EXPECT_EQ(E_INVALIDARG, Pack("nimbra.MsgHead", head));
  head->Remove("encryptKey");
  head->SetDWord("cmd", 1);
  Bytes bytes = PackOk("nimbra.MsgHead", head);
  // The high bit of 0xFF says that more bytes of a tag follow, but the buffer ends there, so the
  // valid message in front of it is refused along with it.
  bytes.push_back(0xFF);  // broken tail
  CKWComPtr<IKWData> tree;
  EXPECT_EQ(KW_E_BADFORMAT, Parse("nimbra.MsgHead", bytes, &tree));
  // The log isn't cleared in this test, so the line from the refused Pack is still there. It also
  // shows that the loop below has something to look through.
  ASSERT_TRUE(client().HasLogLine("encryptKey"));
  // Searches for the beginning of the value only, so a line that carried a shortened form of it
  // would be caught too.
  for (const KWLogLine& line : client().LogLines()) EXPECT_EQ(std::string::npos, line.text.find("S3cret"));
}

// A list page of three records, packed as the server sends it.
Bytes PackedPage(IKWMsgSchemaService* schema) {
  CKWComPtr<IKWData> envelope = NewTree();
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> page;
  envelope->GetOrCreateData("RspMsg_body", &rsp);
  rsp->GetOrCreateData("GetCollectionListMsgRsp_body", &page);
  // A value beside the list lets the ParseEach test see that the rest of the tree is filled in
  // when the first callback runs.
  page->SetDWord("result", 7);
  CKWComPtr<IKWArray> list = NewArray();
  for (const char16_t* cid : {u"c-0", u"c-1", u"c-2"}) {
    CKWComPtr<IKWData> record = NewTree();
    record->SetString("cid", cid);
    list->AddData(record);
  }
  page->SetArray("collection_list", list);
  CKWComPtr<IKWBuffer> buf;
  EXPECT_EQ(S_OK, schema->Pack("nimbra.MsgBody", envelope, &buf));
  // If packing failed, the failure is already recorded and the caller gets an empty vector instead
  // of a null pointer being read.
  return buf ? Bytes(buf->GetData(), buf->GetData() + buf->GetSize()) : Bytes();
}

TEST_F(MsgSchemaTest, ALongListIsHandedOutElementByElementAfterTheRestOfItsTree) {
  const Bytes bytes = PackedPage(schema_);
  // The path names the keys from the root of the message down to the list, joined by dots.
  constexpr char kPath[] = "RspMsg_body.GetCollectionListMsgRsp_body.collection_list";
  // Both callbacks write to the same vector, so its order shows that the first one ran once and
  // before the elements.
  std::vector<std::string> seen;
  ASSERT_EQ(S_OK, schema_->ParseEach(
                      "nimbra.MsgBody", bytes.data(), bytes.size(), kPath,
                      [&](IKWData* tree, size_t count) {
                        CKWComPtr<IKWData> rsp, page;
                        CKWComPtr<IKWArray> list;
                        EXPECT_EQ(S_OK, tree->GetData("RspMsg_body", &rsp));
                        EXPECT_EQ(S_OK, rsp->GetData("GetCollectionListMsgRsp_body", &page));
                        EXPECT_EQ(7u, page->GetDWord("result"));
                        EXPECT_EQ(S_OK, page->GetArray("collection_list", &list));
                        // The list must be present but empty, since its three elements are counted
                        // in `count` and come one by one later. The 99 makes a missing list fail
                        // the check without reading through a null pointer.
                        EXPECT_EQ(0u, list ? list->GetCount() : 99u);
                        seen.push_back("top " + std::to_string(count));
                        return true;
                      },
                      [&](size_t index, IKWData* record) {
                        seen.push_back(std::to_string(index) + " " + record->GetString("cid").ToUtf8());
                      }));
  EXPECT_EQ((std::vector<std::string>{"top 3", "0 c-0", "1 c-1", "2 c-2"}), seen);

  // A top that declines ends the walk; a path that names no list gives the whole tree.
  seen.clear();
  auto each = [&](size_t index, IKWData*) { seen.push_back(std::to_string(index)); };
  // Declining isn't an error: the call still returns S_OK, and the element callback never runs.
  EXPECT_EQ(S_OK, schema_->ParseEach("nimbra.MsgBody", bytes.data(), bytes.size(), kPath,
                                     [](IKWData*, size_t) { return false; }, each));
  EXPECT_TRUE(seen.empty());
  // Starts at a value the callback wouldn't report, so the check for 0 below also proves that the
  // callback ran.
  size_t whole = 99;
  EXPECT_EQ(S_OK, schema_->ParseEach("nimbra.MsgBody", bytes.data(), bytes.size(), "RspMsg_body.nothing",
                                     [&](IKWData* tree, size_t count) {
                                       whole = count;
                                       CKWComPtr<IKWData> rsp, page;
                                       CKWComPtr<IKWArray> list;
                                       tree->GetData("RspMsg_body", &rsp);
                                       // The steps are guarded because their results aren't
                                       // asserted here; if one fails, `list` stays null and the
                                       // count of 0 fails the check.
                                       if (rsp) rsp->GetData("GetCollectionListMsgRsp_body", &page);
                                       if (page) page->GetArray("collection_list", &list);
                                       EXPECT_EQ(3u, list ? list->GetCount() : 0u);
                                       return true;
                                     },
                                     each));
  // A count of 0 means that no elements are handed out separately. The list was found inside the
  // tree with its three records, so the element callback has nothing to do.
  EXPECT_EQ(0u, whole);
  EXPECT_TRUE(seen.empty());
}

TEST_F(MsgSchemaTest, AListWithOneBrokenElementIsRefusedBeforeAnyIsHandedOut) {
  // Damages the text of the last record in place. The length stays the same, so the framing is
  // still valid and only the check for UTF-8 can fail.
  Bytes bytes = PackedPage(schema_);
  const Bytes last = {'c', '-', '2'};
  auto at = std::search(bytes.begin(), bytes.end(), last.begin(), last.end());
  ASSERT_NE(bytes.end(), at);
  // Overwrites the '2' of "c-2"; 0xFF can't occur in UTF-8.
  at[2] = 0xFF;
  bool called = false;
  // The records "c-0" and "c-1" are intact and come first, yet neither callback may run. ParseEach
  // thus has to check the whole message before it hands out anything, and a caller never has to
  // undo half a list.
  EXPECT_EQ(KW_E_BADFORMAT,
            schema_->ParseEach("nimbra.MsgBody", bytes.data(), bytes.size(),
                               "RspMsg_body.GetCollectionListMsgRsp_body.collection_list",
                               [&](IKWData*, size_t) { return called = true; },
                               [&](size_t, IKWData*) { called = true; }));
  EXPECT_FALSE(called);
}

}  // namespace
