/*
 * Checks the helpers that name files and measure AMR recordings. Amr builds synthetic recordings
 * in memory: one test hands the bytes straight to CountAmrMilliseconds, while AmrFileTest first
 * writes them under the client's path and gives that path to GetAmrDuration. The naming tests
 * compare generated names and looked-up paths with fixed expectations.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/granite/KWContact.h"
#include "core/AmrDuration.h"
#include "core/FileNames.h"
#include "testing/KWClientFixture.h"

namespace {

// A name is a GUID in its 38-character braced form plus the suffix of the source's last path
// component. A dot in a folder ("dir.d/noext") or at the very end ("x.") gives no suffix, and the
// colon in "evil.s:h" is dropped.
TEST(GuidFileNameTest, FreshGuidWithTheSourceSuffixOnly) {
  struct Case {
    const char16_t* source;
    const char16_t* suffix;
  } cases[] = {
      {u"photo.jpg", u".jpg"},
      {u"C:\\dir.x\\a.PNG", u".PNG"},
      {u".html", u".html"},
      {u"XX.html", u".html"},
      {u"noext", u""},
      {u"dir.d/noext", u""},
      {u"a.tar.gz", u".gz"},
      {u"../../evil.s:h", u".sh"},
      {u"x.", u""},
  };
  std::set<std::u16string> seen;
  for (const Case& c : cases) {
    CKWStringW name;
    EXPECT_EQ(S_OK, MakeGuidFileName(c.source, name));
    // Stops the test early, since the cuts at 38 below need that many characters.
    ASSERT_GE(name.GetLength(), 38) << CKWStringW(c.source).ToUtf8();
    GUID g;
    EXPECT_TRUE(KWGuidFromString(name.Left(38).str(), &g)) << name.ToUtf8();
    EXPECT_EQ(std::u16string(c.suffix), name.Mid(38).str()) << CKWStringW(c.source).ToUtf8();
    // The set outlives the loop, so a GUID repeated for a later source fails here.
    EXPECT_TRUE(seen.insert(name.Left(38).str()).second);
  }
}

using FilePathsTest = KWClientFixture;

TEST_F(FilePathsTest, MiscPrefixAndHeadPicture) {
  CKWStringW prefix;
  GetMiscPathPrefix(prefix);
  EXPECT_EQ(u"platformmisc:", prefix.str());

  Util::Contact::Directory::SetUserHeadFile(20002, u"/heads/20002.png");
  CKWStringW head(u"stale");
  GetUserHeadPath(head, 2, 7001, 20002);
  EXPECT_EQ(u"/heads/20002.png", head.str());
  // head still holds the path of user 20002, so this also proves that a user without an entry
  // empties the output.
  GetUserHeadPath(head, 1, 0, 30003);
  EXPECT_TRUE(head.IsEmpty());
  // The directory is reached without an object of this test, so its entry is removed by hand.
  Util::Contact::Directory::Clear();
}

std::vector<BYTE> Amr(size_t frames, BYTE firstByte) {
  std::vector<BYTE> bytes = {'#', '!', 'A', 'M', 'R', '\n'};
  // Bits 3 to 6 select the mode: 0x3C gives 7 (32 bytes a frame), 0x7C gives 15.
  const size_t mode = (firstByte >> 3) & 15;
  const size_t sizes[] = {13, 14, 16, 18, 20, 21, 27, 32};
  // Modes 8 to 15 lie outside the table and get 13 bytes.
  const size_t size = mode < 8 ? sizes[mode] : 13;
  for (size_t i = 0; i < frames; ++i) {
    bytes.push_back(firstByte);
    // The sizes include the leading byte, hence one less here.
    bytes.insert(bytes.end(), size - 1, 0);
  }
  return bytes;
}

TEST(AmrTest, HeaderAndFrameLengthsByMode) {
  const std::vector<BYTE> header = {'#', '!', 'A', 'M', 'R', '\n'};
  EXPECT_TRUE(IsAmrHeader(header.data(), header.size()));
  EXPECT_FALSE(IsAmrHeader(header.data(), 5));
  const BYTE wav[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  EXPECT_FALSE(IsAmrHeader(wav, sizeof wav));

  struct Case {
    size_t frames;
    BYTE first;
    DWORD ms;
  } cases[] = {
      {0, 0x3C, 0},  {3, 0x3C, 60}, {26, 0x3C, 520}, {5, 0x04, 100}, {4, 0x7C, 80},  // mode 15 as 13 bytes
      {2, 0x34, 40},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> amr = Amr(c.frames, c.first);
    EXPECT_EQ(c.ms, CountAmrMilliseconds(amr.data(), amr.size())) << c.frames << " x " << int(c.first);
  }
  // A frame cut short at the end still counts.
  std::vector<BYTE> cut = Amr(2, 0x3C);
  // Leaves 60 of 70 bytes: the second frame has 22 of its 32.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(40u, CountAmrMilliseconds(cut.data(), cut.size()));
}

class AmrFileTest : public KWClientFixture {
 protected:
  CKWStringW Write(const std::string& name, const std::vector<BYTE>& bytes) {
    const std::string path = client().PathIn(name);
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return CKWStringW::FromUtf8(path);
  }
};

// At 20 ms a frame, 24 frames are 480 ms and round to 0, 25 are 500 ms and round to 1, and 30000
// would be 600 s but stop at 60.
TEST_F(AmrFileTest, DurationIsRoundedToSecondsAndCapped) {
  struct Case {
    size_t frames;
    DWORD seconds;
  } cases[] = {{3, 0}, {24, 0}, {25, 1}, {26, 1}, {75, 2}, {3000, 60}, {30000, 60}};
  for (const Case& c : cases) {
    DWORD seconds = 99;
    EXPECT_EQ(S_OK, GetAmrDuration(Write("v.amr", Amr(c.frames, 0x3C)), &seconds)) << c.frames;
    EXPECT_EQ(c.seconds, seconds) << c.frames;
  }
}

TEST_F(AmrFileTest, UnreadableFileIsZeroSecondsAndOtherFilesFail) {
  DWORD seconds = 99;
  EXPECT_EQ(S_OK, GetAmrDuration(CKWStringW::FromUtf8(client().PathIn("missing.amr")), &seconds));
  EXPECT_EQ(0u, seconds);
  // Set again so that the zero below must come from this call, not from the missing file.
  seconds = 99;
  EXPECT_EQ(E_FAIL, GetAmrDuration(Write("short.amr", {'#', '!', 'A'}), &seconds));
  EXPECT_EQ(0u, seconds);
  EXPECT_EQ(E_FAIL, GetAmrDuration(Write("x.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0}), &seconds));
}

}  // namespace
