// Item statuses: Status.dwStatus of a stored item (the list row shows 4, 6 and 8 as failures), and
// the "status" of a server list record, which decides whether the record is kept.
#pragma once

#include "client/com/KWTypes.h"

enum ItemStatus : DWORD {
  ItemStatus_None = 0,
  ItemStatus_Uploading = 1,
  ItemStatus_Synced = 3,
  ItemStatus_UploadFailed = 4,
  ItemStatus_DraftSaved = 5,
  ItemStatus_ChangedSinceUpload = 6,
  ItemStatus_DeleteRequested = 7,
  ItemStatus_PictureUploadFailed = 8,
  ItemStatus_StorageFull = 9,
};

// "status" of a server record.
inline constexpr DWORD kServerStatusAll = 0;  // never expected in a list
inline constexpr DWORD kServerStatusPresent = 1;
inline constexpr DWORD kServerStatusIgnored = 2;
inline constexpr DWORD kServerStatusDeleted = 3;
