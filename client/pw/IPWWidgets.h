// The framework's widget interfaces. An element answers the one of its kind only, so a lookup
// that asks for a button finds no button in a static text.
#pragma once

#include "client/pw/IPWElement.h"
#include "client/pw/PWRichTypes.h"
#include "client/pw/PWVariant.h"

struct IPWPanel : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50020");
  virtual HRESULT SetBorderColor(DWORD argb) = 0;
  virtual HRESULT GetBorderColor(DWORD* argb) = 0;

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

struct IPWButton : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50023");
  virtual HRESULT SetCaption(const char16_t* text) = 0;
  virtual HRESULT GetCaption(CKWStringW* text) = 0;
  virtual HRESULT SetChecked(BOOL checked) = 0;
  virtual HRESULT GetChecked(BOOL* checked) = 0;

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

 protected:
  ~IPWEdit() = default;
};

// A picture embedded in a rich edit.
struct INBRichPicObj : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50035");
  // Fills the record with the fields its mask asks for.
  virtual HRESULT GetPicInfo(CKWRichMsgElement* record) = 0;
  // S_OK when the point (the rich edit's client coordinates) lies on the picture's active
  // area (its zoom mark), S_FALSE elsewhere.
  virtual HRESULT HitTestPic(PWPoint pt) = 0;

 protected:
  ~INBRichPicObj() = default;
};

// The embedded objects of a rich edit.
struct IPWRichOleObjects : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50036");
  // Index -1: the object that the selection is; E_FAIL when there is none.
  virtual HRESULT GetObject(int32_t index, PWRichObjectRecord* record, DWORD flags) = 0;
  virtual HRESULT GetObjectCount(DWORD* count) = 0;

 protected:
  ~IPWRichOleObjects() = default;
};

// What a rich edit shows at one position, for readers of its content.
enum PWRichRunKind : DWORD {
  kPWRichRunText = 0,
  kPWRichRunLink = 1,
  kPWRichRunFace = 2,
  kPWRichRunPicture = 3,
};
struct PWRichRunInfo {
  DWORD kind = kPWRichRunText;
  CKWStringW text;     // text and links
  DWORD faceIndex = 0; // faces
  CKWStringW picture;  // pictures: the file
  DWORD imageType = 0;
  GUID picId = GUID_NULL;
  PWCharFormat format; // text and links
  DWORD cookie = 0;    // links
};

