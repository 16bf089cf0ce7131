// The chain from the drafts manager to the collection server: the real collection manager and
// rich-text logic on a real store, the drafts manager as the commit service, the UI task
// manager's queue with its background page, and the loopback server the rich-text logic sends
// to. The collection window logic is a recording one unless a test asks for the real one.
#pragma once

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

namespace draftchain {

using namespace workertest;

inline constexpr char kLoginKey[] = "draft-chain-login-key";
inline constexpr uint64_t kServerTime = 1767225000000ull;
inline constexpr uint64_t kModifyTime = 1767225800000ull;

inline CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> tree;
  Util::Data::CreateKWData(&tree);
  return tree;
}

class DraftCommitChainFixture : public WorkersFixture {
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
    std::vector<KWClassTable> tables{LogicClasses(), EditorConvertClasses(), EditorUitasksClasses()};
    tables.insert(tables.end(), moreClasses_.begin(), moreClasses_.end());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), tables);
    StartRun();
  }
  // One run of the module: the logic, the collection manager and the drafts manager over the
  // store of the test's data folder.
  void StartRun() {
    if (richTextLogic_) {
      ASSERT_TRUE(CoreCreateObject(CLogic4RichText::kCLSID, &logic_));
      ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Init());
      ASSERT_TRUE(CoreRegisterExtension(KW_IID(ITrovaryLogicProvider), logic_));
    }
    if (recordWindow_) window_ = std::make_unique<RecordingMainWndLogic>();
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
  // The run ends as at the client's shutdown: the module's singletons go with their context.
  void EndRun() {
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
  }
  void TearDown() override {
    EndRun();
    classes_.reset();
    loop_.reset();
    server_.Stop();
    Version::SetVersion(0, 0, 0);
    CKWHttpDownload::ClearClientCookies();
    WorkersFixture::TearDown();
  }

  // An HTML note that is on the server as `cid`; its local id.
  static DWORD NoteOnServer(const char16_t* cid, DWORD category = ItemRecord::kCategoryChat) {
    CKWComPtr<IKWData> item = richtextnotes::HtmlNote(u"<p>before</p>", category);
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

  // Set by a test's constructor: false has the collection manager make the real window logic of
  // the classes on the core, among them those of `moreClasses_`.
  bool recordWindow_ = true;
  // Set by a test's constructor: false leaves the collection manager without a logic for notes.
  bool richTextLogic_ = true;
  std::vector<KWClassTable> moreClasses_;
  KWLoopbackServer server_;
  KWCollectionProtocol protocol_{server_};
  std::unique_ptr<KWWaitableMainLoop> loop_;
  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingMainWndLogic> window_;
  CKWComPtr<IKWCollectionLogic> logic_;
  CKWComPtr<ITrovaryMgr> mgr_;
  CKWComPtr<IKWDraftsCommitService> drafts_;
};

}  // namespace draftchain
