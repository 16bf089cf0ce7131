/*
 * Checks how an item record, kept as a key/value tree, is turned into the two trees that a list
 * row and an item view are built from. A test starts from the fixture's ready item, or from an
 * empty tree, and adds the Summary, Content or Drafts sub-trees its type needs. It then calls
 * TranslateSummary or TranslateContent with the type and the item and compares the output keys
 * with literals. The names and texts that appear in the output come from the name directory and
 * the client texts, which the fixture fills before each test. Several tests reuse one item and add
 * to it between calls, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/granite/KWContact.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "items/translators/KWItemDataTranslator.h"
#include "testing/client/KWClientFixture.h"

namespace {

// SetUp gives this number the shown name "friend", and the fixture's item uses it as its author,
// so a name lookup succeeds unless a test changes the author.
constexpr DWORD kFriend = 20002;

CKWComPtr<IKWData> Tree() {
  CKWComPtr<IKWData> t;
  Util::Data::CreateKWData(&t);
  return t;
}

// A second call with the same key gives the same sub-tree, not a fresh one. Tests rely on this to
// add a field to Content or Summary later without losing what was set before.
CKWComPtr<IKWData> Child(IKWData* parent, const char* key) {
  CKWComPtr<IKWData> t;
  parent->GetOrCreateData(key, &t);
  return t;
}

// Appends, so two calls with the same array key give entries 0 and 1 in that order. The link test
// depends on this when it expects the first picture to be shown.
CKWComPtr<IKWData> AddEntry(IKWData* parent, const char* arrayKey) {
  CKWComPtr<IKWArray> array;
  parent->GetOrCreateArray(arrayKey, &array);
  CKWComPtr<IKWData> entry;
  array->AddNewData(&entry);
  return entry;
}

// Copies into an owned string, so the result can be compared by value and outlives the tree. An
// absent key reads as empty text, the same as a key holding empty text; use HasField where the
// difference matters.
std::u16string Str(IKWData* t, const char* key) { return t->GetString(key).c_str(); }

// Gives 0 both for a missing array and for one without entries, so it can't tell the two apart.
size_t Count(IKWData* t, const char* key) {
  CKWComPtr<IKWArray> array;
  return SUCCEEDED(t->GetArray(key, &array)) && array ? array->GetCount() : 0;
}

// The pointer stays null when the array is missing, so assert Count first where a failure should
// be reported instead of a null entry being used.
CKWComPtr<IKWData> Entry(IKWData* t, const char* key, size_t index) {
  CKWComPtr<IKWArray> array;
  CKWComPtr<IKWData> entry;
  if (SUCCEEDED(t->GetArray(key, &array)) && array) array->GetData(index, &entry);
  return entry;
}

class ItemTranslatorsTest : public KWClientFixture {
 protected:
  // The base fixture goes first because client() comes from it; TearDown runs the same steps in
  // reverse.
  void SetUp() override {
    KWClientFixture::SetUp();
    Util::Contact::Directory::SetPublicName(kFriend, u"friend");
    client().SetText(u"Trovary_Src_Outlook", u"from mail");
    client().SetText(u"Trovary_Drafts_NoEdit", u"not edited");
    client().SetText(u"Trovary_HQAudio_Title", u"HQ clip");
    // The note replaces $SUMMARY$ after its leading spaces are dropped, so "  spoken words"
    // becomes "note: spoken words".
    client().SetText(u"Trovary_HQAudio_Summary", u"note: $SUMMARY$");
  }
  void TearDown() override {
    // The directory is reached through static calls and not through the fixture object, so names
    // left in it could show up in a later test.
    Util::Contact::Directory::Clear();
    KWClientFixture::TearDown();
  }

  // A one-to-one chat item of `type` by the friend, synchronised at 5000 s.
  static CKWComPtr<IKWData> Item(DWORD type) {
    // Only the common fields are filled. No Summary, Content or Drafts is added, which lets a test
    // use the bare item as the case where a sub-tree is missing.
    CKWComPtr<IKWData> item = Tree();
    item->SetDWord(ItemKey::dwId, 7);
    item->SetString(ItemKey::uuidId, u"cid-7");
    item->SetDWord(ItemKey::dwItemType, type);
    // With this value the source shown for a type 5 item stays strSrc; the plaza tests overwrite
    // it to reach the other choices.
    item->SetDWord(ItemKey::dwBid, 2);
    item->SetDWord(ItemKey::dwFolderId, 3);
    item->SetDWord(ItemKey::dwCategory, 4);
    item->SetInt(ItemKey::nChatType, 1);
    item->SetDWord(ItemKey::dwAuthorUin, kFriend);
    item->SetString(ItemKey::strSrc, u"chat");
    item->SetString(ItemKey::strTitle, u"item title");
    // The two times differ so that a mix-up shows: the server's 5000000 / 1000 gives the expected
    // 5000, while the local time would give 1000.
    item->SetTime64(ItemKey::u64LocalTime, 1000000);
    item->SetTime64(ItemKey::u64ServerTime, 5000000);
    return item;
  }
};

TEST_F(ItemTranslatorsTest, CommonFieldsOfEverySummaryAndContent) {
  for (int32_t type = 0; type <= 8; ++type) {
    CKWComPtr<IKWData> item = Item(type);
    // Each type gets both sub-trees and one picture, because some types return nothing without
    // them: a type 3 summary needs a picture and a type 8 summary needs Summary as well as
    // Content.
    Child(item, ItemKey::Summary)->SetString(ItemKey::strAbstract, u"abstract");
    AddEntry(Child(item, ItemKey::Summary), ItemKey::PicInfos)->SetString(ItemKey::PicRealPath, u"/p.png");
    Child(item, ItemKey::Content)->SetString(ItemKey::strNote, u"n");
    CKWComPtr<IKWData> s = CKWItemDataTranslator::TranslateSummary(type, item);
    CKWComPtr<IKWData> c = CKWItemDataTranslator::TranslateContent(type, item);
    ASSERT_TRUE(s && c) << "type " << type;
    EXPECT_EQ(s->GetDWord("dwId"), 7u);
    EXPECT_EQ(s->GetDWord("dwBizId"), 2u) << "dwBid is shown as the business id";
    EXPECT_FALSE(s->HasField("dwBid"));
    EXPECT_EQ(Str(s, "uuidId"), u"cid-7");
    EXPECT_EQ(s->GetDWord("dwFolderId"), 3u);
    EXPECT_EQ(s->GetDWord("dwCategory"), 4u);
    // The item carries only the author's number, so this text can come only from the name
    // directory.
    EXPECT_EQ(Str(s, "strUserName"), u"friend");
    EXPECT_TRUE(s->HasField("strUserHeadImage"));
    EXPECT_EQ(s->GetDWord("dwCollectionTime"), 5000u) << "the server time in seconds";

    EXPECT_EQ(c->GetDWord("dwBizId"), 2u);
    EXPECT_EQ(Str(c, "strSource"), u"chat");
    EXPECT_EQ(c->GetInt("nChatType"), 1);
    EXPECT_EQ(Str(c, "strTitle"), u"item title");
    EXPECT_EQ(c->GetDWord("dwTime"), 5000u);
  }
}

// 42 lies outside the types 0 to 8 used elsewhere. The result must still be a tree with the common
// fields, not null.
TEST_F(ItemTranslatorsTest, AnUnknownTypeIsTranslatedAsCommon) {
  CKWComPtr<IKWData> item = Item(42);
  Child(item, ItemKey::Summary)->SetString(ItemKey::strAbstract, u"abstract");
  CKWComPtr<IKWData> s = CKWItemDataTranslator::TranslateSummary(42, item);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetDWord("dwBizId"), 2u);
  EXPECT_FALSE(s->HasField("strSummary")) << "the common summary has no type fields";
  // The input sub-tree must not be handed through to the row under its own name either.
  EXPECT_FALSE(s->HasField("Summary"));
}

TEST_F(ItemTranslatorsTest, AMissingItemOrRequiredSubTreeGivesNothing) {
  // Each row gives a type and whether a result is expected when both sub-trees are missing. For
  // {1, false, true} the summary is null but the content is still built; for {6, false, false}
  // both are null, as that type takes its fields from Content.
  struct Case {
    int32_t type;
    bool summaryWithout;  // a summary comes without Summary and Content
    bool contentWithout;
  } cases[] = {
      {0, true, true}, {1, false, true}, {2, false, true}, {3, false, true}, {4, true, true},
      {5, true, true}, {6, false, false}, {7, true, true}, {8, false, false}, {42, true, true},
  };
  for (const Case& c : cases) {
    // A null item gives a null result for every type in the table, also for the types that need no
    // sub-tree.
    EXPECT_FALSE(CKWItemDataTranslator::TranslateSummary(c.type, nullptr)) << c.type;
    EXPECT_FALSE(CKWItemDataTranslator::TranslateContent(c.type, nullptr)) << c.type;
    CKWComPtr<IKWData> bare = Item(c.type);
    // Only the presence of a result is compared here; its fields are checked in the other tests.
    EXPECT_EQ(bool(CKWItemDataTranslator::TranslateSummary(c.type, bare)), c.summaryWithout) << c.type;
    EXPECT_EQ(bool(CKWItemDataTranslator::TranslateContent(c.type, bare)), c.contentWithout) << c.type;
  }
  CKWComPtr<IKWData> picture = Item(3);
  // Summary exists but holds no PicInfos, so the sub-tree alone is not enough for this type.
  Child(picture, ItemKey::Summary);
  EXPECT_FALSE(CKWItemDataTranslator::TranslateSummary(3, picture)) << "a picture summary needs its pictures";
  CKWComPtr<IKWData> place = Item(8);
  // Content alone satisfies the content translation, while the summary also reads the publisher
  // from Summary.
  Child(place, ItemKey::Content);
  EXPECT_FALSE(CKWItemDataTranslator::TranslateSummary(8, place)) << "a place summary needs Summary too";
  EXPECT_TRUE(CKWItemDataTranslator::TranslateContent(8, place));
}

TEST_F(ItemTranslatorsTest, PlazaAuthorsAreShownByTheirText) {
  CKWComPtr<IKWData> item = Item(1);
  Child(item, ItemKey::Summary);
  item->SetDWord(ItemKey::dwBid, ItemRecord::kBidPlaza);
  // The author's number is still the friend's, which has a name in the directory. Getting "plaza
  // author" therefore shows that the plaza bid puts the text before the lookup.
  item->SetString(ItemKey::strAuthorUin, u"plaza author");
  EXPECT_EQ(Str(CKWItemDataTranslator::TranslateSummary(1, item), "strUserName"), u"plaza author");
  CKWComPtr<IKWData> unknown = Item(1);
  Child(unknown, ItemKey::Summary);
  // SetUp registers no name for 99999, so the lookup finds nothing and the text is used, although
  // the bid is not changed here.
  unknown->SetDWord(ItemKey::dwAuthorUin, 99999);
  unknown->SetString(ItemKey::strAuthorUin, u"by text");
  EXPECT_EQ(Str(CKWItemDataTranslator::TranslateSummary(1, unknown), "strUserName"), u"by text")
      << "an author without a shown name falls back to the text";
}

TEST_F(ItemTranslatorsTest, TextAndLink) {
  CKWComPtr<IKWData> text = Item(1);
  // The two leading spaces must be gone from the row's summary.
  Child(text, ItemKey::Summary)->SetString(ItemKey::strAbstract, u"  hello");
  Child(text, ItemKey::Content)->SetString(ItemKey::strContent, u"whole");
  EXPECT_EQ(Str(CKWItemDataTranslator::TranslateSummary(1, text), "strSummary"), u"hello");
  CKWComPtr<IKWData> textContent;
  // The translated tree is a temporary that goes away at the end of this statement; the smart
  // pointer holds its own reference to Content, so the checks below can still read it.
  CKWItemDataTranslator::TranslateContent(1, text)->GetData("Content", &textContent);
  ASSERT_TRUE(textContent);
  EXPECT_EQ(Str(textContent, "strContent"), u"whole");

  CKWComPtr<IKWData> link = Item(2);
  CKWComPtr<IKWData> s = Child(link, ItemKey::Summary);
  s->SetString(ItemKey::strUrl, u"https://a.example/");
  s->SetString(ItemKey::strTitle, u"A");
  s->SetString(ItemKey::strAbstract, u"about a");
  s->SetString(ItemKey::strPublisher, u"a.example");
  // Summary says 2 here and Content says 8 further down, so the value in the result tells which of
  // them was read.
  s->SetDWord(ItemKey::nLinkType, 2);
  CKWComPtr<IKWData> pic = AddEntry(s, ItemKey::PicInfos);
  pic->SetString(ItemKey::PicRealPath, u"/a.png");
  // A picture item copies this key to strFile, but a link row takes only the path. The value is
  // set so that the missing strFile below means something.
  pic->SetString(ItemKey::PicName, u"not copied");
  CKWComPtr<IKWData> row = CKWItemDataTranslator::TranslateSummary(2, link);
  EXPECT_EQ(Str(row, "strURL"), u"https://a.example/");
  EXPECT_EQ(Str(row, "strTitle"), u"A");
  EXPECT_EQ(Str(row, "strSummary"), u"about a");
  EXPECT_EQ(Str(row, "strWebSource"), u"a.example");
  ASSERT_EQ(Count(row, "arrPicInfos"), 1u);
  EXPECT_EQ(Str(Entry(row, "arrPicInfos", 0), "PicRealPath"), u"/a.png");
  EXPECT_FALSE(Entry(row, "arrPicInfos", 0)->HasField("strFile"));

  // This check has to run before Content is added to the same item, because from then on the link
  // type of Content wins.
  EXPECT_EQ(CKWItemDataTranslator::TranslateContent(2, link)->GetDWord("nLinkType"), 2u)
      << "without Content the summary's link type";
  CKWComPtr<IKWData> c = Child(link, ItemKey::Content);
  c->SetString(ItemKey::strUrl, u"https://a.example/full");
  c->SetString(ItemKey::strBrief, u"brief");
  c->SetString(ItemKey::strPublisher, u"pub");
  c->SetString(ItemKey::strResourceUrl, u"https://a.example/v.swf");
  c->SetDWord(ItemKey::nLinkType, 8);
  // Two pictures are added to show that the view takes only the first path, as the single
  // strImagePath.
  AddEntry(c, ItemKey::PicInfos)->SetString(ItemKey::PicRealPath, u"/first.png");
  AddEntry(c, ItemKey::PicInfos)->SetString(ItemKey::PicRealPath, u"/second.png");
  CKWComPtr<IKWData> view = CKWItemDataTranslator::TranslateContent(2, link);
  EXPECT_EQ(view->GetDWord("nLinkType"), 8u);
  CKWComPtr<IKWData> shown;
  view->GetData("Content", &shown);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Str(shown, "strUrl"), u"https://a.example/full");
  EXPECT_EQ(Str(shown, "strSummary"), u"brief");
  EXPECT_EQ(Str(shown, "strSource"), u"pub");
  EXPECT_EQ(Str(shown, "strFlashUrl"), u"https://a.example/v.swf");
  EXPECT_EQ(Str(shown, "strImagePath"), u"/first.png");
  // The link type appears twice in the view, at the top level and inside Content, and both must
  // follow Content's 8.
  EXPECT_EQ(shown->GetDWord("nLinkType"), 8u);
}

TEST_F(ItemTranslatorsTest, PicturesCarryTheirRowFields) {
  CKWComPtr<IKWData> item = Item(3);
  CKWComPtr<IKWData> pic = AddEntry(Child(item, ItemKey::Summary), ItemKey::PicInfos);
  // Each pair is an input key and the output key it is copied to. Two keys, PicRealPath and
  // CustomeData, keep their names.
  const char* fields[][2] = {{"ImageGuid", "gidImage"}, {"LindGuid", "gidLink"},      {"PicName", "strFile"},
                             {"Type", "cImageType"},    {"Tip", "strTip"},            {"CoreName", "strCoreName"},
                             {"LinkInfo", "linkInfo"},  {"PicRealPath", "PicRealPath"}, {"CustomeData", "CustomeData"}};
  // Each input field holds its own key name as its value, so gidImage must read "ImageGuid". Two
  // mappings that were swapped would fail, which equal sample values would not show.
  for (const auto& f : fields) pic->SetString(f[0], CKWStringW::FromUtf8(f[0]).c_str());
  CKWComPtr<IKWData> row = CKWItemDataTranslator::TranslateSummary(3, item);
  ASSERT_EQ(Count(row, "arrPicInfos"), 1u);
  CKWComPtr<IKWData> entry = Entry(row, "arrPicInfos", 0);
  for (const auto& f : fields) EXPECT_EQ(Str(entry, f[1]), CKWStringW::FromUtf8(f[0]).c_str()) << f[1];
}

TEST_F(ItemTranslatorsTest, AFileTakesItsNameFromTheChatAndItsSizeFromTheServer) {
  CKWComPtr<IKWData> item = Item(4);
  CKWComPtr<IKWData> c = Child(item, ItemKey::Content);
  c->SetString(ItemKey::strPicFileThumbnailPath, u"/thumb.png");
  // srcFileInfo and FileInfo hold different names and sizes, so each expected value points to one
  // source: the name stays "report.pdf", while the size goes from 10 to 20 once FileInfo exists.
  CKWComPtr<IKWData> src = Child(c, ItemKey::srcFileInfo);
  src->SetString("name", u"report.pdf");
  src->SetTime64("size", 10);
  // False has to come first: the second pass adds FileInfo to the same item, and nothing removes
  // it again.
  for (bool withServer : {false, true}) {
    if (withServer) {
      CKWComPtr<IKWData> server = Child(c, ItemKey::FileInfo);
      server->SetString("name", u"server name");
      server->SetTime64("size", 20);
    }
    // Both translators have the same signature and must give the same file fields at the top level
    // of their result, so one set of checks serves both.
    for (auto translate : {&CKWItemDataTranslator::TranslateSummary, &CKWItemDataTranslator::TranslateContent}) {
      CKWComPtr<IKWData> out = translate(4, item);
      EXPECT_EQ(Str(out, "name"), u"report.pdf");
      EXPECT_EQ(out->GetTime64("size"), withServer ? 20u : 10u);
      EXPECT_EQ(Str(out, "FileThumbnailPath"), u"/thumb.png");
      EXPECT_TRUE(out->HasField("srcFileInfo"));
      // The FileInfo sub-tree is passed on only when the item has one; no empty one is made up.
      EXPECT_EQ(out->HasField("FileInfo"), withServer);
    }
  }
}

TEST_F(ItemTranslatorsTest, DraftSummaryText) {
  // In images, -1 stands for a list that exists but is empty, 0 for no list, and a positive number
  // for that many entries. The rows cover the choice of summary: pictures keep the draft text even
  // if empty, a text is used as it is, a title alone leaves the field out, and a draft with none
  // of these shows the "not edited" text.
  struct Case {
    const char* what;
    const char16_t* title;
    const char16_t* text;
    int images;
    bool hasSummary;
    const char16_t* summary;
  } cases[] = {
      {"images keep even an empty text", u"t", u"", 1, true, u""},
      {"a text", u"", u"body", 0, true, u"body"},
      {"a title alone", u"title", u"", 0, false, u""},
      {"nothing at all", u"", u"", 0, true, u"not edited"},
      {"an empty image list is no image", u"", u"", -1, true, u"not edited"},
  };
  for (const Case& c : cases) {
    CKWComPtr<IKWData> item = Item(5);
    CKWComPtr<IKWData> s = Child(item, ItemKey::Summary);
    s->SetString(ItemKey::strPublisher, u"pub");
    // No case expects this text. It is there so that a summary taken from the server instead of
    // the draft would fail the test.
    s->SetString(ItemKey::strAbstract, u"server abstract");
    CKWComPtr<IKWData> d = Child(item, ItemKey::Drafts);
    d->SetString(ItemKey::strTitle, c.title);
    d->SetString("strText", c.text);
    if (c.images < 0) {
      CKWComPtr<IKWArray> empty;
      d->GetOrCreateArray(ItemKey::allImgList, &empty);
    }
    for (int i = 0; i < c.images; ++i) {
      CKWComPtr<IKWData> image = AddEntry(d, ItemKey::allImgList);
      image->SetString(ItemKey::PicName, u"img.png");
      image->SetString(ItemKey::PicRealPath, u"/img.png");
    }
    CKWComPtr<IKWData> row = CKWItemDataTranslator::TranslateSummary(5, item);
    ASSERT_TRUE(row) << c.what;
    // Presence is checked apart from the text, because the first and third cases both read as
    // empty: one has an empty field, the other has no field.
    EXPECT_EQ(row->HasField("strSummary"), c.hasSummary) << c.what;
    EXPECT_EQ(Str(row, "strSummary"), c.summary) << c.what;
    EXPECT_EQ(Str(row, "strTitle"), c.title) << c.what;
    EXPECT_EQ(Str(row, "strPublisher"), u"pub") << c.what;
    // The flag follows the number of entries, so the empty list gives false just like no list.
    EXPECT_EQ(row->GetBool("bShowPic"), c.images > 0) << c.what;
    if (c.images > 0) {
      EXPECT_EQ(Str(Entry(row, "arrPicInfos", 0), "strFile"), u"img.png") << c.what;
    }
  }
}

TEST_F(ItemTranslatorsTest, RichTextWithoutDraftsAndPlazaSources) {
  // The item has no Drafts, so the row's text and pictures come from Summary.
  CKWComPtr<IKWData> item = Item(5);
  item->SetDWord(ItemKey::dwContentType, 1);
  CKWComPtr<IKWData> s = Child(item, ItemKey::Summary);
  s->SetString(ItemKey::strTitle, u"note");
  s->SetString(ItemKey::strAbstract, u"note text");
  s->SetString(ItemKey::strOriginalUri, u"https://page.example/");
  AddEntry(s, ItemKey::PicInfos)->SetString(ItemKey::PicName, u"a.png");
  Child(item, ItemKey::Content)->SetString(ItemKey::strHtml, u"<p>x</p>");
  CKWComPtr<IKWData> row = CKWItemDataTranslator::TranslateSummary(5, item);
  EXPECT_EQ(Str(row, "strSummary"), u"note text");
  EXPECT_TRUE(row->GetBool("bShowPic"));
  EXPECT_EQ(Str(Entry(row, "arrPicInfos", 0), "strFile"), u"a.png");
  CKWComPtr<IKWData> view = CKWItemDataTranslator::TranslateContent(5, item);
  EXPECT_EQ(Str(view, "strOriginalUri"), u"https://page.example/");
  EXPECT_EQ(view->GetDWord("dwContentType"), 1u);
  EXPECT_TRUE(view->HasField("Content"));
  EXPECT_EQ(Str(view, "strSource"), u"chat") << "not a plaza note";

  // For this bid the category picks the source: 3 gives the original address from Summary, 5 the
  // client's mail text, and 1 the item's own strSrc.
  struct Case {
    DWORD category;
    const char16_t* source;
  } cases[] = {{3, u"https://page.example/"}, {5, u"from mail"}, {1, u"chat"}};
  // The bid is changed only after the check above, which needs the fixture's value to get "chat".
  item->SetDWord(ItemKey::dwBid, 1);
  for (const Case& c : cases) {
    item->SetDWord(ItemKey::dwCategory, c.category);
    EXPECT_EQ(Str(CKWItemDataTranslator::TranslateContent(5, item), "strSource"), c.source) << c.category;
  }
}

TEST_F(ItemTranslatorsTest, DraftContentIsTheDrafts) {
  CKWComPtr<IKWData> item = Item(5);
  Child(item, ItemKey::Summary)->SetString(ItemKey::strOriginalUri, u"u");
  // Content and Drafts hold different html, so reading "draft" below proves that the draft
  // replaces the server's content.
  Child(item, ItemKey::Content)->SetString(ItemKey::strHtml, u"server");
  CKWComPtr<IKWData> d = Child(item, ItemKey::Drafts);
  d->SetString(ItemKey::strTitle, u"draft title");
  d->SetString(ItemKey::strHtml, u"draft");
  CKWComPtr<IKWData> view = CKWItemDataTranslator::TranslateContent(5, item);
  EXPECT_EQ(Str(view, "strTitle"), u"draft title");
  CKWComPtr<IKWData> content;
  view->GetData("Content", &content);
  ASSERT_TRUE(content);
  EXPECT_EQ(Str(content, "strHtml"), u"draft");
  // The address is not taken from the draft; it still comes from Summary.
  EXPECT_EQ(Str(view, "strOriginalUri"), u"u");
}

TEST_F(ItemTranslatorsTest, VoiceClipsAndPlaces) {
  CKWComPtr<IKWData> clip = Item(6);
  CKWComPtr<IKWData> c = Child(clip, ItemKey::Content);
  c->SetString(ItemKey::strFilePath, u"/clip.amr");
  c->SetString(ItemKey::strNote, u"said");
  c->SetDWord(ItemKey::dwCodec, 1);
  // Set only to show that the view's Content leaves it out.
  c->SetDWord(ItemKey::dwAudioTime, 7);
  // The row has the clip's fields at its top level, while the view has them inside Content.
  CKWComPtr<IKWData> row = CKWItemDataTranslator::TranslateSummary(6, clip);
  EXPECT_EQ(Str(row, "strFilePath"), u"/clip.amr");
  EXPECT_EQ(Str(row, "strNote"), u"said");
  EXPECT_EQ(row->GetDWord("dwCodec"), 1u);
  CKWComPtr<IKWData> shown;
  CKWItemDataTranslator::TranslateContent(6, clip)->GetData("Content", &shown);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Str(shown, "strFilePath"), u"/clip.amr");
  EXPECT_FALSE(shown->HasField("dwAudioTime"));

  CKWComPtr<IKWData> hq = Item(7);
  Child(hq, ItemKey::Content)->SetString(ItemKey::strFilePath, u"/clip.aac");
  CKWComPtr<IKWData> hqRow = CKWItemDataTranslator::TranslateSummary(7, hq);
  // The row uses the 50 picture and the view below the 70 one, both under the resource path.
  EXPECT_EQ(Str(hqRow, "strImage"), (GetMiscResPath() + u"Trovary\\HQAudio50.png").c_str());
  EXPECT_EQ(Str(hqRow, "strTitle"), u"HQ clip");
  EXPECT_FALSE(hqRow->HasField("strSummary")) << "no note, no summary";
  // The check without a note has to come before this line. Child returns the same Content, so the
  // file path set earlier is still there for the view's checks.
  Child(hq, ItemKey::Content)->SetString(ItemKey::strNote, u"  spoken words");
  EXPECT_EQ(Str(CKWItemDataTranslator::TranslateSummary(7, hq), "strSummary"), u"note: spoken words");
  CKWComPtr<IKWData> hqShown;
  CKWItemDataTranslator::TranslateContent(7, hq)->GetData("Content", &hqShown);
  ASSERT_TRUE(hqShown);
  EXPECT_EQ(Str(hqShown, "strImage"), (GetMiscResPath() + u"Trovary\\HQAudio70.png").c_str());
  EXPECT_EQ(Str(hqShown, "strAudioFile"), u"/clip.aac");
  EXPECT_EQ(Str(hqShown, "strSummary"), u"note: spoken words");

  CKWComPtr<IKWData> place = Item(8);
  // A place row combines both sub-trees: its source is the publisher from Summary, its address
  // comes from Content.
  Child(place, ItemKey::Summary)->SetString(ItemKey::strPublisher, u"maps");
  CKWComPtr<IKWData> pc = Child(place, ItemKey::Content);
  pc->SetString(ItemKey::strNote, u"cafe");
  pc->SetString(ItemKey::strPathAbs, u"street 1");
  pc->SetString(ItemKey::strPathDetail, u"town");
  pc->SetString(ItemKey::strImage, u"/map.png");
  pc->SetDouble(ItemKey::ddLatitude, 52.5);
  pc->SetDouble(ItemKey::ddLongitude, 13.4);
  CKWComPtr<IKWData> placeRow = CKWItemDataTranslator::TranslateSummary(8, place);
  EXPECT_EQ(Str(placeRow, "strSource"), u"maps");
  EXPECT_EQ(Str(placeRow, "strPathAbs"), u"street 1");
  CKWComPtr<IKWData> placeShown;
  CKWItemDataTranslator::TranslateContent(8, place)->GetData("Content", &placeShown);
  ASSERT_TRUE(placeShown);
  EXPECT_EQ(Str(placeShown, "strImagePath"), u"/map.png");
  EXPECT_DOUBLE_EQ(placeShown->GetDouble("ddLatitude"), 52.5);
  // The output key is spelt differently from the input key ddLongitude. Changing either spelling
  // means changing the code that reads or writes it too.
  EXPECT_DOUBLE_EQ(placeShown->GetDouble("ddLongtitude"), 13.4) << "the key the location view reads";
  EXPECT_FALSE(placeShown->HasField("ddLongitude"));
}

}  // namespace

namespace {

// Records with none of the keys a translator reads: every sub-tree present but empty, with and
// without drafts. What comes back has empty fields; nothing is read that is not there.
TEST_F(ItemTranslatorsTest, ARecordWithoutTheKeysItReadsGivesEmptyFields) {
  for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 42}) {
    for (bool drafts : {false, true}) {
      SCOPED_TRACE(testing::Message() << "type " << type << (drafts ? " with drafts" : ""));
      // Starts from an empty tree and not from Item(), so that even the common fields are missing.
      CKWComPtr<IKWData> item = Tree();
      Child(item, ItemKey::Summary);
      Child(item, ItemKey::Content);
      if (drafts) Child(item, ItemKey::Drafts);
      for (const CKWComPtr<IKWData>& out : {CKWItemDataTranslator::TranslateSummary(type, item),
                                            CKWItemDataTranslator::TranslateContent(type, item)}) {
        // Null is an accepted answer: a type 3 summary, for example, needs pictures and there are
        // none here.
        if (!out) continue;
        EXPECT_FALSE(out->HasField("dwId")) << "a missing key is not made up";
        // Type 5 is let off because a draft without text, title or pictures gets the "not edited"
        // text.
        EXPECT_EQ(out->GetString("strSummary").str().empty() || type == 5, true);
        // Type 7 is let off because its row title is a fixed client text and does not come from
        // the record.
        EXPECT_EQ(out->GetString("strTitle").str().empty() || type == 7, true);
        EXPECT_EQ(Count(out, "arrPicInfos"), 0u);
      }
    }
  }
}

}  // namespace
