// What the voice and file row and view tests share: the module's classes on the core, the
// client's voice player listening for frame requests, a recording collection manager, the local
// store, the client's texts, and the recorders of dialogs, boxes and the shell emptied between
// tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/pw/IPWFrameCreate.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWScript.h"
#include "client/shell/KWFileDialog.h"
#include "client/shell/KWShellOpen.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleObjects.h"
#include "core/store/KWCollectDataCenter.h"
#include "items/base/KWControlHelpers.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/items/suite_classes.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"

class MediaFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    client().WatchCounter("module objects", KWModuleObjects());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), ItemsSuiteClasses());
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    events_ = std::make_unique<KWRecordingListeners>();
    CKWObject<CPWVoicePlayerHost>* player = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CPWVoicePlayerHost>::Create(&player));
    player_.Attach(player);
    ASSERT_TRUE(CoreRegisterExtension(KW_IID(IKWFrameCreateSink), static_cast<IKWFrameCreateSink*>(player)));
    ASSERT_TRUE(CreateInnerFrame(&host_));
    host_->SetSize(600, 600);
    for (const char16_t* key :
         {u"Trovary_WariningTip", u"Trovary_FileFolderOpenError", u"Trovary_FileDoDownLoad",
          u"Trovary_FileDownLoadCancel", u"Trovary_FileWaite", u"Trovary_FileDownloaded", u"Trovary_FileOpen",
          u"Trovary_FileFolderOpen", u"Trovary_DownLoadError", u"Trovary_DownLoadOfflineError",
          u"Trovary_CloseFileDownload"})
      client().SetText(key, key);
    client().SetText(u"Trovary_FileDownLoading", u"loading at $SPEED$");
    client().SetText(u"Trovary_DownLoadNoEnoughSpace", u"no room on $DISK$");
    Util::Shell::ResetFileDialogScript();
    Util::Shell::ResetShellOpenLog();
  }
  void TearDown() override {
    if (host_) host_->Destroy();
    host_.Release();
    CoreUnregisterExtension(KW_IID(IKWFrameCreateSink), static_cast<IKWFrameCreateSink*>(player_.get()));
    player_.Release();
    events_.reset();
    mgr_.reset();
    classes_.reset();
    Util::Shell::ResetFileDialogScript();
    Util::Shell::ResetShellOpenLog();
    Util::FS::SetDiskFreeSpaceHook(nullptr);
    KWUiFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // An object made by the framework's factory under an interface id, built from the data inside
  // the host frame.
  template <class I>
  CKWComPtr<I> Make(IKWData* data, int32_t width = 400, int32_t height = 120) {
    CKWComPtr<I> made;
    EXPECT_EQ(Util::PW::CreateObject(KW_IID(I), &made), S_OK);
    if (!made) return made;
    made->SetSize(width, height);
    host_->AddChild(made);
    made->OnCreate(nullptr, data);
    return made;
  }

  static CKWComPtr<IKWData> NewTree() {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    return d;
  }

  // A file of the test's folder with these bytes; its plain path.
  std::string WriteFile(const std::string& relative, const std::string& bytes) {
    const std::string path = client().PathIn(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The client's boxes shown with this kind.
  static std::vector<PWBoxCall> Boxes() {
    std::vector<PWBoxCall> out;
    for (const PWBoxCall& c : Util::PW::GetBoxLog())
      if (c.kind == u"MessageBoxExW") out.push_back(c);
    return out;
  }

  const std::vector<CKWComPtr<IKWData>>& PlayerRequests() const { return player_->Requests(); }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  CKWComPtr<CPWVoicePlayerHost> player_;
  CKWComPtr<IPWFrame> host_;
};
