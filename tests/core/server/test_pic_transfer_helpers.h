// What the picture-transfer tests share: a logic object over the logic base, picture items in a
// real store with real files, and a fast-upload answer on the loopback server that knows which
// pictures the server holds. Their result callbacks are RecordedLogicCallback.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/module/RecordingCallbacks.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/module/CountingLogicHelpers.h"

namespace pictest {

using logictest::Plain;
using logictest::ReadFile;
using logictest::WriteFile;

// The key the fast upload names a picture by: the hexadecimal MD5 (what the entry carries).
inline std::string PicKey(int index) {
  char key[33];
  std::snprintf(key, sizeof key, "%032X", index + 1);
  return key;
}

inline std::string PicBytes(int index) { return "picture bytes #" + std::to_string(index); }

// A new picture item (local time 5000) whose Content.PicInfos, handed out in `pics`, is empty.
inline CKWComPtr<IKWData> NewPicItem(CKWComPtr<IKWArray>& pics) {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetDWord(ItemKey::dwItemType, ItemType_Pic);
  item->SetTime64(ItemKey::u64LocalTime, 5000);
  CKWComPtr<IKWData> content;
  item->GetOrCreateData(ItemKey::Content, &content);
  content->GetOrCreateArray(ItemKey::PicInfos, &pics);
  return item;
}

// The entry of a picture file in the store that the server has not seen yet, written with
// `bytes` and appended to `pics`: its paths, size, local source and MD5.
inline CKWComPtr<IKWData> AddLocalPic(IKWArray* pics, const CKWStringW& path, const std::string& bytes,
                                      const BYTE (&md5)[16]) {
  WriteFile(Plain(path), bytes);
  CKWComPtr<IKWData> entry;
  pics->AddNewData(&entry);
  entry->SetString(ItemKey::PicRealPath, path);
  entry->SetString(ItemKey::PicName, path);
  CKWComPtr<IKWData> custom;
  entry->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strPicName, path);
  custom->SetDWord(ItemKey::dwPicSize, static_cast<DWORD>(bytes.size()));
  custom->SetDWord(ItemKey::dwSrcType, 1);
  custom->SetBytes(ItemKey::bufPicMd5, md5, sizeof md5);
  return entry;
}

class PicTransferTest : public logictest::CountingLogicTest {
 protected:
  void SetUp() override {
    CountingLogicTest::SetUp();
    protocol_.SetScript(TrovaryCmd::FastUploadResource,
                        [this](const KWDecodedCommand& c) { return AnswerFastUpload(c); });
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
    CKWComPtr<IKWArray> pics;
    CKWComPtr<IKWData> item = NewPicItem(pics);
    for (int i = firstIndex; i < firstIndex + count; ++i) {
      const CKWStringW name = CKWStringW::FromUtf8("pic" + std::to_string(i) + ".png");
      // The key the server knows the picture by: PicKey(i) as the MD5's hexadecimal text.
      BYTE md5[16] = {};
      const std::string key = PicKey(i);
      for (size_t b = 0; b < 16; ++b) md5[b] = static_cast<BYTE>(std::stoi(key.substr(b * 2, 2), nullptr, 16));
      AddLocalPic(pics, FS::CombineQNC(u"TrovaryImagePath:", name.c_str()), PicBytes(i), md5);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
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
  bool WaitForJobEnd(const RecordedLogicCallback& cb) {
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

  // No log line carries the login key or a cookie.
  void ExpectNoSecretsLogged() {
    for (const KWLogLine& line : client().LogLines()) {
      EXPECT_EQ(std::string::npos, line.text.find(logictest::kLoginKey)) << line.text;
      EXPECT_EQ(std::string::npos, line.text.find("vi=")) << line.text;
    }
  }


 private:
  std::mutex mutex_;
  std::set<std::string> held_;
};

}  // namespace pictest
