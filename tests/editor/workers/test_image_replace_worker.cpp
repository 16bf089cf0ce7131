// The background processing of a draft's pictures, end to end: the background view manager's
// hidden page, the hand-edit data logic and the replace worker with its logic-loop steps, the
// page's cache answers and the clean-up of what a cancelled run made.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/base/KWNamedEvents.h"
#include "core/media/ImageInfoJson.h"
#include "editor/page/KWPageJson.h"
#include "editor/workers/KWHandEditDataLogic.h"
#include "editor/workers/KWImageReplaceWorker.h"
#include "editor/workers/TempImageFiles.h"
#include "editor/workers/WebRichEditorGC.h"
#include "public/ITrovaryEvents.h"
#include "testing/module/RecordingCallbacks.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/editor/workers/workers_test_support.h"

namespace {

using namespace workertest;

// The expected log text in the early cancel test spells this number out as dwLocalID=31, so the
// two must change together.
constexpr DWORD kLocalId = 31;

// The values are pasted in without escaping, so a quote or backslash in one would break the JSON.
// The imgType key is present even when it is empty.
std::string Picture(const std::string& id, const std::string& type, const std::string& raw,
                    const std::string& imgType = "") {
  return R"({"id":")" + id + R"(","type":")" + type + R"(","rawData":")" + raw + R"(","imgType":")" + imgType + R"("})";
}

// Joins ready-made JSON objects with commas: "a" and "b" give "[a,b]", and no pictures give "[]".
std::string List(const std::vector<std::string>& pictures) {
  std::string out = "[";
  for (size_t i = 0; i < pictures.size(); ++i) out += (i ? "," : "") + pictures[i];
  return out + "]";
}

// {strId: strPath} of a picture info tree.
std::map<std::string, std::string> Infos(IKWData* tree) {
  std::map<std::string, std::string> out;
  CKWComPtr<IKWArray> array;
  if (!tree || FAILED(tree->GetArray(kImgInfoArray, &array)) || !array) return out;
  for (size_t i = 0; i < array->GetCount(); ++i) {
    CKWComPtr<IKWData> e;
    array->GetData(i, &e);
    out[e->GetString(kImgInfoId).ToUtf8()] = e->GetString(kImgInfoPath).ToUtf8();
  }
  return out;
}

// {strSrcPath: strDstPath} of the replaced list.
std::map<std::string, std::string> Replaced(IKWData* result) {
  std::map<std::string, std::string> out;
  CKWComPtr<IKWArray> array;
  if (!result || FAILED(result->GetArray("repImgList", &array)) || !array) return out;
  for (size_t i = 0; i < array->GetCount(); ++i) {
    CKWComPtr<IKWData> e;
    array->GetData(i, &e);
    out[e->GetString("strSrcPath").ToUtf8()] = e->GetString("strDstPath").ToUtf8();
  }
  return out;
}

// Returns null for missing data or a missing key, which Infos accepts, so the two can be chained
// on a result that lacks the list.
CKWComPtr<IKWData> Sub(IKWData* data, const char* key) {
  CKWComPtr<IKWData> sub;
  if (!data || FAILED(data->GetData(key, &sub))) return nullptr;
  return sub;
}

// A test starts a task, plays the page's part by handing over pictures and cache answers, and then
// reads from probe_ the codes and the result tree the task finished with.
class ImageReplaceWorkerTest : public WorkersFixture {
 protected:
  void SetUp() override {
    WorkersFixture::SetUp();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
  }
  void TearDown() override {
    // The probe holds the result trees of its calls, so it is replaced while the client is still
    // up, and the recording manager goes before the base fixture as well.
    probe_ = KWCallbackProbe();
    mgr_.reset();
    WorkersFixture::TearDown();
  }
  // A task for the item with its HTML; the page reports ready.
  void StartTask(const char16_t* html = u"<p>draft</p>") {
    CKWHtmlBkgViewMgr* bkg = CKWHtmlBkgViewMgr::GetInstance();
    // The item is set before its HTML, because ProcessHtml starts the task for the item set last.
    // The page is shown after that and then receives the HTML.
    ASSERT_EQ(S_OK, bkg->SetItem(kLocalId, u"cid-31"));
    ASSERT_EQ(S_OK, bkg->ProcessHtml(html, probe_.callback));
    ShowBkgPage();
  }
  // A case of a table: a fresh task for the item, on the page shown by the first case.
  void NextTask(const char16_t* html) {
    // Without this the codes of the previous case would still be counted, and the tables expect
    // exactly one code per case.
    probe_.Clear();
    CKWHtmlBkgViewMgr::GetInstance()->SetItem(kLocalId, u"");
    ASSERT_EQ(S_OK, CKWHtmlBkgViewMgr::GetInstance()->ProcessHtml(html, probe_.callback));
    if (!page_) ShowBkgPage();
  }
  // The data of the latest finish call, or null while the task is still running.
  CKWComPtr<IKWData> Result() { return probe_.Calls().empty() ? nullptr : probe_.Calls().back().data; }
  Json::Value ReplacementJson() {
    const auto calls = page_->CallsOf(u"VReplaceBkgHTMLImgTag");
    Json::Value parsed;
    // Parses only when the page was called exactly once. With no call or a repeated one the value
    // stays null, and the caller's check for an array or its size fails.
    if (calls.size() == 1 && !calls[0].args.empty()) KWPageJson::Parse(calls[0].args[0].bstrVal.str(), &parsed);
    return parsed;
  }

  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  KWCallbackProbe probe_;
};

TEST_F(ImageReplaceWorkerTest, EveryKindOfPictureEndsAsATemporaryFileAndTheTaskHearsDone) {
  const std::vector<uint8_t> inline1 = PngBytes(1), own = PngBytes(2), web1 = PngBytes(3), web2 = PngBytes(4);
  const std::string local = OwnFile("photo.png", own);
  StartTask();
  EXPECT_EQ(1u, page_->CallsOf(u"VLoadBkgHTMLData").size());
  // The page's final answer is scripted before the pictures are handed over, because the run reads
  // it back by itself as soon as the last picture is settled.
  PageFinalHtml("<p>final</p>", R"([{"id":"i1","rawData":"x1"},{"id":"i2","rawData":"x2"}])");
  // One picture of each kind, with distinct bytes so that a mix-up between files would show. The
  // ftp one is of no known type and drops out, which leaves four.
  PageHandsImages(List({Picture("i1", "data", Base64Of(inline1), "png"), Picture("i2", "file", local),
                        Picture("i3", "http", "http://a.example/1.png"), Picture("i4", "https", "https://b.example/2"),
                        Picture("i5", "ftp", "ftp://x")}));
  EXPECT_TRUE(probe_.Calls().empty());
  EXPECT_EQ(std::vector<std::string>{"http://a.example/1.png"}, AskedUrls()) << "one web picture at a time";
  PageAnswersCache("http://a.example/1.png", Base64Of(web1));
  // The second address is asked for only once the first has been answered, and the inline and
  // local pictures needed no question at all.
  EXPECT_EQ((std::vector<std::string>{"http://a.example/1.png", "https://b.example/2"}), AskedUrls());
  EXPECT_TRUE(probe_.Calls().empty());
  PageAnswersCache("https://b.example/2", Base64Of(web2));

  // The finish callback gets -2 at the normal end of a run, where a cancelled one gets -3.
  ASSERT_EQ(std::vector<int>{-2}, probe_.Codes());
  CKWComPtr<IKWData> result = Result();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->HasField("strImgJSON"));
  const std::map<std::string, std::string> infos = Infos(Sub(result, "newImgInfoCache"));
  ASSERT_EQ(4u, infos.size());
  EXPECT_EQ(inline1, ReadBytes(infos.at("i1")));
  // The inline picture takes its suffix from imgType. The local one has an empty imgType and takes
  // the suffix of its file name.
  EXPECT_EQ(".png", fs::path(infos.at("i1")).extension().string());
  EXPECT_EQ(own, ReadBytes(infos.at("i2")));
  EXPECT_EQ(".png", fs::path(infos.at("i2")).extension().string());
  EXPECT_EQ(web1, ReadBytes(infos.at("i3")));
  EXPECT_EQ(web2, ReadBytes(infos.at("i4")));
  for (const auto& [id, path] : infos) EXPECT_TRUE(IsTempImagePath(CKWStringW::FromUtf8(path))) << path;
  // The inline picture i1 is missing here, as it has no source path or address to map from. It
  // appears in newImgInfoCache alone.
  EXPECT_EQ((std::map<std::string, std::string>{{local, infos.at("i2")},
                                                {"http://a.example/1.png", infos.at("i3")},
                                                {"https://b.example/2", infos.at("i4")}}),
            Replaced(result));
  EXPECT_TRUE(fs::exists(local)) << "the user's file is copied";
  // The page got the replacements, then gave the final HTML and its pictures back.
  const Json::Value replacement = ReplacementJson();
  ASSERT_TRUE(replacement.isArray());
  EXPECT_EQ(4u, replacement.size());
  EXPECT_EQ(u"<p>final</p>", result->GetString("strHtml"));
  // This list comes from the page's final answer, with rawData stored as the path, and not from
  // the files the worker wrote.
  EXPECT_EQ((std::map<std::string, std::string>{{"i1", "x1"}, {"i2", "x2"}}), Infos(Sub(result, "allImgInfoCache")));
  const std::vector<std::u16string> names = page_->CalledNames();
  // Replacing must come first, or the HTML read back would still carry the old pictures. If the
  // replacement call were missing, find would give the end and the check would fail too.
  EXPECT_LT(std::find(names.begin(), names.end(), u"VReplaceBkgHTMLImgTag"),
            std::find(names.begin(), names.end(), u"VGetBkgHTMLData"));
}

