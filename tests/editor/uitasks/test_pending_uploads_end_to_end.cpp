// A draft and a failed upload left in the store by an earlier run reach the collection server in
// a fresh run that has queued nothing yet: the real collection manager, rich-text logic, drafts
// manager and collection window (built by the module from its skin), the UI task manager made by
// the toolbar when it asks first, the background page and the loopback server.
#include "client/basalt/KWStringTable.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "core/base/ConfigAccess.h"
#include "core/store/StoreRetrySets.h"
#include "editor/logics/EditorLogicsClasses.h"
#include "editor/windows/EditorWindowsClasses.h"
#include "hostui/tips/HostuiTipsClasses.h"
#include "hostui/yellowbar/HostuiYellowbarClasses.h"
#include "testing/client/PWDriver.h"
#include "tests/editor/drafts/draft_chain_fixture.h"
#include "items/containers/ItemsContainersClasses.h"
#include "items/factories/ItemsFactoriesClasses.h"
#include "items/richtext/ItemsRichtextClasses.h"
#include "items/richtext_view/ItemsRichtextViewClasses.h"
#include "items/rows/ItemsRowsClasses.h"
#include "items/viewfactories/ItemsViewfactoriesClasses.h"
#include "window/base/WindowBaseClasses.h"
#include "window/batch/WindowBatchClasses.h"
#include "window/folders/WindowFoldersClasses.h"
#include "window/list/WindowListClasses.h"
#include "window/main/WindowMainClasses.h"
#include "window/search/WindowSearchClasses.h"
#include "window/toolbars/WindowToolbarsClasses.h"
#include "window/profile/WindowProfileClasses.h"

namespace {

using namespace draftchain;

class PendingUploadsEndToEndTest : public DraftCommitChainFixture {
 protected:
  PendingUploadsEndToEndTest() {
    recordWindow_ = false;
    // The window's areas and the rows and views of its notes.
    moreClasses_ = {WindowBaseClasses(),        WindowListClasses(),          WindowFoldersClasses(),
                    WindowSearchClasses(),      WindowToolbarsClasses(),      WindowBatchClasses(),
                    WindowMainClasses(),        WindowProfileClasses(),       HostuiYellowbarClasses(),
                    HostuiTipsClasses(),        ItemsRowsClasses(),           ItemsFactoriesClasses(),
                    ItemsRichtextClasses(),     ItemsRichtextViewClasses(),   ItemsViewfactoriesClasses(),
                    ItemsContainersClasses(),   EditorLogicsClasses(),        EditorWindowsClasses()};
  }
  void SetUp() override {
    DraftCommitChainFixture::SetUp();
    // The window's texts, and the loopback server's addresses over those of the file.
    ASSERT_TRUE(KWStringTable::LoadFile(KWModuleSkinFolder() + "/../strings/Trovary.txt"));
    server_.ApplyToStringTable();
  }
  void TearDown() override {
    if (window_) window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    server_.ReleaseHeld();
    client().RunLoopsUntilIdle();
    DraftCommitChainFixture::TearDown();
  }

