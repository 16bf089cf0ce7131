// The rich-text view: a chat message rendered into its read-only rich edit, its context menu,
// its links and pictures, and the paragraph indent that follows the scroll bar.
#include <gtest/gtest.h>

#include "client/basalt/KWFileSystem.h"
#include "client/granite/IKWMsgPack.h"
#include "client/pw/PWEventIds.h"
#include "items/richtext_view/IKWRichTextView.h"
#include "items/richtext_view/KWChatMsgRender.h"
#include "testing/client/FaceServicesScope.h"
#include "tests/items/RichViewTestSupport.h"
#include "tests/items/ViewDriving.h"

namespace {

using viewdriving::AddPicture;
using viewdriving::AddText;
using viewdriving::MenuEntry;
using viewdriving::OpenMenuEntries;
using viewdriving::RaiseOnRich;
using viewdriving::WritePictureFile;

// Every test gets a fresh view made inside a window of the base fixture, plus the rich edit found
// inside it. Content goes in through the view or through the render calls. User actions are raised
// on the rich edit by character position, and results are read back from the rich edit, the open
// menu or the clipboard.
class RichTextViewTest : public RichViewFixture {
 protected:
  void SetUp() override {
    RichViewFixture::SetUp();
    client().SetText(u"Rich_Menu_Cut", u"Cut");
    client().SetText(u"Rich_Menu_Copy", u"Copy");
    client().SetText(u"Rich_Menu_Paste", u"Paste");
    client().SetText(u"Rich_Menu_SelectAll", u"Select all");
    client().SetText(u"Rich_Pic_Saveas", u"Save as");
    client().SetText(u"VelaEmojiFace_DefaultText", u"[face]");
    // The result starts as a failure, so the assertion below also catches a MakeView that never
    // writes it.
    HRESULT hr = E_FAIL;
    view = MakeView<IKWRichTextView>(nullptr, &hr);
    ASSERT_EQ(S_OK, hr);
    FindChildAs(view.As<IPWElement>(), u"ColletctionRichEdit", &rich);
    ASSERT_TRUE(rich);
    // The open menu is reached through free functions and not through the view, so one left over
    // from another test would be read as this test's menu. It is dismissed here and again in
    // TearDown.
    Util::PW::DismissOpenMenu();
  }
  // The rich edit belongs to the view, so its reference goes first, then the view's, and only then
  // does the base fixture take down what the view was made in.
  void TearDown() override {
    Util::PW::DismissOpenMenu();
    rich.Release();
    view.Release();
    RichViewFixture::TearDown();
  }
  // Puts the pack where the renderer looks for it, under "iMsgPack" in the item's "Content". With
  // a null pack the Content is still there but lacks that key, which the renderer answers with
  // E_FAIL; an item with no Content at all gets S_OK.
  CKWComPtr<IKWData> ItemWith(IKWMsgPack* pack) {
    CKWComPtr<IKWData> item = ItemData(1, 5);
    CKWComPtr<IKWData> content;
    Util::Data::CreateKWData(&content);
    if (pack) content->SetInterface("iMsgPack", pack);
    item->SetData("Content", content);
    return item;
  }
  // Reads the rich edit's content back as runs in document order. If the count cannot be read it
  // stays 0 and the result is empty, so callers assert the size before they index.
  std::vector<PWRichRunInfo> Runs() {
    std::vector<PWRichRunInfo> out;
    DWORD count = 0;
    rich->GetRunCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      out.emplace_back();
      rich->GetRun(i, &out.back());
    }
    return out;
  }

  CKWComPtr<IKWRichTextView> view;
  CKWComPtr<IPWRichEdit> rich;
};

