// The framework's reading of what a drag carries out of a data object.
#include <gtest/gtest.h>

#include <vector>

#include "client/pw/PWDragData.h"
#include "client/shell/KWClipFormats.h"
#include "client/shell/KWOle.h"

namespace {

// The shell's file-drop block comes from other applications: a short, narrow or unterminated
// block is no file list, and nothing is read past it.
TEST(PWDragDataTest, BadFileDropBlocksAreNoFileList) {
  // Wraps raw bytes as the file-drop entry of a fresh data object.
  auto blockWith = [](std::vector<unsigned char> bytes) {
    CKWComPtr<IKWDataObject> d;
    Shell::Ole::CreateDataObject(&d);
    Shell::Ole::SetBytes(d, kCF_HDROP, bytes.data(), bytes.size());
    return d;
  };
  // A 20-byte header and then UTF-16 text: bytes 0 to 3 give the offset of the names (20), byte 16
  // says they are wide, and "a", its terminator and the closing empty name take six bytes, 26 in
  // all.
  std::vector<unsigned char> good{20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0};
  std::vector<unsigned char> narrow = good;
  narrow[16] = 0;
  // Cuts the block after the "a", so neither terminator is left.
  std::vector<unsigned char> unterminated(good.begin(), good.begin() + 22);
  std::vector<unsigned char> farOffset = good;
  // Offset 250 points far beyond the 26 bytes.
  farOffset[0] = 250;
  PWDragData out;
  ASSERT_EQ(Util::PW::ExtractOleDDData(blockWith(good), &out), S_OK);
  EXPECT_EQ(out.kind, static_cast<DWORD>(kPWDragDataFiles));
  EXPECT_EQ(out.files, std::vector<std::u16string>{u"a"});
  for (const auto& bad : {std::vector<unsigned char>{20, 0}, narrow, unterminated, farOffset}) {
    EXPECT_EQ(Util::PW::ExtractOleDDData(blockWith(bad), &out), E_FAIL);
    // out still held the good list before the first bad block, so a failed read must reset it.
    EXPECT_EQ(out.kind, static_cast<DWORD>(kPWDragDataNone));
  }
  EXPECT_EQ(Util::PW::ExtractOleDDData(nullptr, &out), E_FAIL);
  EXPECT_EQ(Util::PW::ExtractOleDDData(blockWith(good), nullptr), E_POINTER);
}

TEST(PWDragDataTest, AFileListWrittenReadsBackBeforeAText) {
  CKWComPtr<IKWDataObject> d;
  Shell::Ole::CreateDataObject(&d);
  const std::u16string text = u"hi";
  // The terminator is counted in: (2 + 1) * 2 = 6 bytes.
  Shell::Ole::SetBytes(d, kCF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2);
  PWDragData out;
  ASSERT_EQ(Util::PW::ExtractOleDDData(d, &out), S_OK);
  EXPECT_EQ(out.kind, static_cast<DWORD>(kPWDragDataText));
  EXPECT_EQ(out.text, text);
  // The text stays in the same object, so the next read shows that files win over text.
  ASSERT_EQ(Util::PW::SetFileDropData(d, {u"/tmp/a b.png", u"/x"}), S_OK);
  ASSERT_EQ(Util::PW::ExtractOleDDData(d, &out), S_OK);
  EXPECT_EQ(out.kind, static_cast<DWORD>(kPWDragDataFiles));
  EXPECT_EQ(out.files, (std::vector<std::u16string>{u"/tmp/a b.png", u"/x"}));
}

}  // namespace
