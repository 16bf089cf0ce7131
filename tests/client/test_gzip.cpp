/*
 * Compresses byte vectors with CGZipBuffer, unpacks them with CGUnzipBuffer and compares the
 * content, then feeds the unpacker limited, joined, cut and damaged streams. Most tests get their
 * input from the Zip helper, so a fault in compression can also show up in the unpacking tests. A
 * failed unpack has to report an error and leave an empty result, never partial output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Deterministic bytes that compress poorly.
std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> v(n);
  // The xorshift steps below need a non-zero seed, because a zero state would stay zero and yield
  // only zero bytes.
  uint32_t x = 0x12345678;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return v;
}

std::vector<uint8_t> Zip(const std::vector<uint8_t>& in, int level = -1) {
  CGZipBuffer z(level, 0);
  // This check is not fatal: after a failure the helper still returns whatever bytes the object
  // holds, and the caller goes on.
  EXPECT_TRUE(z.Zip(in.data(), in.size()));
  return z.GetBytes();
}

struct RoundTripCase {
  const char* name;
  std::vector<uint8_t> data;
};

TEST(GZipBuffer, RoundTripsContentOfEverySize) {
  // The sizes run from nothing to 3145728 bytes. The noise case has 204807 bytes, an odd count
  // that cannot end on an even chunk boundary.
  const RoundTripCase cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"text", Bytes("the quick brown fox jumps over the lazy dog")},
      {"noise above one chunk", Noise(200 * 1024 + 7)},
      {"zeros of several MiB", std::vector<uint8_t>(3 << 20, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> zipped = Zip(c.data);
    // A gzip member has at least a 10-byte header and an 8-byte trailer. The check is fatal
    // because the next lines index into the header.
    ASSERT_GE(zipped.size(), 18u);
    // gzip wrapper: magic, deflate method.
    EXPECT_EQ(0x1f, zipped[0]);
    EXPECT_EQ(0x8b, zipped[1]);
    EXPECT_EQ(8, zipped[2]);
    CGUnzipBuffer u;
    ASSERT_TRUE(u.Unzip(zipped.data(), zipped.size()));
    EXPECT_EQ(KWGZipError::None, u.GetError());
    EXPECT_EQ(c.data, u.GetBytes());
  }
}

TEST(GZipBuffer, LevelChangesCompressionNotContent) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 20000; ++i) data.push_back(static_cast<uint8_t>("abcabcabd"[i % 9]));
  // Level 0 stores the data as it is, so the wrapper makes the result larger than the input. At
  // level 9 the nine-byte pattern must shrink 20000 bytes to under 2000.
  std::vector<uint8_t> stored = Zip(data, 0);
  std::vector<uint8_t> best = Zip(data, 9);
  EXPECT_GT(stored.size(), data.size());
  EXPECT_LT(best.size(), data.size() / 10);
  CGUnzipBuffer u;
  ASSERT_TRUE(u.Unzip(stored.data(), stored.size()));
  EXPECT_EQ(data, u.GetBytes());
}

TEST(GZipBuffer, BadLevelFailsWithEmptyResult) {
  // Deflate levels end at 9. The constructor returns nothing, so the bad level shows up in the
  // result of Zip.
  CGZipBuffer z(42, 0);
  const char text[] = "abc";
  EXPECT_FALSE(z.Zip(text, 3));
  EXPECT_EQ(0u, z.GetSize());
}

TEST(GZipBuffer, ResultAsClientBuffer) {
  std::vector<uint8_t> data = Bytes("buffer content");
  CGZipBuffer z;
  ASSERT_TRUE(z.Zip(data.data(), data.size()));
  CKWComPtr<IKWBuffer> buf;
  ASSERT_EQ(S_OK, z.GetBuffer(&buf));
  // Equal sizes must be certain before memcmp reads that many bytes from both sides.
  ASSERT_EQ(z.GetSize(), buf->GetSize());
  EXPECT_EQ(0, std::memcmp(z.GetData(), buf->GetData(), buf->GetSize()));

  CGUnzipBuffer u;
  ASSERT_TRUE(u.Unzip(buf->GetData(), buf->GetSize()));
  CKWComPtr<IKWBuffer> plain;
  ASSERT_EQ(S_OK, u.GetBuffer(&plain));
  EXPECT_EQ(std::string("buffer content"),
            std::string(reinterpret_cast<const char*>(plain->GetData()), plain->GetSize()));
}

TEST(GUnzipBuffer, OutputLimitRefusesInsteadOfTruncating) {
  std::vector<uint8_t> data(100000, 'x');
  std::vector<uint8_t> zipped = Zip(data);

  // The limit is inclusive: 100000 bytes pass a limit of 100000, while 99999 refuses them and
  // keeps none of the output.
  CGUnzipBuffer exact(data.size());
  ASSERT_TRUE(exact.Unzip(zipped.data(), zipped.size()));
  EXPECT_EQ(data.size(), exact.GetSize());

  CGUnzipBuffer below(data.size() - 1);
  EXPECT_FALSE(below.Unzip(zipped.data(), zipped.size()));
  EXPECT_EQ(KWGZipError::TooLarge, below.GetError());
  EXPECT_EQ(0u, below.GetSize());

  // A small zip bomb against a small limit.
  std::vector<uint8_t> bomb = Zip(std::vector<uint8_t>(8 << 20, 0));
  // The content is eight times the limit, 8388608 bytes against 1048576.
  CGUnzipBuffer small(1 << 20);
  EXPECT_FALSE(small.Unzip(bomb.data(), bomb.size()));
  EXPECT_EQ(KWGZipError::TooLarge, small.GetError());
}

TEST(GUnzipBuffer, ConcatenatedMembersGiveConcatenatedContent) {
  std::vector<uint8_t> a = Zip(Bytes("first,"));
  std::vector<uint8_t> b = Zip(Bytes("second"));
  // The gzip format allows several members in a row, so the unpacker must go on after the first
  // trailer instead of treating the rest as garbage.
  a.insert(a.end(), b.begin(), b.end());
  CGUnzipBuffer u;
  ASSERT_TRUE(u.Unzip(a.data(), a.size()));
  EXPECT_EQ(Bytes("first,second"), u.GetBytes());
}

TEST(GUnzipBuffer, EveryTruncationIsAnErrorNotACrash) {
  // Noise hardly shrinks, which gives the loop about three thousand prefixes to try, from the
  // empty one to the one lacking just the last byte.
  std::vector<uint8_t> zipped = Zip(Noise(3000));
  for (size_t n = 0; n < zipped.size(); ++n) {
    CGUnzipBuffer u;
    EXPECT_FALSE(u.Unzip(zipped.data(), n)) << "prefix " << n;
    EXPECT_EQ(0u, u.GetSize());
    EXPECT_NE(KWGZipError::None, u.GetError());
  }
}

TEST(GUnzipBuffer, DamagedStreamsAreRefused) {
  const std::vector<uint8_t> good = Zip(Bytes("some text that is long enough to be deflated, some text"));
  struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>&);
  };
  // The trailer is the last eight bytes, CRC first and then the length, both little-endian. Size -
  // 6 therefore falls in the CRC and size - 2 in the length, where the flipped bit changes the
  // value by 65536.
  const Damage cases[] = {
      {"wrong magic", [](std::vector<uint8_t>& v) { v[0] = 0x1e; }},
      {"wrong method", [](std::vector<uint8_t>& v) { v[2] = 7; }},
      {"crc flipped", [](std::vector<uint8_t>& v) { v[v.size() - 6] ^= 0x01; }},
      {"length flipped", [](std::vector<uint8_t>& v) { v[v.size() - 2] ^= 0x01; }},
      {"trailing garbage", [](std::vector<uint8_t>& v) { v.push_back('z'); v.push_back('z'); }},
      {"plain text", [](std::vector<uint8_t>& v) { v.assign({'h', 'e', 'l', 'l', 'o'}); }},
      {"zlib instead of gzip", [](std::vector<uint8_t>& v) { v.assign({0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so the changes do not add up.
    std::vector<uint8_t> bad = good;
    c.apply(bad);
    CGUnzipBuffer u;
    EXPECT_FALSE(u.Unzip(bad.data(), bad.size()));
    EXPECT_EQ(KWGZipError::BadData, u.GetError());
    EXPECT_EQ(0u, u.GetSize());
  }
}

TEST(GUnzipBuffer, ReusedObjectForgetsThePreviousResult) {
  std::vector<uint8_t> zipped = Zip(Bytes("abc"));
  CGUnzipBuffer u;
  ASSERT_TRUE(u.Unzip(zipped.data(), zipped.size()));
  // Lacking its last byte, the stream fails, and the "abc" of the first call must be gone. The
  // third call shows that the error does not stick either.
  EXPECT_FALSE(u.Unzip(zipped.data(), zipped.size() - 1));
  EXPECT_EQ(0u, u.GetSize());
  ASSERT_TRUE(u.Unzip(zipped.data(), zipped.size()));
  EXPECT_EQ(Bytes("abc"), u.GetBytes());
}

}  // namespace
