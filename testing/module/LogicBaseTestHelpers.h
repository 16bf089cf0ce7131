// What the logic-base tests share: a logic class that records what reaches its handlers, a result
// callback that tells when its context let it go, files read and written whole, and a fixture with
// the loopback collection server, its protocol layer, a signed-in user's login key and the
// waitable UI loop.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWMsgSchemaService.h"
#include "client/services/IKWOpReportService.h"
#include "core/server/CollectLogicBase.h"
#include "core/base/KWCoreServices.h"
#include "testing/server/KWRefusingPort.h"
#include "testing/client/KWClientFixture.h"
#include "testing/server/KWCollectionProtocol.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWWaitableMainLoop.h"

namespace logictest {

inline constexpr char kLoginKey[] = "sKey7F3A9C51";

// A file's bytes (empty when it cannot be read), and a file holding exactly `bytes`.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
// A list entry as the client's serialiser hands it to a logic (null when it does not parse).
inline CKWComPtr<IKWData> ParsedCollection(const nimbra::Collection& c) {
  const std::string bytes = c.SerializeAsString();
  CKWComPtr<IKWMsgSchemaService> schema;
  CKWComPtr<IKWData> record;
  EXPECT_TRUE(GetMsgSchemaService(&schema));
  if (!schema) return nullptr;
  EXPECT_EQ(S_OK, schema->Parse("nimbra.Collection", reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(),
                                &record));
  return record;
}

// The fast upload's answer when every picture is new to the server: it names each one "srv" and
// the picture's id, at its own address, and asks for the bytes.
inline KWCommandReply AnswerPicturesNew(const KWDecodedCommand& c, const KWLoopbackServer& server) {
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::PicUploadResultList* results = reply.body.mutable_fastuploadresourcemsgrsp_body()->mutable_pic_result_list();
  for (const nimbra::PicRecord& pic : c.body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list().item()) {
    nimbra::PicUploadResult* r = results->add_item();
    r->set_result(1);
    r->mutable_pic_info()->set_pic_id("srv" + pic.pic_id());
    r->mutable_pic_info()->set_uri(server.PictureUrl("srv" + pic.pic_id()));
    r->mutable_pic_info()->set_size(pic.size());
    r->mutable_pic_info()->set_width(64);
    r->mutable_pic_info()->set_height(48);
  }
  return reply;
}

// The plain path behind a path with an alias of the store.
inline std::string Plain(const CKWStringW& path) { return FS::ConvertToPureFile(path).ToUtf8(); }

// A result callback that counts its own destruction, so a test sees when the context holding it
// was freed (a second free would be a double delete, which the sanitizer catches).
class CCountingCallback : public IKWLogicCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWLogicCallback)
  KW_END_INTERFACE_MAP()

  explicit CCountingCallback(std::shared_ptr<int> destroyed) : destroyed_(std::move(destroyed)) {}
  ~CCountingCallback() override { ++*destroyed_; }
  HRESULT Invoke(int, int, IKWData*) override { return S_OK; }

 private:
  std::shared_ptr<int> destroyed_;
};

// A context whose callback reports when the context is gone. It is the test's until a sender
// takes it (or Held hands it to a logic base's table first, for a context shared by requests).
struct TracedContext {
  RequestContext context;
  std::shared_ptr<int> destroyed = std::make_shared<int>(0);

  explicit TracedContext(DWORD lid = 0) {
    context = NewRequestContext(lid);
    address = context.get();
    CKWObject<CCountingCallback>* callback = nullptr;
    CKWObject<CCountingCallback>::Create(&callback, destroyed);
    context->pCallback = callback;
    callback->Release();
  }
  PendingRequest* Held(CKWCollectNetBase& base) {
    if (context) held = base.HoldContext(std::move(context));
    return held;
  }
  PendingRequest* held = nullptr;
  // Where the context lives, to compare with what handlers got.
  PendingRequest* address = nullptr;
  bool Freed() const { return *destroyed > 0; }
  int Frees() const { return *destroyed; }
};

struct HandlerCall {
  std::string name;
  DWORD cmd = 0;
  int32_t retcode = 0;
  PendingRequest* context = nullptr;
  CKWComPtr<IKWData> customData;
  CKWComPtr<IKWData> head;
  CKWComPtr<IKWBuffer> body;
  CKWHttpDownload* request = nullptr;
  // Failure steps.
  CKWComPtr<IKWData> requestData;
  BYTE cErrType = 0;
  DWORD code = 0;
  DWORD status = 0;
};

