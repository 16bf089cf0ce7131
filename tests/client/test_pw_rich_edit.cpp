// The framework's rich edit: runs in order, selection and deletion, copy to the clipboard, the
// events of links and pictures under a point, and its picture objects.
#include <gtest/gtest.h>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWClipboard.h"

namespace {

// Fills a rich edit with runs of text, faces, pictures and links, then checks positions, deletion,
// copying, click events and picture objects against what the control answers. The fixture lays the
// control out at a known width and turns a text position into a click inside its cell. Clicks come
// back through the sink, which is one object registered twice: element events arrive as ids, a
// link's with its message and cookie, and messages arrive by a second interface. The clipboard
// outlives a single test, so the fixture resets it before and after.
class CRecordingSink : public IPWElementEventSink, public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs* args) override {
    events.push_back(id);
    // The link's message and cookie travel in args->data; without data the last values stay as
    // they were.
    if (id == kPWRichEventLinkMsg && args->data) {
      lastMsg = args->data->GetDWord("dwMsg");
      lastCookie = args->data->GetDWord("dwCookie");
    }
    return S_OK;
  }
  HRESULT OnMessage(DWORD, PWEventArgs* message, DWORD, DWORD, DWORD) override {
    messages.push_back(message->id);
    return S_OK;
  }
  std::vector<DWORD> events, messages;
  DWORD lastMsg = 0, lastCookie = 0;
};

class PWRichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shell::Clipboard::Reset();
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWRichEdit), &rich));
    frame = rich.As<IPWFrame>();
    frame->OnCreate(nullptr, nullptr);
    // 70 for ten positions makes a cell 7 wide, so positions 0 to 9 lie on the first line, where
    // the tests click.
    frame->SetSize(70, 64);  // ten positions a line
  }
  void TearDown() override {
    frame->Destroy();
    Shell::Clipboard::Reset();
  }
  // Goes from a position to its point and raises the event there, so the control has to find the
  // position again by itself.
  void ClickAt(DWORD id, int32_t pos) {
    PWPoint pt{};
    rich->PointFromPos(pos, &pt);
    PWEventArgs args;
    args.id = id;
    // One step in from the point PointFromPos gives, so the click falls inside the cell and not on
    // the border with its neighbour.
    args.pt = PWPoint{pt.x + 1, pt.y + 1};
    frame->RaiseEvent(&args);
  }
  CKWComPtr<IPWRichEdit> rich;
  CKWComPtr<IPWFrame> frame;
};

TEST_F(PWRichEditTest, RunsKeepTheirOrderAndAPictureOrFaceCountsOnePosition) {
  rich->AppendText(u"ab", nullptr);
  rich->InsertFace(14);
  CKWRichMsgElement pic;
  pic.path = u"/p.png";
  pic.imageType = 3;
  rich->InsertPicture(&pic, nullptr, nullptr);
  rich->AppendLink(u"cd", GUID_NULL, nullptr, nullptr, nullptr);
  DWORD count = 0, length = 0;
  rich->GetRunCount(&count);
  rich->GetTextLength(&length);
  ASSERT_EQ(4u, count);
  // 2 for ab, 1 for the face, 1 for the picture and 2 for cd.
  EXPECT_EQ(6u, length);
  const DWORD kinds[] = {kPWRichRunText, kPWRichRunFace, kPWRichRunPicture, kPWRichRunLink};
  for (DWORD i = 0; i < 4; ++i) {
    PWRichRunInfo info;
    rich->GetRun(i, &info);
    EXPECT_EQ(kinds[i], info.kind) << i;
    if (i == 2) {
      EXPECT_EQ(u"/p.png", info.picture.str());
      EXPECT_EQ(3u, info.imageType);
    }
  }
  CKWStringW plain;
  rich->GetPlainText(&plain);
  EXPECT_EQ(u"abcd", plain.str()) << "faces and pictures leave no text";

  // The end is exclusive: positions 1 and 2 are b and the face, so a, the picture and cd are left
  // as three runs.
  rich->SetSel(1, 3);
  rich->Clear();
  rich->GetPlainText(&plain);
  rich->GetRunCount(&count);
  EXPECT_EQ(u"acd", plain.str());
  EXPECT_EQ(3u, count) << "the face went, the picture stays";
  // An end of -1 reaches to the end of the text.
  rich->SetSel(0, -1);
  rich->Clear();
  rich->GetTextLength(&length);
  EXPECT_EQ(0u, length);
}

TEST_F(PWRichEditTest, CopyPutsTheSelectedTextOnTheClipboardAndNothingWhenItCannotOpen) {
  rich->AppendText(u"hello ", nullptr);
  rich->AppendLink(u"world", GUID_NULL, nullptr, nullptr, nullptr);
  // The link starts at position 6, so 3 to 8 crosses from one run into the other: "lo " from the
  // text and "wo" from the link.
  rich->SetSel(3, 8);
  int64_t result = 0;
  ASSERT_EQ(S_OK, rich->SendMessage(kPWMsgCopy, 0, 0, &result));
  CKWStringW text;
  ASSERT_TRUE(Shell::Clipboard::GetUnicodeText(&text));
  EXPECT_EQ(u"lo wo", text.str());

  // Reset first, so that the text of the first copy cannot be what the read below finds.
  Shell::Clipboard::Reset();
  Shell::Clipboard::SetOpenFails(true);
  rich->SendMessage(kPWMsgCopy, 0, 0, &result);
  EXPECT_FALSE(Shell::Clipboard::GetUnicodeText(&text));
  EXPECT_EQ(E_INVALIDARG, rich->SendMessage(0x9999, 0, 0, &result));
}

