/*
 * Translates between server records and item trees in both directions, and sorts an item's
 * pictures by how far their upload has come. CommInfoToItemData and ItemDataToCommInfo handle the
 * common fields, ServerPicToPicInfo and BuildServerPic a single picture, and ConvertEach runs the
 * picture conversions over lists. Upload state lives in each PicInfos entry, as strPicGuid and
 * bAtServer, which the selecting functions read. Selections and lookups hand out the list's own
 * entries, so a change to one also changes the item.
 */
#include "core/protocol/ServerRecordMap.h"

#include "client/basalt/KWEncode.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/Sentinels.h"
#include "core/records/CodeTables.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/records/ShowNames.h"

namespace {


// Copies keep the kind the item key stands for (its prefix), whatever integer kind the
// serialiser chose for the server's field; a field that is missing or of another family is not
// copied.
void CopyDWord(IKWData* src, const char* srcKey, IKWData* dst, const char* dstKey) {
  // A wider value keeps its low 32 bits: 0x100000005 is copied as 5.
  KWValue v;
  if (src->GetValue(srcKey, &v) && v.IsInteger()) dst->SetDWord(dstKey, static_cast<DWORD>(v.u));
}

void CopyString(IKWData* src, const char* srcKey, IKWData* dst, const char* dstKey) {
  CKWStringW s;
  // A string that cannot be read leaves the target key unset, unlike the direct SetString calls
  // below, which write the key in either case.
  if (Util::Data::GetKWDataStr(src, srcKey, s)) dst->SetString(dstKey, s);
}

void CopyBuffer(IKWData* src, const char* srcKey, IKWData* dst, const char* dstKey) {
  CKWComPtr<IKWBuffer> buf;
  CKWComPtr<IKWBuffer> copy;
  // Cloned so that the two trees do not share one buffer.
  if (SUCCEEDED(src->GetBuffer(srcKey, &buf)) && buf && SUCCEEDED(buf->Clone(&copy)))
    dst->SetBuffer(dstKey, copy);
}

HRESULT NewTree(IKWData** out) { return Util::Data::CreateKWData(out); }

// The entry at `index` when it is a tree; null otherwise.
using ItemTrees::EntryAt;

// The name after the last path separator of either platform.
CKWStringW FileNamePart(const CKWStringW& path) {
  const int slash = path.ReverseFind(u'/');
  const int backslash = path.ReverseFind(u'\\');
  // The later separator wins, so mixed paths work: in "a/b\c.png" they are at 1 and 3, and the cut
  // at 3 leaves "c.png". A path that ends in a separator gives an empty name.
  const int cut = slash > backslash ? slash : backslash;
  return cut < 0 ? path : path.Mid(cut + 1);
}

CKWStringW BufferAsUtf8(IKWData* data, const char* key) {
  CKWComPtr<IKWBuffer> buf;
  // The empty result for a missing buffer is what makes PicInfoToFastUploadPic try its next key.
  if (FAILED(data->GetBuffer(key, &buf)) || !buf) return CKWStringW();
  return CKWStringW::FromUtf8(
      std::string_view(reinterpret_cast<const char*>(buf->GetData()), buf->GetSize()));
}

// The pic_list record of one PicInfos entry; false for an entry without CustomeData.
bool BuildServerPic(IKWData* entry, IKWData** out) {
  CKWComPtr<IKWData> custom;
  if (FAILED(entry->GetData(ItemKey::CustomeData, &custom)) || !custom) return false;
  CKWComPtr<IKWData> pic;
  CKWComPtr<IKWData> owner;
  if (FAILED(NewTree(&pic)) || FAILED(NewTree(&owner))) return false;

  // One number fills both num_id and group_id of the owner below.
  const DWORD authorUin = custom->GetDWord(ItemKey::dwAuthorUin, 0);
  pic->SetString(ServerKey::uri, custom->GetString(ItemKey::strUrl));
  pic->SetString(ServerKey::pic_id, entry->GetString(ItemKey::strPicGuid));
  CopyBuffer(custom, ItemKey::bufPicMd5, pic, ServerKey::md5);
  // strPicName can be a full local path, since ApplyDownloadedPics stores the saved path there;
  // only the file name goes to the server.
  pic->SetString(ServerKey::name, FileNamePart(custom->GetString(ItemKey::strPicName)));
  pic->SetDWord(ServerKey::size, custom->GetDWord(ItemKey::dwPicSize, 0));
  // Size and type are written even when the item lacks them, as 0 and kNoValue, whereas a missing
  // width or height is left out of the record.
  pic->SetDWord(ServerKey::type, custom->GetDWord(ItemKey::dwSrcType, kNoValue));
  CopyDWord(custom, ItemKey::dwPicWidth, pic, ServerKey::width);
  CopyDWord(custom, ItemKey::dwPicHeight, pic, ServerKey::height);
  owner->SetDWord(ServerKey::type, custom->GetDWord(ItemKey::dwAuthorType, 0));
  owner->SetUin64(ServerKey::num_id, authorUin);
  owner->SetUin64(ServerKey::group_id, authorUin);
  pic->SetData(ServerKey::owner, owner);
  *out = pic.Detach();
  return true;
}

// Appends the record that `convert` makes of each entry, skipping entries that give none.
template <class Convert>
HRESULT ConvertEach(IKWArray* in, IKWArray** out, Convert convert) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A null list is an error, but an empty one succeeds with an empty result.
  if (!in) return E_FAIL;
  CKWComPtr<IKWArray> result;
  if (FAILED(Util::Data::CreateKWArray(&result))) return E_OUTOFMEMORY;
  for (size_t i = 0, n = in->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(in, i);
    CKWComPtr<IKWData> record;
    // Skipped entries leave no gap, so the result can be shorter than the input and its indexes
    // need not match.
    if (entry && convert(entry.get(), &record) && record) result->AddData(record);
  }
  *out = result.Detach();
  return S_OK;
}

