// What the view factory and content pane tests share: the module's classes on the core,
// recording views and recording link and voice logics (unless a test asks for the module's own),
// and a recording editor page that every web window of the editor gets. Each recorder logs one
// line per call ("Title(text)") in one log shared by the fixture, prefixed by the view's kind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/com/KWClassFactory.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWCoreServices.h"
#include "items/viewfactories/IKWDetailViews.h"
#include "items/views/IKWViewItems.h"
#include "items/views/KWCollectionView.h"
#include "editor/logics/KWEntityLogics.h"
#include "public/IKWViewFactory.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/items/suite_classes.h"

namespace viewtest {

// One vector serves every translation unit that includes this header, because it is a static local
// of an inline function. It lives as long as the process, so the fixture empties it in both SetUp
// and TearDown; otherwise lines of one test would show up in the next. It takes no lock.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
// Null and empty text both log as nothing between the brackets, so "link:Title()" does not tell
// which of the two arrived.
inline std::string U8(const char16_t* text) { return CKWStringW(text ? text : u"").ToUtf8(); }
// Returns S_OK so that a recorder method can log its call and give its result in one expression.
inline HRESULT Note(const std::string& line) {
  Log().push_back(line);
  return S_OK;
}
// Searching backwards from position 0 can only match at the very start of a line. Lines("audio:")
// therefore leaves out "hqaudio:Title(x)", and an empty prefix gives the whole log. The lines are
// copies, in the order of the calls.
inline std::vector<std::string> Lines(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : Log())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The update bracket of every recording view, logged under the view's kind.
template <class I>
class CRecViewBase : public CKWCollectionViewWrapper<I> {
 public:
  // Keeps the pointer and not the text, so the kind must outlive the view; the recorders below
  // pass string literals.
  explicit CRecViewBase(const char* kind) : kind_(kind) {}
  // The comma drops the recorder's S_OK and returns the wrapper's result. Logging comes first, so
  // "Begin" stands before any line that the wrapper's own work may cause.
  HRESULT BeginUpdate() override { return Rec("Begin"), CKWCollectionViewWrapper<I>::BeginUpdate(); }
  HRESULT EndUpdate() override { return Rec("End"), CKWCollectionViewWrapper<I>::EndUpdate(); }
  HRESULT SetHidden(BOOL hidden) override {
    Rec(std::string("Hidden(") + (hidden ? "1" : "0") + ")");
    return CKWCollectionViewWrapper<I>::SetHidden(hidden);
  }

