/*
 * Compares MD5 digests, file hashes, hex text and URL escapes with fixed expected values. Hex
 * turns a digest into uppercase hex, and Md5Of hashes a string through the one-shot call, so the
 * vectors can be compared as text. The incremental hasher is checked against that one-shot call,
 * and the file hash against one of the same vectors, while the encoders run on small sets of
 * inputs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/basalt/KWEncode.h"
#include "client/basalt/KWHash.h"
#include "testing/client/KWClientFixture.h"

namespace {

std::string Hex(const BYTE* d, size_t n) { return Util::Encode::Encode16A(d, n).str(); }

std::string Md5Of(const std::string& s) {
  BYTE d[16];
  // EXPECT rather than ASSERT: a fatal assertion returns void and does not compile in a function
  // that returns a value.
  EXPECT_TRUE(Md5HashBuffer(d, s.data(), s.size()));
  return Hex(d, 16);
}

TEST(Md5, KnownVectors) {
  const struct {
    std::string in;
    const char* md5;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      // 55, 56 and 64 bytes: the padding edges.
      {std::string(55, 'x'), "04364420E25C512FD958A70738AA8F72"},
      {std::string(56, 'x'), "668A72D5BA17F08E62DABCAFAD6DB14B"},
      {std::string(64, 'x'), "C1BB4F81D892B2D57947682AEB252456"},
      {std::string(1000000, 'a'), "7707D6AE4E027C70EEA2A935C2296F21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.md5, Md5Of(c.in)) << "length " << c.in.size();
  }
}

TEST(Md5, IncrementalEqualsOneShotAtEverySplit) {
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i * 7 + 3);
  BYTE whole[16];
  ASSERT_TRUE(Md5HashBuffer(whole, data.data(), data.size()));
  // Both ends are included: split 0 and split 200 each make one of the two updates empty.
  for (size_t split = 0; split <= data.size(); ++split) {
    CKWMd5 md5;
    md5.Update(data.data(), split);
    md5.Update(data.data() + split, data.size() - split);
    BYTE d[16];
    md5.Final(d);
    ASSERT_EQ(Hex(whole, 16), Hex(d, 16)) << "split " << split;
  }
  // Lengths around the padding edges, fed byte by byte.
  for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
    // MD5 adds a 0x80 byte and an 8-byte length: 55 + 9 = 64 just fills a block, 56 spills into a
    // second, and 119 and 120 repeat this one block later.
    CKWMd5 md5;
    for (size_t i = 0; i < len; ++i) md5.Update(&data[i], 1);
    BYTE d[16], e[16];
    md5.Final(d);
    Md5HashBuffer(e, data.data(), len);
    EXPECT_EQ(Hex(e, 16), Hex(d, 16)) << "length " << len;
  }
}

TEST(Md5, RefusesNullArguments) {
  BYTE d[16];
  EXPECT_FALSE(Md5HashBuffer(nullptr, "a", 1));
  EXPECT_FALSE(Md5HashBuffer(d, nullptr, 3));
  // Null data is accepted only with length 0 and hashes as empty input.
  EXPECT_TRUE(Md5HashBuffer(d, nullptr, 0));
  EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", Hex(d, 16));
}

class FileHashTest : public KWClientFixture {};

TEST_F(FileHashTest, HashAndSizeOfAFile) {
  std::string path = client().PathIn("pic.bin");
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    // fputs writes the 14 characters without the terminating zero, so size and digest match the
    // plain vector above.
    std::fputs("message digest", f);
    std::fclose(f);
  }
  CKWComPtr<IKWBuffer> hash;
  DWORD size = 0;
  ASSERT_EQ(S_OK, Util::FS::GetFileHash(KWFromUtf8(path).c_str(), &hash, &size));
  EXPECT_EQ(14u, size);
  ASSERT_EQ(16u, hash->GetSize());
  EXPECT_EQ("F96B697D7CB7938D525A2F31AAF161D0", Hex(hash->GetData(), 16));

  // Either out pointer may be left out.
  DWORD sizeOnly = 0;
  EXPECT_EQ(S_OK, Util::FS::GetFileHash(KWFromUtf8(path).c_str(), nullptr, &sizeOnly));
  EXPECT_EQ(14u, sizeOnly);
}

TEST_F(FileHashTest, MissingFileOrFolderFails) {
  CKWComPtr<IKWBuffer> hash;
  // Kept as a marker: finding 77 at the end shows that failed calls leave size alone.
  DWORD size = 77;
  EXPECT_EQ(E_FAIL, Util::FS::GetFileHash(KWFromUtf8(client().PathIn("none.bin")).c_str(), &hash, &size));
  EXPECT_EQ(E_FAIL, Util::FS::GetFileHash(KWFromUtf8(client().DataFolder()).c_str(), &hash, &size));
  EXPECT_FALSE(hash);
  EXPECT_EQ(77u, size);
  EXPECT_EQ(E_INVALIDARG, Util::FS::GetFileHash(u"", &hash, &size));
}

TEST(Encode16, HexOfBytesAndBack) {
  const uint8_t bytes[] = {0x00, 0x0A, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(u"000A7F80FF", Util::Encode::Encode16(bytes, sizeof bytes).str());
  EXPECT_EQ(u"", Util::Encode::Encode16(bytes, 0).str());

  std::vector<uint8_t> back;
  ASSERT_TRUE(Util::Encode::Decode16(u"000a7F80fF", &back));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof bytes), back);
  for (const char16_t* bad : {u"0", u"0G", u"zz", u"00 1"}) {
    // Starts non-empty so that the check below proves a failed decode clears the output.
    back = {1};
    EXPECT_FALSE(Util::Encode::Decode16(bad, &back)) << KWToUtf8(bad);
    EXPECT_TRUE(back.empty());
  }
}

TEST(EncodeUrl, TableOfOptions) {
  const struct {
    const char16_t* in;
    // True also escapes separators such as / ? = & #; a percent sign or a tab is escaped even when
    // this is false.
    bool reserved;
    // True writes a space as +, which is why a real plus must become %2B.
    bool plus;
    const char16_t* out;
  } cases[] = {
      {u"AZaz09-_.~", true, false, u"AZaz09-_.~"},
      {u"a b", true, false, u"a%20b"},
      {u"a b", true, true, u"a+b"},
      {u"a+b", true, true, u"a%2Bb"},
      {u"x/y?z=1&w#f", true, false, u"x%2Fy%3Fz%3D1%26w%23f"},
      {u"x/y?z=1&w#f", false, false, u"x/y?z=1&w#f"},
      {u"100%", false, false, u"100%25"},
      {u"\u00e9", true, false, u"%C3%A9"},
      {u"\u6587\u4ef6.txt", true, false, u"%E6%96%87%E4%BB%B6.txt"},
      {u"\U0001F600", true, false, u"%F0%9F%98%80"},
      {u"tab\there", false, false, u"tab%09here"},
      {u"", true, false, u""},
  };
  // Characters beyond ASCII are escaped as UTF-8 bytes: U+00E9 gives C3 A9, and U+1F600, two units
  // in UTF-16, must be joined first to give F0 9F 98 80.
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, Util::Encode::EncodeUrl(c.in, c.reserved, c.plus).str())
        << KWToUtf8(c.in) << " reserved=" << c.reserved << " plus=" << c.plus;
  }
  EXPECT_EQ(u"", Util::Encode::EncodeUrl(nullptr, true, false).str());
}

}  // namespace
