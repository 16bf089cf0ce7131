/*
 * Reads and writes the fields that describe an item's type, status and sync state. The readers
 * accept a null item and answer with a default, while the two writers return E_INVALIDARG. Status
 * lies in a sub-tree of its own, so GetStatus and SetStatus go through that tree.
 */
#include "core/records/ItemRecord.h"

namespace ItemRecord {

DWORD NormalizeItemType(DWORD type) { return type <= ItemType_Location ? type : ItemType_Unknown; }

DWORD GetItemType(IKWData* item) {
  if (!item) return ItemType_Unknown;
  return NormalizeItemType(item->GetDWord(ItemKey::dwItemType, ItemType_Unknown));
}

DWORD GetStatus(IKWData* item) {
  if (!item) return ItemStatus_None;
  CKWComPtr<IKWData> status;
  if (FAILED(item->GetData(ItemKey::Status, &status)) || !status) return ItemStatus_None;
  return status->GetDWord(ItemKey::dwStatus, ItemStatus_None);
}

HRESULT SetStatus(IKWData* item, DWORD status) {
  if (!item) return E_INVALIDARG;
  CKWComPtr<IKWData> sub;
  HRESULT hr = item->GetOrCreateData(ItemKey::Status, &sub);
  if (FAILED(hr)) return hr;
  hr = sub->SetDWord(ItemKey::dwStatus, status);
  // A write inside the sub-tree alone would not mark the item as changed.
  if (SUCCEEDED(hr)) item->SetModified(true);
  return hr;
}

bool IsUnsynced(DWORD status) {
  return status == ItemStatus_UploadFailed || status == ItemStatus_DraftSaved ||
         status == ItemStatus_ChangedSinceUpload || status == ItemStatus_StorageFull;
}

// The kind is tested, so a Drafts field that holds something other than a sub-tree does not count.
bool HasDrafts(IKWData* item) { return item && item->GetKind(ItemKey::Drafts) == KWDataKind::Data; }

uint64_t GetServerTime(IKWData* item) {
  if (!item) return kNeverSynced;
  return item->GetTime64(ItemKey::u64ServerTime, kNeverSynced);
}

// Also true for a null item, since GetServerTime answers kNeverSynced for it.
bool IsNeverSynced(IKWData* item) { return GetServerTime(item) == kNeverSynced; }

// Meant for new trees only: uuidId, the server time, the re-upload count and the status are
// overwritten whatever they held, so a synchronised item would lose its server identity. The
// result is that of SetStatus alone.
HRESULT InitNewLocalItem(IKWData* item, DWORD itemType) {
  if (!item) return E_INVALIDARG;
  item->SetDWord(ItemKey::dwItemType, itemType);
  item->SetString(ItemKey::uuidId, u"");
  item->SetTime64(ItemKey::u64ServerTime, kNeverSynced);
  item->SetDWord(ItemKey::dwAutoReUploadCount, 0);
  if (!item->HasField(ItemKey::dwBid)) item->SetDWord(ItemKey::dwBid, kBidClient);
  if (!item->HasField(ItemKey::dwCategory)) item->SetDWord(ItemKey::dwCategory, kCategoryChat);
  if (!item->HasField(ItemKey::dwAppId)) item->SetDWord(ItemKey::dwAppId, kClientAppId);
  return SetStatus(item, ItemStatus_Uploading);
}

}  // namespace ItemRecord