// The rich edit: text and links with their character formats, faces and pictures, each a
// position of its own (a face or a picture counts one character). Positions under a point are
// found by the fixed text metrics: kPWCharWidth per position, kPWLineHeight per line, lines
// as wide as the control. Its events and messages are PWRichEventId; its copy writes the
// clipboard's Unicode text (pictures and faces leave no text).
struct IPWRichEdit : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50026");
  // Deletes the selection (everything when the whole text is selected).
  virtual HRESULT Clear() = 0;
  // Plain runs in the default format, links with a url, pictures by file.
  virtual HRESULT AppendText(const char16_t* text) = 0;
  virtual HRESULT AppendLink(const char16_t* text, const char16_t* url) = 0;
  virtual HRESULT InsertPicture(const char16_t* picture) = 0;
  virtual HRESULT GetTextLength(DWORD* length) = 0;
  virtual HRESULT GetPlainText(CKWStringW* text) = 0;
  virtual HRESULT SetRichReadOnly(BOOL readOnly) = 0;
  virtual HRESULT GetRichReadOnly(BOOL* readOnly) = 0;
  // ---- the client rich edit's operations ----
  // [start, end); end -1 is the end of the text.
  virtual HRESULT SetSel(int32_t start, int32_t end) = 0;
  virtual HRESULT GetSel(int32_t* start, int32_t* end) = 0;
  virtual HRESULT SetReadOnly(BOOL readOnly) = 0;
  virtual HRESULT GetReadOnly(BOOL* readOnly) = 0;
  // The window messages of PWRichTypes.h; lParam carries a record's address where one is
  // needed. E_INVALIDARG for a message the control does not know.
  virtual HRESULT SendMessage(DWORD message, uintptr_t wParam, intptr_t lParam, int64_t* result) = 0;
  virtual HRESULT AppendText(const char16_t* text, const PWCharFormat* format) = 0;
  // The link's cookie is handed out (null: not wanted).
  virtual HRESULT AppendLink(const char16_t* text, GUID linkId, IKWData* linkData,
                             const PWCharFormat* format, DWORD* cookie) = 0;
  // E_FAIL for a cookie no link has.
  virtual HRESULT GetLinkRange(int32_t* start, int32_t* end, DWORD cookie) = 0;
  virtual HRESULT GetDefaultCharFormat(PWCharFormat* format) = 0;
  virtual HRESULT SetDefaultCharFormat(const PWCharFormat* format) = 0;
  // The format of what is appended next.
  virtual HRESULT SetCharFormat(const PWCharFormat* format) = 0;
  // Applies to the paragraphs of the selection (the control keeps one paragraph format for
  // its text: a selection of everything sets it).
  virtual HRESULT SetParaFormat(const PWParaFormat2* format) = 0;
  // Inserts at the end the picture the record describes; the picture object is handed out.
  // E_INVALIDARG without record or path.
  virtual HRESULT InsertPicture(const CKWRichMsgElement* record, DWORD* word, IUnknown** object) = 0;
  virtual HRESULT InsertFace(DWORD faceIndex) = 0;
  // strPicZoomMask, strPicZoomMaskHover, strPicZoomMode.
  virtual HRESULT SetPictureZoomOptions(IKWData* options) = 0;
  virtual HRESULT SetPictureCallback(IUnknown* callback, DWORD cookie, DWORD flags) = 0;
  // The embedded object at a point of the control and its position; E_FAIL when none is there.
  virtual HRESULT HitTestObject(PWPoint pt, IUnknown** object, int32_t* index) = 0;
  virtual HRESULT GetOleObjects(IPWRichOleObjects** objects) = 0;
  // Scrolls back to (x, y) of the content and puts the caret at its start.
  virtual HRESULT ResetPosition(int32_t x, int32_t y) = 0;
  // ---- what readers see ----
  virtual HRESULT GetRunCount(DWORD* count) = 0;
  virtual HRESULT GetRun(DWORD index, PWRichRunInfo* info) = 0;
  virtual HRESULT GetParaFormat(PWParaFormat2* format) = 0;
  // The zoom options given (a copy) and the position of the last ResetPosition.
  virtual HRESULT GetPictureZoomOptions(IKWData** options) = 0;
  // The position (character index) under a point; E_FAIL past the content.
  virtual HRESULT PosFromPoint(PWPoint pt, int32_t* pos) = 0;
  virtual HRESULT PointFromPos(int32_t pos, PWPoint* pt) = 0;

 protected:
  ~IPWRichEdit() = default;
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

// Items are handles (never 0); kPWTreeRoot is the invisible root.
inline constexpr DWORD kPWTreeRoot = 0;
// Where InsertTreeItemAfter puts an entry among its siblings, besides after a sibling.
inline constexpr DWORD kPWTreeFirst = 0xFFFF0001u;
inline constexpr DWORD kPWTreeLast = 0xFFFF0002u;
// Entry states (GetTreeItemState masks).
inline constexpr DWORD kPWTreeStateSelected = 0x0002u;
inline constexpr DWORD kPWTreeStateExpanded = 0x0020u;
// What a point hits (HitTestTree flags).
inline constexpr DWORD kPWTreeHitNowhere = 0x0001u;
inline constexpr DWORD kPWTreeHitOnIcon = 0x0002u;
inline constexpr DWORD kPWTreeHitOnLabel = 0x0004u;
inline constexpr DWORD kPWTreeHitOnIndent = 0x0008u;
inline constexpr DWORD kPWTreeHitOnButton = 0x0010u;
inline constexpr DWORD kPWTreeHitOnRight = 0x0020u;
inline constexpr DWORD kPWTreeHitBelow = 0x0200u;
// Tree styles: the expand button of each entry; pictures shown before the texts.
inline constexpr DWORD kPWTreeStyleButtons = 0x0001u;
inline constexpr DWORD kPWTreeStylePictures = 0x0100u;
// The fixed geometry of entries: rows of this height, children indented by this much, the
// expand button and the picture this wide.
inline constexpr int32_t kPWTreeRowHeight = 24;
inline constexpr int32_t kPWTreeIndent = 16;
inline constexpr int32_t kPWTreeButtonWidth = 12;
inline constexpr int32_t kPWTreePictureWidth = 16;

