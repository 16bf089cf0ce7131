// The picture jobs of a group item against the loopback server: fast uploads in batches of ten,
// direct uploads with their cookie and retries, downloads with their size variant, their error
// header and no cookie of their own. Every job calls back once and lets its context go, also when
// a batch is refused or a transfer fails.
#include <algorithm>
#include <mutex>
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "group/stored/GroupItemData.h"
#include "testing/server/KWRefusingPort.h"
#include "tests/group/test_group_net_helpers.h"

namespace {

using namespace groupnettest;

class GroupPicturesTest : public GroupNetTest {
 protected:
  std::string PicPath(int i) { return client().DataFolder() + "/pic-" + std::to_string(i) + ".bin"; }

  // A group item whose content holds `count` picture files that the server has not seen, and
  // `named` more that it named but holds no bytes of.
  DWORD StorePicItem(int count, int named = 0) {
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 5, 0);
    item->SetTime64(ItemKey::u64LocalTime, 5000);
    CKWComPtr<IKWData> content;
    CKWComPtr<IKWArray> pics;
    item->GetOrCreateData(ItemKey::Content, &content);
    content->GetOrCreateArray(ItemKey::PicInfos, &pics);
    for (int i = 0; i < count + named; ++i) {
      logictest::WriteFile(PicPath(i), "bytes of picture " + std::to_string(i));
      CKWComPtr<IKWData> entry;
      pics->AddNewData(&entry);
      const CKWStringW path = CKWStringW::FromUtf8(PicPath(i));
      entry->SetString(ItemKey::PicRealPath, path.c_str());
      entry->SetString(ItemKey::PicName, path.c_str());
      CKWComPtr<IKWData> custom;
      entry->GetOrCreateData(ItemKey::CustomeData, &custom);
      custom->SetString(ItemKey::strPicName, CKWStringW::FromUtf8("name-" + std::to_string(i)).c_str());
      if (i >= count) entry->SetString(ItemKey::strPicGuid, CKWStringW::FromUtf8("pid-" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(5, item));
    return item->GetDWord(ItemKey::dwId);
  }

  // The server holds every picture it is asked about.
  static KWCommandReply EveryPictureHeld(const KWDecodedCommand& request) {
    KWCommandReply reply = KWCommandReply::Ok();
    nimbra::PicUploadResultList* results =
        reply.body.mutable_fastuploadresourcemsgrsp_body()->mutable_pic_result_list();
    for (const nimbra::PicRecord& pic : request.body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list().item()) {
      nimbra::PicUploadResult* r = results->add_item();
      r->set_result(0);
      r->mutable_pic_info()->set_pic_id("srv-" + pic.name());
      r->mutable_pic_info()->set_uri("http://pics/" + pic.name());
    }
    return reply;
  }

  bool WaitForEnd(const std::shared_ptr<CRecordingCallback::Log>& log) {
    return PumpUntil([&] { return log->ended > 0; });
  }
};

TEST_F(GroupPicturesTest, TwentyThreeNewPicturesGoOutInBatchesOfTenTenAndThreeInOrder) {
  protocol_.SetScript(20010, EveryPictureHeld);
  const DWORD lid = StorePicItem(23);
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->UploadItemPictures(lid, NewCallback(log)));
  ASSERT_TRUE(WaitForEnd(log));

