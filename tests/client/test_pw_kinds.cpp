// The kinds of the framework and the smaller rooms beside them: every kind of the kind table is
// made by its class id and its skin name and answers its own interface only; selection groups
// over any elements; the combo box; window activation and size states; keys to the focused
// element; the cursor by name; the text drawer's formats; typed skin attributes.
#include <gtest/gtest.h>

#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWCanvas.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWKinds.h"
#include "client/pw/PWSkinAttributes.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// The widget interfaces: a kind answers at most the one of its own.
const GUID* const kWidgetIds[] = {
    &KW_IID(IPWWindow),     &KW_IID(IPWPanel),       &KW_IID(IPWStatic),      &KW_IID(IPWImage),
    &KW_IID(IPWButton),     &KW_IID(IPWProgress),    &KW_IID(IPWEdit),        &KW_IID(IPWRichEdit),
    &KW_IID(IPWScrollView), &KW_IID(IPWScrollBar),   &KW_IID(IPWSelectGroup), &KW_IID(IPWPopupList),
    &KW_IID(IPWTreeCtrl),   &KW_IID(IPWWebView),     &KW_IID(IPWComboBox),
};

// Records the ids of the events of an element.
class EventLog : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnMessage(DWORD, PWEventArgs* args, DWORD, DWORD, DWORD) override {
    // Paint events leave no id but still add to params and keys, so the vectors do not line up by
    // index once the element has painted.
    if (args->id != kPWEventPaint) ids.push_back(args->id);
    params.push_back(args->param);
    keys.push_back(args->key);
    if (args->id == kPWEventNcActivated) frameStates.push_back(args->param);
    return S_OK;
  }
  std::vector<DWORD> ids;
  // Holds the param of each kPWEventNcActivated: 1 when the frame is to be drawn active, 0 when
  // inactive.
  std::vector<DWORD> frameStates;
  std::vector<DWORD> params;
  std::vector<DWORD> keys;
};
using EventLogPtr = CKWComPtr<CKWObject<EventLog>>;
// Returns a log that the caller owns. A test advises it on one element, so what it holds came from
// that element alone.
EventLogPtr NewLog() {
  CKWObject<EventLog>* raw = nullptr;
  CKWObject<EventLog>::Create(&raw);
  EventLogPtr log;
  log.Attach(raw);
  return log;
}

class PWKindsTest : public KWUiFixture {};

TEST_F(PWKindsTest, EveryKindOfTheTableIsMadeByItsClassAndSkinNameAndAnswersOnlyItsOwnInterface) {
  size_t count = 0;
  const PWKindEntry* table = PWKindTable(&count);
  ASSERT_GT(count, 15u);
  for (size_t i = 0; i < count; ++i) {
    const PWKindEntry& e = table[i];
    SCOPED_TRACE(e.skinName);
    // Compares addresses: both lookups must return the table's own row, so two rows sharing a skin
    // name or a kind number would fail here.
    EXPECT_EQ(PWFindKindBySkinName(e.skinName), &e);
    EXPECT_EQ(PWFindKind(e.kind), &e);
    CKWComPtr<IPWFrame> made;
    ASSERT_EQ(PWCreateElementOfKind(e.kind, &made), S_OK);
    // Starts at 99 and not at 0, so a GetKind that wrote nothing could not pass for kind 0.
    DWORD kind = 99;
    made->GetKind(&kind);
    EXPECT_EQ(kind, e.kind);
    // A row may have no class id. Such a kind is made by its number only and must then answer none
    // of the widget interfaces, as the check in the loop below demands.
    if (e.createdBy) {
      CKWComPtr<IPWFrame> byClass;
      ASSERT_EQ(Util::PW::CreateObject(*e.createdBy, &byClass), S_OK);
      byClass->GetKind(&kind);
      EXPECT_EQ(kind, e.kind);
    }
    int answered = 0;
    // Each widget interface is asked for in turn, and a success counts only if its id equals the
    // row's class id by value.
    for (const GUID* id : kWidgetIds) {
      CKWComPtr<IUnknown> widget;
      if (SUCCEEDED(made->QueryInterface(*id, reinterpret_cast<void**>(&widget)))) {
        ++answered;
        EXPECT_TRUE(e.createdBy && *id == *e.createdBy);
      }
    }
    // At most one and not exactly one, because a kind whose class is not in kWidgetIds, such as a
    // plain frame, answers none of them.
    EXPECT_LE(answered, 1);
    made->Destroy();
  }
  EXPECT_EQ(PWFindKindBySkinName("nosuchkind"), nullptr);
  // A module cannot take a framework kind's skin name.
  EXPECT_EQ(Util::PW::RegisterSkinKind("combobox", KW_IID(IPWFrame)), E_INVALIDARG);
}

