// The collection window's UI events, as its logics fire and handle them on the event centre, and
// their vocabulary: beside each id, the keys of its data tree with the kind each key holds. A
// firer sets only these keys; a handler reads only these (an event whose tree is the sender's
// own, or an item's record, says so instead).
#pragma once

#include <cstddef>

#include "client/basalt/KWData.h"
#include "client/com/KWTypes.h"

enum KWUiEventId : DWORD {
  kUiRowClickedBefore = 1,       // a row clicked, before the selection moves
  kUiRowClickedAfter = 2,        // the same click, after
  kUiOpenNewDraft = 3,           // open a newly created draft
  kUiDeleteSelected = 4,         // delete the selected items, after the user confirmed
  kUiCurrentItemChanged = 5,     // the current row changed
  kUiListCleared = 6,            // the list was cleared
  kUiRowDoubleClicked = 7,       // a row double-clicked
  kUiClickOutsideRows = 8,       // a click in the list below every row
  kUiMoreButtonClicked = 9,      // the list's more button
  kUiStatusIconClicked = 10,     // a row's status icon clicked
  kUiEnterOnRow = 11,            // Enter on a row
  kUiItemRequestKind5 = 12,      // requests about an item, p3 its uuidId: kind 5
  kUiItemRequestKind1 = 13,      // kind 1
  kUiItemRequestKind2 = 14,      // kind 2 (kind 4: 14, then 15)
  kUiItemRequestKind3 = 15,      // kind 3
  kUiReloadList = 16,            // reload the list
  kUiCategoryChanged = 17,       // the selected category changed
  kUiFilterChanged = 18,         // the item filter changed
  kUiNewItemClicked = 19,        // the new-item button
  kUiSyncClicked = 20,           // the sync button
  kUiRedoFailedUpload = 21,      // redo an item's failed upload
  kUiMainWndCreated = 22,        // the main window was built
  kUiShowContent = 23,           // an item's content to show in the content pane
  kUiCreateNote = 24,            // create a note of a category
  kUiSyncAllDrafts = 25,         // synchronise all drafts now
  kUiEditorRequest = 26,         // an editor's request
  kUiSearchKeyword = 27,         // search for a keyword
  kUiFolderReloadFinished = 28,  // a folder list reload finished
  kUiFolderCreated = 29,         // a folder chosen or created on the server
  kUiItemsMoved = 30,            // movements fetched
  kUiMoveResult = 31,            // the result of a move to a folder
  kUiListElementEvent = 32,      // a list element event passed on (the selection limit)
  kUiListScrolledToEnd = 33,     // the list scrolled to its end
  kUiServerSearchLoaded = 34,    // a server search page loaded
  kUiLocalSearchLoaded = 35,     // a local search page loaded
  kUiServerListLoaded = 36,      // a server list page loaded
  kUiLocalListLoaded = 37,       // a local list page loaded
  kUiShowFolderGuide = 38,       // where the new-folder guide tip points
  kUiGroupChanged = 39,          // the selected group changed
};

inline constexpr DWORD kUiFirstEvent = kUiRowClickedBefore;
inline constexpr DWORD kUiLastEvent = kUiGroupChanged;

// One key of an event's data tree and the kind of value it holds.
struct KWUiEventKey {
  const char* name;
  KWDataKind kind;
};

// What an event's data tree is beyond its keys.
enum class KWUiEventTree : uint8_t {
  kKeys,      // only the keys listed (none: no tree, or an empty one)
  kItem,      // the item's record, the listed keys among its fields
  kSender,    // set by the sender; the vocabulary is theirs
};

struct KWUiEventVocabulary {
  DWORD id;
  KWUiEventTree tree;
  const KWUiEventKey* keys;
  size_t count;
};

