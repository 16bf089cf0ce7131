// The fill rules of the list rows: which operations each content type's fill calls on its row,
// in which order, for the data cases that change the outcome (categories, the untitled
// category, pictures shown or not, title line counts, publisher lines, colours, icons).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "items/factories/KWItemFillRules.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/items/suite_classes.h"
#include "tests/items/factories/recording_rows.h"

namespace {

using namespace rowtest;
using Lines = std::vector<std::string>;

// Calls the fill functions of KWItemFill directly on recording rows and compares the full call
// list, order included. Data turns an ItemShape into an item tree, MakeRow supplies the row, and
// the expected list is put together from the common fields and the calls of the case. Bracketed
// fits fills that open Begin and Prepare before the common fields; fills that open them later or
// not at all are spelled out with Join. The texts set in SetUp are where "Plaza", "Note: " and
// "Unknown" in the expectations come from.
constexpr char kCover[] = "/pics/a.png";
constexpr char kPlaceholder[] = "platformres:Misc\\Trovary\\mountaintop50.png";
constexpr char kLinkIcon[] = "platformres:Misc\\Trovary\\LinkIcon.png";
constexpr char kPlazaIcon[] = "platformres:Misc\\Trovary\\PlazaIcon.png";
constexpr char kBlack[] = "SummaryColor(FF000000)";
constexpr char kGrey[] = "SummaryColor(FF6E6E6D)";

// Follows from the fixed values in Data, in the order in which the fills set them; a change to
// those values has to be made in both places.
const Lines kCommon = {"Folder(7)", "User(Ann)", "Head(head.png)", "Time(1000)"};

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A bracketed fill: the bracket, the common fields, the fill's own calls, the bracket's end.
Lines Bracketed(const Lines& own) { return Join({{"Begin", "Prepare"}, kCommon, own, {"End"}}); }

// The defaults describe a bare item. Braced initialisers in the tests follow this member order, so
// a new field belongs at the end; {u"T", u"sum", 1, true} is a title, a summary, one picture and
// pictures shown.
struct ItemShape {
  const char16_t* title = u"";
  const char16_t* summary = u"";
  int pictures = 0;
  bool showPic = false;
  const char16_t* publisher = nullptr;
  bool showPublisher = false;
};

class ItemFillRulesTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), ItemsSuiteClasses());
    client().SetText(u"Trovary_UI_PictureItem", u"$NUM$ pictures");
    client().SetText(u"Trovary_UI_Plaza", u"Plaza");
    client().SetText(u"Trovary_UI_Note", u"Note: $CONTENT$");
    client().SetText(u"Trovary_UnknownItem_Summary", u"Unknown");
  }
  void TearDown() override {
    // The classes are taken off while the client they were put on still exists.
    classes_.reset();
    KWUiFixture::TearDown();
  }

  static CKWComPtr<IKWData> Data(const ItemShape& s = {}) {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetDWord("dwFolderId", 7);
    d->SetString("strUserName", u"Ann");
    d->SetString("strUserHeadImage", u"head.png");
    d->SetDWord("dwCollectionTime", 1000);
    // Title and summary are stored even when empty, so the cases test for empty text rather than a
    // missing field.
    d->SetString("strTitle", s.title);
    d->SetString("strSummary", s.summary);
    CKWComPtr<IKWArray> pics;
    // Creates the array even for zero pictures; a test that needs it missing has to remove it.
    d->GetOrCreateArray("arrPicInfos", &pics);
    for (int i = 0; i < s.pictures; ++i) {
      CKWComPtr<IKWData> p;
      pics->AddNewData(&p);
      // The first entry differs from the rest, so a cover taken from another place shows up as
      // b.png.
      p->SetString("PicRealPath", i == 0 ? u"/pics/a.png" : u"/pics/b.png");
    }
    // False leaves the flag out, so the fill meets a missing field and not a stored false.
    if (s.showPic) d->SetBool("bShowPic", true);
    if (s.publisher) d->SetString("strPublisher", s.publisher);
    if (s.showPublisher) d->SetBool("bShowPublisher", true);
    return d;
  }
  static size_t PictureCount(IKWData* d) {
    CKWComPtr<IKWArray> pics;
    d->GetArray("arrPicInfos", &pics);
    return pics ? pics->GetCount() : 0;
  }

 private:
  std::unique_ptr<ModuleClassesOnCore> classes_;
};

enum class RichFill { Titled, Published, Untitled };

