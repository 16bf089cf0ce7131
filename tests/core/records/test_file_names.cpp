/*
 * Checks the helpers that make file names and paths, the size limit for files, and the duration of
 * AMR voice clips. Path tests mount real folders under aliases, so a path such as
 * "TrovaryTempPath:exact" resolves to a file on disk, and they unmount them in TearDown. The AMR
 * tests build clips in memory with Amr, count their milliseconds directly, and then write them to
 * files to check the rounded seconds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWContact.h"
#include "core/media/AmrDuration.h"
#include "core/ui/EditorPage.h"
#include "core/records/FileNames.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingListeners.h"

namespace {

// A name is a 38-character GUID in braces followed by the source's suffix with its case kept. Only
// the last suffix of the last path part counts: "a.tar.gz" gives ".gz" and "dir.d/noext" gives
// none. A lone dot at the end is dropped, and so is the suffix of "evil.s:h", which holds a colon.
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
      {u"../../evil.s:h", u""},
      {u"x.", u""},
  };
  std::set<std::u16string> seen;
  for (const Case& c : cases) {
    CKWStringW name;
    EXPECT_EQ(S_OK, MakeGuidFileName(c.source, name));
    // Stops the test when the name is too short, because the checks below split it at character
    // 38.
    ASSERT_GE(name.GetLength(), 38) << CKWStringW(c.source).ToUtf8();
    GUID g;
    EXPECT_TRUE(KWGuidFromString(name.Left(38).str(), &g)) << name.ToUtf8();
    EXPECT_EQ(std::u16string(c.suffix), name.Mid(38).str()) << CKWStringW(c.source).ToUtf8();
    // insert reports false for a GUID seen before, so this fails if two names share one.
    EXPECT_TRUE(seen.insert(name.Left(38).str()).second);
  }
}

class FilePathsTest : public KWClientFixture {
 protected:
  // Mounted aliases are removed before the client goes down, so that the next test starts without
  // them.
  void TearDown() override {
    FS::RemoveAllFileSystems();
    KWClientFixture::TearDown();
  }
  // Mounts a folder below the data folder under the alias.
  std::string Mount(const char16_t* alias, const std::string& folder) {
    const std::string path = client().PathIn(folder);
    std::filesystem::create_directories(path);
    EXPECT_EQ(S_OK, FS::AddFileSystem(FS::kFileSystemFolder, CKWStringW::FromUtf8(path), alias));
    return path;
  }
};

TEST_F(FilePathsTest, TempImagePathIsAFreshNameUnderTheTempAlias) {
  CKWStringW first, second, plain;
  NewTempImagePath(first, u".jpg");
  NewTempImagePath(second, u"");
  NewTempImagePath(plain, u".png");
  EXPECT_TRUE(first.StartsWith(u"TrovaryTempImagePath:{")) << first.ToUtf8();
  EXPECT_TRUE(first.EndsWith(u"}.jpg")) << first.ToUtf8();
  EXPECT_TRUE(second.EndsWith(u"}")) << second.ToUtf8();
  // Alias prefix, 38 characters of GUID, and 4 for ".jpg".
  EXPECT_EQ(first.GetLength(), CKWStringW(u"TrovaryTempImagePath:").GetLength() + 38 + 4);
  // The suffixes are cut off because they differ anyway; what is left must differ by the GUID
  // alone.
  EXPECT_NE(first.Left(first.GetLength() - 4), plain.Left(plain.GetLength() - 4));
}

TEST_F(FilePathsTest, EditorPageLiesBelowTheMiscFolder) {
  const std::string misc = Mount(u"platformmisc", "misc");
  CKWStringW path;
  GetEditorHtmlPath(path);
  EXPECT_EQ(misc + "/Editor/html/editor.html", path.ToUtf8());
}

// The limit is inclusive: 10 * 1024 * 1024 = 10485760 bytes are already too large, and one byte
// less is not. Each file is asked for by its real path and by its alias path, which must agree.
TEST_F(FilePathsTest, FileOfTenMebibytesIsTooLarge) {
  KWRecordingListeners listeners;
  const std::string folder = Mount(u"TrovaryTempPath", "temp");
  struct Case {
    const char* name;
    uintmax_t size;
    BOOL tooLarge;
  } cases[] = {
      {"exact", 10485760, TRUE}, {"under", 10485759, FALSE}, {"over", 20000000, TRUE}, {"empty", 0, FALSE}};
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name;
    // resize_file needs an existing file, so one byte is written first and the length is then set
    // without writing the content.
    std::ofstream(path, std::ios::binary).put('x');
    std::filesystem::resize_file(path, c.size);
    EXPECT_EQ(c.tooLarge, IsFileTooLarge(CKWStringW::FromUtf8(path))) << c.name;
    EXPECT_EQ(c.tooLarge, IsFileTooLarge(u"TrovaryTempPath:" + CKWStringW::FromUtf8(c.name))) << c.name;
  }
  // A missing file, an unknown alias and a folder have no file size to compare and count as not
  // too large.
  EXPECT_FALSE(IsFileTooLarge(u"TrovaryTempPath:missing"));
  EXPECT_FALSE(IsFileTooLarge(u"NoSuchAlias:exact"));
  EXPECT_FALSE(IsFileTooLarge(CKWStringW::FromUtf8(folder)));
  // Each "too large" answer sent the file-too-big report: "exact" and "over", twice each.
  const auto reports = listeners.Named("OnReport");
  ASSERT_EQ(4u, reports.size());
  for (const auto& r : reports) EXPECT_EQ(u"0x8004005", r.Text(0));
}

TEST_F(FilePathsTest, MiscPrefixAndHeadPicture) {
  CKWStringW prefix;
  GetMiscPathPrefix(prefix);
  EXPECT_EQ(u"platformmisc:", prefix.str());

  Util::Contact::Directory::SetUserHeadFile(20002, u"/heads/20002.png");
  CKWStringW head(u"stale");
  GetUserHeadPath(head, 2, 7001, 20002);
  EXPECT_EQ(u"/heads/20002.png", head.str());
  // A user without a head file empties the string, so the path found just before does not remain.
  GetUserHeadPath(head, 1, 0, 30003);
  EXPECT_TRUE(head.IsEmpty());
  Util::Contact::Directory::Clear();
}

// Builds a clip of equal frames. Bits 3 to 6 of the first byte give the mode, which picks the
// frame length including that byte: 0x3C >> 3 is 7, so 32 bytes, and 0x34 gives mode 6 with 27.
// Modes of 8 and above use 13 bytes.
std::vector<BYTE> Amr(size_t frames, BYTE firstByte) {
  std::vector<BYTE> bytes = {'#', '!', 'A', 'M', 'R', '\n'};
  const size_t mode = (firstByte >> 3) & 15;
  const size_t sizes[] = {13, 14, 16, 18, 20, 21, 27, 32};
  const size_t size = mode < 8 ? sizes[mode] : 13;
  for (size_t i = 0; i < frames; ++i) {
    bytes.push_back(firstByte);
    bytes.insert(bytes.end(), size - 1, 0);
  }
  return bytes;
}

TEST(AmrTest, HeaderAndFrameLengthsByMode) {
  const std::vector<BYTE> header = {'#', '!', 'A', 'M', 'R', '\n'};
  EXPECT_TRUE(IsAmrHeader(header.data(), header.size()));
  // The first five bytes are right, but the header is six bytes long.
  EXPECT_FALSE(IsAmrHeader(header.data(), 5));
  const BYTE wav[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  EXPECT_FALSE(IsAmrHeader(wav, sizeof wav));

  // Each frame stands for 20 ms whatever its length, so 26 frames give 520. A wrong length for a
  // mode would make the count lose step with the frames.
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
  // Two frames take 6 + 64 = 70 bytes. With 60 left, the second has 22 of its 32 bytes.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(40u, CountAmrMilliseconds(cut.data(), cut.size()));
}

class AmrFileTest : public KWClientFixture {
 protected:
  CKWStringW Write(const std::string& name, const std::vector<BYTE>& bytes) {
    const std::string path = client().PathIn(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return CKWStringW::FromUtf8(path);
  }
};

// Rounds to the nearest second with halves going up: 24 frames are 480 ms and give 0, 25 are 500
// ms and give 1, 75 are 1500 ms and give 2. The result stops at 60, so 30000 frames, ten minutes,
// still give 60.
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
  // 99 is no expected result, so a 0 afterwards proves that the function wrote the output, even
  // when it fails.
  DWORD seconds = 99;
  EXPECT_EQ(S_OK, GetAmrDuration(CKWStringW::FromUtf8(client().PathIn("missing.amr")), &seconds));
  EXPECT_EQ(0u, seconds);
  seconds = 99;
  EXPECT_EQ(E_FAIL, GetAmrDuration(Write("short.amr", {'#', '!', 'A'}), &seconds));
  EXPECT_EQ(0u, seconds);
  EXPECT_EQ(E_FAIL, GetAmrDuration(Write("empty.amr", {}), &seconds));
  EXPECT_EQ(E_FAIL, GetAmrDuration(Write("x.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0}), &seconds));
}

}  // namespace
