// The client's file dialog, shell opening, message box, file kinds and voice player as the
// headless stand-in gives them: scripted answers, recorded calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "client/pw/IPWFrameCreate.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWMessageBox.h"
#include "client/pw/PWScript.h"
#include "client/shell/KWFileDialog.h"
#include "client/shell/KWShellOpen.h"

namespace {

// Scripted answers and logs are process-wide, so they are cleared before and after a test. An
// answer left over would be taken by the next test's first dialog.
class ShellRecorders : public ::testing::Test {
 protected:
  void SetUp() override {
    Util::Shell::ResetFileDialogScript();
    Util::Shell::ResetShellOpenLog();
    Util::PW::ResetScript();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ShellRecorders, AnUnansweredDialogIsCancelledAndAnAnsweredOneWalksItsPaths) {
  CKWFileDialog unanswered(FALSE, u"txt", u"a.txt", OFN_OVERWRITEPROMPT, u"All Files(*.*)|*.*||", 9);
  EXPECT_EQ(IDCANCEL, unanswered.DoModal());
  // Position 0 means there is no path to read, so a walk over a cancelled dialog ends before it
  // starts.
  EXPECT_EQ(0u, unanswered.GetStartPosition());

  Util::Shell::PushFileDialogAnswer(IDOK, {u"/a/one.txt", u"/a/two.txt"});
  CKWFileDialog dialog(FALSE, u"txt", u"a.txt", 0x88802E, u"f", 9);
  dialog.SetInitialDir(u"/start");
  ASSERT_EQ(IDOK, dialog.DoModal());
  std::vector<std::u16string> walked;
  // GetNextPathName moves pos itself and sets it to 0 after the last path, hence no step in the
  // loop header.
  for (size_t pos = dialog.GetStartPosition(); pos;) walked.push_back(dialog.GetNextPathName(pos).str());
  EXPECT_EQ((std::vector<std::u16string>{u"/a/one.txt", u"/a/two.txt"}), walked);

  auto log = Util::Shell::GetFileDialogLog();
  // The cancelled dialog is logged too, which puts the answered one at index 1.
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(IDCANCEL, log[0].answer);
  EXPECT_EQ(u"/start", log[1].initialDir);
  EXPECT_EQ(0x88802Eu, log[1].flags);
  EXPECT_EQ(9u, log[1].ownerHwnd);
  EXPECT_FALSE(log[1].askedOverwrite) << "neither file exists";
}

TEST_F(ShellRecorders, ASaveDialogAsksBeforeReplacingAnExistingFile) {
  // The process id keeps runs at the same time from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("kw_overwrite_" + std::to_string(::getpid()));
  std::ofstream(path) << "x";
  // The file must exist before DoModal, since the question depends on what is on disk at the
  // chosen path.
  Util::Shell::PushFileDialogAnswer(IDOK, {CKWStringW::FromUtf8(path.string()).str()});
  CKWFileDialog dialog(FALSE, u"", u"", OFN_OVERWRITEPROMPT, u"", 0);
  dialog.DoModal();
  // Removed before the checks, so a failing assertion leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_EQ(1u, Util::Shell::GetFileDialogLog().size());
  EXPECT_TRUE(Util::Shell::GetFileDialogLog()[0].askedOverwrite);
}

TEST_F(ShellRecorders, ShellOpeningAndTheMessageBoxAreRecorded) {
  // Success is a value above the limit, not zero. Unless a result is set, the call succeeds.
  EXPECT_GT(ShellExecuteW(0, u"open", u"explorer", u"/e,/select,\"/x\"", nullptr, SW_SHOWNORMAL),
            kShellExecuteFailureLimit);
  Util::Shell::SetShellExecuteResult(2);
  // The set result comes back unchanged, and the failed call is logged all the same, which makes
  // two entries.
  EXPECT_EQ(2, ShellExecuteW(0, u"open", u"explorer", u"", nullptr, SW_SHOWNORMAL));
  auto calls = Util::Shell::GetShellExecuteLog();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(u"/e,/select,\"/x\"", calls[0].parameters);
  EXPECT_EQ(u"", calls[0].directory);

  Util::PW::PushMsgBoxAnswer(IDYES);
  // The return value is the scripted answer; the owner, texts and style go to the log.
  EXPECT_EQ(IDYES, Util::Misc::MessageBoxExW(4, u"text", u"caption", MB_ICONINFORMATION | MB_YESNO));
  auto boxes = Util::PW::GetBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"MessageBoxExW", boxes[0].kind);
  EXPECT_EQ(u"caption", boxes[0].caption);
  // The two flags combined: 0x40 for the information icon and 0x04 for yes and no.
  EXPECT_EQ(0x44u, boxes[0].style);
  EXPECT_EQ(4u, boxes[0].ownerHwnd);
}

TEST_F(ShellRecorders, TheCheckBoxMessageBoxHandsBackTheScriptedTick) {
  CKWComPtr<IKWData> result;
  // Scripts two separate results: the number is returned by the call, while the tick travels in
  // the data object it creates.
  Util::PW::PushCheckBoxAnswer(13, true);
  EXPECT_EQ(13, Util::Misc::MessageBoxEx2(4, u"text", u"caption", 0x49, nullptr, &result));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->GetBool("bCheckButtonRetVal"));
  // Unscripted, the box is cancelled and the box is not ticked.
  result = nullptr;
  EXPECT_EQ(2, Util::Misc::MessageBoxEx2(4, u"text", u"caption", 0x49, nullptr, &result));
  ASSERT_TRUE(result);
  // The default passed is true, so false proves that the value was really stored; a missing one
  // would read as true.
  EXPECT_FALSE(result->GetBool("bCheckButtonRetVal", true));
  auto boxes = Util::PW::GetBoxLog();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(u"MessageBoxEx2", boxes[0].kind);
  EXPECT_TRUE(boxes[0].checked);
  EXPECT_FALSE(boxes[1].checked);
}

