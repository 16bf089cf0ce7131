// What the plug-in editor window tests share: real windows built from the module's skin by the
// real manager, with a real web editor and the real plug-in logic; the page model showing each
// window's page; the module's temporary folders mounted in the test's data folder; and
// recording neighbours (the collection manager, the drafts commit service, the tips manager,
// the report listeners).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "client/pw/PWScript.h"
#include "editor/windows/KWBPRichEditWnd.h"
#include "editor/windows/KWBPRichEditWndMgr.h"
#include "editor/workers/WebRichEditorGC.h"
#include "items/base/KWControlHelpers.h"
#include "testing/client/PWDriver.h"
#include "tests/editor/editor_windows_fixture.h"

namespace bpwndtest {

using namespace editorlogictest;

class BPEditWndTest : public EditorWindowsFixture {
 protected:
  void SetUp() override {
    EditorWindowsFixture::SetUp();
    listeners_ = std::make_unique<KWRecordingListeners>();
    pages_ = client().DataFolder() + "/pages";
    images_ = client().DataFolder() + "/images";
    std::filesystem::create_directories(pages_);
    std::filesystem::create_directories(images_);
    ASSERT_EQ(FS::AddFileSystem(1, CKWStringW::FromUtf8(pages_).c_str(), u"TrovaryTempPath:"), S_OK);
    ASSERT_EQ(FS::AddFileSystem(1, CKWStringW::FromUtf8(images_).c_str(), u"TrovaryTempImagePath:"), S_OK);
    client().SetText(u"Trovary_BPCollection_Title", u"$TITLE$ by $ME$");
    client().SetText(u"Trovary_MPCollection_Title", u"$TITLE$ by $ME$ on a phone");
    client().SetText(u"Trovary_No_Title", u"untitled");
    client().SetText(u"Trovary_Collection_Tips", u"Collection");
    client().SetText(u"Trovary_BPCollection_Prompt", u"save page?");
    client().SetText(u"Trovary_OLCollection_Prompt", u"save document?");
    client().SetText(u"Trovary_NewCollection_Prompt", u"save note?");
    client().SetText(u"Trovary_Collection_Save", u"Save");
    client().SetText(u"Trovary_Collection_NoSave", u"Don't save");
    client().SetText(u"Trovary_Tip", u"Tip");
    client().SetText(u"Trovary_MsgBox_AttuchmnetCollection", u"no attachments");
    client().SetText(u"Trovary_MsgBox_CheckBox", u"Don't show again");
  }
  void TearDown() override {
    pages_model_.clear();
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    client().RunLoopsUntilIdle();
    FS::RemoveFileSystem(u"TrovaryTempPath:");
    FS::RemoveFileSystem(u"TrovaryTempImagePath:");
    listeners_.reset();
    EditorWindowsFixture::TearDown();
  }

  CKWBPRichEditWndMgr& Mgr() { return *CKWBPRichEditWndMgr::GetInstance(); }

