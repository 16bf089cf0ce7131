// The text logic: items decoded from the server and from chat data, text handed on as a note,
// uploading again with AddText against the loopback server (its replies, storage full, the
// capacity read first when the store is full) and fetching an item's whole text.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/ServerRecordMap.h"
#include "logic/Logic4Text.h"
#include "tests/logic/logic_class_fixture.h"

namespace {

using namespace logictest;

// The mark character 0x14 followed by a slash and the face's name, 7 UTF-16 units in all. The name
// has to agree with the string table entry set in BeforeCreate.
const std::u16string kFace = std::u16string(1, char16_t(0x14)) + u"/smile";

// Add-text usage reports by result (0, 1, 2); content fetch results (0, 1).
constexpr char16_t kAddOk[] = u"0x8003A12";
// The ids do not rise with the result: result 1 is reported as 0x8003A14 and result 2 as
// 0x8003A13.
constexpr char16_t kAddServerFailure[] = u"0x8003A14";
constexpr char16_t kAddOtherFailure[] = u"0x8003A13";
constexpr char16_t kContentOk[] = u"0x8003A03";
constexpr char16_t kContentFailed[] = u"0x8003A04";

// The tests drive the logic object the fixture creates for this class id, and read the effects
// from the store, the loopback server's commands, the recorded refresh calls and the usage
// reports. The Store helpers give the two starting points: an item the server does not know, which
// can be uploaded, and one it does, whose content can be fetched.
class Logic4TextTest : public LogicClassTest {
 protected:
  Logic4TextTest() : LogicClassTest(CLogic4Text::kCLSID) {}

  // The entry is set before the logic object exists, and kFace relies on it: its "/smile" is built
  // from this same name.
  void BeforeCreate() override { client().SetText(u"FACE_TOOL_TIP0", u"smile"); }

  CLogic4Text& Text() { return *static_cast<CLogic4Text*>(logic_.get()); }

  // Content is a plain string here, whereas in an item it is a tree. The author number 20002 is
  // the one looked for later in the source lines and in the add request.
  CKWComPtr<IKWData> ChatData(const std::u16string& text, DWORD hasFace) {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetString(ItemKey::Content, text.c_str());
    d->SetDWord(ItemKey::IsHasFace, hasFace);
    d->SetDWord(ItemKey::dwAuthorUin, 20002);
    d->SetInt(ItemKey::nChatType, 1);
    return d;
  }

  // A text item from chat data in the store, not on the server.
  DWORD StoreLocalText(const std::u16string& text) {
    // Goes through HandData so that the item has the same summary, content and source lines as one
    // collected from a chat. hasFace is 0 even if the text holds a face, which the upload test
    // makes use of.
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, logic_->HandData(ChatData(text, 0), &item));
    // A failed upload is the state from which ReUpload starts.
    ItemRecord::SetStatus(item, ItemStatus_UploadFailed);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, item, FALSE));
    // The id is read from the tree that was just added, so it is taken after the add, not before.
    return item->GetDWord(ItemKey::dwId);
  }

  // A synchronised text item with a short content.
  DWORD StoreServerText(const char16_t* cid) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwItemType, ItemType_Text);
    // The server id is what lets the content be asked for; FetchDetail refuses an item without
    // one.
    item->SetString(ItemKey::uuidId, cid);
    item->SetTime64(ItemKey::u64ServerTime, 1700000000000ull);
    // The title is no part of fetched content, so its survival shows that a fetch merges into the
    // item and does not replace it.
    item->SetString(ItemKey::strTitle, u"kept title");
    ItemRecord::SetStatus(item, ItemStatus_Synced);
    CKWComPtr<IKWData> content;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetString(ItemKey::strContent, u"short");
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }

  // A content without a pack counts as 0, just like an empty pack, so callers cannot tell the two
  // apart.
  static DWORD PackCount(IKWData* content) {
    CKWComPtr<IKWMsgPack> pack = PackOf(content);
    DWORD count = 0;
    if (pack) pack->GetElementCount(&count);
    return count;
  }
};

TEST_F(Logic4TextTest, ProviderAnswersContentTypeOneWithTheClassItself) { EXPECT_EQ(1u, ProvidedType()); }