TEST_F(PWKindsTest, ASelectionGroupHoldsElementsOfAnyKindWithOneCurrentOrNone) {
  CKWComPtr<IPWSelectGroup> group;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWSelectGroup), &group), S_OK);
  CKWComPtr<IPWFrame> a, b, c;
  Util::PW::CreateObject(KW_IID(IPWFrame), &a);
  Util::PW::CreateObject(KW_IID(IPWPanel), &b);
  Util::PW::CreateObject(KW_IID(IPWButton), &c);
  for (IPWFrame* f : {a.get(), b.get(), c.get()}) ASSERT_EQ(group->AddMember(f), S_OK);
  // Adding a member twice is no error: S_FALSE says that nothing changed. SetCurrent and
  // RemoveMember use the same answer below.
  EXPECT_EQ(group->AddMember(a), S_FALSE);
  CKWComPtr<IPWElement> current;
  EXPECT_EQ(group->GetCurrent(&current), S_FALSE);  // none current at first
  EXPECT_FALSE(current);
  ASSERT_EQ(group->SetCurrent(b), S_OK);
  EXPECT_EQ(group->SetCurrent(b), S_FALSE);
  ASSERT_EQ(group->GetCurrent(&current), S_OK);
  // The group hands out IPWElement while b is held as IPWFrame, so the cast brings both to one
  // pointer type before comparing.
  EXPECT_EQ(current.get(), static_cast<IPWElement*>(b.get()));
  ASSERT_EQ(group->SetCurrent(c), S_OK);
  BOOL checked = FALSE;
  c.As<IPWButton>()->GetChecked(&checked);  // a button member shows that it is the one
  EXPECT_TRUE(checked);
  // Null is a valid argument and means that no member is current; the button that was current must
  // lose its check with it.
  ASSERT_EQ(group->SetCurrent(nullptr), S_OK);  // "none current"
  c.As<IPWButton>()->GetChecked(&checked);
  EXPECT_FALSE(checked);
  CKWComPtr<IPWFrame> stranger;
  Util::PW::CreateObject(KW_IID(IPWFrame), &stranger);
  // Only members can be made current; an element that was never added is refused.
  EXPECT_EQ(group->SetCurrent(stranger), E_INVALIDARG);
  // A member that goes leaves the group, and with it the current place.
  group->SetCurrent(a);
  a->Destroy();
  DWORD members = 0;
  group->GetMemberCount(&members);
  // Three members less the destroyed a leaves b and c. As a was current, the group now has no
  // current member instead of passing the place to another.
  EXPECT_EQ(members, 2u);
  EXPECT_EQ(group->GetCurrent(&current), S_FALSE);
  EXPECT_EQ(group->RemoveMember(b), S_OK);
  EXPECT_EQ(group->RemoveMember(b), S_FALSE);
  // A member let go by everyone else stays while it belongs, so the group never points at an
  // element that went without being destroyed.
  const long live = Util::PW::GetLiveElementCount();
  c = nullptr;
  EXPECT_EQ(Util::PW::GetLiveElementCount(), live);
  ASSERT_EQ(group->GetCurrent(&current), S_FALSE);
  group->GetMemberCount(&members);
  // Of b and c only c is left, and it is now reachable through the group alone.
  EXPECT_EQ(members, 1u);
  for (IPWFrame* f : {b.get(), stranger.get()}) f->Destroy();
  group.As<IPWFrame>()->Destroy();
  group = nullptr;  // the group goes, and with it the member only it held
  // The two that go are the group and c. The elements destroyed above are still held by local
  // pointers, so they stay in the count: it follows object lifetime, not Destroy.
  EXPECT_EQ(Util::PW::GetLiveElementCount(), live - 2);
}

