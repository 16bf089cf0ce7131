// The draft upload task over the real background view manager, its hidden page shown by the page
// model, and the real queue; the collection manager is a recording double whose rich-text logic
// answers as the test says.
#include <filesystem>

#include "client/basalt/KWFileSystem.h"
#include "core/base/KWNamedEvents.h"
#include "editor/uitasks/EditorUitasksClasses.h"
#include "editor/uitasks/KWAppTaskMgr.h"
#include "editor/uitasks/KWHtmlUITask.h"
#include "editor/uitasks/KWReUploadUITask.h"
#include "public/ITrovaryEvents.h"
#include "testing/module/RecordingCallbacks.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/editor/workers/workers_test_support.h"

namespace {

using namespace workertest;

// The tests spell this number out in the "cid-31" ids and in the expected log lines, so changing
// it means changing those literals too.
constexpr DWORD kLocalId = 31;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The category decides what the task does with the item: 2 loads strHtml from the Drafts tree, 3
// loads an HTML file instead, and 0 and 7 leave nothing to load. Callers pass their category to
// pick the path under test.
CKWComPtr<IKWData> DraftItem(DWORD category, const char16_t* html = u"<p>draft</p>") {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetDWord("dwId", kLocalId);
  item->SetString("uuidId", u"cid-31");
  item->SetDWord("dwContentType", 2);
  item->SetDWord("dwCategory", category);
  CKWComPtr<IKWData> drafts;
  item->GetOrCreateData("Drafts", &drafts);
  drafts->SetString("strHtml", html);
  drafts->SetString("strText", u"draft");
  return item;
}

// The caller names both keys, so one helper builds replacement lists (strSrcPath, strDstPath) as
// well as the store's picture lists (PicName, PicRealPath).
CKWComPtr<IKWArray> PairArray(const Pairs& pairs, const char* first, const char* second) {
  CKWComPtr<IKWArray> array;
  Util::Data::CreateKWArray(&array);
  for (const auto& [a, b] : pairs) {
    CKWComPtr<IKWData> e;
    // The record is filled after it joins the array, which relies on the array holding this very
    // tree.
    array->AddNewData(&e);
    e->SetString(first, CKWStringW::FromUtf8(a).c_str());
    e->SetString(second, CKWStringW::FromUtf8(b).c_str());
  }
  return array;
}

// Reads back what PairArray writes. A null array gives no pairs and an entry that is not a tree is
// passed over, so a test that must tell a null list from an empty one has to check that itself.
Pairs PairsOf(IKWArray* array, const char* first, const char* second) {
  Pairs out;
  for (size_t i = 0; array && i < array->GetCount(); ++i) {
    CKWComPtr<IKWData> e;
    if (FAILED(array->GetData(i, &e)) || !e) continue;
    out.emplace_back(e->GetString(first).ToUtf8(), e->GetString(second).ToUtf8());
  }
  return out;
}

// An answer of the rich-text logic with the stored pictures {PicName, PicRealPath}.
CKWComPtr<IKWData> Stored(const Pairs& pics) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetArray("PicInfos", PairArray(pics, "PicName", "PicRealPath").get());
  return data;
}

// A finish callback that holds the only reference to its task and lets it go when called, as the
// queue does with the task it runs.
class CFreeingFinish : public IKWCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCallback)
  KW_END_INTERFACE_MAP()
  HRESULT Invoke(int code, IKWData*) override {
    codes.push_back(code);
    // This can destroy the task while one of its own methods is still on the stack, so a task must
    // not touch its members after calling its finish callback.
    task = nullptr;
    return S_OK;
  }
  CKWComPtr<IKWUITask> task;
  std::vector<int> codes;
};

