// Notes collected from the client and drafts stored from the editor: the note built on the logic
// loop (pictures copied into the store, HTML from the converter), stored, uploaded and sent with
// the pictures' server addresses; what is left of the client's pictures; the answers of the
// callbacks; and an upload that waits for the capacity.
#include <string>
#include <vector>

#include "core/async/KWLoops.h"
#include "tests/logic/logic4richtext_flow_fixture.h"

namespace {

using namespace richtexttest;

// In the message text this character stands before a face's name, as in "\x14/smile". The first
// test expects the converter's HTML to show the mark and the name together as "[face 14]", with
// the code written in hex.
constexpr char16_t kFaceMark = u'\x14';

// Client data of a chat: the title and source fields and a Content subtree.
CKWComPtr<IKWData> ChatData(IKWData* content, DWORD category = ItemRecord::kCategoryChat) {
  // The category is a parameter because it decides the form in which HTML is kept:
  // ContentTypeFollowsTheFormOfTheNote passes 3 to get a zipped page and 1 to get a plain one.
  CKWComPtr<IKWData> d = Tree();
  d->SetInt(ItemKey::nChatType, 1);
  d->SetDWord(ItemKey::dwAuthorUin, 20002);
  d->SetDWord(ItemKey::dwChatFrameId, 20002);
  d->SetDWord(ItemKey::dwCategory, category);
  d->SetString(ItemKey::strTitle, u"chat note");
  d->SetData(ItemKey::Content, content);
  return d;
}

// A segmented content: the text as one segment (when not empty), then one segment per picture.
CKWComPtr<IKWData> SegmentContent(const std::u16string& text, const std::vector<std::string>& pictures) {
  // The two arrays depend on each other: a picture segment holds a number, the place of its
  // picture in PicInfos. Text "a" with two pictures gives three segments (text, 0, 1) and two
  // PicInfos entries, so a segment's own place is not its picture's place once there is text.
  CKWComPtr<IKWData> content = Tree();
  CKWComPtr<IKWArray> segments = Array();
  CKWComPtr<IKWArray> pics = Array();
  // An empty text must add no segment at all, so that the "pictures only" cases are built from
  // picture segments alone and can be told from a note with text.
  if (!text.empty()) {
    CKWComPtr<IKWData> segment;
    segments->AddNewData(&segment);
    segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Text);
    CKWComPtr<IKWData> words;
    segment->GetOrCreateData(ItemKey::Content, &words);
    words->SetString(ItemKey::strContent, text.c_str());
    // The flag is set for whatever text is given, with or without a face mark in it, so a test
    // that reads IsHasFace from a built note is reading what the data claimed.
    words->SetDWord(ItemKey::IsHasFace, 1);
  }
  for (size_t i = 0; i < pictures.size(); ++i) {
    CKWComPtr<IKWData> segment;
    segments->AddNewData(&segment);
    segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Pic);
    // Content has two shapes under the same key: a subtree for a text segment, a plain index for a
    // picture segment. A reader has to look at RichMediaType first.
    segment->SetDWord(ItemKey::Content, static_cast<DWORD>(i));
    CKWComPtr<IKWData> pic = Tree();
    pic->SetString(ItemKey::PicName, CKWStringW::FromUtf8(pictures[i]));
    pics->AddData(pic);
  }
  content->SetString(ItemKey::Text, text.c_str());
  content->SetDWord(ItemKey::IsHasFace, text.empty() ? 0 : 1);
  content->SetArray(ItemKey::RichMedias, segments);
  content->SetArray(ItemKey::PicInfos, pics);
  return content;
}

CKWComPtr<IKWData> HtmlContent(const std::u16string& html, const std::vector<std::string>& pictures) {
  // The pictures are listed beside the page and not inserted into it. A test that wants paths in
  // the page rewritten has to write the same paths into the HTML itself.
  CKWComPtr<IKWData> content = Tree();
  CKWComPtr<IKWArray> pics = Array();
  for (const std::string& path : pictures) {
    CKWComPtr<IKWData> pic = Tree();
    pic->SetString(ItemKey::PicName, CKWStringW::FromUtf8(path));
    pics->AddData(pic);
  }
  content->SetBool(ItemKey::bIsHtml, true);
  content->SetString(ItemKey::strHtml, html.c_str());
  content->SetArray(ItemKey::PicInfos, pics);
  return content;
}

