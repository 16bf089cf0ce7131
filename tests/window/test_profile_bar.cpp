// The profile header's button bar over the real chain: the client's extension bar filled for the
// shown item by the extensions of the window's point, a new bar for each newly shown item, the
// personal window's fixed delete button beside it, and the group window's delete button as an
// extension of the group profile's point, answered as the client's bar asks for it.
#include <gtest/gtest.h>

#include <vector>

#include "client/basalt/KWCore.h"
#include "client/pw/IPWExtensionBar.h"
#include "client/services/IKWChatExtensions.h"
#include "core/base/KWCoreServices.h"
#include "tests/window/profile_fixture.h"

namespace {

// Another client module's extension: a button for every item, its clicks recorded.
class ButtonExtension : public IKWExtensionCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtensionCallback)
  KW_END_INTERFACE_MAP()
  HRESULT QueryItem(DWORD id, DWORD, IKWData* item, IKWData** button) override {
    asked.push_back({id, item ? item->GetDWord(ItemKey::dwId) : 0});
    CKWComPtr<IKWData> made;
    Util::Data::CreateKWData(&made);
    const uint32_t size[2] = {30, 20};
    CKWComPtr<IKWBuffer> buffer;
    Util::Data::CreateKWBuffer(size, sizeof(size), &buffer);
    made->SetBuffer("size", buffer);
    made->SetString("toolTip", u"Send to phone");
    *button = made.Detach();
    return S_OK;
  }
  HRESULT QueryItemEx(DWORD, DWORD, DWORD, IKWData*, IKWData**) override { return E_NOTIMPL; }
  HRESULT Invoke(DWORD id, DWORD command, IKWData*, IKWData* item) override {
    clicked.push_back({id, command, item ? item->GetDWord(ItemKey::dwId) : 0});
    return S_OK;
  }
  std::vector<std::vector<DWORD>> asked;
  std::vector<std::vector<DWORD>> clicked;
};

constexpr DWORD kExtensionId = 77;

class ProfileBarTest : public ProfileAreaTest {
 protected:
  void SetUp() override {
    ProfileAreaTest::SetUp();
    KWCreateObject<ButtonExtension>(&extensionRef_);
    extension_ = static_cast<ButtonExtension*>(extensionRef_.get());
  }
  void TearDown() override {
    CoreUnregisterExtension(KWExtBarPoint::TrovaryProfile, extensionRef_);
    extensionRef_ = nullptr;
    ProfileAreaTest::TearDown();
  }
  void Register(REFGUID point) { ASSERT_TRUE(CoreRegisterExtension(point, point, kExtensionId, extensionRef_)); }
  CKWComPtr<IPWFrame> Find(const char16_t* name) { return driver_->FindFrame(name); }

  CKWComPtr<IKWExtensionCallback> extensionRef_;
  ButtonExtension* extension_ = nullptr;
};

TEST_F(ProfileBarTest, EachShownItemGetsANewBarFilledByTheExtensionsBesideTheDeleteButton) {
  Register(KWExtBarPoint::TrovaryProfile);
  MakeLogic(CLSID_KWCollectProfileLogic);
  Fire(kUiRowClickedBefore, 11, u"c11", Item(11, u"x"));
  ASSERT_EQ(extension_->asked, (std::vector<std::vector<DWORD>>{{kExtensionId, 11}}));
  CKWComPtr<IPWFrame> area = Find(u"ProfileExtArea");
  ASSERT_TRUE(area);
  DWORD bars = 0;
  area->GetChildCount(&bars);
  EXPECT_EQ(bars, 2u);  // the delete button and the bar
  // The contributed button shows as the extension gave it and reports its click with the item.
  CKWComPtr<IPWElement> found;
  CKWComPtr<IPWFrame> contributed;
  DWORD count = 0;
  for (DWORD i = 0; i < bars && !contributed; ++i) {
    CKWComPtr<IPWFrame> child;
    area->GetChild(i, &child);
    CKWComPtr<IPWFrame> inner;
    if (child->GetChildCount(&count), count == 1 && SUCCEEDED(child->GetChild(0, &inner)) && inner.As<IPWExtensionBar>())
      inner->GetChild(0, &contributed);
  }
  ASSERT_TRUE(contributed);
  PWSize size{};
  contributed->GetSize(&size);
  EXPECT_EQ(size.cx, 30);
  EXPECT_EQ(size.cy, 20);
  CKWStringW tip;
  contributed->GetAttribute("toolTip", &tip);
  EXPECT_EQ(tip.str(), u"Send to phone");
  PWEventArgs click;
  click.id = kPWEventClick;
  contributed->RaiseEvent(&click);
  EXPECT_EQ(extension_->clicked, (std::vector<std::vector<DWORD>>{{kExtensionId, 0, 11}}));
  // The same item keeps its bar; another gets a new one in place of the old.
  Fire(kUiRowClickedBefore, 11, u"c11", Item(11, u"x"));
  EXPECT_EQ(extension_->asked.size(), 1u);
  Fire(kUiRowClickedBefore, 12, u"c12", Item(12, u"y"));
  EXPECT_EQ(extension_->asked.back(), (std::vector<DWORD>{kExtensionId, 12}));
  area->GetChildCount(&bars);
  EXPECT_EQ(bars, 2u);
  // The header keeps room for both: the bar's buttons and the delete button with its margin.
  ctrl_->SetRect({0, 400, 640, 424});
  driver_->Paint();
  PWRect rc{};
  area->GetRect(&rc);
  EXPECT_EQ(rc.Width(), 30 + 13 + 26);
}

