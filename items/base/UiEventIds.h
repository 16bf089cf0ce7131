// The collection window's UI events, as its logics fire and handle them on the event centre.
// The data keys of each event are listed beside it.
#pragma once

#include "client/com/KWTypes.h"

enum KWUiEventId : DWORD {
  kUiRowClickedBefore = 1,       // dwItemID, bMultiSel, uuidId
  kUiRowClickedAfter = 2,        // dwItemID, bMultiSel, uuidId
  kUiOpenNewDraft = 3,           // bNewDrafts, dwId
  kUiDeleteSelected = 4,         // set by the sender
  kUiCurrentItemChanged = 5,     // bMultiSel, dwOldItemID, dwNewItemID
  kUiListCleared = 6,            // none
  kUiRowDoubleClicked = 7,       // dwItemID, uuidId
  kUiClickOutsideRows = 8,       // uuidId
  kUiMoreButtonClicked = 9,      // none
  kUiStatusIconClicked = 10,     // dwItemID, uuidId
  kUiEnterOnRow = 11,            // dwItemID, uuidId
  kUiItemRequestKind5 = 12,      // p3 = uuidId; the request's tree
  kUiItemRequestKind1 = 13,      // p3 = uuidId; the request's tree
  kUiItemRequestKind2 = 14,      // p3 = uuidId; the request's tree (kind 4: 14, then 15)
  kUiItemRequestKind3 = 15,      // p3 = uuidId; the request's tree
  kUiReloadList = 16,            // bFetchSrvDat
  kUiCategoryChanged = 17,       // infItem, dwSelCategory, dwOldCategory
  kUiFilterChanged = 18,         // dwType, filterData
  kUiNewItemClicked = 19,        // none
  kUiSyncClicked = 20,           // none
  kUiRedoFailedUpload = 21,      // uuidId, Drafts
  kUiMainWndCreated = 22,        // none
  kUiShowContent = 23,           // Content, iMsgPack, dwItemType, dwContentType, strHtml
  kUiCreateNote = 24,            // dwCategory
  kUiSyncAllDrafts = 25,         // none
  kUiEditorRequest = 26,         // set by the sender
  kUiSearchKeyword = 27,         // strKeyword
  kUiFolderReloadFinished = 28,  // none
  kUiFolderCreated = 29,         // dwSrvFID
  kUiItemsMoved = 30,            // arrMovement
  kUiMoveResult = 31,            // dwFolderID, arrResult, dwID, dwResult, dwSrvFID, arrMoveSucItemIDs
  kUiListElementEvent = 32,      // none
  kUiListScrolledToEnd = 33,     // none
  kUiServerSearchLoaded = 34,    // bNoMore, arrLids, itemDataList, bEmptyBeforeAdd, bNoItems, bAsc
  kUiLocalSearchLoaded = 35,     // dwFolderID, dwBit, strKeyword, bNoMore, bNoItems
  kUiServerListLoaded = 36,      // bNoMore, arrLids, itemDataList, bEmptyBeforeAdd, bNoItems, bAsc
  kUiLocalListLoaded = 37,       // dwFolderID, dwBit, strKeyword, bNoMore, bNoItems
  kUiShowFolderGuide = 38,       // rect
  kUiGroupChanged = 39,          // dwGroupID, dwNewGroupID
};

// Shutdown queue priority of the UI's process-wide objects.
inline constexpr DWORD kUiDeadQueuePriority = 102;