// Widens a UTF-8 path so that it can be joined into a UTF-16 page when an expected HTML string is
// put together.
std::u16string U(const std::string& s) { return CKWStringW::FromUtf8(s).str(); }

class RichTextCollectTest : public RichTextFlowTest {
 protected:
  // The note HandData builds from the data; asserts that it built one.
  CKWComPtr<IKWData> Build(IKWData* data) {
    // Calls HandData directly, so no loop has to run and the note is not stored. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value; after a failure the
    // caller may therefore get a null note.
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, logic_->HandData(data, &item));
    EXPECT_TRUE(item);
    return item;
  }
  // The stored picture paths of a note's content, plain.
  static std::vector<std::string> PicFiles(IKWData* item) {
    std::vector<std::string> out;
    CKWComPtr<IKWArray> pics = Arr(Sub(item, ItemKey::Content), ItemKey::PicInfos);
    // A content without PicInfos gives an empty list instead of a crash, so callers check the size
    // before they index. Plain turns the stored form of a path into one that ReadFile and a
    // comparison with an ordinary path can use.
    for (size_t i = 0; pics && i < pics->GetCount(); ++i)
      out.push_back(Plain(At(pics, i)->GetString(ItemKey::PicRealPath)));
    return out;
  }
};

TEST_F(RichTextCollectTest, ChatTextWithFaceAndPictureIsStoredUploadedRewrittenAndSentAsAddRichMedia) {
  client().SetText(u"FACE_TOOL_TIP0", u"smile");
  RegisterConverter();
  // The server's answers are set up before the collect starts, since the single pump further down
  // runs storing, picture upload and the add request in one go.
  AnswerCapacity(TRUE);
  ServerTakesEveryPicture();
  AcceptNextAdd("srv-note");
  const std::string chatPicture = FileIn("chat.png", "chat picture bytes");
  const std::u16string text = std::u16string(u"hi ") + kFaceMark + u"/smile";
  CKWComPtr<IKWData> data = ChatData(SegmentContent(text, {chatPicture}));
  KWCallbackProbe probe;
  // The call count belongs to the class and not to an object made here, so the test compares with
  // the value at the start and does not assume zero.
  const int conversions = CRecordingConverter::Calls();

  ASSERT_EQ(S_OK, logic_->CollectFromClient(data, probe.callback));
  // The note is built on the logic loop, and stored only back on the UI thread.
  EXPECT_EQ(1u, client().LogicLoop().PendingCount());
  EXPECT_EQ(conversions, CRecordingConverter::Calls());
  // Runs just the building step. The converter has been called by then, yet nothing is stored and
  // the callback is silent, because that part is left to the loop pumped below.
  ASSERT_TRUE(client().LogicLoop().RunOne());
  EXPECT_EQ(conversions + 1, CRecordingConverter::Calls());
  EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
  EXPECT_TRUE(probe.Calls().empty());

  // Both conditions are needed. The add command is recorded when it is sent, but the status, the
  // server id and the dropped working copy depend on its reply, so the wait goes on until no
  // request is running.
  ASSERT_TRUE(
      loop_->PumpUntil([&] { return !Sent(TrovaryCmd::AddRichMedia).empty() && Rich().RunningRequestCount() == 0; }));
  ASSERT_EQ(1u, probe.Calls().size());
  // A stored note is answered with -2 and its local id in the data; the tests further down expect
  // -3 for data that makes no note.
  EXPECT_EQ(-2, probe.Calls()[0].code);
  const DWORD lid = probe.Calls()[0].data->GetDWord(ItemKey::dwId);
  ASSERT_NE(0u, lid);
  EXPECT_EQ(1u, mgr_->Count("NotifyItemAdded"));

  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(DWORD(ItemType_RichText), item->GetDWord(ItemKey::dwItemType));
  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwContentType));
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
  EXPECT_EQ(u"srv-note", item->GetString(ItemKey::uuidId).str());
  const std::vector<std::string> files = PicFiles(item);
  ASSERT_EQ(1u, files.size());
  // The note must point to a copy in the store and not to the chat's file, or its picture would be
  // lost as soon as the chat removed its own.
  EXPECT_NE(chatPicture, files[0]);
  EXPECT_EQ("chat picture bytes", ReadFile(files[0]));
  // The chat keeps its own picture.
  EXPECT_EQ("chat picture bytes", ReadFile(chatPicture));
  // RelatedFiles must hold the path in exactly the form PicRealPath has, so the two are compared
  // raw here and not through Plain.
  EXPECT_EQ(
      std::vector<std::u16string>{
          At(Arr(Sub(item, ItemKey::Content), ItemKey::PicInfos), 0)->GetString(ItemKey::PicRealPath).str()},
      Strings(Arr(item, ItemKey::RelatedFiles)));
  CKWComPtr<IKWData> summary = Sub(item, ItemKey::Summary);
  EXPECT_EQ(text, summary->GetString(ItemKey::strAbstract).str());
  EXPECT_EQ(1u, summary->GetDWord(ItemKey::IsHasFace));

  // The page the note keeps names the stored file; the request names the server's picture.
  CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
  // The face mark and the name after it have become one "[face 14]", while the summary above still
  // holds the raw text with the mark.
  const std::u16string local = u"<div>hi [face 14]<img src=\"" + U(files[0]) + u"\"></div>";
  EXPECT_EQ(local, content->GetString(ItemKey::strHtml).str());
  EXPECT_FALSE(content->HasField(ItemKey::strHtmlClone)) << "the accepted add drops the working copy";
  const std::vector<KWDecodedCommand> adds = Sent(TrovaryCmd::AddRichMedia);
  ASSERT_EQ(1u, adds.size());
  const nimbra::AddRichMediaCollectionMsgReq_body& body =
      adds[0].body.reqmsg_body().addrichmediacollectionmsgreq_body();
  // Two forms of the picture's address go out: the page has it with "0" appended, the summary's
  // uri has it bare. Mixing them up would break one of these two checks.
  EXPECT_EQ("<div>hi [face 14]<img src=\"" + PictureUrl("srvpic-1") + "0\"></div>", body.content().raw_data());
  ASSERT_EQ(1, body.summary().pic_list().item_size());
  EXPECT_EQ("srvpic-1", body.summary().pic_list().item(0).pic_id());
  EXPECT_EQ(PictureUrl("srvpic-1"), body.summary().pic_list().item(0).uri());
  EXPECT_EQ(1u, body.summary().content_type());
  EXPECT_EQ("chat note", body.summary().title());
  EXPECT_EQ(20002u, body.comm_info().author().num_id());
  EXPECT_EQ(1u, Reports(kAddOk));
}