TEST_F(ImageReplaceWorkerTest, ARelatedFileIsNeitherCopiedNorListedButCountsAsDone) {
  const std::string local = OwnFile("stored.png", PngBytes(1));
  // Registered before the task starts, because the question is put while the pictures are being
  // handled.
  mgr_->AddRelatedFile(CKWStringW::FromUtf8(local).str());
  StartTask();
  PageHandsImages(List({Picture("r1", "file", local)}));
  ASSERT_EQ(std::vector<int>{-2}, probe_.Codes());
  CKWComPtr<IKWData> result = Result();
  ASSERT_TRUE(result);
  // The fields are absent, not just empty, which is why HasField is asked instead of Infos or
  // Replaced, whose empty map would hide the difference.
  EXPECT_FALSE(result->HasField("newImgInfoCache"));
  EXPECT_FALSE(result->HasField("repImgList"));
  EXPECT_FALSE(result->HasField("strImgJSON"));
  EXPECT_TRUE(TempImages().empty());
  ASSERT_EQ(1u, mgr_->Count("IsRelatedFile"));
  EXPECT_EQ(kLocalId, mgr_->Named("IsRelatedFile")[0].lid);
}

// A page may name any file: only pictures are copied, and one not taken leaves no trace in the
// lists the upload stores (its tag is emptied), so the user's file is neither moved nor sent.
TEST_F(ImageReplaceWorkerTest, LocalFilesNotTakenStayWhereTheyAreAndReachNoList) {
  // This file exists but has neither a picture's bytes nor an extension, while the next path names
  // a file that was never made, so the two are turned down for different reasons.
  const std::string secret = OwnFile("secret", {'k', 'e', 'y'});
  const std::string missing = client().PathIn("own/missing.png");
  StartTask();
  // The page's final list still names both ids, so an empty allImgInfoCache at the end shows that
  // they were filtered out after the page answered.
  PageFinalHtml("<p/>", List({R"({"id":"s1","rawData":")" + secret + R"("})",
                              R"({"id":"s2","rawData":")" + missing + R"("})"}));
  PageHandsImages(List({Picture("s1", "file", secret), Picture("s2", "file", missing)}));
  // Pictures that are not taken do not fail the task: it ends with the normal code.
  ASSERT_EQ(std::vector<int>{-2}, probe_.Codes());
  CKWComPtr<IKWData> result = Result();
  EXPECT_TRUE(fs::exists(secret));
  EXPECT_TRUE(TempImages().empty());
  EXPECT_TRUE(Replaced(result).empty());
  EXPECT_TRUE(Infos(Sub(result, "newImgInfoCache")).empty());
  EXPECT_TRUE(Infos(Sub(result, "allImgInfoCache")).empty()) << "the page still named them";
  const Json::Value replacement = ReplacementJson();
  // Both pictures still get a replacement entry. Its empty rawData is what empties the tag on the
  // page.
  ASSERT_EQ(2u, replacement.size());
  for (const Json::Value& r : replacement) EXPECT_EQ("", r["rawData"].asString()) << r["id"].asString();
  EXPECT_TRUE(client().HasLogLine("CKWImageReplaceWorker::CopyLocalFile_Logic! CopyFile failed!!! path=" + missing));
}

