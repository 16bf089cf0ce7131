// The folder tree control's own element events, as its logic subscribes to them, and the kinds of
// its entries.
#pragma once

#include "client/com/KWTypes.h"

enum KWFolderCtrlEventId : DWORD {
  // Items were dropped on an entry: {dwLocFID (the entry), dwIDs (the dragged item ids)}.
  kFolderCtrlDrop = 0x10100,
  // May items be dropped on the entry? {dwLocFID}; the owner writes bAllow = 1 to let them.
  kFolderCtrlDragOverQuery = 0x10101,
};

enum KWFolderEntryKind : DWORD {
  kFolderEntryFolder = 1,
  kFolderEntryNewFolder = 2,
};
