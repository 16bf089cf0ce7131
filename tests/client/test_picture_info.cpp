/*
 * Checks how pictures are read, turned upright and written: size and format from a file's content,
 * the EXIF orientation of JPEGs, the eight orientation transforms, and encoding and decoding. No
 * sample files are needed, as Pattern makes pixels whose colours tell their position, Jpeg encodes
 * them, and ExifSegment with WithSegment puts an orientation into the result. Byte offsets used to
 * damage data in the tests depend on the exact layout ExifSegment writes, so a change there must
 * be carried over to them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/basalt/KWString.h"
#include "client/pixora/KWPicture.h"
#include "testing/client/KWClientFixture.h"

namespace {

namespace fs = std::filesystem;

// A bitmap whose every pixel is distinct: R = x, G = y.
KWBitmap Pattern(int w, int h) {
  KWBitmap b;
  b.width = w;
  b.height = h;
  // Coordinates are stored times 40, so dividing a channel by 40 gives the coordinate back. That
  // holds up to 6; 7 * 40 = 280 wraps to 24.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.pixels.insert(b.pixels.end(), {uint8_t(x * 40), uint8_t(y * 40), 200, 255});
  return b;
}

// An EXIF APP1 segment carrying only the orientation tag.
std::vector<uint8_t> ExifSegment(int orientation, bool littleEndian) {
  // The block is built apart from the segment because its offsets count from its own first byte.
  // It has 38 bytes: an 8-byte header, a 2-byte count, two 12-byte entries and a 4-byte link to
  // the next directory.
  std::vector<uint8_t> tiff;
  auto u16 = [&](uint16_t v) {
    if (littleEndian) tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8)});
    else tiff.insert(tiff.end(), {uint8_t(v >> 8), uint8_t(v)});
  };
  auto u32 = [&](uint32_t v) {
    if (littleEndian) tiff.insert(tiff.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    else tiff.insert(tiff.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  };
  // II marks low byte first and MM high byte first. The helpers above write all later numbers in
  // the order chosen here.
  tiff.insert(tiff.end(), littleEndian ? std::initializer_list<uint8_t>{'I', 'I'} : std::initializer_list<uint8_t>{'M', 'M'});
  u16(42);
  // The directory offset is 8, directly after the header.
  u32(8);
  u16(2);
  u16(0x010F);  // camera maker first, so the orientation is not the first entry
  u16(2);
  u32(4);
  // Four bytes of text fit into the entry's value field, so no offset to outside data is needed.
  u32(0x00616263);
  u16(0x0112);
  u16(3);
  u32(1);
  // A 16-bit value takes only the first half of the 4-byte value field; the zero after it fills
  // the rest.
  u16(static_cast<uint16_t>(orientation));
  u16(0);
  u32(0);
  std::vector<uint8_t> seg = {0xFF, 0xE1};
  // A JPEG segment's length counts its own two bytes but not the marker: 2 + 6 + 38 = 46, for a
  // segment of 48 bytes in all.
  size_t len = 2 + 6 + tiff.size();
  seg.push_back(uint8_t(len >> 8));
  seg.push_back(uint8_t(len));
  seg.insert(seg.end(), {'E', 'x', 'i', 'f', 0, 0});
  seg.insert(seg.end(), tiff.begin(), tiff.end());
  return seg;
}

std::vector<uint8_t> Jpeg(int w, int h) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(S_OK, KWPicture::EncodeToMemory(Pattern(w, h), KWPictureFormat::Jpeg, &bytes));
  return bytes;
}

std::vector<uint8_t> WithSegment(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& seg) {
  // Position 2 is right behind the two-byte start marker. The picture is taken by value, so the
  // caller's bytes stay as they were.
  jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
  return jpeg;
}

class PictureTest : public KWClientFixture {
 protected:
  std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = client().PathIn(name);
    // The stream is closed when this function returns, so the file is complete before a caller
    // opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

TEST_F(PictureTest, SizeFormatAndOrientationOfFiles) {
  std::vector<uint8_t> png, bmp;
  ASSERT_EQ(S_OK, KWPicture::EncodeToMemory(Pattern(5, 2), KWPictureFormat::Png, &png));
  ASSERT_EQ(S_OK, KWPicture::EncodeToMemory(Pattern(3, 7), KWPictureFormat::Bmp, &bmp));
  // Width and height are those stored in the file, so rot6.jpg is still 4 by 3 although it would
  // be shown turned. In zero.jpg the tag is present with the value 0, so hasOrientation means that
  // a tag was found, not that its value is usable.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int w, h;
    KWPictureFormat format;
    bool hasOrientation;
    int orientation;
  } cases[] = {
      {"plain.jpg", Jpeg(4, 3), 4, 3, KWPictureFormat::Jpeg, false, 0},
      {"rot6.jpg", WithSegment(Jpeg(4, 3), ExifSegment(6, true)), 4, 3, KWPictureFormat::Jpeg, true, 6},
      {"rot8be.jpg", WithSegment(Jpeg(4, 3), ExifSegment(8, false)), 4, 3, KWPictureFormat::Jpeg, true, 8},
      {"zero.jpg", WithSegment(Jpeg(4, 3), ExifSegment(0, true)), 4, 3, KWPictureFormat::Jpeg, true, 0},
      {"p.png", png, 5, 2, KWPictureFormat::Png, false, 0},
      {"b.bmp", bmp, 3, 7, KWPictureFormat::Bmp, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Write(c.name, c.bytes);
    KWPictureInfo info;
    ASSERT_EQ(S_OK, KWPicture::ReadInfo(KWFromUtf8(path), &info));
    EXPECT_EQ(c.w, info.width);
    EXPECT_EQ(c.h, info.height);
    EXPECT_EQ(c.format, info.format);
    EXPECT_EQ(c.hasOrientation, info.hasOrientation);
    EXPECT_EQ(c.orientation, info.orientation);
  }
}

TEST_F(PictureTest, NotAPictureAndMissingFilesAreReported) {
  KWPictureInfo info;
  // 99 is a marker: it must still be there after all the failing calls, so ReadInfo may fill the
  // result only on success.
  info.width = 99;
  EXPECT_EQ(KW_E_NOTPICTURE, KWPicture::ReadInfo(Write("notes.txt", {'h', 'e', 'l', 'l', 'o'}), &info));
  EXPECT_EQ(KW_E_NOTPICTURE, KWPicture::ReadInfo(Write("empty.jpg", {}), &info));
  std::vector<uint8_t> cut = Jpeg(4, 3);
  // The first 20 bytes still start like a JPEG, so the start marker alone must not be enough to
  // accept a file.
  cut.resize(20);
  EXPECT_EQ(KW_E_NOTPICTURE, KWPicture::ReadInfo(Write("cut.jpg", cut), &info));
  EXPECT_EQ(KW_E_FILEIO, KWPicture::ReadInfo(client().PathIn("missing.png"), &info));
  EXPECT_EQ(99, info.width);
  KWBitmap bmp;
  // Reads the notes.txt written at the start of this test.
  EXPECT_EQ(KW_E_NOTPICTURE, KWPicture::Decode(client().PathIn("notes.txt"), &bmp));
}

TEST(ExifOrientation, DamagedSegmentsNeverReadOutOfBounds) {
  const std::vector<uint8_t> good = ExifSegment(6, true);
  const std::vector<uint8_t> jpeg = Jpeg(4, 3);
  // Cut the segment's TIFF block at every length short of the orientation entry's end (the
  // last 4 bytes, the next-IFD offset, are not needed), keeping the segment length consistent.
  const size_t entryEnd = good.size() - 4;
  // Starts at 10, where only the marker, the length and the Exif name are left and the TIFF block
  // is empty.
  for (size_t keep = 10; keep <= good.size(); ++keep) {
    std::vector<uint8_t> seg(good.begin(), good.begin() + keep);
    // The length leaves out the two marker bytes, as in ExifSegment. Without this the cut segment
    // would swallow picture data behind it, and another check would be tested.
    seg[2] = uint8_t((keep - 2) >> 8);
    seg[3] = uint8_t(keep - 2);
    std::vector<uint8_t> bytes = WithSegment(jpeg, seg);
    // Set to true first, so the function has to write false itself when there is no orientation.
    bool found = true;
    int o = KWPicture::ReadExifOrientation(bytes.data(), bytes.size(), &found);
    EXPECT_EQ(keep >= entryEnd ? 6 : 0, o) << keep;
    EXPECT_EQ(keep >= entryEnd, found) << keep;
  }
  // A segment length running past the end of the data, a huge IFD offset, an entry count past
  // the end of the block (with the orientation entry renamed so the walk goes on).
  std::vector<uint8_t> longer = WithSegment(jpeg, good);
  // Byte 5 is the low byte of the segment length, which becomes 255 while only 40 bytes are kept.
  longer[5] = 0xFF;
  longer.resize(40);
  EXPECT_EQ(0, KWPicture::ReadExifOrientation(longer.data(), longer.size()));
  std::vector<uint8_t> offset = WithSegment(jpeg, good);
  // The TIFF block starts at 2 + 4 + 6 = 12, and 4 further on is the directory offset. It changes
  // from 8 to 240, far behind the 38-byte block.
  offset[2 + 4 + 6 + 4] = 0xF0;
  EXPECT_EQ(0, KWPicture::ReadExifOrientation(offset.data(), offset.size()));
  std::vector<uint8_t> count = WithSegment(jpeg, good);
  // The entry count becomes 65535. The second entry's tag, 12 bytes after the first at block
  // offset 10, turns from 0x0112 into 0x0113, so the search does not stop at it and runs on to the
  // end of the block.
  count[2 + 4 + 6 + 8] = 0xFF;
  count[2 + 4 + 6 + 9] = 0xFF;
  count[2 + 4 + 6 + 10 + 12] = 0x13;
  EXPECT_EQ(0, KWPicture::ReadExifOrientation(count.data(), count.size()));
  // Not a JPEG at all.
  EXPECT_EQ(0, KWPicture::ReadExifOrientation("\xFF", 1));
  EXPECT_EQ(0, KWPicture::ReadExifOrientation(nullptr, 0));
}

TEST(PictureTransform, EveryOrientationMapsPixelsUpright) {
  // For a 3x2 source, where the source pixel (sx, sy) lands in the result (its size swaps for
  // the four transforms that turn by a quarter).
  const KWBitmap src = Pattern(3, 2);
  // The two upper corners are enough to tell all eight transforms apart, as no two rows name the
  // same pair. For orientation 6, a quarter turn clockwise, the lower left source pixel (0,1)
  // moves to the upper left and (0,0) to the upper right.
  const struct {
    int orientation;
    int transform;
    int w, h;
    // result pixel (0,0) and (w-1,0) come from these source pixels
    int topLeftX, topLeftY, topRightX, topRightY;
  } cases[] = {
      {1, KWTransform_None, 3, 2, 0, 0, 2, 0},
      {2, KWTransform_FlipHorizontal, 3, 2, 2, 0, 0, 0},
      {3, KWTransform_Rotate180, 3, 2, 2, 1, 0, 1},
      {4, KWTransform_FlipVertical, 3, 2, 0, 1, 2, 1},
      {5, KWTransform_Transpose, 2, 3, 0, 0, 0, 1},
      {6, KWTransform_Rotate90, 2, 3, 0, 1, 0, 0},
      {7, KWTransform_Transverse, 2, 3, 2, 1, 2, 0},
      {8, KWTransform_Rotate270, 2, 3, 2, 0, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    EXPECT_EQ(c.transform, KWPicture::OrientationToTransform(c.orientation));
    KWBitmap out;
    ASSERT_EQ(S_OK, KWPicture::Transform(src, c.transform, &out));
    ASSERT_EQ(c.w, out.width);
    ASSERT_EQ(c.h, out.height);
    // Finds a pixel by row and column at four bytes each, and undoes Pattern's factor of 40.
    auto px = [&](int x, int y) { return std::make_pair(out.pixels[(y * out.width + x) * 4] / 40, out.pixels[(y * out.width + x) * 4 + 1] / 40); };
    EXPECT_EQ(std::make_pair(c.topLeftX, c.topLeftY), px(0, 0));
    EXPECT_EQ(std::make_pair(c.topRightX, c.topRightY), px(c.w - 1, 0));
  }
  for (int bad : {0, 9, -1}) EXPECT_EQ(-1, KWPicture::OrientationToTransform(bad));
  KWBitmap out;
  // 8 is a valid orientation but not a valid transform, so the two numberings must not be mixed.
  EXPECT_EQ(E_INVALIDARG, KWPicture::Transform(src, 8, &out));
  KWBitmap broken = src;
  // Leaves 23 bytes where 3 * 2 * 4 = 24 are needed, so the size has to be checked even when no
  // pixel moves.
  broken.pixels.pop_back();
  EXPECT_EQ(E_INVALIDARG, KWPicture::Transform(broken, 0, &out));
  // In place.
  KWBitmap inPlace = src;
  // Source and result are the same object, so the source must not be overwritten before its last
  // pixel is read.
  ASSERT_EQ(S_OK, KWPicture::Transform(inPlace, KWTransform_Rotate90, &inPlace));
  EXPECT_EQ(2, inPlace.width);
}

TEST_F(PictureTest, UprightCopyOfAnOrientationSixPhotoSwapsWidthAndHeight) {
  std::string src = Write("rot6.jpg", WithSegment(Jpeg(8, 4), ExifSegment(6, true)));
  std::u16string target = KWFromUtf8(client().PathIn("upright.jpg"));
  ASSERT_EQ(S_OK, KWPicture::WriteUprightCopy(KWFromUtf8(src), target));
  KWPictureInfo info;
  ASSERT_EQ(S_OK, KWPicture::ReadInfo(target, &info));
  EXPECT_EQ(4, info.width);
  EXPECT_EQ(8, info.height);
  EXPECT_EQ(KWPictureFormat::Jpeg, info.format);
  // The copy carries no orientation of its own any more.
  EXPECT_FALSE(info.hasOrientation);
}

TEST_F(PictureTest, UprightCopyNeedsAnOrientation) {
  // No tag at all, a tag of 0 and a tag of 9 fail alike, as valid orientations run from 1 to 8.
  // The target must not exist afterwards, so the check has to come before the file is created.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"none.jpg", Jpeg(4, 3)},
      {"zero.jpg", WithSegment(Jpeg(4, 3), ExifSegment(0, true))},
      {"nine.jpg", WithSegment(Jpeg(4, 3), ExifSegment(9, true))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string src = Write(c.name, c.bytes);
    std::string target = client().PathIn(std::string("out-") + c.name);
    EXPECT_EQ(E_FAIL, KWPicture::WriteUprightCopy(KWFromUtf8(src), KWFromUtf8(target)));
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(PictureTest, DecodeAndReencodeInTheSourceFormat) {
  for (KWPictureFormat f : {KWPictureFormat::Png, KWPictureFormat::Bmp}) {
    std::string path = client().PathIn(f == KWPictureFormat::Png ? "x.png" : "x.bmp");
    const KWBitmap src = Pattern(5, 3);
    ASSERT_EQ(S_OK, KWPicture::Encode(src, f, path));
    KWBitmap back;
    KWPictureInfo info;
    ASSERT_EQ(S_OK, KWPicture::Decode(path, &back, &info));
    EXPECT_EQ(f, info.format);
    // Lossless formats give the pixels back exactly.
    EXPECT_EQ(src.pixels, back.pixels);
  }
  KWBitmap src = Pattern(2, 2);
  std::vector<uint8_t> out;
  // Gif can be named as a format but not written, so it gets the same answer as Unknown.
  EXPECT_EQ(KW_E_UNSUPPORTEDFORMAT, KWPicture::EncodeToMemory(src, KWPictureFormat::Gif, &out));
  EXPECT_EQ(KW_E_UNSUPPORTEDFORMAT, KWPicture::EncodeToMemory(src, KWPictureFormat::Unknown, &out));
  // Transparency survives a PNG round trip.
  src.pixels[3] = 0;
  ASSERT_EQ(S_OK, KWPicture::EncodeToMemory(src, KWPictureFormat::Png, &out));
  KWBitmap back;
  ASSERT_EQ(S_OK, KWPicture::DecodeFromMemory(out.data(), out.size(), &back));
  EXPECT_EQ(0, back.pixels[3]);
}

}  // namespace