// One row of the table: the fill to call, the item to feed it, and what the recorder should hold.
// The untitled fill takes no creating flag, so that value has no effect there.
struct RichTextCase {
  const char* name;
  RichFill fill;
  BOOL creating;
  ItemShape shape;
  // The number the recorder answers when the fill asks how many lines the title took; real layout
  // plays no part.
  int32_t titleLines;
  Lines own;    // inside the bracket, after the common fields
  Lines after;  // after the bracket
};

TEST_F(ItemFillRulesTest, RichTextFillsChooseTextsLinesColoursAndPictureByCategory) {
  const std::string cover = std::string("Image(") + kCover + ")";
  const std::string placeholder = std::string("Image(") + kPlaceholder + ")";
  // The published cases share three lines: a two-line title and a publisher leave 0 for the
  // summary, so it is emptied; a two-line title alone leaves 1; a one-line title leaves 1 with a
  // publisher and 2 without. In the titled cases the summary gets 1 line under a two-line title
  // and otherwise 2. Both fills need bShowPic for a picture, and show the placeholder when
  // creating but the first picture when refilling.
  const RichTextCase cases[] = {
      {"new note with two pictures and no texts shows the placeholder and the count", RichFill::Titled, TRUE,
       {u"", u"", 2, true}, 0,
       {"Clear", "Summary(2 pictures)", "SummaryLines(2)", kBlack, placeholder},
       {"GetTitleLines", "SummaryLines(2)"}},
      {"the same note refilled shows its cover", RichFill::Titled, FALSE, {u"", u"", 2, true}, 0,
       {"Clear", "Summary(2 pictures)", "SummaryLines(2)", kBlack, cover}, {"GetTitleLines", "SummaryLines(2)"}},
      {"a summary without title, in black on two lines, beside the cover", RichFill::Titled, FALSE,
       {u"", u"sum", 1, true}, 0, {"Clear", "Summary(sum)", "SummaryLines(2)", kBlack, cover},
       {"GetTitleLines", "SummaryLines(2)"}},
      {"pictures not shown without bShowPic", RichFill::Titled, FALSE, {u"", u"sum", 2, false}, 0,
       {"Clear", "Summary(sum)", "SummaryLines(2)", kBlack}, {"GetTitleLines", "SummaryLines(2)"}},
      {"a two-line title leaves the grey summary one line", RichFill::Titled, FALSE, {u"T", u"sum", 0, false}, 2,
       {"Clear", "Title(T)", "Summary(sum)", kGrey}, {"GetTitleLines", "SummaryLines(1)"}},
      {"a one-line title leaves the summary two lines", RichFill::Titled, TRUE, {u"T", u"sum", 1, true}, 1,
       {"Clear", "Title(T)", "Summary(sum)", kGrey, placeholder}, {"GetTitleLines", "SummaryLines(2)"}},
      {"published, two-line title and a publisher: the summary makes room", RichFill::Published, FALSE,
       {u"T", u"sum", 0, false, u"Pub", true}, 2, {"Clear", "Title(T)", "Summary(sum)", kGrey, "Publisher(Pub)"},
       {"GetTitleLines", "Summary()"}},
      {"published, two-line title, publisher not shown: one summary line", RichFill::Published, FALSE,
       {u"T", u"sum", 0, false, u"Pub", false}, 2, {"Clear", "Title(T)", "Summary(sum)", kGrey, "Publisher()"},
       {"GetTitleLines", "SummaryLines(1)"}},
      {"published, one-line title with a publisher: one summary line", RichFill::Published, FALSE,
       {u"T", u"sum", 0, false, u"Pub", true}, 1, {"Clear", "Title(T)", "Summary(sum)", kGrey, "Publisher(Pub)"},
       {"GetTitleLines", "SummaryLines(1)"}},
      {"published, one-line title without publisher: two summary lines", RichFill::Published, FALSE,
       {u"T", u"sum", 0, false}, 1, {"Clear", "Title(T)", "Summary(sum)", kGrey, "Publisher()"},
       {"GetTitleLines", "SummaryLines(2)"}},
      {"published, no title: black summary, publisher before the picture", RichFill::Published, TRUE,
       {u"", u"", 3, true, u"Pub", true}, 0, {"Clear", "Summary(3 pictures)", kBlack, "Publisher(Pub)", placeholder},
       {"GetTitleLines", "SummaryLines(2)"}},
      {"untitled: summary, cover and publisher, no clearing, no lines", RichFill::Untitled, TRUE,
       {u"T", u"sum", 2, true, u"Pub", true}, 2, {"Summary(sum)", kBlack, cover, "Publisher(Pub)"}, {}},
      {"untitled without summary, pictures hidden, no publisher", RichFill::Untitled, TRUE,
       {u"", u"", 2, false, u"Pub", false}, 0, {}, {}},
  };
  for (const RichTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = MakeRow<CRecordingRichTextRow>();
    // Has to be set before the fill, which asks for the count once its bracket has closed.
    Recorder(row)->SetTitleLineAnswer(c.titleLines);
    CKWComPtr<IKWData> data = Data(c.shape);
    // Starts as a failure, so a case whose fill matches no branch cannot pass.
    HRESULT hr = E_UNEXPECTED;
    if (c.fill == RichFill::Titled) hr = KWItemFill::FillRichTextItem(row, data, c.creating);
    if (c.fill == RichFill::Published) hr = KWItemFill::FillPublishedRichTextItem(row, data, c.creating);
    if (c.fill == RichFill::Untitled) hr = KWItemFill::FillUntitledRichTextItem(row, data);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(Join({Bracketed(c.own), c.after}), Calls(row));
  }
}

