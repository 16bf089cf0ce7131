// A page the browser plug-in sends to the local HTTP service, end to end: a real HTTP request to
// the collection manager's service, the real window logic, the plug-in editor window with its
// real editor and logic, and, once completed, the real rich-text logic on a real store, the
// drafts manager, the UI task queue with its background page and the loopback server that
// receives the note.
#include "client/basalt/KWFileSystem.h"
#include "core/text/GZipText.h"
#include "core/text/TempFolders.h"
#include "editor/control/EditorControlClasses.h"
#include "editor/logics/EditorLogicsClasses.h"
#include "editor/windows/EditorWindowsClasses.h"
#include "editor/windows/KWBPRichEditWndMgr.h"
#include "items/base/KWControlHelpers.h"
#include "testing/client/LoopbackHttpClient.h"
#include "client/pw/PWScript.h"
#include "testing/client/PWDriver.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/drafts/draft_chain_fixture.h"
#include "window/main/WindowMainClasses.h"

namespace {

using namespace draftchain;

class BPPageEndToEndTest : public DraftCommitChainFixture {
 protected:
  BPPageEndToEndTest() {
    recordWindow_ = false;
    moreClasses_ = {EditorLogicsClasses(), EditorWindowsClasses(), WindowMainClasses()};
  }
  void SetUp() override {
    DraftCommitChainFixture::SetUp();
    client().SetText(u"Trovary_BPCollection_SaveFailed", u"not saved");
  }
  void TearDown() override {
    editorPage_ = nullptr;
    DraftCommitChainFixture::TearDown();
  }
  // The items of the store whose summary has the title.
  static std::vector<CKWComPtr<IKWData>> StoredTitled(const std::string& title) {
    std::vector<CKWComPtr<IKWData>> out;
    for (DWORD lid = 1; lid < 64; ++lid) {
      CKWComPtr<IKWData> item;
      CKWComPtr<IKWData> summary;
      if (FAILED(GetCollectDataCenter()->GetItemData(lid, &item)) || !item ||
          FAILED(item->GetData(ItemKey::Summary, &summary)) || !summary)
        continue;
      if (summary->GetString(ItemKey::strTitle).ToUtf8() == title) out.push_back(item);
    }
    return out;
  }

  // Posts the page as the plug-in does and shows the window it opens in; the page file that
  // window shows.
  void PostPage(CKWComPtr<IKWBPRichEditWnd>& window, CKWStringW& pageFile) {
    DWORD port = 0;
    ASSERT_EQ(S_OK, mgr_->StartHttpServer(&port));
    // "<p>hi</p>" as the plug-in sends it (Base64), from a page with two attachments.
    const std::string page =
        R"({"ReqMsg_body":{"nimbra.AddRichMediaCollectionMsgReq_body":{"comm_info":{"category":3},)"
        R"("summary":{"title":"Collected page","sub_title":"a sub-title","publisher":"Example",)"
        R"("original_uri":"https://example.org/a","content_type":1,"pic_list":[]},)"
        R"("content":{"raw_data":"PHA+aGk8L3A+"}}}})";
    const LoopbackHttpReply reply = LoopbackHttp::Post(static_cast<uint16_t>(port), "/?cmd=20009&AttachMentNumber=2",
                                                       "application/json", page);
    EXPECT_EQ(reply.body, R"({"ret":0})");
    client().RunLoopsUntilIdle();

    CKWBPRichEditWndMgr* windows = CKWBPRichEditWndMgr::GetInstance();
    ASSERT_EQ(windows->Count(), 1u) << "opened through ITrovaryMgr::OpenEditWnd and the window logic";
    window = windows->Window(0);
    CKWComPtr<IPWElement> host;
    ASSERT_TRUE(FindChildElement(window.As<IPWElement>(), u"WebRichViewHost", &host));
    editorPage_ = CPWPageModel::ShowIn(editortest::WebViewOf(host.As<IBaseRichEditor>()));
    editortest::ReportPageLoaded(editorPage_.get(), client().MainLoop());
    const auto loads = editorPage_->CallsOf(u"VLoadHTMLDataByURL");
    ASSERT_EQ(loads.size(), 1u);
    const std::u16string url = loads[0].args[1].bstrVal.str();
    ASSERT_EQ(url.substr(0, kFileUrl.size()), kFileUrl);
    pageFile = CKWStringW(url.substr(kFileUrl.size()));
    EXPECT_TRUE(IsPathInsideFolder(pageFile, kTempAlias)) << "the page file the service wrote, resolved";
    EXPECT_TRUE(FS::IsFileExist(pageFile));
  }
  // The user edits the page and completes it.
  void EditAndComplete(const CKWComPtr<IKWBPRichEditWnd>& window) {
    editorPage_->Document().title = u"Collected page";
    editorPage_->Document().html = u"<p>hi, edited</p>";
    editorPage_->Document().text = u"hi, edited";
    editorPage_->CallModule(u"NotifyHasEditContentChange", {PWVariant::Bool(true)});
    PWDriver driver(CKWComPtr<IPWElement>(window.As<IPWElement>()));
    ASSERT_TRUE(driver.Click(u"CompleteBtn"));
  }

