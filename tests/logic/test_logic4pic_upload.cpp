// The picture logic against the loopback server: uploading again with AddGallery (its replies,
// storage full, the capacity read first), the previews after an acceptance, the full pictures
// of an opened item, and the transfer outcomes.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/logic/test_logic4pic_fixture.h"

namespace {

using namespace pictest;

// Each test puts a gallery or chat picture into the store, calls the logic by local id, and pumps
// the loop until the item's status, its refresh kinds or an idle state shows the end. Replies are
// queued before the call they answer, since the request may arrive as soon as the loop runs.
// Results are then read from three sides: the stored item, the commands and picture requests the
// loopback server recorded, and the usage reports. Recorded commands pile up over a test, so
// looped cases note the count beforehand and look only at what came after.
KWCommandReply Accepted(const std::string& cid) {
  KWCommandReply r = KWCommandReply::Ok();
  r.body.mutable_addgallerycollectionmsgrsp_body()->set_cid(cid);
  r.body.mutable_addgallerycollectionmsgrsp_body()->set_collect_time(1700000009000ull);
  return r;
}

// Adds two things to the picture fixture: the decoded AddGallery bodies, and a scripted fast
// upload that lets a chat picture go through without sending its bytes.
class Logic4PicUploadTest : public Logic4PicTest {
 protected:
  // The AddGallery requests the server decoded so far.
  std::vector<nimbra::AddGalleryCollectionMsgReq_body> Galleries() const {
    // The result covers the whole test so far, oldest first, so callers compare sizes before and
    // after or take the last entry. The app id and the body are checked here for each AddGallery,
    // which spares the tests from doing so.
    std::vector<nimbra::AddGalleryCollectionMsgReq_body> out;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == TrovaryCmd::AddGallery) {
        EXPECT_EQ(30243, c.head.appid());
        EXPECT_TRUE(c.body.reqmsg_body().has_addgallerycollectionmsgreq_body());
        out.push_back(c.body.reqmsg_body().addgallerycollectionmsgreq_body());
      }
    return out;
  }
  // A fast upload that finds every picture on the server already, under `picId`.
  void ServerHoldsEveryPicture(const std::string& picId) {
    // The address is worked out now and captured by value together with the id, because the script
    // runs later, after this function has returned.
    const std::string uri = server_.PictureUrl(picId);
    protocol_.SetScript(TrovaryCmd::FastUploadResource, [picId, uri](const KWDecodedCommand& c) {
      KWCommandReply reply = KWCommandReply::Ok();
      nimbra::PicUploadResultList* results =
          reply.body.mutable_fastuploadresourcemsgrsp_body()->mutable_pic_result_list();
      // One result goes back per requested picture, in request order. They share the same id and
      // address, while the size is echoed from the request, so a test can see which size the
      // client sent.
      for (const nimbra::PicRecord& pic :
           c.body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list().item()) {
        nimbra::PicUploadResult* r = results->add_item();
        r->set_result(0);
        r->mutable_pic_info()->set_pic_id(picId);
        r->mutable_pic_info()->set_uri(uri);
        r->mutable_pic_info()->set_size(pic.size());
        r->mutable_pic_info()->set_width(64);
        r->mutable_pic_info()->set_height(48);
      }
      return reply;
    });
  }
};

