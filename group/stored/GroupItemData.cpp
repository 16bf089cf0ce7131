/*
 * Turns pictures, audio and upload results into changes of a group item's data tree and of the
 * files in the group store. A picture from the editor is copied or moved into the store under a
 * fresh name, measured and hashed, and returned as a new entry; pictures still to be fetched
 * become download requests. The code keeps no state of its own: items come from the group manager
 * or from the CGroupDataCenter singleton, whose trees are live, so changes to them go straight
 * into the cache. A failed upload is settled in the store first and then announced through the
 * manager.
 */
#include "group/stored/GroupItemData.h"

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWHash.h"
#include "client/granite/KWContact.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/media/ImageFiles.h"
#include "core/records/FileNames.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/RichMediaForm.h"
#include "core/stored/ItemHelpers.h"
#include "group/GroupCodes.h"
#include "core/codes/Sentinels.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "public/IGroupCollectionMgr.h"

namespace {

using ItemTrees::EntryAt;
using ItemTrees::SubTree;


// Null covers both a missing manager and an item the manager cannot supply; the caller cannot tell
// the two apart.
CKWComPtr<IKWData> ItemFromManager(DWORD lid) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  CKWComPtr<IKWData> item;
  if (!GetGroupCollectionMgr(&mgr) || !mgr || FAILED(mgr->GetItem(lid, &item))) return nullptr;
  return item;
}

// A missing buffer gives an empty string, not an error, so a link record can be filled from
// incomplete chat data.
CKWStringW BufferText(IKWData* data, const char* key) {
  CKWComPtr<IKWBuffer> buffer;
  CKWStringW text;
  if (SUCCEEDED(data->GetBuffer(key, &buffer))) BufferToString(buffer, text);
  return text;
}

}  // namespace

// The file gets a GUID name, so two pictures with the same source name do not overwrite each other
// in the store.
HRESULT NewGroupStoreImagePath(const CKWStringW& source, CKWStringW& path) {
  CKWStringW name;
  MakeGuidFileName(source, name);
  return GetGroupDataCenter()->Engine().GetStoreFilePath(kStoreFileImage, name, path);
}

HRESULT BuildGroupPicDownloadList(IKWArray* picInfos, IKWArray* toDownFiles, DWORD dwSize) {
  for (size_t i = 0, n = picInfos ? picInfos->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> pic = EntryAt(picInfos, i);
    if (!pic) continue;
    CKWComPtr<IKWData> custom;
    if (FAILED(pic->GetOrCreateData(ItemKey::CustomeData, &custom)) || !custom) continue;
    CKWStringW target = pic->GetString(ItemKey::PicRealPath);
    // A picture that already has a store path is downloaded to that path; a new name is made only
    // when there is none.
    if (target.IsEmpty()) NewGroupStoreImagePath(custom->GetString(ItemKey::strPicName), target);
    CKWComPtr<IKWData> download;
    if (toDownFiles && SUCCEEDED(toDownFiles->AddNewData(&download)) && download) {
      download->SetString(ItemKey::strUrl, custom->GetString(ItemKey::strUrl));
      download->SetString(ItemKey::strLocalPathToSave, target);
      download->SetDWord(ItemKey::dwSize, dwSize);
      download->SetDWord(ItemKey::dwPicType, custom->GetDWord(ItemKey::dwSrcType, 0));
    }
    // Where the shared matcher of finished downloads (ApplyDownloadedPics) looks for it.
    pic->SetDWord(ItemKey::dwDownloadSize, dwSize);
  }
  return S_OK;
}

HRESULT AssignGroupStorePathsToPics(IKWArray* picInfos, IKWArray** outPics) {
  return AssignPicPaths(picInfos, outPics, &NewGroupStoreImagePath);
}

