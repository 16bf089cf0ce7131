// The picture row: the cover with its placeholder, the picture-count line, the social-space
// variant, the rebuild of its panel, its height, and a click on the cover, which opens it in
// the client's image viewer when its file exists and goes on to the list in every case.
#include <gtest/gtest.h>

#include "client/pw/PWEventIds.h"
#include "items/rowkit/IKWGlobalValueService.h"
#include "testing/client/PWDriver.h"
#include "tests/items/factories/element_reads.h"
#include "tests/items/factories/item_factory_fixture.h"

namespace {

using namespace rowtest;

// The path that Image reports when the cover cannot be loaded. The backslashes are part of the
// resource name and have to match exactly.
constexpr char16_t kPlaceholder[] = u"platformres:Misc\\Trovary\\mountaintop100.png";

// Stands in for the image viewer service and records the arguments of each OpenPicture call, so
// the click test can check them without a real viewer. It returns S_OK each time.
class RecordingViewer : public IKWGlobalValueService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGlobalValueService)
  KW_END_INTERFACE_MAP()
  HRESULT OpenPicture(const char16_t* path, DWORD index, DWORD flags, IKWData* options) override {
    opened.push_back(path);
    lastIndex = index;
    lastFlags = flags;
    lastOptions = options;
    return S_OK;
  }
  std::vector<std::u16string> opened;
  // The start value 9 differs from the 0 and 1 the test expects, so a field that was never written
  // cannot pass for a real argument.
  DWORD lastIndex = 9, lastFlags = 9;
  CKWComPtr<IKWData> lastOptions;
};

// Counts the click events that arrive at the frame it is attached to. Other events are accepted
// and ignored, and a null message is tolerated.
class ClickCounter : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnMessage(DWORD, PWEventArgs* message, DWORD, DWORD, DWORD) override {
    if (message && message->id == kPWEventClick) ++clicks;
    return S_OK;
  }
  int clicks = 0;
};

// Make takes the biz value of the item because it selects the layout: 1 gives the ordinary row, 2
// the variant with the 50 by 50 cover.
class PictureItemTest : public ItemFactoryFixture {
 protected:
  CKWComPtr<IKWPictureItem> Make(DWORD biz = 1) { return MakeItem<IKWPictureItem>(Item(biz), 110); }
};

// One picture leaves the count text empty and hides SummaryPanel; three give "3 pictures" and show
// it. The same file listed three times counts as three, so duplicates are not merged.
TEST_F(PictureItemTest, OnePictureShowsNoCountLineAndThreeDo) {
  auto item = Make();
  ASSERT_TRUE(item);
  const CKWStringW a = WritePicture("a.png", 100, 70);
  ASSERT_EQ(S_OK, item->SetPictures(Pictures({a})));
  EXPECT_EQ(a.str(), PictureOf(item, u"Image"));
  EXPECT_EQ(u"", TextOf(item, u"Summary"));
  EXPECT_FALSE(Shown(item, u"SummaryPanel"));

  ASSERT_EQ(S_OK, item->SetPictures(Pictures({a, a, a})));
  EXPECT_EQ(u"3 pictures", TextOf(item, u"Summary"));
  EXPECT_TRUE(Shown(item, u"SummaryPanel"));
  // GetPictures hands back the array from the latest SetPictures, which replaced the earlier one:
  // 3 entries, not 4.
  CKWComPtr<IKWArray> kept;
  item->GetPictures(&kept);
  ASSERT_TRUE(kept);
  EXPECT_EQ(3u, kept->GetCount());
}

// A refused null array leaves nothing stored, so GetPictures yields an empty pointer. A missing
// file is accepted, and the placeholder stands in for it.
TEST_F(PictureItemTest, ACoverThatDoesNotLoadShowsThePlaceholder) {
  auto item = Make();
  EXPECT_EQ(E_FAIL, item->SetPictures(nullptr));
  CKWComPtr<IKWArray> none;
  item->GetPictures(&none);
  EXPECT_FALSE(none);
  ASSERT_EQ(S_OK, item->SetPictures(Pictures({u"/nowhere/x.png"})));
  EXPECT_EQ(kPlaceholder, PictureOf(item, u"Image"));
}