TEST_F(Logic4PicUploadTest, ReUploadOfAServerGallerySendsAddGalleryAndItsReplyDecidesTheStatus) {
  // The replies fall into three groups. A proper acceptance syncs the item; a nonzero retcode
  // counts as a server failure, with 215021 alone giving the storage-full status; a retcode of 0
  // without a usable server id counts as another failure with error code 0.
  const AddReplyCase cases[] = {
      {"accepted", [] { return Accepted("srv-new"); }, ItemStatus_Synced, kAddOk, std::nullopt},
      {"storage full", [] { return KWCommandReply::Retcode(215021); }, ItemStatus_StorageFull, kAddServerFailure,
       215021u},
      {"server code 1200", [] { return KWCommandReply::Retcode(1200); }, ItemStatus_UploadFailed, kAddServerFailure,
       1200u},
      {"retcode 0 without body", [] { return KWCommandReply::Ok(); }, ItemStatus_UploadFailed, kAddOtherFailure, 0u},
      {"accepted without server id",
       [] {
         // The body and its collect time stay and only the id goes, so this case differs from the
         // one before it, where the reply has no body at all.
         KWCommandReply r = Accepted("");
         r.body.mutable_addgallerycollectionmsgrsp_body()->clear_cid();
         return r;
       },
       ItemStatus_UploadFailed, kAddOtherFailure, 0u},
  };
  AnswerCapacity(TRUE);
  int n = 0;
  for (const AddReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Reports and refreshes are cleared because they are compared as totals for one case. The
    // operation reports and the server's commands are not cleared, so their counts are remembered
    // instead.
    events_->Clear();
    mgr_->Clear();
    const size_t opReportsBefore = OpReports().size();
    const size_t galleriesBefore = Galleries().size();
    const std::string picId = "pic-" + std::to_string(n);
    // The picture id was built from n before this line raises it. From here on n is one ahead,
    // which is why the refusal check further down uses n - 1 to find this item's server id.
    const DWORD lid = StoreGallery("srv-" + std::to_string(n++), {HeldPic(picId, "bytes of " + picId)});
    protocol_.QueueReply(TrovaryCmd::AddGallery, c.reply());

    ASSERT_EQ(S_OK, logic_->ReUpload(lid));
    // The wait ends at the first status other than Uploading. ReUpload must therefore have set
    // Uploading by the time it returns, or the loop would stop before the reply came.
    ASSERT_TRUE(loop_->PumpUntil([&] { return Status(lid) != ItemStatus_Uploading; }));
    EXPECT_EQ(c.status, Status(lid));

    const std::vector<nimbra::AddGalleryCollectionMsgReq_body> sent = Galleries();
    // Exactly one more request than before shows that a refusal is not followed by a second try
    // within the case.
    ASSERT_EQ(galleriesBefore + 1, sent.size());
    const nimbra::AddGalleryCollectionMsgReq_body& body = sent.back();
    EXPECT_EQ(20002u, body.comm_info().author().num_id());
    EXPECT_EQ(1u, body.comm_info().category());
    ASSERT_EQ(1, body.gallery_summary().pic_list().item_size());
    // These values were given to the gallery record when it was stored, so finding them here shows
    // that they survive the way from server record to stored item and back into a request.
    const nimbra::PicRecord& pic = body.gallery_summary().pic_list().item(0);
    EXPECT_EQ(picId, pic.pic_id());
    EXPECT_EQ(server_.PictureUrl(picId), pic.uri());
    EXPECT_EQ(picId + ".jpg", pic.name());
    EXPECT_EQ(64u, pic.width());
    EXPECT_EQ(48u, pic.height());
    EXPECT_EQ(std::string(16, char(0x5A)), pic.md5());

    CKWComPtr<IKWData> item = Item(lid);
    if (c.status == ItemStatus_Synced) {
      // The item was stored as srv-0. The acceptance replaces that id, and the server time becomes
      // the collect time of the reply.
      EXPECT_EQ(u"srv-new", item->GetString(ItemKey::uuidId).str());
      EXPECT_EQ(1700000009000ull, item->GetTime64(ItemKey::u64ServerTime));
      // The list shows the preview next.
      ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 2); }));
      // The first two refreshes are the ones a refused item gets as well. Kinds 5 and 2 follow
      // only after an acceptance, with 2 last, once the preview is there.
      EXPECT_EQ((std::vector<DWORD>{1, 1, 5, 2}), RefreshKinds(lid));
      const std::vector<std::string> gets = PictureGets();
      ASSERT_FALSE(gets.empty());
      EXPECT_EQ(std::string(KWLoopbackServer::kPicturePrefix) + picId + "/280", gets.back());
      const CKWStringW cover = At(Pics(item, ItemKey::Summary), 0)->GetString(ItemKey::PicRealPath);
      EXPECT_EQ("bytes of " + picId, ReadFile(Plain(cover)));
    } else {
      // A refusal must not touch the id: the item still belongs to its old server record, for
      // example srv-1 in the storage-full case, where n is already 2.
      EXPECT_EQ(CKWStringW::FromUtf8("srv-" + std::to_string(n - 1)), item->GetString(ItemKey::uuidId));
      EXPECT_EQ((std::vector<DWORD>{1, 1}), RefreshKinds(lid));
    }
    EXPECT_EQ(1u, Reports(c.report));
    // The accepted case passes no error code, which differs from passing 0: a reply without a
    // usable body is a refusal with code 0.
    ExpectAddRefusalReport(opReportsBefore, c.opErrCode, u"gallery");
    EXPECT_TRUE(client().HasLogLine("保存服务器成功--类型图片,dwLocalId ="));
  }
}

