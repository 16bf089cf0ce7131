// The download of an item's pictures from the loopback server into the store: the size asked
// for, existing files skipped, refusals, targets that would leave the store, and jobs that end
// exactly once without leaving a context behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/server/test_pic_transfer_helpers.h"

namespace {

using namespace pictest;

// The three ids keep apart the ways a picture can end: stored, refused by the server, or never
// sent. The tests count them by picture, while the job's own outcome arrives once.
constexpr char16_t kDownloadOk[] = u"0x8003A0C";
constexpr char16_t kDownloadRefused[] = u"0x8003A0E";
constexpr char16_t kDownloadNotSent[] = u"0x8003C2C";
// Stands for an entry without any size. It is never written to the item: AddDownloadItem leaves
// the field out instead, and a missing field is the state under test.
constexpr DWORD kNoSize = 0xFFFFFFFFu;

struct DownEntry {
  std::string url;
  CKWStringW target;
  DWORD size = kNoSize;
  DWORD picType = 1;
};

class PicDownloadTest : public PicTransferTest {
 protected:
  // A stored item from the server (server id "cid-1") with these pictures still to fetch.
  DWORD AddDownloadItem(const std::vector<DownEntry>& entries) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwItemType, ItemType_Pic);
    item->SetString(ItemKey::uuidId, u"cid-1");
    item->SetTime64(ItemKey::u64LocalTime, 5000);
    CKWComPtr<IKWArray> files;
    // The array belongs to the item, and each entry is created inside it and filled in afterwards.
    // All of this has to be done before the item is given to the store.
    item->GetOrCreateArray(ItemKey::ToDownFiles, &files);
    for (const DownEntry& e : entries) {
      CKWComPtr<IKWData> entry;
      files->AddNewData(&entry);
      entry->SetString(ItemKey::strUrl, CKWStringW::FromUtf8(e.url).c_str());
      entry->SetString(ItemKey::strLocalPathToSave, e.target.c_str());
      if (e.size != kNoSize) entry->SetDWord(ItemKey::dwSize, e.size);
      entry->SetDWord(ItemKey::dwPicType, e.picType);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, item, FALSE));
    // The id is not set above, so it can be read only after the item has been added.
    return item->GetDWord(ItemKey::dwId);
  }
  // Gives the path in the store's prefixed form, as items keep it. Tests that read or write the
  // file directly pass it through Plain first.
  static CKWStringW StorePath(const std::string& name) {
    return FS::CombineQNC(u"TrovaryImagePath:", CKWStringW::FromUtf8(name).c_str());
  }
  // Reads the item again from the store, so it returns the target as it stands now, including one
  // replaced by a download. An item without the entry gives an empty string.
  CKWStringW TargetOf(DWORD lid, size_t index) {
    CKWComPtr<IKWArray> files;
    CKWComPtr<IKWData> entry;
    // The second call uses the array from the first, so the order of the two conditions matters: a
    // failure of the first ends the test before the empty pointer is used.
    if (FAILED(Item(lid)->GetArray(ItemKey::ToDownFiles, &files)) || FAILED(files->GetData(index, &entry)))
      return CKWStringW();
    return entry->GetString(ItemKey::strLocalPathToSave);
  }
  // Keeps the order of arrival, which is not fixed for pictures of one job. Callers that compare
  // whole lists sort them first.
  std::vector<std::string> PicturePaths() const {
    std::vector<std::string> out;
    for (const KWServerRequest& r : server_.Requests())
      if (r.method == "GET") out.push_back(r.path);
    return out;
  }
};

