// What the tests of failed requests share: a logic object that lets every reply through to the
// core (and can spoil a reply file before the logic base reads it), a fixture with the loopback
// server, a fresh store, the recording manager and listeners, stored items of every kind a
// failed request can leave behind, and readers of the reports a failure sends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "tests/core/server/test_pic_transfer_helpers.h"
#include "tests/core/server/test_server_ops_helpers.h"

namespace failtest {

using serverops::RecordsOf;
using serverops::ResultRecords;

inline constexpr DWORD kEntryFailed = 0xFFFFFFFFu;

// The counting logic object, which can also spoil a reply file.
class CFailLogic : public logictest::CCountingLogic {
 public:
  // The reply file is removed before the logic base reads it.
  bool spoilReplyFile = false;

  void OnDownloadComplete(CKWHttpDownload* download, DWORD code) override {
    CKWStringW path;
    if (spoilReplyFile && download && download->GetDownloadedFilePath(path)) std::filesystem::remove(path.ToUtf8());
    CCountingLogic::OnDownloadComplete(download, code);
  }
};

// One operation-error record as the report service took it.
struct OpError {
  DWORD opType = 0;
  DWORD errType = 0;
  DWORD code = 0;
  std::u16string desc;
  DWORD status = 0;
  bool operator==(const OpError& o) const {
    return opType == o.opType && errType == o.errType && code == o.code && desc == o.desc && status == o.status;
  }
};

inline std::ostream& operator<<(std::ostream& out, const OpError& e) {
  return out << "{op " << e.opType << ", kind " << e.errType << ", code " << e.code << ", \""
             << CKWStringW(e.desc.c_str()).ToUtf8() << "\", status " << e.status << "}";
}

class RequestFailureTest : public serverops::ServerOpsTest {
 protected:
  void SetUp() override {
    ServerOpsTest::SetUp();
    logic_ = std::make_unique<CFailLogic>();
  }
  void TearDown() override {
    logic_.reset();
    ServerOpsTest::TearDown();
  }

  CFailLogic& Fail() { return *logic_; }

  // Pumps until no request of the logic object runs any more.
  bool PumpUntilIdle() {
    return loop_->PumpUntil([&] { return logic_->RunningRequestCount() == 0; });
  }

  // Sends `cmd` with a context, as a per-type logic does (any body: the server and the failure
  // path go by the head).
  BOOL SendPerType(DWORD cmd, RequestContext context, IKWData* customData) {
    CKWComPtr<IKWData> request;
    CKWComPtr<IKWData> body;
    Util::Data::CreateKWData(&request);
    request->GetOrCreateData(ReqBodyName::GetCollectorUserInfo, &body);
    CKWComPtr<IKWBuffer> packet;
    EXPECT_EQ(kServerPack_Ok, logic_->PackRequest(cmd, request, &packet));
    return logic_->SendCommand(packet, context, customData);
  }
  static RequestContext NewContext(DWORD lid, IKWLogicCallback* callback) {
    return NewRequestContext(lid, callback);
  }
  static CKWComPtr<IKWData> BaseTime(UINT64 time) {
    CKWComPtr<IKWData> custom;
    Util::Data::CreateKWData(&custom);
    custom->SetTime64(RequestKey::uBaseLocalTime, time);
    return custom;
  }

  // A stored item of `type` whose upload is under way (status 1, local time 1000).
  DWORD AddUploading(DWORD type, const char16_t* cid = u"") {
    CKWComPtr<IKWData> record = storetest::NewRecord(type);
    record->SetString(ItemKey::uuidId, cid);
    storetest::SetStatus(record, ItemStatus_Uploading);
    CKWComPtr<IKWData> content;
    record->GetOrCreateData(ItemKey::Content, &content);
    content->SetString(ItemKey::strFileName, u"report.pdf");
    EXPECT_EQ(S_OK, store_->AddItemToDc(type, record, TRUE));
    return record->GetDWord(ItemKey::dwId);
  }

  // A stored picture item with one picture file in the store, not uploaded yet; with a picture
  // id it goes up directly, without a fast upload first.
  DWORD AddPicItem(const std::string& pid = std::string()) {
    CKWComPtr<IKWArray> pics;
    CKWComPtr<IKWData> item = pictest::NewPicItem(pics);
    const BYTE md5[16] = {0xA1, 0xB2, 0xC3, 0xD4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CKWComPtr<IKWData> entry =
        pictest::AddLocalPic(pics, FS::CombineQNC(u"TrovaryImagePath:", u"failing.png"), "picture bytes", md5);
    if (!pid.empty()) {
      entry->SetString(ItemKey::strPicGuid, CKWStringW::FromUtf8(pid).c_str());
      entry->SetBool(ItemKey::bAtServer, false);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }

  // A stored item from the server ("cid-down") with one picture still to fetch from `url`.
  DWORD AddDownloadItem(const std::string& url) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwItemType, ItemType_Pic);
    item->SetString(ItemKey::uuidId, u"cid-down");
    item->SetTime64(ItemKey::u64LocalTime, 5000);
    CKWComPtr<IKWArray> files;
    item->GetOrCreateArray(ItemKey::ToDownFiles, &files);
    CKWComPtr<IKWData> entry;
    files->AddNewData(&entry);
    entry->SetString(ItemKey::strUrl, CKWStringW::FromUtf8(url).c_str());
    entry->SetString(ItemKey::strLocalPathToSave, FS::CombineQNC(u"TrovaryImagePath:", u"down.png").c_str());
    entry->SetDWord(ItemKey::dwSize, 280);
    entry->SetDWord(ItemKey::dwPicType, 1);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }

  std::vector<OpError> OpErrorsSince(size_t before) {
    std::vector<OpError> out;
    const std::vector<KWOpReportRecord> records = OpReports();
    for (size_t i = before; i < records.size(); ++i) {
      IKWData* r = records[i].decoded;
      if (!r) continue;
      out.push_back({r->GetByte("cOpType"), r->GetByte("cErrType"), r->GetDWord("dwErrCode"),
                     r->GetString("sErrDesc").str(), r->GetDWord("dwReserved3")});
    }
    return out;
  }

  size_t LogCount(const std::string& fragment) {
    size_t n = 0;
    for (const KWLogLine& line : client().LogLines())
      if (line.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

 private:
  std::unique_ptr<CFailLogic> logic_;
};

}  // namespace failtest
