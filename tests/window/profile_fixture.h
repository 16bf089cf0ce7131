// The profile area's fixtures: the header control built from its skin part in a window, a
// profile logic made by its class id and subscribed to the window's events, and the group
// window's right to delete.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "client/granite/KWContact.h"
#include "client/granite/KWOpenUrl.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/IKWProfileLogic.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingListeners.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/ListWindowFixture.h"
#include "window/profile/IKWCollectionProfileCtrl.h"
#include "window/profile/KWCollectProfileLogic.h"
#include "window/profile/KWGroupProfileLogic.h"
#include "window/profile/WindowProfileClasses.h"

// Sets up the profile area of a collection window and drives its logic with the window's events.
// The first fixture adds the header control below the list and tree; MakeLogic then ties a logic
// to that control and subscribes it under the window's handle, after which Fire can reach it. The
// derived fixture does this for a group, with a manager double that serves items from a map shared
// with the test.
constexpr DWORD kGroupUin = 880001;
constexpr DWORD kGroupCode = 4242;
constexpr DWORD kOtherMember = 555;

class ProfileAreaTest : public ListWindowFixture {
 protected:
  void SetUp() override {
    ListWindowFixture::SetUp();
    ASSERT_TRUE(LoadModuleStrings());
    // A second set of classes on top of the base fixture's, withdrawn before the base's TearDown
    // takes down the first.
    more_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{WindowProfileClasses()});
    listeners_ = std::make_unique<KWRecordingListeners>();
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionProfileCtrl), &ctrl_), S_OK);
    ASSERT_EQ(ctrl_->Create(window_.As<IPWFrame>()), S_OK);
    ctrl_->SetRect({0, 400, 600, 424});
    Util::URL::TakeOpenedUrls();
  }
  void TearDown() override {
    // Must run while window_ exists, because Hwnd asks it for the handle that the logic was
    // subscribed under.
    CKWEventCenter::GetInstance()->RemoveKey(Hwnd());
    logic_ = nullptr;
    ctrl_ = nullptr;
    listeners_.reset();
    more_.reset();
    ListWindowFixture::TearDown();
  }
  void MakeLogic(const CLSID& clsid, IKWData* data = nullptr) {
    ASSERT_EQ(client().Core()->CreateObject(clsid, KW_IID(IKWProfileLogic), reinterpret_cast<void**>(&logic_)), S_OK);
    // The control is set before the subscription, so the logic has it by the time the first event
    // can arrive.
    logic_->SetCtrl(ctrl_.As<IPWFrame>(), data);
    CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logic_.As<IKWEventHandler>());
  }
  DWORD Hwnd() {
    DWORD hwnd = 0;
    window_->GetHWND(&hwnd);
    return hwnd;
  }
  void Fire(DWORD id, DWORD p2, const char16_t* p3, IKWData* data) {
    CKWEventCenter::GetInstance()->Fire(Hwnd(), id, p2, p3, data);
  }
  static CKWComPtr<IKWData> Item(DWORD id, const char16_t* source, int chatType = 0) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwId, id);
    item->SetDWord(ItemKey::dwItemType, ItemType_Text);
    item->SetString(ItemKey::strSrc, source);
    item->SetInt(ItemKey::nChatType, chatType);
    return item;
  }
  CKWStringW StaticText(const char16_t* name, bool* shown = nullptr) {
    CKWComPtr<IPWFrame> frame = driver_->FindFrame(name);
    CKWStringW text;
    // With no such frame the text is empty and shown is left as the caller set it, so give it a
    // starting value.
    if (!frame) return text;
    frame.As<IPWStatic>()->GetStaticText(&text);
    BOOL hidden = FALSE;
    frame->IsHidden(&hidden);
    if (shown) *shown = !hidden;
    return text;
  }
  size_t Reports(const char16_t* id) {
    size_t n = 0;
    // Reports are counted by their first text argument alone.
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) n += e.Text(0) == id ? 1 : 0;
    return n;
  }

  std::unique_ptr<ModuleClassesOnCore> more_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  CKWComPtr<IKWCollectionProfileCtrl> ctrl_;
  CKWComPtr<IKWProfileLogic> logic_;
};

class GroupProfileTest : public ProfileAreaTest {
 protected:
  void SetUp() override {
    ProfileAreaTest::SetUp();
    CKWObject<KWRecordingGroupMgr>::Create(&mgr_);
    mgr_->ServeItemsFrom(&items_);
    // The manager, the group and the member's rights are in place before MakeLogic, so the logic
    // can find them from the start. Rights begin as non-admin.
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(mgr_));
    Util::Group::Directory::AddGroup(kGroupUin, kGroupCode, u"a group");
    SetRights(false);
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwGroupID", kGroupCode);
    MakeLogic(CLSID_KWGroupProfileLogic, data);
  }
  void TearDown() override {
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    // The manager looks items up in items_, so the lookup is cut before the map is cleared.
    // Release gives back the reference held through the raw mgr_.
    mgr_->SetItemLookup(nullptr);
    mgr_->Release();
    items_.clear();
    Util::Group::Directory::Clear();
    ProfileAreaTest::TearDown();
  }
  void SetRights(bool admin) {
    Util::Group::Directory::SetGroupMember(kGroupUin, KWTestClient::kSelfUin, u"me", admin, false);
  }
  CKWComPtr<IKWData> GroupItem(DWORD id, DWORD author) {
    CKWComPtr<IKWData> item = Item(id, u"Friends", 2);
    item->SetDWord(ItemKey::dwAuthorUin, author);
    // The manager double serves from this same map, so the item can be found by its id at once; a
    // repeated id replaces the earlier item.
    items_[id] = item;
    return item;
  }
  bool ButtonShown() {
    CKWComPtr<IPWFrame> button = driver_->FindFrame(u"CollectionBtn");
    // Starts as hidden, so a missing button counts as not shown.
    BOOL hidden = TRUE;
    if (button) button->IsHidden(&hidden);
    return !hidden;
  }

  CKWObject<KWRecordingGroupMgr>* mgr_ = nullptr;
  std::map<DWORD, CKWComPtr<IKWData>> items_;
};

