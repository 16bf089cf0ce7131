// What the picture-transfer tests share: a logic object over the logic base, a result callback
// that records each outcome and its own end, picture items in a real store with real files, and
// a fast-upload answer on the loopback server that knows which pictures the server holds.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/ItemRecord.h"
#include "core/KWCollectDataCenter.h"
#include "testing/RecordingListeners.h"
#include "testing/RecordingTrovaryMgr.h"
#include "tests/core/test_logic_base_helpers.h"

namespace pictest {

class CPicLogic : public CKWCollectLogicBase {
 public:
  size_t completions = 0;
  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override {
    CKWCollectLogicBase::OnDownloadComplete(download, code);
    ++completions;
  }
  BOOL OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) override {
    return FALSE;
  }
};

struct Outcome {
  int result = 0;
  int kind = 0;
  CKWComPtr<IKWData> data;
};

// What a recording callback leaves behind; the test reads it after the callback is gone.
struct CallbackLog {
  std::vector<Outcome> outcomes;
  int destroyed = 0;
  bool Gone() const { return destroyed > 0; }
};

class CRecordingCallback : public IKWLogicCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWLogicCallback)
  KW_END_INTERFACE_MAP()

  explicit CRecordingCallback(std::shared_ptr<CallbackLog> log) : log_(std::move(log)) {}
  ~CRecordingCallback() override { ++log_->destroyed; }
  HRESULT Invoke(int nResult, int nKind, IKWData* pData) override {
    log_->outcomes.push_back({nResult, nKind, pData});
    return S_OK;
  }

 private:
  std::shared_ptr<CallbackLog> log_;
};

// A callback (one reference, the caller's) and the log it writes.
struct RecordedCallback {
  std::shared_ptr<CallbackLog> log = std::make_shared<CallbackLog>();
  CKWComPtr<IKWLogicCallback> callback;
  RecordedCallback() {
    CKWObject<CRecordingCallback>* p = nullptr;
    CKWObject<CRecordingCallback>::Create(&p, log);
    callback = p;
    p->Release();
  }
  // Lets go of the caller's reference: from then on only the job holds the callback.
  IKWLogicCallback* Hand() { return callback.get(); }
  void Drop() { callback = nullptr; }
  const std::vector<Outcome>& Outcomes() const { return log->outcomes; }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string Plain(const CKWStringW& path) { return FS::ConvertToPureFile(path).ToUtf8(); }

// The key the fast upload names a picture by: the hexadecimal MD5 (what the entry carries).
inline std::string PicKey(int index) {
  char key[33];
  std::snprintf(key, sizeof key, "%032X", index + 1);
  return key;
}

inline std::string PicBytes(int index) { return "picture bytes #" + std::to_string(index); }

class PicTransferTest : public logictest::LogicBaseTest {
 protected:
  void SetUp() override {
    LogicBaseTest::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    events_ = std::make_unique<KWRecordingListeners>();
    logic_ = std::make_unique<CPicLogic>();
    protocol_.SetScript(TrovaryCmd::FastUploadResource,
                        [this](const KWDecodedCommand& c) { return AnswerFastUpload(c); });
  }
  void TearDown() override {
    logic_.reset();
    events_.reset();
    mgr_.reset();
    LogicBaseTest::TearDown();
    FS::RemoveAllFileSystems();
  }

  // The server holds the picture of this index already (a fast-upload hit).
  void ServerHolds(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.insert(PicKey(index));
  }
  static std::string ServerPicId(const std::string& key) { return "srv" + key; }

  // result 0 with the server's record for a held picture, 1 with a new id otherwise.
  KWCommandReply AnswerFastUpload(const KWDecodedCommand& c) {
    KWCommandReply reply = KWCommandReply::Ok();
    nimbra::PicUploadResultList* results =
        reply.body.mutable_fastuploadresourcemsgrsp_body()->mutable_pic_result_list();
    const nimbra::PicRecordList& sent = c.body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const nimbra::PicRecord& pic : sent.item()) {
      nimbra::PicUploadResult* r = results->add_item();
      r->set_result(held_.count(pic.pic_id()) ? 0 : 1);
      nimbra::PicRecord* info = r->mutable_pic_info();
      info->set_pic_id(ServerPicId(pic.pic_id()));
      info->set_uri(server_.PictureUrl(ServerPicId(pic.pic_id())));
      info->set_size(static_cast<uint32_t>(pic.size()));
      info->set_width(64);
      info->set_height(48);
    }
    return reply;
  }