TEST_F(RichTextCollectTest, ChatTextWithPictureGoesOutAsTheHtmlOfTheModulesConverter) {
  client().SetText(u"Trovary_HTMLFont_Style", u"Sans");
  // This test uses the module's own converter where the one above uses a recording one, so it pins
  // the real markup: "a<b" must arrive escaped as "a&lt;b", the font name comes from the text set
  // above, and the picture's address replaces the local path inside single quotes.
  RegisterModuleConverter();
  AnswerCapacity(TRUE);
  ServerTakesEveryPicture();
  AcceptNextAdd("srv-note");
  const std::string chatPicture = FileIn("chat.png", "chat picture bytes");
  KWCallbackProbe probe;
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ChatData(SegmentContent(u"a<b", {chatPicture})), probe.callback));
  ASSERT_TRUE(
      loop_->PumpUntil([&] { return !Sent(TrovaryCmd::AddRichMedia).empty() && Rich().RunningRequestCount() == 0; }));
  const std::vector<KWDecodedCommand> adds = Sent(TrovaryCmd::AddRichMedia);
  ASSERT_EQ(1u, adds.size());
  const nimbra::AddRichMediaCollectionMsgReq_body& body =
      adds[0].body.reqmsg_body().addrichmediacollectionmsgreq_body();
  EXPECT_EQ("<span><font face='Sans' size='2'>a&lt;b</font></span><img src='" + PictureUrl("srvpic-1") + "0'></img>",
            body.content().raw_data());
  EXPECT_EQ(1u, body.summary().content_type()) << "HTML, not segments";
  EXPECT_FALSE(body.content().has_rich_media());
}

TEST_F(RichTextCollectTest, CollectThatBuildsNothingIsAnsweredDroppedAndStoresNothing) {
  KWCallbackProbe probe;
  // Null data is still accepted with S_OK. The refusal comes through the callback once the loops
  // have run, so a caller cannot learn it from the return value.
  ASSERT_EQ(S_OK, logic_->CollectFromClient(nullptr, probe.callback));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(std::vector<int>{-3}, probe.Codes());
  EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
  EXPECT_TRUE(client().HasLogLine("RichText项添加:HandData使用参数为空"));
  // Without a callback the drop is silent.
  ASSERT_EQ(S_OK, logic_->CollectFromClient(nullptr, nullptr));
  client().RunLoopsUntilIdle();
  EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
}