// Five elements go in and four runs must come out: text, face, picture, text. The fifth names a
// file that does not exist, and it must neither leave an empty run nor make the whole render fail.
TEST_F(RichTextViewTest, TextFacePictureAndTextRenderAsFourRunsInOrderAndAMissingPictureIsLeftOut) {
  CKWComPtr<IKWMsgPack> pack;
  Util::Msg::CreateMsgPack(&pack);
  AddText(pack, u"one ");
  CKWComPtr<IKWMsgFaceElement> face;
  pack->AddElement(KWMsgElement_Face, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face));
  face->SetFaceIndex(14);
  // This picture is written to disk first, because a picture is rendered only when its file
  // exists.
  AddPicture(pack, WritePictureFile(client().DataFolder()));
  AddText(pack, u"two");
  AddPicture(pack, u"/no/such/file.png");
  ASSERT_EQ(S_OK, UpdateCollectionRichEditView(ItemWith(pack), view));

  std::vector<PWRichRunInfo> runs = Runs();
  ASSERT_EQ(4u, runs.size()) << "the picture whose file is gone is left out";
  EXPECT_EQ(kPWRichRunText, runs[0].kind);
  EXPECT_EQ(u"one ", runs[0].text.str());
  // The height is in twentieths of a point, so 9 points give 9 * 20 = 180.
  EXPECT_EQ(180, runs[0].format.yHeight) << "the view's 9-point default";
  EXPECT_EQ(kPWRichRunFace, runs[1].kind);
  EXPECT_EQ(14u, runs[1].faceIndex);
  EXPECT_EQ(kPWRichRunPicture, runs[2].kind);
  EXPECT_EQ(2u, runs[2].imageType);
  EXPECT_EQ(kPWRichRunText, runs[3].kind);
  EXPECT_EQ(u"two", runs[3].text.str());
  // It starts as TRUE, so the check below passes only if the view really reports that its update
  // bracket is closed.
  BOOL inUpdate = TRUE;
  view->IsInUpdate(&inUpdate);
  EXPECT_FALSE(inUpdate);

  // A second refill replaces the content.
  UpdateCollectionRichEditView(ItemWith(pack), view);
  // If the refill appended instead of replacing, there would be 4 + 4 = 8 runs here.
  EXPECT_EQ(4u, Runs().size());
}

// Two texts with the same data differ only in their link id, and three emoji cover a known face,
// the same face again and an unknown one. That makes five elements and five runs, since an unknown
// emoji becomes text and is not dropped.
TEST_F(RichTextViewTest, LinkedTextNeedsALinkIdAndUnknownEmojiShowTheDefaultFaceText) {
  FaceServicesScope faces(client());
  faces.AddFace(u"smile", 200, u"", u"", u"", u"/faces/smile.png");
  CKWComPtr<IKWMsgPack> pack;
  Util::Msg::CreateMsgPack(&pack);
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetString("strUrl", u"http://x.y/");
  AddText(pack, u"plain", GUID_NULL, data);
  AddText(pack, u"link", KW_GUID_MsgLinkExtension, data);
  // The repeated "smile" serves two checks: both pictures must get different ids, and the face
  // list must not be loaded a second time.
  for (const char16_t* id : {u"smile", u"smile", u"nosuch"}) {
    CKWComPtr<IKWMsgEmojiElement> emoji;
    pack->AddElement(KWMsgElement_Emoji, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&emoji));
    emoji->SetFaceId(id);
  }
  ASSERT_EQ(S_OK, RenderChatMessage(ItemWith(pack), view));
  std::vector<PWRichRunInfo> runs = Runs();
  ASSERT_EQ(5u, runs.size());
  EXPECT_EQ(kPWRichRunText, runs[0].kind) << "a zero link id is plain text even with data";
  EXPECT_EQ(kPWRichRunLink, runs[1].kind);
  EXPECT_EQ(kPWRichRunPicture, runs[2].kind);
  // Emoji pictures carry image type 9, whereas a picture element of the message carries 2, so the
  // two can be told apart by their run.
  EXPECT_EQ(9u, runs[2].imageType);
  EXPECT_NE(runs[2].picId, runs[3].picId) << "each emoji face gets its own id";
  // The unknown id falls back to the text registered in SetUp under VelaEmojiFace_DefaultText.
  EXPECT_EQ(u"[face]", runs[4].text.str());
  EXPECT_EQ(1u, faces.manager->GetLoadCount()) << "the faces were loaded once";
}

TEST_F(RichTextViewTest, AnItemWithoutMessagePackFailsWithTheBracketClosed) {
  // Here the Content exists but holds no pack. The failure must still close the update bracket, or
  // the view would stay in its updating state after the call.
  EXPECT_EQ(E_FAIL, RenderChatMessage(ItemWith(nullptr), view));
  BOOL inUpdate = TRUE;
  view->IsInUpdate(&inUpdate);
  EXPECT_FALSE(inUpdate);
  CKWComPtr<IKWData> bare = ItemData(1, 5);
  EXPECT_EQ(S_OK, RenderChatMessage(bare, view)) << "no Content: nothing to do";
  EXPECT_EQ(E_FAIL, RenderChatMessage(nullptr, view));
}

