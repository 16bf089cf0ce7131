// The request bodies of the core commands, read back from the packets with the server's own
// generated classes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/server/CollectLogicBase.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"
#include "testing/server/KWCollectionProtocol.h"

namespace {

// Gives the tests an object on which to call the inherited Build methods. Replies play no part
// here, so the handler claims none of them.
class CBuilderLogic : public CKWCollectLogicBase {
 public:
  BOOL OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) override {
    return FALSE;
  }
};

// Returns an owning pointer, so the list can be built inside the call: the temporary lives until
// the builder has returned.
CKWComPtr<IKWArray> Strings(std::initializer_list<const char16_t*> values) {
  CKWComPtr<IKWArray> a;
  Util::Data::CreateKWArray(&a);
  for (const char16_t* v : values) a->AddString(v);
  return a;
}

// The counterpart for folder ids, which are stored as DWORD values and not as text.
CKWComPtr<IKWArray> Numbers(std::initializer_list<DWORD> values) {
  CKWComPtr<IKWArray> a;
  Util::Data::CreateKWArray(&a);
  for (DWORD v : values) a->AddDWord(v);
  return a;
}

// Copies the repeated field into a vector, so one comparison covers the count, the order and the
// text of the entries.
std::vector<std::string> Items(const nimbra::StringList& list) {
  return {list.item().begin(), list.item().end()};
}

class CoreRequestsTest : public KWClientFixture {
 protected:
  // The store's item with server id `cid` (empty: never synchronised).
  DWORD StoredItem(const char16_t* cid) {
    CKWComPtr<IKWData> r;
    Util::Data::CreateKWData(&r);
    r->SetDWord(ItemKey::dwItemType, 1);
    r->SetString(ItemKey::uuidId, cid);
    // Not fatal, since this function returns a value. The store writes the new local id into the
    // same object, so the id can be read only after this call.
    EXPECT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(1, r, TRUE));
    return r->GetDWord(ItemKey::dwId);
  }

  static bool Decode(IKWBuffer* packet, KWDecodedCommand* out) {
    if (!packet) return false;
    // The size is passed explicitly because a packet is binary and may contain zero bytes, at
    // which a plain C string would end. A null packet has already been answered with false.
    return KWCollectionProtocol::Decode(
        std::string(reinterpret_cast<const char*>(packet->GetData()), packet->GetSize()), out);
  }
};

// One row holds a builder call and the check of its decoded body. The local id of the stored item
// is passed in at run time because it isn't known when the row is written. Assertions in a check
// leave that lambda only, so the loop goes on to the next row.
struct BuilderCase {
  const char* name;
  // Not unique: 20010 serves both the picture and the file fast upload, which differ in the list
  // that the body carries.
  DWORD cmd;
  std::function<HRESULT(CBuilderLogic&, DWORD storedLid, IKWBuffer**)> build;
  std::function<void(const nimbra::ReqMsg_body&)> check;
};