TEST_F(PWRichEditTest, ARightClickOnALinkReportsItsCookieThenAsksForTheContextMenu) {
  rich->AppendText(u"see ", nullptr);
  DWORD cookie = 0;
  rich->AppendLink(u"http://a.b", GUID_NULL, nullptr, nullptr, &cookie);
  CKWObject<CRecordingSink>* raw = nullptr;
  CKWObject<CRecordingSink>::Create(&raw);
  CKWComPtr<IPWElementEventSink> sink;
  // Attach takes over the reference Create gave; raw stays a plain pointer for reading the
  // records.
  sink.Attach(static_cast<IPWElementEventSink*>(raw));
  CKWComPtr<IPWElementEvents> events = frame.As<IPWElementEvents>();
  events->AdviseEvent(kPWRichEventLinkMsg, sink);
  events->AdviseEvent(kPWRichEventNotify, sink);
  frame.As<IPWEventSource>()->AdviseMessageSink(raw);

  ClickAt(kPWEventRightClick, 6);
  EXPECT_EQ(kPWMsgRButtonUp, raw->lastMsg);
  EXPECT_EQ(cookie, raw->lastCookie);
  ASSERT_FALSE(raw->messages.empty());
  EXPECT_EQ(static_cast<DWORD>(kPWRichMsgContextMenu), raw->messages.back());
  int32_t start = 0, end = 0;
  // The text before the link takes four positions and the link ten, which gives 4 to 14.
  ASSERT_EQ(S_OK, rich->GetLinkRange(&start, &end, cookie));
  EXPECT_EQ(4, start);
  EXPECT_EQ(14, end);
  EXPECT_EQ(E_FAIL, rich->GetLinkRange(&start, &end, cookie + 7));

  // Emptied so that the count below covers the second click alone.
  raw->events.clear();
  ClickAt(kPWEventRightClick, 1);
  ASSERT_EQ(1u, raw->events.size()) << "plain text: the notification only";
  EXPECT_EQ(static_cast<DWORD>(kPWRichEventNotify), raw->events[0]);
  // The sink was registered in two places, so it is taken off both.
  frame.As<IPWEventSource>()->UnadviseMessageSink(raw);
  events->UnadviseAllEvents(sink);
}

TEST_F(PWRichEditTest, TheObjectOfAOneCharacterSelectionIsItsPicture) {
  rich->AppendText(u"x", nullptr);
  CKWRichMsgElement pic;
  pic.path = u"/q.png";
  rich->InsertPicture(&pic, nullptr, nullptr);
  CKWComPtr<IPWRichOleObjects> objects;
  ASSERT_EQ(S_OK, rich->GetOleObjects(&objects));
  PWRichObjectRecord record;
  EXPECT_EQ(E_FAIL, objects->GetObject(-1, &record, kPWRichGetObject)) << "nothing selected";
  // x takes position 0, so 1 to 2 is the picture and nothing else; -1 then asks for the selected
  // object.
  rich->SetSel(1, 2);
  objects.Release();
  rich->GetOleObjects(&objects);
  ASSERT_EQ(S_OK, objects->GetObject(-1, &record, kPWRichGetObject));
  CKWComPtr<INBRichPicObj> picture = record.object.As<INBRichPicObj>();
  ASSERT_TRUE(picture);
  CKWRichMsgElement read;
  // The mask goes in with the call and must come back unchanged.
  read.mask = kPWRichMsgReadMask;
  picture->GetPicInfo(&read);
  EXPECT_EQ(u"/q.png", read.path.str());
  EXPECT_EQ(kPWRichMsgReadMask, read.mask);

  PWPoint cell{};
  rich->PointFromPos(1, &cell);
  CKWComPtr<IUnknown> hit;
  int32_t index = -1;
  ASSERT_EQ(S_OK, rich->HitTestObject(PWPoint{cell.x + 1, cell.y + 1}, &hit, &index));
  // The picture is the first object, yet its index is 1: the x before it is counted too.
  EXPECT_EQ(1, index);
  EXPECT_EQ(E_FAIL, rich->HitTestObject(PWPoint{1, 1}, &hit, &index)) << "text is no object";
}

// The tests above set at most path and imageType, so the other fields reach InsertPicture with
// these starting values.
TEST(RichMsgElementTest, ANewRecordHasZeroIdsEmptyStringsNoObjectsAndCountsOneAndZero) {
  CKWRichMsgElement r;
  EXPECT_EQ(GUID_NULL, r.picId);
  EXPECT_EQ(GUID_NULL, r.secondId);
  EXPECT_TRUE(r.path.IsEmpty() && r.secondString.IsEmpty() && r.thirdString.IsEmpty() && r.fourthString.IsEmpty());
  EXPECT_FALSE(r.object1 || r.object3 || r.properties);
  EXPECT_EQ(1u, r.count1);
  EXPECT_EQ(0u, r.count2);
  EXPECT_EQ(6, r.kind);
  EXPECT_EQ(0u, r.last);
}

}  // namespace