TEST_F(PWKindsTest, AComboBoxPutsTheChosenEntryIntoItsEditAndClosesItsList) {
  CKWComPtr<IPWComboBox> combo;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWComboBox), &combo), S_OK);
  combo.As<IPWFrame>()->OnCreate(nullptr, nullptr);
  EventLogPtr log = NewLog();
  // Advised before the list is filled, so the log also takes in other events of the box; the check
  // further down picks out the three that matter.
  combo.As<IPWEventSource>()->AdviseMessageSink(log);
  CKWComPtr<IPWPopupList> list;
  CKWComPtr<IPWEdit> edit;
  ASSERT_EQ(combo->GetList(&list), S_OK);
  ASSERT_EQ(combo->GetEdit(&edit), S_OK);
  list->AddListItem(u"All", 0);
  list->AddListItem(u"Links", 1);
  ASSERT_EQ(combo->ShowDropDown(TRUE), S_OK);
  BOOL dropped = FALSE;
  combo->IsDroppedDown(&dropped);
  EXPECT_TRUE(dropped);
  // One choice must do four things: put the entry's text into the edit, move the selection to
  // index 1, close the list and raise the events checked below.
  ASSERT_EQ(list->ChooseListItem(1), S_OK);  // as a user picks it
  CKWStringW text;
  edit->GetEditText(&text);
  EXPECT_EQ(text.str(), u"Links");
  // Starts at -1 so that an index which was never written cannot be taken for a valid entry.
  int32_t sel = -1;
  combo->GetCurSel(&sel);
  EXPECT_EQ(sel, 1);
  combo->IsDroppedDown(&dropped);
  EXPECT_FALSE(dropped);
  std::vector<DWORD> own;
  for (DWORD id : log->ids)
    if (id == kPWEventDropDown || id == kPWEventCloseUp || id == kPWEventComboSelChanged) own.push_back(id);
  // The order is part of the contract: the list is reported closed before the change of selection
  // is told, so a sink that handles the new choice finds the list already shut.
  EXPECT_EQ(own, (std::vector<DWORD>{kPWEventDropDown, kPWEventCloseUp, kPWEventComboSelChanged}));
  // The list has two entries, so 0 and 1 are in range and 5 is refused.
  EXPECT_EQ(combo->SetCurSel(5), E_INVALIDARG);
  DWORD role = 0;
  ASSERT_EQ(combo.As<IPWFrameAux>()->GetAccessibleRole(&role), S_OK);
  EXPECT_EQ(role, static_cast<DWORD>(kPWRoleComboBox));
  edit.As<IPWFrameAux>()->GetAccessibleRole(&role);
  EXPECT_EQ(role, static_cast<DWORD>(kPWRoleText));
  // Let go without being destroyed, the box and its parts still go: they hold no ring.
  const long live = Util::PW::GetLiveElementCount();
  combo.As<IPWEventSource>()->UnadviseMessageSink(log);
  list = nullptr;
  edit = nullptr;
  combo = nullptr;
  EXPECT_EQ(Util::PW::GetLiveElementCount(), live - 3);
}

