// What the editor control tests share: the editor classes on the core, a window holding an
// editor made by its id, the page model showing its page, a recording editor logic bound to it,
// and a recording listener of the editor events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "editor/control/EditorControlClasses.h"
#include "items/views/ItemsViewsClasses.h"
#include "public/IKWRichEditor.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWPageModel.h"
#include "testing/module/ModuleClassesOnCore.h"

namespace editortest {

inline std::string U8(const std::u16string& s) { return CKWStringW(s).ToUtf8(); }

// The editor logic: records what the control asks of it; SaveLocal answers S_OK.
class CRecEditorLogic : public IKWRichEditorLogic, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWRichEditorLogic)
  KW_END_INTERFACE_MAP()
  HRESULT HandleLocalImgByUserSel(PWVariant* r) override { return Answer("HandleLocalImgByUserSel", r); }
  HRESULT HandleScreenSnap(PWVariant* r) override { return Answer("HandleScreenSnap", r); }
  HRESULT OnRequireUndo(PWVariant* r) override { return Answer("OnRequireUndo", r); }
  HRESULT OnRequireFontFormat(PWVariant* r) override { return Answer("OnRequireFontFormat", r); }
  HRESULT OpenUrl(const char16_t* url) override { return Note("OpenUrl(" + U8(url) + ")"); }
  // Paths are joined with a bar, so /a.png and /b.png are recorded as
  // HandleDropImages(/a.png|/b.png). The reply is whatever the test put in dropAnswer beforehand,
  // and a null json skips it.
  HRESULT HandleDropImages(const std::vector<CKWStringW>& paths, CKWStringW* json) override {
    std::string line = "HandleDropImages(";
    for (size_t i = 0; i < paths.size(); ++i) line += (i ? "|" : "") + paths[i].ToUtf8();
    if (json) *json = dropAnswer;
    return Note(line + ")");
  }
  // The reply is the same one-picture array whatever the argument holds; out must point to a
  // string, as it is written unconditionally.
  HRESULT HandForeImageSync(const PWVariant& a, CKWStringW* out) override {
    *out = CKWStringW(u"[{\"rawData\":\"/tmp/a.png\"}]");
    return Note("HandForeImageSync(" + a.bstrVal.ToUtf8() + ")");
  }
  // The comma operator drops the S_OK from Note and returns clickAnswer, so a test can have the
  // click refused and still find it recorded.
  HRESULT OnClickEditArea() override { return Note("OnClickEditArea"), clickAnswer; }
  HRESULT OnDbClickImage(const char16_t* path, const PWVariant&) override { return Note("OnDbClickImage(" + U8(path) + ")"); }
  // Images are recorded by number only: title t, text x, html <p>x</p> and two images give
  // SaveLocal(t|x|<p>x</p>|2).
  HRESULT SaveLocal(const char16_t* title, const char16_t* text, const char16_t* html, const Json::Value& images) override {
    Note("SaveLocal(" + U8(title) + "|" + U8(text) + "|" + U8(html) + "|" + std::to_string(images.size()) + ")");
    return S_OK;
  }
  HRESULT OnHtmlContentLoadDone() override { return Note("OnHtmlContentLoadDone"); }
  // Not recorded, so asking for the id does not disturb an exact comparison of calls.
  HRESULT GetItemId(DWORD* id) override {
    *id = 42;
    return S_OK;
  }
  // What the control never asks of its logic.
  HRESULT AttachOuter(IUnknown*) override { return E_NOTIMPL; }
  // These stubs record nothing and leave their out parameters untouched.
  HRESULT GetOuter(IUnknown**) override { return E_NOTIMPL; }
  HRESULT SetEntity(IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetEntity(IUnknown**) override { return E_NOTIMPL; }
  HRESULT SetItem(DWORD, const char16_t*) override { return E_NOTIMPL; }
  HRESULT GetItemCid(CKWStringW*) override { return E_NOTIMPL; }
  HRESULT LoadData(IKWData*) override { return E_NOTIMPL; }
  HRESULT HandEditData() override { return E_NOTIMPL; }
  HRESULT UpdateHTMLImgTag(IKWArray*) override { return E_NOTIMPL; }
  HRESULT MakeCommitData(const char16_t*, const char16_t*, const char16_t*, IKWArray*, IKWData**) override {
    return E_NOTIMPL;
  }
  HRESULT MakeCommitDataFromJson(const char16_t*, const char16_t*, const char16_t*, const Json::Value&,
                                 IKWData**) override {
    return E_NOTIMPL;
  }
  HRESULT GetCommitData(IKWData**, BOOL) override { return E_NOTIMPL; }
  HRESULT HandDataDone(IKWData*, const Json::Value&) override { return E_NOTIMPL; }
  HRESULT ReportCommit(BOOL) override { return E_NOTIMPL; }

  std::vector<std::string> calls;
  HRESULT clickAnswer = S_OK;
  CKWStringW dropAnswer;

 private:
  HRESULT Note(const std::string& call) {
    calls.push_back(call);
    return S_OK;
  }
  // The record holds the bare name without parentheses, unlike the calls that carry arguments. The
  // fixed reply lets a test check that the logic's answer travels back to the caller.
  HRESULT Answer(const std::string& call, PWVariant* r) {
    if (r) *r = PWVariant::String(u"answered");
    return Note(call);
  }
};

