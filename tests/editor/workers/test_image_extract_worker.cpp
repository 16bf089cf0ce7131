// The extract worker of the visible editor and the temporary picture files it shares with the
// replace worker: suffixes, capped decoding, the page's JSON answered with local paths.
#include <gtest/gtest.h>

#include "client/basalt/KWCore.h"
#include "core/base/KWCoreServices.h"
#include "editor/page/KWPageJson.h"
#include "editor/workers/TempImageFiles.h"
#include "public/IKWHtmlWorkers.h"
#include "tests/editor/workers/workers_test_support.h"

namespace {

using namespace workertest;

// SuffixOfImgType and SuffixOfFile share one table shape: the input, then the suffix expected. A
// refused input gives an empty suffix rather than an error, so the caller can still write a file.
TEST(TempImageSuffixTest, OnlyShortPlainExtensionsBecomeSuffixes) {
  struct Case {
    const char16_t* given;
    const char16_t* suffix;
  };
  // Letters and digits pass with their case kept. An empty type still yields the dot, while a
  // separator, a space, a dot or eleven letters yield nothing.
  const Case kImgTypes[] = {
      {u"png", u".png"}, {u"JPEG10", u".JPEG10"}, {u"", u"."},         {u"../x", u""},
      {u"p/ng", u""},    {u"png\\..\\x", u""}, {u"abcdefghijk", u""}, {u"pn g", u""},
  };
  for (const Case& c : kImgTypes)
    EXPECT_EQ(CKWStringW(c.suffix), TempImageFiles::SuffixOfImgType(c.given)) << CKWStringW(c.given).ToUtf8();
  // The last dot counts, so a.tar.gz gives .gz, and a dot in a folder name does not, behind either
  // kind of slash. Unlike the empty type above, a trailing dot gives no suffix.
  const Case kFiles[] = {
      {u"C:\\a.b\\c", u""},       {u"/pics/a.PNG", u".PNG"},        {u"/pics/a.tar.gz", u".gz"},
      {u"/pics.d/noext", u""},      {u"/pics/a.ph p", u""},         {u"/pics/a.verylongextension", u""},
      {u"/pics/a.", u""},
  };
  for (const Case& c : kFiles)
    EXPECT_EQ(CKWStringW(c.suffix), TempImageFiles::SuffixOfFile(c.given)) << CKWStringW(c.given).ToUtf8();
}

class ImageExtractWorkerTest : public WorkersFixture {
 protected:
  CKWComPtr<IKWImageExtractWorker> Worker() {
    CKWComPtr<IKWImageExtractWorker> worker;
    EXPECT_TRUE(CoreCreateObject(KW_IID(IKWImageExtractWorker), &worker));
    return worker;
  }
  // The worker's answer to a JSON text, parsed.
  Json::Value Answer(const std::string& json, HRESULT expected = S_OK) {
    // The marker separates an output the worker never wrote from one it emptied. Answer returns
    // the string "untouched" for the first, a null value for the second and the parsed JSON
    // otherwise.
    CKWStringW out = u"untouched";
    EXPECT_EQ(expected, Worker()->Process(PWVariant::String(CKWStringW::FromUtf8(json).str()), &out));
    Json::Value parsed;
    if (out == u"untouched") return Json::Value("untouched");
    if (out.IsEmpty()) return Json::Value();
    EXPECT_TRUE(KWPageJson::Parse(out.str(), &parsed)) << out.ToUtf8();
    return parsed;
  }
};

TEST_F(ImageExtractWorkerTest, PicturesAreWrittenAtOnceAndAnsweredWithTheirPaths) {
  const std::vector<uint8_t> png = PngBytes(1);
  const std::vector<uint8_t> cached = PngBytes(2);
  // Five entries go in: three objects, a number and a null. The raw strings are closed around each
  // Base64 text to splice it in.
  const Json::Value answer =
      Answer(R"([{"type":"data","rawData":")" + Base64Of(png) + R"(","imgType":"png"},)" +
             R"({"type":"file","rawData":"/etc/passwd"},)" + R"({"type":"https","rawData":")" + Base64Of(cached) +
             R"("}, 7, null])");
  ASSERT_TRUE(answer.isArray());
  // A refused object keeps its slot as null, so the https picture is found at index 2, while the
  // number and the null take no slot.
  ASSERT_EQ(3u, answer.size()) << "non-objects are skipped";
  const std::string written = answer[0]["rawData"].asString();
  EXPECT_TRUE(IsTempImagePath(CKWStringW::FromUtf8(written))) << written;
  EXPECT_EQ(".png", fs::path(written).extension().string());
  EXPECT_EQ(png, ReadBytes(written));
  EXPECT_TRUE(answer[1].isNull()) << "a type the worker does not take";
  EXPECT_TRUE(client().HasLogLine("CKWImageExtractWorker::HandJsonObjSync!不该来的类型[file]"));
  const std::string web = answer[2]["rawData"].asString();
  EXPECT_EQ("", fs::path(web).extension().string());
  EXPECT_EQ(cached, ReadBytes(web));
  EXPECT_EQ(2u, TempImages().size());
}