TEST_F(ItemFillRulesTest, RichTextFillsRefuseARowWithoutTheirInterfaceButTheUntitledOne) {
  // A picture row does not offer IKWRichTextItem, which is the reason for the refusals.
  auto picture = MakeRow<CRecordingPictureRow>();
  CKWComPtr<IKWData> data = Data({u"T", u"s"});
  EXPECT_EQ(E_FAIL, KWItemFill::FillRichTextItem(picture, data, TRUE));
  EXPECT_EQ(E_FAIL, KWItemFill::FillPublishedRichTextItem(picture, data, TRUE));
  EXPECT_EQ(S_OK, KWItemFill::FillUntitledRichTextItem(picture, data));
  // Covers all three calls above: neither the refused fills nor the untitled one set even the
  // common fields or opened the bracket.
  EXPECT_TRUE(Calls(picture).empty());
  EXPECT_EQ(E_FAIL, KWItemFill::FillTextItem(nullptr, data));
  EXPECT_EQ(E_FAIL, KWItemFill::FillLinkItem(nullptr, data, TRUE));
}

TEST_F(ItemFillRulesTest, LinkFillCarriesTheIconOnNewRowsAndOnRefilledRowsWithoutPictures) {
  const std::string icon = kLinkIcon;
  struct Case {
    const char* name;
    int pictures;
    BOOL addIcon;
    // The leading digit is used twice: in the expected call and, through substr(0, 1), as the
    // picture count of the tree afterwards. Counts therefore have to stay below 10.
    std::string shown;
  } cases[] = {
      {"a new row: the picture and the icon", 1, TRUE, "2:/pics/a.png|" + icon},
      {"a refilled row with a picture: the picture alone", 1, FALSE, "1:/pics/a.png"},
      {"a refilled row without pictures: the icon alone", 0, FALSE, "1:" + icon},
      {"a new row without pictures: the icon", 0, TRUE, "1:" + icon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = MakeRow<CRecordingLinkRow>();
    CKWComPtr<IKWData> data = Data({u"Page", u"about", c.pictures});
    data->SetString("strWebSource", u"site.example");
    ASSERT_EQ(S_OK, KWItemFill::FillLinkItem(row, data, c.addIcon));
    EXPECT_EQ(Bracketed({"Title(Page)", "Summary(about)", "Pictures(" + c.shown + ")", "Source(site.example)"}),
              Calls(row));
    // The icon goes into the caller's own tree (callers read it back from there).
    EXPECT_EQ(std::stoul(c.shown.substr(0, 1)), PictureCount(data));
  }
}

TEST_F(ItemFillRulesTest, SimpleFillsSetTheirFieldsInsideOrOutsideTheBracket) {
  CKWComPtr<IKWData> data = Data({u"T", u"sum", 1, true});
  data->SetString("strImage", u"hq.png");
  // The leading blanks are there to be stripped: both the audio and the location row expect
  // "hello".
  data->SetString("strNote", u"  hello");
  data->SetString("strFilePath", u"/voice.amr");
  data->SetString("strPathAbs", u"Station");
  data->SetString("strPathDetail", u"1 Main St");
  data->SetString("strSource", u"Chat");

  auto text = MakeRow<CRecordingTextRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillTextItem(text, data));
  EXPECT_EQ(Bracketed({"SummaryText(sum)"}), Calls(text));

  auto picture = MakeRow<CRecordingPictureRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillPictureItem(picture, data));
  EXPECT_EQ(Bracketed({"Pictures(1:/pics/a.png)"}), Calls(picture));

  auto file = MakeRow<CRecordingFileRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillFileItem(file, data));
  EXPECT_EQ(Bracketed({"FileData(tree)"}), Calls(file));

  auto hq = MakeRow<CRecordingHQAudioRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillHQAudioItem(hq, data));
  // The high-quality audio and audio fills make no bracket calls, so their lists start with the
  // common fields.
  EXPECT_EQ(Join({kCommon, {"Image(hq.png)", "Title(T)", "Summary(sum)"}}), Calls(hq));

  auto audio = MakeRow<CRecordingAudioRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillAudioItem(audio, data));
  // The note goes through the "Note: $CONTENT$" text here, while the location row gets it bare.
  EXPECT_EQ(Join({kCommon, {"Audio(tree)", "Note(Note: hello)"}}), Calls(audio));

  auto location = MakeRow<CRecordingLocationRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillLocationItem(location, data));
  EXPECT_EQ(Bracketed({"Icon(platformres:Misc\\Trovary\\Location.png)", "Location(hello|Station|1 Main St|Chat)"}),
            Calls(location));
}

