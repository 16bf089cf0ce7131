// The item list control's own element events, as the list logics subscribe to them, and its
// footer states.
#pragma once

#include "client/com/KWTypes.h"

enum KWListCtrlEventId : DWORD {
  kListCtrlRowClicked = 0,         // {nX, nY, dwItemID, dwItemType, dwFolderID, bMultiSel}
  kListCtrlRowRightClicked = 1,    // the same keys
  kListCtrlRowDoubleClicked = 2,   // {nX, nY, dwItemID, dwItemType, dwFolderID}
  kListCtrlMouseMoveOnRow = 3,     // the same keys
  kListCtrlMouseEnterRow = 4,      // the same keys
  kListCtrlMouseLeaveRow = 5,      // {dwItemID, dwItemType, dwFolderID}
  kListCtrlStatusIconClicked = 6,  // {nX, nY, dwItemID, dwItemType, dwFolderID}
  kListCtrlArrowKey = 7,           // {bMoveToPreItem}
  kListCtrlAtTop = 8,              // an empty tree
  kListCtrlAtBottom = 9,           // an empty tree
  kListCtrlCurrentChanged = 12,    // {dwOldItemID, dwNewItemID, bMultiSel}
  kListCtrlClickOutsideRows = 13,  // none
  kListCtrlEnterOnRow = 14,        // {dwItemID, dwItemType, dwFolderID}
  kListCtrlMoreClicked = 15,       // none
  kListCtrlMultiSelBegan = 16,     // none
  kListCtrlMultiSelEnded = 17,     // none
  kListCtrlSelectionRefused = 18,  // none: the selection limit would be exceeded
};
inline constexpr DWORD kListCtrlLastEvent = kListCtrlSelectionRefused;

enum KWListFooterState : DWORD {
  kListFooterNone = 0,
  kListFooterMore = 1,
  kListFooterLoading = 2,
  kListFooterSearching = 3,
  kListFooterSearchingNet = 4,
  kListFooterServerPanel = 5,
  kListFooterNoData = 6,
};
