// The profile area over the real chain: the header control built from its skin part in a window,
// the base profile logic following the window's events, and the personal and group logics'
// delete button clicked as a user would.
#include <gtest/gtest.h>

#include "core/codes/ItemTypes.h"
#include "items/base/UiEventIds.h"
#include "tests/window/profile_fixture.h"

namespace {

// Checks the profile header first by itself and then behind its logic. The first tests set source
// and time on the control directly and read its text elements; the later ones send window events
// with Fire and look at what the logic did to the control. The logic keeps the id of the shown
// item, so a row click sets up what later notices and delete clicks act on. In the group window
// the user's right also decides, both when a row is shown and when the button is clicked.
TEST_F(ProfileAreaTest, TheHeaderShowsAnAddressAsALinkAndOtherTextPlainAndAnEmptyTimeForNone) {
  const struct {
    const char16_t* text;
    BOOL url;
  } kCases[] = {{u"https://pages.example/a", TRUE}, {u"abc", FALSE}};
  for (const auto& c : kCases) {
    ASSERT_EQ(ctrl_->SetSource(c.text, c.url), S_OK);
    bool linkShown = false, plainShown = false;
    const CKWStringW link = StaticText(u"collectionSourceLink", &linkShown);
    const CKWStringW plain = StaticText(u"collectionSourceNormal", &plainShown);
    // Exactly one of the two elements may be visible, whichever the flag selects.
    EXPECT_EQ(linkShown, c.url != FALSE);
    EXPECT_EQ(plainShown, c.url == FALSE);
    EXPECT_EQ((c.url ? link : plain).str(), c.text);
  }
  ASSERT_EQ(ctrl_->SetTime(0xFFFFFFFFu), S_OK);
  EXPECT_TRUE(StaticText(u"collectionTime").IsEmpty());
  ASSERT_EQ(ctrl_->SetTime(1700000000u), S_OK);
  // A search from the end limited to position 0 can match only at the start, so this tests the
  // prefix and leaves the date text open.
  EXPECT_EQ(StaticText(u"collectionTime").str().rfind(u"Collected ", 0), 0u);
}

TEST_F(ProfileAreaTest, ClickingTheSourceLinkOpensOnlyAWebAddress) {
  const struct {
    const char16_t* text;
    bool opened;
  } kCases[] = {
      {u"https://pages.example/a", true},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"see https://pages.example/a", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // The flag is TRUE even for texts that are no web address, so the link can be clicked in each
    // case and the refusal has to come from the click itself.
    ctrl_->SetSource(c.text, TRUE);
    ASSERT_TRUE(driver_->Click(u"collectionSourceLink"));
    // Taking the list also empties it; otherwise the second case would still see the address
    // opened by the first.
    const std::vector<Util::URL::OpenedUrl> opened = Util::URL::TakeOpenedUrls();
    ASSERT_EQ(opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(opened[0].url.str(), c.text);
    }
  }
}

TEST_F(ProfileAreaTest, ARowClickShowsTheSourceAndOnlyChangesOfTheShownItemRefreshIt) {
  MakeLogic(CLSID_KWCollectProfileLogic);
  const struct {
    int chatType;
    const char16_t* shown;
  } kSources[] = {{2, u"Group Friends"}, {3, u"Discussion Friends"}, {0, u"Friends"}};
  DWORD id = 10;
  for (const auto& c : kSources) {
    // Each case needs an id of its own, 11 to 13, because a click on the row already shown is
    // ignored.
    ++id;
    Fire(kUiRowClickedBefore, id, u"cid", Item(id, u"Friends", c.chatType));
    EXPECT_EQ(StaticText(u"collectionSourceNormal").str(), c.shown);
  }
  DWORD shown = 0;
  logic_->GetItemId(&shown);
  EXPECT_EQ(shown, id);
  // The same row again, a kind-2 notice and another item's notice change nothing.
  Fire(kUiRowClickedBefore, id, u"cid", Item(id, u"other"));
  Fire(kUiItemRequestKind2, id, u"cid", Item(id, u"other"));
  Fire(kUiItemRequestKind3, id + 1, u"cid", Item(id + 1, u"other"));
  EXPECT_EQ(StaticText(u"collectionSourceNormal").str(), u"Friends");
  // The right kind of notice for the shown id does refresh, and since the new text is an address
  // the header changes from plain text to the link.
  Fire(kUiItemRequestKind3, id, u"cid", Item(id, u"https://pages.example/b"));
  bool linkShown = false;
  EXPECT_EQ(StaticText(u"collectionSourceLink", &linkShown).str(), u"https://pages.example/b");
  EXPECT_TRUE(linkShown);
  // A cleared list hides the header until the next row click.
  Fire(kUiListCleared, 0, u"", nullptr);
  BOOL hidden = FALSE;
  ctrl_->IsHidden(&hidden);
  EXPECT_TRUE(hidden);
  logic_->GetItemId(&shown);
  // With the id back at 0, the next row click counts as a new item and shows the header again.
  EXPECT_EQ(shown, 0u);
  Fire(kUiRowClickedBefore, 30, u"cid30", Item(30, u"x"));
  ctrl_->IsHidden(&hidden);
  EXPECT_FALSE(hidden);
}

TEST_F(ProfileAreaTest, ThePersonalDeleteButtonAsksTheWindowToDeleteTheShownItem) {
  MakeLogic(CLSID_KWCollectProfileLogic);
  CKWComPtr<IKWEventHandler> logRef;
  KWCreateObject<WindowEventLog>(&logRef);
  // Subscribed under the window's key before the click, so the log receives the delete request
  // sent to that window.
  CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logRef);
  Fire(kUiRowClickedBefore, 21, u"cid21", Item(21, u"x"));
  ASSERT_TRUE(driver_->Click(u"CollectionBtn"));
  // The cast holds because the object was created as a WindowEventLog above.
  const auto* log = static_cast<WindowEventLog*>(logRef.get());
  size_t deletes = 0;
  for (const auto& e : log->events)
    if (e.id == kUiDeleteSelected) {
      ++deletes;
      EXPECT_EQ(e.p2, 21u);
    }
  EXPECT_EQ(deletes, 1u);
  EXPECT_EQ(Reports(u"0x80039FD"), 1u);
}

