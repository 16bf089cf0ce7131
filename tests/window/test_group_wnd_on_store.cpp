// The group window over the group manager itself and the group store's file: the list pages the
// store's rows for the group shown, keeps a row and its queue apart, follows a switch of groups
// with the search box, and asks again for a load the manager could not start.
#include <gtest/gtest.h>

#include "client/pw/IPWWidgets.h"
#include "client/basalt/KWModuleObject.h"
#include "core/records/ItemRecord.h"
#include "group/mgr/GroupCollectionMgr.h"
#include "group/store/GroupDataCenter.h"
#include "tests/window/group_main_wnd_fixture.h"
#include "window/list/IKWCollectionListView.h"

namespace {

constexpr DWORD kLinkCategory = 16;

class GroupWndOnStoreTest : public GroupMainWndTest {
 protected:
  void SetUp() override {
    GroupMainWndTest::SetUp();
    // The recording manager gives way to the group manager, which reads the group store.
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    CKWObject<CGroupCollectionMgr>* object = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CGroupCollectionMgr>::Create(&object));
    realMgr_.Attach(static_cast<IGroupCollectionMgr*>(object));
    ASSERT_EQ(S_OK, realMgr_.As<IKWModuleObject>()->Init());
    PublishManager();
  }
  void TearDown() override {
    DestroyShownWindow();
    client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
    if (realMgr_) realMgr_.As<IKWModuleObject>()->Uninit();
    realMgr_ = nullptr;
    GroupMainWndTest::TearDown();
  }
  void PublishManager() { client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), realMgr_); }
  void WithdrawManager() { client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr)); }

  // A link of the group in the store, titled, ordered by its server time in seconds.
  DWORD StoreLink(DWORD group, uint64_t serverSeconds, const char16_t* title) {
    CKWComPtr<IKWData> r;
    Util::Data::CreateKWData(&r);
    r->SetDWord(ItemKey::dwGroupId, group);
    r->SetDWord(ItemKey::dwItemType, ItemType_Link);
    r->SetDWord(ItemKey::dwBid, 1);
    r->SetDWord(ItemKey::dwCategory, 1);
    r->SetTime64(ItemKey::u64LocalTime, serverSeconds * 1000);
    r->SetTime64(ItemKey::u64ServerTime, serverSeconds * 1000);
    CKWComPtr<IKWData> summary;
    r->GetOrCreateData(ItemKey::Summary, &summary);
    summary->SetString(ItemKey::strTitle, title);
    EXPECT_EQ(S_OK, GetGroupDataCenter()->AddItemToDc(ItemType_Link, r));
    GetGroupDataCenter()->FlushDataCenter();
    return r->GetDWord(ItemKey::dwId);
  }
  CKWComPtr<IKWListViewLogic> ListLogic() {
    CKWComPtr<IKWListViewLogic> list;
    wnd_.As<IKWMainWndLogic>()->GetListLogic(&list);
    return list;
  }
  std::u16string ListKeyword() {
    CKWStringW keyword;
    if (CKWComPtr<IKWListViewLogic> list = ListLogic()) list->GetKeyword(&keyword);
    return keyword.str();
  }
  // Which of the ids the list shows as rows.
  std::vector<DWORD> Shown(const std::vector<DWORD>& ids) {
    CKWComPtr<IKWCollectionListView> list =
        PWDriver(window_.As<IPWElement>()).FindFrame(u"CollectionListView").As<IKWCollectionListView>();
    std::vector<DWORD> shown;
    for (DWORD id : ids) {
      BOOL has = FALSE;
      if (list) list->HasRow(id, &has);
      if (has) shown.push_back(id);
    }
    return shown;
  }
  std::u16string SearchBoxText() {
    CKWStringW text;
    if (auto edit = PWDriver(window_.As<IPWElement>()).FindAs<IPWEdit>(u"ToolbarArea/SearchCtrl/edit"))
      edit->GetEditText(&text);
    return text.str();
  }
  void TypeInSearchBox(const std::u16string& text) {
    ASSERT_TRUE(PWDriver(window_.As<IPWElement>()).Type(u"ToolbarArea/SearchCtrl/edit", text));
    client().Advance(1000);
    client().RunLoopsUntilIdle();
  }

  CKWComPtr<IGroupCollectionMgr> realMgr_;
};

TEST_F(GroupWndOnStoreTest, AShownItemAddedAgainKeepsOneRowThatItsRemovalTakes) {
  const DWORD bottom = StoreLink(kGroupA, 1001, u"oldest");
  const DWORD middle = StoreLink(kGroupA, 1002, u"middle");
  const DWORD top = StoreLink(kGroupA, 1003, u"newest");
  Open(kGroupA);
  ASSERT_EQ(Shown({bottom, middle, top}), std::vector<DWORD>({bottom, middle, top}));
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, GetGroupDataCenter()->GetItemData(bottom, &item));
  // The manager tells the window again of the item its bottom row shows.
  wnd_->AddItem(bottom, item, 0);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(Shown({bottom, middle, top}), std::vector<DWORD>({bottom, middle, top}));
  wnd_->RemoveItem(bottom);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(Shown({bottom, middle, top}), std::vector<DWORD>({middle, top}));
}

TEST_F(GroupWndOnStoreTest, AfterAGroupSwitchTheBoxTheSearchAndTheListHoldNoKeywordAndRetypingFilters) {
  const DWORD fooA = StoreLink(kGroupA, 1001, u"foo in a");
  const DWORD barA = StoreLink(kGroupA, 1002, u"bar in a");
  const DWORD fooB = StoreLink(kGroupB, 1003, u"foo in b");
  const DWORD bazB = StoreLink(kGroupB, 1004, u"baz in b");
  Open(kGroupA);
  TypeInSearchBox(u"foo");
  EXPECT_EQ(ListKeyword(), u"foo");
  EXPECT_EQ(Shown({fooA, barA}), std::vector<DWORD>({fooA}));

  Open(kGroupB);
  client().Advance(1000);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(SearchBoxText(), u"");
  EXPECT_EQ(ListKeyword(), u"");
  EXPECT_EQ(Shown({fooB, bazB}), std::vector<DWORD>({fooB, bazB}));

  TypeInSearchBox(u"foo");
  EXPECT_EQ(SearchBoxText(), u"foo");
  EXPECT_EQ(ListKeyword(), u"foo");
  EXPECT_EQ(Shown({fooB, bazB}), std::vector<DWORD>({fooB}));
}

TEST_F(GroupWndOnStoreTest, ALocalLoadTheManagerCouldNotStartIsAskedForAgain) {
  const DWORD a = StoreLink(kGroupA, 1001, u"first");
  const DWORD b = StoreLink(kGroupA, 1002, u"second");
  Open(kGroupA);
  ASSERT_EQ(Shown({a, b}), std::vector<DWORD>({a, b}));
  // The manager cannot be reached while the user picks the links.
  WithdrawManager();
  CKWComPtr<IKWData> change;
  Util::Data::CreateKWData(&change);
  change->SetDWord("dwSelCategory", kLinkCategory);
  CKWEventCenter::GetInstance()->Fire(Hwnd(), kUiCategoryChanged, 0, u"", change);
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(Shown({a, b}).empty());

  PublishManager();
  CKWComPtr<IKWListDataLoader> loader = ListLogic().As<IKWListDataLoader>();
  ASSERT_TRUE(loader);
  EXPECT_EQ(S_OK, loader->LoadLocal());
  client().RunLoopsUntilIdle();
  EXPECT_EQ(Shown({a, b}), std::vector<DWORD>({a, b}));
}

}  // namespace
