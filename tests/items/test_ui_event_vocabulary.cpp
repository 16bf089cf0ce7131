// The window's event vocabulary: each event's keys with their kinds, found by id.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "items/base/UiEventIds.h"

namespace {

// Walks the whole id range and then tries the ids on either side of it, 0 and 40, which must give
// null and not a neighbouring entry.
TEST(UiEventVocabularyTest, EveryEventFromOneTo39HasItsEntryAndNoOtherIdHasOne) {
  for (DWORD id = kUiFirstEvent; id <= kUiLastEvent; ++id) {
    const KWUiEventVocabulary* v = KWUiEventVocabularyOf(id);
    ASSERT_NE(nullptr, v) << id;
    EXPECT_EQ(id, v->id);
    // This holds both ways: an event without keys has a null key pointer, and an event with keys
    // never has one.
    EXPECT_EQ(v->count == 0, v->keys == nullptr) << id;
    std::set<std::string> names;
    for (size_t i = 0; i < v->count; ++i) {
      // insert reports false in second when the name is already there, so a key listed twice for
      // one event fails here.
      EXPECT_TRUE(names.insert(v->keys[i].name).second) << id << " lists " << v->keys[i].name << " twice";
      EXPECT_NE(KWDataKind::None, v->keys[i].kind) << id;
    }
  }
  EXPECT_EQ(nullptr, KWUiEventVocabularyOf(0));
  EXPECT_EQ(nullptr, KWUiEventVocabularyOf(40));
}

// The lookup takes the event id and the key together, so the same key can be known to one event
// and unknown to another. None is the answer for an unknown key as well as for an unknown event
// such as 99.
TEST(UiEventVocabularyTest, KeysReadWithTheKindTheirEventGivesThem) {
  struct Case {
    DWORD id;
    const char* key;
    KWDataKind kind;
  } cases[] = {
      {kUiRowClickedBefore, "dwItemID", KWDataKind::DWord},
      {kUiRowClickedBefore, "bMultiSel", KWDataKind::Bool},
      {kUiRowClickedAfter, "uuidId", KWDataKind::String},
      {kUiCurrentItemChanged, "dwNewItemID", KWDataKind::DWord},
      {kUiReloadList, "bFetchSrvDat", KWDataKind::Bool},
      {kUiCategoryChanged, "infItem", KWDataKind::Interface},
      {kUiFilterChanged, "filterData", KWDataKind::Data},
      {kUiShowContent, "iMsgPack", KWDataKind::Interface},
      {kUiShowContent, "strHtml", KWDataKind::String},
      {kUiItemsMoved, "arrMovement", KWDataKind::Array},
      {kUiMoveResult, "arrMoveSucItemIDs", KWDataKind::Array},
      {kUiServerListLoaded, "bAsc", KWDataKind::Bool},
      {kUiLocalListLoaded, "dwBit", KWDataKind::DWord},
      {kUiShowFolderGuide, "nLeft", KWDataKind::Int},
      {kUiShowFolderGuide, "nBottom", KWDataKind::Int},
      {kUiShowFolderGuide, "rect", KWDataKind::None},
      {kUiGroupChanged, "dwNewGroupID", KWDataKind::DWord},
      // Keys an event does not carry, and prefixes of real keys.
      {kUiListCleared, "dwItemID", KWDataKind::None},
      {kUiLocalListLoaded, "bAsc", KWDataKind::None},
      {kUiRowClickedBefore, "dwItem", KWDataKind::None},
      {kUiRowClickedBefore, "dwItemIDs", KWDataKind::None},
      {99, "dwItemID", KWDataKind::None},
  };
  // Names are compared whole: "dwItem" is shorter and "dwItemIDs" longer than the real "dwItemID",
  // and both must give None.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.key);
    EXPECT_EQ(c.kind, KWUiEventKeyKind(c.id, c.key));
  }
}

TEST(UiEventVocabularyTest, TreesThatAreNotKeyListsSaySoAndListNoKeys) {
  for (DWORD id : {kUiDeleteSelected, kUiEditorRequest}) {
    EXPECT_EQ(KWUiEventTree::kSender, KWUiEventVocabularyOf(id)->tree) << id;
    EXPECT_EQ(0u, KWUiEventVocabularyOf(id)->count) << id;
  }
  // The loop relies on these ids being consecutive, with kind 5 first and kind 3 last. In the
  // opposite order it would run no round at all and check nothing.
  for (DWORD id = kUiItemRequestKind5; id <= kUiItemRequestKind3; ++id)
    EXPECT_EQ(KWUiEventTree::kItem, KWUiEventVocabularyOf(id)->tree) << id;
  // This event is an item tree but has keys too, as the cases above show, so only its tree is
  // checked and not its count.
  EXPECT_EQ(KWUiEventTree::kItem, KWUiEventVocabularyOf(kUiShowContent)->tree);
}

}  // namespace
