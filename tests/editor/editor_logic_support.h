// What the editor logic tests share: the editor, logic and window-base classes on the core, a
// window holding a real editor made by its id with a real logic made by its id bound to it (the
// view's logic, the logic's entity), the page model showing the editor's page, and recording
// neighbours: the collection manager, the drafts commit service, the tips manager and the
// listeners of the reports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWCoreServices.h"
#include "core/records/ItemRecord.h"
#include "editor/control/EditorControlClasses.h"
#include "editor/logics/EditorLogicsClasses.h"
#include "editor/workers/EditorWorkersClasses.h"
#include "items/viewfactories/KWViewHolders.h"
#include "items/views/ItemsViewsClasses.h"
#include "public/IKWEditorViews.h"
#include "public/IKWRichEditor.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWPageModel.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingDraftsCommitService.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTipsMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/editor/editor_test_support.h"
#include "window/base/WindowBaseClasses.h"

namespace editorlogictest {

inline std::string U8(const std::u16string& s) { return CKWStringW(s).ToUtf8(); }

inline CKWComPtr<IKWData> NewData() {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  return data;
}

// A note: {dwId, uuidId, dwContentType 2, dwCategory, strTitle, Content {strHtml}}.
inline CKWComPtr<IKWData> Note(DWORD lid, const char16_t* title, const char16_t* html, DWORD category = 2) {
  CKWComPtr<IKWData> item = NewData();
  item->SetDWord(ItemKey::dwId, lid);
  item->SetString(ItemKey::uuidId, u"cid-1");
  item->SetDWord(ItemKey::dwContentType, 2);
  item->SetDWord(ItemKey::dwCategory, category);
  item->SetString(ItemKey::strTitle, title);
  CKWComPtr<IKWData> content;
  item->GetOrCreateData(ItemKey::Content, &content);
  content->SetString(ItemKey::strHtml, html);
  content->SetBool(ItemKey::bIsZip, false);
  return item;
}

// A draft {strTitle, strHtml, strText, dwCommitFrm, bNeedHandHTML}.
inline CKWComPtr<IKWData> Draft(const char16_t* title, const char16_t* html, DWORD commitFrm = 0,
                                bool needHand = false) {
  CKWComPtr<IKWData> draft = NewData();
  draft->SetString(ItemKey::strTitle, title);
  draft->SetString(ItemKey::strHtml, html);
  draft->SetString(ItemKey::strText, u"");
  draft->SetBool(ItemKey::bIsZip, false);
  draft->SetDWord(ItemKey::dwCommitFrm, commitFrm);
  draft->SetBool(ItemKey::bNeedHandHTML, needHand);
  return draft;
}

class EditorLogicFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(
        client().Core(),
        std::vector<KWClassTable>{ItemsViewsClasses(), EditorControlClasses(), EditorLogicsClasses(), EditorWorkersClasses(), WindowBaseClasses()});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->Show();
    window_->SetSize(640, 480);
    tips_.Install();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetReadStore(false);
    drafts_ = std::make_unique<RecordingDraftsCommitService>();
    listeners_ = std::make_unique<KWRecordingListeners>();
  }
  void TearDown() override {
    page_ = nullptr;
    logic_.Release();
    if (editor_) editor_->Destroy();
    editor_.Release();
    if (window_) window_->Destroy();
    window_.Release();
    listeners_.reset();
    drafts_.reset();
    mgr_.reset();
    tips_.Clear();
    classes_.reset();
    KWUiFixture::TearDown();
  }

  // An editor made by the id of `EditorI` in the window, with the logic made by the id of
  // `LogicI` bound to it both ways; the page is shown by the model, not yet loaded.
  template <class EditorI, class LogicI>
  void Make() {
    CKWComPtr<EditorI> editor;
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(EditorI), &editor), S_OK);
    window_->AddChild(editor);
    ASSERT_EQ(editor->OnCreate(nullptr, nullptr), S_OK);
    editor->SetSize(300, 200);
    editor_ = CKWComPtr<IBaseRichEditor>(editor.get());
    CKWComPtr<LogicI> logic;
    ASSERT_TRUE(CoreCreateObject(KW_IID(LogicI), &logic));
    logic_ = CKWComPtr<IKWRichEditorLogic>(logic.get());
    editor->SetLogic(logic_);
    logic_->SetEntity(editor_);
    page_ = CPWPageModel::ShowIn(View());
  }
  CKWComPtr<IPWWebView> View() { return editortest::WebViewOf(editor_); }
  // The content pane's shared embedded editor made for `item`, with its logic; the page is shown
  // by the model, not yet loaded.
  void TakeEmbeddedEditor(IKWData* item) {
    CKWComPtr<IKWCollectionView> view;
    ASSERT_EQ(S_OK, CKWEmbedViewHolder::GetInstance()->Get(window_.get(), item, &view));
    ASSERT_TRUE(view);
    editor_ = view.As<IBaseRichEditor>();
    CKWComPtr<IUnknown> logic;
    view->GetLogic(&logic);
    logic_ = logic.As<IKWRichEditorLogic>();
    ASSERT_TRUE(editor_ && logic_);
    page_ = CPWPageModel::ShowIn(View());
  }
  // The page reports loaded; what the load called is forgotten.
  void PageLoaded() {
    editortest::ReportPageLoaded(page_.get(), client().MainLoop());
    page_->ClearCalls();
  }
  // The page has shown the content it was given.
  void ContentShown() { page_->CallModule(u"NotifyHtmlContentLoadDone", {}); }
  // Loaded, the item shown and its content reported shown.
  void Show(IKWData* item) {
    PageLoaded();
    ASSERT_EQ(logic_->LoadData(item), S_OK);
    ContentShown();
    page_->ClearCalls();
  }
  // The user types; the page tells the module.
  void Type(const std::u16string& html, const std::u16string& text) {
    page_->Type(html, text);
    client().MainLoop().RunUntilIdle();
  }
  std::vector<std::string> PageCalls(const std::u16string& function) {
    std::vector<std::string> out;
    for (const auto& c : page_->CallsOf(function)) {
      std::string line;
      for (size_t i = 0; i < c.args.size(); ++i) line += (i ? "|" : "") + c.args[i].bstrVal.ToUtf8();
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> Reports() {
    std::vector<std::string> out;
    for (const auto& e : listeners_->Named("OnReport")) out.push_back(U8(e.Text(0)));
    return out;
  }
  DWORD ShownId() {
    DWORD lid = 0;
    logic_->GetItemId(&lid);
    return lid;
  }
  BOOL NeedHand() {
    BOOL need = FALSE;
    editor_->IsNeedHandHTML(&need);
    return need;
  }
  BOOL Edited() {
    BOOL edited = FALSE;
    editor_->IsContentEdited(&edited);
    return edited;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IBaseRichEditor> editor_;
  CKWComPtr<IKWRichEditorLogic> logic_;
  PWPageModelPtr page_;
  RecordingTipsMgr tips_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<RecordingDraftsCommitService> drafts_;
  std::unique_ptr<KWRecordingListeners> listeners_;
};

}  // namespace editorlogictest
