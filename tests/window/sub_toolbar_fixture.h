// The sub-toolbar's frame ("SubToolbarArea") with its category combo beside the fixture's search
// box, the group manager recorded, and readers of the combo's entries, its selection and the
// category changes announced.
#pragma once

#include "tests/window/search_fixture.h"

#include "core/base/KWNamedEvents.h"
#include "public/IGroupCollectionMgr.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "window/toolbars/IKWSubToolbarLogic.h"
#include "window/toolbars/KWCollectSubToolbarLogic.h"
#include "window/toolbars/KWGroupSubToolbarLogic.h"

using Values = std::vector<DWORD>;

// Puts a second combo in its own panel inside the search fixture's window and runs a sub-toolbar
// logic against it. SetUp only prepares the panel, the texts and the group manager. A test then
// calls MakeGroup, or Make with a class id, to create the logic and hand it the panel, and must do
// so before Send, which passes events straight to the logic's handler. Entries and Selected read
// the result back from the combo, while Changes reads it from the event log of the base fixture.
class SubToolbarLogicTest : public SearchWindowFixture {
 protected:
  void SetUp() override {
    SearchWindowFixture::SetUp();
    // The sub-toolbar's frame holds the category combo; the search box of the fixture stays aside.
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWPanel), &area_));
    area_->OnCreate(nullptr, nullptr);
    area_->SetName(u"SubToolbarArea");
    window_.As<IPWFrame>()->AddChild(area_);
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IKWComboSearchCtrl), &combo_));
    combo_->OnCreate(nullptr, nullptr);
    combo_->SetName(u"CategoryCombo");
    area_->AddChild(combo_);
    client().SetText(u"Trovary_Category_All", u"All");
    client().SetText(u"Trovary_Category_Picture", u"Pictures");
    client().SetText(u"Trovary_Category_WebGarb", u"Web");
    CKWObject<KWRecordingGroupMgr>::Create(&groupMgr_);
    // Registered before Make creates a logic, so the manager can already be found on the core when
    // Init runs.
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(groupMgr_));
  }
  void TearDown() override {
    // The logic goes first, while the manager, the combo and the panel still exist; the base class
    // closes the window last.
    logic_ = nullptr;
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    // groupMgr_ is a raw pointer, so its reference is given back by hand. The null check covers a
    // SetUp that stopped at an earlier ASSERT.
    if (groupMgr_) groupMgr_->Release();
    groupMgr_ = nullptr;
    combo_ = nullptr;
    area_ = nullptr;
    SearchWindowFixture::TearDown();
  }
  void Make(REFCLSID clsid, IKWData* data) {
    ASSERT_TRUE(CoreCreateObject(clsid, KW_IID(IKWSubToolbarLogic), reinterpret_cast<void**>(&logic_)));
    ASSERT_EQ(S_OK, logic_->Init(area_, data));
  }
  void MakeGroup(DWORD groupId) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwGroupID", groupId);
    Make(CKWGroupSubToolbarLogic::kCLSID, data);
  }
  void Send(DWORD eventId, IKWData* data) { logic_.As<IKWEventHandler>()->OnEvent(eventId, 0, u"", data); }
  Values Entries() const {
    Values categories;
    DWORD count = 0;
    combo_->GetItemCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IKWData> item, user;
      combo_->GetItemAt(i, &item);
      item->GetData("infUserData", &user);
      // An entry without user data still adds a value, 999, so positions in the result match
      // positions in the combo.
      categories.push_back(user ? user->GetDWord("dwSelCategory") : 999);
    }
    return categories;
  }
  DWORD Selected() const {
    CKWComPtr<IKWData> item, user;
    if (combo_->GetCurrentItem(&item) != S_OK) return 999;
    item->GetData("infUserData", &user);
    return user ? user->GetDWord("dwSelCategory") : 999;
  }
  std::vector<std::pair<DWORD, DWORD>> Changes() const {
    std::vector<std::pair<DWORD, DWORD>> changes;
    for (const auto& e : log_->Of(17)) changes.emplace_back(e.data->GetDWord("dwOldCategory"), e.data->GetDWord("dwSelCategory"));
    return changes;
  }

  CKWComPtr<IPWFrame> area_;
  CKWComPtr<IKWComboSearchCtrl> combo_;
  CKWComPtr<IKWSubToolbarLogic> logic_;
  CKWObject<KWRecordingGroupMgr>* groupMgr_ = nullptr;
};