TEST_F(CoreRequestsTest, EachBuilderFramesItsCommandWithItsNamedBody) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  // Both time stamps are wider than 32 bits and have different low halves, 5 and 7. The folders
  // request further down must carry just these low halves, each in its own field.
  ASSERT_EQ(S_OK, store->SetMovementsTimeStamp(0x100000005ull));
  ASSERT_EQ(S_OK, store->SetFoldersChangeTimeStamp(0x200000007ull));
  const DWORD lid = StoredItem(u"srv-1");

  const BuilderCase cases[] = {
      {"list", 20000,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         // The start time needs more than 32 bits, so narrowing it to a DWORD on the way would
         // change the value read back below.
         return l.BuildGetListRequest(1, 2, 0x123456789ABull, p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_getcollectionlistmsgreq_body());
         const auto& r = b.getcollectionlistmsgreq_body();
         // A field set to zero and an absent field both read as 0. The has_ calls tell them apart:
         // these four must be sent explicitly.
         EXPECT_TRUE(r.has_type() && r.has_bid() && r.has_category() && r.has_start_pos());
         EXPECT_EQ(0u, r.type() + r.bid() + r.category());
         EXPECT_EQ(0x123456789ABull, r.start_time());
         EXPECT_EQ(2u, r.order_type());
         EXPECT_EQ(0u, r.start_pos());
         EXPECT_EQ(50u, r.page_size());
         EXPECT_EQ(1u, r.sync_policy());
       }},
      {"content", 20001,
       [](CBuilderLogic& l, DWORD lid, IKWBuffer** p) { return l.BuildGetContentRequest(lid, p); },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_getcollectioncontentmsgreq_body());
         // The builder was given a local id, yet the body holds the server id, so the builder has
         // to look the item up in the store first.
         EXPECT_EQ(std::vector<std::string>{"srv-1"}, Items(b.getcollectioncontentmsgreq_body().cid_list()));
       }},
      {"delete", 20002,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         return l.BuildDelCollectionRequest(Strings({u"a", u"b"}), p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_delcollectionmsgreq_body());
         // Server ids are handed over directly here, with no store item behind them, and keep
         // their order.
         EXPECT_EQ((std::vector<std::string>{"a", "b"}), Items(b.delcollectionmsgreq_body().cid_list()));
       }},
      {"picture fast upload", 20010,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         CKWComPtr<IKWArray> infos;
         Util::Data::CreateKWArray(&infos);
         CKWComPtr<IKWData> entry;
         infos->AddNewData(&entry);
         // The picture fields sit one level down: the list entry holds a CustomeData object, and
         // the path, name and size go into that. Setting them on the entry itself would be a
         // different input.
         CKWComPtr<IKWData> custom;
         entry->GetOrCreateData(ItemKey::CustomeData, &custom);
         // The length 9 counts the characters of the path without the terminating zero, and the
         // body must give back exactly that text.
         custom->SetBytes(ItemKey::bufPicServerPath, "chat/path", 9);
         custom->SetString(ItemKey::strPicName, u"a.png");
         custom->SetDWord(ItemKey::dwPicSize, 10);
         return l.BuildPicFastUploadRequest(infos, p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_fastuploadresourcemsgreq_body());
         const auto& r = b.fastuploadresourcemsgreq_body();
         // Command and body type are shared with the file upload, so the other list has to be
         // absent and not merely empty.
         EXPECT_FALSE(r.has_file_info_list());
         ASSERT_EQ(1, r.pic_info_list().item_size());
         EXPECT_EQ("chat/path", r.pic_info_list().item(0).pic_id());
         EXPECT_EQ(10u, r.pic_info_list().item(0).size());
       }},
      {"file fast upload", 20010,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         CKWComPtr<IKWData> file;
         Util::Data::CreateKWData(&file);
         file->SetString("name", u"report.pdf");
         // The size goes in as a 64-bit value. 5000000000 exceeds 4294967295, the largest 32-bit
         // number, so a cut to 32 bits would fail the comparison below.
         file->SetTime64("size", 5000000000ull);
         return l.BuildFileFastUploadRequest(file, p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_fastuploadresourcemsgreq_body());
         const auto& r = b.fastuploadresourcemsgreq_body();
         EXPECT_FALSE(r.has_pic_info_list());
         ASSERT_EQ(1, r.file_info_list().item_size());
         EXPECT_EQ("report.pdf", r.file_info_list().item(0).name());
         EXPECT_EQ(5000000000ull, r.file_info_list().item(0).size());
       }},
      {"summary", 20015,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) { return l.BuildGetSummaryRequest(u"s-9", p); },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_getcollectionsummarymsgreq_body());
         // Unlike the content request, this builder takes the server id itself, so no stored item
         // is needed.
         EXPECT_EQ(std::vector<std::string>{"s-9"}, Items(b.getcollectionsummarymsgreq_body().cid_list()));
       }},
      {"compatible information", 20016,
       [](CBuilderLogic& l, DWORD lid, IKWBuffer** p) { return l.BuildGetCompatibleInfoRequest(lid, p); },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_getcompatiblecollectioninfomsgreq_body());
         const auto& r = b.getcompatiblecollectioninfomsgreq_body();
         // The local id is translated to the server id here too, which is why this request shares
         // the failure cases of the content request.
         EXPECT_EQ("srv-1", r.cid());
         EXPECT_TRUE(r.need_resource_list());
         EXPECT_TRUE(r.need_summary());
         // A clean level of zero must be present in the body, not left to the reader's default.
         EXPECT_TRUE(r.has_clean_level());
         EXPECT_EQ(0u, r.clean_level());
       }},
      {"user information", 20020,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) { return l.BuildGetUserInfoRequest(p); },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_getcollectoruserinforeq_body());
         // The body has no content, but it must still be there: the check above relies on its
         // presence to identify the command.
         EXPECT_EQ(0u, b.getcollectoruserinforeq_body().ByteSizeLong());
       }},
      {"folders", 20021,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) { return l.BuildGetCustomGroupRequest(p); },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_getcustomgroupmsgreq_body());
         // 0x100000005 was stored for the movements and 0x200000007 for the folders, so 5 and 7
         // are their low 32 bits. Swapping the two fields would show at once.
         EXPECT_EQ(5u, b.getcustomgroupmsgreq_body().modi_groupid_time());
         EXPECT_EQ(7u, b.getcustomgroupmsgreq_body().modi_group_time());
       }},
      {"add folder", 20022,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         return l.BuildAddCustomGroupRequest(u"\u65B0\u5206\u7EC4", p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_addcustomgroupmsgreq_body());
         // The name goes in as three UTF-16 characters and comes out as nine UTF-8 bytes, three
         // for each of them.
         EXPECT_EQ("\xE6\x96\xB0\xE5\x88\x86\xE7\xBB\x84", b.addcustomgroupmsgreq_body().name());
       }},
      {"rename folder", 20023,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) { return l.BuildModCustomGroupRequest(7, u"x", p); },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_modcustomgroupmsgreq_body());
         EXPECT_EQ(7u, b.modcustomgroupmsgreq_body().custom_group_id());
         EXPECT_EQ("x", b.modcustomgroupmsgreq_body().name());
       }},
      {"delete folders", 20024,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         return l.BuildDelCustomGroupRequest(Numbers({3, 4}), p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_delcustomgroupmsgreq_body());
         const auto& ids = b.delcustomgroupmsgreq_body().custom_group_id_list().item();
         // Both ids have to arrive, in the order given; the repeated field is copied so that it
         // can be compared in one step.
         EXPECT_EQ((std::vector<uint32_t>{3, 4}), std::vector<uint32_t>(ids.begin(), ids.end()));
       }},
      {"move to folder", 20025,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         return l.BuildModCollectionGroupRequest(Strings({u"a"}), 9, p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_modcollectiongroupmsgreq_body());
         // The item list and the target folder travel together: the server ids in one field, the
         // single folder id 9 in the other.
         EXPECT_EQ(std::vector<std::string>{"a"}, Items(b.modcollectiongroupmsgreq_body().cid_list()));
         EXPECT_EQ(9u, b.modcollectiongroupmsgreq_body().custom_group_id());
       }},
      {"movements", 20026,
       [](CBuilderLogic& l, DWORD, IKWBuffer** p) {
         return l.BuildGetCollectionGroupListRequest(0xFFFFFFF0u, p);
       },
       [](const nimbra::ReqMsg_body& b) {
         ASSERT_TRUE(b.has_getcollectiongrouplistmsgreq_body());
         const auto& r = b.getcollectiongrouplistmsgreq_body();
         // The top bit of this value is set, so treating it as signed while widening it would give
         // a far larger number.
         EXPECT_EQ(0xFFFFFFF0u, r.start_time());
         EXPECT_TRUE(r.has_order_type());
         EXPECT_EQ(0u, r.order_type());
         EXPECT_EQ(50u, r.page_size());
       }},
  };

  // One object builds all the packets, because the sequence number is expected to run on from one
  // command to the next.
  CBuilderLogic logic;
  uint32_t seq = 0;
  for (const BuilderCase& c : cases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWBuffer> packet;
    // Fatal, unlike the checks inside the rows: without a packet there is nothing to decode, and
    // the later sequence numbers could no longer be judged.
    ASSERT_EQ(S_OK, c.build(logic, lid, &packet));
    KWDecodedCommand decoded;
    ASSERT_TRUE(Decode(packet, &decoded));
    EXPECT_EQ(c.cmd, decoded.head.cmd());
    EXPECT_EQ(30243, decoded.head.appid());
    // The first packet has number 1, and the counter rises by one per row whatever the command.
    // The order of the rows can change without touching this line.
    EXPECT_EQ(++seq, decoded.head.seq());
    ASSERT_TRUE(decoded.body.has_reqmsg_body());
    EXPECT_FALSE(decoded.body.has_rspmsg_body());
    c.check(decoded.body.reqmsg_body());
  }
}

