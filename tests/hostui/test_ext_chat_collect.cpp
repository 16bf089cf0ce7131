// Collecting from a chat window and a web-kit form through the client's delegates: what is
// handed to the managers, the reports and the tip.
#include <filesystem>

#include "client/granite/IKWMsgPack.h"
#include "client/pw/PWRichEdit.h"
#include "client/pw/PWWebKitForm.h"
#include "client/shell/KWClipboard.h"
#include "core/text/EmojiTables.h"
#include "testing/client/FaceServicesScope.h"
#include "tests/hostui/ext_mgr_fixture.h"

namespace {

using ExtChatCollectTest = ExtMgrTest;

// Inserts one message header into the chat and ties a nick, a time and a bShowNick flag to it. The
// object goes in before SetBubbleInfo is called for it, so that the info refers to an object the
// edit already holds. Text appended afterwards belongs to this header until the next one is
// inserted.
CKWComPtr<IUnknown> HeaderObject(IPWRichEdit* edit, bool showNick, const char16_t* nick, const char16_t* time) {
  CKWComPtr<IUnknown> header;
  PWCreateRichTextObject(u"", &header);
  CKWComPtr<IKWData> info;
  Util::Data::CreateKWData(&info);
  info->SetBool("bBubbleShow", true);
  info->SetBool("bShowNick", showNick);
  info->SetString("bstrNick", nick);
  info->SetString("bstrTime", time);
  CKWComPtr<IPWChatRichEdit> chat = CKWComPtr<IPWRichEdit>(edit).As<IPWChatRichEdit>();
  chat->InsertObject(header);
  chat->SetBubbleInfo(header, info);
  return header;
}

// Builds two messages in one edit, selects both and follows a single menu call to the manager, the
// report and the tip. The two headers differ in bShowNick so that both forms of the header line
// appear in one result.
TEST_F(ExtChatCollectTest, TwoMessageSelectionGivesATextWithOneHeaderLinePerMessage) {
  CKWComPtr<IPWRichEdit> edit = NewRichEdit(true);
  HeaderObject(edit, false, u"Ann", u"10:01");
  edit->AppendText(u"hello ");
  HeaderObject(edit, true, u"Bob", u"10:02");
  edit->AppendText(u"world");
  // The range 0 to -1 selects the whole content, header objects included; the header lines in the
  // collected text come from those objects.
  edit->SetSel(0, -1);
  CKWComPtr<IKWData> context = ChatContext(edit, kBuddy, 0);

  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::ChatRightClickMenu, nullptr, context));

  const auto items = Collected();
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(1u, items[0].first);
  // Traced: the header with bShowNick false gives nick and time, "Ann 10:01", and the one with
  // true gives the time alone, "10:02". Each header line ends in a line break, but none is put
  // before it, so the second header follows "hello " on the same line.
  EXPECT_EQ(u"Ann 10:01\nhello 10:02\nworld", items[0].second->GetString("Content").str());
  EXPECT_FALSE(items[0].second->GetBool("IsHasFace"));
  EXPECT_EQ(kBuddy, items[0].second->GetDWord("dwAuthorUin"));  // a selection names the buddy
  EXPECT_EQ(1u, items[0].second->GetDWord("nChatType"));
  EXPECT_EQ(kBuddy, items[0].second->GetDWord("dwChatFrameId"));
  // One call yields one report and one tip, however many messages the selection spans.
  EXPECT_EQ(std::vector<std::u16string>{u"0x80039EA"}, Reports());
  EXPECT_EQ(std::vector<std::string>{"ShowFirstUseTips"}, Tips());
  EXPECT_EQ(40u, tips_.Calls()[0].first);
  EXPECT_EQ(50u, tips_.Calls()[0].second);
}

// A selection of the chat's content and what it becomes.
struct SelectionCase {
  // Shown by SCOPED_TRACE, so a failure inside the shared loop names its row.
  const char* name;
  // Puts the content into a fresh edit; the loop selects everything afterwards, so a row need not
  // set a selection.
  std::function<void(ExtChatCollectTest&, IPWRichEdit*)> fill;
  // Passed on to ChatContext: 0 in the buddy rows, 1 in the group row.
  int frameType;
  DWORD frameId;
  // True passes a group choice to Invoke and reads the result from group_ instead of the personal
  // collection.
  bool group;
  DWORD type;                            // 0: nothing handed over
  std::function<void(IKWData*)> check;   // the item
  // Compared as a whole with what was sent, so number and order count as well as the values.
  std::vector<std::u16string> reports;
  std::vector<std::string> tips;
};