TEST_F(PWKindsTest, WindowsAreActivatedOneAtATimeAndTellTheirSizeStates) {
  CKWComPtr<IPWWindow> first, second;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &first), S_OK);
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &second), S_OK);
  EventLogPtr firstLog = NewLog(), secondLog = NewLog();
  first.As<IPWEventSource>()->AdviseMessageSink(firstLog);
  second.As<IPWEventSource>()->AdviseMessageSink(secondLog);
  first->Show();
  second->Show();
  // The first call activates the window and answers S_OK; repeating it changes nothing and answers
  // S_FALSE, so no second activation event is expected in the log below.
  ASSERT_EQ(first->Activate(), S_OK);
  EXPECT_EQ(first->Activate(), S_FALSE);
  // Activating the second window is what deactivates the first; the test never tells the first one
  // to give way.
  ASSERT_EQ(second->Activate(), S_OK);
  BOOL active = TRUE;
  first->IsActive(&active);
  EXPECT_FALSE(active);
  second->Minimize();
  second->Maximize();
  second->Restore();
  second->Hide();  // a hidden window is active no more
  second->IsActive(&active);
  EXPECT_FALSE(active);
  // Takes the ids by value, so the filtering works on a copy and the log itself stays whole.
  auto without = [](std::vector<DWORD> ids, DWORD id) {
    std::erase(ids, id);
    return ids;
  };
  // Only the shown and size notices are filtered out, so a further event on the first window would
  // break the comparison. The second window's ids are instead picked by name, because its size
  // changes bring more events.
  std::vector<DWORD> firstIds = without(without(firstLog->ids, kPWEventShown), kPWEventSizeChanged);
  // The frame is drawn active, then inactive, each just before the window's own notice.
  EXPECT_EQ(firstIds, (std::vector<DWORD>{kPWEventNcActivated, kPWEventActivated, kPWEventNcActivated,
                                          kPWEventDeactivated}));
  EXPECT_EQ(firstLog->frameStates, (std::vector<DWORD>{1, 0}));
  std::vector<DWORD> secondIds;
  for (DWORD id : secondLog->ids)
    if (id == kPWEventActivated || id == kPWEventDeactivated || id == kPWEventMinimized ||
        id == kPWEventMaximized || id == kPWEventRestored)
      secondIds.push_back(id);
  // Minimizing does not deactivate the window: the single kPWEventDeactivated comes last, from
  // Hide.
  EXPECT_EQ(secondIds, (std::vector<DWORD>{kPWEventActivated, kPWEventMinimized, kPWEventMaximized,
                                           kPWEventRestored, kPWEventDeactivated}));
  EXPECT_EQ(secondLog->frameStates, (std::vector<DWORD>{1, 0}));
  // A plain element has no window operations.
  CKWComPtr<IPWFrame> plain;
  Util::PW::CreateObject(KW_IID(IPWFrame), &plain);
  // As gives an empty pointer when the object does not answer the interface.
  EXPECT_FALSE(plain.As<IPWWindow>());
  first->Destroy();
  second->Destroy();
  plain->Destroy();
}

TEST_F(PWKindsTest, KeysGoToTheFocusedElement) {
  CKWComPtr<IPWWindow> window;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window), S_OK);
  CKWComPtr<IPWFrame> edit, other;
  Util::PW::CreateObject(KW_IID(IPWEdit), &edit);
  Util::PW::CreateObject(KW_IID(IPWFrame), &other);
  edit->SetName(u"Edit");
  window->AddChild(edit);
  window->AddChild(other);
  window->Show();
  PWDriver driver(window);
  EXPECT_FALSE(driver.KeyToFocus(kPWKeyA));  // nobody has the focus
  edit.As<IPWEdit>()->SetEditText(u"abc");
  // Attached to the edit only, and before it gets the focus, so a key that went to the other
  // element leaves no trace in it.
  EventLogPtr log = NewLog();
  edit.As<IPWEventSource>()->AdviseMessageSink(log);
  edit->SetFocus();
  ASSERT_TRUE(driver.KeyToFocus(kPWKeyBack));
  CKWStringW text;
  edit.As<IPWEdit>()->GetEditText(&text);
  // Backspace removes the last character, so the text set above shortens from abc to ab.
  EXPECT_EQ(text.str(), u"ab");
  other->SetFocus();
  // The key is still delivered, now to the plain frame. The edit keeps ab, and its log shows one
  // key down for the two keys sent.
  ASSERT_TRUE(driver.KeyToFocus(kPWKeyBack));
  edit.As<IPWEdit>()->GetEditText(&text);
  EXPECT_EQ(text.str(), u"ab");
  EXPECT_EQ(std::count(log->ids.begin(), log->ids.end(), DWORD{kPWEventKeyDown}), 1);
  window->Destroy();
}

