/*
 * Reads single fields from an item tree, with a null tree giving the same default as a missing
 * key.
 */
#include "core/records/ItemReads.h"

#include "core/records/ItemRecord.h"

DWORD GetDataDword(IKWData* data, const char* key) {
  return data ? data->GetDWord(key, 0xFFFFFFFFu) : 0xFFFFFFFFu;
}

void GetDataString(CKWStringW& out, IKWData* data, const char* key) {
  out = data ? data->GetString(key, u"") : CKWStringW();
}

uint64_t GetDataU64(IKWData* data, const char* key) { return data ? data->GetTime64(key, 0) : 0; }

// A missing dwBid reads 0, which is not kBidPlaza, so such an item gives FALSE.
BOOL HasStrAuthor(IKWData* item) {
  if (!item || item->GetDWord(ItemKey::dwBid, 0) != ItemRecord::kBidPlaza) return FALSE;
  return item->GetString(ItemKey::strAuthorUin, u"").IsEmpty() ? FALSE : TRUE;
}