TEST_F(ImageReplaceWorkerTest, APictureWhoseCopyFailsStaysAndReachesNoList) {
  const std::string local = OwnFile("photo.png", PngBytes(1));
  // The temporary image folder cannot take files: the copy itself fails.
  fs::remove_all(ImageDir());
  // A plain file takes the folder's place, so creating anything beneath that path fails even for a
  // user whom folder permissions would not stop.
  WriteBytes(ImageDir(), {0});
  StartTask();
  PageFinalHtml("<p/>", List({R"({"id":"f1","rawData":")" + local + R"("})"}));
  PageHandsImages(List({Picture("f1", "file", local)}));
  ASSERT_EQ(std::vector<int>{-2}, probe_.Codes());
  EXPECT_TRUE(fs::exists(local));
  EXPECT_TRUE(Replaced(Result()).empty());
  EXPECT_TRUE(Infos(Sub(Result(), "allImgInfoCache")).empty());
  EXPECT_TRUE(client().HasLogLine("CKWImageReplaceWorker::CopyLocalFile_Logic! CopyFile failed!!! path=" + local +
                                  ", errCode = "));
  // Only the leading digits of the code are compared, so the test does not depend on which error
  // the system reports.
  EXPECT_TRUE(client().HasLogLine("[hr:-2147024"));
}

