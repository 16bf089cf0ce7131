// The search box under the user's hands: the pointer over its button, its text area and its
// list, the wheel over the open list, the focus, the keys that move the highlight and choose
// it, and the message sinks that see its keys first.
#include "tests/window/combo_search_fixture.h"

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"

namespace {

// A message sink of a box's event source: it records what reaches it and may keep one key from
// the box.
class CMessageLog : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  struct Message {
    DWORD elementId, id, key;
    int32_t wheel;
  };
  // Records the message before deciding whether to keep it, so a kept key still shows up in the
  // log. Setting handled is what stops the box from acting on it, and a key release is recorded
  // but not kept.
  HRESULT OnMessage(DWORD elementId, PWEventArgs* message, DWORD, DWORD, DWORD) override {
    messages.push_back({elementId, message->id, message->key, message->wheel});
    if (message->id == kPWEventKeyDown && message->key == keep) message->handled = TRUE;
    return S_OK;
  }
  // Copies the matching messages in order of arrival, so the result stays valid when the log grows
  // or is cleared.
  std::vector<Message> Of(DWORD id) const {
    std::vector<Message> found;
    for (const Message& m : messages)
      if (m.id == id) found.push_back(m);
    return found;
  }
  std::vector<Message> messages;
  // The key whose press is marked handled. The tests send no key 0, so 0 lets each of their keys
  // through.
  DWORD keep = 0;
};

// Both logs are created in SetUp but hear nothing until MakeBox attaches them to a new skin box,
// so each test calls MakeBox first. The inherited box_ serves as another place to put the focus.
class ComboSearchInputTest : public ComboSearchBoxFixture {
 protected:
  void SetUp() override {
    ComboSearchBoxFixture::SetUp();
    ASSERT_EQ(S_OK, KWCreateObject<CBoxEventLog>(&events_));
    ASSERT_EQ(S_OK, KWCreateObject<CMessageLog>(&messages_));
  }
  void TearDown() override {
    events_ = nullptr;
    messages_ = nullptr;
    ComboSearchBoxFixture::TearDown();
  }
  // A search box whose button shows a 16-pixel image at its right end.
  void MakeBox(const char16_t* style) {
    const std::u16string image = WritePicture("button.png", 16, 16);
    MakeSkinBox({{"style", style},
                 {"itemHeight", u"20"},
                 {"buttonNormalDraw", image},
                 {"buttonEditNormalDraw", image}});
    events_->Watch(skinBox_);
    skinBox_.As<IPWEventSource>()->AdviseMessageSink(messages_.get());
  }
  // Hands one event straight to the named frame, aimed at its centre: a 16 by 16 frame gets the
  // point (8, 8). This lets a test send a press without its release, or release over a different
  // part. Returns false if the frame is missing or refuses the event.
  bool Raise(const std::u16string& path, DWORD id) {
    PWEventArgs args;
    args.id = id;
    CKWComPtr<IPWFrame> frame = driver_->FindFrame(path);
    PWSize size{};
    if (frame) frame->GetSize(&size);
    args.pt = {size.cx / 2, size.cy / 2};
    return frame && SUCCEEDED(frame->RaiseEvent(&args));
  }
  // A point of the window's client area inside the box's part.
  PWPoint WindowPointIn(const std::u16string& path) const {
    // Both rectangles are in screen coordinates, so subtracting the window's corner gives a client
    // point. With the window's left at 100 and a part at 110 that is 16 wide, x is 110 - 100 + 8 =
    // 18.
    PWRect part = ScreenRectOf(path);
    PWRect window = ScreenRectOf(u"");
    return {part.left - window.left + part.Width() / 2, part.top - window.top + part.Height() / 2};
  }
  CKWComPtr<CBoxEventLog> events_;
  CKWComPtr<CMessageLog> messages_;
};

TEST_F(ComboSearchInputTest, InTheSearchStyleOnlyTheButtonLightsAndPresses) {
  MakeBox(u"0");
  ASSERT_TRUE(driver_->Hover(u"SkinBox/edit"));
  // The text area belongs to the box but does not light it in style 0.
  EXPECT_EQ(BoxState(skinBox_), kComboStateNormal);
  ASSERT_TRUE(driver_->Hover(u"SkinBox/SearchButton"));
  EXPECT_EQ(BoxState(skinBox_), kComboStateHighlight);
  ASSERT_TRUE(Raise(u"SkinBox/SearchButton", kPWEventMouseDown));
  EXPECT_EQ(BoxState(skinBox_), kComboStatePushed);
  ASSERT_TRUE(Raise(u"SkinBox/SearchButton", kPWEventMouseUp));
  // A release returns the box to normal, not to highlight, although the last hover was over the
  // button.
  EXPECT_EQ(BoxState(skinBox_), kComboStateNormal);
  // The pointer moving onto the button and off it again.
  ASSERT_TRUE(driver_->MoveMouseTo(WindowPointIn(u"SkinBox/SearchButton")));
  // These moves go in through the window, so they also check that the window finds the part under
  // the pointer, which Hover and Raise on a named part do not show.
  EXPECT_EQ(BoxState(skinBox_), kComboStateHighlight);
  ASSERT_TRUE(driver_->MoveMouseTo(WindowPointIn(u"SkinBox/edit")));
  EXPECT_EQ(BoxState(skinBox_), kComboStateNormal);
  EXPECT_EQ(events_->Count(kComboSearchDropDown), 0u);
}

