// A draft committed at once reaches the collection server as a modify of its note: the drafts
// manager stores it through the real collection manager and the rich-text logic on a real store,
// the UI task manager's queue runs its upload task on the background page, and the rich-text
// logic sends the stored note to the loopback server.
#include <gtest/gtest.h>

#include <memory>

#include "client/basalt/KWHttpDownload.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleObjects.h"
#include "core/records/ItemRecord.h"
#include "core/protocol/ServerPack.h"
#include "core/store/KWCollectDataCenter.h"
#include "editor/convert/EditorConvertClasses.h"
#include "editor/drafts/KWAppHtmlDraftsMgr.h"
#include "editor/uitasks/EditorUitasksClasses.h"
#include "editor/uitasks/KWAppTaskMgr.h"
#include "logic/Logic4RichText.h"
#include "logic/LogicClasses.h"
#include "logic/TrovaryMgr.h"
#include "public/ITrovaryLogicProvider.h"
#include "testing/server/KWWaitableMainLoop.h"
#include "testing/module/RecordingMainWndLogic.h"
#include "testing/module/RichTextNoteTrees.h"
#include "testing/server/KWCollectionProtocol.h"
#include "testing/server/KWLoopbackServer.h"
#include "tests/editor/workers/workers_test_support.h"

namespace {

using namespace workertest;

constexpr char kLoginKey[] = "draft-chain-login-key";
constexpr uint64_t kServerTime = 1767225000000ull;
constexpr uint64_t kModifyTime = 1767225800000ull;

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> tree;
  Util::Data::CreateKWData(&tree);
  return tree;
}

class DraftCommitChainTest : public WorkersFixture {
 protected:
  void SetUp() override {
    WorkersFixture::SetUp();
    ASSERT_TRUE(server_.IsListening());
    server_.ApplyToStringTable();
    loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop(), [this] { return client().RunLoopsUntilIdle(); });
    CKWComPtr<IKWLoginKeyStore> keys;
    ASSERT_TRUE(CoreGetService(SID_KWLoginKeyService, &keys));
    ASSERT_EQ(S_OK, keys->SetKey(ServerMsg::kLoginKeyName, kLoginKey, sizeof(kLoginKey) - 1));
    Version::SetVersion(9, 3, 5821);
    classes_ = std::make_unique<ModuleClassesOnCore>(
        client().Core(), std::vector<KWClassTable>{LogicClasses(), EditorConvertClasses(), EditorUitasksClasses()});
    ASSERT_TRUE(CoreCreateObject(CLogic4RichText::kCLSID, &logic_));
    ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Init());
    ASSERT_TRUE(CoreRegisterExtension(KW_IID(ITrovaryLogicProvider), logic_));
    window_ = std::make_unique<RecordingMainWndLogic>();
    ASSERT_EQ(S_OK, (CKWObject<CTrovaryMgr, KWModuleCounterTag>::CreateInstance(KW_IID(ITrovaryMgr),
                                                                                reinterpret_cast<void**>(&mgr_))));
    ASSERT_EQ(S_OK, mgr_.As<IKWModuleObject>()->Init());
    ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(ITrovaryMgr), mgr_));
    CKWObject<CKWAppHtmlDraftsMgr>* raw = nullptr;
    CKWObject<CKWAppHtmlDraftsMgr>::Create(&raw);
    drafts_.Attach(static_cast<IKWDraftsCommitService*>(raw));
    ASSERT_EQ(S_OK, drafts_.As<IKWModuleObject>()->Init());
    ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(IKWDraftsCommitService), drafts_));
    ASSERT_EQ(S_OK, GetCollectDataCenter()->SetCapacity(0, 100));
  }
  void TearDown() override {
    if (drafts_) {
      client().Core()->UnregisterService(KW_IID(IKWDraftsCommitService));
      drafts_.As<IKWModuleObject>()->Uninit();
      drafts_ = nullptr;
    }
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    if (mgr_) {
      client().Core()->UnregisterService(KW_IID(ITrovaryMgr));
      mgr_.As<IKWModuleObject>()->Uninit();
      mgr_ = nullptr;
    }
    if (logic_) {
      CoreUnregisterExtension(KW_IID(ITrovaryLogicProvider), logic_);
      logic_.As<IKWModuleObject>()->Uninit();
      logic_ = nullptr;
    }
    window_.reset();
    classes_.reset();
    loop_.reset();
    server_.Stop();
    Version::SetVersion(0, 0, 0);
    CKWHttpDownload::ClearClientCookies();
    WorkersFixture::TearDown();
  }

  // An HTML note that is on the server as `cid`; its local id.
  static DWORD NoteOnServer(const char16_t* cid) {
    CKWComPtr<IKWData> item = richtextnotes::HtmlNote(u"<p>before</p>");
    EXPECT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(ItemType_RichText, item, FALSE));
    const DWORD lid = item->GetDWord(ItemKey::dwId);
    EXPECT_EQ(S_OK, GetCollectDataCenter()->UpdateItemState(lid, cid, kServerTime, ItemStatus_Synced));
    return lid;
  }
  static DWORD Status(DWORD lid) {
    CKWComPtr<IKWData> item;
    GetCollectDataCenter()->GetItemData(lid, &item);
    return item ? ItemRecord::GetStatus(item) : 0;
  }
  std::vector<KWDecodedCommand> Sent(DWORD cmd) const {
    std::vector<KWDecodedCommand> out;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == cmd) out.push_back(c);
    return out;
  }

  KWLoopbackServer server_;
  KWCollectionProtocol protocol_{server_};
  std::unique_ptr<KWWaitableMainLoop> loop_;
  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingMainWndLogic> window_;
  CKWComPtr<IKWCollectionLogic> logic_;
  CKWComPtr<ITrovaryMgr> mgr_;
  CKWComPtr<IKWDraftsCommitService> drafts_;
};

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
