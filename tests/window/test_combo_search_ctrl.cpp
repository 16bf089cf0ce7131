// The search box control: its button between the drop-down and the eraser, the drop-down that
// asks its owner first, Enter and the arrows, removal that a listener can refuse, and choosing.
#include "tests/window/combo_search_fixture.h"

#include "client/pw/IPWWidgets.h"

namespace {

// These codes go to PressKey and are compared with the key values the event log records, so both
// sides must use the same numbering.
constexpr DWORD kKeyEnter = 13;
constexpr DWORD kKeyEsc = 27;
constexpr DWORD kKeyDown = 40;

// One log listens to the fixture's box for the whole test. Tests count its events by id, compare
// the full id list when nothing else may have happened, or read the keys in order.
class ComboSearchCtrlTest : public SearchWindowFixture {
 protected:
  void SetUp() override {
    SearchWindowFixture::SetUp();
    CKWObject<CBoxEventLog>* events = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CBoxEventLog>::Create(&events));
    events_.Attach(events);
    CKWComPtr<IPWElementEvents> source = box_.As<IPWElementEvents>();
    ASSERT_TRUE(source);
    // The loop relies on the event ids being consecutive, with kComboSearchTextChanged lowest and
    // kComboSearchDropDown highest. An id outside that range would not reach the log.
    for (DWORD id = kComboSearchTextChanged; id <= kComboSearchDropDown; ++id) source->AdviseEvent(id, events_.get());
  }
  void TearDown() override {
    // SetUp can stop at a failed assertion and TearDown still runs, so the box may be missing
    // here. The log is unsubscribed before it is released.
    if (box_) box_.As<IPWElementEvents>()->UnadviseAllEvents(events_.get());
    events_ = nullptr;
    SearchWindowFixture::TearDown();
  }
  // Returns the very item that was added, so a test can later remove it or attach more data to it.
  CKWComPtr<IKWData> AddEntry(const char16_t* text) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetString("strText", text);
    box_->AddItem(item);
    return item;
  }
  bool Open() const {
    BOOL open = FALSE;
    box_->IsDroppedDown(&open);
    return open != FALSE;
  }
  CKWStringW Text() const {
    CKWStringW text;
    box_->GetText(&text);
    return text;
  }
  DWORD Mode() const {
    DWORD mode = 99;
    box_->GetButtonMode(&mode);
    return mode;
  }
  CKWComPtr<CBoxEventLog> events_;
};

TEST_F(ComboSearchCtrlTest, TheButtonErasesOnceTheBoxHoldsText) {
  EXPECT_EQ(Mode(), kComboButtonDropDown);
  TypeText(u"a");
  EXPECT_EQ(Mode(), kComboButtonErase);
  EXPECT_EQ(events_->Count(kComboSearchTextChanged), 1u);
  ASSERT_TRUE(driver_->Click(u"SearchCtrl/SearchButton"));
  EXPECT_TRUE(Text().IsEmpty());
  EXPECT_EQ(Mode(), kComboButtonDropDown);
}

TEST_F(ComboSearchCtrlTest, AClickIntoTheTextAsksTheOwnerAndAnEmptyListStaysClosed) {
  ASSERT_TRUE(driver_->Click(u"SearchCtrl/edit"));
  // The owner is asked even though the list is empty. The same click opens the list once it has an
  // entry.
  EXPECT_EQ(events_->Count(kComboSearchDropDown), 1u);
  EXPECT_FALSE(Open());
  AddEntry(u"one");
  ASSERT_TRUE(driver_->Click(u"SearchCtrl/edit"));
  EXPECT_TRUE(Open());
  EXPECT_TRUE(driver_->IsVisible(u"SearchCtrl/ComboBoxList"));
}

TEST_F(ComboSearchCtrlTest, EnterOpensTheClosedListAndChoosesInTheOpenOne) {
  AddEntry(u"one");
  AddEntry(u"two");
  PressKey(kKeyEnter);
  EXPECT_TRUE(Open());
  // The first Enter opened the list without choosing, so the two Downs go from no highlight to
  // "one" and then "two".
  PressKey(kKeyDown);
  PressKey(kKeyDown);
  PressKey(kKeyEnter);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Text(), CKWStringW(u"two"));
  EXPECT_EQ(events_->Count(kComboSearchItemChosen), 1u);
  EXPECT_EQ(events_->keys, (std::vector<DWORD>{kKeyEnter, kKeyDown, kKeyDown, kKeyEnter}));
}

TEST_F(ComboSearchCtrlTest, EscOnlyReportsTheKey) {
  AddEntry(u"one");
  PressKey(kKeyEsc);
  // Comparing the whole list also shows that adding the entry raised no subscribed event.
  EXPECT_EQ(events_->ids, std::vector<DWORD>{kComboSearchKey});
  EXPECT_EQ(events_->keys, std::vector<DWORD>{kKeyEsc});
}

TEST_F(ComboSearchCtrlTest, AListenerCanKeepAnItemFromBeingRemoved) {
  CKWComPtr<IKWData> one = AddEntry(u"one");
  events_->cancelRemoval = true;
  // S_FALSE is a success code, so a SUCCEEDED check could not tell a refusal from a removal.
  EXPECT_EQ(S_FALSE, box_->RemoveItem(one));
  DWORD count = 0;
  box_->GetItemCount(&count);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(events_->Count(kComboSearchItemRemoved), 0u);
  events_->cancelRemoval = false;
  EXPECT_EQ(S_OK, box_->RemoveItem(one));
  box_->GetItemCount(&count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(events_->Count(kComboSearchItemRemoved), 1u);
}

TEST_F(ComboSearchCtrlTest, SelectingByTextOrIndexThatNoEntryHasFailsAndChangesNothing) {
  AddEntry(u"one");
  box_->SetText(u"typed");
  // Drops whatever SetText logged, so the later check sees the failed selections alone.
  events_->ids.clear();
  EXPECT_EQ(E_FAIL, box_->SelectByText(u"none"));
  EXPECT_EQ(E_FAIL, box_->SelectByIndex(3));
  EXPECT_EQ(Text(), CKWStringW(u"typed"));
  EXPECT_TRUE(events_->ids.empty());
  EXPECT_EQ(S_OK, box_->SelectByText(u"one"));
  EXPECT_EQ(Text(), CKWStringW(u"one"));
}

TEST_F(ComboSearchCtrlTest, AnEntryMarkedNotInEditLeavesTheTextAlone) {
  CKWComPtr<IKWData> clear = AddEntry(u"Clear");
  CKWComPtr<IKWData> user;
  Util::Data::CreateKWData(&user);
  user->SetBool("bNotInEdit", true);
  // The mark sits in nested user data and is attached after the entry was added, so the box must
  // find it when the entry is chosen.
  clear->SetData("infUserData", user);
  box_->SetText(u"typed");
  EXPECT_EQ(S_OK, box_->SelectByIndex(0));
  EXPECT_EQ(Text(), CKWStringW(u"typed"));
  // The choice is still reported, so an owner can act on an entry that leaves the text as typed.
  EXPECT_EQ(events_->Count(kComboSearchItemChosen), 1u);
}

}  // namespace
