// The search box: a one-line edit ("edit"), a button at its right end ("SearchButton") and a
// drop-down list ("ComboBoxList"). A list entry is a data tree: its text "strText", its user data
// "infUserData" (an entry whose user data sets "bNotInEdit" never goes into the edit), and how it
// looks: "strCursor", "dwTextColor", "nItemProp"; the box gives each entry it takes its erase
// flag "bItemErase", its erase button's name "strEraseButtonName" and its extra text
// "strItemExtraText" (painted after the entry's text).
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"
#include "client/pw/PWSkinAttributes.h"

struct IKWComboSearchCtrl : IPWFrame {
  KW_DECLARE_IID("6D2A4E81-3B5C-4F17-A9E0-1C7B8D2F5161");
  // The edit text is the control's text (IPWFrame::GetText and SetText); the style
  // (KWComboSearchStyle) is the frame's (IPWFrame::SetStyle and GetStyle).
  virtual HRESULT ClearList() = 0;
  virtual HRESULT AddItem(IKWData* item) = 0;
  // Fires kComboSearchItemRemoving, then kComboSearchItemRemoved unless a listener cancelled.
  virtual HRESULT RemoveItem(IKWData* item) = 0;
  virtual HRESULT GetItemCount(DWORD* count) = 0;
  virtual HRESULT GetItemAt(DWORD index, IKWData** item) = 0;
  // Null: none. Fires kComboSearchItemChosen in every case.
  virtual HRESULT SelectItem(IKWData* item) = 0;
  // S_FALSE and null while none is current.
  virtual HRESULT GetCurrentItem(IKWData** item) = 0;
  // E_FAIL when there is no entry at the index, or none with the text.
  virtual HRESULT SelectByIndex(DWORD index) = 0;
  virtual HRESULT SelectByText(const char16_t* text) = 0;
  // Opening asks the owner to fill the list first and stays closed when it is empty.
  virtual HRESULT ShowDropDown(BOOL open) = 0;
  virtual HRESULT IsDroppedDown(BOOL* open) = 0;
  // KWComboSearchButtonMode.
  virtual HRESULT GetButtonMode(DWORD* mode) = 0;

  // ---- look (KWComboSearchState) ----
  // E_INVALIDARG above the pushed state.
  virtual HRESULT SetState(DWORD state) = 0;
  virtual HRESULT GetState(DWORD* state) = 0;
  // The background of a state, shown at once when the control is in it; null: none.
  virtual HRESULT SetStateBkg(DWORD state, IPWDrawObject* background) = 0;
  virtual HRESULT GetStateBkg(DWORD state, IPWDrawObject** background) = 0;
  // The button's image of a mode (KWComboSearchButtonMode) in a state.
  virtual HRESULT SetButtonDraw(DWORD mode, DWORD state, IPWDrawObject* draw) = 0;
  // Insets of the edit from the control's edges.
  virtual HRESULT SetBorderSize(PWRect border) = 0;
  virtual HRESULT GetBorderSize(PWRect* border) = 0;
  // ---- the list ----
  // The most the open list grows to (pixels), and the height of one entry.
  virtual HRESULT SetListHeight(DWORD height) = 0;
  virtual HRESULT GetListHeight(DWORD* height) = 0;
  virtual HRESULT SetItemHeight(DWORD height) = 0;
  virtual HRESULT GetItemHeight(DWORD* height) = 0;
  // Below the control, or above it when it would reach past the screen's bottom.
  virtual HRESULT PlaceDropDown() = 0;
  // The highlighted entry (null: none); opening the list highlights the current one.
  virtual HRESULT SetHoverItem(IKWData* item) = 0;
  virtual HRESULT GetHoverItem(IKWData** item) = 0;
  // -1 while none is current.
  virtual HRESULT GetCurrentIndex(int32_t* index) = 0;
  // The list's inner border, its scroll view's configuration and its size factor, the list's own.
  virtual HRESULT SetListBorder(PWRect border) = 0;
  virtual HRESULT GetListBorder(PWRect* border) = 0;
  virtual HRESULT SetScrollViewConfig(const char16_t* config) = 0;
  virtual HRESULT GetScrollViewConfig(CKWStringW* config) = 0;
  virtual HRESULT SetMultiple(double factor) = 0;
  virtual HRESULT GetMultiple(double* factor) = 0;
  // What the box gives every entry: whether it has an erase button, the button's name (default
  // "comboboxEraseButton") and an extra text; the flag and the text reach the entries there are.
  virtual HRESULT SetItemErase(BOOL erase) = 0;
  virtual HRESULT GetItemErase(BOOL* erase) = 0;
  virtual HRESULT SetItemEraseName(const char16_t* name) = 0;
  virtual HRESULT GetItemEraseName(CKWStringW* name) = 0;
  virtual HRESULT SetItemExtraText(const char16_t* text) = 0;
  virtual HRESULT GetItemExtraText(CKWStringW* text) = 0;
  // The box's flags (kComboFlagVisibleAtEdit and the owner's own bits).
  virtual HRESULT SetFlags(DWORD flags) = 0;
  virtual HRESULT GetFlags(DWORD* flags) = 0;
  // ---- the edit ----
  // The font of the edit's text; a style change sets it back to a text object's default.
  virtual HRESULT SetEditFont(const char16_t* face, DWORD size) = 0;
  virtual HRESULT GetEditFont(CKWStringW* face, DWORD* size) = 0;
  // The encoding the edit hands its text over in: "UTF16", "UTF8", else "GBK".
  virtual HRESULT SetEncoding(const char16_t* name) = 0;

 protected:
  ~IKWComboSearchCtrl() = default;
};