// The tree control. The entries of expanded parents are laid out in rows from the top; an
// entry's row holds, from its indent, the expand button (style kPWTreeStyleButtons), the picture
// (kPWTreeStylePictures) and the text. Each visible entry is painted through kPWEventDrawEntry
// (owner draw), else as its picture and text. Mouse and drag events raised on the tree carry the
// entry under their point in PWEventArgs::item, so the tree serves as a drop target.
struct IPWTreeCtrl : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002B");
  virtual HRESULT InsertTreeItem(DWORD parent, const char16_t* text, DWORD data, DWORD* item) = 0;
  virtual HRESULT DeleteTreeItem(DWORD item) = 0;
  virtual HRESULT SetTreeItemText(DWORD item, const char16_t* text) = 0;
  virtual HRESULT GetTreeItemText(DWORD item, CKWStringW* text) = 0;
  virtual HRESULT GetTreeItemData(DWORD item, DWORD* data) = 0;
  virtual HRESULT GetTreeChildren(DWORD item, IKWArray** children) = 0;
  // Raises kPWEventTreeSelChanged with the item in `param` when the selection moves.
  virtual HRESULT SelectTreeItem(DWORD item) = 0;
  virtual HRESULT GetSelectedTreeItem(DWORD* item) = 0;
  virtual HRESULT ExpandTreeItem(DWORD item, BOOL expand) = 0;
  virtual HRESULT IsTreeItemExpanded(DWORD item, BOOL* expanded) = 0;
  // `after`: a sibling, kPWTreeFirst or kPWTreeLast; E_INVALIDARG for an entry of another parent.
  virtual HRESULT InsertTreeItemAfter(DWORD parent, DWORD after, const char16_t* text, DWORD data,
                                      DWORD* item) = 0;
  // The sibling before an entry; S_FALSE and 0 for the first.
  virtual HRESULT GetPrevSiblingItem(DWORD item, DWORD* prev) = 0;
  virtual HRESULT GetParentItem(DWORD item, DWORD* parent) = 0;
  // The entry under a point of the client area (0 when none) and what of it the point hits.
  virtual HRESULT HitTestTree(PWPoint pt, DWORD* flags, DWORD* item) = 0;
  // The entry's row (or only its text) in client coordinates; E_FAIL while a parent is folded.
  virtual HRESULT GetTreeItemRect(DWORD item, BOOL textOnly, PWRect* rc) = 0;
  virtual HRESULT GetTreeItemState(DWORD item, DWORD mask, DWORD* state) = 0;
  virtual HRESULT SetTreeItemPictures(DWORD item, const char16_t* normal, const char16_t* selected) = 0;
  virtual HRESULT GetTreeItemPictures(DWORD item, CKWStringW* normal, CKWStringW* selected) = 0;
  // Children, or marked as having them (entries filled when they unfold).
  virtual HRESULT SetTreeItemHasChildren(DWORD item, BOOL hasChildren) = 0;
  virtual HRESULT TreeItemHasChildren(DWORD item, BOOL* hasChildren) = 0;
  // The visible entries in row order.
  virtual HRESULT GetVisibleTreeItems(IKWArray** items) = 0;
  // What the tree draws with, for an owner that draws entries itself: the expand button's
  // picture (skin attributes "expandedButton", "collapsedButton") and its size, the selected
  // entry's background ("selectedBackground", a draw spec) and the size of entry pictures.
  // E_FAIL for a picture or background the skin does not give.
  virtual HRESULT GetTreeButtonPicture(BOOL expanded, CKWStringW* picture, PWSize* size) = 0;
  virtual HRESULT GetTreeSelectedBackground(CKWStringW* drawSpec) = 0;
  virtual HRESULT GetTreePictureSize(PWSize* size) = 0;

 protected:
  ~IPWTreeCtrl() = default;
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

