// What every group logic shares: the default group logic's picture queue and its application,
// the provider that hands out a counted logic, forwarding to the default object, and the
// unknown-type logic that keeps a record whole.
#include "client/basalt/KWMessageHooks.h"
#include "group/logic/GroupLogic4Unknown.h"
#include "tests/group/test_group_logic_fixture.h"

namespace {

using namespace grouplogictest;

class GroupLogicBaseTest : public GroupLogicTest {
 protected:
  GroupLogicBaseTest() : GroupLogicTest(CGroupLogic4Unknown::kCLSID) {}
  // A stored item whose summary has one picture, with or without its CustomeData.
  DWORD ItemWithCover(bool withCustom) {
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroup, 2, 0);
    CKWComPtr<IKWData> summary;
    item->GetOrCreateData(ItemKey::Summary, &summary);
    CKWComPtr<IKWArray> pics;
    summary->GetOrCreateArray(ItemKey::PicInfos, &pics);
    CKWComPtr<IKWData> pic;
    pics->AddNewData(&pic);
    if (withCustom) {
      CKWComPtr<IKWData> custom;
      pic->GetOrCreateData(ItemKey::CustomeData, &custom);
      custom->SetString(ItemKey::strUrl, u"http://127.0.0.1:1/trovary/pic/c/");
      custom->SetString(ItemKey::strPicName, u"cover.png");
      custom->SetDWord(ItemKey::dwSrcType, 2);
      custom->SetDWord(ItemKey::dwPicWidth, 10);
      custom->SetDWord(ItemKey::dwPicHeight, 10);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(2, item));
    return item->GetDWord(ItemKey::dwId);
  }
  // Results are not checked, so this may only be called for an item whose summary holds at least
  // one picture, as ItemWithCover makes it.
  CKWComPtr<IKWData> Cover(DWORD lid) {
    CKWComPtr<IKWData> summary;
    CKWComPtr<IKWArray> pics;
    CKWComPtr<IKWData> pic;
    Item(lid)->GetData(ItemKey::Summary, &summary);
    summary->GetArray(ItemKey::PicInfos, &pics);
    pics->GetData(0, &pic);
    return pic;
  }
  size_t Queued(DWORD lid) {
    CKWComPtr<IKWArray> downloads;
    // The array is missing until something has been queued, so a failed read counts as 0.
    if (FAILED(Item(lid)->GetArray(ItemKey::ToDownFiles, &downloads)) || !downloads) return 0;
    return downloads->GetCount();
  }
};

TEST_F(GroupLogicBaseTest, CoverDownloadIsQueuedOnceACallAndNothingWithoutItsAddress) {
  const DWORD lid = ItemWithCover(true);
  EXPECT_EQ(S_OK, logic_->DownloadPictures(lid, 140));
  ASSERT_EQ(1u, Queued(lid));
  CKWComPtr<IKWArray> downloads;
  CKWComPtr<IKWData> entry;
  Item(lid)->GetArray(ItemKey::ToDownFiles, &downloads);
  downloads->GetData(0, &entry);
  EXPECT_EQ(u"http://127.0.0.1:1/trovary/pic/c/", entry->GetString(ItemKey::strUrl).str());
  // The requested size travels into the entry as dwSize, and the cover's dwSrcType 2 becomes
  // dwPicType 2.
  EXPECT_EQ(140u, entry->GetDWord(ItemKey::dwSize, 0));
  EXPECT_EQ(2u, entry->GetDWord(ItemKey::dwPicType, 0));
  // The suffix of the target path comes from the picture's name, cover.png.
  EXPECT_NE(std::string::npos, entry->GetString(ItemKey::strLocalPathToSave).ToUtf8().find(".png"));
  EXPECT_EQ(S_OK, logic_->DownloadPictures(lid, 140));
  // The queue is not searched for duplicates, so the same picture at the same size is appended a
  // second time.
  EXPECT_EQ(2u, Queued(lid));
  // DownloadPictures only fills the queue; nothing has been requested from the server so far.
  EXPECT_TRUE(server_.Requests().empty());

  const DWORD bare = ItemWithCover(false);
  EXPECT_EQ(S_OK, logic_->DownloadPictures(bare, 300));
  // The wanted size is noted on the picture even though no entry can be queued without an address.
  EXPECT_EQ(300u, Cover(bare)->GetDWord(ItemKey::dwDownloadSize, 0));
  EXPECT_EQ(0u, Queued(bare));
  EXPECT_EQ(E_FAIL, logic_->DownloadPictures(0xFFFFFF, 140));
  EXPECT_EQ(E_FAIL, logic_->DownloadToDownFiles(0xFFFFFF));
}

TEST_F(GroupLogicBaseTest, CollectToDownFilesNotifiesSummaryPicturesEvenWhenNothingMatches) {
  const DWORD lid = ItemWithCover(true);
  CKWComPtr<IKWArray> finished;
  Util::Data::CreateKWArray(&finished);
  CKWComPtr<IKWData> other;
  finished->AddNewData(&other);
  // This address differs from the cover's, so the finished entry matches no picture of the item.
  other->SetString(ItemKey::strUrl, u"http://elsewhere/");
  EXPECT_EQ(S_OK, logic_->CollectToDownFiles(Item(lid), finished));
  EXPECT_EQ((std::vector<DWORD>{2}), ChangeKinds(lid));

  // Forgets the notice sent above, so the last check covers only the three refused calls.
  Mgr().Clear();
  EXPECT_EQ(E_FAIL, logic_->CollectToDownFiles(nullptr, finished));
  EXPECT_EQ(E_FAIL, logic_->CollectToDownFiles(Item(lid), nullptr));
  CKWComPtr<IKWData> noSummary = grouptest::NewGroupItem(kGroup, 2, 0);
  // NewGroupItem always creates a summary, so it has to be taken out again.
  noSummary->Remove(ItemKey::Summary);
  EXPECT_EQ(E_FAIL, logic_->CollectToDownFiles(noSummary, finished));
  EXPECT_TRUE(Mgr().Named("NotifyItemChanged").empty());
}