TEST_F(Logic4PicUploadTest, ReUploadOfAChatPictureUploadsThePictureBeforeTheGallery) {
  // A chat picture has no server id yet, so its file has to be known to the server before a
  // gallery can name it. The commands field lists what a case may send, in order; a refused upload
  // ends the chain before AddGallery.
  struct Case {
    const char* what;
    std::optional<KWCommandReply> fastUpload;  // none: every picture is on the server
    DWORD status;
    std::vector<DWORD> commands;
  } cases[] = {
      {"picture on the server", std::nullopt, ItemStatus_Synced, {TrovaryCmd::FastUploadResource, TrovaryCmd::AddGallery}},
      {"storage full", KWCommandReply::Retcode(215021), ItemStatus_StorageFull, {TrovaryCmd::FastUploadResource}},
      {"refused", KWCommandReply::Retcode(5), ItemStatus_UploadFailed, {TrovaryCmd::FastUploadResource}},
  };
  AnswerCapacity(TRUE);
  // The script answers each fast upload that has no queued reply. The first case relies on it,
  // while the other two queue a refusal that is used in its place.
  ServerHoldsEveryPicture("srv-pic");
  server_.PutPicture("srv-pic", "the chat picture");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    const size_t commandsBefore = protocol_.Commands().size();
    const DWORD lid = StoreChatPicture("chat" + std::to_string(n++) + ".png", "the chat picture");
    ASSERT_NE(0u, lid);
    if (c.fastUpload) protocol_.QueueReply(TrovaryCmd::FastUploadResource, *c.fastUpload);
    // The two refused cases never send the gallery, so their acceptance stays in the queue. That
    // does no harm because the case that needs it comes first.
    protocol_.QueueReply(TrovaryCmd::AddGallery, Accepted("srv-chat"));

    ASSERT_EQ(S_OK, logic_->ReUpload(lid));
    // Waiting for idle as well as for the status gives a wrongly sent AddGallery time to reach the
    // server before the commands are compared.
    ASSERT_TRUE(loop_->PumpUntil([&] { return Status(lid) != ItemStatus_Uploading && Idle(); }));
    EXPECT_EQ(c.status, Status(lid));
    std::vector<DWORD> sent = CommandsSent();
    // The list runs from the start of the test, so the commands of earlier cases are cut off. The
    // second case, for example, drops the upload and the gallery of the first and must be left
    // with a single FastUploadResource.
    sent.erase(sent.begin(), sent.begin() + static_cast<long>(commandsBefore));
    EXPECT_EQ(c.commands, sent);
    if (c.status == ItemStatus_Synced) {
      ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 2); }));
      const std::vector<nimbra::AddGalleryCollectionMsgReq_body> galleries = Galleries();
      ASSERT_FALSE(galleries.empty());
      ASSERT_EQ(1, galleries.back().gallery_summary().pic_list().item_size());
      const nimbra::PicRecord& pic = galleries.back().gallery_summary().pic_list().item(0);
      EXPECT_EQ("srv-pic", pic.pic_id());
      EXPECT_EQ(server_.PictureUrl("srv-pic"), pic.uri());
      // The text "the chat picture" is 16 bytes long. The stored item got no other size from the
      // test, so the number stems from the file on disk.
      EXPECT_EQ(16u, pic.size());
      EXPECT_EQ(1u, Reports(kAddOk));
    } else {
      // Storage full is reported as another failure here, although the same code in a reply to
      // AddGallery counts as a server failure. The status tells the two refusals apart, the report
      // does not.
      EXPECT_EQ(1u, Reports(kAddOtherFailure));
      EXPECT_EQ(0u, Reports(kAddOk));
    }
  }
  // The accepted item's own picture file was never fetched back.
  EXPECT_EQ(1u, PictureGets().size()) << "only the preview";
}

TEST_F(Logic4PicUploadTest, ItemWithoutAnyPictureIsNotSentAndStaysFailed) {
  AnswerCapacity(TRUE);
  CKWComPtr<IKWData> bare;
  // The record is decoded and stored by hand, with no summary and no pictures. The local id is
  // read from the item after it was added to the store.
  ASSERT_EQ(S_OK, logic_->DecodeServerHead(GalleryRecord("srv-nopic", {}, 0), &bare));
  ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, bare, FALSE));
  const DWORD lid = bare->GetDWord(ItemKey::dwId);

  ASSERT_EQ(S_OK, logic_->ReUpload(lid));
  // No reply will come, so there is no event to wait for. Running the loops dry also brings out a
  // request that should not have been sent.
  client().RunLoopsUntilIdle();
  EXPECT_EQ(DWORD(ItemStatus_UploadFailed), Status(lid));
  // The item is refreshed twice, just like one that the server refused, so the list does not keep
  // showing an upload in progress.
  EXPECT_EQ((std::vector<DWORD>{1, 1}), RefreshKinds(lid));
  EXPECT_TRUE(Galleries().empty());
  EXPECT_EQ(1u, Reports(kAddNotSent));
  EXPECT_TRUE(client().HasLogLine("保存到服务器失败--类型:图片,原因发包失败"));
}

