// The item categories that the sub-toolbar's combo offers, their texts and each window's entries.
#pragma once

#include <cstddef>

#include "client/com/KWTypes.h"

enum KWCategoryBit : DWORD {
  kCategoryAll = 0,
  kCategoryAudio = 4,
  kCategoryLocation = 8,
  kCategoryLink = 16,
  kCategoryFile = 32,
  kCategoryNone = 128,  // no category could be read
  kCategoryPicture = 256,
  kCategoryPlaza = 512,
  kCategoryWeb = 1024,
  kCategorySelfMade = 2048,
  kCategoryOutlook = 4096,
};

// The string-table key of a category's text; empty for a value without one.
const char16_t* CategoryTextKey(DWORD category);

// A window's combo: its entries in display order and how many rows its list shows.
struct KWSubToolbarProfile {
  const DWORD* categories;
  size_t count;
  DWORD listRows;
};

const KWSubToolbarProfile& PersonalSubToolbarProfile();
const KWSubToolbarProfile& GroupSubToolbarProfile();
