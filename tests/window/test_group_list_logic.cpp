// The group list logic over the real chain (itself, the paging and the base list logic, the
// group provider, the list control) with a recording group manager: attaching for a group, the
// delete entry of the row menu and the right behind it, switching groups, status clicks and the
// footer of a local search.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "client/granite/KWContact.h"
#include "client/pw/PWScript.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/IGroupCollectionEvents.h"
#include "public/IKWGroupListViewLogic.h"
#include "testing/client/MenuContributions.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingListeners.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/ListWindowFixture.h"
#include "window/list/ListCtrlEvents.h"
#include "window/main/KWGroupListViewLogic.h"
#include "window/main/WindowMainClasses.h"

namespace {

// The uin and the code are two ids of one group, tied together by AddGroup in SetUp. Membership
// rights are kept under the uin, while the list is attached by the code, so 4242 is the number
// that comes back in manager calls and log lines.
constexpr DWORD kGroupUin = 880001;
constexpr DWORD kGroupCode = 4242;
constexpr DWORD kOtherMember = 555;

// Counts the category selections the group window's listeners are asked for.
class CategoryListener : public IGroupCollectionEvents, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IGroupCollectionEvents)
  KW_END_INTERFACE_MAP()
  HRESULT CloseGroupCollectWnd() override { return S_OK; }
  HRESULT DestroyGroupCollectWnd() override { return S_OK; }
  // The one callback that keeps anything: each category is appended in order, so a test can check
  // both that a request came and that none did. The other callbacks just succeed.
  HRESULT SelectCollectionCategory(DWORD dwCategory) override {
    selected.push_back(dwCategory);
    return S_OK;
  }
  HRESULT OnSyncServerDataEvent(DWORD, IKWData*) override { return S_OK; }
  HRESULT OnUpdateListEvent(DWORD, int, IKWData*) override { return S_OK; }
  HRESULT OnLoadDataEvent(DWORD, int, IKWData*) override { return S_OK; }
  HRESULT OnDelCollectionResultEvent(DWORD, int, IKWData*) override { return S_OK; }
  std::vector<DWORD> selected;
};