// Each test plays the parts around the task: the page helpers answer for the hidden page, and
// handed_ and secondStage_ hold what the first stage passed on, so that a test can answer for the
// rich-text logic when it chooses.
class HtmlUiTaskTest : public WorkersFixture {
 protected:
  void SetUp() override {
    WorkersFixture::SetUp();
    tasks_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{EditorUitasksClasses()});
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetReadStore(false);
    mgr_->SetMainWndOpen(true);
    // The hook only keeps the item and the callback. The task therefore stays between its two
    // stages until a test invokes secondStage_.
    mgr_->SetTaskCompleteHook([this](IKWData* item, IKWCallback* callback) {
      handed_ = item;
      secondStage_ = callback;
      return S_OK;
    });
    listeners_ = std::make_unique<KWRecordingListeners>();
  }
  void TearDown() override {
    // The captured item, the callback and the probe are let go first, while the objects they may
    // lead to still exist. The module context is emptied next, before the listeners, the manager
    // double and the class table go, and the base fixture comes down last.
    handed_ = nullptr;
    secondStage_ = nullptr;
    probe_ = KWCallbackProbe();
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    listeners_.reset();
    mgr_.reset();
    tasks_.reset();
    WorkersFixture::TearDown();
  }
  // The item may be null, which gives a task without data. The ids are set separately from the
  // item, so even such a task has them.
  CKWComPtr<IKWUITask> NewHtmlTask(IKWData* item) {
    CKWComPtr<IKWUITask> task;
    CKWHtmlUITask::Create(&task);
    task->SetTaskData(item);
    task->SetItem(kLocalId, u"cid-31");
    return task;
  }
  void Advance(uint64_t ms) {
    client().Advance(ms);
    client().RunLoopsUntilIdle();
  }
  // Gives the local id of each UploadFinish event in the order heard, so an event sent twice shows
  // up as a second entry.
  std::vector<int64_t> UploadFinished() const {
    std::vector<int64_t> out;
    for (const auto& e : listeners_->Named("UploadFinish")) out.push_back(e.Number(0));
    return out;
  }
  // Writes a real file, because the deletion tests judge by what is left on disk.
  std::string TempFile(const std::string& relative) {
    const std::string path = client().PathIn(relative);
    WriteBytes(path, PngBytes(1));
    return path;
  }

  std::unique_ptr<ModuleClassesOnCore> tasks_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> listeners_;
  CKWComPtr<IKWData> handed_;
  CKWComPtr<IKWCallback> secondStage_;
  KWCallbackProbe probe_;
};

TEST_F(HtmlUiTaskTest, AQueuedDraftRunsBothStagesAndTheEditorHearsItsStoredPictures) {
  CKWComPtr<IKWData> item = DraftItem(2);
  CKWAppTaskMgr::GetInstance()->AddTask(CKWAppTaskMgr::kHtmlTask, kLocalId, u"cid-31", item.get());
  // The queue starts its first task a second after it was added, so nothing would have been loaded
  // before this.
  Advance(1000);
  ShowBkgPage();
  ASSERT_EQ(1u, page_->CallsOf(u"VLoadBkgHTMLData").size());
  EXPECT_EQ(u"<p>draft</p>", page_->CallsOf(u"VLoadBkgHTMLData")[0].args[0].bstrVal.str());
  PageFinalHtml("<p>final</p>", R"([{"id":"i1","rawData":"/t/kept.png"}])");
  // The picture arrives as data under the id i1 and is written to a temporary file. Its name is
  // made during the run, so the test checks only that it lies in the temporary folder and reads
  // the path back from newImgList.
  PageHandsImages(R"([{"id":"i1","type":"data","rawData":")" + Base64Of(PngBytes(1)) + R"(","imgType":"png"}])");
  ASSERT_TRUE(handed_) << "the first stage hands the draft to the rich-text logic";
  CKWComPtr<IKWData> drafts;
  handed_->GetData("Drafts", &drafts);
  ASSERT_TRUE(drafts);
  EXPECT_EQ(u"<p>final</p>", drafts->GetString("strHtml"));
  EXPECT_FALSE(drafts->GetBool("bIsZip"));
  CKWComPtr<IKWArray> all, added;
  drafts->GetArray("allImgList", &all);
  drafts->GetArray("newImgList", &added);
  // The picture already named in the final HTML goes into allImgList with its plain path as the
  // name and the same path behind "OSRoot:" as the real path. The one written from the page's data
  // goes into newImgList.
  EXPECT_EQ((Pairs{{"/t/kept.png", "OSRoot:/t/kept.png"}}), PairsOf(all.get(), "PicName", "PicRealPath"));
  const Pairs fresh = PairsOf(added.get(), "PicName", "PicRealPath");
  ASSERT_EQ(1u, fresh.size());
  EXPECT_TRUE(IsTempImagePath(CKWStringW::FromUtf8(fresh[0].first)));
  EXPECT_TRUE(client().HasLogLine("CKWHtmlUITask::OnFinishProcess!Task第一阶段完成[dwLocalID=31]"));

  // The item has no repImgList, so the stored picture's own name becomes the source path: the
  // temporary file is paired with /store/a.png.
  secondStage_->Invoke(-2, Stored({{fresh[0].first, "/store/a.png"}}).get());
  const auto images = listeners_->Named("UpdateCollectionImages");
  ASSERT_EQ(1u, images.size());
  EXPECT_EQ(kLocalId, images[0].Number(0));
  EXPECT_EQ((Pairs{{fresh[0].first, "/store/a.png"}}), PairsOf(images[0].Array(1), "strSrcPath", "strDstPath"));
  EXPECT_TRUE(CKWAppTaskMgr::GetInstance()->Queue()->IsEmpty());
  EXPECT_TRUE(client().HasLogLine("CKWHtmlUITask::OnFinishLogicProcess!Task第二阶段完成[dwLocalID=31]"));
}