// The link is found from the click position alone: nothing is selected beforehand, and the right
// click itself selects the whole link, which is what Copy then puts on the clipboard.
TEST_F(RichTextViewTest, ARightClickOnALinkEnablesCopySelectsTheLinkAndCopyPutsItOnTheClipboard) {
  view->AppendText(u"see ");
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetString("strUrl", u"http://a.b/");
  view->AppendLinkText(u"http://a.b/", KW_GUID_MsgLinkExtension, data, nullptr);
  // "see " takes positions 0 to 3 and the link's 11 characters take 4 to 15, so position 6 lies
  // inside the link and the selection must become 4 to 15.
  RaiseOnRich(rich, kPWEventRightClick, 6);
  std::vector<MenuEntry> entries = OpenMenuEntries();
  ASSERT_EQ(2u, entries.size()) << "read-only: Copy and Select all";
  EXPECT_EQ(u"57634", entries[0].name);
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(u"57642", entries[1].name);
  EXPECT_TRUE(entries[1].enabled);
  int32_t start = 0, end = 0;
  rich->GetSel(&start, &end);
  EXPECT_EQ(4, start);
  EXPECT_EQ(15, end);

  // Entries are chosen by their caption, so this depends on the texts SetUp registered.
  ASSERT_EQ(S_OK, Util::PW::ChooseOpenMenuItem(u"Copy"));
  CKWStringW copied;
  ASSERT_TRUE(Shell::Clipboard::GetUnicodeText(&copied));
  EXPECT_EQ(u"http://a.b/", copied.str());
}

// One view goes through three states: empty, filled without a selection, then fully selected and
// editable. Each state builds on the one before, so the steps cannot be reordered.
TEST_F(RichTextViewTest, CopyNeedsASelectionAwayFromLinksAndSelectAllNeedsText) {
  RaiseOnRich(rich, kPWEventRightClick, 0);
  std::vector<MenuEntry> entries = OpenMenuEntries();
  ASSERT_EQ(2u, entries.size());
  EXPECT_FALSE(entries[0].enabled) << "Copy without selection";
  EXPECT_FALSE(entries[1].enabled) << "Select all of nothing";
  Util::PW::DismissOpenMenu();

  view->AppendText(u"abcdef");
  // A right click on plain text selects nothing, unlike one on a link, so Copy stays disabled
  // although there is text under the pointer.
  RaiseOnRich(rich, kPWEventRightClick, 2);
  entries = OpenMenuEntries();
  ASSERT_EQ(2u, entries.size());
  EXPECT_FALSE(entries[0].enabled);
  EXPECT_TRUE(entries[1].enabled);
  Util::PW::ChooseOpenMenuItem(u"Select all");
  int32_t start = 0, end = 0;
  rich->GetSel(&start, &end);
  EXPECT_EQ(0, start);
  EXPECT_EQ(6, end);

  // The six characters are still selected from Select all, which is why Cut is enabled in the
  // editable menu.
  view->SetReadOnly(FALSE);
  RaiseOnRich(rich, kPWEventRightClick, 2);
  entries = OpenMenuEntries();
  ASSERT_EQ(4u, entries.size()) << "editable: Cut, Copy, Paste, Select all";
  EXPECT_EQ(u"57635", entries[0].name);
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(u"57637", entries[2].name);
  EXPECT_FALSE(entries[2].enabled) << "nothing to paste";
}

// Save as depends on the selection, not on the click: the right click is on the letter at position
// 0, while the selection covers the picture.
TEST_F(RichTextViewTest, AOneCharacterPictureSelectionOffersSaveAsWithItsFile) {
  view->AppendText(u"a");
  CKWRichMsgElement record;
  record.mask = kPWRichMsgInsertMask;
  record.path = u"/pics/x.png";
  view->InsertPicture(&record, nullptr);
  // A picture takes one character position. The "a" is at 0, so the picture is exactly the range 1
  // to 2.
  rich->SetSel(1, 2);
  RaiseOnRich(rich, kPWEventRightClick, 0);
  std::vector<MenuEntry> entries = OpenMenuEntries();
  ASSERT_EQ(3u, entries.size());
  // Save as comes third, after the two entries a read-only view has anyway.
  EXPECT_EQ(u"40000", entries[2].name);
  Util::PW::ChooseOpenMenuItem(u"Save as");
  auto calls = Util::SysDialog::TakeSaveImageCalls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(u"/pics/x.png", calls[0].path.str());
}

