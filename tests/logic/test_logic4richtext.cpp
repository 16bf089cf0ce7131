// The rich-text logic object: its provider and extension, the source fields of a new note, the
// plain HTML of a zipped or plain tree (a broken one left as it is), the bound tasks that hold
// their object exactly as long as they live, the helpers it shares with the group collections,
// and the preview pictures it asks the default object for.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "client/com/KWClassFactory.h"
#include "core/text/Base64.h"
#include "core/async/KWLoops.h"
#include "core/records/RichMediaShared.h"
#include "core/records/ShowNames.h"
#include "public/ITrovaryLogicProvider.h"
#include "tests/logic/logic4richtext_fixture.h"

namespace {

using namespace richtexttest;

// Runs the rich-text logic on hand-built data trees and reads the result back from the trees, the
// store or the reference counts. Most checks follow directly on the call; posted tasks and
// downloads need the loops to run first. Reference counts are read with an AddRef and the Release
// after it, which returns the count without the extra one, so they are compared only at points
// where no other thread should be holding the object. Getters are often given a fallback that
// differs from the expected value, so that a missing field cannot pass for a right one.
ULONG RefsOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// ---- The object ----

TEST_F(RichTextTest, ProviderAnswersContentTypeFiveWithTheClassItselfAndOtherIdsAreRefused) {
  CKWComPtr<ITrovaryLogicProvider> provider;
  ASSERT_EQ(S_OK, logic_.As<IKWExtension>()->GetExtension(KW_IID(ITrovaryLogicProvider), 0, 0,
                                                          reinterpret_cast<void**>(&provider)));
  DWORD type = 0;
  // A raw pointer is enough here: it is only compared with the logic object and never released by
  // the test.
  IKWCollectionLogic* provided = nullptr;
  ASSERT_EQ(S_OK, provider->Invoke(&type, &provided));
  EXPECT_EQ(5u, type);
  EXPECT_EQ(logic_.get(), provided);

  // The marker value shows that a refused interface id leaves the caller's pointer untouched, so a
  // caller must go by the result code and not by the pointer.
  void* other = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOTIMPL, logic_.As<IKWExtension>()->GetExtension(KW_IID(ITrovaryMgr), 0, 0, &other));
  EXPECT_EQ(reinterpret_cast<void*>(0x1), other);
  EXPECT_TRUE(logic_.As<IKWCollectionLogic>());
  EXPECT_TRUE(logic_.As<IKWModuleObject>());
}

TEST_F(RichTextTest, NewNoteTakesTitleSourceAndFolderOfTheDataOverTheDefaults) {
  struct Case {
    const char* what;
    bool chat;
  } cases[] = {{"from a chat", true}, {"without a chat type", false}};
  // The two rounds differ only in the chat type. With it the source is the show name built from
  // chat type 1 and the author 20002; without it the source must be empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> d = Tree();
    d->SetString(ItemKey::strTitle, u"web clip");
    d->SetDWord(ItemKey::dwAuthorUin, 20002);
    d->SetDWord(ItemKey::dwFolderId, 7);
    d->SetDWord(ItemKey::dwCategory, 3);
    if (c.chat) d->SetInt(ItemKey::nChatType, 1);

    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, logic_->FillSourceInfo(ItemType_RichText, d, &item));
    ASSERT_TRUE(item);
    EXPECT_EQ(DWORD(ItemType_RichText), item->GetDWord(ItemKey::dwItemType));
    EXPECT_EQ(u"web clip", item->GetString(ItemKey::strTitle).str());
    CKWStringW source;
    if (c.chat) GetSourceShowName(source, 1, 0, 20002);
    // The fallback text separates an empty source from a missing one: without a chat type the
    // field must still be written, as an empty string.
    EXPECT_EQ(source, item->GetString(ItemKey::strSrc, u"none"));
    EXPECT_EQ(7u, item->GetDWord(ItemKey::dwFolderId));
    EXPECT_EQ(3u, item->GetDWord(ItemKey::dwCategory));
    EXPECT_EQ(30243u, item->GetDWord(ItemKey::dwAppId));
    // A new note has an empty server id and the never-synced time, because it has yet to be
    // uploaded; its status is Uploading from the start.
    EXPECT_EQ(u"", item->GetString(ItemKey::uuidId, u"x").str());
    EXPECT_EQ(ItemRecord::kNeverSynced, item->GetTime64(ItemKey::u64ServerTime));
    EXPECT_EQ(DWORD(ItemStatus_Uploading), ItemRecord::GetStatus(item));
  }
  CKWComPtr<IKWData> none;
  // Without data there is nothing to build from, so the call must fail and leave the output null.
  EXPECT_TRUE(FAILED(logic_->FillSourceInfo(ItemType_RichText, nullptr, &none)));
  EXPECT_FALSE(none);
}