TEST_F(HtmlUiTaskTest, ADraftWithoutPicturesGetsEmptyListsAndNoPictureEvent) {
  CKWComPtr<IKWData> item = DraftItem(2);
  CKWComPtr<IKWData> drafts;
  item->GetData("Drafts", &drafts);
  CKWComPtr<IKWArray> stale;
  drafts->GetOrCreateArray("allImgList", &stale);
  // Leaves an entry from an earlier round in the draft. The count of 0 below shows that the first
  // stage replaces the list and does not append to it.
  stale->AddString(u"old");
  CKWComPtr<IKWUITask> task = NewHtmlTask(item.get());
  ASSERT_EQ(S_OK, task->DoTask(probe_.callback));
  ShowBkgPage();
  PageFinalHtml("<p/>", "[]");
  PageHandsImages("[]");
  ASSERT_TRUE(handed_);
  CKWComPtr<IKWData> handedDrafts;
  handed_->GetData("Drafts", &handedDrafts);
  for (const char* key : {"allImgList", "newImgList"}) {
    CKWComPtr<IKWArray> list;
    // The lists have to be present even when empty, so a missing key fails here just as a leftover
    // entry does below.
    ASSERT_EQ(S_OK, handedDrafts->GetArray(key, &list)) << key;
    EXPECT_EQ(0u, list->GetCount()) << key;
  }
  // An answer with an empty PicInfos still ends the task with -2, and only the picture event is
  // left out.
  secondStage_->Invoke(-2, Stored({}).get());
  EXPECT_EQ(0u, listeners_->Count("UpdateCollectionImages"));
  EXPECT_EQ(std::vector<int>{-2}, probe_.Codes());
}