TEST_F(GroupLogicBaseTest, DefaultObjectFillsTheItemAndAnswersNotImplemented) {
  CKWComPtr<IKWGroupCollectionLogic> base;
  ASSERT_TRUE(CoreCreateObject(KW_IID(IKWGroupCollectionLogic), &base));
  CKWComPtr<IKWData> item;
  // E_NOTIMPL does not mean that nothing happened: the item has been created and carries the
  // group, so a caller must look at it as well as at the result.
  EXPECT_EQ(E_NOTIMPL, base->FillSourceInfo(2, ChatData(nullptr), &item));
  ASSERT_TRUE(item);
  EXPECT_EQ(kGroup, item->GetDWord(ItemKey::dwGroupId, 0));
  EXPECT_EQ(E_NOTIMPL, base->Reserved());
}

// The unknown-type logic forwards what it does not override and answers what the default does.
TEST_F(GroupLogicBaseTest, UnknownTypeLogicForwardsItsOtherOperationsToTheDefault) {
  CKWComPtr<IKWData> item;
  EXPECT_EQ(E_NOTIMPL, logic_->CollectFromClient(ChatData(nullptr), nullptr));
  EXPECT_EQ(E_NOTIMPL, logic_->HandData(ChatData(nullptr), &item));
  EXPECT_EQ(E_NOTIMPL, logic_->DecodeServerHead(kGroup, Parsed(Record("g", 9)), &item));
  EXPECT_EQ(E_NOTIMPL, logic_->ReUpload(1));
  EXPECT_EQ(E_NOTIMPL, logic_->FetchDetail(1));
  EXPECT_EQ(E_NOTIMPL, logic_->DownloadPreviewPictures(1));
}

TEST_F(GroupLogicBaseTest, ProviderAnswersTypeAndACountedLogicAndNothingElse) {
  CKWComPtr<IKWExtension> extension = logic_.As<IKWExtension>();
  ASSERT_TRUE(extension);
  // The marker shows that a refused interface leaves the output pointer untouched, so callers must
  // not count on it being set to null.
  void* none = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOTIMPL, extension->GetExtension(KW_IID(IKWMessageHandler), 0, 0, &none));
  EXPECT_EQ(reinterpret_cast<void*>(0x1), none);

  CKWComPtr<IGroupLogicProvider> provider;
  ASSERT_EQ(S_OK, extension->GetExtension(KW_IID(IGroupLogicProvider), 0, 0, reinterpret_cast<void**>(&provider)));
  // AddRef returns the new count, and the Release after it restores the old one. With n references
  // held, before is n+1; once the provider has added its own, the same probe gives n+2.
  const ULONG before = logic_->AddRef();
  logic_->Release();
  // Starts at 99 so that the expected 0 must have been written by the provider.
  DWORD type = 99;
  IKWGroupCollectionLogic* handed = nullptr;
  ASSERT_EQ(S_OK, provider->Invoke(&type, &handed));
  EXPECT_EQ(0u, type);
  ASSERT_EQ(logic_.get(), handed);
  // The logic handed out carries its own reference: a holder that releases it keeps it alive.
  const ULONG after = logic_->AddRef();
  logic_->Release();
  EXPECT_EQ(before + 1, after);
  // handed is a raw pointer, so its reference has to be given back by hand; otherwise the logic
  // would never be freed.
  handed->Release();
}

TEST_F(GroupLogicBaseTest, UnknownRecordIsKeptWholeAndANewerRecordReplacesItsFields) {
  nimbra::Collection c = Record("g-odd", 42);
  ASSERT_EQ(S_OK, logic_->AddFromServer(kGroup, Parsed(c), 0));
  const DWORD lid = LidOf(u"g-odd");
  ASSERT_NE(0u, lid);
  DWORD type = 99;
  store_->GetItemType(lid, &type);
  // The item is stored under type 0, while the server's own type number 42 survives only inside
  // OriginalData.
  EXPECT_EQ(0u, type);
  CKWComPtr<IKWData> original;
  ASSERT_EQ(S_OK, Item(lid)->GetData(ItemKey::OriginalData, &original));
  EXPECT_EQ(42u, original->GetDWord("type", 0));

  // This field exists only in the local item. It must survive the update, which shows that the new
  // record is merged into the item and does not replace it.
  Item(lid)->SetString("strLocalOnly", u"mine");
  c.set_modify_time(1700000099000ull);
  c.set_type(43);
  ASSERT_EQ(S_OK, logic_->UpdateFromServer(lid, Parsed(c)));
  // Cleared so that the next read fetches the current OriginalData and not the one held from
  // before the update.
  original = nullptr;
  ASSERT_EQ(S_OK, Item(lid)->GetData(ItemKey::OriginalData, &original));
  EXPECT_EQ(43u, original->GetDWord("type", 0));
  EXPECT_EQ(u"mine", Item(lid)->GetString("strLocalOnly").str());
  // The item keeps its local id across the update, so ids held elsewhere remain valid.
  EXPECT_EQ(lid, Item(lid)->GetDWord(ItemKey::dwId, 0));

  // An update needs an existing item; an unknown id is an error and does not add one.
  EXPECT_EQ(E_FAIL, logic_->UpdateFromServer(0xFFFFFF, Parsed(c)));
  EXPECT_EQ(E_FAIL, logic_->AddFromServer(kGroup, nullptr, 0));
}

}  // namespace