TEST_F(ImageReplaceWorkerTest, CachedDataOverTheCapAndACacheThatNeverAnswersGiveNoFile) {
  StartTask();
  PageHandsImages(List({Picture("w1", "http", "http://big/1"), Picture("w2", "http", "http://silent/2"),
                        Picture("w3", "http", "http://late/3")}));
  // Rounded up to a full group of three bytes, the text always decodes to more than the cap. The
  // answer is thrown away, yet it still lets the next address be asked for.
  PageAnswersCache("http://big/1", std::string((kMaxTempPictureBytes + 3) / 3 * 4, 'A'));
  EXPECT_TRUE(TempImages().empty());
  EXPECT_EQ((std::vector<std::string>{"http://big/1", "http://silent/2"}), AskedUrls());
  // The wait for the second address began when it was asked for, and the clock has not moved
  // since. One millisecond short of the limit must therefore change nothing, and the next one
  // moves on to the third.
  client().Advance(CKWImageReplaceWorker::kCacheWaitMs - 1);
  EXPECT_EQ(2u, AskedUrls().size());
  client().Advance(1);
  EXPECT_EQ((std::vector<std::string>{"http://big/1", "http://silent/2", "http://late/3"}), AskedUrls());
  PageAnswersCache("http://silent/2", Base64Of(PngBytes(1)));  // too late: no longer asked for
  EXPECT_TRUE(TempImages().empty());
  EXPECT_TRUE(probe_.Calls().empty());
  PageAnswersCache("http://late/3", Base64Of(PngBytes(2)));
  ASSERT_EQ(std::vector<int>{-2}, probe_.Codes());
  // Of three pictures one made a file, so the first temporary file must be its target.
  EXPECT_EQ((std::map<std::string, std::string>{{"http://late/3", TempImages().at(0)}}), Replaced(Result()));
}

