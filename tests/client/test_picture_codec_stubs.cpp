// The picture pieces the editor asks the client for: the codec's type read from a file's
// content, and the clipboard's device-independent bitmaps, which are anyone's data.
#include <gtest/gtest.h>

#include <fstream>

#include "client/pixora/KWDib.h"
#include "client/pixora/KWVexCodec.h"
#include "testing/client/KWClientFixture.h"

namespace {

KWBitmap Pixels(int w, int h) {
  KWBitmap b;
  b.width = w;
  b.height = h;
  // The colour bytes grow by 1, 2 and 3 per pixel, so swapped channels or rows show up. For the 5
  // by 3 bitmap the largest is 3 * 14 = 42, so nothing wraps.
  for (int i = 0; i < w * h; ++i) b.pixels.insert(b.pixels.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0xFF});
  return b;
}

class PictureCodecStubTest : public KWClientFixture {};

TEST_F(PictureCodecStubTest, TheTypeComesFromTheContentNotTheName) {
  // In the picture cases the extension contradicts the format written, so a type taken from the
  // name would be wrong.
  const struct {
    const char* name;
    KWPictureFormat format;  // Unknown: a text file
    int type;
  } cases[] = {
      {"a.png", KWPictureFormat::Jpeg, kVexImageJpeg},
      {"b.jpg", KWPictureFormat::Png, kVexImagePng},
      {"c.gif", KWPictureFormat::Bmp, kVexImageBmp},
      {"d.png", KWPictureFormat::Unknown, kVexImageUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = client().PathIn(c.name);
    if (c.format == KWPictureFormat::Unknown) {
      std::ofstream(path) << "plain text";
    } else {
      ASSERT_EQ(KWPicture::Encode(Pixels(3, 2), c.format, path), S_OK);
    }
    KWVexStub* stub = vexCreateStub(path.c_str());
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(vexGetImageType(stub), c.type);
    // Each stub that was created is deleted again; a missing file gives null and leaves nothing to
    // delete.
    vexDeleteStub(stub);
  }
  EXPECT_EQ(vexCreateStub(client().PathIn("missing.png").c_str()), nullptr);
}

TEST_F(PictureCodecStubTest, ADibRoundTripsAndAShortOrForeignOneIsRefused) {
  const KWBitmap in = Pixels(5, 3);
  std::vector<uint8_t> dib;
  ASSERT_EQ(KWPicture::EncodeDib(in, &dib), S_OK);
  KWBitmap out;
  ASSERT_EQ(KWPicture::DecodeDib(dib.data(), dib.size(), &out), S_OK);
  EXPECT_EQ(out.width, 5);
  EXPECT_EQ(out.height, 3);
  EXPECT_EQ(out.pixels, in.pixels);

  EXPECT_EQ(KWPicture::DecodeDib(dib.data(), dib.size() - 1, &out), KW_E_NOTPICTURE) << "rows cut short";
  // A bitmap info header has 40 bytes, so 39 is one too few.
  EXPECT_EQ(KWPicture::DecodeDib(dib.data(), 39, &out), KW_E_NOTPICTURE) << "header cut short";
  std::vector<uint8_t> huge = dib;
  // Bytes 8 to 11 are the header's height, low byte first. The data holds only three rows, so the
  // claim must be checked against the size before any row is read.
  huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0x00, huge[11] = 0x00;  // 65535 rows claimed
  EXPECT_EQ(KWPicture::DecodeDib(huge.data(), huge.size(), &out), KW_E_NOTPICTURE);
  std::vector<uint8_t> compressed = dib;
  // Byte 16 starts the compression field, where 1 means run-length coding.
  compressed[16] = 1;
  EXPECT_EQ(KWPicture::DecodeDib(compressed.data(), compressed.size(), &out), KW_E_NOTPICTURE);
}

}  // namespace
