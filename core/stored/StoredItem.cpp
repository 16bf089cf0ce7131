/*
 * Fetches an item's tree by its id from the data center, null on failure.
 */
#include "core/stored/StoredItem.h"

#include "core/store/KWCollectDataCenter.h"

namespace ItemTrees {

CKWComPtr<IKWData> StoredItem(DWORD lid) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetCollectDataCenter()->GetItemData(lid, &item))) item = nullptr;
  return item;
}

}  // namespace ItemTrees
