// The framework's widget interfaces. An element answers the one of its kind only, so a lookup
// that asks for a button finds no button in a static text.
#pragma once

#include "client/pw/IPWElement.h"
#include "client/pw/IPWRichEdit.h"
#include "client/pw/IPWTreeCtrl.h"
#include "client/pw/IPWWebView.h"

struct IPWTexture;

struct IPWPanel : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50020");
  virtual HRESULT SetBorderColor(DWORD argb) = 0;
  virtual HRESULT GetBorderColor(DWORD* argb) = 0;
  // A texture the panel keeps for its owner to draw from (the panel draws nothing of it itself);
  // null clears it. GetTexture hands it out counted, or null.
  virtual HRESULT SetTexture(IPWTexture* texture) = 0;
  virtual HRESULT GetTexture(IPWTexture** texture) = 0;
  // The framework's display value of a split panel (0 until set); its meaning is the layout's.
  virtual HRESULT SetDisplayValue(DWORD value) = 0;
  virtual HRESULT GetDisplayValue(DWORD* value) = 0;

 protected:
  ~IPWPanel() = default;
};

struct IPWStatic : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50021");
  virtual HRESULT SetStaticText(const char16_t* text) = 0;
  virtual HRESULT GetStaticText(CKWStringW* text) = 0;

 protected:
  ~IPWStatic() = default;
};

struct IPWImage : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50022");
  virtual HRESULT SetImage(const char16_t* picture) = 0;
  virtual HRESULT GetImage(CKWStringW* picture) = 0;

 protected:
  ~IPWImage() = default;
};

enum PWButtonState : DWORD {
  kPWButtonNormal = 0,
  kPWButtonHover = 1,
  kPWButtonPressed = 2,
};

struct IPWButton : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50023");
  virtual HRESULT SetCaption(const char16_t* text) = 0;
  virtual HRESULT GetCaption(CKWStringW* text) = 0;
  virtual HRESULT SetChecked(BOOL checked) = 0;
  virtual HRESULT GetChecked(BOOL* checked) = 0;
  // The picture drawn while the mouse leaves the button alone, hovers over it or holds it
  // pressed (PWButtonState); a state without one draws the normal picture. Null clears it.
  virtual HRESULT SetStateTexture(DWORD state, IPWTexture* texture) = 0;
  // Counted, or null when the state has none of its own.
  virtual HRESULT GetStateTexture(DWORD state, IPWTexture** texture) = 0;

 protected:
  ~IPWButton() = default;
};

struct IPWProgress : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50024");
  virtual HRESULT SetRange(DWORD range) = 0;
  virtual HRESULT GetRange(DWORD* range) = 0;
  // Clamped to the range.
  virtual HRESULT SetProgressPos(DWORD pos) = 0;
  virtual HRESULT GetProgressPos(DWORD* pos) = 0;

 protected:
  ~IPWProgress() = default;
};

struct IPWEdit : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50025");
  virtual HRESULT SetEditText(const char16_t* text) = 0;
  virtual HRESULT GetEditText(CKWStringW* text) = 0;
  virtual HRESULT SetReadOnly(BOOL readOnly) = 0;
  virtual HRESULT GetReadOnly(BOOL* readOnly) = 0;
  // 0: no limit. Typing stops at the limit.
  virtual HRESULT SetLimitText(DWORD limit) = 0;
  virtual HRESULT SetSel(int32_t start, int32_t end) = 0;
  virtual HRESULT GetSel(int32_t* start, int32_t* end) = 0;
  virtual HRESULT ReplaceSel(const char16_t* text) = 0;
  // The font its text is drawn in (a text object's default until set).
  virtual HRESULT SetEditFont(const char16_t* face, DWORD size) = 0;
  virtual HRESULT GetEditFont(CKWStringW* face, DWORD* size) = 0;
  // The encoding its text is handed over in ("UTF16", "UTF8" or "GBK"; E_INVALIDARG for another).
  virtual HRESULT SetEncoding(const char16_t* name) = 0;
  virtual HRESULT GetEncoding(CKWStringW* name) = 0;

 protected:
  ~IPWEdit() = default;
};

struct IPWScrollBar;