// ---- Plain HTML of a tree ----

TEST_F(RichTextTest, PlainHtmlIsHandedOutAndTheSourceLeftZippedSoThatASecondCallReadsTheSame) {
  // The accented letter and the emoji, which takes two UTF-16 units, would come out changed if the
  // text lost anything while being zipped and unzipped.
  const std::u16string html = u"<p>h\u00e9llo \U0001F600</p>";
  CKWComPtr<IKWData> source = Tree();
  source->SetString(ItemKey::strHtml, html.c_str());
  source->SetBool(ItemKey::bIsZip, false);

  // Round 0 starts from plain text and leaves the source zipped. Round 1 starts from that zipped
  // text and must hand out the same page, so the call can be repeated on one tree.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CKWComPtr<IKWData> out;
    ASSERT_EQ(S_OK, Rich().TakeHtmlContent(source, &out));
    EXPECT_EQ(html, out->GetString(ItemKey::strHtml).str());
    EXPECT_FALSE(out->GetBool(ItemKey::bIsZip, true));
    EXPECT_TRUE(out->GetBool(ItemKey::bIsHtml, false));
    // The flag and the text of the source must change together. Zipped text still marked as plain
    // would be handed out as the page by the next call.
    EXPECT_TRUE(source->GetBool(ItemKey::bIsZip, false));
    CKWStringW unzipped;
    ASSERT_EQ(S_OK, UnzipNoteHtml(source->GetString(ItemKey::strHtml), unzipped));
    EXPECT_EQ(html, unzipped.str());
  }
  CKWComPtr<IKWData> out;
  EXPECT_EQ(E_FAIL, Rich().TakeHtmlContent(nullptr, &out));
}

TEST_F(RichTextTest, BrokenZippedHtmlIsLeftAsItIsAndLogged) {
  // This text decodes as Base64, but its six bytes are no gzip stream, so it is the second
  // decoding step that has to refuse it.
  CKWStringW notGzip;
  const BYTE plain[] = {'h', 'e', 'l', 'l', 'o', '!'};
  Base64Encode(notGzip, plain, sizeof(plain));
  CGZipBuffer odd;
  // Three bytes are one UTF-16 unit and a half, so the stream unzips well and still cannot be a
  // text.
  ASSERT_TRUE(odd.Zip("abc", 3));
  CKWStringW oddBytes;
  Base64Encode(oddBytes, odd.GetData(), static_cast<int>(odd.GetSize()));
  CKWStringW cut;
  ZipNoteHtml(u"<p>a page</p>", cut);
  // Eight Base64 characters are two whole groups, at most six bytes. The rest still decodes, and
  // only the gzip stream inside ends too early.
  cut = cut.Left(cut.GetLength() - 8);

  const struct {
    const char* what;
    CKWStringW text;
  } cases[] = {
      {"not Base64", u"not*base64?"},
      {"Base64 of no gzip", notGzip},
      {"gzip of an odd byte count", oddBytes},
      {"a cut stream", cut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied per case, so the line looked for below must come from this call.
    client().ClearLog();
    CKWComPtr<IKWData> source = Tree();
    source->SetString(ItemKey::strHtml, c.text);
    source->SetBool(ItemKey::bIsZip, true);
    CKWComPtr<IKWData> out;
    EXPECT_EQ(E_FAIL, Rich().TakeHtmlContent(source, &out));
    EXPECT_FALSE(out);
    // The text and its flag both stay, so a failed call does not cost the user the stored content
    // or mark it as plain.
    EXPECT_EQ(c.text, source->GetString(ItemKey::strHtml));
    EXPECT_TRUE(source->GetBool(ItemKey::bIsZip, false));
    EXPECT_TRUE(client().HasLogLine("CLogic4RichText::TakeHtmlContent!"));
  }
  // An empty zipped text is the empty page, not a broken one.
  CKWComPtr<IKWData> empty = Tree();
  empty->SetString(ItemKey::strHtml, u"");
  // Here the zip flag stands over a text of length zero. It succeeds, while text that is present
  // and cannot be unzipped fails.
  empty->SetBool(ItemKey::bIsZip, true);
  CKWComPtr<IKWData> out;
  ASSERT_EQ(S_OK, Rich().TakeHtmlContent(empty, &out));
  EXPECT_EQ(u"", out->GetString(ItemKey::strHtml, u"x").str());
}

// ---- Bound tasks ----

// A small object that posts work to itself, with one member per argument form.
class CTaskTarget : public IKWCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCallback)
  KW_END_INTERFACE_MAP()

  HRESULT Invoke(int, IKWData*) override { return S_OK; }
  // The members only write down that they ran and whether their arguments arrived, so one list
  // answers both questions.
  void Pair(IKWData* data, IKWArray* array) { runs.push_back(data && array ? "pair" : "pair with null"); }
  void IdPair(HRESULT hr, IKWData* data, IKWCallback* callback) {
    runs.push_back(hr == E_FAIL && data && callback ? "id pair" : "id pair wrong");
  }
  void One(IKWData* data) { runs.push_back(data ? "one" : "one with null"); }

  std::vector<std::string> runs;
  // The owner is given the object twice, as its own type and as IKWCallback. Each live task made
  // from it adds one reference to the object, as the counts in the next test show.
  CKWBoundTaskOwner<CTaskTarget> tasks{this, static_cast<IKWCallback*>(this)};
};

