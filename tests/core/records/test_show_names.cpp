/*
 * Checks which name is shown for an author, a message source and a chat. The fixture fills the
 * shared contact and group directories with known people, one group and one discussion, and the
 * tests look names up by chat type and number. Different names for the same person in each place
 * reveal which directory answered.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/granite/KWContact.h"
#include "core/records/ItemRecord.h"
#include "core/records/ShowNames.h"
#include "testing/client/KWClientFixture.h"

namespace {

// The group has two different numbers. Members are registered under the first, while the lookups
// below pass the second, so the code under test has to get from one to the other.
constexpr DWORD kGroupUin = 5001;
constexpr DWORD kGroupCode = 7001;
constexpr DWORD kDiscussId = 9001;
constexpr DWORD kFriend = 20002;
constexpr DWORD kStranger = 30003;
constexpr DWORD kAnonymous = ItemRecord::kAnonymousAuthorUin;

class ShowNamesTest : public KWClientFixture {
 protected:
  // The base fixture goes first because client() is used at the end of this setup.
  void SetUp() override {
    KWClientFixture::SetUp();
    namespace C = Util::Contact::Directory;
    namespace G = Util::Group::Directory;
    C::SetPublicName(KWTestClient::kSelfUin, u"me");
    C::SetPublicName(kFriend, u"friend");
    C::SetPublicName(kStranger, u"stranger");
    G::AddGroup(kGroupUin, kGroupCode, u"team");
    G::SetGroupMember(kGroupUin, kFriend, u"friend in team");
    // The anonymous number is given a member name on purpose, so the test can show that the
    // anonymous text wins over a successful member lookup.
    G::SetGroupMember(kGroupUin, kAnonymous, u"known anonymous");
    G::AddDiscuss(kDiscussId, u"talk");
    G::SetDiscussMember(kDiscussId, kFriend, u"friend in talk");
    client().SetText(u"Trovary_Anonymity", u"anonymous");
  }
  // The directories are shared by all tests in the process, so names left here could change the
  // result of a later one.
  void TearDown() override {
    Util::Contact::Directory::Clear();
    Util::Group::Directory::Clear();
    KWClientFixture::TearDown();
  }
};

// A group or discussion member is looked up in that chat first, then by public name: kStranger is
// in neither, so both rows give "stranger". The anonymous text applies to chat type 2 only; in
// type 1 the same number is an ordinary person without a name and gives an empty string.
TEST_F(ShowNamesTest, AuthorLineByChatType) {
  struct Case {
    const char* what;
    int chatType;
    DWORD id;
    DWORD author;
    const char* shown;
  } cases[] = {
      {"self wins in a group", 2, kGroupCode, KWTestClient::kSelfUin, "me"},
      {"one-to-one", 1, 0, kFriend, "friend"},
      {"group member by code", 2, kGroupCode, kFriend, "friend in team"},
      {"group anonymous, even when known", 2, kGroupCode, kAnonymous, "anonymous"},
      {"group member unknown falls back", 2, kGroupCode, kStranger, "stranger"},
      {"discussion member", 3, kDiscussId, kFriend, "friend in talk"},
      {"discussion member unknown falls back", 3, kDiscussId, kStranger, "stranger"},
      {"anonymous outside groups is a person", 1, 0, kAnonymous, ""},
      {"other chat type", 0, kGroupCode, kFriend, ""},
      {"no chat", -1, 0, kFriend, ""},
  };
  for (const Case& c : cases) {
    // Old text in the output proves that the rows without a name clear it.
    CKWStringW name(u"stale");
    GetAuthorShowName(name, c.chatType, c.id, c.author);
    EXPECT_EQ(c.shown, name.ToUtf8()) << c.what;
  }
}

// Fixes the order of the checks: the user's own number is compared before the anonymous rule, even
// in a group.
TEST_F(ShowNamesTest, OwnNumberWinsOverTheAnonymousRule) {
  Util::Contact::SetSelfUin(kAnonymous);
  Util::Contact::Directory::SetPublicName(kAnonymous, u"me as 80000000");
  CKWStringW name;
  GetAuthorShowName(name, 2, kGroupCode, kAnonymous);
  EXPECT_EQ("me as 80000000", name.ToUtf8());
}

// A source of type 1 is named by uin and types 2 and 3 by id, whereas a chat of type 1 takes the
// person's number in id. Type 4 also differs: fixed text for a source, empty for a chat.
TEST_F(ShowNamesTest, SourceAndChatNames) {
  struct Case {
    DWORD type;
    DWORD id;
    DWORD uin;
    const char* source;
  } sources[] = {
      {1, 0, kFriend, "friend"}, {2, kGroupCode, 0, "team"}, {3, kDiscussId, 0, "talk"},
      {4, 0, 0, "EMAIL"},        {5, 0, 0, "PHONE"},         {6, kGroupCode, kFriend, ""},
  };
  for (const Case& c : sources) {
    CKWStringW name(u"stale");
    GetSourceShowName(name, c.type, c.id, c.uin);
    EXPECT_EQ(c.source, name.ToUtf8()) << c.type;
  }

  struct Chat {
    int type;
    DWORD id;
    const char* name;
  } chats[] = {{1, kFriend, "friend"}, {2, kGroupCode, "team"}, {3, kDiscussId, "talk"}, {4, kFriend, ""}};
  for (const Chat& c : chats) {
    CKWStringW name(u"stale");
    GetChatName(name, c.type, c.id);
    EXPECT_EQ(c.name, name.ToUtf8()) << c.type;
  }
}

}  // namespace