TEST_F(RichTextCollectTest, CollectQueuedBeforeUninitIsNeverBuilt) {
  KWCallbackProbe probe;
  ASSERT_EQ(S_OK, logic_->CollectFromClient(ChatData(SegmentContent(u"words", {})), probe.callback));
  // Uninit comes between queueing and running, so the task is still waiting on its loop. It must
  // then do nothing, not even answer -3, which is why the probe is expected to be empty and not to
  // hold a drop.
  logic_.As<IKWModuleObject>()->Uninit();
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(probe.Calls().empty());
  EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
  // Brings the module back to its initialised state, so that the fixture takes down the same kind
  // of object it set up.
  logic_.As<IKWModuleObject>()->Init();
}

TEST_F(RichTextCollectTest, ContentTypeFollowsTheFormOfTheNote) {
  const std::string picture = FileIn("p.png", "p bytes");
  // The expected types: 0 for segments with text, 1 for plain HTML, 2 for zipped HTML, 3 for
  // segments that are pictures only. A converter turns the same pictures from 3 into 1, because
  // the note then holds HTML.
  const struct {
    const char* what;
    bool converter;
    bool html;
    const char16_t* text;
    DWORD category;
    DWORD contentType;
    bool zipped;
  } cases[] = {
      {"pictures only, no converter", false, false, u"", 1, 3, false},
      {"pictures only, converted", true, false, u"", 1, 1, false},
      {"text, no converter", false, false, u"some text", 1, 0, false},
      {"HTML of category 1", false, true, u"", 1, 1, false},
      {"HTML of category 3", false, true, u"", 3, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.converter) RegisterConverter();
    CKWComPtr<IKWData> content = c.html ? HtmlContent(u"<p>page</p>", {}) : SegmentContent(c.text, {picture});
    CKWComPtr<IKWData> item = Build(ChatData(content, c.category));
    // The default of 99 makes a missing field fail; with a default of 0 it would pass for
    // segmented text.
    EXPECT_EQ(c.contentType, item->GetDWord(ItemKey::dwContentType, 99));
    CKWComPtr<IKWData> built = Sub(item, ItemKey::Content);
    EXPECT_EQ(c.html || c.converter, built->GetBool(ItemKey::bIsHtml, false));
    EXPECT_EQ(c.zipped, built->GetBool(ItemKey::bIsZip, false));
    if (c.html) {
      // The working copy stays plain even when strHtml is zipped, so the category 3 case finds
      // "<p>page</p>" directly in strHtmlClone but has to unzip strHtml to see it.
      EXPECT_EQ(u"<p>page</p>", built->GetString(ItemKey::strHtmlClone).str());
      EXPECT_EQ(u"<p>page</p>",
                c.zipped ? Unzipped(built->GetString(ItemKey::strHtml)) : built->GetString(ItemKey::strHtml).str());
    }
    // A segmented note keeps its segments and its display pack; a converted one has neither.
    EXPECT_EQ(!c.html && !c.converter, built->HasField(ItemKey::RichMedias));
    EXPECT_EQ(!c.html && !c.converter, built->HasField(ItemKey::iMsgPack));
    EXPECT_EQ(ItemRecord::kNeverSynced, item->GetTime64(ItemKey::u64ServerTime));
    EXPECT_EQ(DWORD(ItemStatus_Uploading), ItemRecord::GetStatus(item));
    // The converter has to go before the next round. If it stayed, "text, no converter" would be
    // built as HTML and give type 1 where 0 is expected.
    UnregisterConverter();
  }
}

