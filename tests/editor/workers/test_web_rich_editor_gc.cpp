// The editors' temporary-file clean-up: one file per 100 ms for this run's files, the saved list
// of the previous run one per 5000 ms, the list kept at shutdown, and nothing deleted outside the
// temporary folders.
#include <gtest/gtest.h>

#include "client/services/IKWConfigService.h"
#include "core/base/KWCoreServices.h"
#include "editor/workers/WebRichEditorGC.h"
#include "tests/editor/workers/workers_test_support.h"

namespace {

using namespace workertest;

// Tests put files in the temporary folder, hand them to the clean-up or save them in the
// configuration, and move the clock tick by tick. The clean-up object lives in the module context,
// so Restart can end one run and the next GetInstance begins another.
class WebRichEditorGCTest : public WorkersFixture {
 protected:
  std::string TempFile(const std::string& name) {
    const std::string path = ImageDir() + "/" + name;
    WriteBytes(path, {1, 2, 3});
    return path;
  }
  // Wraps each path in a tree under strPath, the form AddFiles takes. The order is kept, and the
  // files are deleted in that order.
  static std::deque<CKWComPtr<IKWData>> Trees(const std::vector<std::string>& paths) {
    std::deque<CKWComPtr<IKWData>> out;
    for (const std::string& p : paths) {
      CKWComPtr<IKWData> t;
      Util::Data::CreateKWData(&t);
      t->SetString("strPath", CKWStringW::FromUtf8(p));
      out.push_back(t);
    }
    return out;
  }
  CKWComPtr<IKWConfigService> Config() {
    CKWComPtr<IKWConfigService> config;
    GetConfigService(&config);
    return config;
  }
  // The saved "TrovarGC"/"Editor"/"TempIMG"/"ImgList" paths.
  std::vector<std::string> Saved() {
    std::vector<std::string> out;
    CKWComPtr<IKWData> section, editor, temp;
    CKWComPtr<IKWArray> list;
    // Each level is opened from the one before it. A level that is missing ends the search with an
    // empty list, so a list never saved and one saved empty read the same.
    if (FAILED(Config()->OpenSection(u"TrovarGC", &section)) || FAILED(section->GetData("Editor", &editor)) ||
        FAILED(editor->GetData("TempIMG", &temp)) || FAILED(temp->GetArray("ImgList", &list)))
      return out;
    for (size_t i = 0; i < list->GetCount(); ++i) {
      CKWComPtr<IKWData> e;
      list->GetData(i, &e);
      // A hole in the list shows up as a marker, so it fails a comparison instead of passing
      // unseen.
      out.push_back(e ? e->GetString("strPath").ToUtf8() : std::string("<absent>"));
    }
    return out;
  }
  // Has to run before the first GetInstance of a run, which is when the saved list is loaded.
  void Save(const std::vector<std::string>& paths) {
    CKWComPtr<IKWData> section, editor, temp;
    ASSERT_EQ(S_OK, Config()->OpenSection(u"TrovarGC", &section));
    section->GetOrCreateData("Editor", &editor);
    editor->GetOrCreateData("TempIMG", &temp);
    CKWComPtr<IKWArray> list;
    Util::Data::CreateKWArray(&list);
    for (const auto& t : Trees(paths)) list->AddData(t);
    temp->SetArray("ImgList", list);
  }
  // The module goes (its context emptied, as the dead queue does) and a new run starts.
  void Restart() {
    // Emptying comes first, because the clean-up object saves its remaining files as it goes.
    // Reading the configuration back before that would show the older list.
    CKWModuleContext::Get().Empty();
    Config()->Reset();  // read back what reached the file
  }
};

TEST_F(WebRichEditorGCTest, HandedFilesGoOnePerTickFromTheHandOver) {
  const std::vector<std::string> files = {TempFile("a.png"), TempFile("b.png"), TempFile("c.png")};
  CWebRichEditorGC* gc = CWebRichEditorGC::GetInstance();
  EXPECT_FALSE(client().HasLogLine("启动'本地‘清理任务")) << "no saved list, no local clean-up";
  gc->AddFiles(Trees(files));
  EXPECT_TRUE(client().HasLogLine("CWebRichEditorGC::ScheduleJob! 启动‘运行时’清理任务.."));
  for (size_t i = 0; i < files.size(); ++i) {
    client().Advance(CWebRichEditorGC::kRuntimeIntervalMs);
    // After tick i the files up to i are gone and the later ones remain: after the first tick
    // a.png is gone, while b.png and c.png are still there.
    for (size_t j = 0; j < files.size(); ++j) EXPECT_EQ(j > i, fs::exists(files[j])) << i << " " << j;
  }
  EXPECT_TRUE(client().HasLogLine("CWebRichEditorGC::CleanTempData_Runtime! 清除文件[" + files[2] + "]"));
  // The job does not end with the last file. It takes a further tick, which finds nothing left, to
  // stop.
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs);
  EXPECT_TRUE(client().HasLogLine("CWebRichEditorGC::CleanTempData_Runtime! 结束‘运行时’清理任务..."));
  // The one-shot start finds nothing to start; a later hand-over starts it again.
  client().Advance(CWebRichEditorGC::kScheduleDelayMs);
  const std::string later = TempFile("d.png");
  gc->AddFile(CKWStringW::FromUtf8(later));
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs);
  EXPECT_FALSE(fs::exists(later));
}

