// The search box's logic: the typed keyword announced once typing pauses, Enter, the history in
// the drop-down with its clear entry, and the history kept across windows.
#include "tests/window/search_logic_fixture.h"

#include "client/pw/IPWWidgets.h"
#include "core/base/KWNamedEvents.h"

namespace {

constexpr DWORD kKeyEnter = 13;
constexpr DWORD kKeyBack = 8;

TEST_F(SearchLogicTest, TypingIsAnnouncedOnceTwoHundredMsAfterTheLastKey) {
  TypeText(u"  Foo ");
  client().Advance(199);
  EXPECT_TRUE(Keywords().empty());
  client().Advance(1);
  EXPECT_EQ(Keywords(), Words{"foo"});
  client().Advance(1000);
  EXPECT_EQ(Keywords(), Words{"foo"});
}

TEST_F(SearchLogicTest, EachChangeRestartsTheDelayAndBlanksAtTheEndsChangeNothing) {
  TypeText(u"ab");
  client().Advance(150);
  TypeText(u"c");
  client().Advance(150);
  EXPECT_TRUE(Keywords().empty());
  // A blank at the end leaves the keyword as it is: the running delay is not restarted.
  TypeText(u" ");
  client().Advance(50);
  EXPECT_EQ(Keywords(), Words{"abc"});
}

TEST_F(SearchLogicTest, ACharacterTypedAndDeletedWithinTheDelayAnnouncesTheOldKeywordOnce) {
  TypeText(u"ab");
  client().Advance(200);
  TypeText(u"x");
  client().Advance(100);
  PressKey(kKeyBack);
  client().Advance(199);
  EXPECT_EQ(Keywords(), Words{"ab"});
  client().Advance(1);
  EXPECT_EQ(Keywords(), (Words{"ab", "ab"}));
}

TEST_F(SearchLogicTest, EnterStoresTheTextAsTypedAndTheRunningDelayAnnouncesIt) {
  TypeText(u"Foo");
  PressKey(kKeyEnter);
  EXPECT_TRUE(Keywords().empty());
  client().Advance(200);
  EXPECT_EQ(Keywords(), Words{"foo"});
  PressKey(kKeyEnter);
  client().Advance(500);
  EXPECT_EQ(Keywords(), Words{"foo"});
  box_->ShowDropDown(FALSE);
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"Foo", "Clear history"}));
}

TEST_F(SearchLogicTest, EnterOnATextSetWithoutNoticeAnnouncesAtOnceAndCancelsTheDelay) {
  // The box holds a text that the logic never heard of.
  box_->SetText(u"Foo");
  MakeLogic();
  PressKey(kKeyEnter);
  EXPECT_EQ(Keywords(), Words{"foo"});
  client().Advance(1000);
  EXPECT_EQ(Keywords(), Words{"foo"});
}

TEST_F(SearchLogicTest, EnterOnAnEmptyOrBlankBoxChangesNothing) {
  for (const std::u16string text : {u"", u"   "}) {
    box_->SetText(text.c_str());
    PressKey(kKeyEnter);
    client().Advance(300);
    box_->ShowDropDown(FALSE);
    box_->ShowDropDown(TRUE);
    EXPECT_TRUE(EntryTexts().empty()) << KWToUtf8(text);
  }
  logic_ = nullptr;
  CloseWindow();
  EXPECT_TRUE(SavedRecords().empty());
}

TEST_F(SearchLogicTest, RecordsCompareCaseSensitivelyAndTheNewestComesFirst) {
  Confirm(u"Foo");
  Confirm(u"foo");
  Confirm(u"Foo");
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"foo", "Foo", "Clear history"}));
}

TEST_F(SearchLogicTest, TheDropDownShowsFourRecordsAndTheClearEntryAndTheSaveKeepsFive) {
  for (const char16_t* word : {u"one", u"two", u"three", u"four", u"five", u"six"}) Confirm(word);
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"six", "five", "four", "three", "Clear history"}));
  CKWComPtr<IKWData> clear;
  box_->GetItemAt(4, &clear);
  EXPECT_EQ(clear->GetString("strCursor"), CKWStringW(u"hand"));
  EXPECT_EQ(clear->GetDWord("dwTextColor"), 0xFF2786E4u);
  CloseWindow();
  EXPECT_EQ(SavedRecords(), (Words{"six", "five", "four", "three", "two"}));
}

