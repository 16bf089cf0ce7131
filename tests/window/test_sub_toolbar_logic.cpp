// The sub-toolbars of both windows: their category entries, the chosen category announced with
// the one shown before, selection on request, and the combo following the list's filter.
#include "tests/window/sub_toolbar_fixture.h"

namespace {

TEST_F(SubToolbarLogicTest, EachWindowOffersItsOwnEntriesWithTheFirstSelectedAndNothingAnnounced) {
  RecordingTrovaryMgr mgr;
  Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
  // The order matters as much as the values: other tests choose by position, where 1 is 256 and 2
  // is 4.
  EXPECT_EQ(Entries(), (Values{0, 256, 4, 16, 32, 512, 1024, 4096, 2048}));
  EXPECT_EQ(Selected(), 0u);
  EXPECT_TRUE(log_->Of(17).empty());
  CKWComPtr<IKWData> first;
  combo_->GetItemAt(0, &first);
  EXPECT_EQ(first->GetString("strText"), CKWStringW(u"All"));
  // Both logics fill the same combo, so the first one goes and its entries are cleared before the
  // group's logic is made.
  logic_ = nullptr;
  combo_->ClearList();
  MakeGroup(7);
  EXPECT_EQ(Entries(), (Values{0, 256, 4, 16}));
  EXPECT_TRUE(log_->Of(17).empty());
  DWORD group = 0;
  logic_->GetGroupID(&group);
  EXPECT_EQ(group, 7u);
}

TEST_F(SubToolbarLogicTest, ChoosingPicturesWhileAllItemsShowAnnouncesTheChangeFromZeroTo256) {
  RecordingTrovaryMgr mgr;
  // The old category of an announcement is read from the manager, so it has to be set before the
  // choice.
  mgr.SetSelectedCategory(0);
  Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
  ASSERT_TRUE(driver_->Click(u"SubToolbarArea/CategoryCombo/edit"));
  ASSERT_EQ(S_OK, driver_->FindAs<IPWPopupList>(u"SubToolbarArea/CategoryCombo/ComboBoxList")->ChooseListItem(1));
  EXPECT_EQ(Changes(), (std::vector<std::pair<DWORD, DWORD>>{{0, 256}}));
  CKWStringW text;
  combo_->GetText(&text);
  EXPECT_EQ(text, CKWStringW(u"Pictures"));
}

TEST_F(SubToolbarLogicTest, TheGroupWindowReadsTheOldCategoryFromTheGroupManager) {
  groupMgr_->SetCurrentCategory(16);
  MakeGroup(7);
  // The entry at 0 gives the new value 0. The old value 16 is known to the group manager alone,
  // which proves that it is not taken from the combo.
  combo_->SelectByIndex(0);
  EXPECT_EQ(Changes(), (std::vector<std::pair<DWORD, DWORD>>{{16, 0}}));
}

TEST_F(SubToolbarLogicTest, AnOldCategoryThatCannotBeReadIs128) {
  // No RecordingTrovaryMgr exists in this test, so there is nobody to ask for the old category and
  // 128 takes its place.
  Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
  combo_->SelectByIndex(2);
  EXPECT_EQ(Changes(), (std::vector<std::pair<DWORD, DWORD>>{{128, 4}}));
}

TEST_F(SubToolbarLogicTest, ACategoryWithoutAnEntryChangesNothing) {
  struct Case {
    bool group;
    DWORD category;
    // The personal window asked by another module rather than by a new note.
    bool request = false;
  };
  // 8 is in neither window's list, while 32 and 1024 are entries of the personal window only. The
  // group cases thus show that each window goes by its own list.
  for (const Case c : {Case{false, 8}, Case{false, 8, true}, Case{true, 32}, Case{true, 1024}}) {
    logic_ = nullptr;
    combo_->ClearList();
    log_->entries.clear();
    if (c.group) {
      MakeGroup(7);
      FireEvent<IGroupCollectionEvents>(u"SelectCollectionCategory", [&](IGroupCollectionEvents* l) { l->SelectCollectionCategory(c.category); });
    } else if (c.request) {
      Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
      FireTrovaryEvent(u"SelectCollectionCategory", [&](ITrovaryEvents* l) { l->SelectCollectionCategory(c.category); });
    } else {
      Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
      CKWComPtr<IKWData> note;
      Util::Data::CreateKWData(&note);
      // The new note's category comes in as dwCategory of message 24; the other two ways in are
      // the events of the personal and of the group window.
      note->SetDWord("dwCategory", c.category);
      Send(24, note);
    }
    EXPECT_EQ(Selected(), 0u) << c.category;
    EXPECT_TRUE(log_->Of(17).empty()) << c.category;
  }
}

TEST_F(SubToolbarLogicTest, ANewNoteAnotherModuleOrTheGroupManagerSelectsTheirCategory) {
  RecordingTrovaryMgr mgr;
  Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
  CKWComPtr<IKWData> note;
  Util::Data::CreateKWData(&note);
  note->SetDWord("dwCategory", 1024);
  Send(24, note);
  EXPECT_EQ(Selected(), 1024u);
  // Unlike the selection made when the window opens, one made on request is announced, once for
  // each request.
  EXPECT_EQ(log_->Of(17).size(), 1u);
  // Another client module asks the personal window for pictures.
  FireTrovaryEvent(u"SelectCollectionCategory", [](ITrovaryEvents* l) { l->SelectCollectionCategory(256); });
  EXPECT_EQ(Selected(), 256u);
  EXPECT_EQ(log_->Of(17).size(), 2u);
  logic_ = nullptr;
  combo_->ClearList();
  MakeGroup(7);
  FireEvent<IGroupCollectionEvents>(u"SelectCollectionCategory", [](IGroupCollectionEvents* l) { l->SelectCollectionCategory(256); });
  EXPECT_EQ(Selected(), 256u);
}

TEST_F(SubToolbarLogicTest, TheComboReturnsToAllItemsOnlyForTheRichTextFilterOfCategoryTwo) {
  struct Case {
    DWORD itemType;
    DWORD category;
    DWORD selected;
  };
  Make(CKWCollectSubToolbarLogic::kCLSID, nullptr);
  // Each case starts from the entry at 1, category 256. The pair 5 and 2 resets the combo to 0;
  // the other cases change one of the two numbers and must leave 256 selected.
  for (const Case c : {Case{5, 2, 0}, Case{5, 3, 256}, Case{4, 2, 256}}) {
    combo_->SelectByIndex(1);
    CKWComPtr<IKWData> filter;
    Util::Data::CreateKWData(&filter);
    filter->SetDWord("dwItemType", c.itemType);
    filter->SetDWord("dwCategory", c.category);
    Send(18, filter);
    EXPECT_EQ(Selected(), c.selected) << c.itemType << " " << c.category;
  }
}

TEST_F(SubToolbarLogicTest, TheGroupFollowsAGroupChangeAndNeedsTheWindowsData) {
  MakeGroup(7);
  CKWComPtr<IKWData> change;
  Util::Data::CreateKWData(&change);
  change->SetDWord("dwNewGroupID", 9);
  // The change has to replace the 7 given when the logic was made, since GetGroupID is asked
  // afterwards and must answer 9.
  Send(39, change);
  DWORD group = 0;
  logic_->GetGroupID(&group);
  EXPECT_EQ(group, 9u);
  CKWComPtr<IKWSubToolbarLogic> bare;
  // Both windows' logics share the interface IKWSubToolbarLogic, so the class id has to say which
  // one is wanted.
  ASSERT_TRUE(CoreCreateObject(CKWGroupSubToolbarLogic::kCLSID, KW_IID(IKWSubToolbarLogic), reinterpret_cast<void**>(&bare)));
  // The area is valid here, so the refusal is due to the null data alone.
  EXPECT_EQ(E_FAIL, bare->Init(area_, nullptr));
}

}  // namespace