TEST_F(Logic4PicUploadTest, ReUploadOfAFullStoreReadsTheCapacityFirstAndSendsOnlyWhenThereIsRoom) {
  AnswerCapacityFromStore();
  int n = 0;
  for (const CapacityCase& c : CapacityCases(TrovaryCmd::AddGallery)) {
    SCOPED_TRACE(c.what);
    server_.ApplyToStringTable();
    // The queued reply is the same for each case, so one left over from a case without room
    // changes nothing for the next.
    protocol_.QueueReply(TrovaryCmd::AddGallery, Accepted("srv-room"));
    const size_t commandsBefore = protocol_.Commands().size();
    const std::string picId = "room-" + std::to_string(n);
    const DWORD lid = StoreGallery("srv-full-" + std::to_string(n++), {HeldPic(picId, "x")});
    FillStoreFor(c);

    ASSERT_EQ(S_OK, logic_->ReUpload(lid));
    // What follows an acceptance (the preview) is no command.
    ExpectCapacityOutcome(c, lid, commandsBefore);
  }
}

TEST_F(Logic4PicUploadTest, OpenedItemDownloadsItsFullPicturesAndRebuildsTheMessagePack) {
  const DWORD lid = StoreGallery("srv-open", {HeldPic("full-a", "whole picture a"), HeldPic("full-b", "whole b")});

  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 3); }));
  // Two pictures give a single refresh, so it is sent for the item as a whole and not per file.
  EXPECT_EQ((std::vector<DWORD>{3}), RefreshKinds(lid));
  const std::string prefix = KWLoopbackServer::kPicturePrefix;
  // Full pictures are asked for with the suffix /0, where a preview uses /280. The requests are
  // sorted because the two downloads may reach the server in either order.
  EXPECT_EQ((std::vector<std::string>{prefix + "full-a/0", prefix + "full-b/0"}), [&] {
    std::vector<std::string> gets = PictureGets();
    std::sort(gets.begin(), gets.end());
    return gets;
  }());

  CKWComPtr<IKWData> item = Item(lid);
  CKWComPtr<IKWArray> pics = Pics(item, ItemKey::Content);
  ASSERT_TRUE(pics);
  ASSERT_EQ(2u, pics->GetCount());
  const char* bytes[] = {"whole picture a", "whole b"};
  std::vector<std::u16string> paths;
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    CKWComPtr<IKWData> pic = At(pics, i);
    const CKWStringW path = pic->GetString(ItemKey::PicRealPath);
    EXPECT_EQ(bytes[i], ReadFile(Plain(path)));
    // The path is kept in two places of the picture's data, and both must name the new file.
    EXPECT_EQ(path, Sub(pic, ItemKey::CustomeData)->GetString(ItemKey::strPicName));
    // The fallback of 9 tells a stored 0 from a missing field: a full picture must carry the
    // download size 0 explicitly.
    EXPECT_EQ(0u, pic->GetDWord(ItemKey::dwDownloadSize, 9));
    paths.push_back(path.str());
  }
  // The pack must name the same files in the same order as the picture list, whichever download
  // ended first.
  EXPECT_EQ(paths, PackPaths(Sub(item, ItemKey::Content)));
  CKWComPtr<IKWArray> related = Arr(item, ItemKey::RelatedFiles);
  ASSERT_EQ(2u, related->GetCount());
  EXPECT_EQ(paths[0], related->GetString(0).str());
  EXPECT_EQ(paths[1], related->GetString(1).str());
  // The list's pictures stay as they were.
  EXPECT_TRUE(At(Pics(item, ItemKey::Summary), 0)->GetString(ItemKey::PicRealPath).IsEmpty());
  EXPECT_EQ(1u, Reports(kContentOk));

  // A second opening fetches into new files; the old ones stay listed once.
  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  // The first opening left one refresh behind, so a second entry marks the end of this one. Two
  // files from each opening make the four related files.
  ASSERT_TRUE(loop_->PumpUntil([&] { return RefreshKinds(lid).size() == 2; }));
  EXPECT_EQ(4u, Arr(Item(lid), ItemKey::RelatedFiles)->GetCount());
  EXPECT_EQ(2u, Reports(kContentOk));
}

