// Codes of the group collections: event results, change kinds told to the group window and the
// store's timers (the store file kinds are core/codes/StoreFileKinds.h).
#pragma once

#include "client/com/KWTypes.h"
#include "core/codes/StoreFileKinds.h"

namespace GROUPCOLLECTION {

// The outcome of a group store load (OnLoadDataEvent); a load always succeeds.
enum ELoadDataResult : int {
  eLoadData_Success = 1,
};

// What changed in an item (IGroupCollectionMgr::NotifyItemChanged).
enum ItemChangeKind : DWORD {
  eItemChange_Status = 1,
  eItemChange_SummaryPics = 2,
  eItemChange_ContentPics = 3,
  eItemChange_Downloaded = 4,
  eItemChange_SavedOnServer = 5,
};

}  // namespace GROUPCOLLECTION

// The group store's timers, each on the store's timer callback.
enum GroupStoreTimer : DWORD {
  GroupStoreTimer_Flush = 1,
  GroupStoreTimer_DownloadCheck = 2,
  GroupStoreTimer_RetryPass = 3,
  GroupStoreTimer_DeleteOldStore = 5,
};