TEST_F(GroupProfileTest, TheDeleteButtonShowsOnlyForItemsTheUserMayDelete) {
  DWORD group = 0;
  logic_.As<IKWGroupProfileLogic>()->GetGroupID(&group);
  EXPECT_EQ(group, kGroupCode);
  // No row has been clicked yet, so there is no item to delete.
  EXPECT_FALSE(ButtonShown());
  Fire(kUiRowClickedBefore, 31, u"c31", GroupItem(31, kOtherMember));
  EXPECT_FALSE(ButtonShown());
  Fire(kUiRowClickedBefore, 32, u"c32", GroupItem(32, KWTestClient::kSelfUin));
  EXPECT_TRUE(ButtonShown());
  ASSERT_TRUE(driver_->Click(u"CollectionBtn"));
  ASSERT_EQ(mgr_->Named("DeleteItem").size(), 1u);
  // The first value is the id of the item shown last, 32, not the earlier 31.
  EXPECT_EQ(mgr_->Named("DeleteItem")[0].values, (std::vector<DWORD>{32, 0}));
  EXPECT_EQ(Reports(u"0x80039FD"), 1u);
  SetRights(true);
  // Item 32 is shown at this point, so the click on 31 is a change and the new right is applied.
  Fire(kUiRowClickedBefore, 31, u"c31", GroupItem(31, kOtherMember));
  EXPECT_TRUE(ButtonShown());
}

TEST_F(GroupProfileTest, TheDeleteButtonChecksTheRightAgainWhenClicked) {
  SetRights(true);
  Fire(kUiRowClickedBefore, 41, u"c41", GroupItem(41, kOtherMember));
  ASSERT_TRUE(ButtonShown());
  // The right is withdrawn with no new row click, so the button is still there to be clicked and
  // only the check in its handler can stop the deletion. Neither a delete nor a report may follow.
  SetRights(false);
  ASSERT_TRUE(driver_->Click(u"CollectionBtn"));
  EXPECT_TRUE(mgr_->Named("DeleteItem").empty());
  EXPECT_EQ(Reports(u"0x80039FD"), 0u);
}

TEST_F(GroupProfileTest, AGroupSwitchIsFollowedForTheRightCheck) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("dwNewGroupID", 77);
  // The new group travels in the data under dwNewGroupID; the item id is left at 0.
  Fire(kUiGroupChanged, 0, u"", data);
  DWORD group = 0;
  logic_.As<IKWGroupProfileLogic>()->GetGroupID(&group);
  EXPECT_EQ(group, 77u);
  // A group-window logic refuses a missing window data tree.
  CKWComPtr<IKWProfileLogic> other;
  client().Core()->CreateObject(CLSID_KWGroupProfileLogic, KW_IID(IKWProfileLogic), reinterpret_cast<void**>(&other));
  // The control passed is a valid one, so the failure comes from the null data tree.
  EXPECT_EQ(other->SetCtrl(ctrl_.As<IPWFrame>(), nullptr), E_FAIL);
}

}  // namespace
