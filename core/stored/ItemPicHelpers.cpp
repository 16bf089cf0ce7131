// Pictures of items: taking files into the store's picture folder, PicInfos entries and the
// planning of picture downloads.
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "client/basalt/KWEncode.h"
#include "core/codes/StoreFileKinds.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWHash.h"
#include "core/codes/Sentinels.h"
#include "core/records/FileNames.h"
#include "core/media/ImageFiles.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/text/TempFolders.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "public/ITrovaryMgr.h"

namespace {

// dwSrcType of a picture that lives only in a local file.
constexpr DWORD kSrcLocalFile = 1;

using ItemTrees::EntryAt;
using ItemTrees::SubArray;
using ItemTrees::SubTree;

// Reads a byte buffer as UTF-8 by its stored size, so the bytes need no terminator; a missing
// buffer gives the same empty text as one of size 0, which lets ChatPicSrcType test both with
// IsEmpty.
CKWStringW BufferText(IKWData* data, const char* key) {
  CKWComPtr<IKWBuffer> buf;
  if (FAILED(data->GetBuffer(key, &buf)) || !buf) return CKWStringW();
  return CKWStringW::FromUtf8(
      std::string_view(reinterpret_cast<const char*>(buf->GetData()), buf->GetSize()));
}

bool StorePicFile(const CKWStringW& source, BOOL bMove, CKWStringW& stored) {
  return StorePicFileInto(&GetCollectDataCenter()->Engine(), &NewStoreImagePath, source, bMove, stored);
}

// dwSrcType of a picture received in a chat: on the chat servers of that kind of chat (3, 4, 5)
// only when the chat server's data names it there, whatever the kind of chat; without those ids
// a fast upload could not name it, so it counts as a local file (1).
DWORD ChatPicSrcType(int nChatType, IKWData* chatData) {
  // One of the three ids is enough. kNoValue is the default as well as the marker, so an absent
  // dwFileID counts as no id.
  const bool onChatServer = !BufferText(chatData, ChatPicKey::bufPicInfoServerPath).IsEmpty() ||
                            !BufferText(chatData, ChatPicKey::bufPicResId).IsEmpty() ||
                            chatData->GetDWord(ChatPicKey::dwFileID, kNoValue) != kNoValue;
  if (!onChatServer || nChatType < 1 || nChatType > 3) return kSrcLocalFile;
  // Chat types 1, 2 and 3 become source types 3, 4 and 5: type 2 with a resource id gives 4, while
  // type 2 without ids, or type 7 with them, has already returned 1.
  return static_cast<DWORD>(nChatType) + 2;
}

}  // namespace

// Like MoveFileEx with replacing: a rename, or a copy and delete when the two paths are on
// different volumes. Both are plain paths.
bool MoveFileReplacing(const CKWStringW& from, const CKWStringW& to) {
  if (from.IsEmpty() || to.IsEmpty() || !FS::IsFileExist(from)) return false;
  std::error_code ec;
  std::filesystem::rename(from.ToUtf8(), to.ToUtf8(), ec);
  if (!ec) return true;
  // Any rename error leads here, not just a change of volume. The source is deleted only after the
  // copy succeeded, so a failed copy leaves it in place.
  if (!FS::CopyFileW(from, to, FALSE)) return false;
  FS::DeleteFileW(from);
  return true;
}

// stored is emptied before source is read, so the two must be different strings; it is non-empty
// only when the result is true.
bool StorePicFileInto(CKWStoreEngine* store, PFN_NewPicPath newPath, const CKWStringW& source, BOOL bMove,
                      CKWStringW& stored) {
  stored.Empty();
  // Only the editors' own temporary pictures may be moved; a file a page named elsewhere is the
  // user's and is copied.
  if (!bMove || !IsTempImagePath(source)) {
    // Success with an empty path counts as a failure, since callers write the path into the item.
    if (SUCCEEDED(store->AddFileIntoDc(kStoreFileImage, source, stored)) && !stored.IsEmpty()) return true;
    TROVARY_LOG(kLogProgress, u"HandEntryPic2UIPicData时，AddFileIntoDc失败：src=%s, dest=%s", source.c_str(),
                stored.c_str());
    stored.Empty();
    return false;
  }
  CKWStringW target;
  newPath(source, target);
  // The move works on plain paths, while the caller gets target in the form the store gave it.
  const CKWStringW plainSource = FS::ConvertToPureFile(source);
  const CKWStringW plainTarget = FS::ConvertToPureFile(target);
  if (MoveFileReplacing(plainSource, plainTarget)) {
    stored = target;
    return true;
  }
  TROVARY_LOG(kLogProgress, u"HandEntryPic2UIPicData时，MoveFileExW失败：src=%s, dest=%s", plainSource.c_str(),
              plainTarget.c_str());
  return false;
}