// Runs each row through the same menu call and compares item type, content, reports and tips. The
// item type follows from the content: 1 for text, 2 for a lone URL, 3 for a single picture and 5
// for rich text.
TEST_F(ExtChatCollectTest, SelectionsBecomeTheItemsTheirContentCallsFor) {
  FaceServicesScope faces(client());
  faces.NameFace(0, u"smile");
  faces.AddFace(u"14", 0, u"", u"", u"/wx");  // system face 0, code 14
  // Asked from the client rather than written out, so the expected text follows the face tables
  // set up above.
  CKWStringW faceText;
  ASSERT_EQ(S_OK, GetFaceShortcutText(SystemFaceCode(0), faceText));
  const CKWStringW small1 = PictureFile("a.png", 10);
  const CKWStringW small2 = PictureFile("b.png", 20);
  // 0xA00000 is 10 * 1024 * 1024 = 10485760 bytes. A picture of exactly this size already counts
  // as too large, so the limit itself is excluded.
  const CKWStringW big = PictureFile("big.png", 0xA00000);

  // The lambdas capture the file names and the face text by reference; they stay valid because the
  // table is used only within this function.
  const std::vector<SelectionCase> cases = {
      {"pictures only: a rich text without text",
       [&](ExtChatCollectTest& t, IPWRichEdit* e) { t.InsertPicture(e, small1); t.InsertPicture(e, small2); }, 0,
       kBuddy, false, 5,
       [&](IKWData* item) {
         // Rich text keeps its pictures in PicInfos and the order of its parts in RichMedias. For
         // a picture part, Content is the index into PicInfos.
         CKWComPtr<IKWData> c;
         item->GetData("Content", &c);
         EXPECT_EQ(u"", c->GetString("Text").str());
         CKWComPtr<IKWArray> pics, media;
         c->GetArray("PicInfos", &pics);
         c->GetArray("RichMedias", &media);
         ASSERT_EQ(2u, pics->GetCount());
         ASSERT_EQ(2u, media->GetCount());
         CKWComPtr<IKWData> second;
         media->GetData(1, &second);
         // Part type 3 is a picture, and its Content of 1 points at the second entry of PicInfos.
         EXPECT_EQ(3u, second->GetDWord("RichMediaType"));
         EXPECT_EQ(1u, second->GetDWord("Content"));
       },
       {u"0x8003C15"}, {"ShowFirstUseTips"}},
      {"one picture: a picture item",
       [&](ExtChatCollectTest& t, IPWRichEdit* e) { t.InsertPicture(e, small1); }, 0, kBuddy, false, 3,
       [&](IKWData* item) {
         // A lone picture has no RichMedias list; its file name sits directly in the item's
         // Content.
         CKWComPtr<IKWData> c;
         item->GetData("Content", &c);
         EXPECT_EQ(small1.str(), c->GetString("PicName").str());
       },
       {u"0x80039F0"}, {"ShowFirstUseTips"}},
      {"a text that is one URL: a link",
       [](ExtChatCollectTest&, IPWRichEdit* e) { e->AppendText(u"https://example.com/a"); }, 0, kBuddy, false, 2,
       [](IKWData* item) {
         // The link form is taken only if the URL is the entire text; the next row puts one word
         // in front of the same URL and gets a plain text.
         CKWComPtr<IKWData> c;
         item->GetData("Content", &c);
         EXPECT_EQ(u"https://example.com/a", c->GetString("strUrl").str());
         EXPECT_TRUE(c->GetBool("bIsOnlyUrl"));
       },
       {u"0x8003C18"}, {"ShowFirstUseTips"}},
      {"the URL after a word: a text",
       [](ExtChatCollectTest&, IPWRichEdit* e) { e->AppendText(u"see https://example.com/a"); }, 0, kBuddy, false, 1,
       [](IKWData* item) { EXPECT_EQ(u"see https://example.com/a", item->GetString("Content").str()); },
       {u"0x80039EA"}, {"ShowFirstUseTips"}},
      {"a face inside a text",
       [](ExtChatCollectTest&, IPWRichEdit* e) {
         // The face goes in as an object, not as characters, so the collected text has to be
         // produced from the object.
         e->AppendText(u"hi");
         CKWComPtr<IUnknown> face;
         PWCreateRichFaceObject(SystemFaceCode(0), &face);
         CKWComPtr<IPWRichEdit>(e).As<IPWChatRichEdit>()->InsertObject(face);
       },
       0, kBuddy, false, 1,
       [&](IKWData* item) {
         // A face becomes the single character 0x14 followed by its shortcut text, directly after
         // the "hi" before it. IsHasFace tells the reader of the item that such a sequence is
         // present.
         EXPECT_EQ(u"hi" + std::u16string(1, u'\x14') + faceText.str(), item->GetString("Content").str());
         EXPECT_TRUE(item->GetBool("IsHasFace"));
       },
       {u"0x80039EA"}, {"ShowFirstUseTips"}},
      {"text, picture, text: run, picture 0, run",
       [&](ExtChatCollectTest& t, IPWRichEdit* e) { e->AppendText(u"a"); t.InsertPicture(e, small1); e->AppendText(u"b"); },
       0, kBuddy, false, 5,
       [](IKWData* item) {
         CKWComPtr<IKWData> c;
         item->GetData("Content", &c);
         // Text carries the placeholder "[picture]" where the picture stood, while RichMedias
         // splits the same content into its parts.
         EXPECT_EQ(u"a[picture]b", c->GetString("Text").str());
         CKWComPtr<IKWArray> media;
         c->GetArray("RichMedias", &media);
         ASSERT_EQ(3u, media->GetCount());
         // Expected part types in order: text run, picture, text run.
         const DWORD kinds[] = {1, 3, 1};
         for (size_t i = 0; i < 3; ++i) {
           CKWComPtr<IKWData> m;
           media->GetData(i, &m);
           EXPECT_EQ(kinds[i], m->GetDWord("RichMediaType")) << i;
         }
       },
       {u"0x8003C15"}, {"ShowFirstUseTips"}},
      {"three pictures, one of 10 MiB: two kept, references renumbered",
       [&](ExtChatCollectTest& t, IPWRichEdit* e) {
         // The large picture stands in the middle on purpose: dropping it moves the picture behind
         // it from index 2 to index 1.
         t.InsertPicture(e, small1);
         t.InsertPicture(e, big);
         t.InsertPicture(e, small2);
       },
       0, kBuddy, false, 5,
       [&](IKWData* item) {
         CKWComPtr<IKWData> c;
         item->GetData("Content", &c);
         CKWComPtr<IKWArray> pics, media;
         c->GetArray("PicInfos", &pics);
         c->GetArray("RichMedias", &media);
         ASSERT_EQ(2u, pics->GetCount());
         ASSERT_EQ(2u, media->GetCount());
         CKWComPtr<IKWData> p1, m1;
         pics->GetData(1, &p1);
         media->GetData(1, &m1);
         // Both lists must shrink together. The second kept picture is small2, and its part must
         // refer to 1; an index left at 2 would point past the end of PicInfos.
         EXPECT_EQ(small2.str(), p1->GetString("PicName").str());
         EXPECT_EQ(1u, m1->GetDWord("Content"));
       },
       {u"0x8004005", u"0x8003C15"}, {"ShowMultiPicTooBigMsgBox", "ShowFirstUseTips"}},
      {"two pictures of 10 MiB, no text: nothing goes, no success tip",
       [&](ExtChatCollectTest& t, IPWRichEdit* e) { t.InsertPicture(e, big); t.InsertPicture(e, big); }, 0, kBuddy,
       false, 0, nullptr, {u"0x8004005", u"0x8004005"}, {"ShowMultiPicTooBigMsgBox"}},
      {"a group chat's text into the group: rich text",
       [](ExtChatCollectTest&, IPWRichEdit* e) { e->AppendText(u"for the team"); }, 1, kGroupUin, true, 5,
       [&](IKWData* item) {
         // The context was given kGroupUin, but the item carries the group's code, kGroupCode. The
         // author is the user, not the chat partner as in a buddy selection.
         EXPECT_EQ(kGroupCode, item->GetDWord("dwGroupId"));
         EXPECT_EQ(kGroupCode, item->GetDWord("dwChatFrameId"));
         EXPECT_EQ(kSelf, item->GetDWord("dwAuthorUin"));
         EXPECT_EQ(2u, item->GetDWord("nChatType"));
       },
       {u"0x80057F5", u"0x80039EC"}, {"ShowResultTip"}},
  };

  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The managers and recorders are shared by the rows, so what one row left behind would count
    // against the next.
    ClearRecords();
    CKWComPtr<IPWRichEdit> edit = NewRichEdit(true);
    c.fill(*this, edit);
    edit->SetSel(0, -1);
    // The context is made after the content and the selection are in place, so it describes a
    // finished edit.
    CKWComPtr<IKWData> context = ChatContext(edit, c.frameId, c.frameType);
    // The choice is fetched inside the call expression, so an object returned by value lives until
    // Invoke returns. The result code is not compared, since the rows also include one that hands
    // nothing over.
    host_->Invoke(KWExtPoint::ChatRightClickMenu, c.group ? GroupChoice().get() : nullptr, context);
    CKWComPtr<IKWData> item;
    DWORD type = 0;
    if (c.group) {
      const auto calls = group_->Named("CollectFromClient");
      const auto items = group_->Collected();
      // An assertion that stops the run, because the code below reads the first element; type 0
      // stands for an expected count of zero.
      ASSERT_EQ(c.type ? 1u : 0u, calls.size());
      if (!calls.empty()) {
        // The group manager records the type among its call values and the item separately,
        // whereas the personal one gives both as a pair.
        type = calls[0].values[0];
        item = items[0];
      }
      // A collection into the group must not also land in the user's own collection.
      EXPECT_TRUE(Collected().empty());
    } else {
      const auto items = Collected();
      ASSERT_EQ(c.type ? 1u : 0u, items.size());
      if (!items.empty()) {
        type = items[0].first;
        item = items[0].second;
      }
    }
    // With nothing handed over, type keeps its starting value 0, which is what such a row expects.
    EXPECT_EQ(c.type, type);
    if (item && c.check) c.check(item);
    // A report 0x8004005 is sent for each picture that is too large, so the row with two of them
    // expects it twice, though the box appears once.
    EXPECT_EQ(c.reports, Reports());
    EXPECT_EQ(c.tips, Tips());
  }
  // Pruning leaves the files where they are.
  EXPECT_TRUE(std::filesystem::exists(big.ToUtf8()));
}