  static inline const std::u16string kFileUrl = u"vela://kwfile/";

  PWPageModelPtr editorPage_;
};

TEST_F(BPPageEndToEndTest, APageFromTheLocalServiceOpensInThePlugInEditorAndCompletedReachesTheServerAsANote) {
  KWCommandReply accepted = KWCommandReply::Ok();
  accepted.body.mutable_addrichmediacollectionmsgrsp_body()->set_cid("srv-page-1");
  accepted.body.mutable_addrichmediacollectionmsgrsp_body()->set_collect_time(1767225700000ull);
  protocol_.QueueReply(TrovaryCmd::AddRichMedia, accepted);
  CKWComPtr<IKWBPRichEditWnd> window;
  CKWStringW pageFile;
  ASSERT_NO_FATAL_FAILURE(PostPage(window, pageFile));
  CKWBPRichEditWndMgr* windows = CKWBPRichEditWndMgr::GetInstance();
  // The page's attachments are not collected, and the window says so.
  client().Advance(CKWBPRichEditWndMgr::kAttachmentPromptDelayMs);
  const auto boxes = Util::PW::GetBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  DWORD hwnd = 0;
  window->GetHWND(&hwnd);
  EXPECT_EQ(boxes[0].ownerHwnd, hwnd);

  ASSERT_NO_FATAL_FAILURE(EditAndComplete(window));
  BOOL closed = FALSE;
  window->IsClosed(&closed);
  EXPECT_TRUE(closed);

  const std::vector<CKWComPtr<IKWData>> stored = StoredTitled("Collected page");
  ASSERT_EQ(stored.size(), 1u) << "stored as a new note";
  const DWORD lid = stored[0]->GetDWord(ItemKey::dwId);
  EXPECT_EQ(stored[0]->GetDWord(ItemKey::dwCategory), 3u);

  client().Advance(1000);
  client().RunLoopsUntilIdle();
  ShowBkgPage();
  // A collected page's draft is kept in the store's page file, and processed from there.
  const auto bkgLoads = page_->CallsOf(u"VLoadBkgHTMLDataByURL");
  ASSERT_EQ(1u, bkgLoads.size());
  const std::u16string bkgUrl = bkgLoads[0].args[0].bstrVal.str();
  ASSERT_EQ(bkgUrl.substr(0, kFileUrl.size()), kFileUrl);
  const CKWStringW storedFile = FS::ConvertToPureFile(CKWStringW(bkgUrl.substr(kFileUrl.size())).c_str());
  const std::vector<uint8_t> storedBytes = ReadBytes(storedFile.ToUtf8());
  EXPECT_NE(std::string(storedBytes.begin(), storedBytes.end()).find("<p>hi, edited</p>"), std::string::npos);
  PageFinalHtml("<p>hi, edited</p>", "[]");
  PageHandsImages("[]");
  ASSERT_TRUE(loop_->PumpUntil([&] {
    return Status(lid) == ItemStatus_Synced && CKWAppTaskMgr::GetInstance()->Queue()->IsEmpty();
  }));

  const std::vector<KWDecodedCommand> adds = Sent(TrovaryCmd::AddRichMedia);
  ASSERT_EQ(1u, adds.size());
  const nimbra::AddRichMediaCollectionMsgReq_body& body =
      adds[0].body.reqmsg_body().addrichmediacollectionmsgreq_body();
  EXPECT_EQ("Collected page", body.summary().title());
  EXPECT_EQ("a sub-title", body.summary().sub_title());
  EXPECT_EQ("Example", body.summary().publisher());
  EXPECT_EQ("https://example.org/a", body.summary().original_uri());
  // A collected page goes out packed, as the store keeps it.
  const std::string& raw = body.content().raw_data();
  CKWComPtr<IKWBuffer> unpacked;
  ASSERT_EQ(S_OK, GUnzipToBuffer(reinterpret_cast<const BYTE*>(raw.data()), raw.size(), &unpacked));
  EXPECT_EQ("<p>hi, edited</p>",
            std::string(reinterpret_cast<const char*>(unpacked->GetData()), unpacked->GetSize()));
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, GetCollectDataCenter()->GetItemData(lid, &item));
  EXPECT_EQ(item->GetString(ItemKey::uuidId).ToUtf8(), "srv-page-1");

