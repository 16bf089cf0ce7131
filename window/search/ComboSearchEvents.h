// The combo search control's own element events, as its owner subscribes to them.
#pragma once

#include "client/com/KWTypes.h"
#include "client/pw/PWTypes.h"

enum KWComboSearchEventId : DWORD {
  kComboSearchTextChanged = 0x10100,  // the edit text changed; no data
  kComboSearchKey = 0x10101,          // a key reached the control: {dwKey}
  kComboSearchItemRemoving = 0x10102, // {pItem, bCancel}: a listener sets bCancel to keep it
  kComboSearchItemRemoved = 0x10103,  // {pItem, bCancel}
  kComboSearchFocus = 0x10104,        // the control or its edit gained the focus
  kComboSearchBlur = 0x10106,         // the control lost the focus
  kComboSearchItemChosen = 0x10107,   // {infItem}: a listener may set bHideList
  kComboSearchDropDown = 0x10108,     // the drop-down is about to open: the owner fills it now
};

// The button's images: the drop-down arrow while the box is empty, the eraser once it holds text.
enum KWComboSearchButtonMode : DWORD {
  kComboButtonDropDown = 0,
  kComboButtonErase = 1,
};

// The control's look: each state has its background and its button images.
enum KWComboSearchState : DWORD {
  kComboStateNormal = 0,
  kComboStateHighlight = 1,
  kComboStatePushed = 2,
};
inline constexpr DWORD kComboStateCount = 3;

// Styles: 0 a search box (a press into the text opens the list, only the button has a
// highlight), 1 and 2 a box that lights and presses as a whole; they differ in the edit's rows.
enum KWComboSearchStyle : DWORD {
  kComboStyleSearch = 0,
  kComboStyleInset = 1,
  kComboStyleFull = 2,
};

// The box's flags: whether it was visible when its edit was last made anew (a change to the
// search or the full style makes it anew; the inset style keeps it).
inline constexpr DWORD kComboFlagVisibleAtEdit = 1u << 28;

// The keys the box's edit leaves to the box (and the box to its message sinks); every other key
// stays with the edit.
inline bool IsComboBoxKey(DWORD key) {
  return key == kPWKeyUp || key == kPWKeyDown || key == kPWKeyReturn || key == kPWKeyEscape;
}
