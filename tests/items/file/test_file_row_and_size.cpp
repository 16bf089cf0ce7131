// The size text of files, and the file row: its name and size lines, the thumbnail of a picture
// file (shown at once, or asked for once two seconds later), its height, and that a row which
// goes leaves no timer behind.
#include <gtest/gtest.h>

#include "client/basalt/KWTimer.h"
#include "client/pw/IPWWidgets.h"
#include "core/base/KWNamedEvents.h"
#include "core/text/TextUtils.h"
#include "items/file/KWFileSize.h"
#include "items/rowkit/IKWTypedItems.h"
#include "testing/client/PWDriver.h"
#include "tests/items/MediaTestSupport.h"

namespace {

// Zero has a text of its own, sizes below 1024 are whole bytes, and larger ones get two decimals.
// The unit is chosen before rounding: 1048575 / 1024 is 1023.999, which prints as "1024.00KB" and
// does not move up to MB. TB is the last unit, so 2048 TB keeps it.
TEST(FileSizeText, FollowsTheUnitTable) {
  const struct {
    UINT64 size;
    const char16_t* text;
  } cases[] = {
      {0, u"0KB"},
      {1, u"1B"},
      {1023, u"1023B"},
      {1024, u"1.00KB"},
      {1536, u"1.50KB"},
      {1048575, u"1024.00KB"},
      {1048576, u"1.00MB"},
      {1073741824ull, u"1.00GB"},
      {1099511627776ull, u"1.00TB"},
      {1099511627776ull * 2048, u"2048.00TB"},
  };
  for (const auto& c : cases) {
    // The old text must be replaced, not appended to, for zero as well.
    CKWStringW text(u"stale");
    FormatFileSize(text, c.size);
    EXPECT_EQ(c.text, text.str()) << c.size;
  }
}

// Rows are built under the fixture's host and then given new data through SetFileData. Time moves
// only through PWDriver::Advance, so the two-second delay can be checked to the millisecond.
class FileRowTest : public MediaFixture {
 protected:
  static CKWComPtr<IKWData> Data(DWORD lid, const std::u16string& name, UINT64 size,
                                 const std::u16string& thumbnail = u"") {
    CKWComPtr<IKWData> d = NewTree();
    d->SetDWord("dwId", lid);
    d->SetString("name", name.c_str());
    d->SetUin64("size", size);
    // Without a thumbnail the key is left out altogether, not set to an empty text.
    if (!thumbnail.empty()) d->SetString("FileThumbnailPath", thumbnail.c_str());
    return d;
  }
  // A control that is not found gives an empty text as well, which the test of the released panel
  // relies on.
  static std::u16string Text(IPWFrame* owner, const char16_t* name) {
    CKWComPtr<IPWStatic> s;
    CKWStringW text;
    if (FindChildStatic(owner, name, &s)) s->GetStaticText(&text);
    return text.str();
  }
  static std::u16string Picture(IPWFrame* owner) {
    CKWComPtr<IPWImage> image;
    CKWStringW path;
    if (FindChildImage(owner, u"Image", &image)) image->GetImage(&path);
    return path.str();
  }
  // The first data has a name without an extension, so it is no picture and starts no timer of its
  // own.
  CKWComPtr<IKWFileItem> MakeRow(DWORD lid = 5) { return Make<IKWFileItem>(Data(lid, u"x", 0)); }
};

TEST_F(FileRowTest, NamesAboveTwentyThreeCharactersAreShortened) {
  auto row = MakeRow();
  ASSERT_TRUE(row);
  // Exactly at the limit the name stays whole; one more character, below, shortens it.
  const std::u16string name23 = u"abcdefghijklmnopqrs.txt";
  ASSERT_EQ(23u, name23.size());
  ASSERT_EQ(S_OK, row->SetFileData(Data(5, name23, 1536)));
  EXPECT_EQ(name23, Text(row, u"FileName"));
  EXPECT_EQ(u"1.50KB", Text(row, u"FileSize"));
  CKWStringW described;
  EXPECT_EQ(S_OK, row->GetDescriptionText(&described));
  EXPECT_EQ(name23, described.str());

  const std::u16string name24 = u"abcdefghijklmnopqrst.txt";
  row->SetFileData(Data(5, name24, 0));
  CKWStringW shortened;
  // The expected text comes from the same function with limit 23, so the test fixes the limit and
  // not the look of a shortened name. The check that it differs from name24 makes sure something
  // was cut.
  ShortenFileName(shortened, CKWStringW(name24), 23);
  EXPECT_NE(name24, shortened.str());
  EXPECT_EQ(shortened.str(), Text(row, u"FileName"));
  EXPECT_EQ(u"0KB", Text(row, u"FileSize"));
  EXPECT_EQ(u"sysres:FileIcon\\txt_50.png", Picture(row)) << "the client's icon at size 50";
}

TEST_F(FileRowTest, AStoredThumbnailShowsAtOnceAndStartsNoTimer) {
  const std::string thumb = WriteFile("thumbs/t.png", "png");
  auto row = MakeRow();
  // Counted after the row exists, so a difference could come only from SetFileData.
  const size_t timers = KWTimer::GetTimerCount();
  row->SetFileData(Data(5, u"photo.JPG", 10, CKWStringW::FromUtf8(thumb).str()));
  // A picture from disk is shown with the "OSRoot:" prefix, a built-in icon with "sysres:".
  EXPECT_EQ(u"OSRoot:" + CKWStringW::FromUtf8(thumb).str(), Picture(row));
  EXPECT_EQ(timers, KWTimer::GetTimerCount());
  PWDriver::Advance(5000);
  EXPECT_EQ(0u, mgr_->Count("InitDownLoadFile"));
}

TEST_F(FileRowTest, AMissingThumbnailIsAskedForOnceTwoSecondsLater) {
  auto row = MakeRow();
  // The path is set but no such file exists, so it must count as having no thumbnail.
  row->SetFileData(Data(5, u"photo.png", 10, u"/no/such/thumb.png"));
  // 1999 + 1 milliseconds land exactly on the two seconds: nothing before, one request at that
  // moment.
  PWDriver::Advance(1999);
  EXPECT_EQ(0u, mgr_->Count("InitDownLoadFile"));
  PWDriver::Advance(1);
  ASSERT_EQ(1u, mgr_->Count("InitDownLoadFile"));
  EXPECT_EQ(5u, mgr_->Named("InitDownLoadFile")[0].lid);
  EXPECT_EQ(1u, mgr_->Named("InitDownLoadFile")[0].kind) << "the thumbnail only";
  PWDriver::Advance(10000);
  EXPECT_EQ(1u, mgr_->Count("InitDownLoadFile"));
  EXPECT_EQ(u"sysres:FileIcon\\png_50.png", Picture(row));

  // The file logic tells of the thumbnail: another row's id changes nothing.
  const std::string thumb = WriteFile("thumbs/t.png", "png");
  const CKWStringW path = CKWStringW::FromUtf8(thumb);
  // The event reaches any listening row, so the row has to compare the id with its own: 6 is
  // ignored, and 5 replaces the icon.
  FireTrovaryFileEvent(u"OnFileThumbnailsDownload(dwLocalID, bsPath)",
                       [&](ITrovaryFileEvents* l) { l->OnFileThumbnailsDownload(6, path.c_str()); });
  EXPECT_EQ(u"sysres:FileIcon\\png_50.png", Picture(row));
  FireTrovaryFileEvent(u"OnFileThumbnailsDownload(dwLocalID, bsPath)",
                       [&](ITrovaryFileEvents* l) { l->OnFileThumbnailsDownload(5, path.c_str()); });
  EXPECT_EQ(u"OSRoot:" + path.str(), Picture(row));
}

TEST_F(FileRowTest, ARowThatGoesBeforeItsTimerLeavesNoTimerAndAsksNothing) {
  const size_t timers = KWTimer::GetTimerCount();
  {
    auto row = MakeRow();
    row->SetFileData(Data(5, u"photo.png", 10));
    // The picture's timer is waiting now; without it the later count would prove nothing.
    EXPECT_EQ(timers + 1, KWTimer::GetTimerCount());
    // The row must leave its parent and be destroyed while the timer is pending. Advancing past
    // two seconds afterwards would reveal a callback that is still alive.
    host_->RemoveChild(row);
    row->Destroy();
  }
  EXPECT_EQ(timers, KWTimer::GetTimerCount()) << "the one-shot timer went with the row";
  PWDriver::Advance(3000);
  EXPECT_EQ(0u, mgr_->Count("InitDownLoadFile"));
}

TEST_F(FileRowTest, TheRowIsItsPanelPlusFortyHighAndReleasesItsPanel) {
  auto row = MakeRow();
  CKWComPtr<IPWElement> name;
  ASSERT_EQ(S_OK, row->FindChild(u"FileName", &name));
  CKWComPtr<IPWFrame> panel;
  name.As<IPWFrame>()->GetParent(&panel);
  // With the panel 50 high, the row must measure 50 + 40 = 90.
  panel->SetSize(300, 50);
  PWSize size{};
  ASSERT_EQ(S_OK, row.As<IKWMeasurableItem>()->CalcSize(-1, -1, &size));
  EXPECT_EQ(90, size.cy);
  PWRect margins{};
  panel->GetMargins(&margins);
  EXPECT_EQ(45, margins.left);
  EXPECT_EQ(30, margins.top);
  ASSERT_EQ(S_OK, row->ReleaseChildren());
  // Drops the reference to the released panel's child before the pointer is filled again.
  name = nullptr;
  EXPECT_NE(S_OK, row->FindChild(u"FileName", &name));
  EXPECT_EQ(E_FAIL, row->ReleaseChildren()) << "no panel left to release";
  EXPECT_EQ(S_OK, row->SetFileData(Data(5, u"a.txt", 1)));
  EXPECT_EQ(u"", Text(row, u"FileName")) << "without a panel the data is only kept";

  // A refresh builds the panel again and shows the kept file.
  ASSERT_EQ(S_OK, row->Refresh());
  EXPECT_EQ(u"a.txt", Text(row, u"FileName"));
  EXPECT_EQ(u"1B", Text(row, u"FileSize"));
  // This second refresh finds the panel in place. If it added another one, a single
  // ReleaseChildren would leave a FileName behind for the search below to find.
  ASSERT_EQ(S_OK, row->Refresh());
  EXPECT_EQ(S_OK, row->ReleaseChildren());
  CKWComPtr<IPWElement> again;
  EXPECT_NE(S_OK, row->FindChild(u"FileName", &again)) << "a refresh with the panel in place keeps one panel";
}

}  // namespace
