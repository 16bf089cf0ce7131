// What the module starts with the collection manager, as the client makes it through the loaded
// module's exports: the editors' temporary files the previous run left are deleted from the start,
// one every 5000 ms, and only inside the temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/basalt/KWFileSystem.h"
#include "client/relay/Relay.h"
#include "client/services/IKWConfigService.h"
#include "logic/TrovaryMgr.h"
#include "public/ITrovaryMgr.h"
#include "testing/client/KWClientFixture.h"
#include "tests/module/loaded_module_fixture.h"

namespace {

namespace fs = std::filesystem;

class ModuleStartTest : public LoadedModuleFixture<KWClientFixture> {
 protected:
  // Paths are relative to the client's test folder, and missing parent folders are made first
  // because ofstream does not create them. The unnamed stream closes at the end of its statement,
  // so the one-byte file is complete on disk before the path is returned.
  std::string File(const std::string& relative) {
    const std::string path = client().PathIn(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  // The previous run's list of files still to delete.
  void SaveLeftovers(const std::vector<std::string>& paths) {
    CKWComPtr<IKWConfigService> config;
    // A failed ASSERT returns from this helper only, so the calling test would go on without a
    // saved list.
    ASSERT_EQ(S_OK, client().Core()->GetService(SID_KWConfigService, KW_IID(IKWConfigService),
                                                reinterpret_cast<void**>(&config)));
    // The list is nested as section TrovarGC, then Editor, TempIMG and ImgList, with one strPath
    // entry per file in the order given.
    CKWComPtr<IKWData> section, editor, temp;
    ASSERT_EQ(S_OK, config->OpenSection(u"TrovarGC", &section));
    section->GetOrCreateData("Editor", &editor);
    editor->GetOrCreateData("TempIMG", &temp);
    CKWComPtr<IKWArray> list;
    Util::Data::CreateKWArray(&list);
    for (const std::string& p : paths) {
      CKWComPtr<IKWData> entry;
      list->AddNewData(&entry);
      entry->SetString("strPath", CKWStringW::FromUtf8(p).c_str());
    }
    temp->SetArray("ImgList", list);
  }
};

TEST_F(ModuleStartTest, TheManagerStartsTheCleanUpOfThePreviousRunsTemporaryFiles) {
  // Both names are removed and added again so that they point into this test's own folders;
  // temp/Image lies inside temp.
  FS::RemoveFileSystem(u"TrovaryTempPath:");
  FS::RemoveFileSystem(u"TrovaryTempImagePath:");
  fs::create_directories(client().PathIn("temp/Image"));
  FS::AddFileSystem(1, CKWStringW::FromUtf8(client().PathIn("temp")), u"TrovaryTempPath:");
  FS::AddFileSystem(1, CKWStringW::FromUtf8(client().PathIn("temp/Image")), u"TrovaryTempImagePath:");
  const std::string first = File("temp/Image/a.png");
  const std::string own = File("own/b.png");
  const std::string second = File("temp/page.html");
  // The outside file stands between the two temporary ones, so the deletion of the last shows that
  // a refused entry does not stop the list. This must be saved before the manager is created
  // below.
  SaveLeftovers({first, own, second});
  {
    CKWComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, getClassObject_(KW_CLSID(CTrovaryMgr), KW_IID(IClassFactory), reinterpret_cast<void**>(&factory)));
    CKWComPtr<ITrovaryMgr> mgr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, KW_IID(ITrovaryMgr), reinterpret_cast<void**>(&mgr)));
    client().Advance(4999);
    EXPECT_TRUE(fs::exists(first));
    client().Advance(1);
    EXPECT_FALSE(fs::exists(first));
    // Two more periods, 15000 ms in all, leave time for the second and third entries.
    client().Advance(10000);
    EXPECT_TRUE(fs::exists(own)) << "outside the temporary folders";
    EXPECT_FALSE(fs::exists(second));
  }
  // The block above has already released the manager and its factory, so the test holds neither
  // when the dead queue runs.
  Util::Misc::RunDeadQueue();
  client().RunLoopsUntilIdle();
}

}  // namespace