// Children are painted (and raise kPWEventPaint) only when they meet the viewport; a change of
// the content's extent after a layout raises kPWEventExtentChanged with the extent in `param`.
struct IPWScrollView : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50027");
  // Clamped to 0..range; raises kPWEventScroll when it moves.
  virtual HRESULT SetScrollPos(int32_t pos) = 0;
  virtual HRESULT GetScrollPos(int32_t* pos) = 0;
  // How far the content reaches below the view: children's extent less the view height.
  virtual HRESULT GetScrollRange(int32_t* range) = 0;
  // The view's vertical bar (minimum 0, maximum the extent, page the view height); moving it
  // scrolls the view.
  virtual HRESULT GetScrollBar(IPWScrollBar** bar) = 0;

 protected:
  ~IPWScrollView() = default;
};

// A scroll bar: minimum, maximum, page and step; the position stays within minimum and
// maximum less page. A move raises kPWEventBarPosChanged (the position in `param`), and then
// kPWEventBarAtTop or kPWEventBarAtBottom when it reached an end.
struct IPWScrollBar : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50028");
  // The range from 0 (the maximum; a page of 0).
  virtual HRESULT SetBarRange(int32_t range) = 0;
  virtual HRESULT SetBarPos(int32_t pos) = 0;
  virtual HRESULT GetBarPos(int32_t* pos) = 0;
  virtual HRESULT SetBarInfo(int32_t minimum, int32_t maximum, int32_t page) = 0;
  virtual HRESULT GetBarInfo(int32_t* minimum, int32_t* maximum, int32_t* page) = 0;
  virtual HRESULT SetStep(int32_t step) = 0;
  virtual HRESULT GetStep(int32_t* step) = 0;
  // Moves by steps (a line each) or pages; negative upwards.
  virtual HRESULT StepBy(int32_t steps) = 0;
  virtual HRESULT PageBy(int32_t pages) = 0;

 protected:
  ~IPWScrollBar() = default;
};

// A selection group: one current member at a time, or none. Its child buttons are members
// by index (SelectIndex); any other element joins with AddMember. A change of the current
// member raises kPWEventSelChanged (the index among the children, or 0 for members).
struct IPWSelectGroup : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50029");
  virtual HRESULT SelectIndex(DWORD index) = 0;
  // E_FAIL while nothing is selected.
  virtual HRESULT GetSelectedIndex(DWORD* index) = 0;
  // Members are held without a reference and leave when they are destroyed.
  virtual HRESULT AddMember(IPWElement* member) = 0;
  // S_FALSE for an element that is no member; the current member leaving leaves none current.
  virtual HRESULT RemoveMember(IPWElement* member) = 0;
  virtual HRESULT GetMemberCount(DWORD* count) = 0;
  // E_INVALIDARG for an element that is no member; null: none current.
  virtual HRESULT SetCurrent(IPWElement* member) = 0;
  // S_FALSE and null while none is current.
  virtual HRESULT GetCurrent(IPWElement** member) = 0;

 protected:
  ~IPWSelectGroup() = default;
};

// A list of texts with data, shown as a popup; choosing one raises kPWEventListItemChosen with
// the index in `param`.
struct IPWPopupList : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002A");
  virtual HRESULT AddListItem(const char16_t* text, DWORD data) = 0;
  virtual HRESULT ClearList() = 0;
  virtual HRESULT GetListCount(DWORD* count) = 0;
  virtual HRESULT GetListItem(DWORD index, CKWStringW* text, DWORD* data) = 0;
  virtual HRESULT ChooseListItem(DWORD index) = 0;
  virtual HRESULT GetChosenIndex(int32_t* index) = 0;
  // A pop-up list hides when a press lands outside it while it is shown
  // (kPWEventPopupPressOutside first); a list that is none stays as it is.
  virtual HRESULT SetPopup(BOOL popup) = 0;
  virtual HRESULT IsPopup(BOOL* popup) = 0;
  // The list shows its entries in rows of a height (pixels, default 20) from its first shown
  // one; the wheel scrolls it a row a notch. Making an entry visible scrolls the least that
  // shows it whole.
  virtual HRESULT SetRowHeight(DWORD height) = 0;
  virtual HRESULT GetTopIndex(DWORD* index) = 0;
  virtual HRESULT EnsureVisible(DWORD index) = 0;
  // A border inside the list's edges (left, top, right, bottom); the rows fill what it leaves.
  virtual HRESULT SetListBorder(PWRect border) = 0;
  virtual HRESULT GetListBorder(PWRect* border) = 0;
  // The configuration of the list's scroll view and a size factor, kept as given.
  virtual HRESULT SetScrollViewConfig(const char16_t* config) = 0;
  virtual HRESULT GetScrollViewConfig(CKWStringW* config) = 0;
  virtual HRESULT SetMultiple(double factor) = 0;
  virtual HRESULT GetMultiple(double* factor) = 0;

 protected:
  ~IPWPopupList() = default;
};