HRESULT NewStoreImagePath(const CKWStringW& source, CKWStringW& path) {
  CKWStringW name;
  MakeGuidFileName(source, name);
  GetCollectDataCenter()->GetStoreFilePath(kStoreFileImage, name, path);
  return S_OK;
}

// Works on a clone, so the editor's entry stays as it was, and sets outPic and storedPath together
// at the very end, so a failure hands out neither.
HRESULT HandEntryPic2UIPicData(int nChatType, DWORD dwChatFrameId, IKWData* richEditPic, IKWData** outPic,
                               CKWStringW& storedPath, BOOL bMove) {
  if (!outPic) return E_POINTER;
  *outPic = nullptr;
  storedPath.Empty();
  if (!richEditPic) return E_FAIL;
  CKWComPtr<IKWData> pic;
  if (FAILED(richEditPic->Clone(&pic)) || !pic) return E_OUTOFMEMORY;
  const CKWStringW picName = pic->GetString(ItemKey::PicName);
  const BYTE richEditType = pic->GetByte(ChatPicKey::Type, kNoRichEditType);
  // Taken before CustomeData is replaced below; this is the chat server's data, null for a picture
  // that came without any.
  CKWComPtr<IKWData> chatData = SubTree(pic, ItemKey::CustomeData);

  CKWStringW stored;
  if (!StorePicFile(picName, bMove, stored)) return E_FAIL;
  pic->SetString(ItemKey::PicName, stored);
  pic->SetString(ItemKey::PicRealPath, stored);
  const CKWStringW plainStored = FS::ConvertToPureFile(stored);
  CKWComPtr<IKWBuffer> md5;
  DWORD fileSize = 0;
  // A file that cannot be hashed does not fail the call: the entry then carries an empty MD5
  // buffer and size 0, and BuildPicDownloadList skips its lookup for such a buffer.
  if (FAILED(Util::FS::GetFileHash(plainStored, &md5, &fileSize))) {
    md5 = nullptr;
    fileSize = 0;
  }
  if (!md5 && FAILED(Util::Data::CreateKWBuffer(&md5))) return E_OUTOFMEMORY;
  pic->SetBool(ItemKey::bAtServer, false);

  CKWComPtr<IKWData> custom;
  if (FAILED(Util::Data::CreateKWData(&custom)) || !custom) return E_OUTOFMEMORY;
  DWORD authorUin = dwChatFrameId;
  DWORD srcType = kSrcLocalFile;
  if (!chatData) {
    custom->SetDWord(ItemKey::NBRichEdit_ImageType, richEditType);
  } else {
    Util::Data::CopyKWDataField(chatData, ChatPicKey::strPicInfoFileName, custom, ItemKey::strPicName);
    Util::Data::CopyKWDataField(chatData, ChatPicKey::dwPicInfoFileSize, custom, ItemKey::dwPicSize);
    Util::Data::CopyKWDataField(chatData, ChatPicKey::bufPicInfoServerPath, custom,
                                ItemKey::bufPicServerPath);
    Util::Data::CopyKWDataField(chatData, ChatPicKey::bufPicResId, custom, ItemKey::bufPicResId);
    Util::Data::CopyKWDataField(chatData, ChatPicKey::dwFileID, custom, ItemKey::dwFileId);
    // In a one-to-one chat the frame is the other side; the picture may be the user's own.
    const DWORD senderUin = chatData->GetDWord(ChatPicKey::dwSenderUin, 0);
    // Example: in a chat of type 1 with frame 100 and sender 200 the author is 200; for type 2, or
    // with sender 0, it stays 100.
    if (nChatType == 1 && senderUin != 0) authorUin = senderUin;
    srcType = ChatPicSrcType(nChatType, chatData);
  }
  DWORD width = 0;
  DWORD height = 0;
  GetImageFileSize(plainStored, &width, &height);
  custom->SetDWord(ItemKey::dwAuthorUin, authorUin);
  custom->SetDWord(ItemKey::dwAuthorType, static_cast<DWORD>(nChatType));
  custom->SetDWord(ItemKey::dwPicHeight, height);
  custom->SetDWord(ItemKey::dwPicWidth, width);
  custom->SetBuffer(ItemKey::bufPicMd5, md5);
  // Size and name are set after the chat's fields were copied, so the stored file's values win
  // over those the chat server reported.
  custom->SetDWord(ItemKey::dwPicSize, fileSize);
  custom->SetDWord(ItemKey::dwSrcType, srcType);
  custom->SetString(ItemKey::strPicName, stored);
  pic->SetData(ItemKey::CustomeData, custom);

  *outPic = pic.Detach();
  storedPath = stored;
  return S_OK;
}

