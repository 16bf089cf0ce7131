/*
 * Checks GUID text conversion in both directions, the generator of new GUIDs and the hash functor.
 * One compile-time sample serves both as the value expected from parsing and as the marker showing
 * that a failed parse wrote nothing. The tests share no mutable state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

#include "client/com/KWGuid.h"

namespace {

constexpr GUID kSample = KWGuidLiteral("0123ABCD-4567-89EF-FEDC-BA9876543210");

TEST(KWGuid, TextFormIsBracedUpperCaseInFieldOrder) {
  EXPECT_EQ(KWGuidToStringA(kSample), "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  EXPECT_EQ(KWGuidToString(kSample), u"{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  EXPECT_EQ(KWGuidToStringA(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
  // Small values expose the zero padding: 0x1 fills eight digits, 0x2 and 0x3 four each. The first
  // two bytes of Data4 make the fourth group, A00B, and the other six the last group.
  const GUID g = {0x1, 0x2, 0x3, {0xA0, 0x0B, 0, 0, 0, 0, 0, 0xFF}};
  EXPECT_EQ(KWGuidToStringA(g), "{00000001-0002-0003-A00B-0000000000FF}");
}

TEST(KWGuid, ParsesEitherCaseWithOrWithoutBraces) {
  const std::string forms[] = {
      "{0123ABCD-4567-89EF-FEDC-BA9876543210}",
      "{0123abcd-4567-89ef-fedc-ba9876543210}",
      "0123ABCD-4567-89EF-FEDC-BA9876543210",
      "0123abcd-4567-89Ef-fEdC-ba9876543210",
  };
  for (const auto& f : forms) {
    GUID g{};
    ASSERT_TRUE(KWGuidFromString(f, &g)) << f;
    EXPECT_EQ(g, kSample) << f;
    // The same ASCII text, widened character by character, must give the same value through the
    // UTF-16 overload.
    GUID w{};
    ASSERT_TRUE(KWGuidFromString(std::u16string(f.begin(), f.end()), &w)) << f;
    EXPECT_EQ(w, kSample) << f;
  }
  for (int i = 0; i < 50; ++i) {
    const GUID g = KWNewGuid();
    GUID back{};
    ASSERT_TRUE(KWGuidFromString(KWGuidToString(g), &back));
    EXPECT_EQ(back, g);
  }
}

TEST(KWGuid, RejectsOtherTextsAndLeavesOutputUntouched) {
  const std::string bad[] = {
      "",
      "{}",
      "{0123ABCD-4567-89EF-FEDC-BA9876543210",
      "0123ABCD-4567-89EF-FEDC-BA9876543210}",
      "(0123ABCD-4567-89EF-FEDC-BA9876543210)",
      "{0123ABCD-4567-89EF-FEDC-BA987654321}",
      "{0123ABCD-4567-89EF-FEDC-BA98765432100}",
      "0123ABCD4567-89EF-FEDC-BA9876543210-",
      "0123ABC-D4567-89EF-FEDC-BA9876543210",
      "0123ABCD-4567-89EF-FEDCBA9876543210",
      "0123ABCG-4567-89EF-FEDC-BA9876543210",
      "0123ABCD-4567-89EF-FEDC-BA987654321Z",
      " 0123ABCD-4567-89EF-FEDC-BA987654321",
      "0123ABCD-4567-89EF-FEDC-BA9876543210 ",
      "0123ABCD-+567-89EF-FEDC-BA9876543210",
      "0x23ABCD-4567-89EF-FEDC-BA9876543210",
      "0123ABCD 4567 89EF FEDC BA9876543210",
  };
  for (const auto& b : bad) {
    // Starting from a non-zero value catches a parser that clears its output before it fails.
    GUID g = kSample;
    EXPECT_FALSE(KWGuidFromString(b, &g)) << b;
    EXPECT_EQ(g, kSample) << b;
  }
  // A full-width digit is not a hex digit even though it looks like one.
  std::u16string wide = u"0123ABCD-4567-89EF-FEDC-BA987654321\uFF10";
  GUID g = kSample;
  EXPECT_FALSE(KWGuidFromString(wide, &g));
  EXPECT_EQ(g, kSample);
  // The text is valid here, so only the null output pointer can cause the failure.
  EXPECT_FALSE(KWGuidFromString(std::string("0123ABCD-4567-89EF-FEDC-BA9876543210"), nullptr));
}

TEST(KWGuid, NewGuidsAreVersion4AndUniqueAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 1500;
  std::vector<std::vector<GUID>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      // The outer vector has its full size before the threads start and each thread appends only
      // to its own inner vector, so no lock is needed.
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(KWNewGuid());
    });
  for (auto& th : threads) th.join();

  std::set<GUID> all;
  std::unordered_set<GUID, KWGuidHash> hashed;
  for (const auto& list : made)
    for (const GUID& g : list) {
      // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be 10,
      // so that byte lies between 0x80 and 0xBF.
      EXPECT_EQ(g.Data3 >> 12, 4);
      EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
      all.insert(g);
      hashed.insert(g);
    }
  // A duplicate would leave the set with fewer than 4 * 1500 = 6000 entries.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(hashed.size(), all.size());
}

TEST(KWGuid, HashFollowsEquality) {
  GUID a = kSample;
  GUID b = kSample;
  EXPECT_EQ(KWGuidHash()(a), KWGuidHash()(b));
  // Flips the lowest bit of the last byte, 0x10 to 0x11, so a hash that skipped the tail of the
  // GUID would fail here.
  b.Data4[7] ^= 1;
  EXPECT_NE(KWGuidHash()(a), KWGuidHash()(b));
}

}  // namespace