TEST_F(Logic4PicUploadTest, OpenedItemWhosePictureIsRefusedReportsTheFailureAndKeepsItsContent) {
  const DWORD lid = StoreGallery("srv-refused", {HeldPic("ok", "fine"), HeldPic("bad", "never")});
  server_.RefusePicture("bad", 404);

  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  // A failed opening brings no refresh of kind 3, so the failure report is the signal to wait for.
  // One refused picture fails the whole item, even though the other one could be fetched.
  ASSERT_TRUE(loop_->PumpUntil([&] { return Reports(kContentFailed) == 1 && Idle(); }));
  EXPECT_FALSE(Refreshed(lid, 3));
  EXPECT_EQ(0u, Reports(kContentOk));
  EXPECT_TRUE(PackPaths(Sub(Item(lid), ItemKey::Content)).empty());

  // Nothing to open: an unknown item, and an item without pictures.
  CKWComPtr<IKWData> bare;
  ASSERT_EQ(S_OK, logic_->DecodeServerHead(GalleryRecord("srv-bare", {}, 0), &bare));
  // Without PicInfos the Summary has no picture list at all, which the logic must take as nothing
  // to download.
  Sub(bare, ItemKey::Summary)->Remove(ItemKey::PicInfos);
  ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, bare, FALSE));
  const DWORD bareLid = bare->GetDWord(ItemKey::dwId);
  const size_t requests = server_.RequestCount();
  // Opening an id that is not in the store, or an item without pictures, still returns S_OK. The
  // request count and the missing Content show that nothing was started.
  EXPECT_EQ(S_OK, logic_->FetchDetail(4242));
  EXPECT_EQ(S_OK, logic_->FetchDetail(bareLid));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(requests, server_.RequestCount());
  EXPECT_FALSE(Sub(Item(bareLid), ItemKey::Content));
}

TEST_F(Logic4PicUploadTest, OpenedItemNeverFollowsAnAddressOtherThanWebOrFtp) {
  // A stored item from an older store, whose second picture names a local file.
  const DWORD lid = StoreGallery("srv-file", {HeldPic("web", "web picture"), HeldPic("local", "-")});
  // The address is changed in the stored data itself, with no further store call, so FetchDetail
  // reads the file address as if it had always been there.
  CKWComPtr<IKWData> second = At(Pics(Item(lid), ItemKey::Summary), 1);
  Sub(second, ItemKey::CustomeData)->SetString(ItemKey::strUrl, u"file:///etc/hostname");

  ASSERT_EQ(S_OK, logic_->FetchDetail(lid));
  ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 3); }));
  EXPECT_EQ((std::vector<std::string>{std::string(KWLoopbackServer::kPicturePrefix) + "web/0"}), PictureGets());
  // The skipped picture never enters the download list, so it does not count as a failure: the
  // refresh of kind 3 still comes, unlike after a refused download.
  CKWComPtr<IKWArray> toDown = Arr(Item(lid), ItemKey::ToDownFiles);
  ASSERT_EQ(1u, toDown->GetCount());
  EXPECT_EQ(CKWStringW::FromUtf8(server_.PictureUrl("web")), At(toDown, 0)->GetString(ItemKey::strUrl));
  // The picture stays known; only its file never came.
  CKWComPtr<IKWArray> pics = Pics(Item(lid), ItemKey::Content);
  ASSERT_EQ(2u, pics->GetCount());
  EXPECT_EQ("web picture", ReadFile(Plain(At(pics, 0)->GetString(ItemKey::PicRealPath))));
  EXPECT_FALSE(FS::IsFileExist(At(pics, 1)->GetString(ItemKey::PicRealPath)));
}