TEST_F(RichTextCollectTest, PictureTheStoreCannotTakeIsLeftOutAndItsSegmentGoesWithIt) {
  const std::string first = FileIn("first.png", "first bytes");
  const std::string last = FileIn("last.png", "last bytes");
  // The middle path was not written to disk, so its copy fails. The segments go in as text, 0, 1,
  // 2 and must come out as text, 0, 1: the last picture moves from place 2 to place 1, and a
  // segment that kept its old number would point past the end of PicInfos.
  CKWComPtr<IKWData> item =
      Build(ChatData(SegmentContent(u"three pictures", {first, client().PathIn("missing.png"), last})));

  std::vector<std::string> files = PicFiles(item);
  ASSERT_EQ(2u, files.size());
  EXPECT_EQ("first bytes", ReadFile(files[0]));
  EXPECT_EQ("last bytes", ReadFile(files[1]));
  EXPECT_EQ(2u, Arr(item, ItemKey::RelatedFiles)->GetCount());
  EXPECT_EQ(2u, Arr(Sub(item, ItemKey::Summary), ItemKey::PicInfos)->GetCount());
  // Text, then the two stored pictures by their new places.
  CKWComPtr<IKWArray> segments = Arr(Sub(item, ItemKey::Content), ItemKey::RichMedias);
  ASSERT_EQ(3u, segments->GetCount());
  EXPECT_EQ(DWORD(RichMediaType_Text), At(segments, 0)->GetDWord(ItemKey::RichMediaType));
  EXPECT_EQ(0u, At(segments, 1)->GetDWord(ItemKey::Content));
  EXPECT_EQ(1u, At(segments, 2)->GetDWord(ItemKey::Content));
  EXPECT_TRUE(client().HasLogLine("HandEntryPic2UIPicData"));
}

