// A note open in its independent window, through the real chain: the row's double-click and the
// refresh of the item reach the real drafts manager through the event centre, which has the
// module's own window manager open and reload the real window (its web editor and independent
// logic) from the real store; and a picture pasted into it is uploaded by the UI task queue, its
// background page and the rich-text logic to the loopback server, and shown from its stored copy.
#include <json/json.h>

#include "core/async/KWEventDelegates.h"
#include "core/records/ItemRecord.h"
#include "editor/logics/EditorLogicsClasses.h"
#include "editor/logics/KWEditorLogicDelegates.h"
#include "editor/windows/EditorWindowsClasses.h"
#include "editor/windows/KWRichEditWndMgr.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "testing/module/LogicBaseTestHelpers.h"
#include "tests/editor/drafts/draft_chain_fixture.h"
#include "tests/editor/drafts/drafts_window_support.h"
#include "tests/editor/editor_test_support.h"

namespace {

using namespace draftchain;

constexpr DWORD kWndKey = 0x7171;

class EditWindowDraftsTest : public DraftCommitChainFixture {
 protected:
  EditWindowDraftsTest() { moreClasses_ = {EditorLogicsClasses(), EditorWindowsClasses()}; }
  void SetUp() override {
    DraftCommitChainFixture::SetUp();
    client().SetText(u"Trovary_NewCollection_Title", u"$TITLE$ ($ME$)");
    client().SetText(u"Trovary_No_Title", u"untitled");
    // Made as the module's start makes it, so that the drafts code finds the windows.
    CKWRichEditWndMgr::GetInstance();
    drafts_->SetMainWnd(kWndKey);
    CKWEventCenter::GetInstance()->Subscribe(kWndKey, drafts_.As<IKWEventHandler>().get());
  }
  void TearDown() override {
    windowPage_ = nullptr;
    CKWEventCenter::GetInstance()->RemoveKey(kWndKey);
    DraftCommitChainFixture::TearDown();
  }

  void Fire(DWORD id, DWORD lid) { draftstest::FireWindowEvent(client(), kWndKey, id, lid, nullptr); }
  // The row of the note double-clicked: its window opens, and its page shows and loads.
  void OpenWindowOf(DWORD lid) {
    Fire(kUiRowDoubleClicked, lid);
    CKWComPtr<IKWRichEditWnd> window = CKWRichEditWndMgr::GetInstance()->Find(lid);
    ASSERT_TRUE(window);
    CKWComPtr<IPWElement> host;
    ASSERT_TRUE(FindChildElement(window.As<IPWElement>(), u"WebRichViewHost", &host));
    windowPage_ = CPWPageModel::ShowIn(editortest::WebViewOf(host.As<IBaseRichEditor>()));
    editortest::ReportPageLoaded(windowPage_.get(), client().MainLoop());
  }
  static std::string StoredDraftHtml(DWORD lid) {
    CKWComPtr<IKWData> item;
    CKWComPtr<IKWData> drafts;
    if (FAILED(GetCollectDataCenter()->GetItemData(lid, &item)) || !item ||
        FAILED(item->GetData(ItemKey::Drafts, &drafts)) || !drafts)
      return std::string();
    return drafts->GetString(ItemKey::strHtml).ToUtf8();
  }

  // What the window's page shows: the HTML it was given, or the body of the file it was pointed at.
  std::u16string Shown() const {
    const auto loads = windowPage_->CallsOf(u"VLoadHTMLDataByURL");
    if (windowPage_->CallsOf(u"VLoadHTMLData").size() > 0 || loads.empty()) return windowPage_->Document().html;
    const std::u16string url = loads.back().args[1].bstrVal.str();
    const CKWStringW file = FS::ConvertToPureFile(CKWStringW(url.substr(std::u16string(u"vela://kwfile/").size())).c_str());
    const std::vector<uint8_t> bytes = ReadBytes(file.ToUtf8());
    // The store wraps a page's HTML in a document of its own: what shows is its body.
    const std::string page(bytes.begin(), bytes.end());
    const size_t body = page.find("<body");
    const size_t open = body == std::string::npos ? body : page.find('>', body);
    const size_t close = page.find("</body>");
    if (open == std::string::npos || close == std::string::npos || close < open) return CKWStringW::FromUtf8(page).str();
    return CKWStringW::FromUtf8(page.substr(open + 1, close - open - 1)).str();
  }