TEST_F(PicDownloadTest, EachPictureIsFetchedInTheSizeAskedForAndStored) {
  server_.PutPicture("p1", "full size");
  // Each size gets its own bytes, so the file contents reveal which variant was fetched.
  server_.PutPictureSize("p1", 280, "preview 280");
  server_.PutPictureSize("p1", 140, "preview 140");
  const std::string url = server_.PictureUrl("p1");
  // The size is appended to the picture's address: ".../p1/" with 280 becomes ".../p1/280". With
  // type 2 the size is present but must not be used, and the address stays ".../p1/".
  struct Case {
    DownEntry entry;
    std::string path;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {{url, StorePath("a.png"), 280, 1}, "/trovary/pic/p1/280", "preview 280"},
      {{url, StorePath("b.png"), 140, 0}, "/trovary/pic/p1/140", "preview 140"},
      // A picture of type 2 and one without a size are fetched at their address as it is.
      {{url, StorePath("c.png"), 280, 2}, "/trovary/pic/p1/", "full size"},
      {{url, StorePath("d.png"), kNoSize, 1}, "/trovary/pic/p1/", "full size"},
  };
  std::vector<DownEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  const DWORD lid = AddDownloadItem(entries);
  RecordedLogicCallback cb;

  ASSERT_EQ(S_OK, logic_->DownloadItemPictures(lid, cb.Hand(), TRUE));
  cb.Drop();
  ASSERT_TRUE(WaitForJobEnd(cb));

  std::vector<std::string> paths = PicturePaths();
  // Sorting both lists compares them as multisets. The unsized address is expected twice, so a
  // dropped duplicate would still be noticed.
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> wanted;
  for (const Case& c : cases) wanted.push_back(c.path);
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(wanted, paths);
  for (const Case& c : cases) EXPECT_EQ(c.bytes, ReadFile(Plain(c.entry.target))) << c.path;
  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(0, cb.Outcomes()[0].result);
  EXPECT_EQ(2, cb.Outcomes()[0].kind);
  EXPECT_EQ(lid, cb.Outcomes()[0].data->GetDWord(ItemKey::dwId));
  // One report for each of the four pictures, against a single outcome for the job.
  EXPECT_EQ(4u, Reports(kDownloadOk));
  ExpectNoSecretsLogged();
}

TEST_F(PicDownloadTest, ExistingFilesAreSkippedOnlyWhenAsked) {
  server_.PutPicture("p2", "fresh bytes");
  const std::string url = server_.PictureUrl("p2");
  // Only the full picture is registered, so both sizes come back with the same bytes, and the
  // contents show old against new rather than the size.
  const DWORD lid = AddDownloadItem({{url, StorePath("e1.png"), 280, 1}, {url, StorePath("e2.png"), 140, 1}});
  WriteFile(Plain(StorePath("e1.png")), "old");
  WriteFile(Plain(StorePath("e2.png")), "old");

  RecordedLogicCallback skipping;
  ASSERT_EQ(S_OK, logic_->DownloadItemPictures(lid, skipping.Hand(), TRUE));
  skipping.Drop();
  // Read without waiting: with nothing to fetch, the outcome is delivered before
  // DownloadItemPictures returns. Callers must be ready for a callback during the call.
  ASSERT_EQ(1u, skipping.Outcomes().size());
  EXPECT_EQ(0, skipping.Outcomes()[0].result);
  EXPECT_TRUE(skipping.log->Gone());
  EXPECT_EQ(0u, server_.RequestCount());
  EXPECT_TRUE(client().HasLogLine("没有下载的图片，直接成功!"));

  RecordedLogicCallback again;
  ASSERT_EQ(S_OK, logic_->DownloadItemPictures(lid, again.Hand(), FALSE));
  again.Drop();
  ASSERT_TRUE(WaitForJobEnd(again));
  // The skipping pass made no requests, so both come from this one. The FALSE argument is the only
  // difference between the two calls.
  EXPECT_EQ(2u, server_.RequestCount());
  EXPECT_EQ("fresh bytes", ReadFile(Plain(StorePath("e1.png"))));
  EXPECT_EQ("fresh bytes", ReadFile(Plain(StorePath("e2.png"))));
  ASSERT_EQ(1u, again.Outcomes().size());
  EXPECT_EQ(0, again.Outcomes()[0].result);
}