  // A file with `text` under a folder of the test; its plain path.
  static std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text = "x") {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // The plug-in's record of a page, as the local service builds it.
  static CKWComPtr<IKWData> PageRecord(const char16_t* title, const CKWStringW& pagePath, DWORD category = 3,
                                       DWORD attachments = 0) {
    CKWComPtr<IKWData> r = NewData();
    r->SetDWord(ItemKey::dwAppId, 9);
    r->SetInt(ItemKey::nFromBrowser, 1);
    r->SetInt(ItemKey::nBPCollectType, 1);
    r->SetDWord(ItemKey::dwContentType, 5);
    r->SetDWord(ItemKey::dwCategory, category);
    r->SetString(ItemKey::strTitle, title);
    r->SetString(ItemKey::strSubTitle, u"sub");
    r->SetString(ItemKey::strPublisher, u"publisher");
    r->SetString(ItemKey::strOriginalUri, u"https://example.org/page");
    r->SetString(ItemKey::strContentHtmlPath, pagePath.c_str());
    r->SetString(ItemKey::strBrief, u"brief");
    r->SetDWord(ItemKey::dwAttachmnetNumber, attachments);
    return r;
  }

  // Opens a window for the record through the manager; its page model shows and reports loaded.
  CKWComPtr<IKWBPRichEditWnd> Open(IKWData* record) {
    const size_t before = Mgr().Count();
    Mgr().OpenEditWnd(record);
    if (Mgr().Count() != before + 1) return nullptr;
    CKWComPtr<IKWBPRichEditWnd> window = Mgr().Window(before);
    PWPageModelPtr page = CPWPageModel::ShowIn(editortest::WebViewOf(EditorOf(window)));
    editortest::ReportPageLoaded(page.get(), client().MainLoop());
    pages_model_.push_back(page);
    return window;
  }
  static CKWComPtr<IPWElement> Element(IKWBPRichEditWnd* window) {
    CKWComPtr<IPWElement> element;
    if (window) window->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&element));
    return element;
  }
  static CKWComPtr<IBaseRichEditor> EditorOf(IKWBPRichEditWnd* window) {
    CKWComPtr<IPWElement> host;
    if (!window || !FindChildElement(Element(window), u"WebRichViewHost", &host))
      return nullptr;
    return host.As<IBaseRichEditor>();
  }
  CPWPageModel* PageOf(size_t index) { return index < pages_model_.size() ? pages_model_[index].get() : nullptr; }
  // The page holds content (or none) and says so.
  static void HasContent(CPWPageModel* page, bool has, const std::u16string& text = u"typed text") {
    page->Document().html = has ? u"<p>" + text + u"</p>" : u"";
    page->Document().text = has ? text : u"";
    page->Document().hasData = has;
    page->CallModule(u"NotifyHasEditContentChange", {PWVariant::Bool(has)});
  }
  static void Exceeds(CPWPageModel* page, int by) { page->CallModule(u"NotifyExceedLimitLenText", {PWVariant::Int(by)}); }
  static bool IsOpen(IKWBPRichEditWnd* window) {
    BOOL closed = TRUE;
    window->IsClosed(&closed);
    return !closed;
  }
  static BOOL CompleteEnabled(IKWBPRichEditWnd* window) {
    CKWComPtr<IPWFrame> button;
    BOOL enabled = FALSE;
    if (FindChildFrame(Element(window), u"CompleteBtn", &button))
      button->IsEnabled(&enabled);
    return enabled;
  }
  static bool Click(IKWBPRichEditWnd* window, const char16_t* button) {
    PWDriver driver(Element(window));
    return driver.Click(button);
  }
  // The one box shown so far: owned by the window, with that caption, text and style.
  static void ExpectOneBox(IKWBPRichEditWnd* window, const std::string& caption, const std::string& text, DWORD style,
                           PWBoxCall* shown = nullptr) {
    const auto boxes = Util::PW::GetBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(U8(boxes[0].caption), caption);
    EXPECT_EQ(U8(boxes[0].text), text);
    EXPECT_EQ(boxes[0].style, style);
    DWORD hwnd = 0;
    window->GetHWND(&hwnd);
    EXPECT_EQ(boxes[0].ownerHwnd, hwnd);
    if (shown) *shown = boxes[0];
  }
  std::vector<std::string> Reports() {
    std::vector<std::string> out;
    for (const auto& e : listeners_->Named("OnReport")) out.push_back(U8(e.Text(0)));
    return out;
  }
  bool Reported(const std::string& id) {
    for (const std::string& r : Reports())
      if (r == id) return true;
    return false;
  }
  // The closed windows go and their logics with them.
  void Settle() {
    pages_model_.clear();
    client().RunLoopsUntilIdle();
  }

  std::unique_ptr<KWRecordingListeners> listeners_;
  std::vector<PWPageModelPtr> pages_model_;
  std::string pages_;
  std::string images_;
};

}  // namespace bpwndtest