TEST_F(PWKindsTest, TheCursorIsFoundByItsName) {
  struct Case {
    const char16_t* name;
    DWORD cursor;
  } cases[] = {{u"hand", kPWCursorHand}, {u"ARROW", kPWCursorArrow}, {u"IBeam", kPWCursorIBeam}};
  // The table mixes cases on purpose: names are matched without regard to case, and after the last
  // row the cursor is the I-beam.
  for (const Case& c : cases) {
    ASSERT_EQ(Util::PW::SetCursorByName(c.name), S_OK);
    EXPECT_EQ(Util::PW::GetCursor(), c.cursor);
  }
  // The name comes back in lower case although it was set as IBeam.
  EXPECT_EQ(Util::PW::GetCursorName(), u"ibeam");
  EXPECT_EQ(Util::PW::SetCursorByName(u"spinner"), E_INVALIDARG);
  // A refused name leaves the cursor as it was.
  EXPECT_EQ(Util::PW::GetCursor(), static_cast<DWORD>(kPWCursorIBeam));
  // The cursor is set through free functions and belongs to no object of this test, so it is put
  // back to the arrow for whatever runs next.
  Util::PW::SetCursor(kPWCursorArrow);
}

TEST_F(PWKindsTest, TheTextDrawerLaysOutByItsFormat) {
  CKWComPtr<IPWTextObject> drawer;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWTextObject), &drawer), S_OK);
  // The expected boxes follow from 7 units a character and 16 a line. Work is 4 x 7 = 28 wide, so
  // it runs from 10 to 38, and (24 - 16) / 2 = 4 is its top. Right-aligned ab starts at 70 - 14 =
  // 56. Centred a&&b is 28 wide and starts at (70 - 28) / 2 = 21.
  struct Case {
    DWORD format;
    const char16_t* text;
    PWRect rc;
    const char16_t* drawn;
    PWRect at;
  } cases[] = {
      // single line, centred in height, no prefix, ellipsis: the folder tree's format
      {0x8824, u"Travel plans\nfor May", {0, 0, 70, 24}, u"Travel ...", {0, 4, 70, 20}},
      {0x8824, u"Work", {10, 0, 200, 24}, u"Work", {10, 4, 38, 20}},
      {kPWDtSingleLine | kPWDtRight, u"a&b", {0, 0, 70, 16}, u"ab", {56, 0, 70, 16}},
      {kPWDtSingleLine | kPWDtCenter | kPWDtNoPrefix, u"a&&b", {0, 0, 70, 16}, u"a&&b", {21, 0, 49, 16}},
  };
  for (const Case& c : cases) {
    // A new canvas for each case, so Calls holds that case's drawing alone. The raw pointer is
    // kept beside the owning one because Calls belongs to the recording class and not to
    // IPWCanvas.
    CKWObject<CPWRecordedCanvas>* raw = nullptr;
    ASSERT_EQ(PWCreateRecordedCanvas(&raw), S_OK);
    CKWComPtr<IPWCanvas> canvas;
    canvas.Attach(raw);
    drawer->SetDrawFormat(c.format);
    int32_t width = -1;
    ASSERT_EQ(drawer->DrawTextIn(canvas, c.rc, c.text, 0xFF808080u, &width), S_OK);
    ASSERT_EQ(raw->Calls().size(), 1u);
    EXPECT_EQ(raw->Calls()[0].text, c.drawn) << CKWStringW(c.text).ToUtf8();
    EXPECT_EQ(raw->Calls()[0].rect, c.at) << CKWStringW(c.text).ToUtf8();
    // The width reported is that of the text as drawn: Travel ... is 10 characters and 70 units,
    // however long the source text was.
    EXPECT_EQ(width, c.at.Width());
  }
  PWSize size{};
  drawer->SetDrawFormat(kPWDtSingleLine);
  ASSERT_EQ(drawer->MeasureText(u"two\nlines", &size), S_OK);
  // In single-line format the line break takes up one character instead of starting a line: 3 + 1
  // + 5 = 9 characters on one line.
  EXPECT_EQ(size, (PWSize{9 * kPWCharWidth, kPWLineHeight}));
}