TEST_F(ComboSearchInputTest, ReleasingThePressedButtonEmptiesTheBoxAndAReleaseElsewhereDoesNot) {
  MakeBox(u"0");
  driver_->Type(u"SkinBox/edit", u"abc");
  ASSERT_TRUE(driver_->Hover(u"SkinBox/SearchButton"));
  ASSERT_TRUE(Raise(u"SkinBox/SearchButton", kPWEventMouseDown));
  // Released over the text: the press comes to nothing.
  ASSERT_TRUE(Raise(u"SkinBox/edit", kPWEventMouseUp));
  EXPECT_EQ(BoxState(skinBox_), kComboStateNormal);
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"abc"));
  // Here both the press and the release land on the button, which is what erases the text.
  ASSERT_TRUE(driver_->Click(u"SkinBox/SearchButton"));
  EXPECT_TRUE(BoxText(skinBox_).IsEmpty());
  DWORD mode = 9;
  skinBox_->GetButtonMode(&mode);
  // With the text gone the button changes from erasing back to the drop-down mode.
  EXPECT_EQ(mode, kComboButtonDropDown);
  // Pressing the arrow of the empty box opens nothing: the text area does.
  AddEntryTo(skinBox_, u"one");
  ASSERT_TRUE(driver_->Click(u"SkinBox/SearchButton"));
  EXPECT_FALSE(BoxIsOpen(skinBox_));
  ASSERT_TRUE(driver_->Click(u"SkinBox/edit"));
  EXPECT_TRUE(BoxIsOpen(skinBox_));
}

TEST_F(ComboSearchInputTest, InTheWholeBoxStylesThePointerLightsAndPressesTheWholeBox) {
  for (const char16_t* style : {u"1", u"2"}) {
    skinBox_ = nullptr;
    // The log is shared by both rounds, so the ids of style 1 must go before style 2 counts its
    // own.
    events_->ids.clear();
    MakeBox(style);
    AddEntryTo(skinBox_, u"one");
    driver_->Type(u"SkinBox/edit", u"abc");
    ASSERT_TRUE(driver_->Hover(u"SkinBox/edit"));
    EXPECT_EQ(BoxState(skinBox_), kComboStateHighlight) << KWToUtf8(style);
    ASSERT_TRUE(Raise(u"SkinBox/edit", kPWEventMouseDown));
    EXPECT_EQ(BoxState(skinBox_), kComboStatePushed) << KWToUtf8(style);
    // A press into the text opens no list in these styles; its release empties the box.
    ASSERT_TRUE(Raise(u"SkinBox/edit", kPWEventMouseUp));
    EXPECT_EQ(BoxState(skinBox_), kComboStateNormal) << KWToUtf8(style);
    // In style 0 a release over the text keeps it; here the whole box acts as the button, so the
    // same release erases it.
    EXPECT_TRUE(BoxText(skinBox_).IsEmpty()) << KWToUtf8(style);
    EXPECT_EQ(events_->Count(kComboSearchDropDown), 0u) << KWToUtf8(style);
    ASSERT_TRUE(driver_->Hover(u"SkinBox/edit"));
    ASSERT_TRUE(Raise(u"SkinBox/edit", kPWEventMouseLeave));
    EXPECT_EQ(BoxState(skinBox_), kComboStateNormal) << KWToUtf8(style);
    // Removes this round's box before the next one is made under the same SkinBox path.
    skinBox_.As<IPWFrame>()->Destroy();
  }
}