// The entries (same objects) that `keep` selects, in order.
template <class Keep>
HRESULT SelectEntries(IKWArray* in, IKWArray** out, Keep keep) {
  // Passes the entry itself off as the converted record, which lets selection reuse the loop and
  // the error codes of ConvertEach.
  return ConvertEach(in, out, [&](IKWData* entry, IKWData** record) {
    if (!keep(entry)) return false;
    *record = entry;
    // ConvertEach holds the record in a smart pointer that releases it, so the borrowed entry
    // needs a reference of its own; without it the list's object would be released once too often.
    entry->AddRef();
    return true;
  });
}

}  // namespace

HRESULT CommInfoToItemData(DWORD itemType, IKWData* entry, IKWData** outItem) {
  if (!outItem) return E_POINTER;
  *outItem = nullptr;
  if (!entry) return E_FAIL;
  CKWComPtr<IKWData> item;
  if (FAILED(NewTree(&item))) return E_OUTOFMEMORY;

  // The server's sequence carries the item's local time; ItemDataToCommInfo writes it there, so
  // the value survives the round trip. A missing time becomes 0.
  item->SetTime64(ItemKey::u64LocalTime, entry->GetTime64(ServerKey::sequence, 0));
  item->SetTime64(ItemKey::u64ServerTime, entry->GetTime64(ServerKey::modify_time, 0));
  CopyString(entry, ServerKey::cid, item, ItemKey::uuidId);
  CopyDWord(entry, ServerKey::bid, item, ItemKey::dwBid);
  CopyDWord(entry, ServerKey::src_app_id, item, ItemKey::dwAppId);
  CopyDWord(entry, ServerKey::original_app_id, item, ItemKey::dwOriginalAppId);
  CopyDWord(entry, ServerKey::custom_group_id, item, ItemKey::dwFolderId);
  item->SetDWord(ItemKey::dwItemType, itemType);
  CopyDWord(entry, ServerKey::category, item, ItemKey::dwCategory);

  uint64_t numId = 0;
  uint64_t groupId = 0;
  // Without an author tree the ids stay 0, the strings stay empty and the chat type is kNoValue as
  // an int; all of them are still written to the item.
  DWORD authorType = kNoValue;
  CKWStringW groupName;
  CKWStringW strId;
  CKWComPtr<IKWData> author;
  if (SUCCEEDED(entry->GetData(ServerKey::author, &author)) && author) {
    numId = author->GetUin64(ServerKey::num_id, 0);
    groupId = author->GetUin64(ServerKey::group_id, 0);
    authorType = author->GetDWord(ServerKey::type, kNoValue);
    groupName = author->GetString(ServerKey::group_name);
    strId = author->GetString(ServerKey::str_id);
  }
  const int chatType = static_cast<int32_t>(authorType);
  // The item stores both ids as 32-bit values, so only the low half of each server number is kept.
  const DWORD authorUin = static_cast<DWORD>(numId);
  const DWORD chatFrameId = static_cast<DWORD>(groupId);

  // One-to-one items name the person, every other chat its group or discussion.
  CKWStringW source = chatType == 1 ? strId : groupName;
  // Only a record without a usable name needs the lookup, by person for chat type 1 and by
  // group_id otherwise.
  if (source.IsEmpty()) GetChatName(source, chatType, chatType == 1 ? authorUin : chatFrameId);

  item->SetInt(ItemKey::nChatType, chatType);
  item->SetDWord(ItemKey::dwAuthorUin, authorUin);
  item->SetDWord(ItemKey::dwChatFrameId, chatFrameId);
  item->SetString(ItemKey::strSrc, source);
  // Takes str_id for every chat type, although strSrc uses it only for type 1.
  item->SetString(ItemKey::strAuthorUin, strId);
  item->SetDWord(ItemKey::dwAutoReUploadCount, 0);
  // The data came from the server, so the item starts as synced, with its re-upload count at 0.
  ItemRecord::SetStatus(item, ItemStatus_Synced);
  *outItem = item.Detach();
  return S_OK;
}