  // The first run leaves a note on the server with a saved draft, and a note whose upload
  // failed so often that the store's own timed retries gave up on it (only a sync or the
  // window's opening sends it now); then it ends, and a fresh run starts on the same store file.
  void LeaveDraftAndFailedUpload() {
    KWCommandReply modified = KWCommandReply::Ok();
    modified.body.mutable_modcollectionmsgrsp_body()->set_modify_time(kModifyTime);
    protocol_.QueueReply(TrovaryCmd::ModCollection, modified);
    KWCommandReply added = KWCommandReply::Ok();
    added.body.mutable_addrichmediacollectionmsgrsp_body()->set_cid("srv-failed");
    added.body.mutable_addrichmediacollectionmsgrsp_body()->set_collect_time(kModifyTime);
    protocol_.QueueReply(TrovaryCmd::AddRichMedia, added);
    draft_ = NoteOnServer(u"srv-draft");
    CKWComPtr<IKWData> record = NewTree();
    record->SetString(ItemKey::strTitle, u"edited");
    record->SetString(ItemKey::strText, u"edited text");
    record->SetString(ItemKey::strHtml, u"<p>after</p>");
    record->SetDWord(ItemKey::dwCommitFrm, 1);
    ASSERT_EQ(S_OK, mgr_->SaveDraft(draft_, record, nullptr));
    CKWComPtr<IKWData> note = richtextnotes::HtmlNote(u"<p>failed</p>");
    ASSERT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(ItemType_RichText, note, FALSE));
    failed_ = note->GetDWord(ItemKey::dwId);
    ASSERT_EQ(S_OK, GetCollectDataCenter()->UpdateItemState(failed_, u"", ItemRecord::kNeverSynced,
                                                            ItemStatus_UploadFailed));
    ASSERT_EQ(S_OK, GetCollectDataCenter()->SetAutoReUploadCount(failed_, CKWStoreRetrySets::kMaxAutoReUploads));
    // The user met the first-use guide tips in an earlier run.
    for (const char* key : {"bPopupEditorGuideTips", "bPopupSettingGuideTips", "bPopupFolderGuideTips"})
      ASSERT_TRUE(ConfigSetBool(key, TRUE));
    client().RunLoopsUntilIdle();
    EndRun();
    StartRun();
    ASSERT_EQ(nullptr, CKWAppTaskMgr::Find()) << "nothing queued in the fresh run";
    ASSERT_EQ(DWORD(ItemStatus_DraftSaved), Status(draft_));
    ASSERT_EQ(DWORD(ItemStatus_UploadFailed), Status(failed_));
  }
  void OpenWindow() {
    ASSERT_EQ(S_OK, mgr_->ShowMainWnd());
    client().RunLoopsUntilIdle();
    for (DWORD hwnd : Util::PW::GetWindowHandles()) {
      CKWComPtr<IPWWindow> window;
      if (SUCCEEDED(Util::PW::FindWindowByHandle(hwnd, &window)) && window &&
          PWDriver(window.As<IPWElement>()).Find(u"SyncDataBtn"))
        window_ = window;
    }
    ASSERT_TRUE(window_) << "the collection window with its toolbar";
  }
  // The queue starts its first task a second after it was queued, the draft's on the background
  // page, and the next one a second after that.
  void RunQueuedUploads() {
    client().Advance(1000);
    client().RunLoopsUntilIdle();
    ShowBkgPage();
    ASSERT_FALSE(HasFatalFailure()) << "no upload task started";
    ASSERT_EQ(1u, page_->CallsOf(u"VLoadBkgHTMLData").size()) << "the draft's task runs first";
    PageFinalHtml("<p>after</p>", "[]");
    PageHandsImages("[]");
    ASSERT_TRUE(loop_->PumpUntil([&] { return Status(draft_) == ItemStatus_Synced; }));
    client().Advance(1000);
    ASSERT_TRUE(loop_->PumpUntil([&] {
      return Status(failed_) == ItemStatus_Synced && CKWAppTaskMgr::GetInstance()->Queue()->IsEmpty();
    }));
  }

  void ExpectBothOnTheServer() {
    const std::vector<KWDecodedCommand> modifies = Sent(TrovaryCmd::ModCollection);
    ASSERT_EQ(1u, modifies.size());
    const nimbra::ModCollectionMsgReq_body& modify = modifies[0].body.reqmsg_body().modcollectionmsgreq_body();
    EXPECT_EQ("srv-draft", modify.collection().cid());
    EXPECT_EQ("<p>after</p>", modify.content().rich_media_content().raw_data());
    const std::vector<KWDecodedCommand> adds = Sent(TrovaryCmd::AddRichMedia);
    ASSERT_EQ(1u, adds.size());
    EXPECT_EQ("note title", adds[0].body.reqmsg_body().addrichmediacollectionmsgreq_body().summary().title());
    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, GetCollectDataCenter()->GetItemData(failed_, &item));
    EXPECT_EQ(u"srv-failed", item->GetString(ItemKey::uuidId).str());
  }

  DWORD draft_ = 0;
  DWORD failed_ = 0;
  CKWComPtr<IPWWindow> window_;
};

TEST_F(PendingUploadsEndToEndTest, TheSyncButtonOfAFreshRunSendsTheDraftAndTheFailedUploadLeftInTheStore) {
  // The opening asks the server for the user's information and queues on its answer: that
  // answer waits until the button's work is done.
  protocol_.SetReply(TrovaryCmd::GetCollectorUserInfo, KWCommandReply::Ok().Held());
  LeaveDraftAndFailedUpload();
  OpenWindow();
  EXPECT_EQ(nullptr, CKWAppTaskMgr::Find()) << "the opening has not queued yet";
  ASSERT_TRUE(PWDriver(window_.As<IPWElement>()).Click(u"SyncDataBtn"));
  client().RunLoopsUntilIdle();
  RunQueuedUploads();
  ASSERT_FALSE(HasFatalFailure());
  ExpectBothOnTheServer();
}

TEST_F(PendingUploadsEndToEndTest, TheWindowsOpeningInAFreshRunSendsTheDraftAndTheFailedUploadLeftInTheStore) {
  LeaveDraftAndFailedUpload();
  OpenWindow();
  RunQueuedUploads();
  ASSERT_FALSE(HasFatalFailure());
  ExpectBothOnTheServer();
}

}  // namespace
