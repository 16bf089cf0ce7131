// The web view's script bridge: registrants announcing names, the page's calls found by name
// (case ignored) then id, with and without answers and typed arguments; the page model's
// answers (right and wrong) and its calls into the module; the hidden background view.
#include <gtest/gtest.h>

#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"
#include "testing/client/PWPageModel.h"

namespace {

// Stands in for a control's script-function registrar: announces its names on a view and
// answers each call with its own name, after recording it.
class NamedFunctions : public IPWWebCallSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWWebCallSink)
  KW_END_INTERFACE_MAP()
  void Register(IPWWebView* view, std::vector<std::u16string> names) {
    names_ = std::move(names);
    ASSERT_EQ(view->AttachCallSink(this, &firstId_), S_OK);
    for (const auto& n : names_) {
      DWORD id = 0;
      ASSERT_EQ(view->ExposeName(this, n.c_str(), &id), S_OK);
    }
  }
  HRESULT OnWebCall(IPWWebView* view, DWORD dispId, const PWVariant* args, DWORD count, PWVariant* result) override {
    const size_t index = dispId - firstId_;
    if (index >= names_.size()) return E_FAIL;
    calls.push_back(names_[index]);
    callers.push_back(view);
    argCounts.push_back(count);
    if (count) firstArgKinds.push_back(args[0].vt);
    if (result) *result = PWVariant::String(names_[index]);
    return S_OK;
  }
  std::vector<std::u16string> calls;
  std::vector<IPWWebView*> callers;
  std::vector<DWORD> argCounts;
  std::vector<uint16_t> firstArgKinds;
  DWORD firstId_ = 0;

 private:
  std::vector<std::u16string> names_;
};

class PWWebViewTest : public KWUiFixture {
 protected:
  CKWComPtr<IPWWebView> NewView() {
    CKWComPtr<IPWWebView> view;
    EXPECT_EQ(Util::PW::CreateObject(KW_IID(IPWWebView), &view), S_OK);
    views_.push_back(view);
    return view;
  }
  CKWComPtr<NamedFunctions> NewFunctions() {
    CKWObject<NamedFunctions>* raw = nullptr;
    CKWObject<NamedFunctions>::Create(&raw);
    CKWComPtr<NamedFunctions> f;
    f.Attach(raw);
    return f;
  }
  void TearDown() override {
    for (auto& v : views_) v.As<IPWFrame>()->Destroy();
    views_.clear();
    KWUiFixture::TearDown();
  }
  std::vector<CKWComPtr<IPWWebView>> views_;
};

TEST_F(PWWebViewTest, TwoRegistrantsOnOneViewEachAnswerTheirOwnNamesWhateverTheCase) {
  CKWComPtr<IPWWebView> view = NewView();
  CKWComPtr<NamedFunctions> editor = NewFunctions(), embed = NewFunctions();
  editor->Register(view, {u"NotifyLoadComplete", u"NotifySaveData"});
  embed->Register(view, {u"NotifyBkgLoadComplete"});
  EXPECT_NE(editor->firstId_, embed->firstId_);
  PWPageModelPtr page = CPWPageModel::ShowIn(view);

  struct Case {
    const char16_t* called;
    NamedFunctions* owner;
    const char16_t* answered;
  } cases[] = {
      {u"NotifyLoadComplete", editor.get(), u"NotifyLoadComplete"},
      {u"notifysavedata", editor.get(), u"NotifySaveData"},
      {u"NOTIFYBKGLOADCOMPLETE", embed.get(), u"NotifyBkgLoadComplete"},
  };
  for (const Case& c : cases) {
    PWVariant answer;
    ASSERT_EQ(page->CallModule(c.called, {PWVariant::String(u"x"), PWVariant::Int(3)}, &answer), S_OK)
        << CKWStringW(c.called).ToUtf8();
    EXPECT_EQ(answer.vt, kPWVtBstr);
    EXPECT_EQ(answer.bstrVal.str(), c.answered);
    ASSERT_FALSE(c.owner->calls.empty());
    EXPECT_EQ(c.owner->calls.back(), c.answered);
    EXPECT_EQ(c.owner->callers.back(), view.get());  // the calling view's identity
    EXPECT_EQ(c.owner->argCounts.back(), 2u);
    EXPECT_EQ(c.owner->firstArgKinds.back(), kPWVtBstr);
  }
  EXPECT_EQ(editor->calls.size(), 2u);
  EXPECT_EQ(embed->calls.size(), 1u);

  DWORD id = 0;
  EXPECT_EQ(view->GetIdOfName(u"NoSuchFunction", &id), kPWDispUnknownName);
  EXPECT_EQ(view->InvokeId(embed->firstId_ + 5, nullptr, 0, nullptr), kPWDispUnknownName);
  // A call that wants no answer reaches the registrant all the same.
  ASSERT_EQ(view->GetIdOfName(u"notifyloadcomplete", &id), S_OK);
  EXPECT_EQ(view->InvokeId(id, nullptr, 0, nullptr), S_OK);
  EXPECT_EQ(editor->calls.size(), 3u);
  // A registrant that leaves takes its names with it.
  EXPECT_EQ(view->DetachCallSink(embed), S_OK);
  EXPECT_EQ(view->GetIdOfName(u"NotifyBkgLoadComplete", &id), kPWDispUnknownName);
}