// AddFromServer is checked through the store, by looking the item up under its server id.
// DecodeServerHead is then called directly for a record that lacks its summary.
TEST_F(Logic4TextTest, ServerRecordBecomesASynchronisedTextItemWithItsSummary) {
  CKWComPtr<IKWData> record;
  Util::Data::CreateKWData(&record);
  record->SetString(ServerKey::cid, u"srv-1");
  record->SetDWord(ServerKey::type, 1);
  record->SetTime64(ServerKey::modify_time, 1700000001000ull);
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> textSummary;
  record->GetOrCreateData("summary", &summary);
  summary->GetOrCreateData("text_summary", &textSummary);
  textSummary->SetString("brief", (u"hello " + kFace).c_str());
  textSummary->SetDWord("has_emoji", 1);

  ASSERT_EQ(S_OK, logic_->AddFromServer(record, 0));
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, store_->GetItemDataByCid(u"srv-1", &item));
  EXPECT_EQ(DWORD(ItemType_Text), item->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(DWORD(ItemStatus_Synced), ItemRecord::GetStatus(item));
  CKWComPtr<IKWData> stored = Sub(item, ItemKey::Summary);
  ASSERT_TRUE(stored);
  EXPECT_EQ(u"hello " + kFace, stored->GetString(ItemKey::strAbstract).str());
  EXPECT_EQ(1u, stored->GetDWord(ItemKey::IsHasFace));

  // A record without its summary still gives an item, with an empty line.
  record->Remove("summary");
  CKWComPtr<IKWData> bare;
  ASSERT_EQ(S_OK, logic_->DecodeServerHead(record, &bare));
  // The default "x" tells an abstract that is present and empty from one that is missing.
  EXPECT_EQ(u"", Sub(bare, ItemKey::Summary)->GetString(ItemKey::strAbstract, u"x").str());
  EXPECT_TRUE(client().HasLogLine("文本项server同步解头:Summary为空"));
  EXPECT_EQ(E_FAIL, logic_->DecodeServerHead(nullptr, &bare));
}

// The decoded content comes back in a tree of its own, and the stored item is passed in without
// being filled. A caller has to merge the two itself.
TEST_F(Logic4TextTest, ServerContentDecodesIntoTextFacesAndMessagePackLeavingTheStoredItem) {
  CKWComPtr<IKWData> stored;
  Util::Data::CreateKWData(&stored);
  CKWComPtr<IKWData> content;
  Util::Data::CreateKWData(&content);
  content->SetString("data", (u"a " + kFace + u" b").c_str());
  content->SetDWord("has_emoji", 1);

  CKWComPtr<IKWData> decoded;
  ASSERT_EQ(S_OK, logic_->DecodeServerContent(content, &decoded, stored));
  CKWComPtr<IKWData> out = Sub(decoded, ItemKey::Content);
  ASSERT_TRUE(out);
  EXPECT_EQ(u"a " + kFace + u" b", out->GetString(ItemKey::strContent).str());
  EXPECT_EQ(1u, out->GetDWord(ItemKey::IsHasFace));
  // "a ", the face and " b" make three elements. A face not recognised would leave fewer.
  EXPECT_EQ(3u, PackCount(out)) << "text, face, text";
  // An empty tree went in, so a single field written to it would show.
  EXPECT_EQ(0u, stored->GetCount());

  // The stored item is required even though nothing is written to it.
  EXPECT_EQ(E_FAIL, logic_->DecodeServerContent(content, &decoded, nullptr));
  EXPECT_EQ(E_FAIL, logic_->DecodeServerContent(nullptr, &decoded, stored));
}