TEST_F(RichTextTest, BoundTaskHoldsItsObjectUntilItGoesEvenWhenTheOwnerDiedMeanwhile) {
  CKWObject<CTaskTarget>* raw = nullptr;
  ASSERT_EQ(S_OK, CKWObject<CTaskTarget>::Create(&raw));
  CKWComPtr<IKWCallback> target;
  // Attach takes over the reference that Create returned and adds none. The raw pointer stays
  // usable for as long as target holds the object.
  target.Attach(raw);
  CKWComPtr<IKWData> data = Tree();
  CKWComPtr<IKWArray> array = Array();
  // The count of the data is kept as a starting point, since the tree may have other holders; for
  // the target plain numbers are used.
  const ULONG dataRefs = RefsOf(data);
  const DWORD logged = Util::Misc::GetLoggedTaskCount();

  std::unique_ptr<Relay::Task> pair(MakePtrPairTask(raw->tasks, &CTaskTarget::Pair, data.get(), array.get()));
  // One reference is held by target and one by the task. The data gains one as well, so both
  // outlive the caller's own pointers until the task is gone.
  EXPECT_EQ(2u, RefsOf(target));
  EXPECT_EQ(dataRefs + 1, RefsOf(data));
  pair->Run();
  EXPECT_EQ(std::vector<std::string>{"pair"}, raw->runs);
  // A run is counted in the logged tasks, so tasks made this way are not lost to that statistic.
  EXPECT_EQ(logged + 1, Util::Misc::GetLoggedTaskCount());

  // The owner dies while the task is still around: it no longer runs, and its reference goes
  // with it all the same.
  raw->tasks.Invalidate();
  pair->Run();
  EXPECT_EQ(1u, raw->runs.size());
  // A task made from an invalidated owner can be run and deleted like others but does nothing. The
  // count of 2 is made up of target and the first task.
  std::unique_ptr<Relay::Task> late(MakePtrTask(raw->tasks, &CTaskTarget::One, data.get()));
  EXPECT_EQ(2u, RefsOf(target)) << "a task made after the end holds nothing";
  late->Run();
  EXPECT_EQ(1u, raw->runs.size());
  pair.reset();
  late.reset();
  EXPECT_EQ(1u, RefsOf(target));
  EXPECT_EQ(dataRefs, RefsOf(data));

  // Abandoned, then destroyed: the reference goes once.
  raw->tasks.Revive();
  CKWComPtr<IKWCallback> callback = target;
  std::unique_ptr<Relay::Task> idPair(
      MakeIdPtrPairTask(raw->tasks, &CTaskTarget::IdPair, E_FAIL, data.get(), callback.get()));
  // Ours, the callback's, the task's and its argument's (the same object).
  EXPECT_EQ(4u, RefsOf(target));
  // Clear gives up the task's own hold on the object at once, so the count falls from 4 to 3. The
  // callback argument is kept until the task is deleted, which brings it to 2.
  idPair->Clear();
  EXPECT_EQ(3u, RefsOf(target));
  // Running a cleared task must do nothing. The list compared at the end would show an extra entry
  // if it did.
  idPair->Run();
  idPair.reset();
  EXPECT_EQ(2u, RefsOf(target));
  callback = nullptr;

  // Posted: the UI loop runs it and lets it go.
  PostMainTask(MakeIdPtrPairTask(raw->tasks, &CTaskTarget::IdPair, E_FAIL, data.get(), target.get()));
  PostLogicTask(MakePtrTask(raw->tasks, &CTaskTarget::One, data.get()));
  client().RunLoopsUntilIdle();
  // The first entry is left over from the direct run at the start. The rest is sorted because the
  // two tasks are posted to different loops and may run in either order.
  std::vector<std::string> runs(raw->runs.begin() + 1, raw->runs.end());
  std::sort(runs.begin(), runs.end());
  EXPECT_EQ((std::vector<std::string>{"id pair", "one"}), runs);
  EXPECT_EQ(1u, RefsOf(target));
}