// The small picture alone could have been collected, so an empty result comes from the answer
// given in the box and not from a lack of usable content.
TEST_F(ExtChatCollectTest, DecliningTheTooBigBoxCollectsNothing) {
  const CKWStringW small = PictureFile("a.png", 10);
  const CKWStringW big = PictureFile("big.png", 0xA00000);
  CKWComPtr<IPWRichEdit> edit = NewRichEdit(true);
  InsertPicture(edit, small);
  InsertPicture(edit, big);
  edit->SetSel(0, -1);
  // Must be set before Invoke, which asks during the call. In the table above, which sets no
  // answer, the same kind of content goes through.
  tips_.SetMsgBoxAnswer(2);
  EXPECT_EQ(E_FAIL, host_->Invoke(KWExtPoint::ChatRightClickMenu, nullptr, ChatContext(edit, kBuddy, 0)));
  EXPECT_TRUE(Collected().empty());
  EXPECT_EQ(std::vector<std::string>{"ShowMultiPicTooBigMsgBox"}, Tips());
  EXPECT_EQ(1u, tips_.Calls()[0].first);
}

// A right-clicked voice message from the buddy that also holds text.
CKWComPtr<IKWData> VoiceMessage(const CKWStringW& path) {
  // Builds the tree a message bubble carries: DataMsg holds the message pack under iMsgPack and
  // the facts about the sender under iMsgData. The pack has two elements, a text and a voice clip,
  // in that order.
  CKWComPtr<IKWMsgPack> pack;
  Util::Msg::CreateMsgPack(&pack);
  CKWComPtr<IKWMsgTextElement> text;
  pack->AddElement(1, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text));
  // The blanks on both sides are there to be trimmed; the collected text is expected as "note".
  text->SetText(u" note ");
  CKWComPtr<IKWMsgElement> file;
  pack->AddElement(7, KW_IID(IKWMsgElement), reinterpret_cast<void**>(&file));
  // The element is created under the general element interface, so the type GUID is what marks it
  // as a voice clip.
  file->SetTypeGuid(KW_GUID_MsgVoiceClip);
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetString("FilePath", path.c_str());
  file->SetElementData(data);
  CKWComPtr<IKWData> bubble, dataMsg, msgData;
  Util::Data::CreateKWData(&bubble);
  bubble->GetOrCreateData("DataMsg", &dataMsg);
  dataMsg->SetInterface("iMsgPack", pack);
  dataMsg->GetOrCreateData("iMsgData", &msgData);
  // Not the user's own message, so the author is dwSenderUin. 30003 differs from the buddy's
  // number, which shows whether the item took its author from the message or from the chat.
  msgData->SetBool("bSelfMsg", false);
  msgData->SetDWord("dwSenderUin", 30003);
  return bubble;
}