// Runs the group list logic inside the list window fixture, with a recording manager in place of
// the group manager. SetUp prepares the services, a test adds items and calls Attach, then drives
// the list through Fire or right clicks and reads what mgr_ and listeners_ recorded. Items and
// rows are separate: AddItem only makes a record the manager can look up, InsertRows puts ids into
// the list.
class GroupListLogicTest : public ListWindowFixture {
 protected:
  // The module's classes and the manager service have to be on the core before Attach, which
  // creates the logic by class id and triggers a load at once. Each test starts as a plain member,
  // neither administrator nor creator.
  void SetUp() override {
    ListWindowFixture::SetUp();
    ASSERT_TRUE(LoadModuleStrings());
    more_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{WindowMainClasses()});
    CKWObject<KWRecordingGroupMgr>::Create(&mgr_);
    mgr_->ServeItemsFrom(&items_);
    client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), static_cast<IGroupCollectionMgr*>(mgr_));
    listeners_ = std::make_unique<KWRecordingListeners>();
    Util::Group::Directory::AddGroup(kGroupUin, kGroupCode, u"a group");
    SetRights(false, false);
  }
  // Undoes SetUp from the logic outwards. The event subscription is dropped while the window still
  // exists, because its key is the window handle, and the logic goes before the manager service is
  // withdrawn. The manager's item lookup is cut before items_ is emptied, and the raw mgr_ pointer
  // is released by hand.
  void TearDown() override {
    if (logic_) CKWEventCenter::GetInstance()->RemoveKey(Hwnd());
    logic_ = nullptr;
    listeners_.reset();
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    mgr_->SetItemLookup(nullptr);
    mgr_->Release();
    items_.clear();
    Util::Group::Directory::Clear();
    more_.reset();
    Util::PW::ResetScript();
    ListWindowFixture::TearDown();
  }
  // Acts on the signed-in user only and can be called again in mid-test, which is how a test
  // grants or withdraws a right after the list is attached.
  void SetRights(bool admin, bool creator) {
    Util::Group::Directory::SetGroupMember(kGroupUin, KWTestClient::kSelfUin, u"me", admin, creator);
  }
  // The group travels in the init data as dwGroupID. The logic is subscribed under the window's
  // handle, the same key Fire uses, so events fired before this call do not reach it.
  void Attach(DWORD group = kGroupCode) {
    ASSERT_EQ(client().Core()->CreateObject(CLSID_KWGroupListViewLogic, KW_IID(IKWGroupListViewLogic),
                                            reinterpret_cast<void**>(&logic_)),
              S_OK);
    CKWComPtr<IKWData> init;
    Util::Data::CreateKWData(&init);
    init->SetDWord("dwGroupID", group);
    ASSERT_EQ(logic_->Attach(list_.As<IPWFrame>(), init), S_OK);
    CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logic_.As<IKWEventHandler>());
  }
  DWORD Hwnd() {
    DWORD hwnd = 0;
    window_->GetHWND(&hwnd);
    return hwnd;
  }
  void Fire(DWORD id, DWORD p2 = 0, IKWData* data = nullptr) {
    CKWEventCenter::GetInstance()->Fire(Hwnd(), id, p2, u"", data);
  }
  // The cid ends in the last digit of the id: 71 gives 71 % 10 = 1 and so "cid-1". Ids that differ
  // by a multiple of ten, such as 51 and 71, share a cid, so tell items apart by id. Adding the
  // same id again replaces the record.
  void AddItem(DWORD id, DWORD author, DWORD type = ItemType_Link) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwId, id);
    item->SetDWord(ItemKey::dwItemType, type);
    item->SetDWord(ItemKey::dwAuthorUin, author);
    item->SetString(ItemKey::uuidId, (u"cid-" + std::u16string(1, char16_t(u'0' + id % 10))).c_str());
    items_[id] = item;
  }
  bool MenuOpen() {
    CKWComPtr<IUnknown> open;
    return SUCCEEDED(Util::PW::GetOpenMenu(&open)) && open;
  }
  // Counts only the reports whose first text is this code, so other reports do not disturb the
  // result. It rises by one when a delete is carried out and stays put when it is refused.
  size_t Deletes() {
    size_t n = 0;
    for (const KWRecordedEvent& e : listeners_->Named("OnReport")) n += e.Text(0) == u"0x80039FC" ? 1 : 0;
    return n;
  }

  std::unique_ptr<ModuleClassesOnCore> more_;
  CKWObject<KWRecordingGroupMgr>* mgr_ = nullptr;
  // The manager reads this map through the pointer given in SetUp, so it must outlive that lookup.
  std::map<DWORD, CKWComPtr<IKWData>> items_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  CKWComPtr<IKWGroupListViewLogic> logic_;
};

// One LoadData call after Attach shows that attaching itself starts the load, and starts it once.
// The following page goes through LoadMore instead, so the two counts stay separate.
TEST_F(GroupListLogicTest, AttachingKeepsTheGroupAndLoadsItsFirstLocalPage) {
  Attach();
  DWORD group = 0;
  ASSERT_EQ(logic_->GetGroupId(&group), S_OK);
  EXPECT_EQ(group, kGroupCode);
  ASSERT_EQ(mgr_->Named("LoadData").size(), 1u);
  EXPECT_EQ(mgr_->Named("LoadData")[0].values[0], kGroupCode);
  EXPECT_EQ(logic_->GetGroupId(nullptr), E_POINTER);
  // The next local page comes from the group manager.
  CKWComPtr<IKWListDataLoader> loader = logic_.As<IKWListDataLoader>();
  EXPECT_EQ(loader->LoadLocalNext(), S_OK);
  EXPECT_EQ(mgr_->Named("LoadMore").size(), 1u);
  EXPECT_TRUE(client().HasLogLine("CKWGroupListViewLogic::LoadLocalNext!NextLoadAsync, dwGroupID=4242"));
}

