// The voice row and the voice view: what they ask the client's player for, that a new request
// replaces the old player, their heights, and that a press on the row's player stays there.
#include <gtest/gtest.h>

#include "client/com/KWGuid.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "core/records/ItemRecord.h"
#include "items/audio/IKWAudioViews.h"
#include "items/rowkit/IKWTypedItems.h"
#include "testing/client/PWDriver.h"
#include "tests/items/MediaTestSupport.h"

namespace {

// Rows and views read the clip from different places. Clip puts strFilePath and dwCodec on the top
// level of the tree, while ViewItem puts them under Content. The two builders can't be swapped: a
// tree of the wrong shape would look like an item without a clip.
class AudioTest : public MediaFixture {
 protected:
  // With withCodec false the dwCodec field is left out altogether, not set to 0, so a test can see
  // which value the row fills in by itself.
  static CKWComPtr<IKWData> Clip(DWORD lid, const char16_t* file, bool withCodec = true) {
    CKWComPtr<IKWData> d = NewTree();
    d->SetDWord("dwId", lid);
    d->SetDWord("dwItemType", 6);
    if (file) d->SetString("strFilePath", file);
    if (withCodec) d->SetDWord("dwCodec", 2);
    return d;
  }
  // A null file still leaves a Content child behind, just one without strFilePath. That is a
  // different case from a bare tree that has no Content at all.
  static CKWComPtr<IKWData> ViewItem(DWORD lid, const char16_t* file) {
    CKWComPtr<IKWData> d = NewTree();
    d->SetDWord("dwId", lid);
    CKWComPtr<IKWData> content;
    d->GetOrCreateData(ItemKey::Content, &content);
    if (file) content->SetString("strFilePath", file);
    content->SetDWord("dwCodec", 1);
    return d;
  }
  // The players inside the element's AudioPlayFrm, by the file each plays.
  static std::vector<std::u16string> Players(IPWFrame* owner) {
    // The list comes back empty when the owner is null, when AudioPlayFrm isn't found and when it
    // has no children. A null child still adds an empty string, so the size of the list matches
    // the child count.
    std::vector<std::u16string> out;
    CKWComPtr<IPWElement> frame;
    if (!owner || FAILED(owner->FindChild(u"AudioPlayFrm", &frame)) || !frame) return out;
    CKWComPtr<IPWFrame> f = frame.As<IPWFrame>();
    DWORD count = 0;
    f->GetChildCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IPWFrame> child;
      f->GetChild(i, &child);
      CKWStringW text;
      if (child) child->GetText(&text);
      out.push_back(text.str());
    }
    return out;
  }
  // Gives null when the request carries no pInfoData, which is why the tests assert on Info(r)
  // before reading numbers from it.
  static CKWComPtr<IKWData> Info(IKWData* request) {
    CKWComPtr<IKWData> info;
    request->GetData("pInfoData", &info);
    return info;
  }
};

TEST_F(AudioTest, TheRowAsksThePlayerForItsClipWithTheRowWidthLimit) {
  auto item = Make<IKWAudioItem>(Clip(3, u"TrovaryAudioPath:a.amr"));
  ASSERT_TRUE(item);
  ASSERT_EQ(1u, PlayerRequests().size()) << "the first request comes with the item's creation";
  // r holds no reference of its own; it points into a request that the fixture has recorded.
  IKWData* r = PlayerRequests()[0];
  EXPECT_EQ(u"TrovaryAudioPath:a.amr", r->GetString("strFilePath").str());
  // The fallback handed to the getter differs from the expected value, so a missing field can't
  // pass: without dwCodec this would read 99 instead of 2. The 9 for nChatType and the true for
  // the two menu and tab flags work the same way.
  EXPECT_EQ(2u, r->GetDWord("dwCodec", 99));
  EXPECT_EQ(KWDataKind::Bool, r->GetKind("bIsAudioHasRead"));
  EXPECT_TRUE(r->GetBool("bIsAudioHasRead"));
  EXPECT_FALSE(r->GetBool("bTabStop", true));
  EXPECT_FALSE(r->GetBool("bCollectionMenu", true));
  ASSERT_TRUE(Info(r));
  EXPECT_EQ(0, Info(r)->GetInt("nChatType", 9));
  EXPECT_EQ(158, Info(r)->GetInt("nFramePlay_maxWidth"));
  EXPECT_NE(GUID_NULL, r->GetGuid("guidMsgId"));
  EXPECT_EQ(std::vector<std::u16string>{u"TrovaryAudioPath:a.amr"}, Players(item));
}