// One click on a message with two kinds of content must produce two items, but only one tip.
TEST_F(ExtChatCollectTest, AVoiceMessageWithTextGivesTheClipAndTheText) {
  const CKWStringW clip = PictureFile("clip.amr", 6);
  CKWComPtr<IPWRichEdit> edit = NewRichEdit(true);
  edit->AppendText(u"xxxx");
  // The bubble covers positions 0 to 4, which are the four characters "xxxx". The collected text
  // is "note", so it comes from the message pack and not from the edit.
  edit.As<IPWChatRichEdit>()->AddMessageBubble(0, 4, VoiceMessage(clip));
  // An empty selection, so the message under the mouse point is what can be collected.
  edit->SetSel(0, 0);
  CKWComPtr<IKWData> context = ChatContext(edit, kBuddy, 0);
  context->SetInt("nCollectMousePointX", 1);
  context->SetInt("nCollectMousePointY", 1);

  CKWComPtr<IKWData> entry;
  // The menu must offer its entry here although nothing is selected; otherwise the user could not
  // reach the command invoked next.
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, context, entry));
  ASSERT_TRUE(entry);
  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::ChatRightClickMenu, nullptr, context));

  const auto items = Collected();
  ASSERT_EQ(2u, items.size());
  // The clip comes first, although the text is the first element of the pack.
  EXPECT_EQ(6u, items[0].first);
  CKWComPtr<IKWData> audio;
  items[0].second->GetData("Content", &audio);
  EXPECT_EQ(clip.str(), audio->GetString("strFilePath").str());
  EXPECT_EQ(0u, audio->GetDWord("dwAudioTime"));  // not an AMR file
  EXPECT_EQ(1u, items[1].first);
  EXPECT_EQ(u"note", items[1].second->GetString("Content").str());
  EXPECT_EQ(30003u, items[1].second->GetDWord("dwAuthorUin"));  // the message names its sender
  EXPECT_EQ((std::vector<std::u16string>{u"0x8003BFC", u"0x8003BF8"}), Reports());
  EXPECT_EQ(std::vector<std::string>{"ShowFirstUseTips"}, Tips());
}

