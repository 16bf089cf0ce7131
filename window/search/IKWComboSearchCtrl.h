// The search box: a one-line edit ("edit"), a button at its right end ("SearchButton") and a
// drop-down list ("ComboBoxList"). A list entry is a data tree: its text "strText", its user data
// "infUserData" (an entry whose user data sets "bNotInEdit" never goes into the edit), and how it
// looks: "strCursor", "dwTextColor", "nItemProp".
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"

struct IKWComboSearchCtrl : IPWFrame {
  KW_DECLARE_IID("6D2A4E81-3B5C-4F17-A9E0-1C7B8D2F5161");
  // The edit text is the control's text (IPWFrame::GetText and SetText).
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

 protected:
  ~IKWComboSearchCtrl() = default;
};