HRESULT AssignStorePathsToPics(IKWArray* picInfos, IKWArray** outPics) {
  return AssignPicPaths(picInfos, outPics, &NewStoreImagePath);
}

HRESULT AssignPicPaths(IKWArray* picInfos, IKWArray** outPics, PFN_NewPicPath newPath) {
  if (!outPics) return E_POINTER;
  *outPics = nullptr;
  if (!picInfos) return E_FAIL;
  CKWComPtr<IKWArray> pics;
  if (FAILED(Util::Data::CreateKWArray(&pics)) || !pics) return E_OUTOFMEMORY;
  for (size_t i = 0, n = picInfos->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(picInfos, i);
    CKWComPtr<IKWData> copy;
    // Entries that are no tree or cannot be cloned are left out, so the result may be shorter than
    // picInfos and its indexes need not line up.
    if (!entry || FAILED(entry->Clone(&copy)) || !copy) continue;
    CKWStringW path;
    newPath(copy->GetString(ItemKey::PicName), path);
    // BuildPicDownloadList saves to a PicRealPath that is already set, so this path decides where
    // the download lands. PicName stays, since PrepareItemPicDownloads matches pictures by it.
    copy->SetString(ItemKey::PicRealPath, path);
    if (CKWComPtr<IKWData> custom = SubTree(copy, ItemKey::CustomeData))
      custom->SetString(ItemKey::strPicName, path);
    pics->AddData(copy);
  }
  *outPics = pics.Detach();
  return S_OK;
}

// rest starts as a list of the target entries and each source entry takes its matches out of it,
// so what remains has no match. For target guids A, B, A and source guid A, matched gets both A
// entries and rest keeps B.
HRESULT CopyPicFilesByGuid(IKWArray* source, IKWArray* target, BOOL bCopyFiles, IKWArray** outMatched,
                           IKWArray** outRest) {
  if (!outMatched || !outRest) return E_POINTER;
  *outMatched = nullptr;
  *outRest = nullptr;
  CKWComPtr<IKWArray> matched;
  CKWComPtr<IKWArray> rest;
  if (FAILED(Util::Data::CreateKWArray(&matched)) || FAILED(Util::Data::CreateKWArray(&rest)))
    return E_OUTOFMEMORY;
  if (target) {
    for (size_t i = 0, n = target->GetCount(); i < n; ++i) {
      KWValue v;
      if (target->GetValue(i, &v)) rest->Add(v);
    }
  }
  for (size_t s = 0, sn = source ? source->GetCount() : 0; s < sn; ++s) {
    CKWComPtr<IKWData> sourceEntry = EntryAt(source, s);
    if (!sourceEntry) continue;
    const CKWStringW guid = sourceEntry->GetString(ItemKey::strPicGuid);
    // r moves on only past an entry that stays; after RemoveAt the next one has slid into the same
    // index.
    for (size_t r = 0; r < rest->GetCount();) {
      CKWComPtr<IKWData> entry = EntryAt(rest, r);
      if (!entry || entry->GetString(ItemKey::strPicGuid) != guid) {
        ++r;
        continue;
      }
      if (!bCopyFiles) {
        matched->AddData(entry);
      } else {
        const CKWStringW from = entry->GetString(ItemKey::PicRealPath);
        CKWStringW to;
        NewStoreImagePath(from, to);
        if (!from.IsEmpty() && FS::CopyFileW(from, to, FALSE)) {
          // The entry is shared with target, so the new path shows there too.
          entry->SetString(ItemKey::PicRealPath, to);
          matched->AddData(entry);
        }
      }
      // Done even when the copy failed; it also keeps a later source entry with the same guid from
      // matching and copying again.
      rest->RemoveAt(r);
    }
  }
  *outMatched = matched.Detach();
  *outRest = rest.Detach();
  return S_OK;
}

HRESULT FindItemPicByRealPath(DWORD dwId, const CKWStringW& path, IKWData** outEntry) {
  if (!outEntry) return E_POINTER;
  *outEntry = nullptr;
  if (path.IsEmpty()) return E_FAIL;
  CKWComPtr<ITrovaryMgr> mgr;
  CKWComPtr<IKWData> item;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->GetItem(dwId, &item)) || !item) return S_OK;
  *outEntry = ItemPicByRealPath(item, path).Detach();
  return S_OK;
}

CKWComPtr<IKWData> ItemPicByRealPath(IKWData* item, const CKWStringW& path) {
  if (path.IsEmpty()) return nullptr;
  CKWComPtr<IKWArray> pics = SubArray(SubTree(item, ItemKey::Content), ItemKey::PicInfos);
  for (size_t i = 0, n = pics ? pics->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(pics, i);
    // Compares the text as stored, without resolving either path, so the caller must pass the form
    // that PicRealPath holds; the first match wins.
    if (entry && entry->GetString(ItemKey::PicRealPath) == path) return entry;
  }
  return nullptr;
}