TEST_F(PWWebViewTest, AHiddenBackgroundViewRunsWithoutAParent) {
  CKWComPtr<IPWFrame> frame;
  ASSERT_EQ(Util::PW::CreateBackgroundWebView(&frame), S_OK);
  CKWComPtr<IPWWebView> view = frame.As<IPWWebView>();
  views_.push_back(view);
  CKWComPtr<IPWFrame> parent;
  EXPECT_EQ(frame->GetParent(&parent), E_FAIL);
  BOOL visible = TRUE;
  frame->IsVisible(&visible);
  EXPECT_FALSE(visible);

  CKWComPtr<NamedFunctions> worker = NewFunctions();
  worker->Register(view, {u"NotifyBkgLoadComplete"});
  PWPageModelPtr page = CPWPageModel::ShowIn(view);
  page->Answer(u"VGetBkgHTMLData", PWVariant::String(u"<p>bkg</p>"));
  // Loading the page makes it report back later, on the UI loop.
  page->ThenCall(u"VLoadBkgHTMLData", u"NotifyBkgLoadComplete", {});
  ASSERT_EQ(view->Navigate(u"file:///skin/Editor/html/editor.html?embed=1"), S_OK);
  PWVariant html = PWVariant::String(u"<p>bkg</p>");
  ASSERT_EQ(view->CallScriptNoReply(u"VLoadBkgHTMLData", &html, 1), S_OK);
  EXPECT_TRUE(worker->calls.empty());
  PWDriver::PumpLoops();
  ASSERT_EQ(worker->calls.size(), 1u);
  EXPECT_EQ(page->PostedResults(), std::vector<HRESULT>{S_OK});

  CKWStringW content;
  ASSERT_EQ(Util::PW::CallScriptForString(view, u"VGetBkgHTMLData", nullptr, 0, &content), S_OK);
  EXPECT_EQ(content.str(), u"<p>bkg</p>");
  ASSERT_EQ(page->Calls().size(), 2u);
  EXPECT_FALSE(page->Calls()[0].wantsReply);
  EXPECT_TRUE(page->Calls()[1].wantsReply);
  EXPECT_EQ(page->Navigations().size(), 1u);
}

TEST_F(PWWebViewTest, APageAnswerThatIsNotAStringReachesTheCallerAsAnError) {
  CKWComPtr<IPWWebView> view = NewView();
  PWPageModelPtr page = CPWPageModel::ShowIn(view);
  page->AnswerWrongly(u"VGetHTMLTitle", kPWAnswerNotAString);
  page->AnswerWrongly(u"VGetHTMLData", kPWAnswerBadJson);
  page->AnswerWrongly(u"VGetHTMLContent", kPWAnswerNotAnArray);
  CKWStringW answer(u"untouched");
  EXPECT_EQ(Util::PW::CallScriptForString(view, u"VGetHTMLTitle", nullptr, 0, &answer), kPWDispTypeMismatch);
  EXPECT_EQ(answer.str(), u"untouched");
  // Wrong JSON still is a string: the reader of the JSON refuses it, not the bridge.
  ASSERT_EQ(Util::PW::CallScriptForString(view, u"VGetHTMLData", nullptr, 0, &answer), S_OK);
  EXPECT_EQ(answer.str(), u"{\"html\": \"<p>");
  ASSERT_EQ(Util::PW::CallScriptForString(view, u"VGetHTMLContent", nullptr, 0, &answer), S_OK);
  EXPECT_EQ(answer.str(), u"{\"imageList\": {}}");
  // A function the page does not know answers nothing, which is no string either.
  EXPECT_EQ(Util::PW::CallScriptForString(view, u"VUnknown", nullptr, 0, &answer), kPWDispTypeMismatch);
  // Without a page the call fails.
  view->SetPage(nullptr);
  EXPECT_EQ(Util::PW::CallScriptForString(view, u"VGetHTMLTitle", nullptr, 0, &answer), E_FAIL);
}

}  // namespace