TEST_F(GroupListLogicTest, TheDeleteEntryIsOfferedOnlyToTheAuthorAnAdministratorOrTheCreator) {
  AddItem(51, KWTestClient::kSelfUin);
  AddItem(52, kOtherMember);
  Attach();
  InsertRows({51, 52});
  // Row 51 is the user's own and needs no right. Row 52 belongs to member 555, so its outcome
  // depends on the two flags alone.
  const struct {
    const char* name;
    DWORD row;
    bool admin, creator, deletes;
  } kCases[] = {
      {"own item", 51, false, false, true},
      {"another's item, member", 52, false, false, false},
      {"another's item, admin", 52, true, false, true},
      {"another's item, creator", 52, false, true, true},
  };
  // Alone the list offers no menu where delete is not allowed; another module's entry, registered
  // after the list's, follows its delete entry where that is allowed and stands alone elsewhere.
  CKWComPtr<CKWObject<CRecordingMenuContribution>> other;
  for (bool withOther : {false, true}) {
    if (withOther) other = RegisterMenuContribution(KWMenuPoint::GroupCollectionRowMenu, 3, u"Pin in the group");
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (withOther ? ", another module's entry" : ""));
      // The logic stays attached through all the passes, so the changing menus show that the right
      // is read at each right click and not kept from Attach. For the plain member on row 52 the
      // expected menu is empty in the first round and holds just the other entry in the second.
      SetRights(c.admin, c.creator);
      ASSERT_TRUE(driver_->RightClick(RowPath(c.row)));
      std::vector<std::u16string> menu;
      if (c.deletes) menu.push_back(u"Delete");
      if (withOther) menu.push_back(u"Pin in the group");
      EXPECT_EQ(MenuOpen(), !menu.empty());
      EXPECT_EQ(OpenMenuEntries(), menu);
      // An open menu left over from this case would make MenuOpen true for the next one, where no
      // menu may be expected.
      Util::PW::DismissOpenMenu();
    }
  }
  // The last case left the user as creator. Clearing both flags makes the delete below rest on
  // authorship alone.
  SetRights(false, false);
  ASSERT_TRUE(driver_->RightClick(RowPath(51)));
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete"), S_OK);
  ASSERT_EQ(mgr_->Named("DeleteItem").size(), 1u);
  EXPECT_EQ(mgr_->Named("DeleteItem")[0].values, (std::vector<DWORD>{51, 0}));
  EXPECT_EQ(Deletes(), 1u);
  EXPECT_TRUE(other->invoked.empty());
  UnregisterMenuContribution(KWMenuPoint::GroupCollectionRowMenu, other.get());
}

TEST_F(GroupListLogicTest, AnotherModulesEntryAtTheGroupPointHearsItsChoiceAndOutlivesTheList) {
  auto other = RegisterMenuContribution(KWMenuPoint::GroupCollectionRowMenu, 3, u"Pin in the group");
  ASSERT_TRUE(other);
  AddItem(52, kOtherMember);
  Attach();
  // The group list contributes at its own point, not at the personal list's.
  EXPECT_EQ(ExtensionCount(KWMenuPoint::GroupCollectionRowMenu), 2u);
  EXPECT_EQ(ExtensionCount(KWMenuPoint::TrovaryRowMenu), 0u);
  InsertRows({52});
  ASSERT_TRUE(driver_->RightClick(RowPath(52)));
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Pin in the group"), S_OK);
  ASSERT_EQ(other->invoked.size(), 1u);
  EXPECT_EQ(other->invoked[0].id, 3u);
  EXPECT_EQ(other->invoked[0].itemId, 52u);
  EXPECT_TRUE(mgr_->Named("DeleteItem").empty());

  // The subscription and logic_ both refer to the list logic, so both are let go before the count
  // is read. It then falls from 2 to 1: the list withdraws its own contribution and leaves the
  // other.
  CKWEventCenter::GetInstance()->RemoveKey(Hwnd());
  logic_ = nullptr;
  EXPECT_EQ(ExtensionCount(KWMenuPoint::GroupCollectionRowMenu), 1u);
  UnregisterMenuContribution(KWMenuPoint::GroupCollectionRowMenu, other.get());
}

// The menu is built while the user is an administrator, so the entry exists and choosing it
// returns S_OK. That result says only that the entry was chosen; the refusal shows in the missing
// DeleteItem call and the missing report.
TEST_F(GroupListLogicTest, TheDeleteCommandChecksTheRightAgainAndRefusesAMemberWhoLostIt) {
  AddItem(52, kOtherMember);
  Attach();
  InsertRows({52});
  SetRights(true, false);
  ASSERT_TRUE(driver_->RightClick(RowPath(52)));
  ASSERT_TRUE(MenuOpen());
  // The user is no longer an administrator when the entry is chosen.
  SetRights(false, false);
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete"), S_OK);
  EXPECT_TRUE(mgr_->Named("DeleteItem").empty());
  EXPECT_EQ(Deletes(), 0u);
}