HRESULT LookupStoredPicCopy(const CKWStringW& md5Hex, CKWStringW& path) {
  path.Empty();
  return GetCollectDataCenter()->FindStoredFileByMd5(md5Hex, path);
}

// Each readable entry ends in one of two ways: a file the store already holds is linked and the
// entry is done, or a download is planned with the address and source type from CustomeData.
// Without CustomeData it is still planned, with an empty address and type 0.
HRESULT BuildPicDownloadList(IKWArray* picInfos, IKWArray* relatedFiles, IKWArray* toDownFiles,
                             DWORD sizeClass) {
  for (size_t i = 0, n = picInfos ? picInfos->GetCount() : 0; i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(picInfos, i);
    if (!entry) continue;
    CKWComPtr<IKWData> custom = SubTree(entry, ItemKey::CustomeData);
    CKWComPtr<IKWBuffer> md5;
    CKWStringW picName;
    CKWStringW url;
    DWORD srcType = 0;
    if (custom) {
      if (FAILED(custom->GetBuffer(ItemKey::bufPicMd5, &md5))) md5 = nullptr;
      picName = custom->GetString(ItemKey::strPicName);
      url = custom->GetString(ItemKey::strUrl);
      srcType = custom->GetDWord(ItemKey::dwSrcType, 0);
    }
    if (md5 && md5->GetSize() > 0) {
      CKWStringW copy;
      if (SUCCEEDED(LookupStoredPicCopy(Util::Encode::Encode16(md5->GetData(), md5->GetSize()), copy)) &&
          !copy.IsEmpty()) {
        entry->SetString(ItemKey::PicRealPath, copy);
        if (relatedFiles) relatedFiles->AddString(copy);
        continue;
      }
    }
    CKWStringW target = entry->GetString(ItemKey::PicRealPath);
    if (target.IsEmpty()) NewStoreImagePath(picName, target);
    CKWComPtr<IKWData> download;
    if (toDownFiles && SUCCEEDED(toDownFiles->AddNewData(&download)) && download) {
      download->SetString(ItemKey::strUrl, url);
      download->SetString(ItemKey::strLocalPathToSave, target);
      download->SetDWord(ItemKey::dwSize, sizeClass);
      download->SetDWord(ItemKey::dwPicType, srcType);
    }
    entry->SetDWord(ItemKey::dwDownloadSize, sizeClass);
  }
  return S_OK;
}

HRESULT PrepareItemPicDownloads(IKWData* item) {
  CKWComPtr<IKWArray> summaryPics = SubArray(SubTree(item, ItemKey::Summary), ItemKey::PicInfos);
  CKWComPtr<IKWArray> contentPics = SubArray(SubTree(item, ItemKey::Content), ItemKey::PicInfos);
  // Leaves before the two lists are created, so an item that lacks either picture array does not
  // gain empty ones.
  if (!summaryPics || !contentPics) return S_OK;
  for (size_t s = 0, sn = summaryPics->GetCount(); s < sn; ++s) {
    CKWComPtr<IKWData> summaryPic = EntryAt(summaryPics, s);
    if (!summaryPic) continue;
    const CKWStringW name = summaryPic->GetString(ItemKey::PicName);
    // The first Content picture of the same name ends the search, with or without an address. For
    // Content names a, b, a, a Summary picture named a looks no further than index 0.
    for (size_t c = 0, cn = contentPics->GetCount(); c < cn; ++c) {
      CKWComPtr<IKWData> contentPic = EntryAt(contentPics, c);
      if (!contentPic || contentPic->GetString(ItemKey::PicName) != name) continue;
      CKWStringW url;
      CKWComPtr<IKWData> summaryCustom;
      // The address is read first, so a Summary picture gains a new CustomeData only when that
      // read succeeds.
      if (Util::Data::GetKWDataStr(SubTree(contentPic, ItemKey::CustomeData), ItemKey::strUrl, url) &&
          SUCCEEDED(summaryPic->GetOrCreateData(ItemKey::CustomeData, &summaryCustom)) && summaryCustom)
        summaryCustom->SetString(ItemKey::strUrl, url);
      break;
    }
  }
  CKWComPtr<IKWArray> related;
  CKWComPtr<IKWArray> toDown;
  if (FAILED(item->GetOrCreateArray(ItemKey::RelatedFiles, &related)) ||
      FAILED(item->GetOrCreateArray(ItemKey::ToDownFiles, &toDown)))
    return S_OK;
  return BuildPicDownloadList(contentPics, related, toDown, 0);
}
