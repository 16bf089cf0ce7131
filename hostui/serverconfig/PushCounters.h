// The counters of the pushed tips in "TrovaryConfig": arrays of entries that hold an id in their
// low 16 bits and its count in their high 16 bits. Ids are matched as stored, on their low 16
// bits, so ids that agree there share one entry; a count stops at 0xFFFF instead of wrapping.
#pragma once

#include "client/com/KWTypes.h"

inline constexpr char kClickedCountsKey[] = "arrID2Clicked";
inline constexpr char kShowedCountsKey[] = "arrID2Showed";

// True when the id has no entry (or no array, or no section) or its count is below the limit.
bool PushCountBelow(const char* arrayKey, DWORD id, DWORD limit);
// Adds one to the id's count (a new entry with count 1 when it has none) and commits the section.
void PushCountIncrement(const char* arrayKey, DWORD id);