// BuildImageList joins the two lists where strDstPath equals PicName. With s1 and s2 both replaced
// by d, s3 replaced by e, and only d stored as /st/d, the result pairs s1 and s2 with /st/d and
// drops s3.
TEST_F(HtmlUiTaskTest, StoredPicturesArePairedWithEveryPagePictureTheyReplaced) {
  struct Case {
    const char* name;
    Pairs replaced;  // strSrcPath, strDstPath
    Pairs stored;    // PicName, PicRealPath
    Pairs expected;  // strSrcPath, strDstPath; empty: no list
  };
  // In the last case D does not match d, so the stored picture counts as having no replacement and
  // keeps its own name as the source: d is paired with /st/d, and s does not appear.
  const Case kCases[] = {
      {"no stored pictures", {{"s", "d"}}, {}, {}},
      {"one picture for two page images", {{"s1", "d"}, {"s2", "d"}, {"s3", "e"}}, {{"d", "/st/d"}},
       {{"s1", "/st/d"}, {"s2", "/st/d"}}},
      {"no replacement keeps the stored name", {}, {{"n", "/st/n"}}, {{"n", "/st/n"}}},
      {"the match is case-sensitive", {{"s", "D"}}, {{"d", "/st/d"}}, {{"d", "/st/d"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWArray> infos = PairArray(c.stored, "PicName", "PicRealPath");
    CKWComPtr<IKWArray> list =
        CKWHtmlUITask::BuildImageList(PairArray(c.replaced, "strSrcPath", "strDstPath").get(), infos.get());
    if (c.expected.empty()) {
      // With nothing stored the result is null and not an empty array, so callers must test the
      // pointer before reading the list.
      EXPECT_FALSE(list);
    } else {
      EXPECT_EQ(c.expected, PairsOf(list.get(), "strSrcPath", "strDstPath"));
    }
  }
  // Records that are not trees are skipped.
  CKWComPtr<IKWArray> infos = PairArray({{"n", "/st/n"}}, "PicName", "PicRealPath");
  // The odd entry goes in front, so a loop that stopped at it would lose the good record behind
  // it.
  infos->InsertAt(0, KWValue::FromString(u"not a tree"));
  EXPECT_EQ((Pairs{{"n", "/st/n"}}), PairsOf(CKWHtmlUITask::BuildImageList(nullptr, infos.get()).get(), "strSrcPath",
                                              "strDstPath"));
}

TEST_F(HtmlUiTaskTest, OnlyFilesInsideTheTemporaryImageFolderAreDeleted) {
  const std::string inside = TempFile("temp/Image/pasted.png");
  const std::string nested = TempFile("temp/Image/sub/x.png");
  // The path shares the leading text "temp/Image" with the temporary folder, so comparing bare
  // prefixes would delete it.
  const std::string sibling = TempFile("temp/ImageEvil/x");
  const std::string own = TempFile("own/photo.png");
  // The text begins inside the temporary folder, but the two steps up lead out of it to
  // own/photo.png. The path has to be resolved before it is compared.
  const std::string climbing = ImageDir() + "/../../own/photo.png";
  const std::string backslashed = client().PathIn("temp") + "\\ImageEvil\\x";
  // Only the first path of each pair names a file to delete, so the destination "d" is filler. The
  // last two entries are the folder itself and an empty path, and neither may remove anything.
  CKWHtmlUITask::DeleteTempImages(PairArray({{inside, "d"},
                                             {nested, "d"},
                                             {sibling, "d"},
                                             {backslashed, "d"},
                                             {own, "d"},
                                             {climbing, "d"},
                                             {ImageDir(), "d"},
                                             {"", "d"}},
                                            "strSrcPath", "strDstPath")
                                      .get());
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_FALSE(fs::exists(nested));
  EXPECT_TRUE(fs::exists(sibling)) << "a folder whose name starts like the temporary one is outside it";
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(fs::is_directory(ImageDir()));
}

TEST_F(HtmlUiTaskTest, AfterTheUploadOnlyThePicturesWhoseReplacementTheEditorsHeardAreDeleted) {
  const std::string replaced = TempFile("temp/Image/replaced.png");
  const std::string unstored = TempFile("temp/Image/unstored.png");
  CKWComPtr<IKWData> item = DraftItem(2);
  // Both pasted files have copies, but the store reports only copy-a. That yields the one pair of
  // replaced.png and /store/a.png; copy-b finds no stored picture, so unstored.png is in no event
  // and its file stays.
  item->SetArray("repImgList",
                 PairArray({{replaced, "/t/copy-a.png"}, {unstored, "/t/copy-b.png"}}, "strSrcPath", "strDstPath").get());
  CKWComPtr<IKWUITask> task = NewHtmlTask(item.get());
  ASSERT_EQ(S_OK, task->DoTask(probe_.callback));
  // The store took only the first copy.
  static_cast<CKWHtmlUITask*>(task.get())->OnFinishLogicProcess(-2, Stored({{"/t/copy-a.png", "/store/a.png"}}).get());
  const auto images = listeners_->Named("UpdateCollectionImages");
  ASSERT_EQ(1u, images.size());
  EXPECT_EQ((Pairs{{replaced, "/store/a.png"}}), PairsOf(images[0].Array(1), "strSrcPath", "strDstPath"));
  EXPECT_FALSE(fs::exists(replaced));
  EXPECT_TRUE(fs::exists(unstored)) << "an editor may still show it";
  EXPECT_EQ(std::vector<int>{-2}, probe_.Codes());
  CKWHtmlBkgViewMgr::GetInstance()->Cancel();
}

TEST_F(HtmlUiTaskTest, AFailedUploadDeletesTheTemporaryPicturesOnlyWhenTheyAreNotNeeded) {
  // Reason 1 deletes the pasted file, while 2 and 3 keep it.
  for (DWORD reason : {1u, 2u, 3u}) {
    SCOPED_TRACE(reason);
    // Written anew in each pass, because the pass with reason 1 deletes it.
    const std::string pasted = TempFile("temp/Image/pasted.png");
    CKWComPtr<IKWData> item = DraftItem(2);
    item->SetArray("repImgList", PairArray({{pasted, "d"}}, "strSrcPath", "strDstPath").get());
    CKWComPtr<IKWUITask> task = NewHtmlTask(item.get());
    probe_.Clear();
    ASSERT_EQ(S_OK, task->DoTask(probe_.callback));
    CKWComPtr<IKWData> answer;
    Util::Data::CreateKWData(&answer);
    answer->SetDWord("dwReasonCode", reason);
    static_cast<CKWHtmlUITask*>(task.get())->OnFinishLogicProcess(-3, answer.get());
    EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
    EXPECT_EQ(reason != 1, fs::exists(pasted));
    // The load that DoTask began is still open on the shared background view. Left there, it would
    // have the next pass's load refused, and that task would end with -3 inside DoTask.
    CKWHtmlBkgViewMgr::GetInstance()->Cancel();
  }
  EXPECT_TRUE(client().HasLogLine("CKWHtmlUITask::OnFinishLogicProcess!Handle Failed[dwLocalID=31][cid=cid-31]..."));
}

TEST_F(HtmlUiTaskTest, ATaskWithNothingToLoadOrARefusedLoadEndsAtOnce) {
  struct Case {
    const char* name;
    DWORD category;
    bool bkgBusy;
    int code;
  };
  // The finish code tells the endings apart: an item with nothing to load counts as done with -2,
  // and a load that is turned down ends with -3.
  const Case kCases[] = {{"category 0", 0, false, -2}, {"category 7", 7, false, -2}, {"refused load", 2, true, -3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    KWCallbackProbe busy;
    if (c.bkgBusy) {
      // The background view takes one load at a time, so this one occupies it and the task's own
      // load is refused.
      ASSERT_EQ(S_OK, CKWHtmlBkgViewMgr::GetInstance()->ProcessHtml(u"<p/>", busy.callback));
    }
    listeners_->Clear();
    probe_.Clear();
    CKWComPtr<IKWUITask> task = NewHtmlTask(DraftItem(c.category).get());
    // DoTask returns S_OK even when the load is refused. The outcome reaches the caller only
    // through the callback, which has already run by the time DoTask returns.
    EXPECT_EQ(S_OK, task->DoTask(probe_.callback));
    EXPECT_EQ(std::vector<int>{c.code}, probe_.Codes());
    EXPECT_EQ(std::vector<int64_t>{kLocalId}, UploadFinished());
    // Finished: the task can run again.
    probe_.Clear();
    // The occupying load has to go before the second run, or that run would be refused as well.
    // The cancel after the run ends the load it may have started itself.
    if (c.bkgBusy) CKWHtmlBkgViewMgr::GetInstance()->Cancel();
    EXPECT_EQ(S_OK, task->DoTask(probe_.callback));
    CKWHtmlBkgViewMgr::GetInstance()->Cancel();
  }
}

TEST_F(HtmlUiTaskTest, ATaskRefusesASecondRunAndATaskWithoutDataEndsDone) {
  CKWComPtr<IKWUITask> task = NewHtmlTask(DraftItem(2).get());
  ASSERT_EQ(S_OK, task->DoTask(probe_.callback));
  KWCallbackProbe second;
  // The refused second run never calls its callback, and the first run goes on undisturbed.
  EXPECT_EQ(E_FAIL, task->DoTask(second.callback));
  EXPECT_TRUE(second.Calls().empty());
  EXPECT_TRUE(client().HasLogLine("CKWHtmlUITask::DoTask!启动HTML草稿任务[dwLocalID=31][Cid=cid-31]"));

  CKWComPtr<IKWUITask> empty = NewHtmlTask(nullptr);
  KWCallbackProbe none;
  // Here E_FAIL comes together with a call of the callback, unlike the refused second run above.
  // The return value alone therefore does not tell whether the callback was called.
  EXPECT_EQ(E_FAIL, empty->DoTask(none.callback));
  EXPECT_EQ(std::vector<int>{-2}, none.Codes());
}

TEST_F(HtmlUiTaskTest, CancellingBeforeThePageLoadedEndsTheTaskAndTheItemsUpload) {
  CKWComPtr<IKWUITask> task = NewHtmlTask(DraftItem(2).get());
  ASSERT_EQ(S_OK, task->DoTask(probe_.callback));
  // The page was never shown, so the draft has not reached the rich-text logic. The task reports
  // -3 and sends UploadFinish, so the item does not stay marked as uploading for those who listen.
  EXPECT_EQ(S_OK, task->CancelTask());
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
  EXPECT_EQ(std::vector<int64_t>{kLocalId}, UploadFinished());
  EXPECT_TRUE(client().HasLogLine("CKWHtmlUITask::OnFinishProcess!Task任务取消[dwLocalID=31]"));
  EXPECT_FALSE(handed_);
}

TEST_F(HtmlUiTaskTest, AFinishCallbackMayFreeItsTask) {
  // The cancel path, the load that finds nothing to do and the second stage.
  for (int path = 0; path < 3; ++path) {
    SCOPED_TRACE(path);
    listeners_->Clear();
    CKWComPtr<CKWObject<CFreeingFinish>> finish;
    {
      CKWObject<CFreeingFinish>* raw = nullptr;
      CKWObject<CFreeingFinish>::Create(&raw);
      finish.Attach(raw);
    }
    // A plain pointer that keeps nothing alive. It is valid only while finish->task holds the
    // task, which on path 2 lasts until the call of OnFinishLogicProcess.
    CKWHtmlUITask* raw = nullptr;
    {
      // The test's own reference ends with this block, leaving the one in the callback. On path 1
      // the callback runs inside DoTask, and this local reference carries the task to the end of
      // the block.
      CKWComPtr<IKWUITask> task = NewHtmlTask(DraftItem(path == 1 ? 7 : 2).get());
      raw = static_cast<CKWHtmlUITask*>(task.get());
      finish->task = task;
      ASSERT_EQ(S_OK, task->DoTask(finish.get()));
    }
    if (path == 0) {
      CKWHtmlBkgViewMgr::GetInstance()->Cancel();
    } else if (path == 2) {
      // The callback may free the task during this call, so raw is not used again. The load left
      // open is then cancelled through the view manager.
      raw->OnFinishLogicProcess(-2, Stored({}).get());
      CKWHtmlBkgViewMgr::GetInstance()->Cancel();
    }
    EXPECT_FALSE(finish->task);
    ASSERT_EQ(1u, finish->codes.size());
    if (path < 2) {
      EXPECT_EQ(std::vector<int64_t>{kLocalId}, UploadFinished());
    }
  }
}

TEST_F(HtmlUiTaskTest, ANoteOfCategoryThreeLoadsItsHtmlFile) {
  mgr_->SetHtmlFileAnswer(u"/data/31.html");
  CKWComPtr<IKWUITask> task = NewHtmlTask(DraftItem(3).get());
  ASSERT_EQ(S_OK, task->DoTask(probe_.callback));
  ShowBkgPage();
  const auto loads = page_->CallsOf(u"VLoadBkgHTMLDataByURL");
  ASSERT_EQ(1u, loads.size());
  // The file's path is appended whole, with its leading slash, which is why two slashes follow
  // "kwfile". The item also carries strHtml, but category 3 loads by address.
  EXPECT_EQ(u"vela://kwfile//data/31.html", loads[0].args[0].bstrVal.str());
  task->CancelTask();
}

TEST_F(HtmlUiTaskTest, TheReUploadTaskFinishesInsideItsOwnRun) {
  CKWComPtr<IKWUITask> task;
  CKWReUploadUITask::Create(&task);
  // The local id alone is enough for this task: it passes the id to ReUpload and to UploadFinish,
  // and the cid stays empty.
  task->SetItem(kLocalId, u"");
  EXPECT_EQ(S_OK, task->DoTask(probe_.callback));
  EXPECT_EQ(std::vector<int>{-2}, probe_.Codes());
  ASSERT_EQ(1u, mgr_->Named("ReUpload").size());
  EXPECT_EQ(kLocalId, mgr_->Named("ReUpload")[0].lid);
  EXPECT_EQ(std::vector<int64_t>{kLocalId}, UploadFinished());
  // The run is over before DoTask returns, so there is no stretch in which a cancel could act, and
  // the task answers E_NOTIMPL.
  EXPECT_EQ(E_NOTIMPL, task->CancelTask());
}

}  // namespace