// Each address is put behind a harmless link text and clicked. Only the https one may reach the
// opener; the other schemes must be ignored without anything being opened.
TEST_F(RichTextViewTest, OnlyWebAddressesOfLinksAreOpened) {
  struct Case {
    const char16_t* url;
    bool opened;
  } cases[] = {{u"https://a.b/x", true}, {u"ftp://f.g/", false}, {u"javascript:alert(1)", false},
               {u"file:///etc/passwd", false}, {u"data:text/html,x", false}};
  for (const Case& c : cases) {
    // Clearing first puts each link at the start again, so position 1 falls into the link of the
    // current round and not into an earlier one.
    view->ClearContent();
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetString("strUrl", c.url);
    view->AppendLinkText(u"link", KW_GUID_MsgLinkExtension, data, nullptr);
    RaiseOnRich(rich, kPWEventClick, 1);
    // The https case runs first and later rounds expect an empty list, so Opened() has to give
    // back only what was opened since its last call.
    std::vector<std::u16string> opened = Opened();
    if (c.opened) {
      ASSERT_EQ(1u, opened.size());
      EXPECT_EQ(c.url, opened[0]);
    } else {
      EXPECT_TRUE(opened.empty()) << CKWStringW(c.url).ToUtf8();
    }
  }
}

// The same picture at position 0 gets three actions: a plain click shows nothing, a double click
// shows the picture, and a click flagged as being on the zoom mark shows it too.
TEST_F(RichTextViewTest, AClickOutsideTheZoomMarkOpensNothingADoubleClickOpensTheViewer) {
  CKWRichMsgElement record;
  record.mask = kPWRichMsgInsertMask;
  record.path = u"/pics/y.png";
  view->InsertPicture(&record, nullptr);
  RaiseOnRich(rich, kPWEventClick, 0);
  EXPECT_TRUE(Util::ChatRichEdit::TakeShownImages().empty());
  RaiseOnRich(rich, kPWEventDoubleClick, 0);
  auto shown = Util::ChatRichEdit::TakeShownImages();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(u"/pics/y.png", shown[0].str());
  // The last argument places the click on the zoom mark; without it the same event is the plain
  // click tested first.
  RaiseOnRich(rich, kPWEventClick, 0, true);
  EXPECT_EQ(1u, Util::ChatRichEdit::TakeShownImages().size()) << "a click on the zoom mark";
}

// The right indent is 210 while there is no scroll bar and 30 once there is one. The view adjusts
// it on its own when text is appended.
TEST_F(RichTextViewTest, TheScrollBarAppearingNarrowsTheIndentAndKeepsTheSelection) {
  PWParaFormat2 pf;
  rich->GetParaFormat(&pf);
  EXPECT_EQ(210, pf.dxRightIndent);
  EXPECT_EQ(20, pf.dyLineSpacing);
  EXPECT_EQ(5, pf.bLineSpacingRule);
  view->AppendText(u"short");
  // The selection is made before the text that brings up the scroll bar, so a format change that
  // moved the selection and did not put it back would show below.
  rich->SetSel(1, 3);
  std::u16string lots(2000, u'x');
  view->AppendText(lots.c_str());
  rich->GetParaFormat(&pf);
  EXPECT_EQ(30, pf.dxRightIndent);
  int32_t start = 0, end = 0;
  rich->GetSel(&start, &end);
  EXPECT_EQ(1, start);
  EXPECT_EQ(3, end);
  CKWComPtr<IKWData> zoom;
  ASSERT_EQ(S_OK, rich->GetPictureZoomOptions(&zoom));
  // The mode is stored as a DWord although its key begins with "str", so it must be read with
  // GetDWord.
  EXPECT_EQ(3u, zoom->GetDWord("strPicZoomMode"));
  EXPECT_EQ(u"sysres:ChatFrame\\AIOZoomMask.png", zoom->GetString("strPicZoomMask").str());
}

// The view is created directly and without a parent, so OnCreate finds no window around it and
// must report failure. The test then destroys the object itself.
TEST_F(RichTextViewTest, AViewOutsideEveryWindowFailsItsCreation) {
  CKWComPtr<IKWRichTextView> loose;
  ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IKWRichTextView), &loose));
  EXPECT_EQ(E_FAIL, loose->OnCreate(nullptr, nullptr));
  loose->Destroy();
}

}  // namespace