// The page shown by a web view, scripted by tests: it answers the script functions the module
// calls.
struct IPWWebPage : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002F");
  virtual HRESULT OnNavigate(const char16_t* url) = 0;
  virtual HRESULT OnScriptCall(const char16_t* function, IKWData* args, IKWData** result) = 0;

 protected:
  ~IPWWebPage() = default;
};

// The module's side of a page: the functions the page calls back.
struct IPWWebExternal : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50030");
  virtual HRESULT OnPageCall(const char16_t* function, IKWData* args, IKWData** result) = 0;

 protected:
  ~IPWWebExternal() = default;
};

// The page's script functions in variant form: arguments in call order; `result` null for a
// call that wants no reply. A page object that answers them offers this beside IPWWebPage.
struct IPWScriptPage : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50037");
  virtual HRESULT OnPageScript(const char16_t* function, const PWVariant* args, DWORD count, PWVariant* result) = 0;

 protected:
  ~IPWScriptPage() = default;
};

struct IPWWebView;

// A party that offers functions to the page of a web view (a script-function registrar). Each
// registrant attached to a view owns a block of dispatch ids from its first id on.
struct IPWWebCallSink : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50038");
  // A call of the page: the view it came from, the dispatch id of the name, the arguments in
  // call order, and the answer (null: the page wants none).
  virtual HRESULT OnWebCall(IPWWebView* view, DWORD dispId, const PWVariant* args, DWORD count,
                            PWVariant* result) = 0;

 protected:
  ~IPWWebCallSink() = default;
};
// How many dispatch ids each registrant of a view owns, and the first of the first block.
inline constexpr DWORD kPWWebIdBlock = 1000;
inline constexpr DWORD kPWWebFirstId = 1000;
// A name the page calls that no registrant announced.
inline constexpr HRESULT kPWDispUnknownName = KW_HR(0x80020006u);
// A page's answer of another kind than the caller reads.
inline constexpr HRESULT kPWDispTypeMismatch = KW_HR(0x80020005u);

struct IPWWebView : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50031");
  virtual HRESULT Navigate(const char16_t* url) = 0;
  virtual HRESULT GetUrl(CKWStringW* url) = 0;
  // scheme://host[:port] of the page's address.
  virtual HRESULT GetOrigin(CKWStringW* origin) = 0;
  // E_FAIL without a page.
  virtual HRESULT CallScript(const char16_t* function, IKWData* args, IKWData** result) = 0;
  virtual HRESULT SetExternal(IPWWebExternal* external) = 0;
  virtual HRESULT SetPage(IPWWebPage* page) = 0;
  // What the page does to call the module; E_FAIL without an external.
  virtual HRESULT CallExternal(const char16_t* function, IKWData* args, IKWData** result) = 0;
  // ---- the script bridge in variant form ----
  // A page function with its answer, and one without (E_FAIL without a page that answers the
  // variant form).
  virtual HRESULT CallScriptVariant(const char16_t* function, const PWVariant* args, DWORD count,
                                    PWVariant* result) = 0;
  virtual HRESULT CallScriptNoReply(const char16_t* function, const PWVariant* args, DWORD count) = 0;
  // A registrant joins the view (its first dispatch id is handed out; S_FALSE when it had
  // joined already) and announces its names; the id of a name is its first id plus the order in
  // which it was announced.
  virtual HRESULT AttachCallSink(IPWWebCallSink* sink, DWORD* firstId) = 0;
  virtual HRESULT DetachCallSink(IPWWebCallSink* sink) = 0;
  virtual HRESULT ExposeName(IPWWebCallSink* sink, const char16_t* name, DWORD* dispId) = 0;
  // The page's side: a name to its id (case ignored; kPWDispUnknownName when none has it), an
  // id invoked (kPWDispUnknownName for an id no registrant owns), and both in one.
  virtual HRESULT GetIdOfName(const char16_t* name, DWORD* dispId) = 0;
  virtual HRESULT InvokeId(DWORD dispId, const PWVariant* args, DWORD count, PWVariant* result) = 0;
  virtual HRESULT CallFromPage(const char16_t* name, const PWVariant* args, DWORD count, PWVariant* result) = 0;

 protected:
  ~IPWWebView() = default;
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
