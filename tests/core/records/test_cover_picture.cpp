/*
 * Checks how a cover picture is chosen from an array of picture entries, and how an image is cut
 * to an aspect ratio. The fixture owns the array; tests fill it through Add, write real PNG files
 * through PngFile where sizes have to be read from disk, and ask Chosen for the index of the
 * winner. The entry with the longest shorter side wins, and sizes missing from an entry are read
 * from its file and stored in the entry. The cut itself is checked first as plain arithmetic and
 * then on the pixels of a loaded file.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/pixora/KWPicture.h"
#include "core/records/CoverPicture.h"
#include "core/records/ItemRecord.h"
#include "testing/client/KWClientFixture.h"

namespace {

struct Size {
  DWORD width;
  DWORD height;
};

class CoverPictureTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_EQ(S_OK, Util::Data::CreateKWArray(&pics_));
  }
  // The array is released before the base fixture shuts down, in the reverse order of SetUp.
  void TearDown() override {
    pics_.Release();
    KWClientFixture::TearDown();
  }

  // An entry with its size in CustomeData (none when `withCustom` is false).
  CKWComPtr<IKWData> Add(const std::u16string& path, bool withCustom, Size size = {0, 0}) {
    CKWComPtr<IKWData> entry;
    EXPECT_EQ(S_OK, pics_->AddNewData(&entry));
    entry->SetString(ItemKey::PicRealPath, path.c_str());
    if (withCustom) {
      CKWComPtr<IKWData> custom;
      entry->GetOrCreateData(ItemKey::CustomeData, &custom);
      // A zero side is not written at all, so {0, 0} leaves CustomeData present but without size
      // keys.
      if (size.width) custom->SetDWord(ItemKey::dwPicWidth, size.width);
      if (size.height) custom->SetDWord(ItemKey::dwPicHeight, size.height);
    }
    return entry;
  }

  std::u16string PngFile(const std::string& name, int width, int height) {
    KWBitmap b;
    b.width = width;
    b.height = height;
    // Four bytes for each pixel, so a 20 x 10 picture takes 800 bytes.
    b.pixels.assign(static_cast<size_t>(width * height * 4), 200);
    const std::string path = client().PathIn(name);
    EXPECT_EQ(S_OK, KWPicture::Encode(b, KWPictureFormat::Png, path));
    return CKWStringW::FromUtf8(path).str();
  }

  // Finds the winner by object identity, which also proves that the selection returns the array's
  // own entry and not a copy. SIZE_MAX means that the result is not in the array.
  size_t Chosen() {
    CKWComPtr<IKWData> chosen;
    EXPECT_EQ(S_OK, SelectCoverPicture(pics_, &chosen));
    for (size_t i = 0; i < pics_->GetCount(); ++i) {
      CKWComPtr<IKWData> entry;
      pics_->GetData(i, &entry);
      if (entry.get() == chosen.get()) return i;
    }
    return SIZE_MAX;
  }

  CKWComPtr<IKWArray> pics_;
};

// The shorter sides are 50, 60, 40 and 60. Entry b at index 1 reaches 60 first, and d does not
// replace it although its area is larger.
TEST_F(CoverPictureTest, LongestShorterSideWinsAndTheFirstKeepsATie) {
  Add(u"a", true, {100, 50});
  Add(u"b", true, {60, 80});
  Add(u"c", true, {90, 40});
  Add(u"d", true, {200, 60});  // ties with b
  EXPECT_EQ(size_t(1), Chosen());
  CKWStringW path;
  GetCoverPicturePath(path, pics_);
  EXPECT_EQ(u"b", path.str());
}

TEST_F(CoverPictureTest, WithoutAnySizeTheFirstIsChosen) {
  Add(u"/no/such/one.png", true);
  Add(u"/no/such/two.png", false);
  EXPECT_EQ(size_t(0), Chosen());
}

// The shorter sides read from the files are 10, 48 and 30, so index 1 wins. That entry starts
// without CustomeData, which shows that a size can be found even when the sub-tree is missing.
TEST_F(CoverPictureTest, MissingSizesAreReadFromTheFileAndStored) {
  CKWComPtr<IKWData> small = Add(PngFile("small.png", 20, 10), true);
  Add(PngFile("large.png", 64, 48), false);
  CKWComPtr<IKWData> zero = Add(PngFile("mid.png", 30, 30), true, {0, 0});
  EXPECT_EQ(size_t(1), Chosen());

  CKWComPtr<IKWData> custom;
  ASSERT_EQ(S_OK, small->GetData(ItemKey::CustomeData, &custom));
  EXPECT_EQ(20u, custom->GetDWord(ItemKey::dwPicWidth));
  EXPECT_EQ(10u, custom->GetDWord(ItemKey::dwPicHeight));
  ASSERT_EQ(S_OK, zero->GetData(ItemKey::CustomeData, &custom));
  EXPECT_EQ(30u, custom->GetDWord(ItemKey::dwPicWidth));
}

TEST_F(CoverPictureTest, EmptyOrNullArrayChoosesNothing) {
  CKWComPtr<IKWData> chosen;
  EXPECT_EQ(E_FAIL, SelectCoverPicture(pics_, &chosen));
  EXPECT_EQ(E_FAIL, SelectCoverPicture(nullptr, &chosen));
  // The old text must be cleared, otherwise a caller would go on using the path of an earlier
  // picture.
  CKWStringW path(u"stale");
  GetCoverPicturePath(path, nullptr);
  EXPECT_TRUE(path.IsEmpty());
}

// One side is kept whole and the other follows from the ratio, rounded down: 400 x 300 at 16:9
// gives 400 * 9 / 16 = 225, and 100 x 100 at 3:2 gives 66 from 66.67. A zero side or a zero ratio
// part gives an empty cut.
TEST(FitAspectRectTest, LargestRectangleOfTheAspectInside) {
  struct Case {
    int w, h, a, b;
    int cw, ch;
  } cases[] = {
      {400, 300, 1, 1, 300, 300}, {300, 400, 1, 1, 300, 300}, {400, 300, 16, 9, 400, 225},
      {100, 100, 3, 2, 100, 66},  {101, 50, 2, 1, 100, 50},   {0, 300, 1, 1, 0, 0},
      {400, 300, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const AspectCut cut = FitAspectRect(c.w, c.h, c.a, c.b);
    EXPECT_EQ(c.cw, cut.width) << c.w << "x" << c.h << " " << c.a << ":" << c.b;
    EXPECT_EQ(c.ch, cut.height) << c.w << "x" << c.h << " " << c.a << ":" << c.b;
  }
}

TEST_F(CoverPictureTest, TextureIsTheCentreCutToTheAspect) {
  // Columns 0..9 dark, 10..29 light, 30..39 dark: the square centre cut is all light.
  KWBitmap b;
  b.width = 40;
  b.height = 20;
  b.pixels.resize(40 * 20 * 4);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      for (int k = 0; k < 4; ++k)
        b.pixels[static_cast<size_t>((y * 40 + x) * 4 + k)] = (x >= 10 && x < 30) ? 250 : 5;
  const std::string path = client().PathIn("wide.png");
  ASSERT_EQ(S_OK, KWPicture::Encode(b, KWPictureFormat::Png, path));

  KWBitmap cut;
  // At 1:1 the 40 x 20 picture is cut to 20 x 20 starting at column (40 - 20) / 2 = 10, which is
  // just the light band.
  ASSERT_TRUE(LoadImageTexture(CKWStringW::FromUtf8(path), 1, 1, &cut));
  EXPECT_EQ(20, cut.width);
  EXPECT_EQ(20, cut.height);
  EXPECT_EQ(250, cut.pixels[0]);
  // First byte of the last pixel, row 19 and column 19. With the first pixel it pins both edges of
  // the cut, so a shift by one column would show a dark value.
  EXPECT_EQ(250, cut.pixels[(19 * 20 + 19) * 4]);

  EXPECT_FALSE(LoadImageTexture(CKWStringW::FromUtf8(client().PathIn("none.png")), 1, 1, &cut));
}

}  // namespace