  PWPageModelPtr windowPage_;
};

TEST_F(EditWindowDraftsTest, TextTypedInAWindowSurvivesADoubleClickOfItsRowAndARefreshOfItsItem) {
  struct Case {
    const char* name;
    DWORD event;
    DWORD category;
  };
  const Case cases[] = {
      {"the row double-clicked again", kUiRowDoubleClicked, ItemRecord::kCategoryChat},
      {"the item refreshed", kUiItemRequestKind3, ItemRecord::kCategoryChat},
      {"a collected page's row double-clicked again", kUiRowDoubleClicked, ItemRecord::kCategoryZippedNote},
      {"a collected page refreshed", kUiItemRequestKind3, ItemRecord::kCategoryZippedNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD lid = NoteOnServer(u"srv-typed", c.category);
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(lid));
    EXPECT_EQ(Shown(), u"<p>before</p>");
    // The first edit forces a draft of what the page held then; the rest is typed after it.
    windowPage_->Type(u"<p>first</p>", u"first");
    client().RunLoopsUntilIdle();
    ASSERT_EQ(StoredDraftHtml(lid), "<p>first</p>");
    windowPage_->Type(u"<p>first, then more</p>", u"first, then more");
    client().RunLoopsUntilIdle();

    Fire(c.event, lid);
    EXPECT_EQ(CKWRichEditWndMgr::GetInstance()->Count(), 1u);
    EXPECT_EQ(Shown(), u"<p>first, then more</p>") << "in the page";
    EXPECT_EQ(StoredDraftHtml(lid), "<p>first, then more</p>") << "and in the store";
    EXPECT_EQ(Status(lid), DWORD(ItemStatus_DraftSaved));

    windowPage_ = nullptr;
    CKWRichEditWndMgr::GetInstance()->Close(lid);
    client().RunLoopsUntilIdle();
  }
}

// Whether a file was still there when the editors heard of a note's stored pictures.
class CImagesHeard {
 public:
  CImagesHeard() {
    CreateDelegate27(events_, this);
    ConnectHandlerSlot<0>(events_, &CImagesHeard::OnUpdateCollectionImages);
    RegisterListener<ITrovaryEvents>(events_);
  }
  ~CImagesHeard() { UnregisterListener<ITrovaryEvents>(events_); }
  HRESULT OnUpdateCollectionImages(DWORD, IKWArray*) {
    existed.push_back(!watched.empty() && FS::IsFileExist(CKWStringW::FromUtf8(watched)));
    return S_OK;
  }
  std::string watched;
  std::vector<bool> existed;

