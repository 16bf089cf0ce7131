// Numbered element events of the GUI framework (PWEventArgs::id), and the results a handler can
// give back.
#pragma once

#include "client/com/KWTypes.h"

enum PWEventId : DWORD {
  kPWEventClick = 1,
  kPWEventRightClick = 2,
  kPWEventDoubleClick = 3,
  kPWEventMouseEnter = 4,
  kPWEventMouseLeave = 5,
  kPWEventMouseDown = 6,
  kPWEventMouseUp = 7,
  kPWEventKeyDown = 8,
  kPWEventChar = 9,
  kPWEventWheel = 10,
  kPWEventTextChanged = 11,
  kPWEventShown = 12,
  kPWEventHidden = 13,
  kPWEventSizeChanged = 14,
  kPWEventFocus = 15,
  kPWEventBlur = 16,
  kPWEventScroll = 17,
  kPWEventSelChanged = 18,
  kPWEventDragEnter = 19,
  kPWEventDragOver = 20,
  kPWEventDragLeave = 21,
  kPWEventDrop = 22,
  kPWEventDestroyed = 23,
  kPWEventCloseRequest = 24,
  kPWEventClosed = 25,
  kPWEventMinimized = 26,
  kPWEventMaximized = 27,
  kPWEventRestored = 28,
  // The element is about to paint: `canvas` and `rect` (window client coordinates) to draw into.
  kPWEventPaint = 29,
  kPWEventTreeSelChanged = 30,
  kPWEventTreeExpand = 31,
  kPWEventListItemChosen = 32,
  kPWEventPageCall = 33,
  kPWEventNavigated = 34,
  // A scroll bar moved (position in `param`), and reached its top or its bottom.
  kPWEventBarPosChanged = 35,
  kPWEventBarAtTop = 36,
  kPWEventBarAtBottom = 37,
  // A scroll view's content extent changed after a layout (the extent in `param`).
  kPWEventExtentChanged = 38,
  // A window became the active one, or stopped being it.
  kPWEventActivated = 39,
  kPWEventDeactivated = 40,
  // A drag starts on the element: a handler puts a data object and a drop source into
  // PWEventArgs::drag (PWDragDrop.h); the framework then runs the drag loop.
  kPWEventDragBegin = 41,
  // A tree entry is to be drawn (owner draw): PWEventArgs::item is the entry, `param` 1 when it
  // is selected, `canvas` the canvas; a handler that draws it sets `handled`.
  kPWEventDrawEntry = 42,
  // A combo box's drop-down list opened, closed; an entry of it was chosen (index in `param`).
  kPWEventDropDown = 43,
  kPWEventCloseUp = 44,
  kPWEventComboSelChanged = 45,
  // The mouse moved over the element (`pt` in its client coordinates; the cursor position is
  // already where it moved to).
  kPWEventMouseMove = 46,
  // A key was released (the key code in `key`); the edits leave it to their owners.
  kPWEventKeyUp = 47,
  // A press outside a shown pop-up list that is about to hide it: `data` holds the press's
  // screen point ("nX", "nY"); a handler that sets "bCancelHide" keeps the list shown.
  kPWEventPopupPressOutside = 48,
  // A window's frame (its non-client area) was drawn active or inactive: `param` 1 or 0. It comes
  // just before kPWEventActivated and kPWEventDeactivated.
  kPWEventNcActivated = 49,
  // A popup menu's chosen command: the command id is in PWEventArgs::param.
  kPWEventMenuCommand = 102,
  // The mouse message of a left click (button released over the element), in the element's
  // message maps: a rich edit raises it, and so does every panel that holds a clicked element.
  kPWMsgLeftClick = 109,
  // A web view's notice to the element that hosts it; a host that needs nothing of it still
  // takes it.
  kPWEventWebViewHostNotice = 0x103EB,
};

// PWEventArgs::result of a close request that a handler refuses.
inline constexpr int64_t kPWCloseRefused = 1;

// Answers of message boxes and modal windows.
enum PWModalAnswer : int32_t {
  kPWAnswerNone = 0,
  kPWAnswerOk = 1,
  kPWAnswerCancel = 2,
  kPWAnswerYes = 6,
  kPWAnswerNo = 7,
};

// Styles of the message box (IPWMsgBox::SetStyle).
enum PWMsgBoxStyle : DWORD {
  kPWMsgBoxOk = 0,
  kPWMsgBoxOkCancel = 1,
  kPWMsgBoxYesNo = 4,
};