class CTestLogic : public CKWCollectLogicBase {
 public:
  std::vector<HandlerCall> calls;
  size_t completions = 0;
  // Answers OnCollectionCmdReply for a command; a claimed reply's context is freed here.
  std::function<bool(DWORD cmd)> claim;
  // Runs at each completion before the logic base sees it.
  std::function<void(CKWHttpDownload*, DWORD)> beforeComplete;

  std::vector<HandlerCall> Named(const std::string& name) const {
    std::vector<HandlerCall> out;
    for (const HandlerCall& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }

  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override {
    if (beforeComplete) beforeComplete(download, code);
    CKWCollectLogicBase::OnDownloadComplete(download, code);
    ++completions;
  }

  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override {
    HandlerCall c = Call("OnCollectionCmdReply", context, customData, body, retcode);
    c.cmd = cmd;
    c.head = head;
    calls.push_back(c);
    if (!claim || !claim(cmd)) return FALSE;
    FreeContext(context);
    return TRUE;
  }

  using CKWCollectLogicBase::AscPull;
  using CKWCollectLogicBase::DescPull;

 protected:
  void OnListReply(IKWBuffer* body, int32_t retcode, CKWHttpDownload* request) override {
    HandlerCall c = Call("OnListReply", nullptr, nullptr, body, retcode);
    c.request = request;
    calls.push_back(c);
    CKWCollectLogicBase::OnListReply(body, retcode, request);
  }
  void OnContentReply(PendingRequest* context, IKWBuffer* body) override {
    calls.push_back(Call("OnContentReply", context, nullptr, body, 0));
    CKWCollectLogicBase::OnContentReply(context, body);
  }
  void OnDelCollectionReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                            IKWData* custom) override {
    calls.push_back(Call("OnDelCollectionReply", context, custom, body, retcode));
    FreeContext(context);
  }
  void OnFastUploadReply(PendingRequest* context, IKWBuffer* body, IKWData* custom, IKWData* head) override {
    HandlerCall c = Call("OnFastUploadReply", context, custom, body, 0);
    c.head = head;
    calls.push_back(c);
    CKWCollectLogicBase::OnFastUploadReply(context, body, custom, head);
  }
  void OnSummaryReply(IKWBuffer* body) override {
    calls.push_back(Call("OnSummaryReply", nullptr, nullptr, body, 0));
    CKWCollectLogicBase::OnSummaryReply(body);
  }
  void OnCompatibleInfoReply(PendingRequest* context, IKWBuffer* body) override {
    calls.push_back(Call("OnCompatibleInfoReply", context, nullptr, body, 0));
    CKWCollectLogicBase::OnCompatibleInfoReply(context, body);
  }
  void OnUserInfoReply(PendingRequest* context, IKWBuffer* body, int32_t retcode, IKWData* custom) override {
    calls.push_back(Call("OnUserInfoReply", context, custom, body, retcode));
    CKWCollectLogicBase::OnUserInfoReply(context, body, retcode, custom);
  }
  void OnFoldersReply(int32_t retcode, IKWBuffer* body) override {
    calls.push_back(Call("OnFoldersReply", nullptr, nullptr, body, retcode));
  }
  void OnAddFolderReply(int32_t retcode, IKWBuffer* body, IKWData* custom) override {
    calls.push_back(Call("OnAddFolderReply", nullptr, custom, body, retcode));
  }
  void OnModifyFolderReply(int32_t retcode, IKWBuffer* body, IKWData* custom) override {
    calls.push_back(Call("OnModifyFolderReply", nullptr, custom, body, retcode));
  }
  void OnDelFolderReply(int32_t retcode, IKWBuffer* body, IKWData* custom) override {
    calls.push_back(Call("OnDelFolderReply", nullptr, custom, body, retcode));
  }
  void OnMoveToFolderReply(PendingRequest* context, int32_t retcode, IKWBuffer* body,
                           IKWData* custom) override {
    calls.push_back(Call("OnMoveToFolderReply", context, custom, body, retcode));
    FreeContext(context);
  }
  void OnMovementsReply(int32_t retcode, IKWBuffer* body) override {
    calls.push_back(Call("OnMovementsReply", nullptr, nullptr, body, retcode));
  }
  void OnPicUploadReply(CKWHttpDownload* request, IKWData* custom) override {
    HandlerCall c = Call("OnPicUploadReply", nullptr, custom, nullptr, 0);
    c.request = request;
    request->GetCustomData(&c.requestData);
    calls.push_back(c);
    CKWCollectLogicBase::OnPicUploadReply(request, custom);
  }
  void OnPicDownloadReply(CKWHttpDownload* request, IKWData* custom) override {
    HandlerCall c = Call("OnPicDownloadReply", nullptr, custom, nullptr, 0);
    c.request = request;
    request->GetCustomData(&c.requestData);
    calls.push_back(c);
    CKWCollectLogicBase::OnPicDownloadReply(request, custom);
  }
  void UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE cErrType, DWORD code, DWORD status,
                                     PendingRequest*& context, CKWHttpDownload* request) override {
    HandlerCall c = Call("UpdateUIStatusByNetWorkFailed", context, nullptr, nullptr, 0);
    c.requestData = requestData;
    c.cErrType = cErrType;
    c.code = code;
    c.status = status;
    c.request = request;
    GetRequestCmd(requestData, &c.cmd);
    calls.push_back(c);
  }
  void ReportRequestFailure(IKWData* requestData, BYTE cErrType, DWORD code, DWORD status) override {
    HandlerCall c = Call("ReportRequestFailure", nullptr, nullptr, nullptr, 0);
    c.requestData = requestData;
    c.cErrType = cErrType;
    c.code = code;
    c.status = status;
    GetRequestCmd(requestData, &c.cmd);
    calls.push_back(c);
  }

 private:
  static HandlerCall Call(const char* name, PendingRequest* context, IKWData* custom, IKWBuffer* body,
                          int32_t retcode) {
    HandlerCall c;
    c.name = name;
    c.context = context;
    c.customData = custom;
    c.body = body;
    c.retcode = retcode;
    return c;
  }
};

class LogicBaseTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_TRUE(server_.IsListening());
    server_.ApplyToStringTable();
    loop_ = std::make_unique<KWWaitableMainLoop>(client().MainLoop(),
                                                 [this] { return client().RunLoopsUntilIdle(); });
    CKWComPtr<IKWLoginKeyStore> keys;
    ASSERT_TRUE(CoreGetService(SID_KWLoginKeyService, &keys));
    ASSERT_EQ(S_OK, keys->SetKey(ServerMsg::kLoginKeyName, kLoginKey, sizeof(kLoginKey) - 1));
    Version::SetVersion(9, 3, 5821);
  }
  void TearDown() override {
    logics_.clear();
    loop_.reset();
    server_.Stop();
    Version::SetVersion(0, 0, 0);
    CKWHttpDownload::ClearClientCookies();
    KWClientFixture::TearDown();
  }

  // A logic object that lives until tear-down (before the client's leak check).
  CTestLogic& NewLogic() {
    logics_.push_back(std::make_unique<CTestLogic>());
    return *logics_.back();
  }
  void DestroyLogics() { logics_.clear(); }

  bool PumpUntilCompleted(CTestLogic& logic, size_t completions) {
    return loop_->PumpUntil([&] { return logic.completions >= completions; });
  }

  // A request packet of `cmd` (any valid body: the server and the dispatch go by the head).
  CKWComPtr<IKWBuffer> Packet(CTestLogic& logic, DWORD cmd) {
    CKWComPtr<IKWData> request;
    CKWComPtr<IKWData> body;
    Util::Data::CreateKWData(&request);
    request->GetOrCreateData(ReqBodyName::GetCollectorUserInfo, &body);
    CKWComPtr<IKWBuffer> packet;
    EXPECT_EQ(kServerPack_Ok, logic.PackRequest(cmd, request, &packet));
    return packet;
  }

  // Operation-error records taken by the client's report service so far.
  std::vector<KWOpReportRecord> OpReports() {
    CKWComPtr<IKWOpReportRecorder> recorder;
    std::vector<KWOpReportRecord> records;
    if (!CoreGetService(SID_KWOpReportService, &recorder) || !recorder) return records;
    for (size_t i = 0; i < recorder->GetReportCount(); ++i) {
      records.emplace_back();
      recorder->GetReport(i, &records.back());
    }
    return records;
  }

  KWLoopbackServer server_;
  KWCollectionProtocol protocol_{server_};
  std::unique_ptr<KWWaitableMainLoop> loop_;

 private:
  std::vector<std::unique_ptr<CTestLogic>> logics_;
};

}  // namespace logictest