 private:
  CKWComPtr<CKWDelegate27<CImagesHeard>> events_;
};

TEST_F(EditWindowDraftsTest, APastedPictureIsShownFromItsStoredCopyAfterTheUploadAndOnlyThenDeleted) {
  const DWORD lid = NoteOnServer(u"srv-pic");
  KWCommandReply modified = KWCommandReply::Ok();
  modified.body.mutable_modcollectionmsgrsp_body()->set_modify_time(kModifyTime);
  protocol_.QueueReply(TrovaryCmd::ModCollection, modified);
  // The server takes the picture as new: its bytes are uploaded.
  protocol_.SetScript(TrovaryCmd::FastUploadResource,
                      [this](const KWDecodedCommand& c) { return logictest::AnswerPicturesNew(c, server_); });
  ASSERT_NO_FATAL_FAILURE(OpenWindowOf(lid));

  // The user pastes a picture: the page has it written to a temporary file and shows that file.
  PWVariant written;
  ASSERT_EQ(S_OK, windowPage_->CallModule(u"NotifyHandForeImageSync",
                                          {PWVariant::String(CKWStringW::FromUtf8(R"([{"type":"data","imgType":"png","rawData":")" +
                                                                                  Base64Of(PngBytes(1)) + R"("}])")
                                                                 .str())},
                                          &written));
  Json::Value paths;
  ASSERT_TRUE(KWPageJson::Parse(written.bstrVal.str(), &paths) && paths.isArray() && paths.size() == 1u);
  const std::string pasted = paths[0]["rawData"].asString();
  ASSERT_TRUE(fs::exists(pasted));
  const std::string shownHtml = "<p>before</p><p><img src=\"" + pasted + "\"></p>";
  windowPage_->Document().imagesJson = CKWStringW::FromUtf8(R"([{"rawData":")" + pasted + R"("}])").str();
  windowPage_->Type(CKWStringW::FromUtf8(shownHtml).str(), u"before");
  client().RunLoopsUntilIdle();
  // A minute later the window saves its draft; the client then has every draft synchronised.
  client().Advance(60000);
  client().RunLoopsUntilIdle();
  ASSERT_EQ(Status(lid), DWORD(ItemStatus_DraftSaved));
  ASSERT_EQ(S_OK, drafts_->SyncAllDataNow(FALSE));
  client().Advance(1000);
  client().RunLoopsUntilIdle();

  // The background page lists the picture; its worker copies it on the logic loop, and the page
  // then names the copy.
  ShowBkgPage();
  ASSERT_EQ(1u, page_->CallsOf(u"VLoadBkgHTMLData").size());
  page_->PostCallToModule(u"NotifyBkgHandImages",
                          {PWVariant::String(CKWStringW::FromUtf8(R"([{"id":"i1","type":"file","rawData":")" + pasted +
                                                                  R"(","imgType":"png"}])")
                                                 .str())});
  client().MainLoop().RunUntilIdle();
  client().LogicLoop().RunUntilIdle();
  std::string copy;
  for (const std::string& file : TempImages())
    if (file != pasted) copy = file;
  ASSERT_FALSE(copy.empty()) << "the worker's copy";
  PageFinalHtml("<p>before</p><p><img src=\"" + copy + "\"></p>", R"([{"id":"i1","rawData":")" + copy + R"("}])");
  CImagesHeard heard;
  heard.watched = pasted;
  ASSERT_TRUE(loop_->PumpUntil([&] {
    return Status(lid) == ItemStatus_Synced && CKWAppTaskMgr::GetInstance()->Queue()->IsEmpty();
  }));

  // The window was told to show the stored copy in place of the pasted file, which was still
  // there then and is gone now.
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, GetCollectDataCenter()->GetItemData(lid, &item));
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWArray> pics;
  CKWComPtr<IKWData> pic;
  ASSERT_TRUE(SUCCEEDED(item->GetData(ItemKey::Content, &content)) && content &&
              SUCCEEDED(content->GetArray(ItemKey::PicInfos, &pics)) && pics && pics->GetCount() == 1u &&
              SUCCEEDED(pics->GetData(0, &pic)) && pic);
  const CKWStringW stored = FS::ConvertToPureFile(pic->GetString(ItemKey::PicRealPath));
  EXPECT_TRUE(FS::IsFileExist(stored));
  const auto updates = windowPage_->CallsOf(u"VUpdateHTMLImgTag");
  ASSERT_EQ(1u, updates.size());
  Json::Value tags;
  ASSERT_TRUE(KWPageJson::Parse(updates[0].args[0].bstrVal.str(), &tags) && tags.isArray() && tags.size() == 1u);
  EXPECT_EQ(tags[0]["srcImg"].asString(), pasted);
  EXPECT_EQ(tags[0]["dstImg"].asString(), stored.ToUtf8());
  EXPECT_EQ(heard.existed, std::vector<bool>{true});
  EXPECT_FALSE(fs::exists(pasted));
  EXPECT_EQ(1u, Sent(TrovaryCmd::ModCollection).size());

  windowPage_ = nullptr;
  CKWRichEditWndMgr::GetInstance()->Close(lid);
  client().RunLoopsUntilIdle();
}

}  // namespace
