// What the local HTTP service's tests share: a client with the temporary folders mounted in the
// test's own data folder, a recording manager behind the service, the service itself, and
// helpers that build the plug-in's bodies.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWGZip.h"
#include "client/basalt/KWStringTable.h"
#include "client/shell/KWUrlCache.h"
#include "core/text/Base64.h"
#include "integration/PluginText.h"
#include "integration/TrovaryHttpServer.h"
#include "testing/client/KWClientFixture.h"
#include "testing/client/LoopbackHttpClient.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace httptest {

inline std::string Base64(const std::string& bytes) {
  CKWStringW text;
  Base64Encode(text, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  return text.ToUtf8();
}

inline std::string Gzip(const std::string& bytes) {
  CGZipBuffer zip;
  zip.Zip(bytes.data(), bytes.size());
  return std::string(reinterpret_cast<const char*>(zip.GetData()), zip.GetSize());
}

// Every byte but letters, digits and -_.~ as %XY, as a form post sends it.
inline std::string FormEncode(const std::string& text) { return PluginText::StrictUrlEncode(text); }

inline std::string LinkBody(const std::string& uri, uint64_t numId = 10001, int type = 1, int category = 0) {
  return R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":)" +
         std::to_string(category) + R"(,"author":{"num_id":)" + std::to_string(numId) + R"(,"type":)" +
         std::to_string(type) + R"(}},"link_summary":{"uri":")" + uri + R"("}}}})";
}

// A page body: `picList` is the JSON of "pic_list"; the HTML goes as Base64 (content_type 1).
inline std::string PageBody(const std::string& html, const std::string& picList, int contentType = 1) {
  const std::string raw = contentType == 2 ? Base64(Gzip(html)) : Base64(html);
  return R"({"ReqMsg_body":{"nimbra.AddRichMediaCollectionMsgReq_body":{"comm_info":{"category":3},)"
         R"("summary":{"publisher":"Pub","original_uri":"http://news.example/a","title":"T","sub_title":"S",)"
         R"("brief":"B","content_type":)" +
         std::to_string(contentType) + R"(,"pic_list":)" + picList + R"(},"content":{"raw_data":")" + raw +
         R"("}}}})";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HttpServiceTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    temp_ = client().PathIn("Temp");
    std::filesystem::create_directories(temp_ + "/Image");
    FS::AddFileSystem(1, CKWStringW::FromUtf8(temp_), u"TrovaryTempPath:");
    FS::AddFileSystem(1, CKWStringW::FromUtf8(temp_ + "/Image"), u"TrovaryTempImagePath:");
    KWStringTable::Set(u"URL_Trovary_PluginHost", u"collector.test:8080");
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    server_ = std::make_unique<CTrovaryHttpServer>();
    ASSERT_TRUE(server_->Start());
    port_ = server_->GetPort();
  }
  void TearDown() override {
    server_.reset();
    client().RunLoopsUntilIdle();
    mgr_.reset();
    Util::UrlCache::Clear();
    KWClientFixture::TearDown();
  }

  LoopbackHttpReply Post(const std::string& query, const std::string& contentType, const std::string& body,
                         const std::vector<std::string>& extra = {}) {
    return LoopbackHttp::Post(port_, "/?" + query, contentType, body, extra);
  }
  // The main loop's tasks run; the calls the manager got.
  std::vector<RecordingTrovaryMgr::Call> Delivered(const std::string& op) {
    client().RunLoopsUntilIdle();
    return mgr_->Named(op);
  }
  size_t FilesIn(const std::string& folder) const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) ++n;
    return n;
  }

  std::string temp_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<CTrovaryHttpServer> server_;
  uint16_t port_ = 0;
};

}  // namespace httptest
