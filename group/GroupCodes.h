// Codes of the group collections: event results, change kinds told to the group window and the
// store's timers (the store file kinds are core/codes/StoreFileKinds.h).
#pragma once

#include <cstdint>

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

// The group commands: the personal numbers plus 100. The fast upload (20010) and the compatible
// information (20016) keep the personal numbers and bodies; the group rides in the head.
namespace GroupCmd {
enum : DWORD {
  GetCollectionList = 20100,
  GetCollectionContent = 20101,
  DelCollection = 20102,
  AddLink = 20104,
  AddAudio = 20106,
  AddRichMedia = 20109,
  GetCollectionSummary = 20115,
  // A compatible-information reply may come back under this number.
  GetCompatibleCollectionInfoReply = 20116,
};
}  // namespace GroupCmd

// The group request and reply bodies that the group network base builds and reads.
namespace GroupBodyName {
inline constexpr char ListReq[] = "Group_GetCollectionListMsgReq_body";
inline constexpr char ListRsp[] = "Group_GetCollectionListMsgRsp_body";
inline constexpr char ContentReq[] = "Group_GetCollectionContentMsgReq_body";
inline constexpr char ContentRsp[] = "Group_GetCollectionContentMsgRsp_body";
inline constexpr char DeleteReq[] = "Group_DelCollectionMsgReq_body";
inline constexpr char DeleteRsp[] = "Group_DelCollectionMsgRsp_body";
inline constexpr char SummaryReq[] = "Group_GetCollectionSummaryMsgReq_body";
inline constexpr char SummaryRsp[] = "Group_GetCollectionSummaryMsgRsp_body";
inline constexpr char CompatibleRsp[] = "Group_GetCompatibleCollectionInfoMsgRsp_body";
}  // namespace GroupBodyName

// What a group list pull ended with (OnUpdateListEvent's eUpdate).
enum GroupListUpdate : int {
  eGroupList_NoState = 0,  // a page reply that no pull waited for
  eGroupList_Done = 1,
  eGroupList_Failed = 2,
};

// The result of one item in OnDelCollectionResultEvent that the server did not confirm.
inline constexpr DWORD kGroupDeleteUnconfirmed = 0xFFFFFFFF;
