// The extension manager as the client holds it: the real manager made by its class entry and
// initialised, a client double that took every delegate, a recording collection manager, group
// manager and tips manager, the client's link route and group applications, and the report
// listeners.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWContact.h"
#include "client/pw/IPWChatRichEdit.h"
#include "client/services/IKWChatServices.h"
#include "client/services/KWExtensionHost.h"
#include "core/base/KWClassEntries.h"
#include "core/base/KWModuleContext.h"
#include "hostui/extmgr/IExtServerConfig.h"
#include "hostui/extmgr/TrovaryExtMgr.h"
#include "items/base/KWControlHelpers.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTipsMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"

// The pushed configuration as the extension manager reads it.
class FakeExtServerConfig : public IExtServerConfig {
 public:
  // Without a red point the outputs are not touched, so the caller has to initialise show before
  // the call.
  void GetRedPoint(DWORD* show, DWORD* id, CKWStringW* text) override {
    if (!hasRedPoint) return;
    *show = 1;
    *id = redPointId;
    *text = CKWStringW(u"new");
  }
  // Ids are appended and not counted, so a test can check the order as well as the number of
  // calls: two clicks on 7 give {7, 7}.
  void IncClickedCount(DWORD id) override { clicked.push_back(id); }
  void IncShowedCount(DWORD id) override { showed.push_back(id); }
  // An empty toolItemUrl stands for no tool item: the result is false and url keeps its value.
  bool GetMainMenuToolItem(CKWStringW* url) override {
    if (toolItemUrl.empty()) return false;
    *url = CKWStringW(toolItemUrl);
    return true;
  }

  bool hasRedPoint = false;
  DWORD redPointId = 0;
  std::vector<DWORD> clicked;
  std::vector<DWORD> showed;
  std::u16string toolItemUrl;
};

// Tests build a context with the helpers, drive the manager through host_ or Events(), and then
// read what the recorders hold. Tables with several cases call ClearRecords between them.
class ExtMgrTest : public KWClientFixture {
 public:  // the case tables' lambdas use the helpers
  static constexpr DWORD kSelf = KWTestClient::kSelfUin;
  static constexpr DWORD kBuddy = 20002;
  // The same group has two numbers, and they differ here so that passing one where the other is
  // expected shows up in a test.
  static constexpr DWORD kGroupUin = 3003;
  static constexpr DWORD kGroupCode = 7007;