TEST_F(ComboSearchInputTest, ThePointerOverTheOpenListLightsTheBoxOnlyOverTheBoxAndAPressPushesIt) {
  MakeBox(u"0");
  AddEntryTo(skinBox_, u"one");
  ASSERT_TRUE(driver_->Click(u"SkinBox/edit"));
  ASSERT_TRUE(BoxIsOpen(skinBox_));
  // Sets the highlight by hand, so that the normal state checked next must come from the pointer
  // moving over the list.
  skinBox_->SetState(kComboStateHighlight);
  // The list lies below the box: the pointer over it is off the box.
  ASSERT_TRUE(driver_->Hover(u"SkinBox/ComboBoxList"));
  EXPECT_EQ(BoxState(skinBox_), kComboStateNormal);
  PWEventArgs over;
  over.id = kPWEventMouseMove;
  // The point is in the list's own coordinates: y = -10 is ten pixels above its top edge, which
  // falls inside the box. The move is still delivered to the open list, so the list's handling has
  // to tell the box.
  over.pt = {5, -10};
  driver_->FindFrame(u"SkinBox/ComboBoxList")->RaiseEvent(&over);
  EXPECT_EQ(BoxState(skinBox_), kComboStateHighlight);
  // The press is raised at the centre of the list, yet it is the box that goes to the pushed
  // state.
  ASSERT_TRUE(Raise(u"SkinBox/ComboBoxList", kPWEventMouseDown));
  EXPECT_EQ(BoxState(skinBox_), kComboStatePushed);
}

TEST_F(ComboSearchInputTest, TheWheelGoesToTheOpenListOfTheBoxWithTheFocus) {
  MakeBox(u"0");
  AddEntryTo(skinBox_, u"one");
  CKWComPtr<CMessageLog> list;
  ASSERT_EQ(S_OK, KWCreateObject<CMessageLog>(&list));
  driver_->FindAs<IPWEventSource>(u"SkinBox/ComboBoxList")->AdviseMessageSink(list.get());
  // The wheel reaches the list in the one case where it is both open and focused; either condition
  // alone gives no message.
  struct Case {
    bool open, focused;
    size_t wheels;
  };
  for (const Case c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
    list->messages.clear();
    // Focus goes to the other box first, so the unfocused case starts without it. The list is
    // opened after the focus moves, because losing the focus would close it again.
    box_->SetFocus();
    if (c.focused) skinBox_->SetFocus();
    skinBox_->ShowDropDown(c.open);
    ASSERT_TRUE(driver_->Wheel(u"SkinBox/edit", -2));
    ASSERT_EQ(list->Of(kPWEventWheel).size(), c.wheels) << c.open << c.focused;
    if (c.wheels) {
      // Two notches arrive as one message carrying the whole distance, not as two messages.
      EXPECT_EQ(list->Of(kPWEventWheel)[0].wheel, -2 * kPWWheelDelta);
    }
    skinBox_->ShowDropDown(FALSE);
  }
  // This log is local to the test, so it is detached from the list before the test's reference
  // goes away.
  driver_->FindAs<IPWEventSource>(u"SkinBox/ComboBoxList")->UnadviseMessageSink(list.get());
}

TEST_F(ComboSearchInputTest, TheFocusIsReportedAndLosingItClosesTheList) {
  MakeBox(u"0");
  AddEntryTo(skinBox_, u"one");
  skinBox_->SetFocus();
  // Focus given to the box lands on its inner edit, yet the box reports it once as its own.
  EXPECT_EQ(events_->Count(kComboSearchFocus), 1u);
  BOOL focused = FALSE;
  driver_->FindFrame(u"SkinBox/edit")->HasFocus(&focused);
  EXPECT_TRUE(focused);
  skinBox_->ShowDropDown(TRUE);
  // Moving the focus to the other box is what triggers the blur and closes the list.
  box_->SetFocus();
  EXPECT_EQ(events_->Count(kComboSearchBlur), 1u);
  EXPECT_FALSE(BoxIsOpen(skinBox_));
}

