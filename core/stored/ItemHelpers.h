// Work on item records shared by the logic classes, the transfers and the windows: a new item
// from a chat context, pictures taken into the store's picture folder and their PicInfos
// entries, planning the download of an item's pictures, the end of an upload that the server did
// not accept, and small services on stored items (draft emptiness, voice file export, folder
// paging, the collection window's placement). No state of their own; they run on the caller's
// thread and reach the local store through GetCollectDataCenter and the collection manager
// through GetTrovaryMgr.
//
// Where they live:
//   core/stored/ItemHelpers.cpp      new items, ending uploads, stored-item services, window placement
//   core/stored/ItemPicHelpers.cpp   pictures into the store, PicInfos work, download planning
//
// Out trees and arrays are new references for the caller; a null out pointer is E_POINTER.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

// Keys of the chat context that the collect path hands in (besides the item keys dwAuthorUin,
// dwChatFrameId, nChatType, dwCategory, dwAppId and dwFolderId), and of a picture entry of the
// chat's rich-edit control.
namespace ChatPicKey {
inline constexpr char Type[] = "Type";
inline constexpr char Tip[] = "Tip";
inline constexpr char CoreName[] = "CoreName";
inline constexpr char LinkInfo[] = "LinkInfo";
// The chat server's data of a received picture, inside the entry's CustomeData.
inline constexpr char strPicInfoFileName[] = "strPicInfoFileName";
inline constexpr char dwPicInfoFileSize[] = "dwPicInfoFileSize";
inline constexpr char bufPicInfoServerPath[] = "bufPicInfoServerPath";
inline constexpr char bufPicResId[] = "bufPicResId";
inline constexpr char dwFileID[] = "dwFileID";
inline constexpr char dwSenderUin[] = "dwSenderUin";
}  // namespace ChatPicKey

// The sub-tree of the section "TrovaryConfig" that keeps the collection window's placement.
inline constexpr char kMainWndPlacementKey[] = "infMainWnd";

// ---- New items (ItemHelpers.cpp) ----

// A new local item of `dwItemType` from the chat context: author (number and shown name), chat,
// category (default 1), app id (default 30243), folder (default 0), local time now, never
// synchronised, bid 1, no re-uploads, status 1. E_FAIL for a missing context.
HRESULT NewItemDataFromChat(DWORD dwItemType, IKWData* chatContext, IKWData** outItem);

// ---- Pictures (ItemPicHelpers.cpp) ----

// A new path in the store's picture folder: a fresh GUID's text, then "." and the source's
// suffix when it has one. No file is made. Always S_OK.
HRESULT NewStoreImagePath(const CKWStringW& source, CKWStringW& path);
// Takes the picture file of a rich-edit entry (PicName) into the store, copied (bMove 0) or
// moved (bMove 1, replacing a file already there), and hands out the entry as the item keeps
// it: PicName and PicRealPath the stored path, bAtServer 0, and a new CustomeData with the
// stored file's size, pixel size and MD5, the author and the picture's source kind. E_FAIL, a
// null entry and an empty path when there is no entry or the file could not be stored.
HRESULT HandEntryPic2UIPicData(int nChatType, DWORD dwChatFrameId, IKWData* richEditPic, IKWData** outPic,
                               CKWStringW& storedPath, BOOL bMove);
// Copies of the entries whose PicRealPath (and CustomeData.strPicName, when there is
// CustomeData) name a new store path each, where their downloads will be saved. No file is
// made. E_FAIL for a missing array.
HRESULT AssignStorePathsToPics(IKWArray* picInfos, IKWArray** outPics);
// Splits the target entries into those whose strPicGuid some source entry has (`matched`, in
// the order the source entries find them) and the others (`rest`, in target order). With
// bCopyFiles each matched entry's file is first copied to a new store path, which becomes its
// PicRealPath; an entry whose copy fails is in neither array. The entries are the target's
// objects. Missing arrays count as empty; S_OK.
HRESULT CopyPicFilesByGuid(IKWArray* source, IKWArray* target, BOOL bCopyFiles, IKWArray** outMatched,
                           IKWArray** outRest);
