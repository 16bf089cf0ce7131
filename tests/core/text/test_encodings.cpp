/*
 * Checks the Base64 codec, the gzip buffer helpers and the HTML text format that chains them.
 * ZipHtmlText replaces a text in place by the Base64 of the gzip of its UTF-16 little-endian
 * bytes, and UnzipHtmlText goes the other way. The tests use known vectors, round trips and a text
 * packed by hand, so that an error made alike in both directions still shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "core/text/Base64.h"
#include "core/text/GZipText.h"

namespace {

std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

std::vector<BYTE> Decode(const CKWStringW& text) {
  // With no buffer the call returns a size to reserve, which may exceed the result: "Zg=="
  // reserves (4 / 4 + 1) * 3 = 6 bytes and decodes to 1.
  std::vector<BYTE> out(Base64Decode(text, nullptr, 0));
  // The arguments are read before the resize, so the decoder sees the full reserve and the vector
  // is then trimmed to the bytes written.
  out.resize(Base64Decode(text, out.data(), out.size()));
  return out;
}

TEST(Base64Test, EncodesTheRfcVectors) {
  struct Case {
    const char* plain;
    const char16_t* encoded;
  } cases[] = {
      {"", u""},
      {"f", u"Zg=="},
      {"fo", u"Zm8="},
      {"foo", u"Zm9v"},
      {"foob", u"Zm9vYg=="},
      {"fooba", u"Zm9vYmE="},
      {"foobar", u"Zm9vYmFy"},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> plain = Bytes(c.plain);
    // The empty row must clear this; its vector may also pass a null pointer with length 0.
    CKWStringW out(u"stale");
    Base64Encode(out, plain.data(), static_cast<int>(plain.size()));
    EXPECT_EQ(std::u16string(c.encoded), out.str()) << c.plain;
    EXPECT_EQ(plain, Decode(c.encoded)) << c.plain;
  }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
  std::vector<BYTE> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<BYTE>(i));
  // Covers each remainder modulo 3, which decides the padding: 255 is 85 full groups, 256 leaves
  // one byte over.
  for (size_t len : {size_t(1), size_t(2), size_t(3), size_t(255), size_t(256)}) {
    CKWStringW text;
    Base64Encode(text, all.data(), static_cast<int>(len));
    EXPECT_EQ(std::vector<BYTE>(all.begin(), all.begin() + static_cast<long>(len)), Decode(text)) << len;
  }
}

TEST(Base64Test, DecodeToPackAppendsAfterWhatThePackHeld) {
  CKWCommPack pack;
  pack.AddByte('>');
  EXPECT_EQ(0, Base64DecodeToPack(CKWStringA("Zm9vYmE="), pack));
  EXPECT_EQ(std::string(">fooba"), std::string(pack.GetData(), pack.GetData() + pack.GetSize()));
  // Empty text succeeds and adds nothing, so the size stays at the one byte held before plus five.
  EXPECT_EQ(0, Base64DecodeToPack(CKWStringA(""), pack));
  EXPECT_EQ(size_t(6), pack.GetSize());
}

// Unlike Base64Decode, this decoder keeps the whole bytes of an unfinished group: "Zg" gives "f",
// while "Z" carries only 6 bits and gives none. "/+8A" stands for 63, 62, 60, 0, whose 24 bits are
// FF EF 00.
TEST(Base64Test, DecodeToPackGoesByteByByteAndSkipsPadding) {
  struct Case {
    const char* text;
    // Holds its own length, as the last row ends in a zero byte that would cut a C string short.
    std::string bytes;
  } cases[] = {
      {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9vYmFy", "foobar"}, {"Zg", "f"}, {"Zm9vYmE", "fooba"}, {"Z", ""},
      {"/+8A", std::string("\xFF\xEF\x00", 3)},
  };
  for (const Case& c : cases) {
    CKWCommPack pack;
    EXPECT_EQ(0, Base64DecodeToPack(CKWStringA(c.text), pack)) << c.text;
    EXPECT_EQ(c.bytes, std::string(pack.GetData(), pack.GetData() + pack.GetSize())) << c.text;
  }
}

TEST(Base64Test, DecodeReportsTheReserveSizeAndRefusesASmallBuffer) {
  EXPECT_EQ(size_t(3), Base64Decode(u"", nullptr, 0));
  EXPECT_EQ(size_t(9), Base64Decode(u"Zm9vYmFy", nullptr, 0));   // (8 / 4 + 1) * 3
  EXPECT_EQ(size_t(9), Base64Decode(u"Zm9vYmFyX", nullptr, 0));  // (9 / 4 + 1) * 3

  BYTE out[6] = {};
  // The buffer is measured against the 6 bytes really decoded, not the reserve of 9: 5 is refused
  // with 0, 6 is enough.
  EXPECT_EQ(size_t(0), Base64Decode(u"Zm9vYmFy", out, 5));
  EXPECT_EQ(size_t(6), Base64Decode(u"Zm9vYmFy", out, 6));
  // An incomplete last group is ignored.
  EXPECT_EQ(size_t(3), Base64Decode(u"Zm9vYm", out, 6));
  // The buffer still holds "foobar" from the call before, so only the three reported bytes count.
  EXPECT_EQ(std::string("foo"), std::string(out, out + 3));
}

TEST(GZipTest, BufferRoundTripAndEmptyResults) {
  const std::vector<BYTE> plain = Bytes("collect me, collect me, collect me");
  CKWComPtr<IKWBuffer> zipped;
  ASSERT_EQ(S_OK, GZipToBuffer(plain.data(), plain.size(), &zipped));
  ASSERT_TRUE(zipped);
  // A gzip stream has at least a 10-byte header and an 8-byte trailer.
  ASSERT_GE(zipped->GetSize(), size_t(18));
  EXPECT_EQ(0x1F, zipped->GetData()[0]);
  EXPECT_EQ(0x8B, zipped->GetData()[1]);

  CKWComPtr<IKWBuffer> unzipped;
  ASSERT_EQ(S_OK, GUnzipToBuffer(zipped->GetData(), zipped->GetSize(), &unzipped));
  ASSERT_TRUE(unzipped);
  EXPECT_EQ(plain, std::vector<BYTE>(unzipped->GetData(), unzipped->GetData() + unzipped->GetSize()));

  // Data that is no gzip gives an empty buffer, not a failure.
  const std::vector<BYTE> junk = Bytes("not gzip at all");
  CKWComPtr<IKWBuffer> nothing;
  // The result code does not tell junk from data that unzips to nothing; a caller has to look at
  // the size.
  ASSERT_EQ(S_OK, GUnzipToBuffer(junk.data(), junk.size(), &nothing));
  ASSERT_TRUE(nothing);
  EXPECT_EQ(size_t(0), nothing->GetSize());

  EXPECT_EQ(E_POINTER, GZipToBuffer(plain.data(), plain.size(), nullptr));
}

TEST(ZippedHtmlTest, RoundTripsTheUtf16TextUnitForUnit) {
  // Mixes a surrogate pair, an entity and a CRLF, which must all come back unchanged.
  const CKWStringW html(u"<p>\u7B14\u8BB0 \U0001F600 &nbsp;<b>note</b></p>\r\n");
  CKWStringW text = html;
  ASSERT_TRUE(ZipHtmlText(text));
  EXPECT_NE(html, text);
  ASSERT_TRUE(UnzipHtmlText(text));
  EXPECT_EQ(html.str(), text.str());
}

TEST(ZippedHtmlTest, ReadsBase64OfGzipOfUtf16LittleEndian) {
  // Built the way the writers store it, byte by byte.
  const std::u16string html = u"<i>\u00E9\u4E2D</i>";
  std::vector<BYTE> le;
  for (char16_t c : html) {
    // Low byte first whatever the host's byte order: U+4E2D becomes 2D 4E.
    le.push_back(static_cast<BYTE>(c & 0xFF));
    le.push_back(static_cast<BYTE>(c >> 8));
  }
  CGZipBuffer zip;
  ASSERT_TRUE(zip.Zip(le.data(), le.size()));
  CKWStringW text;
  Base64Encode(text, zip.GetData(), static_cast<int>(zip.GetSize()));

  CKWStringW ours(html);
  ASSERT_TRUE(ZipHtmlText(ours));
  const std::vector<BYTE> ourZip = Decode(ours);
  CGUnzipBuffer unzip;
  ASSERT_TRUE(unzip.Unzip(ourZip.data(), ourZip.size()));
  // Compares the unzipped bytes, because equal input may be compressed into different gzip
  // streams.
  EXPECT_EQ(le, unzip.GetBytes());

  ASSERT_TRUE(UnzipHtmlText(text));
  EXPECT_EQ(html, text.str());
}

// FALSE here goes with an unchanged text, in both directions.
TEST(ZippedHtmlTest, EmptyTextIsLeftAlone) {
  CKWStringW empty;
  EXPECT_FALSE(UnzipHtmlText(empty));
  EXPECT_FALSE(ZipHtmlText(empty));
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
