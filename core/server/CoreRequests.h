// The numbered commands of the collection server and the names of the request bodies that the
// logic base builds itself. The builders are members of CKWCollectNetBase (CollectNetBase.h),
// written in CoreRequests.cpp; the add and modify bodies belong to the logic classes of their
// content types.
#pragma once

#include <cstdint>

#include "client/com/KWTypes.h"

// The application id every personal request carries in its head.
inline constexpr int32_t kTrovaryAppId = 30243;

namespace TrovaryCmd {
enum : DWORD {
  GetCollectionList = 20000,
  GetCollectionContent = 20001,
  DelCollection = 20002,
  AddText = 20003,
  AddLink = 20004,
  AddGallery = 20005,
  AddAudio = 20006,
  AddFile = 20007,
  AddLocation = 20008,
  AddRichMedia = 20009,
  FastUploadResource = 20010,
  ModCollection = 20012,
  ApplyDownloadFile = 20014,
  GetCollectionSummary = 20015,
  GetCompatibleCollectionInfo = 20016,
  AddHQAudio = 20019,
  GetCollectorUserInfo = 20020,
  GetCustomGroup = 20021,
  AddCustomGroup = 20022,
  ModCustomGroup = 20023,
  DelCustomGroup = 20024,
  ModCollectionGroup = 20025,
  GetCollectionGroupList = 20026,
};
}  // namespace TrovaryCmd

// The request bodies of the core commands, each the one sub-tree of "ReqMsg_body".
namespace ReqBodyName {
inline constexpr char GetCollectionList[] = "GetCollectionListMsgReq_body";
inline constexpr char GetCollectionContent[] = "GetCollectionContentMsgReq_body";
inline constexpr char DelCollection[] = "DelCollectionMsgReq_body";
inline constexpr char FastUploadResource[] = "FastUploadResourceMsgReq_body";
inline constexpr char GetCollectionSummary[] = "GetCollectionSummaryMsgReq_body";
inline constexpr char GetCompatibleCollectionInfo[] = "GetCompatibleCollectionInfoMsgReq_body";
inline constexpr char GetCollectorUserInfo[] = "GetCollectorUserInfoReq_body";
inline constexpr char GetCustomGroup[] = "GetCustomGroupMsgReq_body";
inline constexpr char AddCustomGroup[] = "AddCustomGroupMsgReq_body";
inline constexpr char ModCustomGroup[] = "ModCustomGroupMsgReq_body";
inline constexpr char DelCustomGroup[] = "DelCustomGroupMsgReq_body";
inline constexpr char ModCollectionGroup[] = "ModCollectionGroupMsgReq_body";
inline constexpr char GetCollectionGroupList[] = "GetCollectionGroupListMsgReq_body";
}  // namespace ReqBodyName

// Pages of the list and movements requests always ask for this many entries; the caller's count
// of a pull only decides when it stops asking.
inline constexpr DWORD kServerPageSize = 50;
