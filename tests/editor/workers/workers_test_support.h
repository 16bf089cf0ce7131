// What the image worker tests share: the editor and worker classes on the core, the temporary
// folders mounted in the test's data folder, real picture bytes and their Base64 text.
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
#include "editor/control/EditorControlClasses.h"
#include "editor/workers/EditorWorkersClasses.h"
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

  std::unique_ptr<ModuleClassesOnCore> classes_;
};

}  // namespace workertest