// The LoadData count tells the cases apart: 1 after Attach, still 1 for the same group, 2 after
// the switch to 77, and still 2 after the switch to 78, where the listener receives category 0
// instead.
TEST_F(GroupListLogicTest, SwitchingGroupsReloadsOrLetsTheCategoryComboChooseAll) {
  CKWComPtr<IGroupCollectionEvents> listenerRef;
  KWCreateObject<CategoryListener>(&listenerRef);
  auto* listener = static_cast<CategoryListener*>(listenerRef.get());
  client().Core()->RegisterExtension(KW_IID(IGroupCollectionEvents), GUID_NULL, 0, listenerRef.get());
  Attach();
  InsertRows({61, 62});
  auto Switch = [this](DWORD next) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwNewGroupID", next);
    Fire(kUiGroupChanged, 0, data);
  };
  // The group already shown: nothing.
  Switch(kGroupCode);
  EXPECT_EQ(mgr_->Named("LoadData").size(), 1u);
  BOOL has = FALSE;
  list_->HasRow(61, &has);
  EXPECT_TRUE(has);

  Switch(77);
  DWORD group = 0;
  logic_->GetGroupId(&group);
  EXPECT_EQ(group, 77u);
  list_->HasRow(61, &has);
  EXPECT_FALSE(has);
  ASSERT_EQ(mgr_->Named("LoadData").size(), 2u);
  EXPECT_EQ(mgr_->Named("LoadData")[1].values[0], 77u);
  EXPECT_TRUE(listener->selected.empty());

  // With a category chosen the combo is asked to choose "all", and no load starts here.
  logic_->SetCategory(4);
  Switch(78);
  EXPECT_EQ(mgr_->Named("LoadData").size(), 2u);
  EXPECT_EQ(listener->selected, (std::vector<DWORD>{0}));
  client().Core()->UnregisterExtension(KW_IID(IGroupCollectionEvents), listenerRef.get());
}

// The click carries just the item id. The group in the recorded call, 4242, comes from the logic,
// and no row has to be inserted for the item.
TEST_F(GroupListLogicTest, AStatusClickUploadsTheItemAgainForItsGroup) {
  AddItem(71, KWTestClient::kSelfUin);
  Attach();
  Fire(kUiStatusIconClicked, 71);
  ASSERT_EQ(mgr_->Named("ReUploadItem").size(), 1u);
  EXPECT_EQ(mgr_->Named("ReUploadItem")[0].values, (std::vector<DWORD>{kGroupCode, 71}));
  EXPECT_TRUE(client().HasLogLine("CKWListViewLogic::ClickItemStatus!重传收藏项[groupid=4242,id=71,cid=cid-1]"));
  // An id without an item does nothing.
  Fire(kUiStatusIconClicked, 99);
  EXPECT_EQ(mgr_->Named("ReUploadItem").size(), 1u);
}

// The page event reports the local end and no items, and no server answer is fired in this test.
// Only the last ShowWelcomeState call is compared, so earlier ones do not matter.
TEST_F(GroupListLogicTest, AnEmptyLocalSearchBeforeTheServersEndShowsTheServerPanel) {
  Attach();
  CKWComPtr<IKWData> page;
  Util::Data::CreateKWData(&page);
  page->SetBool("bNoMore", true);
  page->SetBool("bNoItems", true);
  Fire(kUiLocalSearchLoaded, 0, page);
  DWORD footer = 0;
  list_->GetFooterState(&footer);
  EXPECT_EQ(footer, kListFooterServerPanel);
  ASSERT_FALSE(mgr_->Named("ShowWelcomeState").empty());
  EXPECT_EQ(mgr_->Named("ShowWelcomeState").back().values, (std::vector<DWORD>{1}));
}

}  // namespace

namespace {

// The record goes straight to the logic's own AddItem and is not put in items_. It has an id, a
// type and a time but no clip data, which is what makes the logic ask the manager for the detail
// of item 81 in group 4242.
TEST_F(GroupListLogicTest, AShownVoiceItemWithoutItsClipIsFetchedForItsGroup) {
  Attach();
  CKWComPtr<IKWData> voice;
  Util::Data::CreateKWData(&voice);
  voice->SetDWord(ItemKey::dwId, 81);
  voice->SetDWord(ItemKey::dwItemType, ItemType_Audio);
  voice->SetTime64(ItemKey::u64LocalTime, 1000);
  logic_->AddItem(81, voice);
  ASSERT_EQ(mgr_->Named("FetchItemDetail").size(), 1u);
  EXPECT_EQ(mgr_->Named("FetchItemDetail")[0].values, (std::vector<DWORD>{kGroupCode, 81}));
  EXPECT_TRUE(client().HasLogLine("CKWListViewLogic::AddItemDirect!拉语音文件[dwLocalID=81]"));
}

}  // namespace