 protected:
  HRESULT Rec(const std::string& call) { return Note(std::string(kind_) + ":" + call); }
  const char* kind_;
};

// The interface maps of the recording views differ only in their last entry, the view's own
// interface. The macro is undefined after the last of them, so it does not leak into the tests.
#define VIEWTEST_ENTRIES(I)              \
  KW_BEGIN_INTERFACE_MAP()               \
    KW_COLLECTION_VIEW_ENTRIES()         \
    KW_INTERFACE_ENTRY(I)                \
  KW_END_INTERFACE_MAP()

class CRecRichTextView : public CRecViewBase<IKWCollectionRichTextView>, public CKWObjectRoot {
 public:
  CRecRichTextView() : CRecViewBase("richtext") {}
  VIEWTEST_ENTRIES(IKWCollectionRichTextView)
  HRESULT SetReadOnly(BOOL) override { return Rec("ReadOnly"); }
  HRESULT AppendText(const char16_t* v) override { return Rec("Text(" + U8(v) + ")"); }
  HRESULT InsertFace(DWORD face) override { return Rec("Face(" + std::to_string(face) + ")"); }
  // Only the text is logged; the id and the data are dropped, and the DWORD behind the last
  // pointer is not written.
  HRESULT AppendLinkText(const char16_t* v, GUID, IKWData*, DWORD*) override { return Rec("Link(" + U8(v) + ")"); }
  // Succeeds without handing out an object: the second pointer is left as the caller set it.
  HRESULT InsertPicture(const CKWRichMsgElement*, IUnknown**) override { return Rec("Picture"); }
  HRESULT ClearContent() override { return Rec("Clear"); }
};

class CRecLinkView : public CRecViewBase<IKWLinkView>, public CKWObjectRoot {
 public:
  CRecLinkView() : CRecViewBase("link") {}
  VIEWTEST_ENTRIES(IKWLinkView)
  HRESULT SetUrl(const char16_t* v) override { return Rec("Url(" + U8(v) + ")"); }
  HRESULT SetTitle(const char16_t* v) override { return Rec("Title(" + U8(v) + ")"); }
  HRESULT SetSummary(const char16_t* v) override { return Rec("Summary(" + U8(v) + ")"); }
  HRESULT SetSource(const char16_t* v) override { return Rec("Source(" + U8(v) + ")"); }
  HRESULT SetImagePath(const char16_t* v) override { return Rec("Image(" + U8(v) + ")"); }
  // Missing content is logged as the word null, so type 3 without content gives
  // "link:Card(3,null)", distinct from content whose address is empty, "link:Card(3,)".
  HRESULT ShowWebCard(DWORD type, IKWData* content) override {
    return Rec("Card(" + std::to_string(type) + "," + (content ? U8(content->GetString("strUrl").c_str()) : "null") + ")");
  }
};

// The content line holds the item's dwId, and a null item logs 0, so "audio:Content(0)" stands for
// either no item or an item with id 0.
class CRecAudioView : public CRecViewBase<IKWAudioView>, public CKWObjectRoot {
 public:
  CRecAudioView() : CRecViewBase("audio") {}
  VIEWTEST_ENTRIES(IKWAudioView)
  HRESULT SetContent(IKWData* item) override { return Rec("Content(" + std::to_string(item ? item->GetDWord("dwId") : 0) + ")"); }
  HRESULT SetNote(const char16_t* v) override { return Rec("Note(" + U8(v) + ")"); }
};

class CRecHQAudioView : public CRecViewBase<IKWHQAudioView>, public CKWObjectRoot {
 public:
  CRecHQAudioView() : CRecViewBase("hqaudio") {}
  VIEWTEST_ENTRIES(IKWHQAudioView)
  HRESULT SetImage(const char16_t* v) override { return Rec("Image(" + U8(v) + ")"); }
  HRESULT SetTitle(const char16_t* v) override { return Rec("Title(" + U8(v) + ")"); }
  HRESULT SetSummary(const char16_t* v) override { return Rec("Summary(" + U8(v) + ")"); }
  HRESULT RefreshSavedState() override { return Rec("Saved"); }
};

class CRecFileView : public CRecViewBase<IKWFileView>, public CKWObjectRoot {
 public:
  CRecFileView() : CRecViewBase("file") {}
  VIEWTEST_ENTRIES(IKWFileView)
  HRESULT SetContent(IKWData* item) override { return Rec("Content(" + std::to_string(item ? item->GetDWord("dwId") : 0) + ")"); }
};

class CRecLocationView : public CRecViewBase<IKWLocationView>, public CKWObjectRoot {
 public:
  CRecLocationView() : CRecViewBase("location") {}
  VIEWTEST_ENTRIES(IKWLocationView)
  HRESULT SetNote(const char16_t* v) override { return Rec("Note(" + U8(v) + ")"); }
  HRESULT SetImagePath(const char16_t* v) override { return Rec("Image(" + U8(v) + ")"); }
  HRESULT SetAddress(const char16_t* v) override { return Rec("Address(" + U8(v) + ")"); }
  HRESULT SetAddressDetail(const char16_t* v) override { return Rec("Detail(" + U8(v) + ")"); }
  HRESULT SetSource(const char16_t* v) override { return Rec("Source(" + U8(v) + ")"); }
  HRESULT SetMapUrl(const char16_t* v) override { return Rec("Map(" + U8(v) + ")"); }
};

#undef VIEWTEST_ENTRIES

template <class I>
class CRecLogicBase : public CKWEntityLogicOver<I> {
 public:
  // Logs the id alone and then passes both values on, so the base class still handles the query as
  // it would without the recorder.
  HRESULT SetQuery(DWORD value, const char16_t* text) override {
    Note("logic:Item(" + std::to_string(value) + ")");
    return CKWEntityLogicOver<I>::SetQuery(value, text);
  }
};

class CRecLinkLogic : public CRecLogicBase<IKWLinkLogic>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLinkLogic)
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()
  HRESULT SetLinkType(DWORD type) override { return Note("logic:LinkType(" + std::to_string(type) + ")"); }
  HRESULT SetUrl(const char16_t* url) override { return Note("logic:Url(" + U8(url) + ")"); }
};

