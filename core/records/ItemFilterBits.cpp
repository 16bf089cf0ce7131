/*
 * Holds the table that ties each filter bit to the values it selects, and tells when no type
 * filter applies.
 */
#include "core/records/ItemFilterBits.h"

#include "core/records/ItemRecord.h"

namespace ItemFilter {

namespace {

// Readers must stop at valueCount: the 0 in a one-value row is padding, not a value to match. Bits
// may overlap, as 0x2 and 0x100 both take pictures.
constexpr ItemFilterBit kBits[] = {
    {0x1, ItemFilterBit_Types, {ItemType_Text, 0}, 1},
    {0x2, ItemFilterBit_Types, {ItemType_Pic, 0}, 1},
    {0x4, ItemFilterBit_Types, {ItemType_Audio, ItemType_HQAudio}, 2},
    {0x8, ItemFilterBit_Types, {ItemType_Location, 0}, 1},
    {0x10, ItemFilterBit_Types, {ItemType_Link, 0}, 1},
    {0x20, ItemFilterBit_Types, {ItemType_File, 0}, 1},
    {0x40, ItemFilterBit_Types, {ItemType_RichText, 0}, 1},
    {0x80, ItemFilterBit_Types, {ItemType_Unknown, 0}, 1},
    {0x100, ItemFilterBit_Pictures, {ItemType_Pic, ItemType_RichText}, 2},
    {0x200, ItemFilterBit_Bid, {ItemRecord::kBidPlaza, 0}, 1},
    {0x400, ItemFilterBit_BidCategory, {ItemRecord::kBidClient, 3}, 2},
    {0x800, ItemFilterBit_BidCategory, {ItemRecord::kBidClient, 2}, 2},
    {0x1000, ItemFilterBit_BidCategory, {ItemRecord::kBidClient, 5}, 2},
};

}  // namespace

std::span<const ItemFilterBit> GetItemFilterBits() { return kBits; }

// The keyword bit together with a category, such as 0x80000001, still filters by type.
BOOL IsTypeFilterOff(DWORD dwBit) { return dwBit == 0 || dwBit == kKeywordSearch; }

}  // namespace ItemFilter