  std::vector<KWDecodedCommand> batches = CommandsOf(20010);
  ASSERT_EQ(3u, batches.size());
  // The batches run side by side; their heads' counter tells the order they were sent in.
  std::sort(batches.begin(), batches.end(),
            [](const KWDecodedCommand& a, const KWDecodedCommand& b) { return a.head.seq() < b.head.seq(); });
  int next = 0;
  const int sizes[] = {10, 10, 3};
  for (size_t b = 0; b < batches.size(); ++b) {
    EXPECT_EQ(kGroup, batches[b].head.group_code());
    const auto& list = batches[b].body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list();
    ASSERT_EQ(sizes[b], list.item_size());
    for (const nimbra::PicRecord& pic : list.item()) EXPECT_EQ("name-" + std::to_string(next++), pic.name());
  }
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(0, log->calls[0].result);
  EXPECT_EQ(1, log->calls[0].kind);
  EXPECT_EQ(0u, net_->PendingRequestCount());
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWArray> pics;
  Item(lid)->GetData(ItemKey::Content, &content);
  content->GetArray(ItemKey::PicInfos, &pics);
  for (size_t i = 0; i < pics->GetCount(); ++i) {
    CKWComPtr<IKWData> pic;
    pics->GetData(i, &pic);
    EXPECT_TRUE(pic->GetBool(ItemKey::bAtServer)) << i;
    EXPECT_EQ("srv-name-" + std::to_string(i), pic->GetString(ItemKey::strPicGuid).ToUtf8());
  }
  // No byte was uploaded: the server held them all.
  EXPECT_TRUE(server_.RequestsTo(KWLoopbackServer::kUploadPath).empty());
}

// A refused batch cannot finish its pictures: they count failed, the caller hears it once and the
// job lets its context go.
TEST_F(GroupPicturesTest, RefusedBatchFailsOnceAndEndsTheJob) {
  protocol_.SetReply(20010, KWCommandReply::Retcode(1));
  const DWORD lid = StorePicItem(12);
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->UploadItemPictures(lid, NewCallback(log)));
  ASSERT_TRUE(WaitForEnd(log));
  ASSERT_TRUE(PumpUntilCompleted(2));
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(-1, log->calls[0].result);
  EXPECT_EQ(1u, log->calls[0].data->GetDWord("dwErrCode"));
  EXPECT_EQ(lid, log->calls[0].data->GetDWord("dwId"));
  EXPECT_EQ(5000u, log->calls[0].data->GetTime64("uBaseLocalTime"));
  EXPECT_EQ(0u, net_->PendingRequestCount());
}

TEST_F(GroupPicturesTest, DirectUploadCarriesThePictureIdInItsCookieAndMarksThePicture) {
  const DWORD lid = StorePicItem(0, 1);
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->UploadItemPictures(lid, NewCallback(log)));
  ASSERT_TRUE(WaitForEnd(log));
  const std::vector<KWServerRequest> uploads = server_.RequestsTo(KWLoopbackServer::kUploadPath);
  ASSERT_EQ(1u, uploads.size());
  const std::string cookie = uploads[0].Header("Cookie");
  const std::string tail = ";pid=pid-0;appid=30243";
  ASSERT_GE(cookie.size(), tail.size());
  EXPECT_EQ(tail, cookie.substr(cookie.size() - tail.size()));
  EXPECT_EQ(0u, cookie.find("uin="));
  EXPECT_EQ("bytes of picture 0", uploads[0].body);
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(0, log->calls[0].result);
  CKWComPtr<IKWData> pic;
  ASSERT_EQ(S_OK, FindGroupItemPicByPath(lid, CKWStringW::FromUtf8(PicPath(0)), &pic));
  ASSERT_TRUE(pic);
  EXPECT_TRUE(pic->GetBool(ItemKey::bAtServer));
}

TEST_F(GroupPicturesTest, RefusedDirectUploadIsTriedThreeTimesMoreThenFailsOnce) {
  server_.RefuseUploads(10, 7);
  const DWORD lid = StorePicItem(0, 1);
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->UploadItemPictures(lid, NewCallback(log)));
  ASSERT_TRUE(WaitForEnd(log));
  EXPECT_EQ(4u, server_.RequestsTo(KWLoopbackServer::kUploadPath).size());
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(-1, log->calls[0].result);
  EXPECT_EQ(1u, log->calls[0].data->GetDWord("dwErrCode"));
}

class GroupDownloadTest : public GroupPicturesTest {
 protected:
  // A stored item with one ToDownFiles entry per URL.
  DWORD StoreDownloadItem(const std::vector<std::pair<std::string, DWORD>>& urls) {
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 5, 0);
    item->SetString(ItemKey::uuidId, u"g-pics");
    CKWComPtr<IKWArray> files;
    item->GetOrCreateArray("ToDownFiles", &files);
    int i = 0;
    for (const auto& [url, size] : urls) {
      CKWComPtr<IKWData> entry;
      files->AddNewData(&entry);
      entry->SetString("strUrl", CKWStringW::FromUtf8(url).c_str());
      entry->SetString(ItemKey::strLocalPathToSave, CKWStringW::FromUtf8(Target(i++)).c_str());
      entry->SetDWord(ItemKey::dwSize, size);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(5, item));
    return item->GetDWord(ItemKey::dwId);
  }
  // Targets in the group store's picture folder: a target outside the store gets a new home.
  std::string Target(int i) {
    return grouptest::StoreRoot(client().DataFolder()) + "/Image/got-" + std::to_string(i) + ".bin";
  }
};