TEST_F(RichTextTest, TaskQueuedBeforeUninitDoesNothingAndGivesBackItsReference) {
  const DWORD lid = Store(SegmentNote(ServerPicture(u"g1", u"http://pic/g1/")));
  CKWComPtr<IKWData> item = Item(lid);
  CKWComPtr<IKWArray> finished = Array();
  // The count before posting is the measure for the whole test: each finished or abandoned task
  // must bring it back to this value.
  const ULONG before = RefsOf(logic_);

  PostMainTask(Rich().MakePtrPairTask(&CLogic4RichText::ApplyDownloadedPictures, item.get(), finished.get()));
  EXPECT_EQ(before + 1, RefsOf(logic_));
  // Uninit comes while the task is queued and before the loops run. The task is still taken from
  // the queue, does nothing, and then gives back the reference it held.
  ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Uninit());
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(RefreshKinds(lid).empty());
  EXPECT_EQ(before, RefsOf(logic_));

  // Started again, the object's tasks run.
  ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Init());
  PostMainTask(Rich().MakePtrPairTask(&CLogic4RichText::ApplyDownloadedPictures, item.get(), finished.get()));
  client().RunLoopsUntilIdle();
  // The list of finished pictures is empty, yet the call refreshes the item with kind 3, so the
  // refresh is proof that the task ran after Init.
  EXPECT_EQ(std::vector<DWORD>{3}, RefreshKinds(lid));
  EXPECT_EQ(before, RefsOf(logic_));
}

// ---- Helpers shared with the group collections ----

TEST_F(RichTextTest, SummaryTitleFallsBackToTheSubtitleAndAnEmptySourceLeavesTheCallersText) {
  CKWComPtr<IKWData> item = Tree();
  const struct {
    const char16_t* title;
    const char16_t* subTitle;
    const char16_t* expected;
  } cases[] = {{u"T", u"S", u"T"}, {u"", u"S", u"S"}, {u"", u"", u""}};
  for (const auto& c : cases) {
    CKWComPtr<IKWData> summary = Tree();
    summary->SetString("title", c.title);
    summary->SetString("sub_title", c.subTitle);
    // Both outputs start with a text. The title is always replaced on success, even by an empty
    // one, as the third case shows, while a source that the item does not have leaves the old
    // text.
    CKWStringW source = u"kept";
    CKWStringW title = u"old";
    ASSERT_EQ(S_OK, GetRichMediaSrcAndTitle(item, summary, source, title));
    EXPECT_EQ(c.expected, title.str());
    EXPECT_EQ(u"kept", source.str());
  }
  CKWStringW source;
  CKWStringW title = u"old";
  // Without a summary the call fails before it writes, so the title keeps its old text.
  EXPECT_EQ(E_FAIL, GetRichMediaSrcAndTitle(item, nullptr, source, title));
  EXPECT_EQ(u"old", title.str());
}