// The first Content.PicInfos entry of the item (through the collection manager) whose
// PicRealPath is `path`. S_OK with a null entry when there is no such item, picture or match;
// E_FAIL for an empty path.
HRESULT FindItemPicByRealPath(DWORD dwId, const CKWStringW& path, IKWData** outEntry);
// The same lookup in an item tree at hand: the entry itself, or null (no match, an empty path,
// no item).
CKWComPtr<IKWData> ItemPicByRealPath(IKWData* item, const CKWStringW& path);
// The store's stored copy of a picture by the MD5's hexadecimal text. The store keeps no files
// by MD5 so far and answers E_FAIL with an empty path.
HRESULT LookupStoredPicCopy(const CKWStringW& md5Hex, CKWStringW& path);
// Plans the download of each entry: a ToDownFiles entry {strUrl, strLocalPathToSave, dwSize,
// dwPicType} to the entry's PicRealPath or, when that is empty, a new store path, and the
// entry's dwDownloadSize. PicRealPath itself is set when the file has arrived
// (ApplyDownloadedPics). An entry whose picture the store already holds gets that file as
// PicRealPath and in RelatedFiles instead. Missing arrays plan nothing; S_OK.
HRESULT BuildPicDownloadList(IKWArray* picInfos, IKWArray* relatedFiles, IKWArray* toDownFiles,
                             DWORD sizeClass);
// Gives the Summary pictures the download addresses of the Content pictures of the same
// PicName, creates RelatedFiles and ToDownFiles and plans the Content pictures' downloads at
// size class 0. Nothing without both PicInfos arrays; S_OK.
HRESULT PrepareItemPicDownloads(IKWData* item);

// The same work for either store: `newPath` gives a new path in that store's picture folder.
class CKWStoreEngine;
using PFN_NewPicPath = HRESULT (*)(const CKWStringW& source, CKWStringW& path);
// A picture file taken into the store: copied under a new name (bMove 0, or a source outside
// "TrovaryTempImagePath:") or moved, replacing, to a new path; false, with a log line, when it
// could not be stored.
bool StorePicFileInto(CKWStoreEngine* store, PFN_NewPicPath newPath, const CKWStringW& source, BOOL bMove,
                      CKWStringW& stored);
HRESULT AssignPicPaths(IKWArray* picInfos, IKWArray** outPics, PFN_NewPicPath newPath);
// Moves a plain file, replacing a file at the target, as MoveFileEx with replacing does: a
// rename, or a copy and delete across volumes. False when the source is missing or it failed.
bool MoveFileReplacing(const CKWStringW& from, const CKWStringW& to);

// ---- Stored items (ItemHelpers.cpp) ----

// The end of an upload that the server did not accept, with the item's local time as it was
// when the upload began. A note with Drafts changes its status (4 without a server id, 6 with
// one) only when it was not edited since, and the UploadFinish event is raised for it either
// way; any other item gets status 4 and no event; an item no longer in the store only raises
// the event. The manager is told of every status change (kind 1). Always S_OK.
HRESULT UploadFinish(DWORD dwId, UINT64 u64BaseLocalTime);
// Raises UploadFinish(dwId) to every ITrovaryEvents listener, with no change to the item.
void FireUploadFinish(DWORD dwId);
// 1 for a note (dwContentType 1 or 2) whose Drafts hold no picture, no text and no title.
BOOL IsDraftEmpty(DWORD dwId);
// Writes a voice item's clip (Content.bufAudioContent) to `path`; 1 when written. High-quality
// audio items and items without bytes give 0 and no file.
BOOL SaveAudioFile(DWORD dwId, const CKWStringW& path);
// The same for an item tree at hand (a voice item of either store).
BOOL WriteItemAudioFile(IKWData* item, const CKWStringW& path);
// 1 when fewer of the folder's items are loaded than the folder holds (0 for an unknown folder).
BOOL FolderHasMoreItems(DWORD folderId);
// Copies the placement ({nX, nY, nWidth, nHeight, bZoomed, nListViewWidth, nFolderCtlWidth})
// into the configuration's infMainWnd.
void SaveMainWndPlacement(IKWData* placement);
// 1 with a copy of infMainWnd; 0 and null when none is stored.
BOOL LoadMainWndPlacement(IKWData** placement);
// Removes every string entry equal to `value`. Always S_OK.
HRESULT RemoveStringFromArray(IKWArray* array, const CKWStringW& value);
