// The collection server's records as data trees (keys are the server's field names) and their
// mapping to and from item records: collection entries, comm_info, the identity record of a
// modify request and picture records, plus the operations on PicInfos arrays that the picture
// upload and download work is built from. Stateless; safe on any thread for trees that thread
// owns. The group collections use the same conversions.
//
// Results: S_OK, E_FAIL for a missing input tree or array, E_POINTER for a null out pointer.
// Out trees and arrays are new references for the caller.
#pragma once

#include "client/basalt/KWData.h"

// The server's field names.
namespace ServerKey {
inline constexpr char cid[] = "cid";
inline constexpr char sequence[] = "sequence";
inline constexpr char modify_time[] = "modify_time";
inline constexpr char create_time[] = "create_time";
inline constexpr char bid[] = "bid";
inline constexpr char src_app_id[] = "src_app_id";
inline constexpr char original_app_id[] = "original_app_id";
inline constexpr char custom_group_id[] = "custom_group_id";
inline constexpr char category[] = "category";
inline constexpr char type[] = "type";
inline constexpr char author[] = "author";
inline constexpr char owner[] = "owner";
inline constexpr char num_id[] = "num_id";
inline constexpr char group_id[] = "group_id";
inline constexpr char str_id[] = "str_id";
inline constexpr char group_name[] = "group_name";
inline constexpr char pic_id[] = "pic_id";
inline constexpr char name[] = "name";
inline constexpr char note[] = "note";
inline constexpr char size[] = "size";
inline constexpr char width[] = "width";
inline constexpr char height[] = "height";
inline constexpr char uri[] = "uri";
inline constexpr char md5[] = "md5";
inline constexpr char sha1[] = "sha1";
}  // namespace ServerKey

// A new synchronised item of `itemType` from one collection entry: ids, times, folder, category
// and author; the per-type logic adds its summary and content.
HRESULT CommInfoToItemData(DWORD itemType, IKWData* entry, IKWData** outItem);
// The comm_info record of an add request.
HRESULT ItemDataToCommInfo(IKWData* item, IKWData** outCommInfo);
// The record that names an existing item in a modify request.
HRESULT ItemDataToCollectionKey(IKWData* item, IKWData** outKey);

// Server pictures into PicInfos entries (bAtServer set), one per picture, in order.
HRESULT ServerPicToPicInfo(IKWData* serverPic, IKWData** outEntry);
HRESULT ServerPicListToPicInfos(IKWArray* picList, IKWArray** outPicInfos);
// PicInfos into the pic_list of an add request; entries without CustomeData give no record.
HRESULT PicInfosToServerPicList(IKWArray* picInfos, IKWArray** outPicList);
// The fast-upload form: the pic_list record whose pic_id is the key under which the chat
// servers already hold the picture. E_FAIL for an entry without CustomeData.
HRESULT PicInfoToFastUploadPic(IKWData* entry, IKWData** outPic);
HRESULT PicInfosToFastUploadList(IKWArray* picInfos, IKWArray** outPicInfoList);

// 1 when every entry has a non-empty strPicGuid (also for a missing or empty array).
BOOL AllPicsHaveGuid(IKWArray* picInfos);
// The entries never uploaded (empty strPicGuid), the same objects, in order.
HRESULT GetPicsWithoutGuid(IKWArray* picInfos, IKWArray** outEntries);
// The entries with a strPicGuid whose upload was not confirmed (bAtServer 0).
HRESULT GetPicsNotAtServer(IKWArray* picInfos, IKWArray** outEntries);
// What a picture upload of an item still has to send: the entries of its Content.PicInfos never
// uploaded (fast-uploaded in batches) and those uploaded but not confirmed (sent one by one).
struct KWPicsToUpload {
  CKWComPtr<IKWArray> fresh;
  CKWComPtr<IKWArray> unconfirmed;
  DWORD freshCount = 0;
  DWORD unconfirmedCount = 0;
  DWORD Total() const { return freshCount + unconfirmedCount; }
};
KWPicsToUpload GetPicsToUpload(IKWData* item);
// Replaces each target entry by a copy of the first source entry with the same strPicGuid
// (empty ids match each other). Missing arrays change nothing; always S_OK.
HRESULT ReplacePicInfosByGuid(IKWArray* source, IKWArray* target);
// The first entry with CustomeData.strUrl == url and dwDownloadSize == size (a missing
// dwDownloadSize reads 0xFFFFFFFF). E_FAIL for a missing array, an empty url or no match.
HRESULT FindPicByUrlAndSize(IKWArray* picInfos, const CKWStringW& url, DWORD size, IKWData** outEntry);
// Gives each finished download's picture its saved path (PicRealPath and CustomeData.strPicName)
// and lists every saved path, matched or not, in order.
HRESULT ApplyDownloadedPics(IKWArray* picInfos, IKWArray* downloads, IKWArray** outPaths);