TEST_F(Logic4PicUploadTest, PreviewOfAnItemIsItsCoverPictureAtSize280) {
  ServerPic small = HeldPic("small", "small one");
  ServerPic large = HeldPic("large", "large one");
  // HeldPic gives each picture 64 by 48. Enlarging the second one makes it the cover, and its
  // place in the list shows that the logic does not simply take the first.
  large.width = 300;
  large.height = 200;
  const DWORD lid = StoreGallery("srv-preview", {small, large});

  ASSERT_EQ(S_OK, logic_->DownloadPreviewPictures(lid));
  ASSERT_TRUE(loop_->PumpUntil([&] { return Refreshed(lid, 2); }));
  EXPECT_EQ((std::vector<std::string>{std::string(KWLoopbackServer::kPicturePrefix) + "large/280"}), PictureGets());
  CKWComPtr<IKWData> cover = At(Pics(Item(lid), ItemKey::Summary), 1);
  // The download size is noted on the cover itself, so a preview file can be told from a full
  // picture, which has 0 there.
  EXPECT_EQ(280u, cover->GetDWord(ItemKey::dwDownloadSize));
  EXPECT_EQ("large one", ReadFile(Plain(cover->GetString(ItemKey::PicRealPath))));
}

TEST_F(Logic4PicUploadTest, ReplyForAnItemThatLeftTheStoreChangesAndReportsNothing) {
  AnswerCapacity(TRUE);
  const DWORD lid = StoreGallery("srv-gone", {HeldPic("gone", "g")});
  // The held reply keeps the upload open, so the item can be deleted between request and answer.
  protocol_.QueueReply(TrovaryCmd::AddGallery, Accepted("srv-late").Held());
  ASSERT_EQ(S_OK, logic_->ReUpload(lid));
  // The request must have reached the server before the item is deleted; otherwise the test would
  // cover an upload that was never sent.
  ASSERT_TRUE(server_.WaitForHeld(1));
  ASSERT_EQ(S_OK, store_->DeleteItem(lid, FALSE, FALSE));
  // The refreshes of the upload's start and of the deletion are dropped here, so a later entry
  // could only come from the late reply.
  mgr_->Clear();
  server_.ReleaseHeld();
  ASSERT_TRUE(loop_->PumpUntil([&] { return Idle(); }));
  EXPECT_EQ(0u, Reports(kAddOk) + Reports(kAddOtherFailure) + Reports(kAddServerFailure));
  EXPECT_TRUE(mgr_->Named("RefreshItem").empty());
  EXPECT_TRUE(PictureGets().empty());
}

TEST_F(Logic4PicUploadTest, TransferOutcomesSetTheStatusAndReportOnlyForStoredItems) {
  const DWORD lid = StoreGallery("srv-t", {HeldPic("t", "t")});
  // The callback is called directly, without a transfer behind it. Kind 1 ends an upload and kind
  // 2 a download; kind 9 stands for one the logic does not handle.
  struct Case {
    const char* what;
    int code;
    int kind;
    DWORD lid;
    DWORD errCode;
    std::optional<DWORD> status;  // none: unchanged
    const char16_t* report;       // null: none
  } cases[] = {
      {"upload failed", -1, 1, lid, 2, ItemStatus_UploadFailed, kAddOtherFailure},
      {"upload refused for storage", -1, 1, lid, 500004, ItemStatus_StorageFull, kAddOtherFailure},
      {"upload failed for an unknown item", -1, 1, 4242, 2, std::nullopt, nullptr},
      {"download failed", -1, 2, lid, 0, std::nullopt, kContentFailed},
      {"another kind", 0, 9, lid, 0, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events_->Clear();
    mgr_->Clear();
    // Each case starts from Uploading, so an outcome that must leave the status alone can be seen
    // as Uploading afterwards.
    ItemRecord::SetStatus(Item(lid), ItemStatus_Uploading);
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord(ItemKey::dwId, c.lid);
    data->SetDWord("dwErrCode", c.errCode);
    EXPECT_EQ(S_OK, Pic().OnTransferCallback(c.code, c.kind, data));
    EXPECT_EQ(c.status.value_or(ItemStatus_Uploading), Status(lid));
    // A refresh goes with a status change. The failed download is reported but changes no status,
    // so it refreshes nothing.
    EXPECT_EQ(c.status ? std::vector<DWORD>{1} : std::vector<DWORD>{}, RefreshKinds(lid));
    // The total over the reports is checked first, so a report under an unexpected id would fail
    // the case too.
    EXPECT_EQ(c.report ? 1u : 0u, events_->Named("OnReport").size());
    if (c.report) {
      EXPECT_EQ(1u, Reports(c.report));
    }
  }
  EXPECT_EQ(E_FAIL, Pic().OnTransferCallback(0, 1, nullptr));
  // Replies of other commands are the core's.
  EXPECT_FALSE(Pic().OnCollectionCmdReply(TrovaryCmd::AddText, nullptr, nullptr, 0, nullptr, nullptr));
}

}  // namespace