TEST_F(AudioTest, ARefillReplacesThePlayerAndEveryRequestHasItsOwnMessageId) {
  auto item = Make<IKWAudioItem>(Clip(3, u"a.amr"));
  // Creation has already made one request, so this refill makes the second and the next one the
  // third. The missing codec here is what the check on request 1 looks at.
  ASSERT_EQ(S_OK, item->SetAudio(Clip(3, u"b.amr", false)));
  ASSERT_EQ(S_OK, item->SetAudio(Clip(3, u"c.amr")));
  ASSERT_EQ(3u, PlayerRequests().size());
  EXPECT_EQ(0u, PlayerRequests()[1]->GetDWord("dwCodec", 99)) << "a clip without codec sends 0";
  EXPECT_EQ(KWDataKind::DWord, PlayerRequests()[1]->GetKind("dwCodec"));
  const GUID a = PlayerRequests()[0]->GetGuid("guidMsgId");
  const GUID b = PlayerRequests()[1]->GetGuid("guidMsgId");
  const GUID c = PlayerRequests()[2]->GetGuid("guidMsgId");
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  // The first two checks don't cover this pair: ids that alternate between two values would pass
  // both and fail here.
  EXPECT_NE(a, c);
  EXPECT_EQ(std::vector<std::u16string>{u"c.amr"}, Players(item)) << "only the last request's player";
  ASSERT_EQ(S_OK, item->SetNote(u"remember"));
  CKWComPtr<IPWStatic> note;
  ASSERT_TRUE(FindChildStatic(item, u"AudioNote", &note));
  CKWStringW text;
  note->GetStaticText(&text);
  EXPECT_EQ(u"remember", text.str());
}

TEST_F(AudioTest, TheRowIsItsPanelPlusFortyOneHigh) {
  auto item = Make<IKWAudioItem>(Clip(3, u"a.amr"));
  CKWComPtr<IPWElement> panelChild;
  ASSERT_EQ(S_OK, item->FindChild(u"AudioNote", &panelChild));
  CKWComPtr<IPWFrame> panel;
  // The panel is reached as the parent of AudioNote, so moving the note into another frame would
  // break this lookup.
  panelChild.As<IPWFrame>()->GetParent(&panel);
  ASSERT_TRUE(panel);
  // A panel height of 29 should give a row height of 29 + 41 = 70. The 41 is the panel's top
  // margin of 31 plus its bottom margin of 10, both checked below.
  panel->SetSize(300, 29);
  PWSize size{};
  ASSERT_EQ(S_OK, item.As<IKWMeasurableItem>()->CalcSize(-1, -1, &size));
  EXPECT_EQ(70, size.cy);
  PWRect margins{};
  panel->GetMargins(&margins);
  EXPECT_EQ(45, margins.left);
  EXPECT_EQ(31, margins.top);
  EXPECT_EQ(8, margins.right);
  EXPECT_EQ(10, margins.bottom);
}

