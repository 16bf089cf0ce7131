// The vocabulary of an item record: the data tree that carries one collected item between the
// logic, the store, the server mapping and the UI. The key's prefix gives the value's kind
// (dw 32-bit, n signed 32-bit, u64 64-bit, dd double, str string, b/Is flag, buf buffer,
// i interface, capitalised names sub-trees or arrays).
#pragma once

#include <cstdint>

#include "client/basalt/KWData.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/ItemTypes.h"

namespace ItemKey {
// Top level.
inline constexpr char dwId[] = "dwId";
inline constexpr char uuidId[] = "uuidId";
inline constexpr char dwItemType[] = "dwItemType";
inline constexpr char dwContentType[] = "dwContentType";
inline constexpr char dwCategory[] = "dwCategory";
inline constexpr char dwBid[] = "dwBid";
inline constexpr char dwAppId[] = "dwAppId";
inline constexpr char dwOriginalAppId[] = "dwOriginalAppId";
inline constexpr char dwFolderId[] = "dwFolderId";
inline constexpr char u64LocalTime[] = "u64LocalTime";
inline constexpr char u64ServerTime[] = "u64ServerTime";
inline constexpr char Status[] = "Status";
inline constexpr char dwStatus[] = "dwStatus";
inline constexpr char dwAuthorUin[] = "dwAuthorUin";
inline constexpr char strAuthorUin[] = "strAuthorUin";
inline constexpr char nChatType[] = "nChatType";
inline constexpr char dwChatFrameId[] = "dwChatFrameId";
inline constexpr char strSrc[] = "strSrc";
inline constexpr char strTitle[] = "strTitle";
inline constexpr char dwAutoReUploadCount[] = "dwAutoReUploadCount";
inline constexpr char Content[] = "Content";
inline constexpr char Summary[] = "Summary";
inline constexpr char Drafts[] = "Drafts";
inline constexpr char RelatedFiles[] = "RelatedFiles";
inline constexpr char ToDownFiles[] = "ToDownFiles";
inline constexpr char OriginalData[] = "OriginalData";
inline constexpr char nFromBrowser[] = "nFromBrowser";
inline constexpr char nBPCollectType[] = "nBPCollectType";
// A page from the browser plug-in: its page file, its own picture files, its attachments.
inline constexpr char strContentHtmlPath[] = "strContentHtmlPath";
inline constexpr char arrayReplacePicList[] = "arrayReplacePicList";
inline constexpr char dwAttachmnetNumber[] = "dwAttachmnetNumber";
inline constexpr char dwGroupId[] = "dwGroupId";

// Summary and Content.
inline constexpr char strAbstract[] = "strAbstract";
inline constexpr char IsHasFace[] = "IsHasFace";
inline constexpr char strUrl[] = "strUrl";
inline constexpr char strPublisher[] = "strPublisher";
inline constexpr char strResourceUrl[] = "strResourceUrl";
inline constexpr char nLinkType[] = "nLinkType";
inline constexpr char PicInfos[] = "PicInfos";
inline constexpr char strSubTitle[] = "strSubTitle";
inline constexpr char strOriginalUri[] = "strOriginalUri";
inline constexpr char bShowPublisher[] = "bShowPublisher";
inline constexpr char bShowPic[] = "bShowPic";
inline constexpr char strContent[] = "strContent";
inline constexpr char iMsgPack[] = "iMsgPack";
inline constexpr char strBrief[] = "strBrief";
inline constexpr char bIsOnlyUrl[] = "bIsOnlyUrl";
inline constexpr char RichMedias[] = "RichMedias";
inline constexpr char RichMediaType[] = "RichMediaType";
inline constexpr char FileInfo[] = "FileInfo";
inline constexpr char srcFileInfo[] = "srcFileInfo";
inline constexpr char strFileName[] = "strFileName";
inline constexpr char strPicFileThumbnailPath[] = "strPicFileThumbnailPath";
inline constexpr char strDownloaFilePath[] = "strDownloaFilePath";
inline constexpr char strLocalFilePath[] = "strLocalFilePath";
inline constexpr char strHtml[] = "strHtml";
inline constexpr char bIsZip[] = "bIsZip";
inline constexpr char bIsHtml[] = "bIsHtml";
inline constexpr char strHtmlClone[] = "strHtmlClone";
inline constexpr char strHtmlUrl[] = "strHtmlUrl";
inline constexpr char Text[] = "Text";
inline constexpr char bufAudioContent[] = "bufAudioContent";
inline constexpr char dwAudioTime[] = "dwAudioTime";
inline constexpr char strFilePath[] = "strFilePath";
inline constexpr char dwCodec[] = "dwCodec";
inline constexpr char strSTT[] = "strSTT";
inline constexpr char strNote[] = "strNote";
inline constexpr char strPathAbs[] = "strPathAbs";
inline constexpr char strPathDetail[] = "strPathDetail";
inline constexpr char ddLatitude[] = "ddLatitude";
inline constexpr char ddLongitude[] = "ddLongitude";
inline constexpr char ddAltitude[] = "ddAltitude";
inline constexpr char strImage[] = "strImage";
inline constexpr char UpDateReuseFiles[] = "UpDateReuseFiles";
inline constexpr char ModifeNewAddReuseFiles[] = "ModifeNewAddReuseFiles";
inline constexpr char ModifeNoReuseFiles[] = "ModifeNoReuseFiles";

// PicInfos entries and their CustomeData.
inline constexpr char strPicGuid[] = "strPicGuid";
inline constexpr char PicName[] = "PicName";
inline constexpr char PicRealPath[] = "PicRealPath";
inline constexpr char bAtServer[] = "bAtServer";
inline constexpr char dwDownloadSize[] = "dwDownloadSize";
inline constexpr char CustomeData[] = "CustomeData";
inline constexpr char ImageGuid[] = "ImageGuid";
inline constexpr char LindGuid[] = "LindGuid";
inline constexpr char strPicName[] = "strPicName";
inline constexpr char dwPicSize[] = "dwPicSize";
inline constexpr char dwPicWidth[] = "dwPicWidth";
inline constexpr char dwPicHeight[] = "dwPicHeight";
inline constexpr char bufPicMd5[] = "bufPicMd5";
inline constexpr char bufPicSha1[] = "bufPicSha1";
inline constexpr char strPicNote[] = "strPicNote";
inline constexpr char dwSrcType[] = "dwSrcType";
inline constexpr char dwAuthorType[] = "dwAuthorType";
inline constexpr char dwFileId[] = "dwFileId";
inline constexpr char bufPicResId[] = "bufPicResId";
inline constexpr char bufPicServerPath[] = "bufPicServerPath";
inline constexpr char NBRichEdit_ImageType[] = "NBRichEdit_ImageType";

// ToDownFiles entries.
inline constexpr char strLocalPathToSave[] = "strLocalPathToSave";
inline constexpr char dwSize[] = "dwSize";
inline constexpr char dwPicType[] = "dwPicType";

// Drafts.
inline constexpr char strText[] = "strText";
inline constexpr char allImgList[] = "allImgList";
inline constexpr char newImgList[] = "newImgList";
inline constexpr char dwCommitFrm[] = "dwCommitFrm";
inline constexpr char bNeedHandHTML[] = "bNeedHandHTML";
inline constexpr char originalUIAndTransData[] = "originalUIAndTransData";
}  // namespace ItemKey