// Text of up to 250 UTF-16 units is kept whole, and longer text is cut to 249, so 251 units give
// 249 while 250 stay 250. The content keeps the full text in either case.
TEST_F(Logic4TextTest, ChatTextBecomesAnItemWhoseAbstractIsCutAfter250Characters) {
  // 248 letters put the two halves of the emoji at units 249 and 250. With "zz" the text has 252
  // units, so a cut after 249 would split the pair, and the abstract ends at 248 instead.
  const std::u16string a248(248, u'a');
  struct Case {
    const char* what;
    std::u16string text;
    size_t abstractLength;
    DWORD abstractFace;
  } cases[] = {
      {"251 characters keep 249", std::u16string(251, u'x'), 249, 0},
      {"250 characters stay", std::u16string(250, u'x'), 250, 0},
      {"a face inside the abstract", kFace + std::u16string(250, u'x'), 249, 1},
      {"a face only after the cut", std::u16string(250, u'x') + kFace, 249, 0},
      {"a pair at the cut stays whole", a248 + u"\U0001F600" + u"zz", 248, 0},
      {"empty", u"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> item;
    // The face flag goes in as 1 for each text, even those without a face, so a summary flag of 0
    // can only come from looking at the abstract.
    ASSERT_EQ(S_OK, logic_->HandData(ChatData(c.text, 1), &item));
    ASSERT_TRUE(item);
    EXPECT_EQ(DWORD(ItemType_Text), item->GetDWord(ItemKey::dwItemType));
    CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
    CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
    ASSERT_TRUE(summary);
    ASSERT_TRUE(content);
    EXPECT_EQ(c.text.substr(0, c.abstractLength), summary->GetString(ItemKey::strAbstract).str());
    // With the face first, the 257 units are cut to 249 and the face remains, giving 1. With 250
    // letters before it, the face falls behind the cut, giving 0. The default 9 catches a missing
    // flag.
    EXPECT_EQ(c.abstractFace, summary->GetDWord(ItemKey::IsHasFace, 9));
    EXPECT_EQ(c.text, content->GetString(ItemKey::strContent).str());
    // The content's flag is the one the chat gave and is not worked out from the text.
    EXPECT_EQ(1u, content->GetDWord(ItemKey::IsHasFace));
    EXPECT_EQ(c.text.empty(), PackCount(content) == 0);
  }
  EXPECT_TRUE(client().HasLogLine("Text项添加--HandDatd:内容为空"));

  // The author and source lines come from the chat.
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, logic_->HandData(ChatData(u"hi", 0), &item));
  ExpectChatSourceLines(item, 20002);

  EXPECT_EQ(E_FAIL, logic_->HandData(nullptr, &item));
  // The pointer held the item from the call above; after the refused call it is empty, so no stale
  // item is left to use.
  EXPECT_FALSE(item);
  EXPECT_TRUE(client().HasLogLine("文本项添加:HandData使用参数为空"));
}

