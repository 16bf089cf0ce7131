/*
 * Holds the fixed tables behind the category combo: one maps a category value to its string-table
 * key, the others list each window's entries in display order. The profiles only point into these
 * constant arrays, so callers may keep them but must not free them.
 */
#include "window/toolbars/SubToolbarCategories.h"

#include <iterator>

namespace {

struct CategoryText {
  DWORD category;
  const char16_t* key;
};

// A category offered in kPersonal or kGroup needs a row here, or its text key comes out empty.
constexpr CategoryText kTexts[] = {
    {kCategoryAll, u"Trovary_Category_All"},          {kCategoryAudio, u"Trovary_Category_Audio"},
    {kCategoryLocation, u"Trovary_Category_Location"}, {kCategoryLink, u"Trovary_Category_Link"},
    {kCategoryFile, u"Trovary_Category_File"},        {kCategoryPicture, u"Trovary_Category_Picture"},
    {kCategoryPlaza, u"Trovary_Category_Plaza"},      {kCategoryWeb, u"Trovary_Category_WebGarb"},
    {kCategorySelfMade, u"Trovary_Category_SelfCreate"}, {kCategoryOutlook, u"Trovary_Category_OutLook"},
};

// Locations are shown among the personal items but have no entry of their own.
constexpr DWORD kPersonal[] = {kCategoryAll,   kCategoryPicture, kCategoryAudio,   kCategoryLink,    kCategoryFile,
                               kCategoryPlaza, kCategoryWeb,     kCategoryOutlook, kCategorySelfMade};
constexpr DWORD kGroup[] = {kCategoryAll, kCategoryPicture, kCategoryAudio, kCategoryLink};

}  // namespace

const char16_t* CategoryTextKey(DWORD category) {
  // Compares whole values, not bits: 4 finds the audio key, while 128 (kCategoryNone) or a
  // combination such as 20 finds none.
  for (const CategoryText& t : kTexts)
    if (t.category == category) return t.key;
  return u"";
}

const KWSubToolbarProfile& PersonalSubToolbarProfile() {
  // The count follows the array, but the row number is set by hand: nine entries here with ten
  // rows, four with five rows for the group.
  static const KWSubToolbarProfile profile{kPersonal, std::size(kPersonal), 10};
  return profile;
}

const KWSubToolbarProfile& GroupSubToolbarProfile() {
  static const KWSubToolbarProfile profile{kGroup, std::size(kGroup), 5};
  return profile;
}