  // A stored picture item whose `count` pictures are real files in the store, none uploaded.
  DWORD AddPicItem(int count, int firstIndex = 0) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwItemType, ItemType_Pic);
    item->SetTime64(ItemKey::u64LocalTime, 5000);
    CKWComPtr<IKWData> content;
    CKWComPtr<IKWArray> pics;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->GetOrCreateArray(ItemKey::PicInfos, &pics);
    for (int i = firstIndex; i < firstIndex + count; ++i) {
      const CKWStringW name = CKWStringW::FromUtf8("pic" + std::to_string(i) + ".png");
      const CKWStringW path = FS::CombineQNC(u"TrovaryImagePath:", name.c_str());
      WriteFile(Plain(path), PicBytes(i));
      CKWComPtr<IKWData> entry;
      pics->AddNewData(&entry);
      entry->SetString(ItemKey::PicRealPath, path);
      entry->SetString(ItemKey::PicName, path);
      CKWComPtr<IKWData> custom;
      entry->GetOrCreateData(ItemKey::CustomeData, &custom);
      custom->SetString(ItemKey::strPicName, path);
      custom->SetDWord(ItemKey::dwPicSize, static_cast<DWORD>(PicBytes(i).size()));
      custom->SetDWord(ItemKey::dwSrcType, 1);
      // The key the server knows the picture by: PicKey(i) as the MD5's hexadecimal text.
      std::vector<BYTE> md5(16, 0);
      const std::string key = PicKey(i);
      for (size_t b = 0; b < 16; ++b) md5[b] = static_cast<BYTE>(std::stoi(key.substr(b * 2, 2), nullptr, 16));
      custom->SetBytes(ItemKey::bufPicMd5, md5.data(), md5.size());
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }

  CKWComPtr<IKWData> Item(DWORD lid) {
    CKWComPtr<IKWData> item;
    store_->GetItemData(lid, &item);
    return item;
  }
  CKWComPtr<IKWArray> Pics(DWORD lid) {
    CKWComPtr<IKWData> content;
    CKWComPtr<IKWArray> pics;
    CKWComPtr<IKWData> item = Item(lid);
    if (item && SUCCEEDED(item->GetData(ItemKey::Content, &content)) && content)
      content->GetArray(ItemKey::PicInfos, &pics);
    return pics;
  }
  CKWComPtr<IKWData> Pic(DWORD lid, size_t index) {
    CKWComPtr<IKWData> pic;
    CKWComPtr<IKWArray> pics = Pics(lid);
    if (pics) pics->GetData(index, &pic);
    return pic;
  }

  // Waits until the job told its outcome, let its callback go and left no request behind.
  bool WaitForJobEnd(const RecordedCallback& cb) {
    return loop_->PumpUntil([&] {
      return !cb.Outcomes().empty() && cb.log->Gone() && logic_->PendingRequestCount() == 0 &&
             logic_->RunningRequestCount() == 0;
    });
  }

  std::vector<KWDecodedCommand> FastUploads() const {
    std::vector<KWDecodedCommand> out;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == TrovaryCmd::FastUploadResource) out.push_back(c);
    return out;
  }
  std::vector<KWServerRequest> Uploads() const { return server_.RequestsTo(KWLoopbackServer::kUploadPath); }

  size_t Reports(const char16_t* id) const {
    size_t n = 0;
    for (const KWRecordedEvent& e : events_->Named("OnReport"))
      if (e.Text(0) == id) ++n;
    return n;
  }

  // No log line carries the login key or a cookie.
  void ExpectNoSecretsLogged() {
    for (const KWLogLine& line : client().LogLines()) {
      EXPECT_EQ(std::string::npos, line.text.find(logictest::kLoginKey)) << line.text;
      EXPECT_EQ(std::string::npos, line.text.find("vi=")) << line.text;
    }
  }

  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  std::unique_ptr<CPicLogic> logic_;

 private:
  std::mutex mutex_;
  std::set<std::string> held_;
};

}  // namespace pictest
