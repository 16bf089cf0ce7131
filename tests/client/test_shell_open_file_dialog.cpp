// The open-file dialog with a hook as the platform fills it: the selection's buffer form, the
// hook's refusal keeping the dialog open, the dialog's own refusal of missing files, a buffer
// too small for the selection.
#include <gtest/gtest.h>

#include <fstream>

#include "client/shell/KWOpenFileName.h"
#include "testing/client/KWClientFixture.h"

namespace {

std::vector<std::u16string> gSeen;  // what the hook found in the buffer, one entry per OK
// Good for one refusal: the hook clears it as it refuses, so the next selection is accepted.
bool gRefuse = false;

// Acts only on the notification sent for OK; other messages return 0 and leave the dialog to go
// on. A refusal needs both the message result set to 1 and a nonzero return.
uintptr_t Hook(DWORD hdlg, uint32_t message, uintptr_t, intptr_t lParam) {
  if (message != kWM_NOTIFY) return 0;
  const OFNOTIFYW* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
  if (n->hdr.code != kCDN_FILEOK) return 0;
  const char16_t* b = n->lpOFN->lpstrFile;
  std::u16string all;
  // A single zero separates the parts and two in a row end the list, so the loop stops only where
  // both units are zero. Zeros inside are shown as bars: folder, a.png and b.png read
  // "folder|a.png|b.png".
  for (size_t i = 0; b[i] || b[i + 1]; ++i) all.push_back(b[i] ? b[i] : u'|');
  gSeen.push_back(all + u"@" + CKWStringW::FromUtf8(std::to_string(n->lpOFN->nFileOffset)).str());
  if (!gRefuse) return 0;
  gRefuse = false;
  SetDialogMsgResult(hdlg, 1);
  return 1;
}

class OpenFileDialogTest : public KWClientFixture {
 protected:
  void SetUp() override {
    // The base comes first, as File and Folder need the client it sets up.
    KWClientFixture::SetUp();
    Util::Shell::ResetOpenFileScript();
    gSeen.clear();
    gRefuse = false;
  }
  void TearDown() override {
    Util::Shell::ResetOpenFileScript();
    KWClientFixture::TearDown();
  }
  // Creates the file on disk and returns its full path.
  std::u16string File(const std::string& name) {
    std::ofstream(client().PathIn(name)) << "x";
    return CKWStringW::FromUtf8(client().PathIn(name)).str();
  }
  BOOL Show(DWORD flags, DWORD size = 1024) {
    // Filled with a visible character, not zeros, so the terminators the hook finds must have been
    // written by the dialog.
    buffer_.assign(size, u'?');
    OPENFILENAMEW ofn;
    ofn.lpstrFile = buffer_.data();
    ofn.nMaxFile = size;
    ofn.lpfnHook = &Hook;
    ofn.Flags = flags | OFN_ENABLEHOOK | OFN_EXPLORER;
    return GetOpenFileNameW(&ofn);
  }
  std::u16string Folder() { return CKWStringW::FromUtf8(client().DataFolder()).str(); }

  std::vector<char16_t> buffer_;
};

TEST_F(OpenFileDialogTest, OneFileIsAFullPathSeveralAreTheFolderAndTheirNames) {
  const std::u16string a = File("a.png"), b = File("b.png");
  Util::Shell::PushOpenFileSelection({a});
  ASSERT_TRUE(Show(OFN_ALLOWMULTISELECT));
  Util::Shell::PushOpenFileSelection({a, b});
  ASSERT_TRUE(Show(OFN_ALLOWMULTISELECT));
  // "a.png" has 5 units, so the name starts 5 before the end of the full path. In the list form it
  // starts after the folder and one zero.
  const std::u16string offsetOne = CKWStringW::FromUtf8(std::to_string(a.size() - 5)).str();
  const std::u16string offsetTwo = CKWStringW::FromUtf8(std::to_string(Folder().size() + 1)).str();
  EXPECT_EQ(gSeen, (std::vector<std::u16string>{a + u"@" + offsetOne, Folder() + u"|a.png|b.png@" + offsetTwo}));
}

TEST_F(OpenFileDialogTest, ARefusedSelectionKeepsTheDialogOpenForTheNextAttempt) {
  const std::u16string a = File("a.png"), b = File("b.png");
  gRefuse = true;
  // One push serves one attempt: the first is refused, the second is taken.
  Util::Shell::PushOpenFileSelection({a, b});
  Util::Shell::PushOpenFileSelection({b});
  ASSERT_TRUE(Show(OFN_ALLOWMULTISELECT));
  const auto log = Util::Shell::GetOpenFileLog();
  // Both attempts belong to one dialog, so there is one entry, with the refusal counted in it and
  // only the accepted paths kept.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].refused, 1u);
  EXPECT_EQ(log[0].paths, std::vector<std::u16string>{b});
  EXPECT_EQ(std::u16string(buffer_.data()), b);
}

TEST_F(OpenFileDialogTest, MissingFilesAndASmallBufferAreTheDialogsOwnAnswers) {
  Util::Shell::PushOpenFileSelection({CKWStringW::FromUtf8(client().PathIn("gone.png")).str()});
  EXPECT_FALSE(Show(OFN_FILEMUSTEXIST)) << "sent back, then no attempt left";
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "as a cancel";
  EXPECT_TRUE(gSeen.empty()) << "the hook never saw it";

  Util::Shell::PushOpenFileSelection({File("long-enough-name.png")});
  // The full path needs more than 8 units. The call then fails with an error code, unlike the
  // cancel above, and replaces the first filler character with a zero.
  EXPECT_FALSE(Show(0, 8));
  EXPECT_EQ(CommDlgExtendedError(), kFNERR_BUFFERTOOSMALL);
  EXPECT_EQ(buffer_[0], u'\0');
}

}  // namespace