// RichMedias sections.
enum RichMediaType : DWORD {
  RichMediaType_Text = 1,
  RichMediaType_Pic = 3,
};

namespace ItemRecord {
// u64ServerTime of an item the server never confirmed.
inline constexpr uint64_t kNeverSynced = 0x7FFFFFFFFFFFFFFFull;
// dwAppId of items this client collects (the request head's appid too).
inline constexpr DWORD kClientAppId = 30243;
// dwAuthorUin of a group's anonymous author.
inline constexpr DWORD kAnonymousAuthorUin = 80000000;
// dwBid: the messaging client itself, the social space.
inline constexpr DWORD kBidClient = 1;
inline constexpr DWORD kBidPlaza = 2;
// dwCategory of a new chat item and of a note written in the window.
inline constexpr DWORD kCategoryChat = 1;
inline constexpr DWORD kCategoryNote = 2;
inline constexpr DWORD kCategoryZippedNote = 3;
// dwCategory of a note shown without title or line counts.
inline constexpr DWORD kCategoryUntitled = 0xFFFFFFFFu;

// dwItemType, any value outside 0..8 read as unknown.
DWORD GetItemType(IKWData* item);
DWORD NormalizeItemType(DWORD type);

// Status.dwStatus (0 when the item has none) and its setter, which creates Status as needed.
DWORD GetStatus(IKWData* item);
HRESULT SetStatus(IKWData* item, DWORD status);
// 4, 5, 6 and 9: the states that the retry and sync work pick up.
bool IsUnsynced(DWORD status);

bool HasDrafts(IKWData* item);
// u64ServerTime, reading a missing value as never synchronised.
uint64_t GetServerTime(IKWData* item);
bool IsNeverSynced(IKWData* item);

// Gives a tree the fields every new local item starts with: its type, empty uuidId, the
// never-synchronised server time, no re-uploads, status 1, bid 1, category 1 and the client's app id, unless the tree
// already carries a bid, category or app id.
HRESULT InitNewLocalItem(IKWData* item, DWORD itemType);
}  // namespace ItemRecord