TEST_F(PWKindsTest, TypedSkinAttributesReadDrawObjectsFontsRectanglesAndColours) {
  CKWComPtr<IKWData> attrs;
  Util::Data::CreateKWData(&attrs);
  attrs->SetString("itemHoverBkg", u"Misc\\hover.png");
  attrs->SetString("lineColor", u"#FFE5E5E5");
  attrs->SetString("font", u"Tahoma,12,bold");
  attrs->SetString("badFont", u"Tahoma,big");
  attrs->SetString("rect", u"1,2,30,40");
  attrs->SetString("empty", u"");
  // One attribute type covers two looks: a value may name a picture or give a colour, and the
  // object answers S_FALSE for the one it does not have.
  CKWComPtr<IPWDrawObject> hover, line;
  ASSERT_EQ(Util::PW::GetDrawObjectAttribute(attrs, "itemHoverBkg", &hover), S_OK);
  CKWStringW picture;
  EXPECT_EQ(hover->GetPicture(&picture), S_OK);
  EXPECT_EQ(picture.str(), u"Misc\\hover.png");
  DWORD color = 0;
  EXPECT_EQ(hover->GetColor(&color), S_FALSE);
  ASSERT_EQ(Util::PW::GetDrawObjectAttribute(attrs, "lineColor", &line), S_OK);
  EXPECT_EQ(line->GetColor(&color), S_OK);
  EXPECT_EQ(color, 0xFFE5E5E5u);
  PWFont font;
  ASSERT_EQ(Util::PW::GetFontAttribute(attrs, "font", &font), S_OK);
  // The text gives name, size and then style words; bold sets the first flag and the other two
  // stay false.
  EXPECT_EQ(font, (PWFont{u"Tahoma", 12, true, false, false}));
  // A value that is present but does not parse gives E_INVALIDARG, here because the size is no
  // number. The loop at the end expects E_FAIL for an attribute that is not there, so callers can
  // tell the two apart.
  EXPECT_EQ(Util::PW::GetFontAttribute(attrs, "badFont", &font), E_INVALIDARG);
  PWRect rc{};
  ASSERT_EQ(Util::PW::GetRectAttribute(attrs, "rect", &rc), S_OK);
  EXPECT_EQ(rc, (PWRect{1, 2, 30, 40}));
  EXPECT_EQ(Util::PW::GetRectAttribute(attrs, "font", &rc), E_INVALIDARG);
  ASSERT_EQ(Util::PW::GetColorAttribute(attrs, "lineColor", &color), S_OK);
  EXPECT_EQ(Util::PW::GetColorAttribute(attrs, "rect", &color), E_INVALIDARG);
  for (const char* missing : {"empty", "absent"}) {
    CKWComPtr<IPWDrawObject> none;
    EXPECT_EQ(Util::PW::GetDrawObjectAttribute(attrs, missing, &none), E_FAIL) << missing;
    EXPECT_EQ(Util::PW::GetColorAttribute(attrs, missing, &color), E_FAIL) << missing;
  }
}

}  // namespace