TEST_F(ComboSearchInputTest, TheArrowsMoveTheHighlightWithoutTheTextAndEnterChoosesIt) {
  MakeBox(u"0");
  for (const char16_t* text : {u"one", u"two", u"three"}) AddEntryTo(skinBox_, text);
  driver_->Type(u"SkinBox/edit", u"t");
  // Reads the highlighted entry's text, with "none" standing for no highlight so that a missing
  // item gives a readable failure.
  const auto hover = [&] {
    CKWComPtr<IKWData> item;
    skinBox_->GetHoverItem(&item);
    return item ? item->GetString("strText") : CKWStringW(u"none");
  };
  // One Down on the closed list both opens it and highlights the first entry.
  ASSERT_TRUE(driver_->Key(u"SkinBox/edit", kPWKeyDown));
  EXPECT_TRUE(BoxIsOpen(skinBox_));
  EXPECT_EQ(BoxState(skinBox_), kComboStatePushed);
  EXPECT_EQ(hover(), CKWStringW(u"one"));
  driver_->Key(u"SkinBox/edit", kPWKeyDown);
  driver_->Key(u"SkinBox/edit", kPWKeyDown);
  // The highlight goes one, two, three, and this last Down leaves it on "three": it stops at the
  // end and does not wrap to the top.
  driver_->Key(u"SkinBox/edit", kPWKeyDown);
  EXPECT_EQ(hover(), CKWStringW(u"three"));
  driver_->Key(u"SkinBox/edit", kPWKeyUp);
  EXPECT_EQ(hover(), CKWStringW(u"two"));
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"t"));
  int32_t index = -2;
  skinBox_->GetCurrentIndex(&index);
  // Indexes start at 0, so "two" is 1. The current index follows the arrows even though the text
  // is still "t".
  EXPECT_EQ(index, 1);
  driver_->Key(u"SkinBox/edit", kPWKeyReturn);
  EXPECT_FALSE(BoxIsOpen(skinBox_));
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"two"));
  EXPECT_EQ(events_->Count(kComboSearchItemChosen), 1u);
  // Opened again, the list highlights the entry in the box.
  driver_->Key(u"SkinBox/edit", kPWKeyReturn);
  EXPECT_TRUE(BoxIsOpen(skinBox_));
  EXPECT_EQ(hover(), CKWStringW(u"two"));
  skinBox_->GetCurrentIndex(&index);
  // The highlight is on "two" while the current index is -1, so after reopening the highlighted
  // item and the current index are not interchangeable.
  EXPECT_EQ(index, -1);
}

TEST_F(ComboSearchInputTest, TheBoxsSinksSeeItsKeysFirstAsItsOwnAndMayKeepThem) {
  MakeBox(u"0");
  AddEntryTo(skinBox_, u"one");
  // The two ids tell whose message a sink sees: a key press must carry the box's id although the
  // key was sent to the edit.
  DWORD boxId = 0, editId = 0;
  skinBox_->GetElementId(&boxId);
  driver_->Find(u"SkinBox/edit")->GetElementId(&editId);
  messages_->keep = kPWKeyReturn;
  ASSERT_TRUE(driver_->Press(u"SkinBox/edit", kPWKeyReturn));
  // The sink marked Return as handled, so the box neither opened its list nor reported the key to
  // its listeners.
  EXPECT_FALSE(BoxIsOpen(skinBox_));
  EXPECT_TRUE(events_->keys.empty());
  const std::vector<CMessageLog::Message> downs = messages_->Of(kPWEventKeyDown);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].elementId, boxId);
  // The release passes through the box untouched.
  const std::vector<CMessageLog::Message> ups = messages_->Of(kPWEventKeyUp);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].elementId, editId);
  EXPECT_EQ(ups[0].key, kPWKeyReturn);
  messages_->keep = 0;
  // The same key with nothing kept opens the list, which shows that the sink alone held it back
  // before.
  ASSERT_TRUE(driver_->Press(u"SkinBox/edit", kPWKeyReturn));
  EXPECT_TRUE(BoxIsOpen(skinBox_));
  EXPECT_EQ(events_->keys, std::vector<DWORD>{kPWKeyReturn});
}

TEST_F(ComboSearchInputTest, OtherKeysStayWithTheEdit) {
  MakeBox(u"0");
  driver_->Type(u"SkinBox/edit", u"ab");
  ASSERT_TRUE(driver_->Key(u"SkinBox/edit", kPWKeyBack));
  // Backspace edits the text as usual, "ab" to "a", without the box reporting it as a key event.
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"a"));
  ASSERT_TRUE(driver_->Key(u"SkinBox/edit", kPWKeyTab));
  EXPECT_TRUE(events_->keys.empty());
}

TEST_F(ComboSearchInputTest, TheEditShowsOnlyWhileTheBoxIsEnabledAndShown) {
  MakeBox(u"0");
  AddEntryTo(skinBox_, u"one");
  skinBox_->SetEnabled(FALSE);
  EXPECT_FALSE(driver_->IsVisible(u"SkinBox/edit"));
  // A disabled box hides its edit, so typing into it fails and leaves no text behind for the check
  // after enabling.
  EXPECT_FALSE(driver_->Type(u"SkinBox/edit", u"a"));
  skinBox_->SetEnabled(TRUE);
  EXPECT_TRUE(driver_->Type(u"SkinBox/edit", u"a"));
  EXPECT_EQ(BoxText(skinBox_), CKWStringW(u"a"));
  // Opens the list so that hiding the box has something to close.
  ASSERT_TRUE(driver_->Click(u"SkinBox/edit"));
  ASSERT_TRUE(BoxIsOpen(skinBox_));
  // Hidden, the box takes its list away with it.
  skinBox_->SetHidden(TRUE);
  EXPECT_FALSE(BoxIsOpen(skinBox_));
  skinBox_->SetHidden(FALSE);
  EXPECT_TRUE(driver_->IsVisible(u"SkinBox/edit"));
}

}  // namespace