// In this variant a single picture already gets the line "1 pictures"; the text has no singular
// form. The count comes from the list, so the picture need not load.
TEST_F(PictureItemTest, PlazaRowHasASmallCoverAndCountsEvenOnePicture) {
  auto item = Make(2);
  EXPECT_EQ((PWSize{50, 50}), SizeOf(item, u"Image"));
  item->SetPictures(Pictures({u"/nowhere/x.png"}));
  EXPECT_EQ(u"1 pictures", TextOf(item, u"Summary"));
  item->SetSource(u"Plaza");
  EXPECT_TRUE(Shown(item, u"Source"));
  EXPECT_EQ(u"Plaza", TextOf(item, u"Source"));
}

TEST_F(PictureItemTest, ARebuiltPanelShowsTheSameSourceAndPictures) {
  auto item = Make();
  const CKWStringW a = WritePicture("a.png", 100, 70);
  item->SetPictures(Pictures({a, a}));
  item->SetSource(u"Chat");
  // After the drop the Image element is gone. Refresh has to fill the new panel from the pictures
  // and source the row kept, as no setter is called again.
  ASSERT_EQ(S_OK, item->ReleaseChildren());
  EXPECT_FALSE(Child(item, u"Image"));
  ASSERT_EQ(S_OK, item->Refresh());
  EXPECT_EQ(a.str(), PictureOf(item, u"Image"));
  EXPECT_EQ(u"2 pictures", TextOf(item, u"Summary"));
  EXPECT_EQ(u"Chat", TextOf(item, u"Source"));
  EXPECT_EQ(70 + 40, Measured(item));
}

TEST_F(PictureItemTest, ClickOnTheCoverOpensItWhenItsFileExistsAndGoesOnToTheList) {
  // The raw pointer is confined to the block; Attach hands the new object over to viewer, which
  // outlives the clicks.
  CKWComPtr<RecordingViewer> viewer;
  {
    CKWObject<RecordingViewer>* raw = nullptr;
    CKWObject<RecordingViewer>::Create(&raw);
    viewer.Attach(raw);
  }
  // The viewer is registered before any click, because the row is expected to reach it through the
  // service registry and is never given a pointer to it.
  ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(IKWGlobalValueService),
                                                   static_cast<IKWGlobalValueService*>(viewer.get())));
  CKWComPtr<IPWFrame> list;
  ASSERT_TRUE(CreateInnerFrame(&list));
  list->SetSize(400, 400);
  CKWComPtr<ClickCounter> counter;
  {
    CKWObject<ClickCounter>* raw = nullptr;
    CKWObject<ClickCounter>::Create(&raw);
    counter.Attach(raw);
  }
  // The sink sits on the list and not on the row, so a counted click has really travelled past the
  // row to its parent.
  list.As<IPWEventSource>()->AdviseMessageSink(counter.get());
  auto item = Make();
  list->AddChild(item);
  PWDriver driver(item);

  // A picture whose file is gone opens nothing, and the click still reaches the list.
  item->SetPictures(Pictures({u"/nowhere/x.png"}));
  ASSERT_TRUE(driver.Click(u"Image"));
  EXPECT_TRUE(viewer->opened.empty());
  EXPECT_EQ(1, counter->clicks);

  const CKWStringW a = WritePicture("a.png", 100, 70);
  item->SetPictures(Pictures({a}));
  ASSERT_TRUE(driver.Click(u"Image"));
  // One opened path after two clicks shows that the first click, on the missing file, added
  // nothing.
  ASSERT_EQ(1u, viewer->opened.size());
  EXPECT_EQ(a.str(), viewer->opened[0]);
  EXPECT_EQ(0u, viewer->lastIndex);
  EXPECT_EQ(1u, viewer->lastFlags);
  ASSERT_TRUE(viewer->lastOptions);
  // The second argument of GetDWord is the fallback. With 9 there, an option that is absent would
  // read as 9 and fail, so even the two zeros must have been set explicitly.
  EXPECT_EQ(1u, viewer->lastOptions->GetDWord("g_bInitLoaind", 9));
  EXPECT_EQ(0u, viewer->lastOptions->GetDWord("g_dwLoadingType", 9));
  EXPECT_EQ(0u, viewer->lastOptions->GetDWord("isstoreface", 9));
  EXPECT_EQ(2, counter->clicks);

  // Takes the set-up apart in reverse: the sink leaves the list and the row leaves its parent
  // before the list is destroyed, and then the viewer is unregistered so that the client no longer
  // offers it.
  list.As<IPWEventSource>()->UnadviseMessageSink(counter.get());
  list->RemoveChild(item);
  list->Destroy();
  client().Core()->UnregisterService(KW_IID(IKWGlobalValueService));
}

}  // namespace