TEST_F(CoreRequestsTest, ContentAndCompatibleRequestsNeedAServerId) {
  // An item that exists but has an empty server id. The loop pairs it with a local id that this
  // test never stored, and both must fail alike.
  const DWORD neverSynced = StoredItem(u"");
  CBuilderLogic logic;
  // The braces give the second value the same type as the first, which the list needs in order to
  // deduce its element type.
  for (DWORD lid : {neverSynced, DWORD{424242}}) {
    SCOPED_TRACE(lid);
    CKWComPtr<IKWBuffer> packet;
    EXPECT_EQ(E_FAIL, logic.BuildGetContentRequest(lid, &packet));
    EXPECT_FALSE(packet);
    EXPECT_EQ(E_FAIL, logic.BuildGetCompatibleInfoRequest(lid, &packet));
    EXPECT_FALSE(packet);
  }
  // Nothing built took a number of the request counter.
  CKWComPtr<IKWBuffer> packet;
  ASSERT_EQ(S_OK, logic.BuildGetUserInfoRequest(&packet));
  KWDecodedCommand decoded;
  ASSERT_TRUE(Decode(packet, &decoded));
  // Four builds failed before this one. Number 1 shows that a number is taken only once a request
  // can really be built.
  EXPECT_EQ(1u, decoded.head.seq());
}

TEST_F(CoreRequestsTest, RequestThatCannotBePackedLeavesNoPacket) {
  CBuilderLogic logic;
  CKWComPtr<IKWData> file;
  Util::Data::CreateKWData(&file);
  // An unknown field name makes the packing fail, so the error arises inside the builder and not
  // from a null argument.
  file->SetString("no_such_field", u"x");
  CKWComPtr<IKWBuffer> packet;
  EXPECT_EQ(E_FAIL, logic.BuildFileFastUploadRequest(file, &packet));
  EXPECT_FALSE(packet);
  // The second way to fail is a null list. The same packet variable is reused, since the first
  // failure must have left it empty.
  EXPECT_EQ(E_FAIL, logic.BuildDelCollectionRequest(nullptr, &packet));
  EXPECT_FALSE(packet);
}

}  // namespace