// The tree is changed in place: Content goes in as a string and comes out as a tree with the text
// and one section. Without a Content the section is still made, with empty text, so the note has
// the same shape.
TEST_F(Logic4TextTest, CollectedTextGoesToTheRichTextLogicAsANoteWithOneTextSection) {
  struct Case {
    const char* what;
    bool withText;
  } cases[] = {{"with text", true}, {"without Content", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mgr_->Clear();
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetDWord(ItemKey::IsHasFace, 1);
    // Left out in the second case, so the field is absent and not merely empty.
    if (c.withText) d->SetString(ItemKey::Content, u"note me");
    ASSERT_EQ(S_OK, logic_->CollectFromClient(d, nullptr));

    ExpectHandedOnAsNote(d);
    CKWComPtr<IKWData> content = Sub(d, ItemKey::Content);
    ASSERT_TRUE(content);
    const std::u16string text = c.withText ? u"note me" : u"";
    EXPECT_EQ(text, content->GetString(ItemKey::Text).str());
    EXPECT_EQ(1u, content->GetDWord(ItemKey::IsHasFace));
    CKWComPtr<IKWArray> sections;
    ASSERT_EQ(S_OK, content->GetArray(ItemKey::RichMedias, &sections));
    ASSERT_EQ(1u, sections->GetCount());
    CKWComPtr<IKWData> section;
    ASSERT_EQ(S_OK, sections->GetData(0, &section));
    EXPECT_EQ(DWORD(RichMediaType_Text), section->GetDWord(ItemKey::RichMediaType));
    EXPECT_EQ(text, Sub(section, ItemKey::Content)->GetString(ItemKey::strContent).str());
    EXPECT_EQ(1u, Sub(section, ItemKey::Content)->GetDWord(ItemKey::IsHasFace));
  }
  mgr_->Clear();
  // Null is answered with S_OK, not E_FAIL, so the count of items handed on is what shows that
  // nothing happened.
  EXPECT_EQ(S_OK, logic_->CollectFromClient(nullptr, nullptr));
  EXPECT_EQ(0u, mgr_->Count("CollectItem"));
}

// Each case runs a whole upload: a local item is stored, ReUpload sends it, and the queued reply
// sets status, report and server id. Acceptance needs both retcode 0 and a server id; a reply of 0
// without a body or without the id leaves the upload failed.
TEST_F(Logic4TextTest, ReUploadSendsAddTextAndItsReplyDecidesTheStatus) {
  const AddReplyCase cases[] = {
      {"accepted",
       [] {
         KWCommandReply r = KWCommandReply::Ok();
         r.body.mutable_addtextcollectionmsgrsp_body()->set_cid("srv-new");
         r.body.mutable_addtextcollectionmsgrsp_body()->set_collect_time(1700000009000ull);
         return r;
       },
       ItemStatus_Synced, kAddOk, std::nullopt},
      {"storage full", [] { return KWCommandReply::Retcode(215021); }, ItemStatus_StorageFull, kAddServerFailure,
       215021u},
      {"retcode 0 without body", [] { return KWCommandReply::Ok(); }, ItemStatus_UploadFailed, kAddOtherFailure,
       0u},
      {"accepted without server id",
       [] {
         KWCommandReply r = KWCommandReply::Ok();
         r.body.mutable_addtextcollectionmsgrsp_body()->set_collect_time(1700000009000ull);
         return r;
       },
       ItemStatus_UploadFailed, kAddOtherFailure, 0u},
      {"small server code", [] { return KWCommandReply::Retcode(7); }, ItemStatus_UploadFailed, kAddOtherFailure,
       7u},
  };
  // The answer is that there is room, so the upload goes straight to AddText. The check for
  // exactly one more command below depends on this.
  mgr_->SetHasFreeCapacityHook([](BOOL* hasFree) {
    *hasFree = TRUE;
    return S_OK;
  });
  for (const AddReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    mgr_->Clear();
    // These reports and the commands are not cleared between cases, so both are compared with
    // their counts at this point.
    const size_t opReportsBefore = OpReports().size();
    const size_t commandsBefore = protocol_.Commands().size();
    const std::u16string text = u"text " + kFace;
    const DWORD lid = StoreLocalText(text);
    // The reply has to be queued before ReUpload, which sets off the request it answers.
    protocol_.QueueReply(TrovaryCmd::AddText, c.reply());

    ASSERT_EQ(S_OK, logic_->ReUpload(lid));
    // Read before the loop is pumped: the item already counts as uploading while its reply is
    // outstanding.
    EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));
    ASSERT_TRUE(loop_->PumpUntil([&] { return Status(lid) != ItemStatus_Uploading; }));

    const std::vector<KWDecodedCommand> commands = protocol_.Commands();
    ASSERT_EQ(commandsBefore + 1, commands.size());
    const KWDecodedCommand& sent = commands.back();
    EXPECT_EQ(DWORD(TrovaryCmd::AddText), sent.Cmd());
    EXPECT_EQ(30243, sent.head.appid());
    ASSERT_TRUE(sent.body.reqmsg_body().has_addtextcollectionmsgreq_body());
    const nimbra::AddTextCollectionMsgReq_body& body = sent.body.reqmsg_body().addtextcollectionmsgreq_body();
    EXPECT_TRUE(body.has_comm_info());
    EXPECT_EQ(20002u, body.comm_info().author().num_id());
    // The summary and the content both carry the whole text, since it is far below the 250 unit
    // limit.
    EXPECT_EQ(CKWStringW(text.c_str()).ToUtf8(), body.summary().brief());
    EXPECT_EQ(1u, body.summary().has_emoji());
    EXPECT_EQ(CKWStringW(text.c_str()).ToUtf8(), body.content().data());
    // The text does hold a face, yet the content sends the 0 that StoreLocalText passed in. The
    // summary's 1 above comes from the text itself.
    EXPECT_EQ(0u, body.content().has_emoji());

    EXPECT_EQ(c.status, Status(lid));
    CKWComPtr<IKWData> item = Item(lid);
    if (c.status == ItemStatus_Synced) {
      EXPECT_EQ(u"srv-new", item->GetString(ItemKey::uuidId).str());
      EXPECT_EQ(1700000009000ull, item->GetTime64(ItemKey::u64ServerTime));
      // Both outcomes refresh the item twice with kind 1; the refresh of kind 5 follows for an
      // accepted item and is absent after a refusal.
      EXPECT_EQ((std::vector<DWORD>{1, 1, 5}), RefreshKinds(lid));
    } else {
      // A refused item gets no server id, so it still counts as local and can be uploaded again.
      EXPECT_EQ(u"", item->GetString(ItemKey::uuidId).str());
      EXPECT_EQ((std::vector<DWORD>{1, 1}), RefreshKinds(lid));
    }
    EXPECT_EQ(1u, Reports(c.report));
    ExpectAddRefusalReport(opReportsBefore, c.opErrCode, u"text");
  }
}