TEST_F(ItemFillRulesTest, AudioFillWithoutFileOrNoteLeavesPlayerAndNoteAlone) {
  auto audio = MakeRow<CRecordingAudioRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillAudioItem(audio, Data()));
  EXPECT_EQ(kCommon, Calls(audio));
}

TEST_F(ItemFillRulesTest, PlazaNoteOnARichTextRowShowsTitleCoverAndLabel) {
  auto row = MakeRow<CRecordingRichTextRow>();
  // The shape has bShowPic unset and the cover still appears, so this fill does not depend on that
  // flag; with a title, the summary is not set at all. The common fields come before the bracket
  // here, unlike in Bracketed.
  EXPECT_EQ(S_OK, KWItemFill::FillPlazaRichTextItem(row, Data({u"T", u"sum", 1})));
  EXPECT_EQ(Join({kCommon, {"Begin", "Prepare", "Title(T)", "TitleLines(2)", std::string("Image(") + kCover + ")",
                            "Publisher(Plaza)", "End"}}),
            Calls(row));

  // Without a title the summary, in black on two lines; without any picture the label's icon.
  auto untitled = MakeRow<CRecordingRichTextRow>();
  EXPECT_EQ(S_OK, KWItemFill::FillPlazaRichTextItem(untitled, Data({u"", u"sum", 0})));
  EXPECT_EQ(Join({kCommon, {"Begin", "Prepare", "Summary(sum)", "SummaryLines(2)", kBlack,
                            std::string("Image(") + kPlazaIcon + ")", "Publisher(Plaza)", "End"}}),
            Calls(untitled));
}

TEST_F(ItemFillRulesTest, PlazaNoteWithoutPictureArrayClosesItsBracketAndFails) {
  auto row = MakeRow<CRecordingRichTextRow>();
  CKWComPtr<IKWData> data = Data({u"T"});
  data->Remove("arrPicInfos");
  EXPECT_EQ(E_FAIL, KWItemFill::FillPlazaRichTextItem(row, data));
  // End is expected in spite of the failure, since a bracket left open would leave the row in the
  // middle of an update; the picture and label calls are missing because the fill stopped at the
  // array.
  EXPECT_EQ(Join({kCommon, {"Begin", "Prepare", "Title(T)", "TitleLines(2)", "End"}}), Calls(row));
}

TEST_F(ItemFillRulesTest, PlazaNoteOnAPictureRowShowsTheIconWithoutTouchingTheItem) {
  auto row = MakeRow<CRecordingPictureRow>();
  CKWComPtr<IKWData> data = Data();
  EXPECT_EQ(S_OK, KWItemFill::FillPlazaRichTextItem(row, data));
  EXPECT_EQ(Join({kCommon, {"Begin", "Prepare", std::string("Pictures(1:") + kPlazaIcon + ")", "Source(Plaza)", "End"}}),
            Calls(row));
  // Still 0, so the icon was shown from an array other than the item's own; the link fill, by
  // contrast, adds its icon to the item.
  EXPECT_EQ(0u, PictureCount(data));
  // A row of neither kind is refused.
  auto text = MakeRow<CRecordingTextRow>();
  EXPECT_EQ(E_FAIL, KWItemFill::FillPlazaRichTextItem(text, data));
}

TEST_F(ItemFillRulesTest, UnknownFillShowsTheFixedIconAndSummary) {
  auto row = MakeRow<CRecordingUnknownRow>();
  // The item's own summary is empty, so the text seen here comes from the string table and not
  // from the item.
  EXPECT_EQ(S_OK, KWItemFill::FillUnknownItem(row, Data()));
  EXPECT_EQ(Join({kCommon, {"Image(platformres:Misc\\Trovary\\unknown_icon.png)", "Summary(Unknown)"}}), Calls(row));
}

}  // namespace
