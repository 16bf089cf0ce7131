/*
 * Checks reading a picture's size and making an upright copy of a photo. The helpers paint a
 * two-coloured bitmap, encode it as JPEG and splice in an orientation tag; the tests write the
 * bytes to the client's folder, convert the file and decode the result. A conversion that does not
 * apply answers E_FAIL and leaves no target file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/pixora/KWPicture.h"
#include "core/media/ImageFiles.h"
#include "testing/client/KWClientFixture.h"

namespace {

// Left half red, right half blue.
KWBitmap TwoColours(int width, int height) {
  KWBitmap b;
  b.width = width;
  b.height = height;
  // Four bytes per pixel, all zero at first, so the green byte never needs to be set.
  b.pixels.resize(static_cast<size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &b.pixels[static_cast<size_t>((y * width + x) * 4)];
      // Byte 0 is red and byte 2 is blue. At width 40, columns 0 to 19 are red and 20 to 39 blue.
      p[0] = x < width / 2 ? 255 : 0;
      p[2] = x < width / 2 ? 0 : 255;
      p[3] = 255;
    }
  }
  return b;
}

// A JPEG whose APP1 segment carries the EXIF orientation tag (none for kNoTag).
constexpr int kNoTag = -1;

std::vector<uint8_t> JpegWithOrientation(const KWBitmap& bitmap, int orientation) {
  std::vector<uint8_t> jpeg;
  EXPECT_EQ(S_OK, KWPicture::EncodeToMemory(bitmap, KWPictureFormat::Jpeg, &jpeg));
  if (orientation == kNoTag) return jpeg;
  // The length 34 counts itself but not the marker: 2 for the length, 6 for "Exif", 8 for the TIFF
  // header, 2 for the entry count, 12 for the entry and 4 for the next offset.
  const uint8_t app1[] = {
      0xFF,
      0xE1,
      0x00,
      0x22,
      'E',
      'x',
      'i',
      'f',
      0,
      0,  // marker, length 34, "Exif\0\0"
      'I',
      'I',
      0x2A,
      0x00,
      0x08,
      0x00,
      0x00,
      0x00,  // little-endian TIFF, IFD at 8
      0x01,
      0x00,  // one entry
      0x12,
      0x01,
      0x03,
      0x00,
      0x01,
      0x00,
      0x00,
      0x00,  // orientation, SHORT, count 1
      static_cast<uint8_t>(orientation),
      0x00,
      0x00,
      0x00,  // value
      0x00,
      0x00,
      0x00,
      0x00,  // no next IFD
  };
  // The first two bytes of a JPEG are its start marker, so the segment goes right behind them.
  jpeg.insert(jpeg.begin() + 2, std::begin(app1), std::end(app1));
  return jpeg;
}

class ImageFilesTest : public KWClientFixture {
 protected:
  CKWStringW Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = client().PathIn(name);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return CKWStringW::FromUtf8(path);
  }
  // Only builds the path; nothing is created.
  CKWStringW Target(const std::string& name) { return CKWStringW::FromUtf8(client().PathIn(name)); }
  static bool Exists(const CKWStringW& path) { return std::filesystem::exists(path.ToUtf8()); }
};

TEST_F(ImageFilesTest, SizeComesFromThePictureAndNothingIsWrittenForOtherFiles) {
  std::vector<uint8_t> png;
  ASSERT_EQ(S_OK, KWPicture::EncodeToMemory(TwoColours(30, 12), KWPictureFormat::Png, &png));
  DWORD width = 1, height = 2;
  GetImageFileSize(Write("a.png", png), &width, &height);
  EXPECT_EQ(30u, width);
  EXPECT_EQ(12u, height);

  // The values 1 and 2 are marks: if they survive both calls, a file that is no picture and a
  // missing file leave the outputs alone.
  width = 1;
  height = 2;
  GetImageFileSize(Write("a.txt", {'n', 'o', 'p', 'e'}), &width, &height);
  GetImageFileSize(Target("missing.png"), &width, &height);
  EXPECT_EQ(1u, width);
  EXPECT_EQ(2u, height);
}

TEST_F(ImageFilesTest, PhotoTurnedNinetyDegreesGetsAnUprightCopy) {
  // Orientation 6 means the picture must be turned 90 degrees clockwise to stand upright, so 40 by
  // 20 becomes 20 by 40.
  const CKWStringW source = Write("photo.jpg", JpegWithOrientation(TwoColours(40, 20), 6));
  const CKWStringW target = Target("upright.jpg");
  ASSERT_EQ(S_OK, ConvertImageFile(source, target));

  KWBitmap upright;
  KWPictureInfo info;
  ASSERT_EQ(S_OK, KWPicture::Decode(target.str(), &upright, &info));
  EXPECT_EQ(KWPictureFormat::Jpeg, info.format);
  EXPECT_EQ(20, upright.width);
  EXPECT_EQ(40, upright.height);
  // Turned clockwise: the red left half is now on top.
  const uint8_t* top = &upright.pixels[static_cast<size_t>((5 * 20 + 10) * 4)];
  const uint8_t* bottom = &upright.pixels[static_cast<size_t>((35 * 20 + 10) * 4)];
  EXPECT_GT(top[0], 200);
  EXPECT_LT(top[2], 60);
  EXPECT_LT(bottom[0], 60);
  EXPECT_GT(bottom[2], 200);
}

TEST_F(ImageFilesTest, UprightCopyToAnAliasPathLandsInTheMountedFolder) {
  const std::string folder = client().PathIn("temp");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(S_OK,
            FS::AddFileSystem(FS::kFileSystemFolder, CKWStringW::FromUtf8(folder), u"TrovaryTempImagePath"));
  const CKWStringW source = Write("photo.jpg", JpegWithOrientation(TwoColours(40, 20), 6));
  // Sources come by alias too: a picture taken in is named "OSRoot:" + its path.
  ASSERT_EQ(S_OK, ConvertImageFile(u"OSRoot:" + source, u"TrovaryTempImagePath:upright.jpg"));
  KWPictureInfo info;
  // Read through the real folder, which proves that the alias was resolved to the mounted place.
  ASSERT_EQ(S_OK, KWPicture::ReadInfo(folder + "/upright.jpg", &info));
  EXPECT_EQ(20, info.width);
  EXPECT_EQ(40, info.height);
  EXPECT_EQ(E_FAIL, ConvertImageFile(source, u"NoSuchAlias:upright.jpg"));
}

TEST_F(ImageFilesTest, UprightPhotoIsReencodedUnturned) {
  // Orientation 1 is already upright, yet it is a valid tag, so the call succeeds and keeps 40 by
  // 20.
  const CKWStringW source = Write("photo.jpg", JpegWithOrientation(TwoColours(40, 20), 1));
  const CKWStringW target = Target("copy.jpg");
  ASSERT_EQ(S_OK, ConvertImageFile(source, target));
  KWPictureInfo info;
  ASSERT_EQ(S_OK, KWPicture::ReadInfo(target.str(), &info));
  EXPECT_EQ(40, info.width);
  EXPECT_EQ(20, info.height);
}

TEST_F(ImageFilesTest, FilesWithoutOrientationAreLeftToThePlainCopy) {
  std::vector<uint8_t> png;
  ASSERT_EQ(S_OK, KWPicture::EncodeToMemory(TwoColours(8, 8), KWPictureFormat::Png, &png));
  // Only tags 1 to 8 count as an orientation, so 0 and 9 are treated like a file without one.
  struct Case {
    const char* what;
    std::string name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"jpeg without orientation", "plain.jpg", JpegWithOrientation(TwoColours(8, 8), kNoTag)},
      {"jpeg with orientation 0", "zero.jpg", JpegWithOrientation(TwoColours(8, 8), 0)},
      {"orientation above 8", "nine.jpg", JpegWithOrientation(TwoColours(8, 8), 9)},
      {"png", "p.png", png},
      {"no picture at all", "notes.txt", {'h', 'i'}},
  };
  for (const Case& c : cases) {
    const CKWStringW target = Target("out-" + c.name);
    EXPECT_EQ(E_FAIL, ConvertImageFile(Write(c.name, c.bytes), target)) << c.what;
    // With no target left behind, a caller can make its plain copy after the failure.
    EXPECT_FALSE(Exists(target)) << c.what;
  }
  EXPECT_EQ(E_FAIL, ConvertImageFile(Target("missing.jpg"), Target("out-missing.jpg")));
}

}  // namespace