// Two of four pictures fail for different reasons, one refused with code 7 and one unknown to the
// server. The job still yields a single -1, and only after the other two have been stored.
TEST_F(PicDownloadTest, ARefusedPictureFailsTheJobOnceAndTheOthersStillArrive) {
  server_.PutPicture("ok1", "one");
  server_.PutPicture("bad", "never served");
  server_.PutPicture("ok3", "three");
  server_.RefusePicture("bad", 7);
  const DWORD lid = AddDownloadItem({{server_.PictureUrl("ok1"), StorePath("r1.png"), 280, 1},
                                     {server_.PictureUrl("bad"), StorePath("r2.png"), 280, 1},
                                     {server_.PictureUrl("ok3"), StorePath("r3.png"), 280, 1},
                                     {server_.PictureUrl("unknown"), StorePath("r4.png"), 280, 1}});
  RecordedLogicCallback cb;
  ASSERT_EQ(S_OK, logic_->DownloadItemPictures(lid, cb.Hand(), TRUE));
  cb.Drop();
  ASSERT_TRUE(WaitForJobEnd(cb));

  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(-1, cb.Outcomes()[0].result);
  EXPECT_EQ(2, cb.Outcomes()[0].kind);
  EXPECT_EQ("one", ReadFile(Plain(StorePath("r1.png"))));
  EXPECT_EQ("three", ReadFile(Plain(StorePath("r3.png"))));
  // A failed picture leaves no file at its target. A leftover would be taken for an existing
  // picture by a later call that skips existing files.
  EXPECT_FALSE(FS::IsFileExist(StorePath("r2.png")));
  EXPECT_FALSE(FS::IsFileExist(StorePath("r4.png")));
  EXPECT_EQ(2u, Reports(kDownloadRefused));

  std::vector<DWORD> codes;
  for (const KWOpReportRecord& r : OpReports()) {
    ASSERT_TRUE(r.decoded);
    EXPECT_EQ(7u, r.decoded->GetByte("cOpType"));
    EXPECT_EQ(0u, r.decoded->GetByte("cErrType"));
    codes.push_back(r.decoded->GetDWord("dwErrCode"));
  }
  // The failures may arrive in either order, so the codes are sorted before the comparison: 7 for
  // the refusal and 404 for the unknown picture.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ((std::vector<DWORD>{7, 404}), codes);
  EXPECT_TRUE(client().HasLogLine("图片下载已回包,下载错误：dwErrorCode=7！URL:<" + server_.PictureUrl("bad") + "280>"));
}

TEST_F(PicDownloadTest, JobsThatUsedToHangEndOnceWithFailure) {
  KWRefusingPort refusing;
  server_.PutPicture("fine", "fine bytes");
  struct Case {
    const char* name;
    std::vector<DownEntry> entries;
    // True only when no picture could be sent, so there is no transfer to wait for and the outcome
    // must be there when the call returns. One running transfer is enough to postpone it.
    bool endsInCall;
    size_t notSent;
  };
  // The mixed rows put the failing entry once after and once before the good one. The job must
  // neither end early on a failure nor lose count when an entry never starts.
  const std::vector<Case> cases = {
      {"not sent", {{"not a url", StorePath("n1.png"), 280, 1}}, true, 1},
      {"transport failure", {{refusing.Url("/trovary/pic/x/"), StorePath("n2.png"), 280, 1}}, false, 0},
      {"one fine, one not sent",
       {{server_.PictureUrl("fine"), StorePath("n3.png"), 280, 1}, {"not a url", StorePath("n4.png"), 280, 1}},
       false,
       1},
      {"one fine, one failing in transport",
       {{refusing.Url("/trovary/pic/y/"), StorePath("n5.png"), 280, 1},
        {server_.PictureUrl("fine"), StorePath("n6.png"), 280, 1}},
       false,
       0},
  };
  size_t notSent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD lid = AddDownloadItem(c.entries);
    RecordedLogicCallback cb;
    ASSERT_EQ(S_OK, logic_->DownloadItemPictures(lid, cb.Hand(), TRUE));
    cb.Drop();
    if (c.endsInCall) {
      EXPECT_EQ(1u, cb.Outcomes().size());
      EXPECT_TRUE(cb.log->Gone());
    }
    ASSERT_TRUE(WaitForJobEnd(cb));
    ASSERT_EQ(1u, cb.Outcomes().size());
    EXPECT_EQ(-1, cb.Outcomes()[0].result);
    EXPECT_EQ(2, cb.Outcomes()[0].kind);
    EXPECT_EQ(0u, logic_->PendingRequestCount());
    // Summed over the rows because the reports are counted for the whole test: 1 + 0 + 1 + 0 gives
    // 2. Transport failures are not counted as unsent.
    notSent += c.notSent;
  }
  // The good picture is stored even though its job is reported as failed.
  EXPECT_EQ("fine bytes", ReadFile(Plain(StorePath("n3.png"))));
  EXPECT_EQ("fine bytes", ReadFile(Plain(StorePath("n6.png"))));
  EXPECT_EQ(notSent, Reports(kDownloadNotSent));
}