TEST_F(ImageReplaceWorkerTest, ASecondTaskWhileOneRunsIsRefusedAndLeavesItAlone) {
  StartTask();
  KWCallbackProbe second;
  EXPECT_EQ(E_FAIL, CKWHtmlBkgViewMgr::GetInstance()->ProcessHtml(u"<p>other</p>", second.callback));
  EXPECT_EQ(1u, page_->CallsOf(u"VLoadBkgHTMLData").size());
  // The refusal is tried in two stages: first while the page has not yet reported its pictures,
  // then while the worker waits for a cache answer.
  PageHandsImages(List({Picture("w1", "http", "http://a/1")}));
  EXPECT_EQ(E_FAIL, CKWHtmlBkgViewMgr::GetInstance()->ProcessHtml(u"<p>other</p>", second.callback));
  PageAnswersCache("http://a/1", Base64Of(PngBytes(1)));
  EXPECT_EQ(std::vector<int>{-2}, probe_.Codes());
  EXPECT_TRUE(second.Calls().empty());
}

TEST_F(ImageReplaceWorkerTest, CancelAnswersOnceAndHandsWhatWasMadeToTheCleanUp) {
  const std::string local = OwnFile("photo.png", PngBytes(2));
  StartTask();
  // At the cancel the inline picture and the first web picture have been written and the second
  // web picture is still awaited, which makes the two files expected below.
  PageHandsImages(List({Picture("d1", "data", Base64Of(PngBytes(1)), "png"), Picture("w1", "http", "http://a/1"),
                        Picture("w2", "http", "http://a/2")}));
  PageAnswersCache("http://a/1", Base64Of(PngBytes(3)));
  ASSERT_EQ(2u, TempImages().size());
  EXPECT_EQ(S_OK, CKWHtmlBkgViewMgr::GetInstance()->Cancel());
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
  EXPECT_TRUE(client().HasLogLine("CKWImageReplaceWorker::CancelFinalWork_Main!取消任务执行~"));
  PageAnswersCache("http://a/2", Base64Of(PngBytes(4)));
  EXPECT_EQ(2u, TempImages().size()) << "a late answer writes nothing";
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
  // Two files at one per interval need two ticks, and the third interval is slack.
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs * 3);
  EXPECT_TRUE(TempImages().empty());
  EXPECT_TRUE(fs::exists(local));
  // Cancelling with nothing left to cancel still returns S_OK but must not call the finish
  // callback a second time.
  EXPECT_EQ(S_OK, CKWHtmlBkgViewMgr::GetInstance()->Cancel());
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes()) << "once";
}

TEST_F(ImageReplaceWorkerTest, ACopyFinishedAfterCancelGoesToTheCleanUp) {
  const std::string local = OwnFile("photo.png", PngBytes(2));
  StartTask();
  // The page's call is posted directly so that the test can step the main loop and the logic loop
  // separately and cancel between a copy and its answer.
  page_->PostCallToModule(u"NotifyBkgHandImages",
                          {PWVariant::String(CKWStringW::FromUtf8(List({Picture("f1", "file", local),
                                                                         Picture("f2", "file", local)}))
                                                 .str())});
  // Running the main loop alone delivers the page's list and queues the copy steps, but copies
  // nothing yet.
  client().MainLoop().RunUntilIdle();
  // The first copy runs on the logic loop; the user cancels before its answer arrives.
  ASSERT_TRUE(client().LogicLoop().RunOne());
  ASSERT_EQ(1u, TempImages().size());
  CKWHtmlBkgViewMgr::GetInstance()->Cancel();
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
  // The first copy's answer arrives only now, after the cancel. Its file has to be handed to the
  // clean-up here, since the cancelled run could not know of it.
  client().RunLoopsUntilIdle();
  EXPECT_EQ(1u, TempImages().size()) << "the second copy never ran";
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs);
  EXPECT_TRUE(TempImages().empty());
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
  EXPECT_TRUE(fs::exists(local));
}