TEST_F(WebRichEditorGCTest, PathsOutsideTheTemporaryFoldersAreNeverDeleted) {
  const std::string own = OwnFile("own.png", {7});
  // The folder name temp2 begins like temp, so a bare comparison of leading characters would
  // wrongly take this path for a temporary one.
  const std::string sibling = client().PathIn("temp2/x.png");
  WriteBytes(sibling, {7});
  const std::string page = client().PathIn("temp/page.html");
  WriteBytes(page, {7});
  // Two of the entries begin like temporary paths, one real and one virtual, and climb out through
  // dot-dot, so they must be resolved before they are judged.
  const std::vector<std::string> handed = {own, ImageDir() + "/../../own/own.png", sibling, page,
                                           "TrovaryTempImagePath:../../own/own.png"};
  CWebRichEditorGC::GetInstance()->AddFiles(Trees(handed));
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs * (handed.size() + 1));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(fs::exists(sibling));
  EXPECT_FALSE(fs::exists(page)) << "the page file lies in TrovaryTempPath:";
  // Refused paths leave the queue as well, so they are neither retried nor saved for the next run.
  EXPECT_EQ(0u, CWebRichEditorGC::GetInstance()->RuntimeCount());
}

TEST_F(WebRichEditorGCTest, ShutdownKeepsWhatIsLeftAndTheNextRunDeletesItSlowly) {
  const std::string own = OwnFile("saved-own.png", {7});
  const std::string old1 = TempFile("old1.png");
  Save({old1, own});
  const std::vector<std::string> now = {TempFile("n1.png"), TempFile("n2.png"), TempFile("n3.png")};
  CWebRichEditorGC* gc = CWebRichEditorGC::GetInstance();
  EXPECT_TRUE(client().HasLogLine("CWebRichEditorGC::LoadFromLocalGC！启动'本地‘清理任务..."));
  gc->AddFiles(Trees(now));
  // One runtime tick removes n1.png. The slower job for the saved list has not ticked yet, so
  // old1.png and own are still waiting at the restart.
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs);
  EXPECT_FALSE(fs::exists(now[0]));
  Restart();
  EXPECT_EQ((std::vector<std::string>{old1, own, now[1], now[2]}), Saved())
      << "this run's files after the saved ones still waiting";

  CWebRichEditorGC::GetInstance();
  // One millisecond before the interval ends nothing may be gone, which shows that the new run
  // does not delete at once on loading.
  client().Advance(CWebRichEditorGC::kLocalIntervalMs - 1);
  EXPECT_TRUE(fs::exists(old1));
  client().Advance(1);
  EXPECT_FALSE(fs::exists(old1));
  EXPECT_TRUE(client().HasLogLine("CWebRichEditorGC::CleanTempData_Local! 清除文件[" + old1 + "]"));
  // The saved list shrinks with each deletion and not just at shutdown, so a run that ends
  // abruptly would not start over with files already gone.
  EXPECT_EQ((std::vector<std::string>{own, now[1], now[2]}), Saved());
  client().Advance(CWebRichEditorGC::kLocalIntervalMs);
  // The refused path uses up a whole tick of its own, so n2.png is not reached in this interval.
  EXPECT_TRUE(fs::exists(own)) << "a saved path outside the temporary folders is dropped, not deleted";
  EXPECT_EQ((std::vector<std::string>{now[1], now[2]}), Saved());
  // An exit now keeps exactly what is not deleted yet.
  Restart();
  EXPECT_EQ((std::vector<std::string>{now[1], now[2]}), Saved());
  CWebRichEditorGC::GetInstance();
  // Two intervals delete the two files, and the third finds the list empty and ends the job.
  client().Advance(CWebRichEditorGC::kLocalIntervalMs * 3);
  EXPECT_FALSE(fs::exists(now[1]));
  EXPECT_FALSE(fs::exists(now[2]));
  EXPECT_TRUE(Saved().empty());
  EXPECT_TRUE(client().HasLogLine("CWebRichEditorGC::CleanTempData_Local! 结束'本地'清理任务..."));
}

TEST_F(WebRichEditorGCTest, WithoutConfigurationFilesAreStillDeleted) {
  // Removed before the clean-up object is first created, so that neither loading nor saving finds
  // a configuration.
  client().Core()->UnregisterService(SID_KWConfigService);
  const std::string file = TempFile("x.png");
  CWebRichEditorGC::GetInstance()->AddFile(CKWStringW::FromUtf8(file));
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs);
  EXPECT_FALSE(fs::exists(file));
  CWebRichEditorGC::GetInstance()->AddFile(CKWStringW::FromUtf8(TempFile("y.png")));
  // y.png is still waiting here, so the shutdown has a list to save and no place for it. The test
  // passes if that does no harm.
  CKWModuleContext::Get().Empty();  // nothing to save to
}

}  // namespace
