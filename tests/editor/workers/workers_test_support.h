// What the image worker tests share: the editor and worker classes on the core, the temporary
// folders mounted in the test's data folder, real picture bytes and their Base64 text, and the
// background page of the background view manager shown by the page model.
#pragma once

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/pixora/KWPicture.h"
#include "core/base/KWModuleContext.h"
#include "core/text/Base64.h"
#include "core/text/TempFolders.h"
#include "editor/page/KWPageJson.h"
#include "editor/control/EditorControlClasses.h"
#include "editor/workers/EditorWorkersClasses.h"
#include "editor/workers/KWHtmlBkgViewMgr.h"
#include "items/views/ItemsViewsClasses.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWPageModel.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "window/base/WindowBaseClasses.h"

namespace workertest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small real PNG; `seed` makes its bytes differ.
inline std::vector<uint8_t> PngBytes(int seed) {
  KWBitmap b;
  b.width = 2 + seed;
  b.height = 2;
  b.pixels.assign(static_cast<size_t>(b.width * b.height * 4), static_cast<uint8_t>(seed * 40));
  std::vector<uint8_t> out;
  KWPicture::EncodeToMemory(b, KWPictureFormat::Png, &out);
  return out;
}

inline std::string Base64Of(const std::vector<uint8_t>& bytes) {
  CKWStringW text;
  Base64Encode(text, bytes.data(), static_cast<int>(bytes.size()));
  return text.ToUtf8();
}

class WorkersFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(
        client().Core(), std::vector<KWClassTable>{ItemsViewsClasses(), EditorControlClasses(), EditorWorkersClasses(),
                                                   WindowBaseClasses()});
    FS::RemoveFileSystem(kTempAlias);
    FS::RemoveFileSystem(kTempImageAlias);
    fs::create_directories(client().PathIn("temp/Image"));
    FS::AddFileSystem(1, CKWStringW::FromUtf8(client().PathIn("temp")), kTempAlias);
    FS::AddFileSystem(1, CKWStringW::FromUtf8(client().PathIn("temp/Image")), kTempImageAlias);
  }
  void TearDown() override {
    page_ = nullptr;
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    classes_.reset();
    KWUiFixture::TearDown();
  }

  std::string ImageDir() { return client().PathIn("temp/Image"); }
  // The files of the temporary image folder.
  std::vector<std::string> TempImages() {
    std::vector<std::string> out;
    if (!fs::is_directory(ImageDir())) return out;
    for (const auto& e : fs::directory_iterator(ImageDir())) out.push_back(e.path().string());
    return out;
  }
  // A file outside the temporary folders, as the user's own.
  std::string OwnFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = client().PathIn("own/" + name);
    WriteBytes(path, bytes);
    return path;
  }

  // The manager's background page shown by the page model, its document reported ready.
  void ShowBkgPage() {
    CKWComPtr<IKWEmbedRichEditor> view = CKWHtmlBkgViewMgr::GetInstance()->GetBkgView();
    ASSERT_TRUE(view);
    CKWComPtr<IPWElement> web;
    view->GetWebView(&web);
    ASSERT_TRUE(web);
    page_ = CPWPageModel::ShowIn(web.As<IPWWebView>());
    page_->PostCallToModule(u"NotifyBkgLoadComplete", {});
    client().RunLoopsUntilIdle();
  }
  // The page reports its pictures (a JSON text) and the loops run.
  void PageHandsImages(const std::string& json) {
    page_->PostCallToModule(u"NotifyBkgHandImages", {PWVariant::String(CKWStringW::FromUtf8(json).str())});
    client().RunLoopsUntilIdle();
  }
  // The URLs the page was asked for from its cache, in order.
  std::vector<std::string> AskedUrls() {
    std::vector<std::string> out;
    for (const auto& c : page_->CallsOf(u"VGetCacheImageByUrl"))
      out.push_back(c.args.empty() ? std::string() : c.args[0].bstrVal.ToUtf8());
    return out;
  }
  // What the page answers to VGetBkgHTMLData after the tags were replaced.
  void PageFinalHtml(const std::string& html, const std::string& imageList) {
    Json::Value answer(Json::objectValue);
    answer["html"] = html;
    Json::Value list;
    KWPageJson::Parse(CKWStringW::FromUtf8(imageList).str(), &list);
    answer["imageList"] = list;
    Json::StreamWriterBuilder w;
    page_->Answer(u"VGetBkgHTMLData", PWVariant::String(CKWStringW::FromUtf8(Json::writeString(w, answer)).str()));
  }
  // The page answers a cache request.
  void PageAnswersCache(const std::string& url, const std::string& base64) {
    Json::Value answer(Json::objectValue);
    answer["url"] = url;
    answer["rawData"] = base64;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    page_->PostCallToModule(u"NotifyRawDataOfCacheImg",
                            {PWVariant::String(CKWStringW::FromUtf8(Json::writeString(writer, answer)).str())});
    client().RunLoopsUntilIdle();
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  PWPageModelPtr page_;
};

}  // namespace workertest
