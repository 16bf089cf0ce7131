// The filter bits of the collection window's list (dwBit): one bit per category that the window
// offers, several of which may be set. The in-memory item filter (ItemSearch.h) and the store's
// SQL clause both read this one table, so a category means the same on both sides.
#pragma once

#include <span>

#include "client/com/KWTypes.h"

// What one filter bit selects.
enum ItemFilterBitKind : DWORD {
  // dwItemType is one of the values.
  ItemFilterBit_Types = 1,
  // Pictures: the values are the item types to read (3, 5); a picture item passes, a rich-text
  // item only when it consists of pictures, a test made in memory.
  ItemFilterBit_Pictures = 2,
  // dwBid is values[0].
  ItemFilterBit_Bid = 3,
  // dwBid is values[0] and dwCategory is values[1].
  ItemFilterBit_BidCategory = 4,
};

struct ItemFilterBit {
  DWORD dwBit;
  ItemFilterBitKind kind;
  DWORD values[2];
  DWORD valueCount;
};

namespace ItemFilter {
// Set while the user searches; the keyword counts only then. It selects no type.
inline constexpr DWORD kKeywordSearch = 0x80000000u;

// The category bits in the window's order, which is also the order of the SQL terms.
std::span<const ItemFilterBit> GetItemFilterBits();

// TRUE when the bits ask for no type filter: 0, or the keyword bit alone.
BOOL IsTypeFilterOff(DWORD dwBit);
}  // namespace ItemFilter