// Makes the comm_info that NewAddRequest in VoiceClipParts.cpp sends. Names are looked up anew
// from the ids and not taken from the item's strSrc, and the item itself is only read. Neither the
// item's uuidId nor its server time is included; ItemDataToCollectionKey carries those.
HRESULT ItemDataToCommInfo(IKWData* item, IKWData** outCommInfo) {
  if (!outCommInfo) return E_POINTER;
  *outCommInfo = nullptr;
  if (!item) return E_FAIL;
  CKWComPtr<IKWData> info;
  CKWComPtr<IKWData> author;
  if (FAILED(NewTree(&info)) || FAILED(NewTree(&author))) return E_OUTOFMEMORY;

  const DWORD authorUin = item->GetDWord(ItemKey::dwAuthorUin, 0);
  const DWORD chatFrameId = item->GetDWord(ItemKey::dwChatFrameId, 0);
  const int chatType = item->GetInt(ItemKey::nChatType, 0);
  const uint64_t localTime = item->GetTime64(ItemKey::u64LocalTime, ItemRecord::kNeverSynced);

  CKWStringW showName;
  GetAuthorShowName(showName, chatType, chatFrameId, authorUin);
  CKWStringW chatName;
  GetChatName(chatName, chatType, chatFrameId);
  author->SetDWord(ServerKey::type, static_cast<DWORD>(chatType));
  author->SetUin64(ServerKey::num_id, authorUin);
  // The display name goes into str_id, where CommInfoToItemData looks for the source name of a
  // one-to-one item.
  author->SetString(ServerKey::str_id, showName);
  author->SetUin64(ServerKey::group_id, chatFrameId);
  author->SetString(ServerKey::group_name, chatName);

  CopyDWord(item, ItemKey::dwBid, info, ServerKey::bid);
  CopyDWord(item, ItemKey::dwCategory, info, ServerKey::category);
  CopyDWord(item, ItemKey::dwFolderId, info, ServerKey::custom_group_id);
  info->SetData(ServerKey::author, author);
  info->SetTime64(ServerKey::create_time, localTime);
  // Creation time and sequence get the same value, kNeverSynced when the item has no local time.
  info->SetTime64(ServerKey::sequence, localTime);
  *outCommInfo = info.Detach();
  return S_OK;
}

