/*
 * Translates names and numbers from outside into the codes that item records carry. Names go
 * through LookUp, a linear scan of a small constant table; numeric types index an array directly
 * after a bounds check. Both ways answer 0 for what they do not hold, so 0 has to stay the
 * "unknown" code in each table. The group functions differ: they ask the contact service and hand
 * back their input when it answers 0.
 */
#include "core/records/CodeTables.h"

#include <iterator>

#include "client/granite/KWContact.h"

namespace {

struct NamedCode {
  const char16_t* name;
  DWORD code;
};

DWORD LookUp(const NamedCode* table, size_t count, const CKWStringW& name) {
  for (size_t i = 0; i < count; ++i)
    if (name == table[i].name) return table[i].code;
  return 0;
}

constexpr NamedCode kChatTypes[] = {{u"buddy", 1}, {u"group", 2}, {u"discuss", 3}};

// Order matters only in that the first match wins.
constexpr NamedCode kBrowsers[] = {
    {u"chrome", 1}, {u"lieBao", 3}, {u"360ee", 2}, {u"360se", 2}, {u"otherChrome", 13}, {u"VelaBrowser", 4},
    {u"IE7", 5},    {u"IE8", 6},    {u"IE9", 7},   {u"IE10", 10}, {u"IE11", 11},        {u"Sougou", 12},
};

constexpr NamedCode kClipKinds[] = {{u"Article", 1}, {u"fullPage", 2}, {u"Image", 3}, {u"Select", 4}};

// Index: server type 0..9.
constexpr DWORD kServerToItem[] = {0, 1, 2, 3, 6, 0, 4, 8, 5, 7};
// Index: item type 0..8. High-quality audio (7) has no code here: only notes are modified.
constexpr DWORD kItemToServer[] = {0, 1, 2, 3, 6, 8, 4, 0, 7};

}  // namespace

DWORD ChatTypeFromName(const CKWStringW& name) { return LookUp(kChatTypes, std::size(kChatTypes), name); }

// Frame types 0 and 2 share one chat type, so the mapping cannot be reversed.
DWORD ChatFrameTypeToChatType(int frameType) {
  switch (frameType) {
    case 0:
    case 2:
      return 1;
    case 1:
      return 2;
    case 3:
      return 3;
    default:
      return 0;
  }
}

DWORD ServerTypeToItemType(DWORD serverType) {
  return serverType < std::size(kServerToItem) ? kServerToItem[serverType] : 0;
}

// Undoes ServerTypeToItemType except for type 7: server 4 gives item 6 and item 6 gives 4 again,
// but server 9 gives item 7 and item 7 gives 0.
DWORD ItemTypeToServerType(DWORD itemType) {
  return itemType < std::size(kItemToServer) ? kItemToServer[itemType] : 0;
}

DWORD BrowserCodeFromName(const CKWStringW& name) { return LookUp(kBrowsers, std::size(kBrowsers), name); }

DWORD ClipKindFromName(const CKWStringW& name) { return LookUp(kClipKinds, std::size(kClipKinds), name); }

DWORD GroupUinFromCode(DWORD groupCode) {
  const DWORD uin = Util::Group::GetUinByCode(groupCode);
  return uin ? uin : groupCode;
}

DWORD GroupCodeOrUin(DWORD groupUin) {
  const DWORD code = Util::Group::GetCodeByUin(groupUin);
  return code ? code : groupUin;
}