TEST_F(RichTextTest, NoteSummaryCutsATextLongerThan250To249Characters) {
  const struct {
    const char* what;
    std::u16string text;
    // Lengths are in UTF-16 units. In the last case 248 letters, a pair and two more letters make
    // 252, so the text is cut; a cut after 249 would split the pair, so it moves back to 248.
    size_t kept;
  } cases[] = {
      {"250 stay", std::u16string(250, u'x'), 250},
      {"251 keep 249", std::u16string(251, u'x'), 249},
      {"a pair at the cut stays whole", std::u16string(248, u'x') + u"\U0001F600zz", 248},
  };
  CKWComPtr<IKWArray> pics = Array();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKWComPtr<IKWData> d = Tree();
    CKWComPtr<IKWData> content;
    d->GetOrCreateData(ItemKey::Content, &content);
    content->SetString(ItemKey::Text, c.text.c_str());
    d->SetString(ItemKey::strTitle, u"T");
    CKWComPtr<IKWData> summary;
    ASSERT_EQ(S_OK, BuildRichMediaSummary(d, pics, &summary));
    ASSERT_TRUE(summary);
    EXPECT_EQ(c.text.substr(0, c.kept), summary->GetString(ItemKey::strAbstract).str());
    EXPECT_EQ(u"T", summary->GetString(ItemKey::strTitle).str());
    EXPECT_TRUE(summary->GetBool(ItemKey::bShowPic, false));
    // Without a publisher the field is absent, not false. Only a tree with strPublisher gets it,
    // as the end of the test shows.
    EXPECT_FALSE(summary->HasField(ItemKey::bShowPublisher));
    // The pointers are equal, so the summary shares the caller's picture array and does not copy
    // it; later changes to the array show in both.
    EXPECT_EQ(pics.get(), Arr(summary, ItemKey::PicInfos).get());
  }
  CKWComPtr<IKWData> d = Tree();
  d->SetString(ItemKey::strPublisher, u"P");
  CKWComPtr<IKWData> summary;
  // A missing Content is no error: the call returns S_OK with a null summary, so callers must
  // check the pointer too. A missing picture array, in contrast, fails.
  EXPECT_EQ(S_OK, BuildRichMediaSummary(d, pics, &summary));
  EXPECT_FALSE(summary) << "no Content, no summary";
  CKWComPtr<IKWData> content;
  d->GetOrCreateData(ItemKey::Content, &content);
  ASSERT_EQ(S_OK, BuildRichMediaSummary(d, pics, &summary));
  EXPECT_TRUE(summary->GetBool(ItemKey::bShowPublisher, false));
  EXPECT_EQ(E_FAIL, BuildRichMediaSummary(d, nullptr, &summary));
}

TEST_F(RichTextTest, DisplayPackHoldsTheSegmentsAndLeavesOutAPictureThatIsNotThere) {
  CKWComPtr<IKWData> note = SegmentNote(ServerPicture(u"g1", u"http://pic/g1/", u"/tmp/g1.png"));
  CKWComPtr<IKWData> content = Sub(note, ItemKey::Content);
  CKWComPtr<IKWMsgPack> pack;
  ASSERT_EQ(S_OK,
            Rich().MakeUIMessagePack(Arr(content, ItemKey::RichMedias), Arr(content, ItemKey::PicInfos), &pack));
  DWORD count = 0;
  pack->GetElementCount(&count);
  // The note has three segments with the picture in the middle, at index 1.
  ASSERT_EQ(3u, count);
  BYTE type = 0;
  pack->GetElementType(1, &type);
  EXPECT_EQ(KWMsgElement_Pic, type);

  CKWComPtr<IKWMsgPack> without;
  // With an empty picture list the segment for g1 finds no entry and is left out, so two elements
  // remain and the call still succeeds.
  ASSERT_EQ(S_OK, Rich().MakeUIMessagePack(Arr(content, ItemKey::RichMedias), Array(), &without));
  without->GetElementCount(&count);
  EXPECT_EQ(2u, count);
  EXPECT_EQ(E_FAIL, Rich().MakeUIMessagePack(nullptr, Array(), &without));
  // The pointer held the pack of the call before; after the failure it must be null, so no stale
  // pack can be taken for a result.
  EXPECT_FALSE(without);
  EXPECT_TRUE(client().HasLogLine("RichText项:MakeUIMessagePack 参数为空"));
}