// Builds the key that names an existing item to the server. A missing id, category or original app
// id is left out without an error, while the modify time falls back to 0.
HRESULT ItemDataToCollectionKey(IKWData* item, IKWData** outKey) {
  if (!outKey) return E_POINTER;
  *outKey = nullptr;
  if (!item) return E_FAIL;
  CKWComPtr<IKWData> key;
  if (FAILED(NewTree(&key))) return E_OUTOFMEMORY;
  CopyString(item, ItemKey::uuidId, key, ServerKey::cid);
  CopyDWord(item, ItemKey::dwCategory, key, ServerKey::category);
  CopyDWord(item, ItemKey::dwOriginalAppId, key, ServerKey::original_app_id);
  key->SetTime64(ServerKey::modify_time, item->GetTime64(ItemKey::u64ServerTime, 0));
  // The server numbers item types differently, so the type is translated and not copied.
  key->SetDWord(ServerKey::type, ItemTypeToServerType(item->GetDWord(ItemKey::dwItemType, 0)));
  *outKey = key.Detach();
  return S_OK;
}

// The counterpart of BuildServerPic. The GUID and the upload state go on the entry itself, the
// picture's details into its CustomeData; fields the server did not send stay unset.
HRESULT ServerPicToPicInfo(IKWData* serverPic, IKWData** outEntry) {
  if (!outEntry) return E_POINTER;
  *outEntry = nullptr;
  if (!serverPic) return E_FAIL;
  CKWComPtr<IKWData> entry;
  CKWComPtr<IKWData> custom;
  if (FAILED(NewTree(&entry)) || FAILED(NewTree(&custom))) return E_OUTOFMEMORY;

  CopyString(serverPic, ServerKey::pic_id, entry, ItemKey::strPicGuid);
  // The name is kept twice: PicName on the entry stays as sent, while ApplyDownloadedPics may
  // later replace strPicName with a local path.
  CopyString(serverPic, ServerKey::name, entry, ItemKey::PicName);
  CopyString(serverPic, ServerKey::name, custom, ItemKey::strPicName);
  CopyDWord(serverPic, ServerKey::height, custom, ItemKey::dwPicHeight);
  CopyDWord(serverPic, ServerKey::width, custom, ItemKey::dwPicWidth);
  CopyString(serverPic, ServerKey::note, custom, ItemKey::strPicNote);
  CopyDWord(serverPic, ServerKey::size, custom, ItemKey::dwPicSize);
  CopyString(serverPic, ServerKey::uri, custom, ItemKey::strUrl);
  CopyBuffer(serverPic, ServerKey::md5, custom, ItemKey::bufPicMd5);
  CopyBuffer(serverPic, ServerKey::sha1, custom, ItemKey::bufPicSha1);
  CopyDWord(serverPic, ServerKey::type, custom, ItemKey::dwSrcType);
  // A picture the server lists needs no upload, and this flag keeps GetPicsNotAtServer from
  // selecting it.
  entry->SetBool(ItemKey::bAtServer, true);
  CKWComPtr<IKWData> owner;
  if (SUCCEEDED(serverPic->GetData(ServerKey::owner, &owner)) && owner) {
    CopyDWord(owner, ServerKey::type, custom, ItemKey::dwAuthorType);
    // Only num_id is read back, as BuildServerPic writes the same number to group_id.
    CopyDWord(owner, ServerKey::num_id, custom, ItemKey::dwAuthorUin);
  }
  entry->SetData(ItemKey::CustomeData, custom);
  *outEntry = entry.Detach();
  return S_OK;
}

HRESULT ServerPicListToPicInfos(IKWArray* picList, IKWArray** outPicInfos) {
  return ConvertEach(picList, outPicInfos,
                     [](IKWData* pic, IKWData** entry) { return SUCCEEDED(ServerPicToPicInfo(pic, entry)); });
}