// The combo box: an edit ("ComboEdit") with a drop-down list ("ComboList", hidden while closed).
// Opening and closing raise kPWEventDropDown and kPWEventCloseUp; choosing an entry of the list
// (ChooseListItem of the list, or SetCurSel) puts its text into the edit, closes the list and
// raises kPWEventComboSelChanged with the index in `param`.
struct IPWComboBox : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5003A");
  virtual HRESULT GetEdit(IPWEdit** edit) = 0;
  virtual HRESULT GetList(IPWPopupList** list) = 0;
  virtual HRESULT ShowDropDown(BOOL show) = 0;
  virtual HRESULT IsDroppedDown(BOOL* dropped) = 0;
  // -1: none chosen (the edit keeps its text).
  virtual HRESULT SetCurSel(int32_t index) = 0;
  virtual HRESULT GetCurSel(int32_t* index) = 0;

 protected:
  ~IPWComboBox() = default;
};

// A popup menu: items with texts and command ids; the chosen one is sent to the sink as
// kPWEventMenuCommand with the command in `param`.
struct IPWPopupMenu : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002C");
  virtual HRESULT AppendMenuItem(DWORD command, const char16_t* text, DWORD flags) = 0;
  virtual HRESULT AppendSeparator() = 0;
  virtual HRESULT GetMenuItemCount(DWORD* count) = 0;
  virtual HRESULT SetMenuSink(IPWElementEventSink* sink) = 0;
  // Shows the menu at a screen point over the owner; it stays open until an item is chosen
  // (PWDriver, Util::PW::ChooseOpenMenuItem) or the menu is dismissed.
  virtual HRESULT TrackPopup(PWPoint screenPt, DWORD ownerHwnd) = 0;
  // ---- menus of item elements ----
  // The menu's window over a parent element (none: a top menu); data unused.
  virtual HRESULT CreateMenuWindow(IPWElement* parent, IKWData* data) = 0;
  // A new item element: a name, a text (SetText), enabled or not (SetEnabled); choosing it
  // raises its element event kPWEventMenuCommand with the data {name}.
  virtual HRESULT CreateMenuItem(IPWFrame** item) = 0;
  virtual HRESULT AppendItem(IPWFrame* item) = 0;
  // Shows the menu at a screen point (flags unused); it stays open like TrackPopup's.
  virtual HRESULT ShowMenu(DWORD flags, int32_t x, int32_t y) = 0;
  // The appended item elements, in order (readers).
  virtual HRESULT GetItemElement(DWORD index, IPWFrame** item) = 0;
  virtual HRESULT GetItemElementCount(DWORD* count) = 0;
  // Where it was shown last.
  virtual HRESULT GetShownAt(PWPoint* pt) = 0;
  // Gives an appended item a sub-menu, which opens from it: the item itself is then no command
  // (Util::PW::ChooseOpenSubMenuItem chooses in the sub-menu).
  virtual HRESULT SetItemSubMenu(IPWFrame* item, IPWPopupMenu* subMenu) = 0;
  // The sub-menu of the appended item at the index; S_FALSE and null when it has none.
  virtual HRESULT GetItemSubMenu(DWORD index, IPWPopupMenu** subMenu) = 0;

 protected:
  ~IPWPopupMenu() = default;
};
// Menu item flags.
inline constexpr DWORD kPWMenuGrayed = 1;
inline constexpr DWORD kPWMenuChecked = 2;

