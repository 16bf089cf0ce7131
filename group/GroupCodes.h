// Codes of the group collections: event results, change kinds told to the group window, store
// file kinds and the store's timers.
#pragma once

#include "client/com/KWTypes.h"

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

// Kinds of file that the group store keeps in its folders (AddFileIntoDc, GetStoreFilePath).
enum GroupStoreFileKind : DWORD {
  GroupStoreFile_Picture = 2,
  GroupStoreFile_Audio = 3,
  GroupStoreFile_Html = 4,
};

// The group store's timers, each on the store's timer callback.
enum GroupStoreTimer : DWORD {
  GroupStoreTimer_Flush = 1,
  GroupStoreTimer_DownloadCheck = 2,
  GroupStoreTimer_RetryPass = 3,
  GroupStoreTimer_DeleteOldStore = 5,
};