// The logic loop on a thread of its own, as in the client: a cancel on the UI thread while the
// steps run touches nothing they touch, and every file they made is cleaned up.
TEST_F(ImageReplaceWorkerTest, CancelWhileTheStepsRunOnTheLogicThreadLeavesNoFileBehind) {
  StartTask();
  std::vector<std::string> pictures;
  for (int i = 0; i < 12; ++i)
    pictures.push_back(Picture("d" + std::to_string(i), "data", Base64Of(PngBytes(i % 3)), "png"));
  page_->PostCallToModule(u"NotifyBkgHandImages", {PWVariant::String(CKWStringW::FromUtf8(List(pictures)).str())});
  // Queues the steps but leaves them unrun, so that the thread below finds all twelve waiting, one
  // per picture.
  client().MainLoop().RunUntilIdle();
  ASSERT_EQ(12u, client().LogicLoop().PendingCount());
  // The answers come back through the UI loop, which is not run before the cancel: however far
  // the steps have got, the task is still running when the user cancels it.
  std::thread logic([this] { client().LogicLoop().RunUntilIdle(); });
  // Races with the steps on purpose: anywhere from none to twelve files may exist by now, and the
  // checks below hold for each outcome.
  CKWHtmlBkgViewMgr::GetInstance()->Cancel();
  // The thread must be done before the loops are run from here, so that the logic loop is never
  // driven by two threads and the answers of the finished steps are all posted.
  logic.join();
  client().RunLoopsUntilIdle();
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
  // At most twelve files go one per interval, and the thirteenth interval is slack.
  client().Advance(CWebRichEditorGC::kRuntimeIntervalMs * 13);
  EXPECT_TRUE(TempImages().empty());
}

TEST_F(ImageReplaceWorkerTest, CancelBeforeThePageReportedAnswersTheTaskAtOnce) {
  StartTask();
  EXPECT_EQ(S_OK, CKWHtmlBkgViewMgr::GetInstance()->Cancel());
  EXPECT_EQ(std::vector<int>{-3}, probe_.Codes());
  EXPECT_TRUE(client().HasLogLine("CKWHandEditDataLogic::Cancel!图片还没开始处理, 被取消[dwLocalID=31]..."));
  // The page may report after the cancel because it was already loading. Its list must then be
  // dropped without writing a file.
  PageHandsImages(List({Picture("d1", "data", Base64Of(PngBytes(1)), "png")}));
  EXPECT_TRUE(TempImages().empty()) << "a cancelled logic takes no pictures";
  // The next item starts afresh.
  KWCallbackProbe next;
  CKWHtmlBkgViewMgr::GetInstance()->SetItem(32, u"");
  ASSERT_EQ(S_OK, CKWHtmlBkgViewMgr::GetInstance()->ProcessHtml(u"<p/>", next.callback));
  // The same picture on the same page is taken for the new item, so the refusal above was tied to
  // the cancelled task and not to the page.
  PageHandsImages(List({Picture("d1", "data", Base64Of(PngBytes(1)), "png")}));
  EXPECT_EQ(std::vector<int>{-2}, next.Codes());
}

TEST_F(ImageReplaceWorkerTest, ListsWithNothingToTakeEndAtOnce) {
  struct Case {
    const char* name;
    std::string json;
  };
  // The last case is a valid list whose single picture has a type nobody handles. The others give
  // no entries at all, and each must still finish the task instead of leaving it running.
  const Case kCases[] = {{"empty list", "[]"},
                         {"not JSON", "[{"},
                         {"not a list", R"({"id":"x"})"},
                         {"only unknown types", List({Picture("u", "ftp", "ftp://x")})}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NextTask(u"<p/>");
    PageHandsImages(c.json);
    EXPECT_EQ(std::vector<int>{-2}, probe_.Codes());
  }
}

