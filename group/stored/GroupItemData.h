// Group items and the group store: file paths in the group store's folders, the download plan
// of an item's pictures, a rich-edit picture taken into the store, a picture found by its file,
// the end of an upload, a voice item's sound written to a file, and whether the user may delete
// an item. No state of their own; they reach the store through GetGroupDataCenter and the group
// manager through GetGroupCollectionMgr. Out trees and arrays are new references.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/stored/GroupItemRights.h"

// A new path in the group store's Image folder: a fresh GUID's text, then "." and the source's
// suffix when it has one. No file is made. Always S_OK.
HRESULT NewGroupStoreImagePath(const CKWStringW& source, CKWStringW& path);
// Appends a ToDownFiles entry {strUrl, strLocalPathToSave, dwSize, dwPicType} per picture, to
// its PicRealPath or, when that is empty, to a new group store path (PicRealPath itself is left
// as it is), and sets the picture's CustomeData.dwDownloadSize. A null array plans nothing.
HRESULT BuildGroupPicDownloadList(IKWArray* picInfos, IKWArray* toDownFiles, DWORD dwSize);
// Copies of the pictures whose PicRealPath and CustomeData.strPicName name a new group store
// path each. No file is made. E_FAIL for a null array.
HRESULT AssignGroupStorePathsToPics(IKWArray* picInfos, IKWArray** outPics);

namespace GroupPics {
// Takes the picture file of a rich-edit entry into the group store, copied (bMove 0) or moved
// (replacing), and hands out the entry as a group item keeps it: PicName the source path,
// PicRealPath the stored path, bAtServer 0, and a new CustomeData with the author, the stored
// file's size, pixel size and hash and the picture's source kind. E_FAIL, a null entry and an
// empty path when there is no entry or the file could not be stored.
HRESULT HandEntryPic2UIPicData(int dwAuthorType, DWORD dwAuthorUin, IKWData* richEditPic, IKWData** outPic,
                               CKWStringW& storedPath, BOOL bMove);
}  // namespace GroupPics

// The first Content.PicInfos entry of the item (through the group manager) whose PicRealPath is
// `path`; S_OK with a null entry when nothing matches; E_FAIL for an empty path.
HRESULT FindGroupItemPicByPath(DWORD lid, const CKWStringW& path, IKWData** outEntry);
// The end of an upload the server did not accept, with the item's local time when it began: an
// item with Drafts gets status 4 (no server id) or 6 only when it was not edited since; any other
// item gets status 4; the group window is told (change kind 1). Always S_OK.
HRESULT GroupUploadFinish(DWORD lid, UINT64 u64BaseLocalTime);
// Writes a voice item's sound (Content.bufAudioContent) to `path`; 1 when written.
BOOL SaveGroupAudioFile(DWORD unused, DWORD lid, const CKWStringW& path);
