// A note open in its independent window keeps what was typed into it when the collection window
// asks for the window again: the row's double-click and the refresh of the item reach the real
// drafts manager through the event centre, which has the module's own window manager reload the
// real window (its web editor and independent logic) from the real store.
#include "core/records/ItemRecord.h"
#include "editor/logics/EditorLogicsClasses.h"
#include "editor/windows/EditorWindowsClasses.h"
#include "editor/windows/KWRichEditWndMgr.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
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

  PWPageModelPtr windowPage_;
};

TEST_F(EditWindowDraftsTest, TextTypedInAWindowSurvivesADoubleClickOfItsRowAndARefreshOfItsItem) {
  struct Case {
    const char* name;
    DWORD event;
  };
  const Case cases[] = {
      {"the row double-clicked again", kUiRowDoubleClicked},
      {"the item refreshed", kUiItemRequestKind3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD lid = NoteOnServer(u"srv-typed");
    ASSERT_NO_FATAL_FAILURE(OpenWindowOf(lid));
    EXPECT_EQ(windowPage_->Document().html, u"<p>before</p>");
    // The first edit forces a draft of what the page held then; the rest is typed after it.
    windowPage_->Type(u"<p>first</p>", u"first");
    client().RunLoopsUntilIdle();
    ASSERT_EQ(StoredDraftHtml(lid), "<p>first</p>");
    windowPage_->Type(u"<p>first, then more</p>", u"first, then more");
    client().RunLoopsUntilIdle();

    Fire(c.event, lid);
    EXPECT_EQ(CKWRichEditWndMgr::GetInstance()->Count(), 1u);
    EXPECT_EQ(windowPage_->Document().html, u"<p>first, then more</p>") << "in the page";
    EXPECT_EQ(StoredDraftHtml(lid), "<p>first, then more</p>") << "and in the store";
    EXPECT_EQ(Status(lid), DWORD(ItemStatus_DraftSaved));

    windowPage_ = nullptr;
    CKWRichEditWndMgr::GetInstance()->Close(lid);
    client().RunLoopsUntilIdle();
  }
}

}  // namespace
