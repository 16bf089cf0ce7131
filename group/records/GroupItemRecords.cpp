/*
 * Makes group items out of the shared item records by adding the group's id, and moves bytes
 * between buffers and strings. Both makers work on a local item and detach it to the caller at the
 * very end, so a failed call leaves the out pointer null.
 */
#include "group/records/GroupItemRecords.h"

#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemSearch.h"
#include "core/store/StoreShared.h"
#include "core/stored/ItemHelpers.h"

HRESULT NewGroupItemDataFromChat(DWORD dwItemType, IKWData* chatContext, IKWData** outItem) {
  if (!outItem) return E_POINTER;
  *outItem = nullptr;
  CKWComPtr<IKWData> item;
  const HRESULT hr = NewItemDataFromChat(dwItemType, chatContext, &item);
  if (FAILED(hr)) return hr;
  // A group item belongs to a group, not to a folder. The context can be read unchecked here
  // because a missing one has already failed above.
  item->Remove(ItemKey::dwFolderId);
  item->SetDWord(ItemKey::dwGroupId, chatContext->GetDWord(ItemKey::dwGroupId, 0));
  *outItem = item.Detach();
  return S_OK;
}

HRESULT GroupCommInfoToItemData(DWORD dwGroupId, DWORD dwItemType, IKWData* commInfo, IKWData** outItem) {
  if (!outItem) return E_POINTER;
  *outItem = nullptr;
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(dwItemType, commInfo, &item)) || !item) return E_FAIL;
  item->SetDWord(ItemKey::dwGroupId, dwGroupId);
  *outItem = item.Detach();
  return S_OK;
}

HRESULT AssignBuffer(CKWComPtr<IKWBuffer>& target, IKWBuffer* source) {
  if (!source) {
    target = nullptr;
    return S_OK;
  }
  return SetBufferBytes(target, source->GetData(), source->GetSize());
}

HRESULT BufferToString(IKWBuffer* buffer, CKWStringW& text) {
  text.Empty();
  if (!buffer || !buffer->GetData()) return S_OK;
  const BYTE* bytes = buffer->GetData();
  std::u16string units;
  units.reserve(buffer->GetSize() / 2);
  // Five bytes give two units; the pair 0x41 0x00 becomes 0x0041, "A".
  for (size_t i = 0; i + 1 < buffer->GetSize(); i += 2)
    units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  text = CKWStringW(std::move(units));
  return S_OK;
}
