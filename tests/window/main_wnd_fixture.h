// A window logic over the real logic base, as the personal and group windows wrap it: it builds
// the test collection window frame and shows the welcome page with three named icons. Beside it
// a list logic that records what the window asks of it, and a handler that records the window's
// UI events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "items/base/IKWEventHandler.h"
#include "items/base/KWEventCenter.h"
#include "tests/window/status_bar_fixture.h"
#include "window/base/KWMainWndLogicForwarder.h"
#include "window/statusbar/IKWStatusBar.h"

// Runs the real window logic base between test doubles and records what passes between them. Show
// calls ShowWnd; when the base asks for a window through CreateWnd, the build callback makes the
// frame and stores it in the fixture's window_. Only then is there a handle, which Show uses to
// subscribe the event recorder. The list double logs row operations as text and keeps the filter
// values it is given.
class CTestWndLogic : public CKWMainWndLogicForwarder, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWMainWndLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWCollectMainWndLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CreateWnd(IKWData*, IPWFrame** root) override {
    // Counted before the frame is made, so failed attempts count too. Without a build callback, or
    // if it gives null, the caller gets E_FAIL and *root is left alone.
    ++builds;
    CKWComPtr<IPWFrame> made = build ? build() : nullptr;
    if (!made) return E_FAIL;
    *root = made.Detach();
    return S_OK;
  }
  HRESULT ShowWelcome(BOOL show) override {
    welcomes.push_back(show);
    return ShowWelcomePage(show, u"welcome.png", u"category.png", u"noresult.png");
  }
  HRESULT OnCloseWnd(DWORD v) override {
    ++closes;
    return CKWMainWndLogicForwarder::OnCloseWnd(v);
  }

  std::function<CKWComPtr<IPWFrame>()> build;
  int builds = 0;
  int closes = 0;
  std::vector<BOOL> welcomes;
};

// The list logic's double: it keeps the filter it is told and records the row operations.
class CFakeListLogic : public IKWListViewLogic, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWListViewLogic)
    KW_INTERFACE_ENTRY(IKWBaseListViewLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT AttachOuter(IUnknown*) override { return S_OK; }
  // The double answers itself as its own outer object, with a reference that the caller must
  // release.
  HRESULT GetOuter(IUnknown** out) override {
    *out = static_cast<IKWListViewLogic*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT Attach(IPWFrame*, IKWData*) override { return S_OK; }
  HRESULT GetEntity(IPWFrame**) override { return E_FAIL; }
  // The list reports itself empty: the call succeeds, the flag becomes FALSE and the id is left
  // unwritten, so a caller must test the flag first.
  HRESULT GetFirstId(DWORD*, BOOL* has) override { return Empty(has); }
  HRESULT GetLastId(DWORD*, BOOL* has) override { return Empty(has); }
  HRESULT Clear() override { return Record("Clear", 0); }
  HRESULT AddItem(DWORD id, IKWData*) override { return Record("AddItem", id); }
  HRESULT RemoveItem(DWORD id) override { return Record("RemoveItem", id); }
  // The number recorded for a batch is its size, not an id: three items give "AddItems 3", and a
  // null array gives "AddItems 0".
  HRESULT AddItems(IKWArray* items) override { return Record("AddItems", items ? items->GetCount() : 0); }
  // The array is ignored and 0 recorded, so the entry shows that a removal was asked for but not
  // how large it was.
  HRESULT RemoveItems(IKWArray*) override { return Record("RemoveItems", 0); }
  HRESULT ReplaceItem(DWORD, DWORD id, IKWData*) override { return Record("ReplaceItem", id); }
  HRESULT UpdateItem(DWORD id, IKWData*) override { return Record("UpdateItem", id); }
  HRESULT RefreshItemStatus(DWORD id) override { return Record("RefreshItemStatus", id); }
  HRESULT ContainsItem(DWORD, BOOL* contains) override { return Empty(contains); }
  HRESULT SelectItem(DWORD id) override { return Record("SelectItem", id); }
  HRESULT SelectPrevItem(DWORD, DWORD*) override { return E_FAIL; }
  HRESULT SelectNextItem(DWORD, DWORD*) override { return E_FAIL; }
  HRESULT ResetLoadState() override { return S_OK; }
  HRESULT SetDataProvider(IKWDataProvider*) override { return S_OK; }
  HRESULT GetDataProvider(IKWDataProvider**) override { return E_FAIL; }
  HRESULT SetKeyword(const char16_t* k) override {
    // A null keyword is kept as an empty one, so GetKeyword can't tell the two apart.
    keyword = k ? k : u"";
    return S_OK;
  }
  HRESULT GetKeyword(CKWStringW* k) override {
    *k = CKWStringW(keyword);
    return S_OK;
  }
  HRESULT SetFolderId(DWORD f) override {
    folder = f;
    return S_OK;
  }
  HRESULT GetFolderId(DWORD* f) override {
    *f = folder;
    return S_OK;
  }
  HRESULT SetCategory(DWORD c) override {
    category = c;
    return S_OK;
  }
  HRESULT GetCategory(DWORD* c) override {
    *c = category;
    return S_OK;
  }
  HRESULT OnItemsAdded(IKWData*) override { return E_NOTIMPL; }
  HRESULT OnItemsRemoved(DWORD) override { return E_NOTIMPL; }
  HRESULT GetItemData(DWORD, IKWData**) override { return E_NOTIMPL; }
  HRESULT GetItemsData(IKWArray*, IKWArray**) override { return E_NOTIMPL; }
  HRESULT OnFilterNotify(DWORD, IKWData*) override { return E_NOTIMPL; }

  std::vector<std::string> Calls() const { return calls; }

  std::u16string keyword;
  // Starts with all bits set, so a test can tell SetFolderId(0) from no call at all; category
  // starts at 0 and can't show that difference.
  DWORD folder = 0xFFFFFFFF;
  DWORD category = 0;
  std::vector<std::string> calls;

 private:
  HRESULT Record(const char* op, size_t id) {
    // Entries keep the order of the calls and read like "RemoveItem 12".
    calls.push_back(std::string(op) + " " + std::to_string(id));
    return S_OK;
  }
  static HRESULT Empty(BOOL* flag) {
    if (flag) *flag = FALSE;
    return S_OK;
  }
};

// Records the window's UI events: id, p2 and p3.
class CUiEventRecorder : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData*) override {
    // Fields are joined by single spaces, so id 5 with p2 7 and a null p3 gives "5 7 ", with the
    // trailing space kept.
    events.push_back(std::to_string(eventId) + " " + std::to_string(p2) + " " + KWToUtf8(p3 ? p3 : u""));
    return S_OK;
  }
  std::vector<std::string> events;
};

