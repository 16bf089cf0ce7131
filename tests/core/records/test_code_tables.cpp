/*
 * Checks the lookups that translate between server, item, chat, browser and clip codes, and the
 * two that convert group numbers. The table tests walk a local array of inputs with expected codes
 * and stream the input into the failure message, so a broken row names itself. Input outside a
 * table gives 0, while the group lookups hand back the number they were given.
 */
#include <gtest/gtest.h>

#include "client/granite/KWContact.h"
#include "core/records/CodeTables.h"
#include "testing/client/KWClientFixture.h"

namespace {

TEST(CodeTablesTest, ServerAndItemTypesMapBothWays) {
  struct Case {
    DWORD server;
    DWORD item;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 6}, {6, 4}, {7, 8}, {8, 5}, {9, 7}};
  for (const Case& c : cases) EXPECT_EQ(c.item, ServerTypeToItemType(c.server)) << c.server;
  // Gaps and values beyond the table must read as 0, not as a neighbouring type.
  for (DWORD server : {0u, 5u, 10u, 0xFFFFFFFFu}) EXPECT_EQ(0u, ServerTypeToItemType(server)) << server;

  struct Back {
    DWORD item;
    DWORD server;
  } back[] = {{1, 1}, {2, 2}, {3, 3}, {4, 6}, {5, 8},          {6, 4},
              {8, 7}, {0, 0}, {7, 0}, {9, 0}, {0xFFFFFFFFu, 0}};
  for (const Back& b : back) EXPECT_EQ(b.server, ItemTypeToServerType(b.item)) << b.item;

  // Item type 7 is left out because it does not come back: server type 9 maps to 7, but 7 maps to
  // 0.
  for (DWORD item : {1u, 2u, 3u, 4u, 5u, 6u, 8u})
    EXPECT_EQ(item, ServerTypeToItemType(ItemTypeToServerType(item)));
}

TEST(CodeTablesTest, ChatTypesByNameAndByFrameType) {
  EXPECT_EQ(1u, ChatTypeFromName(u"buddy"));
  EXPECT_EQ(2u, ChatTypeFromName(u"group"));
  EXPECT_EQ(3u, ChatTypeFromName(u"discuss"));
  // Names match by exact case, so the capital letter alone makes this one unknown.
  EXPECT_EQ(0u, ChatTypeFromName(u"Group"));
  EXPECT_EQ(0u, ChatTypeFromName(u""));

  struct Case {
    int frame;
    DWORD chat;
  } cases[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 1}, {3, 3}, {4, 0}, {-2, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.chat, ChatFrameTypeToChatType(c.frame)) << c.frame;
}

TEST(CodeTablesTest, BrowserAndClipCodesAreExactNames) {
  struct Case {
    const char16_t* name;
    DWORD code;
  } browsers[] = {
      {u"chrome", 1},      {u"lieBao", 3},  {u"360ee", 2},  {u"360se", 2},   {u"otherChrome", 13},
      {u"VelaBrowser", 4}, {u"IE7", 5},     {u"IE8", 6},    {u"IE9", 7},     {u"IE10", 10},
      {u"IE11", 11},       {u"Sougou", 12}, {u"Chrome", 0}, {u"firefox", 0}, {u"", 0},
  };
  for (const Case& c : browsers)
    EXPECT_EQ(c.code, BrowserCodeFromName(c.name)) << CKWStringW(c.name).ToUtf8();

  Case clips[] = {{u"Article", 1}, {u"fullPage", 2}, {u"Image", 3},
                  {u"Select", 4},  {u"article", 0},  {u"", 0}};
  for (const Case& c : clips) EXPECT_EQ(c.code, ClipKindFromName(c.name)) << CKWStringW(c.name).ToUtf8();
}

using GroupIdTest = KWClientFixture;

TEST_F(GroupIdTest, GroupCodesAndUinsFallBackToTheirInput) {
  // The uin comes first and the code second, so code 7001 leads to 5001 and back. 7777 and 8888
  // are never added and show the fallback.
  Util::Group::Directory::AddGroup(5001, 7001, u"team");
  EXPECT_EQ(5001u, GroupUinFromCode(7001));
  EXPECT_EQ(7001u, GroupCodeOrUin(5001));
  EXPECT_EQ(7777u, GroupUinFromCode(7777));
  EXPECT_EQ(8888u, GroupCodeOrUin(8888));
  Util::Group::Directory::Clear();
}

}  // namespace
