// A draft committed at once reaches the collection server as a modify of its note: the drafts
// manager stores it through the real collection manager and the rich-text logic on a real store,
// the UI task manager's queue runs its upload task on the background page, and the rich-text
// logic sends the stored note to the loopback server.
#include "tests/editor/drafts/draft_chain_fixture.h"

namespace {

using namespace draftchain;
using DraftCommitChainTest = DraftCommitChainFixture;

TEST_F(DraftCommitChainTest, ADraftCommittedNowReachesTheServerAsAModifyOfItsNote) {
  const DWORD lid = NoteOnServer(u"srv-7");
  KWCommandReply reply = KWCommandReply::Ok();
  reply.body.mutable_modcollectionmsgrsp_body()->set_modify_time(kModifyTime);
  protocol_.QueueReply(TrovaryCmd::ModCollection, reply);

  CKWComPtr<IKWData> record = NewTree();
  record->SetString(ItemKey::strTitle, u"edited");
  record->SetString(ItemKey::strText, u"edited text");
  record->SetString(ItemKey::strHtml, u"<p>after</p>");
  record->SetDWord(ItemKey::dwCommitFrm, 1);
  ASSERT_EQ(S_OK, drafts_->CommitDraftsNow(lid, record));
  {
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, GetCollectDataCenter()->GetItemData(lid, &item));
    EXPECT_TRUE(item->HasField(ItemKey::Drafts)) << "stored as the note's draft first";
    EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid)) << "and queued for upload";
  }

  client().Advance(1000);
  client().RunLoopsUntilIdle();
  ShowBkgPage();
  ASSERT_EQ(1u, page_->CallsOf(u"VLoadBkgHTMLData").size());
  EXPECT_EQ(u"<p>after</p>", page_->CallsOf(u"VLoadBkgHTMLData")[0].args[0].bstrVal.str());
  PageFinalHtml("<p>after</p>", "[]");
  PageHandsImages("[]");
  ASSERT_TRUE(loop_->PumpUntil([&] {
    return Status(lid) == ItemStatus_Synced && CKWAppTaskMgr::GetInstance()->Queue()->IsEmpty();
  }));

  const std::vector<KWDecodedCommand> modifies = Sent(TrovaryCmd::ModCollection);
  ASSERT_EQ(1u, modifies.size());
  EXPECT_TRUE(Sent(TrovaryCmd::AddRichMedia).empty());
  const nimbra::ModCollectionMsgReq_body& body = modifies[0].body.reqmsg_body().modcollectionmsgreq_body();
  EXPECT_EQ("srv-7", body.collection().cid());
  EXPECT_EQ(kServerTime, body.collection().modify_time());
  EXPECT_EQ("edited", body.collection().summary().rich_media_summary().title());
  EXPECT_EQ("<p>after</p>", body.content().rich_media_content().raw_data());
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, GetCollectDataCenter()->GetItemData(lid, &item));
  EXPECT_FALSE(item->HasField(ItemKey::Drafts));
  EXPECT_EQ(kModifyTime, item->GetTime64(ItemKey::u64ServerTime));
}

}  // namespace
