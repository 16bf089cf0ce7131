// The search box of the collection windows: the edit, the button at its right end (the drop-down
// arrow while the box is empty, the eraser once it holds text: releasing a press on it empties the
// box) and the drop-down list, whose entries the owner fills when it is about to open. It is drawn
// in three states (normal, highlight, pushed) with a background and button images for each, from
// its skin attributes. What happens to it goes to its listeners as the element events of
// ComboSearchEvents.h; its key messages (Up, Down, Enter, Esc from the edit) reach the message
// sinks of its event source first, as its own, and the release of a key passes on to them.
#pragma once

#include <array>
#include <vector>

#include "client/pw/IPWWidgets.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWElementEventMap.h"
#include "window/search/ComboSearchEvents.h"
#include "window/search/IKWComboSearchCtrl.h"
#include "window/search/KWComboSearchButton.h"

class CKWComboSearchCtrl : public CKWFrameForwarder<IKWComboSearchCtrl, IPWFrame>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWComboSearchCtrl);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWComboSearchCtrl)
  KW_END_INTERFACE_MAP()

  CKWComboSearchCtrl();

  // ---- overrides ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT SetAttributes(IKWData* attributes) override;
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;
  HRESULT SetText(const char16_t* text) override;
  HRESULT GetText(CKWStringW* text) override;
  HRESULT SetStyle(DWORD style) override;
  HRESULT GetStyle(DWORD* style) override;
  HRESULT SetFocus() override;
  HRESULT SetEnabled(BOOL enabled) override;
  HRESULT SetHidden(BOOL hidden) override;
  HRESULT SetRect(PWRect rc) override;
  HRESULT SetSize(int32_t cx, int32_t cy) override;
  HRESULT BeginUpdate() override;
  HRESULT EndUpdate() override;
  HRESULT GetDesiredSize(PWSize* size) override;
  HRESULT Paint(IPWCanvas* canvas) override;
  HRESULT GetAccessibleName(CKWStringW* name) override;
  HRESULT GetAccessibleRole(DWORD* role) override;

  // ---- own operations ----
  HRESULT ClearList() override;
  HRESULT AddItem(IKWData* item) override;
  HRESULT RemoveItem(IKWData* item) override;
  HRESULT GetItemCount(DWORD* count) override;
  HRESULT GetItemAt(DWORD index, IKWData** item) override;
  HRESULT SelectItem(IKWData* item) override;
  HRESULT GetCurrentItem(IKWData** item) override;
  HRESULT SelectByIndex(DWORD index) override;
  HRESULT SelectByText(const char16_t* text) override;
  HRESULT ShowDropDown(BOOL open) override;
  HRESULT IsDroppedDown(BOOL* open) override;
  HRESULT GetButtonMode(DWORD* mode) override;
  HRESULT SetState(DWORD state) override;
  HRESULT GetState(DWORD* state) override;
  HRESULT SetStateBkg(DWORD state, IPWDrawObject* background) override;
  HRESULT GetStateBkg(DWORD state, IPWDrawObject** background) override;
  HRESULT SetButtonDraw(DWORD mode, DWORD state, IPWDrawObject* draw) override;
  HRESULT SetBorderSize(PWRect border) override;
  HRESULT GetBorderSize(PWRect* border) override;
  HRESULT SetListHeight(DWORD height) override;
  HRESULT GetListHeight(DWORD* height) override;
  HRESULT SetItemHeight(DWORD height) override;
  HRESULT GetItemHeight(DWORD* height) override;
  HRESULT PlaceDropDown() override;
  HRESULT SetHoverItem(IKWData* item) override;
  HRESULT GetHoverItem(IKWData** item) override;
  HRESULT GetCurrentIndex(int32_t* index) override;
  HRESULT SetListBorder(PWRect border) override;
  HRESULT GetListBorder(PWRect* border) override;
  HRESULT SetScrollViewConfig(const char16_t* config) override;
  HRESULT GetScrollViewConfig(CKWStringW* config) override;
  HRESULT SetMultiple(double factor) override;
  HRESULT GetMultiple(double* factor) override;
  HRESULT SetItemErase(BOOL erase) override;
  HRESULT GetItemErase(BOOL* erase) override;
  HRESULT SetItemEraseName(const char16_t* name) override;
  HRESULT GetItemEraseName(CKWStringW* name) override;
  HRESULT SetItemExtraText(const char16_t* text) override;
  HRESULT GetItemExtraText(CKWStringW* text) override;
  HRESULT SetFlags(DWORD flags) override;
  HRESULT GetFlags(DWORD* flags) override;
  HRESULT SetEditFont(const char16_t* face, DWORD size) override;
  HRESULT GetEditFont(CKWStringW* face, DWORD* size) override;
  HRESULT SetEncoding(const char16_t* name) override;

  // ---- handlers ----
  HRESULT OnEditTextChanged(PWEventArgs* args);
  HRESULT OnEditFocus(PWEventArgs* args);
  HRESULT OnEditBlur(PWEventArgs* args);
  HRESULT OnListChoice(PWEventArgs* args);
  HRESULT OnListPointer(PWEventArgs* args);
  HRESULT OnListPress(PWEventArgs* args);
  HRESULT OnListPressOutside(PWEventArgs* args);
  HRESULT OnListHidden(PWEventArgs* args);

 private:
  void Build();
  // A new edit in place of the one there is (if any), with its text, events and focus.
  void MakeEdit();
  void FireOwn(DWORD id, IKWData* data);
  IPWElement* Me();
  CKWComPtr<IPWFrame> EditFrame() const { return edit_.As<IPWFrame>(); }
  CKWComPtr<IPWFrame> ListFrame() const { return list_.As<IPWFrame>(); }
  int IndexOf(IKWData* item) const;
  void RefillShownList();
  // The list shows the entry at the index whole (none: as it is).
  void ScrollIntoView(int index);
  bool IsEmptyText();

  // ---- input (KWComboSearchCtrlInput.cpp) ----
  // True when the message was the control's to take.
  bool OnPointer(IPWElement* sender, PWEventArgs* args);
  bool OnKeyMessage(IPWElement* sender, PWEventArgs* args);
  void OnKey(PWEventArgs* args);
  void MoveHover(bool down);
  // A point of an event of the control or of one of its parts, in the control's coordinates.
  PWPoint ToControl(IPWElement* sender, PWPoint pt);
  bool OnButton(IPWElement* sender, PWPoint pt);
  // Moves the state machine by a pointer message; true when the state changed.
  bool Input(DWORD message);

  // ---- look (KWComboSearchCtrlLook.cpp) ----
  void ApplyAttributes(IKWData* attributes);
  void LayoutParts();
  // The framework tells a child nothing when its parent's layout resizes it: the parts follow
  // before anything reads them.
  void LayoutIfResized();
  void FollowEnabled();
  int32_t ScaleX(int32_t cx) const;
  int32_t ScaleY(int32_t cy) const;
  PWRect ToWindow(PWRect rc);
  void PaintList(IPWCanvas* canvas);

  CKWComPtr<IPWEdit> edit_;
  CKWComPtr<IPWButton> button_;
  CKWComPtr<IPWPopupList> list_;
  CKWComPtr<IPWStateObject> states_;
  CKWComboSearchButton buttonLook_;
  std::vector<CKWComPtr<IKWData>> items_;
  CKWComPtr<IKWData> current_;
  CKWComPtr<IKWData> hover_;
  BOOL open_ = FALSE;
  DWORD style_ = kComboStyleSearch;
  DWORD state_ = kComboStateNormal;
  PWRect border_{};
  PWRect editRect_{};
  PWRect buttonRect_{};
  PWSize laidOutFor_{-1, -1};
  DWORD listHeight_ = 100;
  DWORD itemHeight_ = 20;
  std::array<CKWComPtr<IPWDrawObject>, kComboStateCount> backgrounds_;
  CKWComPtr<IPWDrawObject> listBkg_;
  CKWComPtr<IPWDrawObject> itemNormalBkg_;
  CKWComPtr<IPWDrawObject> itemHighlightBkg_;
  CKWStringW defaultText_;
  DWORD flags_ = 0;
  bool itemErase_ = false;
  CKWStringW itemEraseName_{u"comboboxEraseButton"};
  CKWStringW itemExtraText_;
  CKWElementEventMap<CKWComboSearchCtrl> events_;
};