TEST_F(AudioTest, APressOnThePlayerNeitherPressesNorSelectsTheRowButOneOnTheRowDoes) {
  auto item = Make<IKWAudioItem>(Clip(3, u"a.amr"));
  // The driver finds frames by a path of names, so the row needs a name before it can be hovered
  // or clicked.
  item->SetName(u"audio");
  PWDriver driver(host_.As<IPWElement>());
  // Only a hovered row is pressed.
  ASSERT_TRUE(driver.Hover(u"audio"));
  // Read after the hover, so the hover's own effect on the state isn't taken for a press.
  BYTE before = 0;
  item->GetState(&before);
  ASSERT_TRUE(driver.Click(u"audio/AudioPlayFrm"));
  BYTE after = 0;
  item->GetState(&after);
  EXPECT_EQ(before, after);
  // Starts as TRUE so that the check fails if IsSelected leaves the variable untouched.
  BOOL selected = TRUE;
  item.As<IKWSelectableItem>()->IsSelected(&selected);
  EXPECT_FALSE(selected);

  CKWComPtr<IPWElement> note;
  item->FindChild(u"AudioNote", &note);
  CKWComPtr<IPWFrame> panel;
  note.As<IPWFrame>()->GetParent(&panel);
  // This press is fired straight at the row's owner handler with the panel as its source, to read
  // the handled flag, which a click through the driver doesn't return.
  PWEventArgs press;
  press.id = kPWEventMouseDown;
  press.pt = PWPoint{2, 2};
  BOOL handled = FALSE;
  EXPECT_EQ(S_OK, item.As<IPWEventOwner>()->FireOwnerEvent(kPWEventMouseDown, panel.As<IPWElement>(), &press,
                                                            nullptr, &handled));
  EXPECT_TRUE(handled) << "a press inside the panel is swallowed";

  // The baseline is still the state from before the first click, so the change seen below comes
  // from this click on the row.
  ASSERT_TRUE(driver.Click(u"audio"));
  item->GetState(&after);
  EXPECT_NE(before, after) << "a press on the row itself reaches it";
}

TEST_F(AudioTest, TheViewAsksOnlyOnRefillWithoutAWidthLimit) {
  auto view = Make<IKWAudioView>(ViewItem(4, u"v1.amr"));
  ASSERT_TRUE(view);
  // This is where the view differs from the row, which asks for its player as soon as it is
  // created.
  EXPECT_TRUE(PlayerRequests().empty()) << "no player before the first refill";
  // Refilling with the same item and file as at creation still makes a request, so the two refills
  // give two in total.
  ASSERT_EQ(S_OK, view->SetContent(ViewItem(4, u"v1.amr")));
  ASSERT_EQ(S_OK, view->SetContent(ViewItem(5, u"v2.amr")));
  ASSERT_EQ(2u, PlayerRequests().size());
  IKWData* r = PlayerRequests()[1];
  EXPECT_EQ(u"v2.amr", r->GetString("strFilePath").str());
  EXPECT_EQ(1u, r->GetDWord("dwCodec"));
  ASSERT_TRUE(Info(r));
  EXPECT_EQ(0, Info(r)->GetInt("nChatType", 9));
  // The field has to be absent; a limit of 0 would not be the same as no limit field.
  EXPECT_FALSE(Info(r)->HasField("nFramePlay_maxWidth"));
  EXPECT_EQ(std::vector<std::u16string>{u"v2.amr"}, Players(view));
}

TEST_F(AudioTest, AViewItemWithoutContentTakesThePlayerAwayAndOneWithoutFileStillAsks) {
  auto view = Make<IKWAudioView>(nullptr);
  view->SetContent(ViewItem(4, u"v1.amr"));
  CKWComPtr<IKWData> bare = NewTree();
  // No Content child means no new request, so the count stays at 1 while the old player is still
  // taken out.
  ASSERT_EQ(S_OK, view->SetContent(bare));
  EXPECT_EQ(1u, PlayerRequests().size());
  EXPECT_TRUE(Players(view).empty());
  ASSERT_EQ(S_OK, view->SetContent(ViewItem(4, nullptr)));
  ASSERT_EQ(2u, PlayerRequests().size());
  // The fallback x would come back if the field were missing. An empty result therefore shows that
  // strFilePath was sent as an empty string, and the kind check confirms its type.
  EXPECT_EQ(u"", PlayerRequests()[1]->GetString("strFilePath", u"x").str());
  EXPECT_EQ(KWDataKind::String, PlayerRequests()[1]->GetKind("strFilePath"));
}

TEST_F(AudioTest, WithoutAListenerTheRequestIsDropped) {
  // Has to come before Make, because the row sends its first request during creation.
  CoreUnregisterExtension(KW_IID(IKWFrameCreateSink), static_cast<IKWFrameCreateSink*>(player_.get()));
  auto item = Make<IKWAudioItem>(Clip(3, u"a.amr"));
  // A request that nobody answers isn't an error for the caller: the refill still returns S_OK and
  // simply leaves the row without a player.
  EXPECT_EQ(S_OK, item->SetAudio(Clip(3, u"b.amr")));
  EXPECT_TRUE(PlayerRequests().empty());
  EXPECT_TRUE(Players(item).empty());
}

}  // namespace