  // The window and its logic go; the page file goes with them.
  editorPage_ = nullptr;
  window = nullptr;
  client().RunLoopsUntilIdle();
  EXPECT_EQ(windows->Count(), 0u);
  EXPECT_FALSE(FS::IsFileExist(pageFile));
}

// A collection manager that cannot take the note (here: without a logic for notes) leaves the
// completed page in its window and its page file on disk, and the user is told.
class BPPageNotTakenEndToEndTest : public BPPageEndToEndTest {
 protected:
  BPPageNotTakenEndToEndTest() { richTextLogic_ = false; }
};

TEST_F(BPPageNotTakenEndToEndTest, ACompletedPageTheManagerDoesNotTakeStaysInItsWindowAndOnDisk) {
  CKWComPtr<IKWBPRichEditWnd> window;
  CKWStringW pageFile;
  ASSERT_NO_FATAL_FAILURE(PostPage(window, pageFile));
  client().Advance(CKWBPRichEditWndMgr::kAttachmentPromptDelayMs);
  Util::PW::ResetScript();

  ASSERT_NO_FATAL_FAILURE(EditAndComplete(window));
  BOOL closed = TRUE;
  window->IsClosed(&closed);
  EXPECT_FALSE(closed) << "the window keeps the page";
  EXPECT_EQ(editorPage_->Document().html, u"<p>hi, edited</p>");
  const auto boxes = Util::PW::GetBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(CKWStringW(boxes[0].text.c_str()).ToUtf8(), "not saved");
  EXPECT_TRUE(StoredTitled("Collected page").empty());
  client().Advance(1000);
  client().RunLoopsUntilIdle();
  EXPECT_TRUE(FS::IsFileExist(pageFile));
  EXPECT_EQ(CKWBPRichEditWndMgr::GetInstance()->Count(), 1u);
  EXPECT_TRUE(Sent(TrovaryCmd::AddRichMedia).empty());

  // The user gives up on the page: emptied, the window closes without asking.
  editorPage_->CallModule(u"NotifyHasEditContentChange", {PWVariant::Bool(false)});
  window->Close(0);
  window->IsClosed(&closed);
  EXPECT_TRUE(closed);
  editorPage_ = nullptr;
  window = nullptr;
  client().RunLoopsUntilIdle();
  EXPECT_EQ(CKWBPRichEditWndMgr::GetInstance()->Count(), 0u);
}

}  // namespace
