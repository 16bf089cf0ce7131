// What the file logic's tests share, over the logic-class fixture with a started file logic
// object: the loopback collection server answering the fast upload, AddFile and ApplyDownload as
// the collection server does and serving the files at their transfer-server addresses, and a
// download engine (the real one over HTTP, or the scripted one).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/basalt/KWEncode.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/basalt/KWModuleObject.h"
#include "client/services/IKWProntoEngineService.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "logic/Logic4File.h"
#include "testing/module/RecordingCallbacks.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/client/ScriptedDownloadEngine.h"
#include "tests/logic/logic_class_fixture.h"

namespace filetest {

using namespace logictest;

// The transfer servers' cookie of every download; a secret that must never reach the log.
inline constexpr char kRecordCookieName[] = "FTN5K";
inline constexpr char kRecordCookieValue[] = "c00k1e5ecret";

// A framed reply to `request` with the head's texts of our choosing.
inline KWCommandReply FramedReply(const KWDecodedCommand& request, int32_t retcode, const std::string& retmsg,
                                  const std::string& promptmsg, const nimbra::RspMsg_body& rsp) {
  nimbra::MsgHead head;
  head.set_cmd(request.Cmd());
  head.set_seq(request.head.seq());
  head.set_retcode(retcode);
  head.set_retmsg(retmsg);
  head.set_promptmsg(promptmsg);
  nimbra::MsgBody body;
  *body.mutable_rspmsg_body() = rsp;
  return KWCommandReply::Raw(KWCollectionProtocol::Frame(head.SerializeAsString(), body.SerializeAsString()));
}

class FileLogicTest : public LogicClassTest {
 protected:
  FileLogicTest() : LogicClassTest(CLogic4File::kCLSID) {}

  void BeforeCreate() override {
    downloads_ = client().PathIn("Downloads");
    std::filesystem::create_directories(downloads_);
    ServeFileCommands();
  }
  void TearDown() override {
    // The object goes first, then what its downloads ran on.
    if (logic_) logic_.As<IKWModuleObject>()->Uninit();
    logic_ = nullptr;
    client().RunLoopsUntilIdle();
    scripted_.reset();
    if (realEngine_) client().Core()->UnregisterService(SID_KWProntoEngineService);
    realEngine_.Release();
    Util::FS::SetDiskFreeSpaceHook(nullptr);
    LogicClassTest::TearDown();
  }

  CLogic4File& File() { return *static_cast<CLogic4File*>(logic_.get()); }
  // The object's own operations.
  CKWComPtr<IKWLogic4File> FileLogic() { return logic_.As<IKWLogic4File>(); }

  // ---- Download engines ----
  void UseRealEngine() {
    ASSERT_EQ(S_OK, KWCreateProntoEngineService(&realEngine_));
    ASSERT_EQ(S_OK, client().Core()->RegisterService(SID_KWProntoEngineService, realEngine_));
  }
  KWScriptedDownloadEngine& UseScriptedEngine() {
    if (!scripted_) scripted_ = std::make_unique<KWScriptedDownloadEngine>();
    return *scripted_;
  }
  // The engine task whose destination is `path`; id 0 when none started.
  UINT64 TaskFor(const std::string& path) const {
    for (const KWScriptedTask& t : scripted_->Starts())
      if (t.FileName().ToUtf8() == path + ".zpt" && !t.stopped) return t.id;
    return 0;
  }

  // ---- The server's side ----
  // A file on the transfer servers: served at the download address of the apply reply, under
  // the path segment "file-<fid>" (the file) or "snap-<fid>" (its thumbnail).
  void PutServerFile(const std::string& fid, const std::string& name, const std::string& bytes,
                     const std::string& thumbnail = "thumbnail bytes") {
    server_.PutPdmFile(PathSegment("file-" + fid), name, bytes);
    server_.PutPdmFile(PathSegment("snap-" + fid), name, thumbnail);
  }
  // The base-16 text of an apply reply's encode_url, as it appears in the download address.
  static std::string PathSegment(const std::string& encodeUrl) {
    return Util::Encode::Encode16(encodeUrl.data(), encodeUrl.size()).ToUtf8();
  }

  // Answers 20010 (the file taken over, FileInfo = the transfer record with a server fid),
  // 20007 (a new server id "fcid-<n>") and 20014 (the address of the file or its thumbnail).
  void ServeFileCommands() {
    std::shared_ptr<State> state = state_;
    const int port = server_.Port();
    protocol_.SetScript(TrovaryCmd::FastUploadResource, [](const KWDecodedCommand& request) {
      KWCommandReply reply = KWCommandReply::Ok();
      const auto& list = request.body.reqmsg_body().fastuploadresourcemsgreq_body().file_info_list();
      nimbra::FileUploadResult* result =
          reply.body.mutable_fastuploadresourcemsgrsp_body()->mutable_file_result_list()->add_item();
      result->set_result(0);
      if (list.item_size() > 0) *result->mutable_file_info() = list.item(0);
      return reply;
    });
    protocol_.SetScript(TrovaryCmd::AddFile, [state](const KWDecodedCommand&) {
      std::lock_guard<std::mutex> lock(state->mutex);
      KWCommandReply reply = KWCommandReply::Ok();
      reply.body.mutable_addfilecollectionmsgrsp_body()->set_cid("fcid-" + std::to_string(++state->added));
      reply.body.mutable_addfilecollectionmsgrsp_body()->set_collect_time(1767225600123ull);
      return reply;
    });
    protocol_.SetScript(TrovaryCmd::ApplyDownloadFile, [port](const KWDecodedCommand& request) {
      const auto& apply = request.body.reqmsg_body().applydownloadfilemsgreq_body();
      KWCommandReply reply = KWCommandReply::Ok();
      auto* rsp = reply.body.mutable_applydownloadfilemsgrsp_body();
      rsp->set_encode_url((apply.request_snapshot() ? "snap-" : "file-") + apply.file_info().fid());
      rsp->set_host_name("127.0.0.1");
      rsp->set_server_port(static_cast<uint32_t>(port));
      rsp->set_cookie_name(kRecordCookieName);
      rsp->set_cookie_value(kRecordCookieValue);
      return reply;
    });
  }