// A full store does not refuse at once if the capacity can be read anew. The first request then
// asks for the user information, and the text follows only if that answer shows room.
TEST_F(Logic4TextTest, ReUploadOfAFullStoreReadsTheCapacityFirstAndSendsOnlyWhenThereIsRoom) {
  AnswerCapacityFromStore();
  for (const CapacityCase& c : CapacityCases(TrovaryCmd::AddText)) {
    SCOPED_TRACE(c.what);
    server_.ApplyToStringTable();
    protocol_.QueueReply(TrovaryCmd::AddText, [] {
      KWCommandReply r = KWCommandReply::Ok();
      r.body.mutable_addtextcollectionmsgrsp_body()->set_cid("srv-room");
      return r;
    }());
    // Two counts are kept: the commands for the shared outcome check, and the server's requests to
    // prove what went out first.
    const size_t commandsBefore = protocol_.Commands().size();
    const size_t requestsBefore = server_.RequestCount();
    const DWORD lid = StoreLocalText(u"waits for room");
    FillStoreFor(c);

    ASSERT_EQ(S_OK, logic_->ReUpload(lid));
    // Without a new usage figure the case has its final status as soon as ReUpload returns, and no
    // request may have reached the server.
    if (!c.usedAfter) {
      // The step came back at once.
      EXPECT_EQ(c.status, Status(lid));
      EXPECT_EQ(requestsBefore, server_.RequestCount());
      continue;
    }
    // Only the user information went out; the item waits for it.
    ASSERT_TRUE(server_.WaitForRequests(requestsBefore + 1));
    const std::vector<KWServerRequest> requests = server_.Requests();
    ASSERT_EQ(requestsBefore + 1, requests.size());
    KWDecodedCommand first;
    // The request is decoded to prove that the capacity was asked for, as the count alone would
    // also fit an AddText sent too early.
    ASSERT_TRUE(KWCollectionProtocol::Decode(requests.back().body, &first));
    EXPECT_EQ(DWORD(TrovaryCmd::GetCollectorUserInfo), first.Cmd());
    EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));

    ExpectCapacityOutcome(c, lid, commandsBefore);
  }
}

// The reply's text replaces "short" in the stored item, while fields outside the content keep
// their values.
TEST_F(Logic4TextTest, FetchedContentMergesIntoTheStoredItemAndRefreshesIt) {
  const DWORD lid = StoreServerText(u"srv-f");
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::CollectionContentList* list =
      reply.body.mutable_getcollectioncontentmsgrsp_body()->mutable_collection_content_list();
  nimbra::TextContent* text = list->add_item()->mutable_text_content();
  text->set_data(CKWStringW((u"the whole text " + kFace).c_str()).ToUtf8());
  text->set_has_emoji(1);
  protocol_.QueueReply(TrovaryCmd::GetCollectionContent, reply);

  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  // The refresh is what is waited for, because the checks below need the merge to be finished and
  // not just the reply to have arrived.
  ASSERT_TRUE(loop_->PumpUntil([&] { return RefreshKinds(lid).size() == 1; }));
  EXPECT_EQ((std::vector<DWORD>{3}), RefreshKinds(lid));
  CKWComPtr<IKWData> item = Item(lid);
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  ASSERT_TRUE(content);
  EXPECT_EQ(u"the whole text " + kFace, content->GetString(ItemKey::strContent).str());
  EXPECT_EQ(1u, content->GetDWord(ItemKey::IsHasFace));
  // The text before the face and the face itself make two elements.
  EXPECT_EQ(2u, PackCount(content));
  EXPECT_EQ(u"kept title", item->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(lid, item->GetDWord(ItemKey::dwId));
  // Once for the reply, once for the merge.
  EXPECT_EQ(2u, Reports(kContentOk));
  EXPECT_TRUE(client().HasLogLine("向服务器获取详情,服务器回报成功--类型:文本 dwLocalID = "));
}

// The reply succeeds as a reply but holds audio content instead of text. The failure therefore
// shows at the merge, and the stored item must stay as it was.
TEST_F(Logic4TextTest, FetchedContentWithoutTextChangesNothingAndReportsAFailure) {
  const DWORD lid = StoreServerText(u"srv-g");
  KWCommandReply reply = KWCommandReply::Ok();
  reply.body.mutable_getcollectioncontentmsgrsp_body()->mutable_collection_content_list()->add_item()
      ->mutable_audio_content()->set_data("bytes");
  protocol_.QueueReply(TrovaryCmd::GetCollectionContent, reply);

  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  ASSERT_TRUE(loop_->PumpUntil([&] { return Reports(kContentFailed) == 1; }));
  // The successful reply is reported first and the failed merge after it, so one fetch leaves a
  // report of both kinds.
  EXPECT_EQ(1u, Reports(kContentOk));
  EXPECT_TRUE(RefreshKinds(lid).empty());
  EXPECT_EQ(u"short", Sub(Item(lid), ItemKey::Content)->GetString(ItemKey::strContent).str());

  // An item the server does not have cannot be asked for.
  const DWORD local = StoreLocalText(u"local only");
  EXPECT_EQ(E_FAIL, logic_->FetchDetail(local));
  EXPECT_TRUE(client().HasLogLine("向服务器获取详情失败--类型:文本 dwLocalID = "));
}

}  // namespace