// Entries without CustomeData are dropped, so the server list may hold fewer pictures than the
// item.
HRESULT PicInfosToServerPicList(IKWArray* picInfos, IKWArray** outPicList) {
  return ConvertEach(picInfos, outPicList, BuildServerPic);
}

HRESULT PicInfoToFastUploadPic(IKWData* entry, IKWData** outPic) {
  if (!outPic) return E_POINTER;
  *outPic = nullptr;
  if (!entry) return E_FAIL;
  CKWComPtr<IKWData> pic;
  if (!BuildServerPic(entry, &pic)) return E_FAIL;
  CKWComPtr<IKWData> custom;
  // Needs no check of its own: BuildServerPic has just succeeded, which it does only when
  // CustomeData is there.
  entry->GetData(ItemKey::CustomeData, &custom);

  // The chat servers' own key for the picture, best first.
  CKWStringW id = BufferAsUtf8(custom, ItemKey::bufPicServerPath);
  // The order is server path, resource id, file id, then MD5, each tried only when those before it
  // gave nothing. A file id of 77 becomes the text "77".
  if (id.IsEmpty()) id = BufferAsUtf8(custom, ItemKey::bufPicResId);
  if (id.IsEmpty()) {
    const DWORD fileId = custom->GetDWord(ItemKey::dwFileId, kNoValue);
    if (fileId == kNoValue) {
      CKWComPtr<IKWBuffer> md5;
      if (SUCCEEDED(custom->GetBuffer(ItemKey::bufPicMd5, &md5)) && md5)
        id = Util::Encode::Encode16(md5->GetData(), md5->GetSize());
    } else {
      id.Format(u"%u", fileId);
    }
  }
  // Replaces the GUID that BuildServerPic put in pic_id, even when no key was found and the id is
  // empty.
  pic->SetString(ServerKey::pic_id, id);
  *outPic = pic.Detach();
  return S_OK;
}

HRESULT PicInfosToFastUploadList(IKWArray* picInfos, IKWArray** outPicInfoList) {
  return ConvertEach(picInfos, outPicInfoList, [](IKWData* entry, IKWData** pic) {
    return SUCCEEDED(PicInfoToFastUploadPic(entry, pic));
  });
}

BOOL AllPicsHaveGuid(IKWArray* picInfos) {
  // No list means no picture lacks a GUID, and an empty list gives TRUE as well.
  if (!picInfos) return TRUE;
  for (size_t i = 0, n = picInfos->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(picInfos, i);
    // An entry that is not a tree counts as lacking a GUID here, but GetPicsWithoutGuid skips it;
    // so FALSE does not promise that the selection finds something.
    if (!entry || entry->GetString(ItemKey::strPicGuid).IsEmpty()) return FALSE;
  }
  return TRUE;
}

HRESULT GetPicsWithoutGuid(IKWArray* picInfos, IKWArray** outEntries) {
  return SelectEntries(picInfos, outEntries,
                       [](IKWData* entry) { return entry->GetString(ItemKey::strPicGuid).IsEmpty(); });
}

HRESULT GetPicsNotAtServer(IKWArray* picInfos, IKWArray** outEntries) {
  return SelectEntries(picInfos, outEntries, [](IKWData* entry) {
    // Requiring a GUID keeps this selection apart from GetPicsWithoutGuid, so no entry is in both.
    // A missing bAtServer counts as not at the server.
    return !entry->GetString(ItemKey::strPicGuid).IsEmpty() && !entry->GetBool(ItemKey::bAtServer, false);
  });
}

// Splits the pictures into those without a GUID and those with one that the server has not
// confirmed. Of three entries, one with no GUID, one with only a GUID and one with a GUID and
// bAtServer, the first is fresh, the second unconfirmed and the third in neither list.
KWPicsToUpload GetPicsToUpload(IKWData* item) {
  KWPicsToUpload out;
  CKWComPtr<IKWArray> pics = ItemTrees::SubArray(ItemTrees::SubTree(item, ItemKey::Content), ItemKey::PicInfos);
  if (!pics) return out;
  GetPicsWithoutGuid(pics, &out.fresh);
  GetPicsNotAtServer(pics, &out.unconfirmed);
  out.freshCount = out.fresh ? static_cast<DWORD>(out.fresh->GetCount()) : 0;
  out.unconfirmedCount = out.unconfirmed ? static_cast<DWORD>(out.unconfirmed->GetCount()) : 0;
  return out;
}

