// The framework's element object (private to the framework). One class serves every element
// kind; QueryInterface answers the widget interface of its kind only.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/pw/IPWElement.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"

class CPWElement : public IPWWindow,
                   public IPWFrameAux,
                   public IPWEventSource,
                   public IPWEventOwner,
                   public IPWElementEvents,
                   public IPWWindowExt,
                   public IPWPanel,
                   public IPWStatic,
                   public IPWImage,
                   public IPWButton,
                   public IPWProgress,
                   public IPWEdit,
                   public IPWRichEdit,
                   public IPWScrollView,
                   public IPWScrollBar,
                   public IPWSelectGroup,
                   public IPWPopupList,
                   public IPWTreeCtrl,
                   public IPWWebView,
                   public CKWObjectRoot {
 public:
  explicit CPWElement(DWORD kind);
  ~CPWElement() override;
  CPWElement(const CPWElement&) = delete;
  CPWElement& operator=(const CPWElement&) = delete;

  HRESULT InternalQueryInterface(REFIID riid, void** ppv);
  // The framework object under an element or any wrapper of it; null for a foreign object.
  static CPWElement* FromElement(IUnknown* element);
  static long LiveCount();

  // ---- IPWElement ----
  HRESULT GetElementId(DWORD* id) override;
  HRESULT GetKind(DWORD* kind) override;
  HRESULT SetName(const char16_t* name) override;
  HRESULT GetName(CKWStringW* name) override;
  HRESULT AddDestroyListener(IPWDestroyListener* listener) override;
  HRESULT RemoveDestroyListener(IPWDestroyListener* listener) override;
  HRESULT GetFrameworkCore(void** core) override;
  // ---- IPWFrame ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT Destroy() override;
  HRESULT IsValid(BOOL* valid) override;
  HRESULT SetOuter(IUnknown* outer) override;
  HRESULT GetOuter(IUnknown** outer) override;
  HRESULT SetAttributes(IKWData* attributes) override;
  HRESULT GetAttribute(const char* key, CKWStringW* value) override;
  HRESULT SetStyle(DWORD style) override;
  HRESULT GetStyle(DWORD* style) override;
  HRESULT SetText(const char16_t* text) override;
  HRESULT GetText(CKWStringW* text) override;
  HRESULT SetTextColor(DWORD argb) override;
  HRESULT GetTextColor(DWORD* argb) override;
  HRESULT SetBackground(const char16_t* picture) override;
  HRESULT GetBackground(CKWStringW* picture) override;
  HRESULT GetDescriptionText(CKWStringW* text) override;
  HRESULT BeginUpdate() override;
  HRESULT PrepareUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT IsInUpdate(BOOL* inUpdate) override;
  HRESULT IsUpdating(BOOL* updating) override;
  HRESULT GetParent(IPWFrame** parent) override;
  HRESULT GetChildCount(DWORD* count) override;
  HRESULT GetChild(DWORD index, IPWFrame** child) override;
  HRESULT AddChild(IPWFrame* child) override;
  HRESULT InsertChild(IPWFrame* child, DWORD index) override;
  HRESULT RemoveChild(IPWFrame* child) override;
  HRESULT MoveChild(IPWFrame* child, DWORD index) override;
  HRESULT FindChild(const char16_t* name, IPWElement** child) override;
  HRESULT GetRootFrame(IPWFrame** root) override;
  HRESULT SetHidden(BOOL hidden) override;
  HRESULT IsHidden(BOOL* hidden) override;
  HRESULT IsVisible(BOOL* visible) override;
  HRESULT SetEnabled(BOOL enabled) override;
  HRESULT IsEnabled(BOOL* enabled) override;
  HRESULT SetFocus() override;
  HRESULT HasFocus(BOOL* focus) override;
  HRESULT SetRect(PWRect rc) override;
  HRESULT GetRect(PWRect* rc) override;
  HRESULT SetPos(int32_t x, int32_t y) override;
  HRESULT SetSize(int32_t cx, int32_t cy) override;
  HRESULT GetSize(PWSize* size) override;
  HRESULT GetClientRect(PWRect* rc) override;
  HRESULT GetScreenRect(PWRect* rc) override;
  HRESULT SetMargins(PWRect margins) override;
  HRESULT GetMargins(PWRect* margins) override;
  HRESULT SetPaddings(PWRect paddings) override;
  HRESULT GetPaddings(PWRect* paddings) override;
  HRESULT SetAnchor(const char16_t* anchor) override;
  HRESULT GetAnchor(CKWStringW* anchor) override;
  HRESULT SetSplitLimits(int32_t minSize, int32_t maxSize) override;
  HRESULT GetSplitLimits(int32_t* minSize, int32_t* maxSize) override;
  HRESULT SetAutoLayout(BOOL autoLayout) override;
  HRESULT Layout() override;
  HRESULT GetDesiredSize(PWSize* size) override;
  HRESULT Paint(IPWCanvas* canvas) override;
  HRESULT HitTest(PWPoint pt, IPWElement** element) override;
  HRESULT GetHWND(DWORD* hwnd) override;
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;
  HRESULT RaiseEvent(PWEventArgs* args) override;
  // ---- IPWWindow ----
  HRESULT Popup(DWORD ownerHwnd, PWPoint screenPt) override;
  HRESULT SetOwnerWindow(DWORD ownerHwnd) override;
  HRESULT GetOwnerWindow(DWORD* ownerHwnd) override;
  HRESULT SetTopMost(BOOL topMost) override;
  HRESULT SetAlpha(BYTE alpha) override;
  HRESULT SetTitle(const char16_t* title) override;
  HRESULT GetTitle(CKWStringW* title) override;
  HRESULT CenterWindow(DWORD ownerHwnd) override;
  HRESULT SetPlacement(PWRect screenRect) override;
  HRESULT GetPlacement(PWRect* screenRect) override;
  HRESULT Show() override;
  HRESULT Hide() override;
  HRESULT Restore() override;
  HRESULT Maximize() override;
  HRESULT Minimize() override;
  HRESULT GetShowState(DWORD* state) override;
  HRESULT Close(DWORD code) override;
  HRESULT IsClosed(BOOL* closed) override;
  HRESULT RunModal(DWORD ownerHwnd, DWORD flags) override;
  HRESULT EndModal(DWORD code) override;
  HRESULT IsModal(BOOL* modal) override;
  // ---- IPWWindowExt ----
  HRESULT SetLayeredAlpha(BYTE alpha) override;
  HRESULT GetLayeredAlpha(BYTE* alpha) override;
  // ---- IPWFrameAux ----
  HRESULT GetAccessibleName(CKWStringW* name) override;
  // ---- IPWEventSource ----
  HRESULT AdviseMessageSink(IPWMessageSink* sink) override;
  HRESULT UnadviseMessageSink(IPWMessageSink* sink) override;
  // ---- IPWEventOwner ----
  HRESULT FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                         BOOL* handled) override;
  // ---- IPWElementEvents ----
  HRESULT AdviseEvent(DWORD id, IPWElementEventSink* sink) override;
  HRESULT UnadviseEvent(DWORD id, IPWElementEventSink* sink) override;
  HRESULT UnadviseAllEvents(IPWElementEventSink* sink) override;
  // ---- widgets ----
  HRESULT SetBorderColor(DWORD argb) override;
  HRESULT GetBorderColor(DWORD* argb) override;
  HRESULT SetStaticText(const char16_t* text) override;
  HRESULT GetStaticText(CKWStringW* text) override;
  HRESULT SetImage(const char16_t* picture) override;
  HRESULT GetImage(CKWStringW* picture) override;
  HRESULT SetCaption(const char16_t* text) override;
  HRESULT GetCaption(CKWStringW* text) override;
  HRESULT SetChecked(BOOL checked) override;
  HRESULT GetChecked(BOOL* checked) override;
  HRESULT SetRange(DWORD range) override;
  HRESULT GetRange(DWORD* range) override;
  HRESULT SetProgressPos(DWORD pos) override;
  HRESULT GetProgressPos(DWORD* pos) override;
  HRESULT SetEditText(const char16_t* text) override;
  HRESULT GetEditText(CKWStringW* text) override;
  HRESULT SetReadOnly(BOOL readOnly) override;
  HRESULT GetReadOnly(BOOL* readOnly) override;
  HRESULT SetLimitText(DWORD limit) override;
  HRESULT SetSel(int32_t start, int32_t end) override;
  HRESULT GetSel(int32_t* start, int32_t* end) override;
  HRESULT ReplaceSel(const char16_t* text) override;
  HRESULT Clear() override;
  HRESULT AppendText(const char16_t* text) override;
  HRESULT AppendLink(const char16_t* text, const char16_t* url) override;
  HRESULT InsertPicture(const char16_t* picture) override;
  HRESULT GetTextLength(DWORD* length) override;
  HRESULT GetPlainText(CKWStringW* text) override;
  HRESULT SetRichReadOnly(BOOL readOnly) override;
  HRESULT GetRichReadOnly(BOOL* readOnly) override;
  HRESULT SendMessage(DWORD message, uintptr_t wParam, intptr_t lParam, int64_t* result) override;
  HRESULT AppendText(const char16_t* text, const PWCharFormat* format) override;
  HRESULT AppendLink(const char16_t* text, GUID linkId, IKWData* linkData, const PWCharFormat* format,
                     DWORD* cookie) override;
  HRESULT GetLinkRange(int32_t* start, int32_t* end, DWORD cookie) override;
  HRESULT GetDefaultCharFormat(PWCharFormat* format) override;
  HRESULT SetDefaultCharFormat(const PWCharFormat* format) override;
  HRESULT SetCharFormat(const PWCharFormat* format) override;
  HRESULT SetParaFormat(const PWParaFormat2* format) override;
  HRESULT InsertPicture(const CKWRichMsgElement* record, DWORD* word, IUnknown** object) override;
  HRESULT InsertFace(DWORD faceIndex) override;
  HRESULT SetPictureZoomOptions(IKWData* options) override;
  HRESULT SetPictureCallback(IUnknown* callback, DWORD cookie, DWORD flags) override;
  HRESULT HitTestObject(PWPoint pt, IUnknown** object, int32_t* index) override;
  HRESULT GetOleObjects(IPWRichOleObjects** objects) override;
  HRESULT ResetPosition(int32_t x, int32_t y) override;
  HRESULT GetRunCount(DWORD* count) override;
  HRESULT GetRun(DWORD index, PWRichRunInfo* info) override;
  HRESULT GetParaFormat(PWParaFormat2* format) override;
  HRESULT GetPictureZoomOptions(IKWData** options) override;
  HRESULT PosFromPoint(PWPoint pt, int32_t* pos) override;
  HRESULT PointFromPos(int32_t pos, PWPoint* pt) override;
  HRESULT SetScrollPos(int32_t pos) override;
  HRESULT GetScrollPos(int32_t* pos) override;
  HRESULT GetScrollRange(int32_t* range) override;
  HRESULT SetBarRange(int32_t range) override;
  HRESULT SetBarPos(int32_t pos) override;
  HRESULT GetBarPos(int32_t* pos) override;
  HRESULT SelectIndex(DWORD index) override;
  HRESULT GetSelectedIndex(DWORD* index) override;
  HRESULT AddListItem(const char16_t* text, DWORD data) override;
  HRESULT ClearList() override;
  HRESULT GetListCount(DWORD* count) override;
  HRESULT GetListItem(DWORD index, CKWStringW* text, DWORD* data) override;
  HRESULT ChooseListItem(DWORD index) override;
  HRESULT GetChosenIndex(int32_t* index) override;
  HRESULT InsertTreeItem(DWORD parent, const char16_t* text, DWORD data, DWORD* item) override;
  HRESULT DeleteTreeItem(DWORD item) override;
  HRESULT SetTreeItemText(DWORD item, const char16_t* text) override;
  HRESULT GetTreeItemText(DWORD item, CKWStringW* text) override;
  HRESULT GetTreeItemData(DWORD item, DWORD* data) override;
  HRESULT GetTreeChildren(DWORD item, IKWArray** children) override;
  HRESULT SelectTreeItem(DWORD item) override;
  HRESULT GetSelectedTreeItem(DWORD* item) override;
  HRESULT ExpandTreeItem(DWORD item, BOOL expand) override;
  HRESULT IsTreeItemExpanded(DWORD item, BOOL* expanded) override;
  HRESULT Navigate(const char16_t* url) override;
  HRESULT GetUrl(CKWStringW* url) override;
  HRESULT GetOrigin(CKWStringW* origin) override;
  HRESULT CallScript(const char16_t* function, IKWData* args, IKWData** result) override;
  HRESULT SetExternal(IPWWebExternal* external) override;
  HRESULT SetPage(IPWWebPage* page) override;
  HRESULT CallExternal(const char16_t* function, IKWData* args, IKWData** result) override;

  // ---- framework-internal ----
  DWORD Kind() const { return kind_; }
  const std::u16string& Name() const { return name_; }
  CPWElement* ParentCore() const { return parent_; }
  DWORD LayoutCount() const { return layoutCount_; }
  // The outermost object, counted, as IUnknown / IPWFrame / IPWElement.
  CKWComPtr<IUnknown> Outer();
  CKWComPtr<IPWFrame> OuterFrame();
  CKWComPtr<IPWElement> OuterElement();
  // The window this element lies in (itself for a window), or null.
  CPWElement* WindowCore();
  // The top-left of this element in its window's client coordinates.
  PWPoint OffsetInWindow();

 private:
  struct Child {
    CKWComPtr<IUnknown> holder;  // the outermost object: the tree owns it
    CPWElement* core;
  };
  struct TreeNode {
    DWORD parent = 0;
    std::u16string text;
    DWORD data = 0;
    bool expanded = false;
  };
  struct RichRun {
    DWORD kind = kPWRichRunText;
    std::u16string text;
    std::u16string url;
    std::u16string picture;
    GUID linkId = GUID_NULL;
    CKWComPtr<IKWData> linkData;
    DWORD cookie = 0;
    PWCharFormat format;
    DWORD faceIndex = 0;
    CKWComPtr<IUnknown> object;  // pictures: their picture object
    size_t Length() const { return kind == kPWRichRunFace || kind == kPWRichRunPicture ? 1 : text.size(); }
  };

  HRESULT Insert(IPWFrame* child, size_t index);
  void Detach(CPWElement* child);
  size_t IndexOf(const CPWElement* child) const;
  // A change that moves things: laid out now, or when the outermost open bracket closes.
  void RequestLayout();
  void LayoutChildren();
  void PlaceChild(CPWElement* child, const PWRect& client);
  PWSize MeasureContent() const;
  void PaintSelf(IPWCanvas* canvas, PWRect rc);
  void DeliverToSinks(IPWElement* sender, PWEventArgs* args, bool own);
  void DefaultAction(PWEventArgs* args);
  void RaiseClickOnPanels(PWPoint pt);
  // ---- rich edit (PWRichEdit.cpp) ----
  void RichDefaultAction(PWEventArgs* args);
  int32_t RichLength() const;
  // The run that holds a position, or -1.
  int RichRunAt(int32_t pos) const;
  void RichDelete(int32_t start, int32_t end);
  std::u16string RichTextOf(int32_t start, int32_t end) const;
  void RichCopy();
  void RichAppend(RichRun run);
  void RichRaise(DWORD id, IKWData* data, PWPoint pt);
  void RichUpdateScrollBar();
  int32_t RichCharsPerLine() const;
  void NotifyGone();
  void ApplyAttribute(const std::string& key, const std::u16string& value);
  HRESULT RaiseSimple(DWORD id, DWORD param);
  HRESULT FinishClose(DWORD code);
  void SetShowState(DWORD state, DWORD eventId);

  DWORD id_;
  DWORD kind_;
  std::u16string name_;
  IUnknown* outer_ = nullptr;
  CPWElement* parent_ = nullptr;
  std::vector<Child> children_;
  CKWComPtr<IKWData> attributes_;

  DWORD style_ = 0;
  std::u16string text_;
  DWORD textColor_ = 0xFF000000u;
  std::u16string background_;
  bool hidden_ = false;
  bool enabled_ = true;
  bool destroyed_ = false;
  bool finalDestroyed_ = false;
  bool destroying_ = false;
  bool autoLayout_ = false;
  bool created_ = false;

  // What was asked (position, size) and what the layout made of it.
  PWPoint askedPos_{};
  PWSize askedSize_{};
  PWRect rect_{};
  PWRect margins_{};
  PWRect paddings_{};
  std::u16string anchor_;
  int32_t splitMin_ = 0;
  int32_t splitMax_ = 0;

  int updateDepth_ = 0;
  bool layoutDirty_ = false;
  DWORD layoutCount_ = 0;

  std::vector<CKWComPtr<IPWDestroyListener>> destroyListeners_;
  std::vector<CKWComPtr<IPWMessageSink>> messageSinks_;
  std::vector<std::pair<DWORD, CKWComPtr<IPWElementEventSink>>> eventSinks_;

  // widgets
  DWORD borderColor_ = 0;
  std::u16string image_;
  BOOL checked_ = FALSE;
  DWORD range_ = 100;
  DWORD pos_ = 0;
  BOOL readOnly_ = FALSE;
  DWORD limit_ = 0;
  int32_t selStart_ = 0;
  int32_t selEnd_ = 0;
  std::vector<RichRun> runs_;
  PWCharFormat richDefault_;
  PWCharFormat richCurrent_;
  bool richCurrentSet_ = false;
  PWParaFormat2 richPara_;
  CKWComPtr<IKWData> richZoom_;
  DWORD nextCookie_ = 1;
  bool richBarShown_ = false;
  PWPoint richResetPos_{};
  int32_t scrollPos_ = 0;
  int32_t barRange_ = 0;
  int32_t barPos_ = 0;
  int32_t selectedIndex_ = -1;
  std::vector<std::pair<std::u16string, DWORD>> listItems_;
  int32_t chosenIndex_ = -1;
  std::map<DWORD, TreeNode> treeNodes_;
  DWORD nextTreeItem_ = 1;
  DWORD selectedTreeItem_ = 0;
  std::u16string url_;
  CKWComPtr<IPWWebPage> page_;
  CKWComPtr<IPWWebExternal> external_;

  // window
  DWORD hwnd_ = 0;
  std::u16string title_;
  PWPoint screenPos_{};
  DWORD showState_ = 0;
  PWRect restoreRect_{};
  bool closed_ = false;
  int modalDepth_ = 0;
  DWORD modalCode_ = 0;
  bool modalEnded_ = false;
  DWORD ownerHwnd_ = 0;
  BOOL topMost_ = FALSE;
  BYTE alpha_ = 255;
};

// Window handles -> window cores (the framework's registry).
namespace PWWindowRegistry {
DWORD Add(CPWElement* window);
void Remove(DWORD hwnd);
CPWElement* Find(DWORD hwnd);
}  // namespace PWWindowRegistry

// The handles of the live windows, oldest first.
std::vector<DWORD> PWWindowHandles();

// The element with the focus (no reference), across windows.
namespace PWFocus {
CPWElement* Get();
void Set(CPWElement* element);
void Forget(CPWElement* element);
}  // namespace PWFocus

// Parses "a,b,c,d" into numbers; false when the count differs.
bool PWParseInts(const std::u16string& text, int32_t* values, size_t count);
// "#AARRGGBB", "0xAARRGGBB" or "#RRGGBB" (opaque).
bool PWParseColor(const std::u16string& text, DWORD* argb);