// Puts the test logic, the list double and the recorder on top of the status bar fixture. SetUp
// shows nothing: window_, and with it Hwnd, Driver and the strip helpers, is of use only after
// Show.
class MainWndFixture : public StatusBarFixture {
 protected:
  void SetUp() override {
    StatusBarFixture::SetUp();
    CKWObject<CTestWndLogic>* raw = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CTestWndLogic>::Create(&raw));
    wnd_.Attach(raw);
    // The callback captures the fixture and refills window_ at each build, so it must not be
    // called once the fixture is gone.
    wnd_->build = [this] {
      window_ = BuildFrame();
      return window_.As<IPWFrame>();
    };
    CKWObject<CFakeListLogic>* list = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CFakeListLogic>::Create(&list));
    list_.Attach(list);
    CKWObject<CUiEventRecorder>* recorder = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CUiEventRecorder>::Create(&recorder));
    recorder_.Attach(recorder);
  }
  void TearDown() override {
    // The frame is destroyed while the fixture still holds its logic. The event center is reset
    // after that, so that subscriptions don't last into the next test.
    if (window_) window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    wnd_ = nullptr;
    list_ = nullptr;
    recorder_ = nullptr;
    CKWEventCenter::Reset();
    StatusBarFixture::TearDown();
  }

  // Shows the window and subscribes the recorder to its UI events; the answer of ShowWnd.
  HRESULT Show(BOOL* created = nullptr) {
    BOOL made = FALSE;
    HRESULT hr = wnd_->ShowWnd(nullptr, &made);
    // Only a call that made the window subscribes, so showing an open window again doesn't add the
    // recorder twice. Events fired inside ShowWnd come too early to be recorded.
    if (made) CKWEventCenter::GetInstance()->Subscribe(Hwnd(), recorder_.get());
    if (created) *created = made;
    return hr;
  }
  DWORD Hwnd() const {
    DWORD hwnd = 0;
    if (window_) window_.As<IPWFrame>()->GetHWND(&hwnd);
    return hwnd;
  }
  PWDriver Driver() const { return PWDriver(window_.As<IPWElement>()); }
  BOOL Shown() {
    // 2 is neither TRUE nor FALSE, so a call that doesn't write its answer shows up when the test
    // compares it. Open does the same.
    BOOL shown = 2;
    wnd_->IsShown(&shown);
    return shown;
  }
  BOOL Open() {
    BOOL open = 2;
    wnd_->IsOpen(&open);
    return open;
  }
  // The kinds of the strip's controls, and which one is visible.
  CKWComPtr<IPWFrame> Strip() const { return StripOf(window_); }
  std::vector<std::u16string> StripNames() const {
    std::vector<std::u16string> names;
    CKWComPtr<IPWFrame> strip = Strip();
    DWORD count = 0;
    if (strip) strip->GetChildCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IPWFrame> child;
      strip->GetChild(i, &child);
      names.push_back(NoticeName(child));
    }
    return names;
  }
  std::u16string ShownNotice() const {
    CKWComPtr<IPWFrame> strip = Strip();
    DWORD count = 0;
    if (strip) strip->GetChildCount(&count);
    std::u16string shown;
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IPWFrame> child;
      strip->GetChild(i, &child);
      BOOL hidden = TRUE;
      child->IsHidden(&hidden);
      // Names are joined without a separator, so two visible controls read like "downloadmusic"
      // and don't match a test that expects one. With no strip, or all of them hidden, the answer
      // is empty.
      if (!hidden) shown += NoticeName(child);
    }
    return shown;
  }
  static std::u16string NoticeName(IPWFrame* control) {
    CKWComPtr<IPWFrame> c(control);
    // The specific controls are asked for before the plain static, so one that also answers
    // IPWStatic is still named by its own kind.
    if (c.As<IKWFileDownLoadStatusCtrl>()) return u"download";
    if (c.As<IKWMusicPlayStatusCtrl>()) return u"music";
    if (c.As<IKWServerPushTipStatusCtrl>()) return u"tip";
    if (c.As<IPWStatic>()) return u"update";
    return u"?";
  }
  void Play(DWORD id, DWORD destroy, const char16_t* state = u"Playing ") {
    CKWComPtr<IKWData> tree;
    Util::Data::CreateKWData(&tree);
    tree->SetDWord("dwItemId", id);
    tree->SetString("strPlayState", state);
    tree->SetString("strSongName", u"voice");
    tree->SetDWord("bDestroy", destroy);
    wnd_->ShowMusicPlayStatus(tree);
  }

  CKWComPtr<CKWObject<CTestWndLogic>> wnd_;
  CKWComPtr<CFakeListLogic> list_;
  CKWComPtr<CUiEventRecorder> recorder_;
  CKWComPtr<IPWWindow> window_;
};