// The high-quality voice logic is of the entity kind: the item and view by those names.
class CRecHQAudioLogic : public IKWHQAudioLogic, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWHQAudioLogic)
    KW_INTERFACE_ENTRY(IKWEntityLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()
  HRESULT AttachOuter(IUnknown*) override { return S_OK; }
  // The object answers as its own outer, since AttachOuter keeps nothing. QueryInterface adds a
  // reference, which the caller has to release.
  HRESULT GetOuter(IUnknown** out) override { return QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(out)); }
  HRESULT SetEntity(IUnknown* entity) override {
    entity_ = entity;
    return S_OK;
  }
  // The temporary pointer takes a reference and Detach hands it to the caller, who must release
  // it. Before any SetEntity the answer is null, still with S_OK.
  HRESULT GetEntity(IUnknown** entity) override {
    if (!entity) return E_FAIL;
    *entity = CKWComPtr<IUnknown>(entity_.get()).Detach();
    return S_OK;
  }
  // Logs in the same form as the link logic's query, so tests look for "logic:Item(7)" with either
  // logic. The cid is neither logged nor kept.
  HRESULT SetItem(DWORD id, const char16_t* cid) override {
    id_ = id;
    return Note("logic:Item(" + std::to_string(id) + ")");
  }
  HRESULT GetItemId(DWORD* id) override {
    if (id) *id = id_;
    return S_OK;
  }
  HRESULT GetItemCid(CKWStringW*) override { return S_OK; }
  HRESULT SetFilePath(const char16_t* path) override { return Note("logic:File(" + U8(path) + ")"); }
  // Every file counts as not saved, whatever path was set; no disk is touched.
  HRESULT ValidateFile(BOOL* saved) override {
    if (saved) *saved = FALSE;
    return S_OK;
  }
  // Reports success but never calls the callback, so a test must not wait for it. The same holds
  // for OpenFolder.
  HRESULT SaveAs(IKWCallback*) override { return S_OK; }
  HRESULT OpenFolder(IKWCallback*) override { return S_OK; }

 private:
  CKWComPtr<IUnknown> entity_;
  DWORD id_ = 0;
};

// The editor page: logs the address it opens and every script function the editor calls with its
// arguments ("page:VLoadHTMLData(title|html)"), and reports loaded as soon as it is opened.
class CRecEditorPage : public IPWWebPage, public IPWScriptPage, public IPWWebPageSite, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWWebPage)
    KW_INTERFACE_ENTRY(IPWScriptPage)
    KW_INTERFACE_ENTRY(IPWWebPageSite)
  KW_END_INTERFACE_MAP()
  HRESULT OnNavigate(const char16_t* url) override {
    Note("page:Open(" + U8(url) + ")");
    // The notice goes out from inside the navigation, so the caller gets it before OnNavigate
    // returns, and after the "page:Open" line. Without a view set beforehand, no notice is sent.
    if (view_) view_->CallFromPage(u"NotifyLoadComplete", nullptr, 0, nullptr);
    return S_OK;
  }
  // This form of call logs the function's name with empty brackets even when data came with it;
  // only OnPageScript shows arguments.
  HRESULT OnScriptCall(const char16_t* function, IKWData*, IKWData**) override {
    return Note("page:" + U8(function) + "()");
  }
  HRESULT OnPageScript(const char16_t* function, const PWVariant* args, DWORD count, PWVariant*) override {
    std::string line = "page:" + U8(function) + "(";
    // The bar goes before each argument but the first: "a" and "b" give "a|b". Arguments are not
    // escaped, so a bar inside one looks like a separator.
    for (DWORD i = 0; i < count; ++i) line += (i ? "|" : "") + args[i].bstrVal.ToUtf8();
    return Note(line + ")");
  }
  HRESULT SetView(IPWWebView* view) override {
    view_ = view;
    return S_OK;
  }

 private:
  // A plain pointer that holds no reference, so it is valid only while the view lives.
  IPWWebView* view_ = nullptr;
};

// Gives each recorder class a plain function of the signature that a class entry stores.
template <class T>
HRESULT CreateRecorder(REFIID riid, void** ppv) {
  return CKWObject<T>::CreateInstance(riid, ppv);
}

class ViewFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    Log().clear();
    // The module's classes go in before the recorders, and TearDown takes them out in the reverse
    // order.
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), ItemsSuiteClasses());
    client().SetText(u"Trovary_UI_Note", u"Note: $CONTENT$");
    client().SetText(u"URL_GETLOCATION_URL", u"map?lat=%.2f&lng=%.2f");
    client().SetText(u"Trovary_UnknownView_Prompt", u"cannot show");
    // Read only here, so a test has to set the flag in its constructor; setting it in the test
    // body comes too late. The editor page below is registered either way.
    if (!realViews_) {
      OnFramework<CRecRichTextView>(KW_IID(IKWCollectionRichTextView));
      OnFramework<CRecLinkView>(KW_IID(IKWLinkView));
      OnFramework<CRecAudioView>(KW_IID(IKWAudioView));
      OnFramework<CRecHQAudioView>(KW_IID(IKWHQAudioView));
      OnFramework<CRecFileView>(KW_IID(IKWFileView));
      OnFramework<CRecLocationView>(KW_IID(IKWLocationView));
      OnCore<CRecLinkLogic>(KW_IID(IKWLinkLogic));
      OnCore<CRecHQAudioLogic>(KW_IID(IKWHQAudioLogic));
    }
    OnFramework<CRecEditorPage>(KW_IID(IPWWebPage));
    ASSERT_TRUE(CreateInnerFrame(&pane_));
    pane_->SetName(u"ViewArea");
    pane_->SetSize(400, 300);
  }
  void TearDown() override {
    // The destroy events go out while the pane and all registrations still exist, so listeners can
    // let go of their windows first. Then the pane is destroyed, and only after that are the
    // factories removed.
    FireDestroyTrovaryWnd();
    FireDestroyGroupWnd();
    // The pane is null when SetUp failed before making it, and TearDown runs even then.
    if (pane_) pane_->Destroy();
    pane_.Release();
    for (const IID& iid : onFramework_) Util::PW::UnregisterClass(iid);
    for (const IID& iid : onCore_) client().Core()->UnregisterClassFactory(iid);
    classes_.reset();
    Log().clear();
    KWUiFixture::TearDown();
  }

  // A failed ASSERT here leaves only this helper, and SetUp carries on with the next registration.
  // The id is noted last, so TearDown unregisters only what was really registered.
  template <class T>
  void OnFramework(const IID& iid) {
    CKWComPtr<IClassFactory> f;
    ASSERT_EQ(S_OK, KWCreateClassFactory(*Entry<T>(iid), counter_, &f));
    ASSERT_EQ(S_OK, Util::PW::RegisterClass(iid, f));
    onFramework_.push_back(iid);
  }
  template <class T>
  void OnCore(const IID& iid) {
    CKWComPtr<IClassFactory> f;
    ASSERT_EQ(S_OK, KWCreateClassFactory(*Entry<T>(iid), counter_, &f));
    ASSERT_EQ(S_OK, client().Core()->RegisterClassFactory(iid, f));
    onCore_.push_back(iid);
  }

  // Made in the pane and refilled as the content pane does, filling the pane, and laid out.
  CKWComPtr<IKWCollectionView> Show(IKWViewFactory* f, IKWData* item) {
    const DWORD type = item->GetDWord("dwItemType");
    CKWComPtr<IKWCollectionView> view;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns the
    // view. After a failed creation the result can be null, so callers should check it.
    EXPECT_EQ(f->CreateView(&type, item, pane_, &view), S_OK);
    if (view) {
      view->SetAnchor(u"fill");
      EXPECT_EQ(f->UpdateView(&type, item, view), S_OK);
    }
    CKWComPtr<IPWFrame> root;
    // Layout runs from the root frame, not from the pane, once the view is anchored and filled.
    if (SUCCEEDED(pane_->GetRootFrame(&root)) && root) root->Layout();
    return view;
  }

  static void FireDestroyTrovaryWnd();
  static void FireDestroyGroupWnd();

  // Item(7, 3) has dwId 7, dwItemType 3 and uuidId "uuid-7", so different ids also give different
  // uuids.
  static CKWComPtr<IKWData> Item(DWORD id, DWORD type) {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetDWord("dwId", id);
    d->SetDWord("dwItemType", type);
    d->SetString("uuidId", (u"uuid-" + CKWStringW::Formatted(u"%u", id)).c_str());
    return d;
  }
  static CKWComPtr<IKWData> Content(IKWData* item) {
    CKWComPtr<IKWData> c;
    item->GetOrCreateData("Content", &c);
    return c;
  }

  CKWComPtr<IPWFrame> pane_;
  // Set by a test's constructor: the module's own views and logics instead of the recorders.
  bool realViews_ = false;

 private:
  template <class T>
  const KWClassEntry* Entry(const IID& iid) {
    // The entry stores the address of the id, not a copy, so that id must outlive the entry. Each
    // entry has its own heap block, so pointers given out earlier stay valid when the vector
    // grows.
    entries_.push_back(std::make_unique<KWClassEntry>(KWClassEntry{&iid, "recorder", &CreateRecorder<T>}));
    return entries_.back().get();
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::vector<std::unique_ptr<KWClassEntry>> entries_;
  KWObjectCounter counter_;
  std::vector<IID> onFramework_;
  std::vector<IID> onCore_;
};

}  // namespace viewtest

#include "core/base/KWNamedEvents.h"
#include "public/IGroupCollectionEvents.h"

namespace viewtest {
// Defined down here because the event interfaces are included only after the class.
inline void ViewFixture::FireDestroyTrovaryWnd() {
  FireTrovaryEvent(u"DestroyTrovaryWnd()", [](ITrovaryEvents* e) { e->DestroyTrovaryWnd(); });
}
inline void ViewFixture::FireDestroyGroupWnd() {
  FireEvent<IGroupCollectionEvents>(u"DestroyGroupCollectWnd()",
                                    [](IGroupCollectionEvents* e) { e->DestroyGroupCollectWnd(); });
}
}  // namespace viewtest