namespace UiEventKeys {
using K = KWDataKind;
inline constexpr KWUiEventKey kRowClicked[] = {{"dwItemID", K::DWord}, {"bMultiSel", K::Bool}, {"uuidId", K::String}};
inline constexpr KWUiEventKey kNewDraft[] = {{"bNewDrafts", K::Bool}, {"dwId", K::DWord}};
inline constexpr KWUiEventKey kCurrentChanged[] = {
    {"bMultiSel", K::Bool}, {"dwOldItemID", K::DWord}, {"dwNewItemID", K::DWord}};
inline constexpr KWUiEventKey kRow[] = {{"dwItemID", K::DWord}, {"uuidId", K::String}};
inline constexpr KWUiEventKey kUuid[] = {{"uuidId", K::String}};
inline constexpr KWUiEventKey kDescEnd[] = {{"bDescEnd", K::Bool}};
inline constexpr KWUiEventKey kReload[] = {{"bFetchSrvDat", K::Bool}};
inline constexpr KWUiEventKey kCategory[] = {
    {"infItem", K::Interface}, {"dwSelCategory", K::DWord}, {"dwOldCategory", K::DWord}};
inline constexpr KWUiEventKey kFilter[] = {{"dwType", K::DWord}, {"filterData", K::Data}};
inline constexpr KWUiEventKey kRedo[] = {{"uuidId", K::String}, {"Drafts", K::Data}};
inline constexpr KWUiEventKey kShowContent[] = {{"Content", K::Data},
                                                {"iMsgPack", K::Interface},
                                                {"dwItemType", K::DWord},
                                                {"dwContentType", K::DWord},
                                                {"strHtml", K::String}};
inline constexpr KWUiEventKey kCreateNote[] = {{"dwCategory", K::DWord}};
inline constexpr KWUiEventKey kSyncAll[] = {{"bFetchByOpenWnd", K::Bool}};
inline constexpr KWUiEventKey kSearch[] = {{"strKeyword", K::String}};
inline constexpr KWUiEventKey kFolder[] = {{"dwSrvFID", K::DWord}};
// Each movement is a tree {dwId, dwFolderID}.
inline constexpr KWUiEventKey kMovements[] = {{"arrMovement", K::Array}};
inline constexpr KWUiEventKey kMoveResult[] = {{"dwFolderID", K::DWord}, {"arrResult", K::Array},
                                               {"dwID", K::DWord},       {"dwResult", K::DWord},
                                               {"dwSrvFID", K::DWord},   {"arrMoveSucItemIDs", K::Array}};
inline constexpr KWUiEventKey kServerPage[] = {{"bNoMore", K::Bool},         {"arrLids", K::Array},
                                               {"itemDataList", K::Array},   {"bEmptyBeforeAdd", K::Bool},
                                               {"bNoItems", K::Bool},        {"bAsc", K::Bool}};
inline constexpr KWUiEventKey kLocalPage[] = {{"dwFolderID", K::DWord},
                                              {"dwBit", K::DWord},
                                              {"strKeyword", K::String},
                                              {"bNoMore", K::Bool},
                                              {"bNoItems", K::Bool}};
// The handler writes the new-folder entry's screen rectangle into the tree by value, four signed
// 32-bit values: no address crosses the event.
inline constexpr KWUiEventKey kFolderGuide[] = {
    {"nLeft", K::Int}, {"nTop", K::Int}, {"nRight", K::Int}, {"nBottom", K::Int}};
inline constexpr KWUiEventKey kGroup[] = {{"dwGroupID", K::DWord}, {"dwNewGroupID", K::DWord}};
}  // namespace UiEventKeys

#define KW_UI_EVENT(id, tree, keys) \
  KWUiEventVocabulary { id, KWUiEventTree::tree, keys, sizeof(keys) / sizeof(keys[0]) }
#define KW_UI_EVENT_BARE(id, tree) \
  KWUiEventVocabulary { id, KWUiEventTree::tree, nullptr, 0 }