HRESULT ReplacePicInfosByGuid(IKWArray* source, IKWArray* target) {
  // Having nothing to replace, or nothing to replace it with, counts as success.
  if (!source || !target) return S_OK;
  for (size_t t = 0, tn = target->GetCount(); t < tn; ++t) {
    CKWComPtr<IKWData> entry = EntryAt(target, t);
    if (!entry) continue;
    const CKWStringW guid = entry->GetString(ItemKey::strPicGuid);
    for (size_t s = 0, sn = source->GetCount(); s < sn; ++s) {
      CKWComPtr<IKWData> candidate = EntryAt(source, s);
      if (!candidate || candidate->GetString(ItemKey::strPicGuid) != guid) continue;
      CKWComPtr<IKWData> copy;
      // Replaces the whole entry in its place, so order and count stay the same. The clone keeps
      // the two lists from sharing an entry; if cloning fails, the old entry stays.
      if (SUCCEEDED(candidate->Clone(&copy))) target->SetAt(t, KWValue::FromData(copy));
      // The first source entry with the GUID decides; later duplicates are not looked at.
      break;
    }
  }
  return S_OK;
}

HRESULT FindPicByUrlAndSize(IKWArray* picInfos, const CKWStringW& url, DWORD size, IKWData** outEntry) {
  if (!outEntry) return E_POINTER;
  *outEntry = nullptr;
  if (!picInfos || url.IsEmpty()) return E_FAIL;
  for (size_t i = 0, n = picInfos->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> entry = EntryAt(picInfos, i);
    // A missing dwDownloadSize reads as kNoValue, so it matches a caller that passes kNoValue.
    // ApplyDownloadedPics does so for a download without a size.
    if (!entry || entry->GetDWord(ItemKey::dwDownloadSize, kNoValue) != size) continue;
    CKWComPtr<IKWData> custom;
    if (FAILED(entry->GetData(ItemKey::CustomeData, &custom)) || !custom) continue;
    // Hands out the list's own entry with a counted reference, so what the caller sets on it lands
    // in the picture list.
    if (custom->GetString(ItemKey::strUrl) == url) {
      *outEntry = entry.Detach();
      return S_OK;
    }
  }
  return E_FAIL;
}

// Writes each download's saved path into the first picture with the same address and size,
// changing the list in place, and collects the paths for the caller.
HRESULT ApplyDownloadedPics(IKWArray* picInfos, IKWArray* downloads, IKWArray** outPaths) {
  if (!outPaths) return E_POINTER;
  *outPaths = nullptr;
  if (!picInfos || !downloads) return E_FAIL;
  CKWComPtr<IKWArray> paths;
  if (FAILED(Util::Data::CreateKWArray(&paths))) return E_OUTOFMEMORY;
  for (size_t i = 0, n = downloads->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> download = EntryAt(downloads, i);
    if (!download) continue;
    const CKWStringW url = download->GetString(ItemKey::strUrl);
    const CKWStringW saved = download->GetString(ItemKey::strLocalPathToSave);
    const DWORD size = download->GetDWord(ItemKey::dwSize, kNoValue);
    CKWComPtr<IKWData> pic;
    if (SUCCEEDED(FindPicByUrlAndSize(picInfos, url, size, &pic))) {
      pic->SetString(ItemKey::PicRealPath, saved);
      CKWComPtr<IKWData> custom;
      if (SUCCEEDED(pic->GetData(ItemKey::CustomeData, &custom)) && custom)
        custom->SetString(ItemKey::strPicName, saved);
    }
    // Added whether or not a picture matched, so the paths follow the order of the downloads and
    // not of the pictures.
    paths->AddString(saved);
  }
  *outPaths = paths.Detach();
  return S_OK;
}