TEST_F(RichTextCollectTest, HtmlNoteNamesTheStoredCopiesAndOnlyCopiedClientFilesAreDeleted) {
  // The order of the cases matters. The second one deletes the store's picture directory and does
  // not put it back, so a case that needs a working store has to come before it.
  const struct {
    const char* what;
    bool storeTakesPictures;
  } cases[] = {{"the store takes the picture", true}, {"the store cannot take it", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew in each round, since the first round ends with this file deleted.
    const std::string picture = FileIn("web.png", "web picture");
    if (!c.storeTakesPictures) {
      ASSERT_TRUE(FS::DeleteDirectory(FS::ConvertToPureFile(u"TrovaryImagePath:")));
    }
    // The page names the picture twice, which shows that each occurrence is rewritten and not just
    // the first.
    const std::u16string page = u"<img src=\"" + U(picture) + u"\"> and again <img src=\"" + U(picture) + u"\">";
    CKWComPtr<IKWData> item = Build(ChatData(HtmlContent(page, {picture})));
    const std::vector<std::string> files = PicFiles(item);
    CKWComPtr<IKWData> content = Sub(item, ItemKey::Content);
    if (c.storeTakesPictures) {
      ASSERT_EQ(1u, files.size());
      const std::u16string stored = U(files[0]);
      EXPECT_EQ(u"<img src=\"" + stored + u"\"> and again <img src=\"" + stored + u"\">",
                content->GetString(ItemKey::strHtmlClone).str());
      EXPECT_EQ("web picture", ReadFile(files[0]));
      // This differs from segmented chat data, where the source picture is kept. Here the source
      // goes once the copy exists and the page names that copy; when copying fails, both the file
      // and the page must stay as they were.
      EXPECT_FALSE(Exists(picture));
    } else {
      EXPECT_TRUE(files.empty());
      EXPECT_EQ(page, content->GetString(ItemKey::strHtmlClone).str());
      EXPECT_EQ("web picture", ReadFile(picture)) << "the page still names it";
    }
  }
}

TEST_F(RichTextCollectTest, DraftIsStoredAsALocalNoteAndBothCallbacksHearItsId) {
  KWCallbackProbe manager;
  KWCallbackProbe caller;
  CKWComPtr<IKWData> d = Tree();
  d->SetString(ItemKey::strTitle, u"draft title");
  d->SetString(ItemKey::strPublisher, u"Publisher");
  d->SetInt(ItemKey::nChatType, 1);
  // The second callback travels inside the data under this key, beside the one passed as an
  // argument. Both must be answered with the same code and the same id.
  d->SetInterface("infCB", manager.callback);
  CKWComPtr<IKWData> drafts;
  d->GetOrCreateData(ItemKey::Drafts, &drafts);
  drafts->SetString(ItemKey::strHtml, u"<p>draft</p>");
  drafts->SetString(ItemKey::strText, u"draft");

  ASSERT_EQ(S_OK, logic_->OnDraftsHandled(d, caller.callback));
  // No loop has been run by this point: a draft is stored and answered inside the call itself,
  // unlike a collect from the client.
  ASSERT_EQ(std::vector<int>{-2}, manager.Codes());
  const DWORD lid = manager.Calls()[0].data->GetDWord(ItemKey::dwId);
  ASSERT_NE(0u, lid);
  ASSERT_EQ(std::vector<int>{-2}, caller.Codes());
  EXPECT_EQ(lid, caller.Calls()[0].data->GetDWord(ItemKey::dwId));
  CKWComPtr<IKWData> answered = Sub(caller.Calls()[0].data, ItemKey::Drafts);
  ASSERT_TRUE(answered);
  // The answer carries the new id inside the drafts as well, under originalUIAndTransData. It is
  // added to a tree other than the one passed in, as the check on the caller's drafts shows.
  EXPECT_EQ(lid, Sub(answered, ItemKey::originalUIAndTransData)->GetDWord(ItemKey::dwId));
  EXPECT_EQ(1u, mgr_->Count("NotifyItemAdded"));
  EXPECT_FALSE(drafts->HasField(ItemKey::originalUIAndTransData)) << "the drafts manager's tree is its own";

  CKWComPtr<IKWData> item = Item(lid);
  EXPECT_EQ(1u, item->GetDWord(ItemKey::dwContentType));
  EXPECT_EQ(u"draft title", Sub(item, ItemKey::Summary)->GetString(ItemKey::strTitle).str());
  EXPECT_TRUE(Sub(item, ItemKey::Summary)->GetBool(ItemKey::bShowPublisher, false));
  EXPECT_EQ(u"<p>draft</p>", Sub(item, ItemKey::Drafts)->GetString(ItemKey::strHtml).str());
  // The row itself says draft.
  store_->FlushDataCenter();
  // Pending writes are flushed first and the cache is dropped after that, so Status has to read
  // the row from the database and cannot be satisfied by the note still in memory.
  store_->ClearCache(FALSE);
  EXPECT_EQ(DWORD(ItemStatus_DraftSaved), Status(lid));
  // A saved draft stays local: storing it must not start an upload.
  EXPECT_TRUE(protocol_.Commands().empty());
}

TEST_F(RichTextCollectTest, DraftDataThatMakesNoNoteIsAnsweredDropped) {
  KWCallbackProbe caller;
  // As with a good draft, the answer is there when the call returns, so no loop is run before the
  // probe is checked.
  ASSERT_EQ(S_OK, logic_->OnDraftsHandled(nullptr, caller.callback));
  EXPECT_EQ(std::vector<int>{-3}, caller.Codes());
  EXPECT_EQ(0u, mgr_->Count("NotifyItemAdded"));
  EXPECT_TRUE(client().HasLogLine("RichText项添加:HandDraftsData使用参数为空"));
}

TEST_F(RichTextCollectTest, ReUploadWithoutRoomAsksForTheCapacityAndUploadsOnlyOnceThereIsRoom) {
  CKWComPtr<IKWData> note = HtmlNote(u"<p>no pictures</p>");
  // Starts from a failed upload, so that the Uploading status seen right after ReUpload must come
  // from that call.
  ItemRecord::SetStatus(note, ItemStatus_UploadFailed);
  const DWORD lid = Store(note);
  AnswerCapacity(FALSE);

  ASSERT_EQ(S_OK, logic_->ReUpload(lid));
  EXPECT_EQ(DWORD(ItemStatus_Uploading), Status(lid));
  ASSERT_TRUE(PumpUntilCommands(1));
  EXPECT_EQ(std::vector<DWORD>{TrovaryCmd::GetCollectorUserInfo}, CommandsSent());
  // Still no room once the capacity is in.
  EXPECT_EQ(DWORD(ItemStatus_StorageFull), Status(lid));
  // Two refreshes of kind 1 match the two status changes the user has to see, first to Uploading
  // and then to StorageFull.
  EXPECT_EQ((std::vector<DWORD>{1, 1}), RefreshKinds(lid));

  AnswerCapacity(TRUE);
  AcceptNextAdd("srv-later");
  ASSERT_EQ(S_OK, logic_->ReUpload(lid));
  // The commands are counted from the start of the test, so 2 means one more than before. The list
  // that follows shows that the second attempt goes straight to the add and does not ask for the
  // capacity again.
  ASSERT_TRUE(PumpUntilCommands(2));
  EXPECT_EQ((std::vector<DWORD>{TrovaryCmd::GetCollectorUserInfo, TrovaryCmd::AddRichMedia}), CommandsSent());
  EXPECT_EQ(DWORD(ItemStatus_Synced), Status(lid));
}

}  // namespace