// Every event, by id from kUiFirstEvent to kUiLastEvent.
inline constexpr KWUiEventVocabulary kUiEventVocabulary[] = {
    KW_UI_EVENT(kUiRowClickedBefore, kItem, UiEventKeys::kRowClicked),
    KW_UI_EVENT(kUiRowClickedAfter, kItem, UiEventKeys::kRowClicked),
    KW_UI_EVENT(kUiOpenNewDraft, kKeys, UiEventKeys::kNewDraft),
    KW_UI_EVENT_BARE(kUiDeleteSelected, kSender),
    KW_UI_EVENT(kUiCurrentItemChanged, kKeys, UiEventKeys::kCurrentChanged),
    KW_UI_EVENT_BARE(kUiListCleared, kKeys),
    KW_UI_EVENT(kUiRowDoubleClicked, kItem, UiEventKeys::kRow),
    KW_UI_EVENT(kUiClickOutsideRows, kItem, UiEventKeys::kUuid),
    KW_UI_EVENT(kUiMoreButtonClicked, kKeys, UiEventKeys::kDescEnd),
    KW_UI_EVENT(kUiStatusIconClicked, kItem, UiEventKeys::kRow),
    KW_UI_EVENT(kUiEnterOnRow, kItem, UiEventKeys::kRow),
    KW_UI_EVENT_BARE(kUiItemRequestKind5, kItem),
    KW_UI_EVENT_BARE(kUiItemRequestKind1, kItem),
    KW_UI_EVENT_BARE(kUiItemRequestKind2, kItem),
    KW_UI_EVENT_BARE(kUiItemRequestKind3, kItem),
    KW_UI_EVENT(kUiReloadList, kKeys, UiEventKeys::kReload),
    KW_UI_EVENT(kUiCategoryChanged, kKeys, UiEventKeys::kCategory),
    KW_UI_EVENT(kUiFilterChanged, kKeys, UiEventKeys::kFilter),
    KW_UI_EVENT_BARE(kUiNewItemClicked, kKeys),
    KW_UI_EVENT_BARE(kUiSyncClicked, kKeys),
    KW_UI_EVENT(kUiRedoFailedUpload, kKeys, UiEventKeys::kRedo),
    KW_UI_EVENT_BARE(kUiMainWndCreated, kKeys),
    KW_UI_EVENT(kUiShowContent, kItem, UiEventKeys::kShowContent),
    KW_UI_EVENT(kUiCreateNote, kKeys, UiEventKeys::kCreateNote),
    KW_UI_EVENT(kUiSyncAllDrafts, kKeys, UiEventKeys::kSyncAll),
    KW_UI_EVENT_BARE(kUiEditorRequest, kSender),
    KW_UI_EVENT(kUiSearchKeyword, kKeys, UiEventKeys::kSearch),
    KW_UI_EVENT_BARE(kUiFolderReloadFinished, kKeys),
    KW_UI_EVENT(kUiFolderCreated, kKeys, UiEventKeys::kFolder),
    KW_UI_EVENT(kUiItemsMoved, kKeys, UiEventKeys::kMovements),
    KW_UI_EVENT(kUiMoveResult, kKeys, UiEventKeys::kMoveResult),
    KW_UI_EVENT_BARE(kUiListElementEvent, kKeys),
    KW_UI_EVENT(kUiListScrolledToEnd, kKeys, UiEventKeys::kDescEnd),
    KW_UI_EVENT(kUiServerSearchLoaded, kKeys, UiEventKeys::kServerPage),
    KW_UI_EVENT(kUiLocalSearchLoaded, kKeys, UiEventKeys::kLocalPage),
    KW_UI_EVENT(kUiServerListLoaded, kKeys, UiEventKeys::kServerPage),
    KW_UI_EVENT(kUiLocalListLoaded, kKeys, UiEventKeys::kLocalPage),
    KW_UI_EVENT(kUiShowFolderGuide, kKeys, UiEventKeys::kFolderGuide),
    KW_UI_EVENT(kUiGroupChanged, kKeys, UiEventKeys::kGroup),
};

#undef KW_UI_EVENT
#undef KW_UI_EVENT_BARE

// The vocabulary of an event, or null for an id outside the window's events.
constexpr const KWUiEventVocabulary* KWUiEventVocabularyOf(DWORD id) {
  return id >= kUiFirstEvent && id <= kUiLastEvent ? &kUiEventVocabulary[id - kUiFirstEvent] : nullptr;
}

// The kind a key of the event holds; KWDataKind::None when the event has no such key.
constexpr KWDataKind KWUiEventKeyKind(DWORD id, const char* key) {
  const KWUiEventVocabulary* v = KWUiEventVocabularyOf(id);
  for (size_t i = 0; v && i < v->count; ++i) {
    const char* a = v->keys[i].name;
    const char* b = key;
    while (*a && *a == *b) ++a, ++b;
    if (*a == *b) return v->keys[i].kind;
  }
  return KWDataKind::None;
}

constexpr bool KWUiEventVocabularyInOrder() {
  constexpr size_t n = sizeof(kUiEventVocabulary) / sizeof(kUiEventVocabulary[0]);
  if (n != kUiLastEvent - kUiFirstEvent + 1) return false;
  for (size_t i = 0; i < n; ++i)
    if (kUiEventVocabulary[i].id != kUiFirstEvent + i) return false;
  return true;
}
static_assert(KWUiEventVocabularyInOrder(), "one vocabulary entry per event, in id order");