TEST_F(ProfileBarTest, AnExtensionOfAnotherPointFillsNothing) {
  Register(KWGroupProfileBarPoint);
  MakeLogic(CLSID_KWCollectProfileLogic);
  Fire(kUiRowClickedBefore, 11, u"c11", Item(11, u"x"));
  EXPECT_TRUE(extension_->asked.empty());
  CoreUnregisterExtension(KWGroupProfileBarPoint, extensionRef_);
}

// The group delete button's extension, asked as the client's bar asks it.
class GroupProfileBarTest : public GroupProfileTest {
 protected:
  CKWComPtr<IKWExtensionCallback> GroupSink() {
    CKWComPtr<IKWCore> core;
    CKWComPtr<IKWExtensionPoint> point;
    CKWComPtr<IKWArray> entries;
    CKWComPtr<IKWExtension> entry;
    CKWComPtr<IKWExtensionCallback> sink;
    if (FAILED(Util::Core::GetPlatformCore(&core)) || FAILED(core->GetExtensionPoint(KWGroupProfileBarPoint, &point)) ||
        FAILED(point->QueryExtensions(0, nullptr, &entries)) || entries->GetCount() != 1 ||
        FAILED(entries->GetInterface(0, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry))))
      return nullptr;
    EXPECT_EQ(entry.As<IKWExtensionRegistration>()->GetRegistrationId(), kGroupProfileDeleteButtonId);
    entry->GetExtension(KW_IID(IKWExtensionCallback), 0, 0, reinterpret_cast<void**>(&sink));
    return sink;
  }
};

TEST_F(GroupProfileBarTest, TheDeleteButtonIsGivenOnlyForAnItemTheUserMayDelete) {
  CKWComPtr<IKWExtensionCallback> sink = GroupSink();
  ASSERT_TRUE(sink);
  IKWData* button = nullptr;
  EXPECT_EQ(sink->QueryItem(kGroupProfileDeleteButtonId, 0, nullptr, &button), E_FAIL);
  EXPECT_EQ(sink->QueryItem(kGroupProfileDeleteButtonId, 0, GroupItem(51, kOtherMember), &button), S_OK);
  EXPECT_EQ(button, nullptr);
  EXPECT_EQ(sink->QueryItem(kGroupProfileDeleteButtonId + 1, 0, GroupItem(52, KWTestClient::kSelfUin), &button), S_OK);
  EXPECT_EQ(button, nullptr);
  ASSERT_EQ(sink->QueryItem(kGroupProfileDeleteButtonId, 0, GroupItem(52, KWTestClient::kSelfUin), &button), S_OK);
  ASSERT_NE(button, nullptr);
  CKWComPtr<IKWData> given;
  given.Attach(button);
  CKWComPtr<IKWBuffer> size;
  ASSERT_EQ(given->GetBuffer("size", &size), S_OK);
  ASSERT_EQ(size->GetSize(), 8u);
  uint32_t extent[2] = {};
  memcpy(extent, size->GetData(), sizeof(extent));
  EXPECT_EQ(extent[0], 26u);
  EXPECT_EQ(extent[1], 22u);
  EXPECT_FALSE(given->GetString("toolTip").IsEmpty());
  EXPECT_NE(given->GetString("texture").str().find(u"Trovary\\DelBtn.png"), std::u16string::npos);
  EXPECT_EQ(given->GetString("textimagerelation").str(), u"TIR_ImageBeforeText");
  // The second handler is not bound; the command needs the item.
  EXPECT_EQ(sink->QueryItemEx(kGroupProfileDeleteButtonId, 0, 0, GroupItem(52, KWTestClient::kSelfUin), &button),
            E_NOTIMPL);
  EXPECT_EQ(sink->Invoke(kGroupProfileDeleteButtonId, 0, nullptr, nullptr), E_FAIL);
  EXPECT_TRUE(mgr_->Named("DeleteItem").empty());
}

TEST_F(GroupProfileBarTest, TheDeleteCommandChecksTheRightItselfAndTheSinkGoesWithTheLogic) {
  CKWComPtr<IKWExtensionCallback> sink = GroupSink();
  ASSERT_TRUE(sink);
  // A command for an item of another member is refused even without the menu or the bar asking.
  EXPECT_EQ(sink->Invoke(kGroupProfileDeleteButtonId, 0, nullptr, GroupItem(61, kOtherMember)), S_OK);
  EXPECT_TRUE(mgr_->Named("DeleteItem").empty());
  EXPECT_EQ(sink->Invoke(kGroupProfileDeleteButtonId, 0, nullptr, GroupItem(62, KWTestClient::kSelfUin)), S_OK);
  ASSERT_EQ(mgr_->Named("DeleteItem").size(), 1u);
  EXPECT_EQ(mgr_->Named("DeleteItem")[0].values, (std::vector<DWORD>{62, 0}));
  sink = nullptr;
  CKWEventCenter::GetInstance()->RemoveKey(Hwnd());
  logic_ = nullptr;
  CKWComPtr<IKWCore> core;
  CKWComPtr<IKWExtensionPoint> point;
  ASSERT_EQ(Util::Core::GetPlatformCore(&core), S_OK);
  if (SUCCEEDED(core->GetExtensionPoint(KWGroupProfileBarPoint, &point)) && point) {
    EXPECT_EQ(point->GetExtensionCount(), 0u);
  }
}

}  // namespace