// Builds the stored form of an editor picture on a clone, so richEditPic keeps its own fields.
// Both outputs are cleared at the start and filled only at the very end: after any failure outPic
// is null and storedPath is empty.
HRESULT GroupPics::HandEntryPic2UIPicData(int dwAuthorType, DWORD dwAuthorUin, IKWData* richEditPic,
                                          IKWData** outPic, CKWStringW& storedPath, BOOL bMove) {
  if (!outPic) return E_POINTER;
  *outPic = nullptr;
  storedPath.Empty();
  if (!richEditPic) return E_FAIL;
  CKWComPtr<IKWData> pic;
  if (FAILED(richEditPic->Clone(&pic)) || !pic) return E_OUTOFMEMORY;
  const CKWStringW source = pic->GetString(ItemKey::PicName);
  const BYTE richEditType = pic->GetByte(ChatPicKey::Type, kNoRichEditType);
  // Fetched now because CustomeData of the clone is replaced further down; this pointer keeps the
  // chat's version readable until then. Null means the picture did not come with chat data.
  CKWComPtr<IKWData> chatData = SubTree(pic, ItemKey::CustomeData);

  CKWStringW stored;
  if (!StorePicFileInto(&GetGroupDataCenter()->Engine(), &NewGroupStoreImagePath, source, bMove, stored)) return E_FAIL;
  pic->SetString(ItemKey::PicRealPath, stored);
  pic->SetBool(ItemKey::bAtServer, false);
  const CKWStringW plainStored = FS::ConvertToPureFile(stored);
  CKWComPtr<IKWBuffer> hash;
  DWORD fileSize = 0;
  // A file that cannot be hashed does not reject the picture: it goes on with an empty hash buffer
  // and a size of 0.
  if (FAILED(Util::FS::GetFileHash(plainStored, &hash, &fileSize)) || !hash) {
    hash = nullptr;
    fileSize = 0;
    if (FAILED(Util::Data::CreateKWBuffer(&hash))) return E_OUTOFMEMORY;
  }

  CKWComPtr<IKWData> custom;
  if (FAILED(Util::Data::CreateKWData(&custom)) || !custom) return E_OUTOFMEMORY;
  DWORD authorUin = dwAuthorUin;
  RichEditLinkRecord link;
  if (!chatData) {
    custom->SetDWord(ItemKey::NBRichEdit_ImageType, richEditType);
  } else {
    Util::Data::CopyKWDataField(chatData, ChatPicKey::dwPicInfoFileSize, custom, ItemKey::dwPicSize);
    Util::Data::CopyKWDataField(chatData, ChatPicKey::bufPicInfoServerPath, custom, ItemKey::bufPicServerPath);
    Util::Data::CopyKWDataField(chatData, ChatPicKey::bufPicResId, custom, ItemKey::bufPicResId);
    Util::Data::CopyKWDataField(chatData, ChatPicKey::dwFileID, custom, ItemKey::dwFileId);
    const DWORD senderUin = chatData->GetDWord(ChatPicKey::dwSenderUin, 0);
    // The sender replaces the given author only for author type 1 and only when known. With
    // dwAuthorUin 100 and a sender of 200, type 1 records 200; another type, or a sender of 0,
    // leaves 100.
    if (dwAuthorType == 1 && senderUin != 0) authorUin = senderUin;
    link.first = BufferText(chatData, ChatPicKey::bufPicInfoServerPath);
    link.second = BufferText(chatData, ChatPicKey::bufPicResId);
    link.value = chatData->GetDWord(ChatPicKey::dwFileID, kNoValue);
    // Tells GetNBRichEditImageType that the record was filled from chat data; without chat data it
    // gets the record in its default state.
    link.flag = TRUE;
  }
  DWORD width = 0;
  DWORD height = 0;
  // Both sizes are preset to 0 because the result of this call is not checked.
  GetImageFileSize(plainStored, &width, &height);
  custom->SetDWord(ItemKey::dwAuthorUin, authorUin);
  custom->SetDWord(ItemKey::dwAuthorType, static_cast<DWORD>(dwAuthorType));
  custom->SetDWord(ItemKey::dwPicHeight, height);
  custom->SetDWord(ItemKey::dwPicWidth, width);
  custom->SetBuffer(ItemKey::bufPicMd5, hash);
  custom->SetDWord(ItemKey::dwPicSize, fileSize);
  custom->SetDWord(ItemKey::dwSrcType, GetNBRichEditImageType(dwAuthorType, link));
  custom->SetString(ItemKey::strPicName, source);
  // Replaces the chat's record in the clone, so chat fields that were not copied above are no
  // longer part of the entry.
  pic->SetData(ItemKey::CustomeData, custom);

  *outPic = pic.Detach();
  storedPath = stored;
  return S_OK;
}

// S_OK does not say that a picture was found: the entry can still be null, so callers must test
// the pointer. Only an empty path is reported as a failure.
HRESULT FindGroupItemPicByPath(DWORD lid, const CKWStringW& path, IKWData** outEntry) {
  if (!outEntry) return E_POINTER;
  *outEntry = nullptr;
  if (path.IsEmpty()) return E_FAIL;
  *outEntry = ItemPicByRealPath(ItemFromManager(lid), path).Detach();
  return S_OK;
}

// Settles the status of an item whose upload has ended. With drafts, a base time of 500 and a
// local time of 700, the item is left alone. At 500 it becomes ChangedSinceUpload if it has a
// server id and UploadFailed if not. Without drafts it becomes UploadFailed. An item that is no
// longer in the store counts as done.
HRESULT GroupUploadFinish(DWORD lid, UINT64 u64BaseLocalTime) {
  CGroupDataCenter* store = GetGroupDataCenter();
  CKWComPtr<IKWData> item;
  if (FAILED(store->GetItemData(lid, &item)) || !item) return S_OK;
  const DWORD groupId = item->GetDWord(ItemKey::dwGroupId, 0);
  DWORD status = ItemStatus_UploadFailed;
  if (ItemRecord::HasDrafts(item)) {
    // An item edited since the upload began has a newer upload of its own to end it.
    if (item->GetTime64(ItemKey::u64LocalTime, 0) != u64BaseLocalTime) return S_OK;
    if (!item->GetString(ItemKey::uuidId).IsEmpty()) status = ItemStatus_ChangedSinceUpload;
  }
  store->UpdateItemState(lid, CKWStringW(), 0, status);
  CKWComPtr<IGroupCollectionMgr> mgr;
  // Sent after the store has changed, so a listener that reads the item sees the new status.
  if (GetGroupCollectionMgr(&mgr) && mgr) mgr->NotifyItemChanged(groupId, lid, GROUPCOLLECTION::eItemChange_Status);
  return S_OK;
}

// Works on the store's live tree, so what WriteItemAudioFile sets there belongs to the cached item
// at once. The first parameter is ignored, and an item the store does not have gives FALSE.
BOOL SaveGroupAudioFile(DWORD, DWORD lid, const CKWStringW& path) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetGroupDataCenter()->GetItemData(lid, &item)) || !item) return FALSE;
  return WriteItemAudioFile(item, path);
}