  // ---- Items ----
  // What the client hands over for a file sent in a chat.
  static CKWComPtr<IKWData> ChatFile(const std::string& name, const std::string& fid, uint64_t size,
                                     DWORD fileSrcType = 3) {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetDWord(ItemKey::dwAuthorUin, 20002);
    d->SetInt(ItemKey::nChatType, 1);
    CKWComPtr<IKWData> content;
    d->GetOrCreateData(ItemKey::Content, &content);
    content->SetDWord("dwFromUin", 20002);
    content->SetString("bsFid  ", CKWStringW::FromUtf8(fid));
    content->SetString(ItemKey::strFileName, CKWStringW::FromUtf8(name));
    content->SetTime64("size", size);
    content->SetDWord("fileSrcType", fileSrcType);
    content->SetDWord("bid", 1);
    return d;
  }
  static CKWComPtr<IKWData> FileRecord(const std::string& fid, const std::string& name, uint64_t size) {
    CKWComPtr<IKWData> r;
    Util::Data::CreateKWData(&r);
    r->SetUin64("uid", 20002);
    r->SetDWord("bid", 1);
    r->SetString("fid", CKWStringW::FromUtf8(fid));
    r->SetDWord("src", 3);
    r->SetString("name", CKWStringW::FromUtf8(name));
    r->SetTime64("size", size);
    return r;
  }
  // A synchronised file item of the store, its download going to `destination`; its local id.
  DWORD StoreFileItem(const std::string& cid, const std::string& fid, const std::string& name, uint64_t size,
                      const std::string& destination) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwItemType, ItemType_File);
    item->SetString(ItemKey::uuidId, CKWStringW::FromUtf8(cid));
    CKWComPtr<IKWData> status;
    item->GetOrCreateData(ItemKey::Status, &status);
    status->SetDWord(ItemKey::dwStatus, ItemStatus_Synced);
    CKWComPtr<IKWData> content;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetData(ItemKey::FileInfo, FileRecord(fid, name, size));
    content->SetData(ItemKey::srcFileInfo, FileRecord("chat-" + fid, name, size));
    if (!destination.empty()) content->SetString(ItemKey::strDownloaFilePath, CKWStringW::FromUtf8(destination));
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_File, item, FALSE));
    return item->GetDWord(ItemKey::dwId, 0);
  }
  // A record of another window: the server's file record as it keeps it.
  static CKWComPtr<IKWData> CallerRecord(const std::string& cid, const std::string& fid, const std::string& name,
                                         uint64_t size) {
    CKWComPtr<IKWData> record;
    Util::Data::CreateKWData(&record);
    record->SetString(ItemKey::uuidId, CKWStringW::FromUtf8(cid));
    CKWComPtr<IKWData> content;
    record->GetOrCreateData(ItemKey::Content, &content);
    content->SetData(ItemKey::FileInfo, FileRecord(fid, name, size));
    content->SetData(ItemKey::srcFileInfo, FileRecord("chat-" + fid, name, size));
    return record;
  }

  std::string ContentText(DWORD lid, const char* key) {
    CKWComPtr<IKWData> content = Sub(Item(lid), ItemKey::Content);
    return content ? content->GetString(key).ToUtf8() : std::string();
  }
  std::string DownloadPath(const std::string& name) const { return downloads_ + "/" + name; }

  // ---- What happened ----
  struct FileEvent {
    int64_t lid, state, result, speed, percent;
    bool operator==(const FileEvent&) const = default;
  };
  std::vector<FileEvent> FileEvents(DWORD lid) const {
    std::vector<FileEvent> out;
    for (const KWRecordedEvent& e : events_->Named("OnFileDownLoadEvent"))
      if (e.Number(0) == lid) out.push_back({e.Number(0), e.Number(1), e.Number(2), e.Number(3), e.Number(4)});
    return out;
  }
  // The names of the file events raised for `lid` (first argument), in order.
  std::vector<std::string> FileEventNames(DWORD lid) const {
    std::vector<std::string> out;
    for (const KWRecordedEvent& e : events_->Events())
      if (e.iface == "ITrovaryFileEvents" && e.Number(0) == lid) out.push_back(e.name);
    return out;
  }
  size_t CommandCount(DWORD cmd) const {
    size_t n = 0;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == cmd) ++n;
    return n;
  }
  bool PumpUntil(const std::function<bool()>& done) { return loop_->PumpUntil(done); }
  void ExpectNoRecordCookieInLog() {
    for (const KWLogLine& line : client().LogLines())
      EXPECT_EQ(std::string::npos, line.text.find(kRecordCookieValue)) << line.text;
  }

  std::string downloads_;

 private:
  struct State {
    std::mutex mutex;
    int added = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::unique_ptr<KWScriptedDownloadEngine> scripted_;
  CKWComPtr<IKWProntoEngineService> realEngine_;
};

}  // namespace filetest