  // The client comes first because the services are registered on its core. Recorders, services,
  // texts and configuration follow, and the extension manager is made last, so whatever it looks
  // up while it is created or initialised is already there.
  void SetUp() override {
    KWClientFixture::SetUp();
    tips_.Install();
    trovary_ = std::make_unique<RecordingTrovaryMgr>();
    listeners_ = std::make_unique<KWRecordingListeners>();
    CKWObject<KWRecordingGroupMgr>* group = nullptr;
    CKWObject<KWRecordingGroupMgr>::Create(&group);
    group_.Attach(group);
    // Registered under the interface id, this double is what a lookup of the group manager finds.
    // TearDown has to unregister it before group_ is released.
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(group_.get()));
    CKWComPtr<IKWLinkRouteService> route;
    Util::ChatServices::CreateLinkRouteService(&route);
    client().Core()->RegisterService(SID_KWLinkRouteService, route);
    CKWComPtr<IKWGroupAppService> apps;
    Util::ChatServices::CreateGroupAppService(&apps);
    client().Core()->RegisterService(SID_KWGroupAppService, apps);
    Util::Group::Directory::AddGroup(kGroupUin, kGroupCode, u"team");
    // These texts become the menu names and tips that tests compare with. GroupChoice repeats the
    // text of GroupCollection_MenuName, so the two must be changed together.
    client().SetText(u"Trovary_MenuName", u"Collect");
    client().SetText(u"GroupCollection_MenuName", u"Collect to group");
    client().SetText(u"Trovary_PicDefultText", u"[picture]");
    client().SetText(u"Trovary_ChatFrameRightClickMenu", u"Collect message");
    client().SetText(u"Trovary_MsgSelectContextMenu", u"Collect picture");
    client().SetText(u"Trovary_CFImageViewrMenu", u"Collect image");
    client().SetText(u"Trovary_FaceEditTip", u"Collect face");
    client().SetText(u"Trovary_MainMenu_ToolMenuItem", u"Tools");
    // The context gets the address of a member, so it has to be withdrawn in TearDown before the
    // fixture goes away.
    CKWModuleContext::Provide<IExtServerConfig>(&config_);
    ASSERT_EQ(S_OK, KWCreateModuleObject<CTrovaryExtMgr>(KW_IID(IKWExtension), reinterpret_cast<void**>(&ext_)));
    ext_.As<IKWModuleObject>()->Init();
    // The host comes after Init, because it takes its delegates from a manager that must be ready
    // by then.
    host_ = std::make_unique<CKWExtensionHost>(ext_);
  }

  // Takes things down roughly in reverse. Posted tasks run first, while everything they may use is
  // still alive; then the picture and the host let go, and only after that is the manager
  // uninitialised and released. The configuration and the recorders outlive it.
  void TearDown() override {
    client().RunLoopsUntilIdle();
    lastPicture_.Release();
    host_.reset();
    // The manager is null when SetUp stopped at a failed assertion before or at its creation.
    if (ext_) ext_.As<IKWModuleObject>()->Uninit();
    ext_.Release();
    CKWModuleContext::Withdraw<IExtServerConfig>(&config_);
    // Called only to empty the list. Routed links, group apps and the directory live outside the
    // fixture, so leftovers would show up in the next test.
    Util::ChatServices::TakeRoutedLinks();
    Util::ChatServices::ClearGroupApps();
    Util::Group::Directory::Clear();
    listeners_.reset();
    trovary_.reset();
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    group_.Release();
    KWClientFixture::TearDown();
  }

  // The items handed to the personal collection: {type, item}.
  std::vector<std::pair<DWORD, CKWComPtr<IKWData>>> Collected() const {
    std::vector<std::pair<DWORD, CKWComPtr<IKWData>>> out;
    // The recorder's lid field holds the first number of the call, which for CollectItem is the
    // item type.
    for (const auto& c : trovary_->Named("CollectItem")) out.emplace_back(c.lid, c.Data());
    return out;
  }
  // The report ids sent, in order.
  std::vector<std::u16string> Reports() const {
    std::vector<std::u16string> out;
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) out.push_back(e.Text(0));
    return out;
  }
  // The tips shown once the posted ones ran: operation names.
  std::vector<std::string> Tips() {
    // Tips are posted, so the loops must run before the record is read. That makes this call
    // change state, unlike Collected and Reports: other waiting tasks run too.
    client().RunLoopsUntilIdle();
    std::vector<std::string> out;
    for (const auto& c : tips_.Calls()) out.push_back(c.op);
    return out;
  }
  // The loops run before the clearing, so that a tip still waiting from one case does not land in
  // the record of the next. The lists in config_ are not cleared here; a test that reuses them has
  // to do that itself.
  void ClearRecords() {
    client().RunLoopsUntilIdle();
    trovary_->Clear();
    listeners_->Clear();
    tips_.Clear();
    group_->Clear();
    lastPicture_.Release();
  }

  // The chat window's rich edit: the history (display) or the input box.
  CKWComPtr<IPWRichEdit> NewRichEdit(bool display) {
    CKWComPtr<IPWRichEdit> edit;
    EXPECT_TRUE(CreateRichEditObject(&edit));
    // The display flag is what makes the edit a history or an input box, so it is set before the
    // edit is handed out.
    edit.As<IPWChatRichEdit>()->SetDisplayControl(display ? TRUE : FALSE);
    return edit;
  }
  // A picture file of `bytes` bytes in the data folder.
  CKWStringW PictureFile(const std::string& name, uint64_t bytes) {
    const std::string path = client().PathIn(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    // Seeking to the last position and writing one byte gives the wanted length without writing
    // the rest: for 5 bytes it seeks to 4 and writes one. Size 0 skips this, since bytes - 1 would
    // wrap around, and leaves an empty file. bytes - 1 must fit into a long.
    if (bytes) {
      std::fseek(f, static_cast<long>(bytes - 1), SEEK_SET);
      std::fputc(0, f);
    }
    std::fclose(f);
    return CKWStringW::FromUtf8(path);
  }
  void InsertPicture(IPWRichEdit* edit, const CKWStringW& path) {
    CKWRichMsgElement record;
    record.mask = kPWRichMsgInsertMask;
    record.path = path;
    // The old picture is let go before the pointer is filled again. The new one becomes the
    // default click target of ChatContext.
    lastPicture_.Release();
    ASSERT_EQ(S_OK, edit->InsertPicture(&record, nullptr, &lastPicture_));
  }
  // The right-click context of a chat window; the object under the mouse is the last picture
  // inserted unless one is given.
  CKWComPtr<IKWData> ChatContext(IPWRichEdit* edit, DWORD frameId, int frameType, IUnknown* clicked = nullptr) {
    CKWComPtr<IKWData> context, itemData;
    Util::Data::CreateKWData(&context);
    context->GetOrCreateData("ItemData", &itemData);
    itemData->SetInterface("RichEditFrom", edit);
    // Without a given object or an inserted picture, RichEditOle is left out altogether, which
    // describes a click on something that is no picture. ClearRecords leads back to that state.
    if (!clicked) clicked = lastPicture_;
    if (clicked) itemData->SetInterface("RichEditOle", clicked);
    context->SetDWord("dwChatFrameID", frameId);
    context->SetInt("nChatFrameType", frameType);
    context->SetInt("nCollectPointX", 40);
    context->SetInt("nCollectPointY", 50);
    return context;
  }
  CKWComPtr<IKWData> Tree() {
    CKWComPtr<IKWData> t;
    Util::Data::CreateKWData(&t);
    return t;
  }
  CKWComPtr<IKWData> GroupChoice() {
    CKWComPtr<IKWData> chosen = Tree();
    chosen->SetString("name", u"Collect to group");
    return chosen;
  }
  // Goes through the host, so it works only between the end of SetUp and the start of TearDown.
  CKWComPtr<ITrovaryEvents> Events() const { return host_->Delegate<ITrovaryEvents>(KWExtPoint::TrovaryEvents); }

  RecordingTipsMgr tips_;
  FakeExtServerConfig config_;
  std::unique_ptr<RecordingTrovaryMgr> trovary_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  // Kept under its concrete type, so tests can read the recorded calls as well as use it as a
  // service.
  CKWComPtr<KWRecordingGroupMgr> group_;
  CKWComPtr<IKWExtension> ext_;
  std::unique_ptr<CKWExtensionHost> host_;
  CKWComPtr<IUnknown> lastPicture_;
};
