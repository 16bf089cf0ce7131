/*
 * Checks which item records pass the folder, type and keyword filters of the item list. Tests
 * build records with the chained Item builder and pass them to the match functions one at a time,
 * or collect them in an array for FilterItems and compare labels or tree pointers of what comes
 * back. ItemMatchFilter asks about the folder, then the type bits, then the keyword, and a record
 * must pass all three; ItemMatchListFilter lets the user's own notes through regardless. The
 * fixture supplies a contact name and the display texts that searches can hit, and tests that need
 * known folders register its folder object in the module context.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/granite/IKWMsgPack.h"
#include "client/granite/KWContact.h"
#include "core/base/KWModuleContext.h"
#include "core/text/GZipText.h"
#include "core/records/ItemFilterBits.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemSearch.h"
#include "testing/client/KWClientFixture.h"

namespace {

constexpr DWORD kSearch = ItemFilter::kKeywordSearch;
// As a folder id this accepts items from every folder.
constexpr DWORD kAll = 0xFFFFFFFFu;
constexpr DWORD kFriend = 20002;
// An extra key written only by these tests, so that a filtered array can be compared by readable
// names.
constexpr char kLabel[] = "testLabel";

// Builds item records by dotted paths ("Content.srcFileInfo.name"), making sub-trees as needed.
class Item {
 public:
  // Starts from an ordinary client item of the chat category. Cases change the source or category
  // by writing the same keys again through DW.
  explicit Item(DWORD type) {
    Util::Data::CreateKWData(&tree_);
    tree_->SetDWord(ItemKey::dwItemType, type);
    tree_->SetDWord(ItemKey::dwBid, ItemRecord::kBidClient);
    tree_->SetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
  }
  // Leaf fills the key while it walks the path. This relies on the C++17 rule that the expression
  // before the call is evaluated ahead of the arguments, so key.c_str() already sees the last part
  // of the path. The other setters work the same way.
  Item& Str(const std::string& path, const char16_t* value) {
    std::string key;
    Leaf(path, &key)->SetString(key.c_str(), value);
    return *this;
  }
  Item& DW(const std::string& path, DWORD value) {
    std::string key;
    Leaf(path, &key)->SetDWord(key.c_str(), value);
    return *this;
  }
  Item& Flag(const std::string& path, bool value) {
    std::string key;
    Leaf(path, &key)->SetBool(key.c_str(), value);
    return *this;
  }
  // Makes an empty sub-tree for cases where its mere presence matters, such as a Drafts tree that
  // hides the summary.
  Item& Tree(const std::string& path) {
    std::string key;
    CKWComPtr<IKWData> sub;
    Leaf(path, &key)->GetOrCreateData(key.c_str(), &sub);
    return *this;
  }
  // An array of `count` empty entries.
  Item& Entries(const std::string& path, int count) {
    std::string key;
    CKWComPtr<IKWArray> array;
    Leaf(path, &key)->GetOrCreateArray(key.c_str(), &array);
    for (int i = 0; i < count; ++i) {
      CKWComPtr<IKWData> entry;
      array->AddNewData(&entry);
    }
    return *this;
  }
  Item& Unknown(const std::string& path, IUnknown* object) {
    std::string key;
    Leaf(path, &key)->SetInterface(key.c_str(), object);
    return *this;
  }
  Item& Label(const char* label) {
    tree_->SetString(kLabel, CKWStringW::FromUtf8(label));
    return *this;
  }
  IKWData* get() const { return tree_; }
  operator IKWData*() const { return tree_; }

 private:
  // Walks all parts but the last, creating trees on the way, and leaves the last part in `key`.
  // For "Content.srcFileInfo.name" the dots at 7 and 19 give the trees Content and srcFileInfo,
  // and the key is "name". A path without a dot stays at the root.
  IKWData* Leaf(const std::string& path, std::string* key) {
    CKWComPtr<IKWData> node = tree_;
    size_t start = 0;
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
      CKWComPtr<IKWData> next;
      node->GetOrCreateData(path.substr(start, dot - start).c_str(), &next);
      node = next;
      start = dot + 1;
    }
    *key = path.substr(start);
    // The member keeps a reference to the tree whose raw pointer is returned, since `node` lets go
    // of its own on return. The pointer is meant for immediate use: the next call replaces the
    // member.
    leaf_ = node;
    return leaf_;
  }

  CKWComPtr<IKWData> tree_;
  CKWComPtr<IKWData> leaf_;
};

CKWStringW Zipped(const char16_t* html) {
  CKWStringW text(html);
  // Works in place, turning the HTML into its zipped form; the matching bIsZip flag has to be set
  // by the case itself.
  ZipHtmlText(text);
  return text;
}

// The element is created inside the pack and filled afterwards through the interface pointer that
// AddElement hands out.
CKWComPtr<IKWMsgPack> PackOfText(const char16_t* text) {
  CKWComPtr<IKWMsgPack> pack;
  Util::Msg::CreateMsgPack(&pack);
  CKWComPtr<IKWMsgTextElement> element;
  pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&element));
  element->SetText(text);
  return pack;
}

// Returns a set, so order and repeated labels are not compared. A null array gives an empty set.
std::set<std::string> LabelsOf(IKWArray* array) {
  std::set<std::string> labels;
  for (size_t i = 0; array && i < array->GetCount(); ++i) {
    CKWComPtr<IKWData> item;
    array->GetData(i, &item);
    labels.insert(item->GetString(kLabel).ToUtf8());
  }
  return labels;
}

// A store stand-in that knows folders 3 and 4.
struct KnowsFolders3And4 final : IKWKnownFolders {
  BOOL IsKnownFolder(DWORD folderId) override { return folderId == 3 || folderId == 4; }
};

class ItemSearchTest : public KWClientFixture {
 protected:
  // These texts are searched as if they belonged to the item, so each gets a distinct word: "memo"
  // can only come from the voice clip text, and "plaza" only from the social-space text.
  void SetUp() override {
    KWClientFixture::SetUp();
    Util::Contact::Directory::SetPublicName(kFriend, u"Alice Wong");
    client().SetText(u"Trovary_Search_Note", u"voice memo");
    client().SetText(u"Trovary_Search_Location", u"place");
    client().SetText(u"Trovary_Search_Plaza", u"plaza");
  }
  void TearDown() override {
    // The context is given a pointer to a member of this fixture, so it must be withdrawn before
    // the fixture is destroyed. This runs for every test, including those that never registered
    // it.
    CKWModuleContext::Withdraw<IKWKnownFolders>(&folders_);
    Util::Contact::Directory::Clear();
    KWClientFixture::TearDown();
  }
  KnowsFolders3And4 folders_;
};

// The values index the function table in the keyword test, so both must keep the same order.
enum Group { kNone, kAuthor, kSource, kTitles, kBody };

struct FieldCase {
  const char* what;
  // A function and not a finished item, so each case gets a fresh tree when its turn comes.
  std::function<Item()> make;
  const char16_t* keyword;
  Group group;  // the text group that finds the item first
};

// Each row puts text in one or two places and names the group that should find it. The kNone rows
// matter as much as the others: they fix which text is not searched and which source hides
// another.
TEST_F(ItemSearchTest, KeywordFindsEachSearchedTextAndNothingElse) {
  const std::vector<FieldCase> cases = {
      // Author.
      {"author's shown name", [] { return Item(ItemType_Pic).DW("dwAuthorUin", kFriend).DW("nChatType", 1); },
       u"alice", kAuthor},
      {"author's number text when no name is shown",
       [] { return Item(ItemType_Pic).Str("strAuthorUin", u"Bob Stone").DW("nChatType", 1); }, u"stone",
       kAuthor},
      {"shown name wins over the number text",
       [] {
         // The friend has the registered name "Alice Wong", so the stored "Bob" is not consulted.
         // Without a registered name it would be, as the row before shows.
         return Item(ItemType_Pic).DW("dwAuthorUin", kFriend).DW("nChatType", 1).Str("strAuthorUin", u"Bob");
       },
       u"bob", kNone},
      // Source.
      {"source line", [] { return Item(ItemType_Pic).Str("strAuthorUin", u"x").Str("strSrc", u"Team Room"); },
       u"room", kSource},
      {"link publisher", [] { return Item(ItemType_Link).Str("Summary.strPublisher", u"Daily News"); },
       u"daily", kSource},
      {"note publisher", [] { return Item(ItemType_RichText).Str("Summary.strPublisher", u"Blog Press"); },
       u"press", kSource},
      {"social-space note by the plaza text",
       [] { return Item(ItemType_RichText).DW("dwBid", 2).Tree("Summary"); }, u"plaza", kSource},
      {"social-space note not by its publisher",
       [] { return Item(ItemType_RichText).DW("dwBid", 2).Str("Summary.strPublisher", u"Blog Press"); },
       u"press", kNone},
      {"location by the location text", [] { return Item(ItemType_Location).Tree("Summary"); }, u"place",
       kSource},
      {"location text needs a summary", [] { return Item(ItemType_Location); }, u"place", kNone},
      {"text publisher is not searched",
       [] { return Item(ItemType_Text).Str("Summary.strPublisher", u"Pub"); }, u"pub", kNone},
      // Titles and names.
      {"text abstract", [] { return Item(ItemType_Text).Str("Summary.strAbstract", u"buy milk"); }, u"milk",
       kTitles},
      {"link title", [] { return Item(ItemType_Link).Str("Summary.strTitle", u"Great Recipes"); }, u"recipes",
       kTitles},
      {"link abstract", [] { return Item(ItemType_Link).Str("Summary.strAbstract", u"soup of the day"); },
       u"soup", kTitles},
      {"file name of the chat's record",
       [] {
         // Both names are present, and the one from srcFileInfo is the one searched.
         return Item(ItemType_File)
             .Str("Content.srcFileInfo.name", u"report.pdf")
             .Str("Content.FileInfo.name", u"server.doc");
       },
       u"report", kTitles},
      {"server's file name hidden by the chat's record",
       [] {
         // The same record searched for its other name. A search that looked through both would
         // wrongly find it.
         return Item(ItemType_File)
             .Str("Content.srcFileInfo.name", u"report.pdf")
             .Str("Content.FileInfo.name", u"server.doc");
       },
       u"server", kNone},
      {"server's file name without a chat record",
       [] { return Item(ItemType_File).Str("Content.FileInfo.name", u"server.doc"); }, u"server", kTitles},
      {"draft title", [] { return Item(ItemType_RichText).Str("Drafts.strTitle", u"Trip plan"); }, u"trip",
       kTitles},
      {"draft text", [] { return Item(ItemType_RichText).Str("Drafts.strText", u"pack boots"); }, u"boots",
       kTitles},
      {"summary title hidden by a draft",
       [] { return Item(ItemType_RichText).Tree("Drafts").Str("Summary.strTitle", u"Old title"); }, u"old",
       kNone},
      {"note title", [] { return Item(ItemType_RichText).Str("Summary.strTitle", u"Garden"); }, u"garden",
       kTitles},
      {"note subtitle", [] { return Item(ItemType_RichText).Str("Summary.strSubTitle", u"Roses"); }, u"roses",
       kTitles},
      {"note abstract", [] { return Item(ItemType_RichText).Str("Summary.strAbstract", u"tulips"); },
       u"tulip", kTitles},
      {"voice clip by the note text", [] { return Item(ItemType_Audio); }, u"memo", kTitles},
      {"voice clip note", [] { return Item(ItemType_Audio).Str("Content.strNote", u"call back"); }, u"back",
       kTitles},
      {"voice clip speech-to-text",
       [] { return Item(ItemType_Audio).Str("Content.strSTT", u"see you at noon"); }, u"noon", kTitles},
      {"high-quality audio speech-to-text",
       [] { return Item(ItemType_HQAudio).Str("Content.strSTT", u"lecture one"); }, u"lecture", kTitles},
      {"place name", [] { return Item(ItemType_Location).Str("Content.strPathAbs", u"Central Park"); },
       u"central", kTitles},
      {"address", [] { return Item(ItemType_Location).Str("Content.strPathDetail", u"5th Avenue"); },
       u"avenue", kTitles},
      {"location note", [] { return Item(ItemType_Location).Str("Content.strNote", u"meet here"); }, u"meet",
       kTitles},
      {"picture has no titles", [] { return Item(ItemType_Pic).Str("Summary.strAbstract", u"sunset"); },
       u"sunset", kNone},
      {"unknown type has no titles", [] { return Item(12).Str("Summary.strAbstract", u"sunset"); }, u"sunset",
       kNone},
      // Body.
      {"text content", [] { return Item(ItemType_Text).Str("Content.strContent", u"the whole message"); },
       u"whole", kBody},
      {"draft HTML as plain text",
       [] { return Item(ItemType_RichText).Str("Drafts.strHtml", u"<p>fresh <b>bread</b></p>"); },
       u"fresh bread", kBody},
      {"draft HTML tags are not text",
       [] { return Item(ItemType_RichText).Str("Drafts.strHtml", u"<span>bread</span>"); }, u"span", kNone},
      {"zipped draft HTML",
       [] {
         // Text and flag go together: the flag tells the search to unzip before it strips the
         // tags, and "zipped words" is then found as plain text.
         return Item(ItemType_RichText)
             .Str("Drafts.strHtml", Zipped(u"<p>zipped words</p>"))
             .Flag("Drafts.bIsZip", true);
       },
       u"zipped words", kBody},
      {"uploaded HTML hidden by a draft",
       [] {
         // The uploaded HTML would match on its own, since it is marked as HTML. The draft makes
         // it out of date, so only the draft's text is searched.
         return Item(ItemType_RichText)
             .Str("Drafts.strHtml", u"<p>new</p>")
             .Flag("Content.bIsHtml", true)
             .Str("Content.strHtml", u"<p>ancient</p>");
       },
       u"ancient", kNone},
      {"uploaded HTML",
       [] {
         // The bIsHtml flag is required here; a later row has the same word without it and is not
         // found.
         return Item(ItemType_RichText).Flag("Content.bIsHtml", true).Str("Content.strHtml", u"<i>olive</i>");
       },
       u"olive", kBody},
      {"zipped uploaded HTML",
       [] {
         // The entity is dropped, not turned into a space, so the searched text is "lemontree".
         // Unzipping has to happen before this step.
         return Item(ItemType_RichText)
             .Flag("Content.bIsHtml", true)
             .Flag("Content.bIsZip", true)
             .Str("Content.strHtml", Zipped(u"<div>lemon&nbsp;tree</div>"));
       },
       u"lemontree", kBody},
      {"uploaded text not marked as HTML",
       [] { return Item(ItemType_RichText).Str("Content.strHtml", u"olive"); }, u"olive", kNone},
      {"message pack text",
       [] { return Item(ItemType_RichText).Unknown("Content.iMsgPack", PackOfText(u"chat words")); }, u"chat",
       kBody},
      {"message pack hides the HTML",
       [] {
         // A message pack takes precedence, so the HTML is ignored although it is marked and
         // contains the keyword.
         return Item(ItemType_RichText)
             .Unknown("Content.iMsgPack", PackOfText(u"chat words"))
             .Flag("Content.bIsHtml", true)
             .Str("Content.strHtml", u"olive");
       },
       u"olive", kNone},
      {"link content is no body", [] { return Item(ItemType_Link).Str("Content.strBrief", u"brief words"); },
       u"brief", kNone},
  };
  // Indexed by Group, with a null entry for kNone. These functions take the keyword first and the
  // item second, the reverse of ItemMatchKeyword.
  BOOL (*groups[])
  (const CKWStringW&, IKWData*) = {nullptr, MatchItemAuthor, MatchItemSource, MatchItemContentTexts,
                                   MatchItemBody};
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    Item item = c.make();
    // With only the search bit set no type is selected, so both entry points must give the same
    // answer as the keyword alone.
    EXPECT_EQ(c.group != kNone, ItemMatchKeyword(item, kSearch, c.keyword));
    EXPECT_EQ(c.group != kNone, ItemMatchTypeAndKeyword(item, kSearch, c.keyword));
    // Guards the call below, because the kNone entry is null.
    if (c.group != kNone) {
      EXPECT_TRUE(groups[c.group](c.keyword, item));
    }
  }
}

// Case is ignored on both sides and beyond ASCII: the last keyword differs from the Cyrillic
// abstract in the case of its first three letters. Contact names follow the same rule.
TEST_F(ItemSearchTest, KeywordIgnoresLetterCase) {
  Item note = Item(ItemType_RichText)
                  .Str("Summary.strTitle", u"Weekly Sync")
                  .Str("Summary.strAbstract", u"\u041F\u0440\u0438\u0432\u0435\u0442");
  Item friendPic = Item(ItemType_Pic).DW("dwAuthorUin", kFriend).DW("nChatType", 1);
  for (const char16_t* keyword : {u"weekly", u"WEEKLY", u"wEeKlY", u"\u043F\u0420\u0418\u0432\u0435\u0442"}) {
    SCOPED_TRACE(CKWStringW(keyword).ToUtf8());
    EXPECT_TRUE(ItemMatchKeyword(note, kSearch, keyword));
  }
  EXPECT_TRUE(ItemMatchKeyword(friendPic, kSearch, u"ALICE W"));
  EXPECT_TRUE(MatchItemAuthor(u"ALICE", friendPic));
}

TEST_F(ItemSearchTest, KeywordCountsOnlyWithTheSearchBitAndWhenNotEmpty) {
  Item text = Item(ItemType_Text).Str("Content.strContent", u"hello");
  // Without the search bit a keyword that matches nothing is ignored, and with the bit an empty
  // keyword passes everything. A null item fails even where both conditions would let any item
  // through.
  EXPECT_TRUE(ItemMatchKeyword(text, 0, u"absent"));
  EXPECT_TRUE(ItemMatchKeyword(text, ItemFilter::kKeywordSearch, u""));
  EXPECT_FALSE(ItemMatchKeyword(text, ItemFilter::kKeywordSearch, u"absent"));
  EXPECT_FALSE(ItemMatchKeyword(nullptr, 0, u""));
  EXPECT_FALSE(ItemMatchTypeAndKeyword(nullptr, 0, u""));
  EXPECT_FALSE(ItemMatchFilter(nullptr, kAll, 0, u""));
}

// One item of every category the window offers.
std::vector<Item> EveryKindOfItem() {
  // Items differ from the builder's defaults only in what their label says. Most rich text items
  // have an abstract and no pictures, so that picNote, with two pictures and no abstract, is the
  // single note the picture bit may pass. plazaText combines another source with category 3 on a
  // plain text item, to show which bits look at the type.
  return {
      Item(ItemType_Text).Label("text"),
      Item(ItemType_Link).Label("link"),
      Item(ItemType_Pic).Label("pic"),
      Item(ItemType_File).Label("file"),
      Item(ItemType_RichText).Str("Summary.strAbstract", u"words").Label("note"),
      Item(ItemType_RichText).Entries("Summary.PicInfos", 2).Label("picNote"),
      Item(ItemType_Audio).Label("voice"),
      Item(ItemType_HQAudio).Label("hqAudio"),
      Item(ItemType_Location).Label("location"),
      Item(ItemType_Unknown).Label("unknown"),
      Item(12).Label("type12"),
      Item(ItemType_RichText).DW("dwBid", 2).Str("Summary.strAbstract", u"x").Label("plaza"),
      Item(ItemType_RichText).DW("dwCategory", 3).Str("Summary.strAbstract", u"x").Label("cat3"),
      Item(ItemType_RichText).DW("dwCategory", 2).Str("Summary.strAbstract", u"x").Label("cat2"),
      Item(ItemType_RichText).DW("dwCategory", 5).Str("Summary.strAbstract", u"x").Label("cat5"),
      Item(ItemType_Text).DW("dwBid", 2).DW("dwCategory", 3).Label("plazaText"),
  };
}

// Set bits are alternatives: 0x44 passes what 0x4 or 0x40 passes. No type bit means no type
// filter, but 0x2000, which belongs to no category, counts as a filter and passes nothing. 0x200
// goes by the source and takes plazaText, while 0x400 leaves it out although its category is 3.
// The type bits overlap, so picNote passes both 0x40 and 0x100.
TEST_F(ItemSearchTest, TypeBitsSelectTheirCategories) {
  const std::set<std::string> every = {"text",  "link",    "pic",      "file",     "note",   "picNote",
                                       "voice", "hqAudio", "location", "unknown",  "type12", "plaza",
                                       "cat3",  "cat2",    "cat5",     "plazaText"};
  const std::set<std::string> richText = {"note", "picNote", "plaza", "cat3", "cat2", "cat5"};
  struct Case {
    DWORD bits;
    std::set<std::string> passing;
  } cases[] = {
      {0, every},
      {kSearch, every},
      {0x1, {"text", "plazaText"}},
      {0x2, {"pic"}},
      {0x4, {"voice", "hqAudio"}},
      {0x8, {"location"}},
      {0x10, {"link"}},
      {0x20, {"file"}},
      {0x40, richText},
      {0x80, {"unknown", "type12"}},
      {0x100, {"pic", "picNote"}},
      {0x200, {"plaza", "plazaText"}},
      {0x400, {"cat3"}},
      {0x800, {"cat2"}},
      {0x1000, {"cat5"}},
      {0x44, {"voice", "hqAudio", "note", "picNote", "plaza", "cat3", "cat2", "cat5"}},
      {0x201 | kSearch, {"text", "plaza", "plazaText"}},
      {0x2000, {}},
      {0x2000 | kSearch, {}},
  };
  CKWComPtr<IKWArray> items;
  Util::Data::CreateKWArray(&items);
  // The vector lasts only for this loop. The array goes on using the trees afterwards, so it has
  // to hold its own references to them.
  for (const Item& item : EveryKindOfItem()) items->AddData(item);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
    CKWComPtr<IKWArray> passed;
    ASSERT_EQ(S_OK, FilterItems(items, &passed, kAll, c.bits, u""));
    EXPECT_EQ(c.passing, LabelsOf(passed));
  }
}

// The same type bit and keyword are used twice. Only the search bit changes, and it takes the
// result from all six notes to none.
TEST_F(ItemSearchTest, TypeBitsIgnoreTheKeywordWhileSearchIsOff) {
  CKWComPtr<IKWArray> items;
  Util::Data::CreateKWArray(&items);
  for (const Item& item : EveryKindOfItem()) items->AddData(item);
  CKWComPtr<IKWArray> passed;
  ASSERT_EQ(S_OK, FilterItems(items, &passed, kAll, 0x40, u"matches nothing"));
  EXPECT_EQ((std::set<std::string>{"note", "picNote", "plaza", "cat3", "cat2", "cat5"}), LabelsOf(passed));
  ASSERT_EQ(S_OK, FilterItems(items, &passed, kAll, 0x40 | kSearch, u"matches nothing"));
  EXPECT_EQ(0u, passed->GetCount());
}

// A note passes as a picture when it has pictures and either no abstract or content type 3. If a
// Drafts tree exists its list is counted in place of the summary's: one draft picture passes with
// none in the summary, and an empty draft list fails with two there.
TEST_F(ItemSearchTest, PictureBitPassesNotesMadeOfPictures) {
  struct Case {
    const char* what;
    const char16_t* abstract;
    DWORD contentType;
    int summaryPics;
    int draftPics;  // -1: no Drafts
    bool passes;
  } cases[] = {
      {"no abstract, two pictures", u"", 0, 2, -1, true},
      {"no abstract, no pictures", u"", 0, 0, -1, false},
      {"abstract, sections of pictures", u"words", 3, 1, -1, true},
      {"abstract, other content type", u"words", 1, 2, -1, false},
      {"abstract, sections without pictures", u"words", 3, 0, -1, false},
      {"draft pictures count over the summary's", u"", 0, 0, 1, true},
      {"a draft without pictures hides the summary's", u"", 0, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Item note(ItemType_RichText);
    note.Str("Summary.strAbstract", c.abstract).DW("dwContentType", c.contentType);
    if (c.summaryPics) note.Entries("Summary.PicInfos", c.summaryPics);
    // Zero still creates the Drafts tree with an empty list, which is different from -1, where no
    // draft exists.
    if (c.draftPics >= 0) note.Entries("Drafts.allImgList", c.draftPics);
    EXPECT_EQ(c.passes, ItemMatchTypeAndKeyword(note, 0x100, u""));
    // The rich text bit goes by type alone, so it passes every row, whatever the picture bit
    // decides.
    EXPECT_TRUE(ItemMatchTypeAndKeyword(note, 0x40, u""));
  }
}

// Folder 0 collects items without a folder and those whose folder is not known, so the item in 99
// is listed there and the one in 3 is not. Any other id is compared directly, which is why 99
// still finds its item although the folder is unknown. Folder 4 is known but empty here.
TEST_F(ItemSearchTest, FolderTestByFolderId) {
  CKWModuleContext::Provide<IKWKnownFolders>(&folders_);
  Item unfolded = Item(ItemType_Text);
  Item inThree = Item(ItemType_Text).DW("dwFolderId", 3);
  Item inGone = Item(ItemType_Text).DW("dwFolderId", 99);
  struct Case {
    DWORD folder;
    bool unfolded, inThree, inGone;
  } cases[] = {
      {kAll, true, true, true}, {0, true, false, true},   {3, false, true, false},
      {4, false, false, false}, {99, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(c.unfolded, ItemMatchFilter(unfolded, c.folder, 0, u""));
    EXPECT_EQ(c.inThree, ItemMatchFilter(inThree, c.folder, 0, u""));
    EXPECT_EQ(c.inGone, ItemMatchFilter(inGone, c.folder, 0, u""));
  }
  // The folder test comes first, then types and keyword.
  EXPECT_FALSE(ItemMatchFilter(inThree, 3, 0x2, u""));
  EXPECT_FALSE(ItemMatchFilter(inThree, 3, kSearch, u"absent"));
}

// With nobody registered to answer for folders, folder 3 counts as unknown. The item then shows up
// under 0 and, by its own id, under 3 as well.
TEST_F(ItemSearchTest, WithoutAStoreNoFolderIsKnown) {
  Item inThree = Item(ItemType_Text).DW("dwFolderId", 3);
  EXPECT_TRUE(ItemMatchFilter(inThree, 0, 0, u""));
  EXPECT_TRUE(ItemMatchFilter(inThree, 3, 0, u""));
}

// The filter asks for folder 4, text items and the word "match". The first row misses all three
// and passes only because it is rich text of category 2; the next two rows have just one of those
// two properties and are filtered like any other item. The last row passes on its own merits and
// is not reported as a note.
TEST_F(ItemSearchTest, ListFilterAlwaysPassesTheUsersNotes) {
  CKWModuleContext::Provide<IKWKnownFolders>(&folders_);
  struct Case {
    const char* what;
    Item item;
    bool passes;
    bool isNote;
  } cases[] = {
      {"user's note outside every filter", Item(ItemType_RichText).DW("dwCategory", 2).DW("dwFolderId", 3),
       true, true},
      {"rich text of another category", Item(ItemType_RichText).DW("dwCategory", 3).DW("dwFolderId", 3),
       false, false},
      {"category 2 of another type", Item(ItemType_Text).DW("dwCategory", 2).DW("dwFolderId", 3), false,
       false},
      {"other item that fits", Item(ItemType_Text).DW("dwFolderId", 4).Str("Content.strContent", u"match"),
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as TRUE, so a FALSE proves that the output is written for items that are not notes
    // too.
    BOOL isNote = TRUE;
    EXPECT_EQ(c.passes, ItemMatchListFilter(c.item, 4, 0x1 | kSearch, u"match", &isNote));
    EXPECT_EQ(c.isNote, isNote);
  }
  BOOL isNote = TRUE;
  EXPECT_FALSE(ItemMatchListFilter(nullptr, kAll, 0, u"", &isNote));
  EXPECT_FALSE(isNote);
  // The note output is optional. The item has no folder and the wrong type for this filter, so it
  // passes as a note.
  EXPECT_TRUE(ItemMatchListFilter(Item(ItemType_RichText).DW("dwCategory", 2), 3, 0x1, u"", nullptr));
}

// Kept items stay in input order and are the same trees, not copies, so changes made through the
// result reach the original records.
TEST_F(ItemSearchTest, FilterItemsKeepsTheOrderAndTheTrees) {
  Item a = Item(ItemType_Text).Str("Content.strContent", u"apple pie");
  Item b = Item(ItemType_Pic);
  Item c = Item(ItemType_Text).Str("Content.strContent", u"apple tart");
  CKWComPtr<IKWArray> items;
  Util::Data::CreateKWArray(&items);
  items->AddData(a);
  // An entry that is not a tree is skipped without failing the call or ending the loop early.
  items->AddString(u"not an item");
  items->AddData(b);
  items->AddData(c);
  CKWComPtr<IKWArray> passed;
  ASSERT_EQ(S_OK, FilterItems(items, &passed, kAll, kSearch, u"APPLE"));
  ASSERT_EQ(2u, passed->GetCount());
  CKWComPtr<IKWData> first, second;
  passed->GetData(0, &first);
  passed->GetData(1, &second);
  EXPECT_EQ(a.get(), first.get());
  EXPECT_EQ(c.get(), second.get());

  // Finding nothing is still S_OK with an empty array, unlike having no input, which gives
  // S_FALSE.
  ASSERT_EQ(S_OK, FilterItems(items, &passed, kAll, kSearch, u"absent"));
  EXPECT_EQ(0u, passed->GetCount());
}

TEST_F(ItemSearchTest, FilterItemsLeavesTheOutArrayAloneWithoutInput) {
  CKWComPtr<IKWArray> empty, sentinel;
  Util::Data::CreateKWArray(&empty);
  Util::Data::CreateKWArray(&sentinel);
  // A plain pointer without ownership; `sentinel` keeps the reference. Its value can be compared
  // after each call to see whether the output was touched.
  IKWArray* out = sentinel;
  EXPECT_EQ(S_FALSE, FilterItems(nullptr, &out, kAll, 0, u""));
  EXPECT_EQ(sentinel.get(), out);
  EXPECT_EQ(S_FALSE, FilterItems(empty, &out, kAll, 0, u""));
  EXPECT_EQ(sentinel.get(), out);
  // The output pointer is checked ahead of the empty input, which would otherwise give S_FALSE.
  EXPECT_EQ(E_POINTER, FilterItems(empty, nullptr, kAll, 0, u""));
}

// Walks the table once, collecting the bits in `seen`. An overlap with earlier rows fails the
// first check and a row out of order the second. Each row lists one or two values.
TEST(ItemFilterBitsTest, TableCoversTheWindowsCategoriesOnceInOrder) {
  DWORD seen = 0;
  DWORD previous = 0;
  for (const ItemFilterBit& bit : ItemFilter::GetItemFilterBits()) {
    EXPECT_EQ(0u, seen & bit.dwBit);
    EXPECT_GT(bit.dwBit, previous);
    EXPECT_GE(bit.valueCount, 1u);
    EXPECT_LE(bit.valueCount, 2u);
    seen |= bit.dwBit;
    previous = bit.dwBit;
  }
  // Bits 0 to 12 are all covered, with none above them, which is why 0x2000 selects nothing in the
  // type test.
  EXPECT_EQ(0x1FFFu, seen);
  EXPECT_TRUE(ItemFilter::IsTypeFilterOff(0));
  // The search bit is not a type, so it neither turns the type filter on nor hides a type bit set
  // beside it.
  EXPECT_TRUE(ItemFilter::IsTypeFilterOff(ItemFilter::kKeywordSearch));
  EXPECT_FALSE(ItemFilter::IsTypeFilterOff(ItemFilter::kKeywordSearch | 0x1));
}

}  // namespace