TEST_F(SearchLogicTest, WithoutHistoryTheDropDownStaysClosed) {
  BOOL open = TRUE;
  EXPECT_TRUE(driver_->Click(u"SearchCtrl/edit"));
  box_->IsDroppedDown(&open);
  EXPECT_FALSE(open);
  // A limit of one leaves no room for records either.
  Confirm(u"Foo");
  logic_->SetMaxRecords(1);
  box_->ShowDropDown(TRUE);
  box_->IsDroppedDown(&open);
  EXPECT_FALSE(open);
}

TEST_F(SearchLogicTest, ChoosingTheClearEntryEmptiesTheHistoryTheListAndTheBox) {
  Confirm(u"Foo");
  box_->SetText(u"bar");
  ASSERT_TRUE(driver_->Click(u"SearchCtrl/edit"));
  ASSERT_EQ(EntryTexts().size(), 2u);
  ASSERT_EQ(S_OK, driver_->FindAs<IPWPopupList>(u"SearchCtrl/ComboBoxList")->ChooseListItem(1));
  BOOL open = TRUE;
  box_->IsDroppedDown(&open);
  EXPECT_FALSE(open);
  EXPECT_TRUE(EntryTexts().empty());
  CKWStringW text;
  box_->GetText(&text);
  EXPECT_TRUE(text.IsEmpty());
  CloseWindow();
  EXPECT_TRUE(SavedRecords().empty());
}

TEST_F(SearchLogicTest, ChoosingARecordPutsItInTheBoxAndAnnouncesItsKeywordOnce) {
  Confirm(u"Foo");
  Confirm(u"Bar");
  client().Advance(300);
  log_->entries.clear();
  ASSERT_TRUE(driver_->Click(u"SearchCtrl/edit"));
  ASSERT_EQ(S_OK, driver_->FindAs<IPWPopupList>(u"SearchCtrl/ComboBoxList")->ChooseListItem(1));
  // The chosen text reaches the box first: the keyword is current then, and the delay announces it.
  client().Advance(200);
  EXPECT_EQ(Keywords(), Words{"foo"});
  client().Advance(1000);
  EXPECT_EQ(Keywords(), Words{"foo"});
  CKWStringW text;
  box_->GetText(&text);
  EXPECT_EQ(text, CKWStringW(u"Foo"));
}

TEST_F(SearchLogicTest, TheHistorySurvivesClosingAndReopeningTheWindow) {
  Confirm(u"Foo");
  Confirm(u"Bar");
  CloseWindow();
  OpenWindow();
  MakeLogic();
  box_->ShowDropDown(TRUE);
  EXPECT_EQ(EntryTexts(), (Words{"Bar", "Foo", "Clear history"}));
}

// Both windows search with their own logic: each saves its own history when its own window goes,
// and a window that closes does not save the other's.
TEST_F(SearchLogicTest, EachWindowSavesItsOwnHistoryOnItsOwnClose) {
  Confirm(u"personal");
  CKWComPtr<IPWWindow> other;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &other), S_OK);
  CKWComPtr<IKWComboSearchCtrl> otherBox;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWComboSearchCtrl), &otherBox), S_OK);
  otherBox->OnCreate(nullptr, nullptr);
  other.As<IPWFrame>()->AddChild(otherBox);
  CKWComPtr<IKWSearchLogic> otherLogic;
  ASSERT_TRUE(CoreCreateObject(KW_IID(IKWSearchLogic), &otherLogic));
  otherLogic->SetMaxRecords(5);
  otherLogic->SetSearchCtrl(otherBox);
  otherBox->SetText(u"group");
  PWEventArgs enter;
  enter.id = kPWEventKeyDown;
  enter.key = kKeyEnter;
  CKWComPtr<IPWElement> otherEdit;
  otherBox->FindChild(u"edit", &otherEdit);
  otherEdit.As<IPWFrame>()->RaiseEvent(&enter);
  PWEventArgs release;
  release.id = kPWEventKeyUp;
  release.key = kKeyEnter;
  otherEdit.As<IPWFrame>()->RaiseEvent(&release);

  // The personal window closes and tells the collection's listeners so.
  CloseWindow();
  FireTrovaryEvent(u"CloseTrovaryWnd()", [](ITrovaryEvents* l) { l->CloseTrovaryWnd(); });
  EXPECT_EQ(SavedRecords(), Words{"personal"});
  other.As<IPWFrame>()->Destroy();
  EXPECT_EQ(SavedRecords(), Words{"group"});
}

}  // namespace
