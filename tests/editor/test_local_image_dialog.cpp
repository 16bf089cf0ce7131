// The picture dialog as the user answers it: the selection handed out path by path with its
// extension, a selection over the limit refused while the dialog stays open, cancel and failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/shell/KWOpenFileName.h"
#include "editor/logics/LocalImageDialog.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingTipsMgr.h"

namespace {

// The filter is a list of strings parted by null characters, a name followed by its pattern. The
// null written at the end and the literal's own terminator form the double null that ends the
// list.
constexpr char16_t kFilter[] = u"pictures\0*.png;\0";

class LocalImageDialogTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // The script of answers is shared by the whole process, so it is emptied before and after each
    // test; a leftover answer would be used by the next dialog.
    Util::Shell::ResetOpenFileScript();
    tips_.Install();
    folder_ = client().PathIn("pick");
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    Util::Shell::ResetOpenFileScript();
    KWClientFixture::TearDown();
  }
  // The file is really created, and the temporary stream is closed at the end of the statement,
  // before the path is handed out.
  std::u16string File(const std::string& name) {
    std::ofstream(folder_ + "/" + name) << "x";
    return CKWStringW::FromUtf8(folder_ + "/" + name).str();
  }
  // Draws paths until the dialog reports the end and joins each to its extension, as in
  // "a.jpg|.jpg". A name without an extension ends in a bare bar.
  std::vector<std::string> Walk(LocalImageDialog& dialog) {
    std::vector<std::string> out;
    CKWStringW path, ext;
    while (dialog.GetNextPath(path, ext)) out.push_back(path.ToUtf8() + "|" + ext.ToUtf8());
    return out;
  }
  BOOL Open(LocalImageDialog& dialog) { return dialog.Open(7, u"pick", kFilter, nullptr, 0x81A00); }

  RecordingTipsMgr tips_;
  std::string folder_;
};

TEST_F(LocalImageDialogTest, ASingleSelectionHandsOutOnePathWithItsExtensionThenTheEnd) {
  Util::Shell::PushOpenFileSelection({File("one.png")});
  LocalImageDialog dialog;
  ASSERT_TRUE(Open(dialog));
  EXPECT_EQ(Walk(dialog), std::vector<std::string>{folder_ + "/one.png|.png"});
  CKWStringW path, ext;
  EXPECT_FALSE(dialog.GetNextPath(path, ext)) << "still the end";
}

TEST_F(LocalImageDialogTest, SeveralNamesAreJoinedToTheirFolderInOrder) {
  // The third name has no dot, so its extension must come out empty and not repeat the name or the
  // extension before it.
  Util::Shell::PushOpenFileSelection({File("a.jpg"), File("b.gif"), File("noext")});
  LocalImageDialog dialog;
  ASSERT_TRUE(Open(dialog));
  EXPECT_EQ(Walk(dialog), (std::vector<std::string>{folder_ + "/a.jpg|.jpg", folder_ + "/b.gif|.gif",
                                                    folder_ + "/noext|"}));
  const auto log = Util::Shell::GetOpenFileLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].ownerHwnd, 7u);
  EXPECT_TRUE(log[0].hooked);
}

TEST_F(LocalImageDialogTest, ElevenNamesAreRefusedWithTheLimitBoxAndTheDialogStaysOpen) {
  std::vector<std::u16string> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back(File("f" + std::to_string(i) + ".png"));
  Util::Shell::PushOpenFileSelection(eleven);
  // The refusal leaves the same dialog open, which then needs a second answer. Cancelling ends it,
  // and that is why Open returns false.
  Util::Shell::PushOpenFileCancel();
  LocalImageDialog dialog;
  EXPECT_FALSE(Open(dialog)) << "the user gave up after the refusal";
  ASSERT_EQ(tips_.Calls().size(), 1u);
  EXPECT_EQ(tips_.Calls()[0].op, "ShowNumLimitMsgBox");
  // The refusal is counted within the first log entry, so the dialog was held open and not started
  // again.
  EXPECT_EQ(Util::Shell::GetOpenFileLog()[0].refused, 1u);
  EXPECT_TRUE(Walk(dialog).empty());
}

TEST_F(LocalImageDialogTest, CancelHandsOutNothingQuietlyAndAFailureIsLogged) {
  Util::Shell::PushOpenFileCancel();
  LocalImageDialog dialog;
  EXPECT_FALSE(Open(dialog));
  EXPECT_TRUE(Walk(dialog).empty());
  EXPECT_FALSE(client().HasLogLine("LocalImageDialog::Open"));

  // The same dialog object is used again, so a failure after a cancel must also leave nothing to
  // walk. The log gives the code in decimal: 0x3003 is 12291.
  Util::Shell::PushOpenFileFailure(kFNERR_BUFFERTOOSMALL);
  EXPECT_FALSE(Open(dialog));
  EXPECT_TRUE(client().HasLogLine("LocalImageDialog::Open! GetOpenFileName Failed!!! errCode = 12291"));
  EXPECT_TRUE(Walk(dialog).empty());
}

}  // namespace