TEST_F(ImageExtractWorkerTest, SuffixesComeOnlyFromPlainImageTypes) {
  const std::string data = Base64Of(PngBytes(1));
  struct Case {
    const char* imgType;
    const char* endsWith;  // of the file name
  };
  // The closing brace ends the generated part of the file name. A refused type leaves the name
  // ending there, and the picture is still written.
  const Case kCases[] = {{"", "}."}, {"gif", "}.gif"}, {"../x", "}"}, {"png/../../y", "}"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.imgType);
    const Json::Value answer =
        Answer(R"({"type":"data","rawData":")" + data + R"(","imgType":")" + c.imgType + R"("})");
    ASSERT_TRUE(answer.isObject());
    const std::string path = answer["rawData"].asString();
    // Comparing the parent folder shows that "../x" did not move the file, which the check of the
    // ending alone could miss.
    EXPECT_EQ(fs::path(ImageDir()), fs::path(path).parent_path()) << path;
    const std::string name = fs::path(path).filename().string();
    EXPECT_EQ(0, name.compare(name.size() - strlen(c.endsWith), std::string::npos, c.endsWith)) << name;
  }
}

TEST_F(ImageExtractWorkerTest, RootsAndBrokenInputAreAnsweredAsTheirKind) {
  EXPECT_EQ(Json::Value(Json::arrayValue), Answer("[]"));
  // A text root succeeds without touching the output, whereas a null root fails just as malformed
  // JSON does.
  EXPECT_EQ(Json::Value("untouched"), Answer(R"("text")")) << "neither object nor array: no output";
  Answer("{not json", E_FAIL);
  Answer("null", E_FAIL);
  EXPECT_TRUE(Answer(R"({"type":"data","rawData":""})").isNull()) << "nothing decoded";
  EXPECT_TRUE(TempImages().empty());
}

TEST_F(ImageExtractWorkerTest, InlineDataOverTheCapIsRefusedUnwritten) {
  // One byte over: the text would fit, the decoded bytes do not. Far over: refused undecoded.
  const std::string oneOver = std::string(kMaxTempPictureBytes / 3 * 4, 'A') + "AAA=";
  // Rounding up to one more full group of three bytes lands above the cap whatever its remainder:
  // a cap of 10 would give 16 characters, which decode to 12 bytes.
  const std::string farOver = std::string((kMaxTempPictureBytes + 3) / 3 * 4, 'A');
  for (const std::string* text : {&oneOver, &farOver}) {
    const Json::Value answer = Answer(R"([{"type":"data","rawData":")" + *text + R"(","imgType":"png"}])");
    ASSERT_TRUE(answer.isArray());
    ASSERT_EQ(1u, answer.size());
    EXPECT_TRUE(answer[0].isNull());
  }
  EXPECT_TRUE(TempImages().empty());
}

}  // namespace