// The extended message box: its modal run answers from the script of Util::PW (PWScript.h).
struct IPWMsgBox : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002D");
  virtual HRESULT SetCaption(const char16_t* caption) = 0;
  virtual HRESULT SetMessage(const char16_t* text) = 0;
  virtual HRESULT SetBoxStyle(DWORD style) = 0;
  virtual HRESULT DoModal(DWORD ownerHwnd, int32_t* answer) = 0;
  // While the box runs: centres it on its owner again (after its texts changed) and brings it
  // up; S_FALSE when it is not open.
  virtual HRESULT CenterWindow(DWORD ownerHwnd) = 0;
  virtual HRESULT Show() = 0;

 protected:
  ~IPWMsgBox() = default;
};

struct IPWInputBox : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002E");
  virtual HRESULT SetCaption(const char16_t* caption) = 0;
  virtual HRESULT SetPrompt(const char16_t* prompt) = 0;
  virtual HRESULT SetInputText(const char16_t* text) = 0;
  virtual HRESULT GetInputText(CKWStringW* text) = 0;
  virtual HRESULT DoModal(DWORD ownerHwnd, int32_t* answer) = 0;

 protected:
  ~IPWInputBox() = default;
};

// Formats of the text drawer (bits).
inline constexpr DWORD kPWDtCenter = 0x0001;
inline constexpr DWORD kPWDtRight = 0x0002;
inline constexpr DWORD kPWDtVCenter = 0x0004;
inline constexpr DWORD kPWDtSingleLine = 0x0020;
inline constexpr DWORD kPWDtNoPrefix = 0x0800;
inline constexpr DWORD kPWDtEndEllipsis = 0x8000;

// A text object, the text drawer: font face, size, colour, text and a draw format (no element).
// It measures by the fixed metrics and draws into a canvas: one line (kPWDtSingleLine: line
// breaks become spaces), cut with "..." to the rectangle's width (kPWDtEndEllipsis), centred in
// height (kPWDtVCenter) or across (kPWDtCenter), or against the right edge (kPWDtRight); "&"
// marks nothing unless kPWDtNoPrefix is off, when "&&" draws one "&" and a lone "&" is dropped.
struct IPWTextObject : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50032");
  virtual HRESULT SetFont(const char16_t* face, DWORD size) = 0;
  virtual HRESULT GetFont(CKWStringW* face, DWORD* size) = 0;
  virtual HRESULT SetColor(DWORD argb) = 0;
  virtual HRESULT GetColor(DWORD* argb) = 0;
  virtual HRESULT SetObjectText(const char16_t* text) = 0;
  virtual HRESULT GetObjectText(CKWStringW* text) = 0;
  virtual HRESULT Measure(PWSize* size) = 0;
  virtual HRESULT SetDrawFormat(DWORD format) = 0;
  virtual HRESULT GetDrawFormat(DWORD* format) = 0;
  // The size a text takes in the object's format (the object's own text when null).
  virtual HRESULT MeasureText(const char16_t* text, PWSize* size) = 0;
  // Draws a text (the object's own when null) into a rectangle; the width drawn is handed out.
  virtual HRESULT DrawTextIn(IPWCanvas* canvas, PWRect rc, const char16_t* text, DWORD argb, int32_t* width) = 0;

 protected:
  ~IPWTextObject() = default;
};

// A state machine: numbered states, transitions (from, to, on input), a current state.
struct IPWStateObject : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50033");
  virtual HRESULT AddState(DWORD state) = 0;
  virtual HRESULT AddTransition(DWORD from, DWORD to, DWORD input) = 0;
  virtual HRESULT SetCurrentState(DWORD state) = 0;
  virtual HRESULT GetCurrentState(DWORD* state) = 0;
  // Moves along the transition for the input; S_FALSE when none leaves the current state.
  virtual HRESULT Input(DWORD input) = 0;

 protected:
  ~IPWStateObject() = default;
};

// A picture loaded from a file, set as an image or background by its path.
struct IPWTexture : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50034");
  virtual HRESULT LoadFromFile(const char16_t* path) = 0;
  virtual HRESULT GetTexturePath(CKWStringW* path) = 0;

 protected:
  ~IPWTexture() = default;
};