// The extension is compared without regard to case, so "a.PNG" counts as a picture and gets the
// png icon. A name without an extension falls back to the unknown icon, and the size asked for,
// 50, becomes part of the icon's name.
TEST_F(ShellRecorders, PicturesAreFileKindSixAndIconsFollowTheExtension) {
  const struct {
    const char16_t* name;
    DWORD type;
    const char16_t* icon;
  } cases[] = {
      {u"a.PNG", 6, u"sysres:FileIcon\\png_50.png"},
      {u"dir/b.jpeg", 6, u"sysres:FileIcon\\jpeg_50.png"},
      {u"c.txt", 0, u"sysres:FileIcon\\txt_50.png"},
      {u"noext", 0, u"sysres:FileIcon\\unknown_50.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, Util::Misc::File::GetFileType(c.name));
    EXPECT_EQ(c.icon, Util::Misc::File::GetFileIconInIM(c.name, 50).str());
  }
  Util::Misc::File::OpenFileInIM(u"/f.txt");
  // Opening only records the path; no such file has to exist.
  EXPECT_EQ(std::vector<std::u16string>{u"/f.txt"}, Util::Misc::File::GetOpenedFiles());
}

TEST(VoicePlayerHost, BuildsAPlayerForTheVoiceKindOnly) {
  CKWObject<CPWVoicePlayerHost>* host = nullptr;
  ASSERT_EQ(S_OK, CKWObject<CPWVoicePlayerHost>::Create(&host));
  CKWComPtr<CPWVoicePlayerHost> player;
  player.Attach(host);
  CKWComPtr<IPWFrame> frame;
  ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IPWFrame), &frame));
  CKWComPtr<IKWData> request;
  Util::Data::CreateKWData(&request);
  request->SetString("strFilePath", u"a.amr");
  // Another kind is declined with S_FALSE, which is no error. The single request counted below
  // shows that a declined one is not recorded.
  EXPECT_EQ(S_FALSE, player->OnFrameCreateUI(GUID_NULL, frame.As<IPWElement>(), request));
  EXPECT_EQ(S_OK, player->OnFrameCreateUI(TROVARY::AudioMsg::g_audioMsg, frame.As<IPWElement>(), request));
  ASSERT_EQ(1u, player->Requests().size());
  CKWComPtr<IPWElement> built;
  // The player is added to the given frame under this name, with the requested file path as its
  // text.
  ASSERT_EQ(S_OK, frame->FindChild(u"VoicePlayer", &built));
  CKWStringW text;
  built.As<IPWFrame>()->GetText(&text);
  EXPECT_EQ(u"a.amr", text.str());
  frame->Destroy();
}

}  // namespace