// The editor events as a listener hears them, with the editor it was given.
class CRecEditorEvents : public IKWRichEditorEvents, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWRichEditorEvents)
  KW_END_INTERFACE_MAP()
  struct Heard {
    std::string name;
    // A plain pointer that holds no reference: good for comparing identity, and to be dereferenced
    // only while the editor lives.
    IBaseRichEditor* editor;
    // Carries the event's second argument: the first-edit flag, the length number or the
    // has-change flag.
    int value;
  };
  HRESULT OnStartEditContent(IBaseRichEditor* e, BOOL first) override { return Hear("OnStartEditContent", e, first); }
  HRESULT OnExceedLimitLenText(IBaseRichEditor* e, int n) override { return Hear("OnExceedLimitLenText", e, n); }
  HRESULT OnHasEditContentChange(IBaseRichEditor* e, BOOL has) override { return Hear("OnHasEditContentChange", e, has); }
  // PageLoadedQuietly does not empty this list, so events heard during the load stay in it.
  std::vector<Heard> heard;

 private:
  HRESULT Hear(const char* name, IBaseRichEditor* e, int v) {
    heard.push_back({name, e, v});
    return S_OK;
  }
};

// The web view an editor shows its page in; null without one.
inline CKWComPtr<IPWWebView> WebViewOf(IBaseRichEditor* editor) {
  CKWComPtr<IPWElement> web;
  if (editor) editor->GetWebView(&web);
  // web is still null when there was no editor or the editor gave no element, so it is tested
  // before As is called on it.
  return web ? web.As<IPWWebView>() : nullptr;
}

// The page's calls so far, each "function(arg|arg)".
inline std::vector<std::string> CallLines(const CPWPageModel& page) {
  std::vector<std::string> out;
  for (const auto& c : page.Calls()) {
    // A call f with arguments a and b becomes f(a|b), and one without arguments f().
    std::string line = U8(c.function) + "(";
    for (size_t i = 0; i < c.args.size(); ++i) line += (i ? "|" : "") + c.args[i].bstrVal.ToUtf8();
    out.push_back(line + ")");
  }
  return out;
}

// The page reports loaded, posted as its script would; the loop runs it.
inline void ReportPageLoaded(CPWPageModel* page, Relay::ManualMessageLoop& loop) {
  page->PostCallToModule(u"NotifyLoadComplete", {});
  loop.RunUntilIdle();
}

// Returns the concrete object type rather than an interface, so tests can reach recorder fields
// such as calls and heard.
template <class T>
CKWComPtr<CKWObject<T>> MakeObject() {
  CKWObject<T>* raw = nullptr;
  CKWObject<T>::Create(&raw);
  CKWComPtr<CKWObject<T>> p;
  p.Attach(raw);
  return p;
}

// Holds one editor at a time: a second Make replaces editor_ and page_, and TearDown destroys only
// the editor held last.
class EditorFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(),
                                                     std::vector<KWClassTable>{ItemsViewsClasses(), EditorControlClasses()});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->Show();
    window_->SetSize(640, 480);
    events_ = MakeObject<CRecEditorEvents>();
    client().Core()->RegisterExtension(KW_IID(IKWRichEditorEvents), GUID_NULL, 0,
                                       static_cast<IKWRichEditorEvents*>(events_.get()));
    logic_ = MakeObject<CRecEditorLogic>();
  }
  void TearDown() override {
    // Unregistered before the editor is destroyed, with the same interface pointer it was
    // registered with, so events raised during teardown are not recorded.
    client().Core()->UnregisterExtension(KW_IID(IKWRichEditorEvents), static_cast<IKWRichEditorEvents*>(events_.get()));
    page_ = nullptr;
    // Null when the test never called Make or creation failed.
    if (editor_) editor_->Destroy();
    editor_.Release();
    if (window_) window_->Destroy();
    window_.Release();
    // Released only after the editor that was given this logic is gone.
    logic_ = nullptr;
    events_ = nullptr;
    // The class tables go last, after the fixture has let go of the objects made from them.
    classes_.reset();
    KWUiFixture::TearDown();
  }

  // An editor made by the id of `iid` in the window, sized, its logic bound and its page shown
  // by the model (the page has not reported loaded yet).
  template <class I>
  CKWComPtr<I> Make() {
    CKWComPtr<I> editor;
    // EXPECT is used because ASSERT cannot return from a function with a result; the null check
    // below ends the failed case instead.
    EXPECT_EQ(Util::PW::CreateObject(KW_IID(I), &editor), S_OK);
    if (!editor) return editor;
    window_->AddChild(editor);
    EXPECT_EQ(editor->OnCreate(nullptr, nullptr), S_OK);
    editor->SetSize(300, 200);
    // Bound before the page reports loaded, so whatever the load asks of the logic is recorded
    // too.
    editor->SetLogic(static_cast<IKWRichEditorLogic*>(logic_.get()));
    // Must be set before the next line, since View reads editor_.
    editor_ = CKWComPtr<IBaseRichEditor>(editor.get());
    page_ = CPWPageModel::ShowIn(View());
    return editor;
  }
  CKWComPtr<IPWWebView> View() { return WebViewOf(editor_); }
  void PageLoaded() { ReportPageLoaded(page_.get(), client().MainLoop()); }
  // Loaded, and what the load itself called forgotten.
  void PageLoadedQuietly() {
    PageLoaded();
    // Cleared after the loop has gone idle, so work the load posted to it is forgotten as well.
    page_->ClearCalls();
    logic_->calls.clear();
  }
  std::vector<std::string> Called() { return CallLines(*page_); }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IBaseRichEditor> editor_;
  PWPageModelPtr page_;
  CKWComPtr<CKWObject<CRecEditorLogic>> logic_;
  CKWComPtr<CKWObject<CRecEditorEvents>> events_;
};

}  // namespace editortest