TEST_F(ImageReplaceWorkerTest, TheFinalHtmlIsReadBackWithOrWithoutReplacementsUnlessThePageAnswersNoText) {
  const std::string related = OwnFile("stored.png", PngBytes(1));
  mgr_->AddRelatedFile(CKWStringW::FromUtf8(related).str());
  struct Case {
    const char* name;
    std::string pictures;
    bool textAnswer;
    bool replaced;
  };
  // A picture the store already holds is not replaced: the worker's result has no strImgJSON.
  const Case cases[] = {
      {"with replacements", List({Picture("d1", "data", Base64Of(PngBytes(2)), "png")}), true, true},
      {"without replacements", List({Picture("r1", "file", related)}), true, false},
      {"no text from the page", List({Picture("d1", "data", Base64Of(PngBytes(2)), "png")}), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextTask(u"<p>draft</p>");
    // The page is shared by the cases, so its recorded calls are dropped to make the counts below
    // belong to this case alone.
    page_->ClearCalls();
    if (c.textAnswer)
      PageFinalHtml("<p>final</p>", R"([{"id":"k1","rawData":"x1"}])");
    else
      page_->AnswerWrongly(u"VGetBkgHTMLData", kPWAnswerNotAString);
    PageHandsImages(c.pictures);
    ASSERT_EQ(std::vector<int>{-2}, probe_.Codes());
    CKWComPtr<IKWData> result = Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(c.replaced, result->HasField("strImgJSON"));
    // With nothing to replace the page gets no replacement call, but its HTML is still read back.
    EXPECT_EQ(c.replaced ? 1u : 0u, page_->CallsOf(u"VReplaceBkgHTMLImgTag").size());
    EXPECT_EQ(1u, page_->CallsOf(u"VGetBkgHTMLData").size()) << "read back in every case";
    if (c.textAnswer) {
      EXPECT_EQ(u"<p>final</p>", result->GetString("strHtml"));
      EXPECT_EQ((std::map<std::string, std::string>{{"k1", "x1"}}), Infos(Sub(result, "allImgInfoCache")));
    } else {
      // An answer that is not text leaves both fields out of the result, and the task ends with
      // the normal code all the same.
      EXPECT_FALSE(result->HasField("strHtml"));
      EXPECT_FALSE(result->HasField("allImgInfoCache"));
    }
  }
}

TEST_F(ImageReplaceWorkerTest, ClosingTheWindowWithNoDraftTaskDestroysTheBackgroundView) {
  StartTask();
  // An empty list ends the run at once, so no task is under way when the window closes.
  PageHandsImages("[]");
  // This reference keeps the old view alive through the event, so the null from GetBkgView below
  // shows that the manager itself let go of it.
  CKWComPtr<IKWEmbedRichEditor> first = CKWHtmlBkgViewMgr::GetInstance()->GetBkgView();
  ASSERT_TRUE(first);
  FireTrovaryEvent(u"NoDraftsTaskWhenCloseWnd()", [](ITrovaryEvents* l) { l->NoDraftsTaskWhenCloseWnd(); });
  EXPECT_TRUE(client().HasLogLine("CKWHtmlBkgViewMgr::OnNoDraftsTaskWhenCloseWnd!销毁BkgView.."));
  EXPECT_FALSE(CKWHtmlBkgViewMgr::GetInstance()->GetBkgView());
  // Cleared before the last reference to the old view goes, so that the fixture does not reach for
  // a page that went with it.
  page_ = nullptr;
  first.Release();
  KWCallbackProbe next;
  CKWHtmlBkgViewMgr::GetInstance()->SetItem(kLocalId, u"");
  EXPECT_EQ(S_OK, CKWHtmlBkgViewMgr::GetInstance()->ProcessHtml(u"<p/>", next.callback));
  EXPECT_TRUE(CKWHtmlBkgViewMgr::GetInstance()->GetBkgView()) << "a new view for the next task";
}

}  // namespace