// A converter that answers {strHtml} with the element count of the pack it is given.
class CCountingConverter : public IKWRichText2WebFmtConvert, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWRichText2WebFmtConvert)
  KW_END_INTERFACE_MAP()

  HRESULT Convert(IKWData* in, IKWData** out) override {
    CKWComPtr<IKWMsgPack> pack;
    // Without a pack it returns S_OK and leaves the output alone, so success does not promise an
    // answer here.
    if (!in || FAILED(in->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))))
      return S_OK;
    DWORD count = 0;
    pack->GetElementCount(&count);
    CKWComPtr<IKWData> answer = Tree();
    answer->SetString(ItemKey::strHtml, CKWStringW::Formatted(u"<p>%u</p>", count));
    *out = answer.Detach();
    return S_OK;
  }
  // The signature is the one a class entry expects, so the class can be registered through a
  // factory.
  static HRESULT Create(REFIID riid, void** ppv) { return CKWObject<CCountingConverter>::CreateInstance(riid, ppv); }
};

TEST_F(RichTextTest, ConverterIsMadeOnlyWhileAConverterClassIsRegistered) {
  CKWComPtr<IKWRichText2WebFmtConvert> converter;
  // With no class registered the result is 0 and the output stays null. A null output pointer
  // gives 0 as well and must not crash.
  EXPECT_EQ(0, CreateRichText2WebFmtConvert(&converter));
  EXPECT_FALSE(converter);
  EXPECT_EQ(0, CreateRichText2WebFmtConvert(nullptr));

  // The interface id serves as the class id too, so this is the id the converter is registered and
  // looked up under.
  static constexpr CLSID kClass = KW_IID(IKWRichText2WebFmtConvert);
  const KWClassEntry entry{&kClass, "CCountingConverter", &CCountingConverter::Create};
  CKWComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, KWCreateClassFactory(entry, KWClientCounterTag::Counter(), &factory));
  ASSERT_EQ(S_OK, client().Core()->RegisterClassFactory(kClass, factory));
  IKWRichText2WebFmtConvert* second = nullptr;
  EXPECT_EQ(1, CreateRichText2WebFmtConvert(&converter, &second));
  ASSERT_TRUE(converter);
  EXPECT_EQ(converter.get(), second);
  // Two pointers were handed out but only one reference, the one the smart pointer holds. The
  // second pointer is borrowed and must not be released.
  EXPECT_EQ(1u, RefsOf(converter));

  CKWComPtr<IKWMsgPack> pack;
  // The new pack has no elements, so the counting converter has to answer with 0, which proves
  // that the pack reached it.
  Util::Msg::CreateMsgPack(&pack);
  CKWComPtr<IKWData> in = Tree();
  in->SetInterface(ItemKey::iMsgPack, pack);
  CKWComPtr<IKWData> out;
  ASSERT_EQ(S_OK, converter->Convert(in, &out));
  EXPECT_EQ(u"<p>0</p>", out->GetString(ItemKey::strHtml).str());
  // The converter is let go before its class is unregistered, so no object of the class is left
  // when the registration ends.
  converter = nullptr;
  client().Core()->UnregisterClassFactory(kClass);
}

// ---- Preview pictures ----

TEST_F(RichTextTest, PreviewPicturesAreTheCoverInSize140) {
  // The bytes are stored for size 140 only, the size the logic has to ask for.
  server_.PutPictureSize("cover", 140, "tiny picture bytes");
  const std::string url = server_.PictureUrl("cover");
  CKWComPtr<IKWData> note = Note(1);
  CKWComPtr<IKWArray> pics = Array();
  pics->AddData(ServerPicture(u"cover", CKWStringW::FromUtf8(url)));
  Sub(note, ItemKey::Summary)->SetArray(ItemKey::PicInfos, pics);
  const DWORD lid = Store(note);

  ASSERT_EQ(S_OK, logic_->DownloadPreviewPictures(lid));
  // The download list is read before the loop is pumped, so it must be filled by the time the call
  // returns.
  CKWComPtr<IKWArray> toDown = Arr(Item(lid), ItemKey::ToDownFiles);
  ASSERT_TRUE(toDown);
  ASSERT_EQ(1u, toDown->GetCount());
  // Size and address are kept apart: the entry holds 140 and the plain address of the picture,
  // without the size worked into it.
  EXPECT_EQ(140u, At(toDown, 0)->GetDWord(ItemKey::dwSize));
  EXPECT_EQ(url, At(toDown, 0)->GetString(ItemKey::strUrl).ToUtf8());
  // No refresh came before this point, so the first one ends the wait, and it must be of kind 2.
  ASSERT_TRUE(loop_->PumpUntil([&] { return !RefreshKinds(lid).empty(); }));
  EXPECT_EQ(std::vector<DWORD>{2}, RefreshKinds(lid));
}

}  // namespace