TEST_F(GroupDownloadTest, ErrorHeaderFailsOnceAndTheJobEndsAfterItsLastAnswer) {
  server_.PutPicture("p1", "first");
  server_.RefusePicture("p1", 1);
  server_.PutPictureSize("p2", 120, "second at 120");
  const DWORD lid = StoreDownloadItem({{server_.PictureUrl("p1"), 0xFFFFFFFF}, {server_.PictureUrl("p2"), 120}});
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->DownloadItemPictures(lid, NewCallback(log), TRUE));
  ASSERT_TRUE(WaitForEnd(log));
  ASSERT_TRUE(PumpUntilCompleted(2));
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(-1, log->calls[0].result);
  EXPECT_EQ(2, log->calls[0].kind);
  EXPECT_EQ("second at 120", logictest::ReadFile(Target(1)));
  EXPECT_EQ(0u, net_->PendingRequestCount());
  const std::vector<KWServerRequest> gets = server_.Requests();
  ASSERT_EQ(2u, gets.size());
  for (const KWServerRequest& r : gets) EXPECT_FALSE(r.HasHeader("Cookie")) << r.path;
  // The size variant is asked for by its digits after the address.
  bool sized = false;
  for (const KWServerRequest& r : gets) sized = sized || r.path == "/trovary/pic/p2/120";
  EXPECT_TRUE(sized);
}

// A file whose transfer failed can never arrive: it counts failed, so the job calls back once and
// ends instead of waiting for ever.
TEST_F(GroupDownloadTest, FailedTransferFailsTheJobOnceAndEndsIt) {
  KWRefusingPort refusing;
  server_.PutPicture("p1", "first");
  const DWORD lid = StoreDownloadItem({{server_.PictureUrl("p1"), 0xFFFFFFFF}, {refusing.Url("/nothing/"), 0xFFFFFFFF}});
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->DownloadItemPictures(lid, NewCallback(log), TRUE));
  // The failure call lets the callback go at once; the job ends with its last answer.
  ASSERT_TRUE(PumpUntilCompleted(2));
  EXPECT_EQ(1, log->ended);
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(-1, log->calls[0].result);
  EXPECT_EQ("first", logictest::ReadFile(Target(0)));
  EXPECT_EQ(0u, net_->PendingRequestCount());
}

// A file that cannot even be asked for counts failed too: the caller hears of it once.
TEST_F(GroupDownloadTest, FileThatCannotBeAskedForFailsTheJobOnce) {
  server_.PutPicture("p1", "first");
  const DWORD lid = StoreDownloadItem({{server_.PictureUrl("p1"), 0xFFFFFFFF}, {"", 0xFFFFFFFF}});
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->DownloadItemPictures(lid, NewCallback(log), TRUE));
  ASSERT_TRUE(PumpUntilCompleted(1));
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(-1, log->calls[0].result);
  EXPECT_EQ(1, log->ended);
  EXPECT_EQ("first", logictest::ReadFile(Target(0)));
  EXPECT_EQ(0u, net_->PendingRequestCount());
  const std::vector<KWOpReportRecord> reports = OpReports();
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(106u, reports[0].decoded->GetByte("cOpType"));
  EXPECT_EQ(2u, reports[0].decoded->GetByte("cErrType"));
  EXPECT_EQ(500001u, reports[0].decoded->GetDWord("dwErrCode"));
}

TEST_F(GroupDownloadTest, ExistingTargetsAndNoFilesSucceedAtOnceWithoutARequest) {
  const DWORD lid = StoreDownloadItem({{server_.PictureUrl("p1"), 0xFFFFFFFF}});
  logictest::WriteFile(Target(0), "already here");
  std::shared_ptr<CRecordingCallback::Log> log;
  ASSERT_EQ(S_OK, net_->DownloadItemPictures(lid, NewCallback(log), TRUE));
  ASSERT_EQ(1u, log->calls.size());
  EXPECT_EQ(0, log->calls[0].result);
  EXPECT_EQ(1, log->ended);
  EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