// A rich edit whose selection runs backwards (anchor after caret), as a user's drag leaves it.
class BackwardSelectionRichEdit : public CPWRichEdit {
 public:
  using CPWRichEdit::CPWRichEdit;
  // Fixed positions with the end before the start: a length taken as end - start is -3, which
  // turns into a huge count once it is converted to an unsigned type.
  HRESULT GetSel(int32_t* start, int32_t* end) override {
    *start = 4;
    *end = 1;
    return S_OK;
  }
};

// The edit does hold text, so the empty answers below come from the reversed range alone.
TEST_F(ExtChatCollectTest, ABackwardSelectionReadsAsNoText) {
  CKWComPtr<IPWRichEdit> edit;
  ASSERT_EQ(S_OK, CKWObject<BackwardSelectionRichEdit>::CreateInstance(KW_IID(IPWRichEdit),
                                                                     reinterpret_cast<void**>(&edit), kPWKindRichEdit));
  edit->AppendText(u"hello");
  EXPECT_TRUE(CTrovaryExtMgr::GetSelectedRangeText(edit).IsEmpty());
  EXPECT_FALSE(CTrovaryExtMgr::SelectionHasContent(ChatContext(edit, kBuddy, 0)));
}

TEST_F(ExtChatCollectTest, TheWebKitFormCollectsItsSelectionAndLeavesTheClipboardAsItWas) {
  // Two formats, in order, that the user had copied.
  const DWORD custom = 0xC123;
  // Formats can be set only between Open and Close, and Empty has to come before them because it
  // discards what is there.
  ASSERT_TRUE(Shell::Clipboard::Open(0));
  Shell::Clipboard::Empty();
  const char16_t kept[] = u"kept";
  // sizeof counts the terminating zero too: five units, 10 bytes.
  Shell::Clipboard::SetData(kCF_UNICODETEXT, kept, sizeof(kept));
  const unsigned char bytes[] = {1, 2, 3};
  Shell::Clipboard::SetData(custom, bytes, sizeof(bytes));
  Shell::Clipboard::Close();
  // Counted before the call, so that a window created for the copy and not destroyed shows up as a
  // difference at the end.
  const size_t windows = PWWindowHandles().size();

  CKWComPtr<IKWWebKitForm> form;
  ASSERT_EQ(S_OK, KWCreateWebKitForm(u"words of the page", &form));
  CKWComPtr<IKWData> context = Tree();
  context->SetInterface("interFaceWebKitForm", form);
  // This context gives the chat's id and type as strings; "20002" has to arrive as the number
  // kBuddy in the item's author.
  context->SetString("strChatFrameID", u"20002");
  context->SetString("strChatFrameType", u"buddy");
  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::WebKitFormMenu, nullptr, context));

  const auto items = Collected();
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(1u, items[0].first);
  EXPECT_EQ(u"words of the page", items[0].second->GetString("Content").str());
  EXPECT_EQ(kBuddy, items[0].second->GetDWord("dwAuthorUin"));
  EXPECT_EQ(std::vector<std::u16string>{u"0x80039ED"}, Reports());
  EXPECT_EQ(std::vector<std::string>{"ShowFirstUseTips"}, Tips());
  // The hidden window went, and the clipboard holds what it held, in its order.
  EXPECT_EQ(windows, PWWindowHandles().size());
  // EnumFormats(0) gives the first format, and passing a format gives the one after it. The two
  // calls thus check the order as well as the presence.
  EXPECT_EQ(kCF_UNICODETEXT, Shell::Clipboard::EnumFormats(0));
  EXPECT_EQ(custom, Shell::Clipboard::EnumFormats(kCF_UNICODETEXT));
  CKWStringW text;
  EXPECT_TRUE(Shell::Clipboard::GetUnicodeText(&text));
  EXPECT_EQ(u"kept", text.str());
  std::vector<unsigned char> back;
  // The second format is raw bytes, so restoring only the text would lose it.
  EXPECT_TRUE(Shell::Clipboard::GetData(custom, &back));
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 3), back);
  // Empties the shared clipboard so that later tests do not find this content.
  Shell::Clipboard::Reset();
}

TEST_F(ExtChatCollectTest, InvokeWithoutContextOrInALaterPhaseDoesNothing) {
  EXPECT_EQ(E_INVALIDARG, host_->Invoke(KWExtPoint::ChatRightClickMenu, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, host_->Invoke(KWExtPoint::ChatRightClickMenu, nullptr, Tree()));  // no ItemData
  CKWComPtr<IPWRichEdit> edit = NewRichEdit(true);
  edit->AppendText(u"text");
  edit->SetSel(0, -1);
  // The final argument 1 is the later phase. Edit, selection and context would be enough to
  // collect from, so the phase alone makes the call succeed without doing anything.
  EXPECT_EQ(S_OK, host_->Invoke(KWExtPoint::ChatRightClickMenu, nullptr, ChatContext(edit, kBuddy, 0), 1));
  EXPECT_TRUE(Collected().empty());
  EXPECT_TRUE(Tips().empty());
}

}  // namespace
