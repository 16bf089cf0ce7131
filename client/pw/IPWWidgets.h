// The framework's widget interfaces. An element answers the one of its kind only, so a lookup
// that asks for a button finds no button in a static text.
#pragma once

#include "client/pw/IPWElement.h"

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

// The read-only rich edit of the views: text runs, links and pictures in order.
struct IPWRichEdit : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50026");
  virtual HRESULT Clear() = 0;
  virtual HRESULT AppendText(const char16_t* text) = 0;
  virtual HRESULT AppendLink(const char16_t* text, const char16_t* url) = 0;
  virtual HRESULT InsertPicture(const char16_t* picture) = 0;
  virtual HRESULT GetTextLength(DWORD* length) = 0;
  virtual HRESULT GetPlainText(CKWStringW* text) = 0;
  virtual HRESULT SetRichReadOnly(BOOL readOnly) = 0;
  virtual HRESULT GetRichReadOnly(BOOL* readOnly) = 0;

 protected:
  ~IPWRichEdit() = default;
};

struct IPWScrollView : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50027");
  // Clamped to 0..range; raises kPWEventScroll when it moves.
  virtual HRESULT SetScrollPos(int32_t pos) = 0;
  virtual HRESULT GetScrollPos(int32_t* pos) = 0;
  // How far the content reaches below the view: children's extent less the view height.
  virtual HRESULT GetScrollRange(int32_t* range) = 0;

 protected:
  ~IPWScrollView() = default;
};

struct IPWScrollBar : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50028");
  virtual HRESULT SetBarRange(int32_t range) = 0;
  virtual HRESULT SetBarPos(int32_t pos) = 0;
  virtual HRESULT GetBarPos(int32_t* pos) = 0;

 protected:
  ~IPWScrollBar() = default;
};

// One of its child buttons is selected at a time.
struct IPWSelectGroup : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50029");
  virtual HRESULT SelectIndex(DWORD index) = 0;
  // E_FAIL while nothing is selected.
  virtual HRESULT GetSelectedIndex(DWORD* index) = 0;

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

// Items are handles (never 0); kPWTreeRoot is the invisible root.
inline constexpr DWORD kPWTreeRoot = 0;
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

 protected:
  ~IPWWebView() = default;
};

// A text object: font face, size, colour and text (no element).
struct IPWTextObject : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50032");
  virtual HRESULT SetFont(const char16_t* face, DWORD size) = 0;
  virtual HRESULT GetFont(CKWStringW* face, DWORD* size) = 0;
  virtual HRESULT SetColor(DWORD argb) = 0;
  virtual HRESULT GetColor(DWORD* argb) = 0;
  virtual HRESULT SetObjectText(const char16_t* text) = 0;
  virtual HRESULT GetObjectText(CKWStringW* text) = 0;
  virtual HRESULT Measure(PWSize* size) = 0;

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