TEST_F(PicDownloadTest, ATargetOutsideTheStoreIsReplacedByOneInside) {
  server_.PutPicture("esc", "server bytes");
  const std::string outside = client().PathIn("outside.png");
  // Five ways to miss the store: an absolute path, one with an explicit root prefix, a climb out
  // behind the store's prefix, a climb out of a plain path that begins inside the store, and no
  // path at all.
  const std::vector<CKWStringW> targets = {
      CKWStringW::FromUtf8(outside),
      CKWStringW::FromUtf8("OSRoot:" + outside),
      CKWStringW(u"TrovaryImagePath:../../../escaped.png"),
      CKWStringW::FromUtf8(Plain(StorePath("x.png")) + "/../../../dotdot.png"),
      CKWStringW(),
  };
  std::vector<DownEntry> entries;
  for (const CKWStringW& t : targets) entries.push_back({server_.PictureUrl("esc"), t, 280, 1});
  const DWORD lid = AddDownloadItem(entries);
  RecordedLogicCallback cb;
  ASSERT_EQ(S_OK, logic_->DownloadItemPictures(lid, cb.Hand(), TRUE));
  cb.Drop();
  ASSERT_TRUE(WaitForJobEnd(cb));

  ASSERT_EQ(1u, cb.Outcomes().size());
  EXPECT_EQ(0, cb.Outcomes()[0].result);
  EXPECT_FALSE(FS::IsFileExist(CKWStringW::FromUtf8(outside)));
  // The closing slash matters for the prefix test below: without it a sibling such as "pics2"
  // would pass as lying inside "pics".
  const std::string storeFolder = FS::GetFileSystemDirectory(u"TrovaryImagePath:").ToUtf8() + "/";
  for (size_t i = 0; i < targets.size(); ++i) {
    // The original target is no use here, since the job writes the new place back into the stored
    // item. Whoever needs the file afterwards must read the path from there.
    const std::string now = Plain(TargetOf(lid, i));
    // With a start position of 0, rfind can match only at the beginning, so this is a starts-with
    // test.
    EXPECT_EQ(0u, now.rfind(storeFolder, 0)) << now;
    EXPECT_EQ("server bytes", ReadFile(now)) << i;
  }
  // The suffix of the old name is kept.
  EXPECT_EQ(".png", Plain(TargetOf(lid, 0)).substr(Plain(TargetOf(lid, 0)).size() - 4));
}

TEST_F(PicDownloadTest, AnItemWithoutPicturesOrNotStored) {
  const DWORD lid = AddDownloadItem({});
  RecordedLogicCallback empty;
  // No pictures counts as success, and the outcome still carries the item. It arrives during the
  // call, as for a job whose files all exist.
  EXPECT_EQ(S_OK, logic_->DownloadItemPictures(lid, empty.Hand(), TRUE));
  ASSERT_EQ(1u, empty.Outcomes().size());
  EXPECT_EQ(0, empty.Outcomes()[0].result);
  EXPECT_EQ(lid, empty.Outcomes()[0].data->GetDWord(ItemKey::dwId));

  RecordedLogicCallback missing;
  // An unknown id is reported twice over, by the return value and by one outcome with -1. The
  // outcome has no data because there is no item to hand out, so a callback must check for null
  // before reading it.
  EXPECT_EQ(E_FAIL, logic_->DownloadItemPictures(9999, missing.Hand(), TRUE));
  ASSERT_EQ(1u, missing.Outcomes().size());
  EXPECT_EQ(-1, missing.Outcomes()[0].result);
  EXPECT_EQ(2, missing.Outcomes()[0].kind);
  EXPECT_FALSE(missing.Outcomes()[0].data);
  EXPECT_EQ(0u, server_.RequestCount());
}

}  // namespace
