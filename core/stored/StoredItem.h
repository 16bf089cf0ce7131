// The store's own tree of an item, for the code above the store that reads and changes stored
// items in place. Null when the store holds no such item.
#pragma once

#include "client/basalt/KWData.h"

namespace ItemTrees {

// The store's own tree of the item (changes to it are the stored item's).
CKWComPtr<IKWData> StoredItem(DWORD lid);

}  // namespace ItemTrees
