/*
 * Hosts an editor page in a web view and links it with the item logic and the editor's listeners.
 * Commands go to the page as script calls with text arguments, and the page calls back through the
 * functions set up in RegisterPageFunctions. Content and settings given before the page reports
 * that it is loaded are kept in members and sent by OnEditorLoadComplete. The edited flag, set
 * when the page reports the start of editing, decides whether SaveLocal stores anything. Calls
 * that an outer object may take over go through Outermost.
 */
#include "editor/control/KWBaseRichEditor.h"

#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/pw/PWDragData.h"
#include "client/pw/PWDragDrop.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWClipboard.h"
#include "client/shell/KWSysDialog.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/LogLevels.h"
#include "core/reports/DataReport.h"
#include "editor/page/KWRichEditClipFormat.h"
#include "items/base/CollectDragBuffer.h"
#include "items/base/KWControlHelpers.h"

namespace {
constexpr char16_t kWebViewPart[] = u"Misc\\Trovary.xml|WebRichViewHost";

// The count and the pointer are tested before the first argument is read, so callers may use
// args[0] once this is true.
bool IsOne(const PWVariant* args, DWORD count, uint16_t vt) { return count == 1 && args && args[0].vt == vt; }

bool SameText(const std::u16string& a, const char16_t* b) { return CKWStringW(a).CompareNoCase(b) == 0; }

// A registered clipboard format has no fixed number, so the HTML format is recognised by its name,
// without regard to case.
bool IsHtmlFormat(DWORD format) {
  std::u16string name;
  return Shell::GetClipboardFormatName(format, &name) && SameText(name, kCF_HtmlFormatName);
}
}  // namespace

CKWBaseRichEditor::CKWBaseRichEditor() { ResetCommStatus(); }

// ---- framework operations ----

HRESULT CKWBaseRichEditor::OnCreate(IKWData* attributes, IKWData* data) {
  // The base class is set up first, and FinalDestroy ends with its counterpart.
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  CKWComPtr<IPWElement> built;
  // If the part cannot be built, web_ stays null; WebView then gives null as well and the creation
  // ends with E_FAIL.
  if (SUCCEEDED(CreateElementByXtmlRoot2((GetXtmlPathPrefix() + kWebViewPart).c_str(), &built, this, nullptr)) && built)
    web_ = built.As<IPWFrame>();
  CKWComPtr<IPWWebView> web = WebView();
  if (!web) return E_FAIL;
  CKWComPtr<IPWWebPage> page;
  if (SUCCEEDED(Util::PW::CreateObject(KW_IID(IPWWebPage), &page)) && page) web->SetPage(page);
  CKWComPtr<IPWFrame> root;
  // Without a root frame the editor is still created, but it gets no window events and so does not
  // save when the window is deactivated.
  if (SUCCEEDED(GetRootFrame(&root)) && root) {
    topWndMap_.Advise(root, kPWEventNcActivated, &CKWBaseRichEditor::OnTopWndNcActivated);
    topWndMap_.Advise(root, kPWEventActivated, &CKWBaseRichEditor::OnTopWndActivated);
    topWndMap_.Advise(root, kPWEventDeactivated, &CKWBaseRichEditor::OnTopWndDeactivated);
    topWndMap_.Advise(root, kPWEventMinimized, &CKWBaseRichEditor::OnTopWndMinimized);
    topWndMap_.Advise(root, kPWEventRestored, &CKWBaseRichEditor::OnTopWndRestored);
    topWndMap_.Advise(root, kPWEventMaximized, &CKWBaseRichEditor::OnTopWndMaximized);
  }
  if (CKWComPtr<IPWElement> view = web.As<IPWElement>()) {
    // Entering and moving share one handler, so the drop effect is already decided when the drag
    // first reaches the view.
    webMap_.Advise(view, kPWEventDragEnter, &CKWBaseRichEditor::OnWebDragOver);
    webMap_.Advise(view, kPWEventDragOver, &CKWBaseRichEditor::OnWebDragOver);
    webMap_.Advise(view, kPWEventDrop, &CKWBaseRichEditor::OnWebDrop);
    webMap_.Advise(view, kPWEventKeyDown, &CKWBaseRichEditor::OnWebKeyDown);
    webMap_.Advise(view, kPWEventSizeChanged, &CKWBaseRichEditor::OnWebSizeChanged);
  }
  RegisterPageFunctions(web);
  return S_OK;
}

// The page functions and event subscriptions hold this object's address, so they are removed while
// the object and its view are still whole. The page is then detached from the view before web_ is
// released, and the base class comes last.
HRESULT CKWBaseRichEditor::FinalDestroy() {
  registrar_.Clear();
  topWndMap_.UnadviseAll();
  webMap_.UnadviseAll();
  menu_.Release();
  if (CKWComPtr<IPWWebView> web = WebView()) web->SetPage(nullptr);
  web_.Release();
  loadCallback_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}

HRESULT CKWBaseRichEditor::SetFocus() {
  if (!web_) return E_FAIL;
  // The frame needs the keyboard focus first; the script call then lets the page place its own
  // focus.
  web_->SetFocus();
  return Call(u"VSetFocus", {});
}

// ---- helpers ----

CKWComPtr<IPWWebView> CKWBaseRichEditor::WebView() const { return web_ ? web_.As<IPWWebView>() : nullptr; }

// Gives the editor interface of the outer object when this one is part of a larger object, so that
// its overrides are used. Without such an object, or if it lacks the interface, the editor itself
// is returned.
CKWComPtr<IBaseRichEditor> CKWBaseRichEditor::Outermost() {
  CKWComPtr<IUnknown> outer;
  GetOuter(&outer);
  CKWComPtr<IBaseRichEditor> editor = outer ? outer.As<IBaseRichEditor>() : nullptr;
  return editor ? editor : CKWComPtr<IBaseRichEditor>(this);
}

// Asked for anew on each use and null when no logic is attached, so every caller has to test the
// result.
CKWComPtr<IKWRichEditorLogic> CKWBaseRichEditor::Logic() {
  CKWComPtr<IUnknown> logic;
  GetLogic(&logic);
  return logic ? logic.As<IKWRichEditorLogic>() : nullptr;
}

// Compares the view pointers themselves. Once web_ is released no view matches, and the page
// functions that use this test do nothing.
bool CKWBaseRichEditor::FromOwnView(IPWWebView* view) const {
  CKWComPtr<IPWWebView> own = WebView();
  return own && view == own.get();
}

// The argument list lives until the call returns, which is long enough because CallScript copies
// the strings into variants.
HRESULT CKWBaseRichEditor::Call(const char16_t* function, std::initializer_list<CKWStringW> args, PWVariant* answer) {
  return CallScript(function, static_cast<DWORD>(args.size()), args.begin(), answer);
}

HRESULT CKWBaseRichEditor::CallNoReply(const char16_t* function) { return CallScriptNoReply(function, 0, nullptr, nullptr); }

// Script arguments travel as strings, so the page receives the word "TRUE" or "FALSE" and not a
// boolean.
HRESULT CKWBaseRichEditor::SendFlag(const char16_t* function, BOOL value) {
  return Call(function, {CKWStringW(value ? u"TRUE" : u"FALSE")});
}

// Finds the listeners registered for the named event and runs the given call on each of them. A
// missing extension point or an entry without the interface is passed over without an error.
template <class F>
void CKWBaseRichEditor::RaiseEditorEvent(const char16_t* name, F call) {
  CKWComPtr<IKWExtensionPoint> point;
  if (!CoreGetExtensionPoint(KW_IID(IKWRichEditorEvents), &point) || !point) return;
  CKWComPtr<IKWArray> entries;
  if (FAILED(point->QueryExtensions(0, name, &entries)) || !entries) return;
  // All listeners are collected with a reference before the first is called, so a listener that
  // changes the registrations cannot disturb the loop or free one still to come.
  std::vector<CKWComPtr<IKWRichEditorEvents>> listeners;
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWExtension> entry;
    if (FAILED(entries->GetInterface(i, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry))) || !entry) continue;
    CKWComPtr<IKWRichEditorEvents> listener;
    if (SUCCEEDED(entry->GetExtension(KW_IID(IKWRichEditorEvents), 0, 0, reinterpret_cast<void**>(&listener))) &&
        listener)
      listeners.push_back(listener);
  }
  // Listeners are given the outer editor, the same object other code knows, and it is held until
  // the last call is done.
  CKWComPtr<IBaseRichEditor> editor = Outermost();
  for (const auto& listener : listeners) call(listener.get(), editor.get());
}

// ---- IBaseRichEditor ----

HRESULT CKWBaseRichEditor::ForwardHostFlag(int flag) {
  // What the flag means is the host web view's; the headless one has no such switch, so the
  // value is only kept.
  hostFlag_ = flag;
  return S_OK;
}

HRESULT CKWBaseRichEditor::SetPageURL(const char16_t* url) {
  CKWComPtr<IPWWebView> web = WebView();
  if (!url || !web) return E_FAIL;
  return web->Navigate(url);
}

HRESULT CKWBaseRichEditor::SetNeedHandHTML() {
  needHandHTML_ = true;
  return S_OK;
}

HRESULT CKWBaseRichEditor::UpdateClientSize() {
  // Nothing is lost before the page is loaded, because OnEditorLoadComplete calls this again. A
  // client area from 10 to 810 across is sent as the text "800".
  if (!loaded_) return S_OK;
  PWRect rc{};
  GetClientRect(&rc);
  return Call(u"VSetClientSize", {CKWStringW::FromUtf8(std::to_string(rc.right - rc.left)),
                                  CKWStringW::FromUtf8(std::to_string(rc.bottom - rc.top))});
}

// Clears the edit flags and the two page settings only. The loaded state and a waiting load are
// not touched.
HRESULT CKWBaseRichEditor::ResetCommStatus() {
  edited_ = needHandHTML_ = false;
  autoScale_ = editable_ = FALSE;
  TROVARY_LOG(kLogProgress, u"CKWBaseRichEditor::ResetCommStatus!重置所有通用状态..");
  return S_OK;
}

HRESULT CKWBaseRichEditor::ResetEditedHTML() {
  TROVARY_LOG(kLogProgress, u"CKWBaseRichEditor::ResetEditedHTML!重置已编辑状态..");
  return Call(u"VResetEditedHTML", {});
}

// Clears the edited flag but leaves needHandHTML_ set, so a local save does not make the content
// count as handled. ResetNeedHandHTML clears both.
HRESULT CKWBaseRichEditor::ResetContentEdited() {
  edited_ = false;
  if (loaded_) ResetEditedHTML();
  return S_OK;
}

HRESULT CKWBaseRichEditor::ResetNeedHandHTML() {
  needHandHTML_ = false;
  ResetContentEdited();
  TROVARY_LOG(kLogProgress, u"CKWBaseRichEditor::ResetNeedHandHTML!重置可处理状态..");
  return S_OK;
}

HRESULT CKWBaseRichEditor::HasEditData(BOOL* has) {
  if (!has) return S_OK;
  PWVariant answer;
  // This asks the page itself, whereas IsContentEdited reads the flag kept on this side.
  Call(u"VHasEditData", {}, &answer);
  // A page that does not answer with a flag is taken as holding edited data.
  *has = answer.vt != kPWVtBool || answer.intVal != 0 ? TRUE : FALSE;
  return S_OK;
}

HRESULT CKWBaseRichEditor::IsContentEdited(BOOL* edited) {
  if (edited) *edited = edited_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT CKWBaseRichEditor::IsNeedHandHTML(BOOL* need) {
  if (need) *need = needHandHTML_ ? TRUE : FALSE;
  return S_OK;
}

// The value is kept in any case; before the page is loaded it waits for OnEditorLoadComplete to
// send it.
HRESULT CKWBaseRichEditor::SetAutoScaleImage(BOOL scale) {
  autoScale_ = scale ? TRUE : FALSE;
  if (loaded_) SendFlag(u"VSetAutoScaleImage", autoScale_);
  return S_OK;
}

HRESULT CKWBaseRichEditor::SetContentEditable(BOOL editable) {
  editable_ = editable ? TRUE : FALSE;
  if (!loaded_) return S_OK;
  SendFlag(u"VSetContentEditable", editable_);
  // Switching editing off on a loaded page also clears both edit flags. Edits have to be saved
  // before that, since SaveLocal does nothing once edited_ is false.
  if (!editable_) ResetNeedHandHTML();
  return S_OK;
}

HRESULT CKWBaseRichEditor::GetContentEditable(BOOL* editable) {
  if (editable) *editable = editable_;
  return S_OK;
}

// Keeps the request and runs it at once only if the page is loaded; otherwise OnEditorLoadComplete
// runs it. A second call before that replaces the first together with its callback. Mode 0 takes
// the content as HTML, any other mode as a URL.
HRESULT CKWBaseRichEditor::Load(int mode, const char16_t* title, const char16_t* content, IKWCallback* loaded) {
  pending1_ = CKWStringW(title);
  pending2_ = CKWStringW(content);
  loadCallback_ = loaded;
  loadMode_ = mode;
  if (!loaded_) return S_OK;
  return mode == 0 ? LoadInternal() : LoadByURLInternal();
}

HRESULT CKWBaseRichEditor::LoadHTMLData(const char16_t* title, const char16_t* html, IKWCallback* loaded) {
  return Load(0, title, html, loaded);
}

HRESULT CKWBaseRichEditor::LoadHTMLDataByURL(const char16_t* title, const char16_t* url, IKWCallback* loaded) {
  return Load(1, title, url, loaded);
}

HRESULT CKWBaseRichEditor::LoadInternal() {
  TROVARY_LOG(kLogProgress, u"CKWBaseRichEditor::LoadInternal!RawData方式加载数据..");
  return Call(u"VLoadHTMLData", {pending1_, pending2_});
}

HRESULT CKWBaseRichEditor::LoadByURLInternal() {
  TROVARY_LOG(kLogProgress, u"CKWBaseRichEditor::LoadByURLInternal!URL方式加载数据..");
  return Call(u"VLoadHTMLDataByURL", {pending1_, pending2_});
}

// The element is handed out with a reference that the caller has to release. Without a view the
// answer is null, still with S_OK.
HRESULT CKWBaseRichEditor::GetWebView(IPWElement** web) {
  if (!web) return E_POINTER;
  *web = web_ ? CKWComPtr<IPWElement>(web_.As<IPWElement>()).Detach() : nullptr;
  return S_OK;
}

HRESULT CKWBaseRichEditor::GetHTMLTitle(CKWStringW* title) {
  PWVariant answer;
  HRESULT hr = Call(u"VGetHTMLTitle", {}, &answer);
  // The title is written only when the page answers with a string, so the caller should start with
  // a value that can stand.
  if (title && answer.vt == kPWVtBstr) *title = answer.bstrVal;
  return hr;
}

// Shared by the two content getters, which differ in the page function and in whether they ask for
// the title. Null outputs are skipped.
HRESULT CKWBaseRichEditor::ReadContent(const char16_t* function, CKWStringW* title, CKWStringW* html,
                                       CKWStringW* origText, CKWStringW* noblankText, Json::Value* images) {
  if (!web_) return S_OK;
  PWVariant answer;
  Call(function, {}, &answer);
  KWPageJson::PageContent content;
  HRESULT hr = KWPageJson::ReadPageContent(answer, &content);
  // An answer that could not be parsed leaves every output as the caller set it. The same holds
  // without a view, where the result is S_OK, so S_OK alone does not mean that content was read.
  if (!content.parsed) return hr;
  if (title) *title = content.title;
  if (html) *html = content.html;
  if (origText) *origText = content.origText;
  if (noblankText) *noblankText = content.noblankText;
  if (images) *images = content.imageList;
  return hr;
}

HRESULT CKWBaseRichEditor::GetHTMLContent(CKWStringW* html, CKWStringW* origText, CKWStringW* noblankText,
                                          Json::Value* images) {
  return ReadContent(u"VGetHTMLContent", nullptr, html, origText, noblankText, images);
}

HRESULT CKWBaseRichEditor::GetHTMLData(CKWStringW* title, CKWStringW* html, CKWStringW* origText,
                                       CKWStringW* noblankText, Json::Value* images) {
  return ReadContent(u"VGetHTMLData", title, html, origText, noblankText, images);
}

HRESULT CKWBaseRichEditor::PassToWebForm(int first, int second) {
  if (!web_) return E_FAIL;
  // The headless page object has no form to hand them to; they are only kept.
  webForm_ = {first, second};
  return S_OK;
}

HRESULT CKWBaseRichEditor::CallScriptNoReply(const char16_t* function, DWORD count, const CKWStringW* args,
                                             PWVariant*) {
  CKWComPtr<IPWWebView> web = WebView();
  if (!web || !function) return S_OK;
  // Each string becomes a variant of its own. The count is passed on unchanged, so args must point
  // to that many strings and may be null only for a count of 0.
  std::vector<PWVariant> values;
  for (DWORD i = 0; i < count && args; ++i) values.push_back(PWVariant::String(args[i].str()));
  return web->CallScriptNoReply(function, values.data(), count);
}

HRESULT CKWBaseRichEditor::CallScript(const char16_t* function, DWORD count, const CKWStringW* args,
                                      PWVariant* answer) {
  CKWComPtr<IPWWebView> web = WebView();
  // With no view or no function name this is a quiet S_OK and the answer is not written; callers
  // judge the answer by its type.
  if (!web || !function) return S_OK;
  std::vector<PWVariant> values;
  for (DWORD i = 0; i < count && args; ++i) values.push_back(PWVariant::String(args[i].str()));
  // Gives the script call a place for its answer when the caller wants none.
  PWVariant local;
  return web->CallScriptVariant(function, values.data(), count, answer ? answer : &local);
}

HRESULT CKWBaseRichEditor::SetContentEdited() {
  edited_ = needHandHTML_ = true;
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnEditorLoadComplete() {
  TROVARY_LOG(kLogProgress, u"CKWBaseRichEditor::OnEditorLoadComplete!编辑器加载完成..");
  // Set before the calls below, because UpdateClientSize does nothing while it is false.
  loaded_ = true;
  UpdateClientSize();
  ResetEditedHTML();
  // Settings made before the page was ready are sent now, ahead of the content.
  SendFlag(u"VSetAutoScaleImage", autoScale_);
  SendFlag(u"VSetContentEditable", editable_);
  // With no title and no content waiting there is nothing to load, so the end of loading is
  // announced directly.
  if (pending1_.IsEmpty() && pending2_.IsEmpty()) return Outermost()->OnHtmlContentLoadDone();
  return loadMode_ == 0 ? LoadInternal() : LoadByURLInternal();
}

HRESULT CKWBaseRichEditor::OnHtmlContentLoadDone() {
  if (CKWComPtr<IKWRichEditorLogic> logic = Logic()) logic->OnHtmlContentLoadDone();
  // The local reference keeps the callback alive while it runs, even if it starts another load
  // that replaces loadCallback_.
  if (CKWComPtr<IKWCallback> callback = loadCallback_) callback->Invoke(kCallbackStored, nullptr);
  return S_OK;
}

// ---- local save ----

void CKWBaseRichEditor::SaveLocal(const char16_t* logText) {
  CKWComPtr<IKWRichEditorLogic> logic = Logic();
  // Saving needs both an edit since the last reset and a logic to store it, so the events that
  // lead here may come as often as they like.
  if (!edited_ || !logic) return;
  // The flag is cleared before the content is read, so an edit reported during the reading or
  // saving sets it again and is not wiped afterwards.
  ResetContentEdited();
  CKWStringW title, html, text;
  Json::Value images;
  GetHTMLData(&title, &html, &text, nullptr, &images);
  // Only S_OK counts as saved; any other result, success codes included, ends here without the log
  // line.
  if (logic->SaveLocal(title.c_str(), text.c_str(), html.c_str(), images) != S_OK) return;
  DWORD localId = 0;
  logic->GetItemId(&localId);
  // The log text has to carry exactly one integer placeholder, which takes the item's local id.
  TROVARY_LOG(kLogProgress, logText, localId);
}

// The page's function takes no argument: it is told of each change of the frame's activation and
// asks the window's state itself.
HRESULT CKWBaseRichEditor::OnTopWndNcActivated(PWEventArgs*) { return CallNoReply(u"VTopWndNcActivate"); }

HRESULT CKWBaseRichEditor::OnTopWndActivated(PWEventArgs*) {
  // An editor that is only shown does not take the focus when its window is activated.
  if (!editable_) return S_OK;
  SetFocus();
  return CallNoReply(u"VActiveTopWnd");
}

// Leaving the window is a save point: unsaved edits are stored as soon as the frame loses its
// activation.
HRESULT CKWBaseRichEditor::OnTopWndDeactivated(PWEventArgs*) {
  SaveLocal(u"CKWBaseRichEditor::OnWndActive_Handle!本地失焦保存[dwLocalID=%d]..");
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnTopWndMinimized(PWEventArgs*) {
  // Remembered until the window comes back, so that only a return from the minimised state
  // refreshes the page's size.
  sizeRestorePending_ = true;
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnTopWndRestored(PWEventArgs*) {
  if (!sizeRestorePending_) return S_OK;
  // Cleared before the work, so one minimising leads to one refresh, whether the window returns
  // restored or maximised.
  sizeRestorePending_ = false;
  SetFocus();
  return CallNoReply(u"VWebCtrlSizeChange");
}

HRESULT CKWBaseRichEditor::OnTopWndMaximized(PWEventArgs* args) {
  // A minimised window may come back maximised without a restore event, so the same steps run
  // here. The report is sent in either case.
  OnTopWndRestored(args);
  CKWDataReport::GetInstance()->ReportEditorWndMaximized();
  return S_OK;
}

// ---- the web view's drag and drop ----

HRESULT CKWBaseRichEditor::OnWebDragOver(PWEventArgs* args) {
  if (!WebView()) return E_FAIL;
  if (!args || !args->drag) return S_OK;
  PWDragInfo* drag = args->drag;
  // Rows of the collection list cannot be dropped into an item's text.
  if (GetDragItemsMagic(drag->data) == kCollectDragMagic) {
    drag->effect = kDROPEFFECT_NONE;
    args->handled = TRUE;
    return S_OK;
  }
  // The page takes dropped files, as a web view does by default.
  PWDragData dropped;
  // Other kinds of data keep the effect they came with.
  if (SUCCEEDED(Util::PW::ExtractOleDDData(drag->data, &dropped)) && dropped.kind == kPWDragDataFiles)
    drag->effect = kDROPEFFECT_COPY;
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnWebDrop(PWEventArgs* args) {
  if (!WebView()) return E_FAIL;
  // Rows of the collection list and, further down, anything that is not files leave the event
  // unhandled.
  if (!args || !args->drag || GetDragItemsMagic(args->drag->data) == kCollectDragMagic) return S_OK;
  PWDragData dropped;
  if (FAILED(Util::PW::ExtractOleDDData(args->drag->data, &dropped)) || dropped.kind != kPWDragDataFiles) return S_OK;
  CKWComPtr<IKWRichEditorLogic> logic = Logic();
  if (!logic) return S_OK;
  std::vector<CKWStringW> paths(dropped.files.begin(), dropped.files.end());
  CKWStringW json;
  // The logic turns the paths into a JSON text that the page inserts. When it fails or gives
  // nothing, no call is made, yet the drop is still marked as handled below.
  if (SUCCEEDED(logic->HandleDropImages(paths, &json)) && !json.IsEmpty()) Call(u"VInsertDropImgs", {json});
  args->drag->effect = kDROPEFFECT_COPY;
  args->handled = TRUE;
  return S_OK;
}

// ---- the web view's own events ----

HRESULT CKWBaseRichEditor::OnWebKeyDown(PWEventArgs* args) {
  // A reload would drop what is being edited.
  if (args && args->key == kPWKeyF5) args->handled = TRUE;
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnWebSizeChanged(PWEventArgs*) { return CallNoReply(u"VWebCtrlSizeChange"); }

// ---- the page's calls ----

void CKWBaseRichEditor::RegisterPageFunctions(IPWWebView* view) {
  using Method = HRESULT (CKWBaseRichEditor::*)(IPWWebView*, Args, DWORD, PWVariant*);
  // Turns a member function into a handler for the registrar. Like the two helpers below it
  // captures this, so the handlers may only live until FinalDestroy clears the registrar.
  auto bind = [this](Method m) {
    return [this, m](IPWWebView* v, Args a, DWORD c, PWVariant* r) { return (this->*m)(v, a, c, r); };
  };
  // A call of the logic with the answer, from this view only; `focus` then takes the focus.
  auto logicCall = [this](HRESULT (IKWRichEditorLogic::*op)(PWVariant*), bool ownViewOnly, bool focus) {
    return [this, op, ownViewOnly, focus](IPWWebView* v, Args, DWORD, PWVariant* r) {
      if (ownViewOnly && !FromOwnView(v)) return S_OK;
      CKWComPtr<IKWRichEditorLogic> logic = Logic();
      if (!logic) return S_OK;
      HRESULT hr = (logic.get()->*op)(r);
      // The focus goes back to the editor whether or not the operation succeeded, and the
      // operation's own result is returned.
      if (focus) SetFocus();
      return hr;
    };
  };
  // Wraps a handler so that a call from a view other than the editor's own is answered with S_OK
  // and has no effect.
  auto own = [this](std::function<HRESULT(Args, DWORD, PWVariant*)> f) {
    return [this, f](IPWWebView* v, Args a, DWORD c, PWVariant* r) { return FromOwnView(v) ? f(a, c, r) : S_OK; };
  };

  registrar_.RegisterFunc(view, u"GetTrovaryDir", bind(&CKWBaseRichEditor::OnGetTrovaryDir));
  registrar_.RegisterFunc(view, u"RequireUndo", logicCall(&IKWRichEditorLogic::OnRequireUndo, true, false));
  registrar_.RegisterFunc(view, u"RequireOpenUrl", own([this](Args a, DWORD c, PWVariant*) {
    CKWComPtr<IKWRichEditorLogic> logic = Logic();
    if (!IsOne(a, c, kPWVtBstr) || !logic) return S_OK;
    logic->OpenUrl(a[0].bstrVal.c_str());
    SetFocus();
    return S_OK;
  }));
  registrar_.RegisterFunc(view, u"RequireLocalImage",
                          logicCall(&IKWRichEditorLogic::HandleLocalImgByUserSel, true, true));
  registrar_.RegisterFunc(view, u"RequireScreenSnap", logicCall(&IKWRichEditorLogic::HandleScreenSnap, true, true));
  registrar_.RegisterFunc(view, u"RequireFontFormat", logicCall(&IKWRichEditorLogic::OnRequireFontFormat, false, false));
  registrar_.RegisterFunc(view, u"RequirePopupMenu", bind(&CKWBaseRichEditor::OnRequirePopupMenu));
  registrar_.RegisterFunc(view, u"RequireGetDataFormatInClipboard",
                          bind(&CKWBaseRichEditor::OnRequireGetDataFormatInClipboard));
  registrar_.RegisterFunc(view, u"RequireGetDataInClipboard", bind(&CKWBaseRichEditor::OnRequireGetDataInClipboard));
  registrar_.RegisterFunc(view, u"RequireSourceUrlInClipboard",
                          bind(&CKWBaseRichEditor::OnRequireSourceUrlInClipboard));
  registrar_.RegisterFunc(view, u"RequireDbClickImage", own([this](Args a, DWORD c, PWVariant*) {
    CKWComPtr<IKWRichEditorLogic> logic = Logic();
    // The count and the pointer are tested before both arguments are read; the second is then
    // passed on as the variant itself.
    if (c != 2 || !a || a[0].vt != kPWVtBstr || a[1].vt != kPWVtBstr || !logic) return S_OK;
    return logic->OnDbClickImage(a[0].bstrVal.c_str(), a[1]);
  }));
  registrar_.RegisterFunc(view, u"NotifyExceedLimitLenText", own([this](Args a, DWORD c, PWVariant*) {
    // Listeners hear of it only when the page sends a single integer, which is handed to them
    // unchanged.
    if (!IsOne(a, c, kPWVtI4)) return S_OK;
    const int exceed = a[0].intVal;
    RaiseEditorEvent(u"OnExceedLimitLenText",
                     [exceed](IKWRichEditorEvents* l, IBaseRichEditor* e) { l->OnExceedLimitLenText(e, exceed); });
    return S_OK;
  }));
  registrar_.RegisterFunc(view, u"NotifyHasEditContentChange", own([this](Args a, DWORD c, PWVariant*) {
    if (!IsOne(a, c, kPWVtBool)) return S_OK;
    // The 16-bit flag passed on sign-extended: listeners see -1 or 0.
    const BOOL has = static_cast<int16_t>(a[0].intVal);
    RaiseEditorEvent(u"OnHasEditContentChange",
                     [has](IKWRichEditorEvents* l, IBaseRichEditor* e) { l->OnHasEditContentChange(e, has); });
    return S_OK;
  }));
  // Goes through the outer object, so a class built around this editor can add its own steps to
  // the end of loading.
  registrar_.RegisterFunc(view, u"NotifyLoadComplete",
                          own([this](Args, DWORD, PWVariant*) { return Outermost()->OnEditorLoadComplete(); }));
  registrar_.RegisterFunc(view, u"NotifyStartEditContent", bind(&CKWBaseRichEditor::OnNotifyStartEditContent));
  registrar_.RegisterFunc(view, u"NotifyMakeVClipboardFormat", bind(&CKWBaseRichEditor::OnNotifyMakeVClipboardFormat));
  registrar_.RegisterFunc(view, u"NotifyClickEditArea", bind(&CKWBaseRichEditor::OnNotifyClickEditArea));
  registrar_.RegisterFunc(view, u"NotifyHandForeImageSync", bind(&CKWBaseRichEditor::OnNotifyHandForeImageSync));
  registrar_.RegisterFunc(view, u"NotifyHtmlContentLoadDone",
                          own([this](Args, DWORD, PWVariant*) { return Outermost()->OnHtmlContentLoadDone(); }));
  registrar_.RegisterFunc(view, u"NotifyCommitHtmlTitle", own([this](Args, DWORD, PWVariant*) {
    SaveLocal(u"CKWBaseRichEditor::OnNotifyCommitHtmlTitle!本地保存标题[dwLocalID=%d]...");
    return S_OK;
  }));
  // Either commit notice saves title and body together. When the title notice has just saved, this
  // one finds the edited flag cleared and does nothing until there is a new edit.
  registrar_.RegisterFunc(view, u"NotifyCommitHtmlContent", own([this](Args, DWORD, PWVariant*) {
    SaveLocal(u"CKWBaseRichEditor::OnNotifyCommitHtmlContent!本地保存正文[dwLocalID=%d]...");
    return S_OK;
  }));
}

HRESULT CKWBaseRichEditor::OnGetTrovaryDir(IPWWebView*, Args args, DWORD count, PWVariant* answer) {
  // Only the exact word "root" is answered; for anything else the answer stays as it came.
  if (!IsOne(args, count, kPWVtBstr) || args[0].bstrVal.str() != u"root") return S_OK;
  *answer = PWVariant::String(FS::ConvertToPureFile(u"Trovary:").str());
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnRequireGetDataFormatInClipboard(IPWWebView*, Args, DWORD, PWVariant* answer) {
  *answer = PWVariant::Int(0);
  if (!Shell::Clipboard::Open(0)) return E_FAIL;
  // The first format of a supported kind wins, in the order the enumeration gives them. If there
  // is none, the answer remains 0.
  for (DWORD format = Shell::Clipboard::EnumFormats(0); format; format = Shell::Clipboard::EnumFormats(format)) {
    if (format == kCF_DIB || format == kCF_BITMAP || format == kCF_UNICODETEXT || IsHtmlFormat(format)) {
      *answer = PWVariant::Int(static_cast<int32_t>(format));
      break;
    }
  }
  // Reached after a match too, because the loop is left with break; a return from inside it would
  // leave the clipboard open.
  Shell::Clipboard::Close();
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnRequireGetDataInClipboard(IPWWebView*, Args, DWORD, PWVariant* answer) {
  if (!Shell::Clipboard::Open(0)) return E_FAIL;
  CKWStringW text;
  // Without text on the clipboard the answer is not written, and the call still succeeds.
  if (Shell::Clipboard::GetUnicodeText(&text)) *answer = PWVariant::String(text.str());
  Shell::Clipboard::Close();
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnRequireSourceUrlInClipboard(IPWWebView* view, Args, DWORD, PWVariant* answer) {
  if (!FromOwnView(view)) return S_OK;
  *answer = PWVariant::String(u"");
  if (!Shell::Clipboard::Open(0)) return E_FAIL;
  for (DWORD format = Shell::Clipboard::EnumFormats(0); format; format = Shell::Clipboard::EnumFormats(format)) {
    // Only the first HTML format is looked at. If it cannot be read, the page gets the empty
    // string set above.
    if (!IsHtmlFormat(format)) continue;
    // Any program may have put the data there: it is read within its own size only.
    std::vector<unsigned char> bytes;
    if (Shell::Clipboard::GetData(format, &bytes))
      *answer = PWVariant::String(CKWStringW::FromUtf8(KWRichEditClip::FindSourceUrl(bytes.data(), bytes.size())).str());
    break;
  }
  Shell::Clipboard::Close();
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnNotifyStartEditContent(IPWWebView* view, Args args, DWORD count, PWVariant*) {
  if (!FromOwnView(view) || !IsOne(args, count, kPWVtBool)) return S_OK;
  // Narrowing to 16 bits keeps the sign: 65535 arrives as -1. Listeners should compare with zero
  // and not with TRUE.
  const BOOL first = static_cast<int16_t>(args[0].intVal);
  // Marked as edited before the listeners run, so one that asks for the state already sees the
  // edit.
  Outermost()->SetContentEdited();
  TROVARY_LOG(kLogProgress, u"CKWBaseRichEditor::OnNotifyStartEditContent!开始编辑..");
  RaiseEditorEvent(u"OnStartEditContent",
                   [first](IKWRichEditorEvents* l, IBaseRichEditor* e) { l->OnStartEditContent(e, first); });
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnNotifyMakeVClipboardFormat(IPWWebView* view, Args args, DWORD count, PWVariant*) {
  if (!FromOwnView(view) || !IsOne(args, count, kPWVtBstr)) return S_OK;
  std::string gbk;
  // If the page's text cannot be converted, the clipboard keeps what it has.
  if (KWRichEditClip::MakeClipboardBytes(args[0].bstrVal.str(), &gbk)) KWRichEditClip::PutRichEditFormatOnClipboard(gbk);
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnNotifyClickEditArea(IPWWebView* view, Args, DWORD, PWVariant*) {
  // A click matters only while the content is read-only; once it is editable the logic is not
  // asked again.
  if (!FromOwnView(view) || editable_) return S_OK;
  CKWComPtr<IKWRichEditorLogic> logic = Logic();
  // The logic decides whether the click opens the content for editing: a negative result refuses,
  // zero or more allows it. Without a logic it stays read-only.
  if (logic && logic->OnClickEditArea() >= 0) SetContentEditable(TRUE);
  return S_OK;
}

HRESULT CKWBaseRichEditor::OnNotifyHandForeImageSync(IPWWebView* view, Args args, DWORD count, PWVariant* answer) {
  CKWComPtr<IKWRichEditorLogic> logic = Logic();
  if (!FromOwnView(view) || !IsOne(args, count, kPWVtBstr) || !logic) return S_OK;
  CKWStringW out;
  // The page gets the output text even when the result is a failure, so both have to be looked at.
  HRESULT hr = logic->HandForeImageSync(args[0], &out);
  *answer = PWVariant::String(out.str());
  return hr;
}

HRESULT CKWBaseRichEditor::OnRequirePopupMenu(IPWWebView* view, Args args, DWORD count, PWVariant*) {
  if (!IsOne(args, count, kPWVtBstr)) return S_OK;
  (void)view;
  KWPageJson::PageMenu request;
  // A request that cannot be read opens no menu and leaves the previous one in place.
  if (!KWPageJson::ReadPopupMenu(args[0].bstrVal.str(), &request)) return S_OK;
  CKWComPtr<IPWPopupMenu> menu;
  if (FAILED(Util::PW::CreateObject(KW_IID(IPWPopupMenu), &menu)) || !menu) return S_OK;
  menu->CreateMenuWindow(nullptr, nullptr);
  if (request.hasEntries) {
    for (const KWPageJson::PageMenuEntry& entry : request.entries) {
      // The path is kept aside because the menu item carries only its command name; OnMenuCommand
      // uses it later. A disabled entry does not replace the path.
      if (entry.enable && SameText(entry.cmd.str(), u"saveas")) saveAsPath_ = KWPageJson::SaveAsPath(entry.path);
      CKWComPtr<IPWFrame> item;
      if (FAILED(menu->CreateMenuItem(&item)) || !item) continue;
      // The command is stored as the item's name, which is how OnMenuCommand tells the entries
      // apart; the label is only shown.
      item->SetName(entry.cmd.c_str());
      item->SetText(entry.label.c_str());
      item->SetEnabled(entry.enable ? TRUE : FALSE);
      menu->AppendItem(item);
      webMap_.Advise(item.As<IPWElement>(), kPWEventMenuCommand, &CKWBaseRichEditor::OnMenuCommand);
    }
  }
  // The member keeps the menu alive after this function returns and lets go of the one shown
  // before.
  menu_ = menu;
  return menu->ShowMenu(0, request.x, request.y);
}

HRESULT CKWBaseRichEditor::OnMenuCommand(DWORD id, IPWElement*, PWEventArgs* args) {
  if (id != kPWEventMenuCommand || !args || !args->data) return S_OK;
  // The name set on the item when the menu was built comes back here as the command.
  const CKWStringW name = args->data->GetString("name");
  if (SameText(name.str(), u"saveas")) {
    // The dialog belongs to the window the editor sits in, whatever frame holds the editor.
    DWORD hwnd = 0;
    CKWComPtr<IPWFrame> top;
    if (SUCCEEDED(GetRootFrame(&top)) && top) top->GetHWND(&hwnd);
    return SUCCEEDED(Util::SysDialog::SaveImageFileEx(hwnd, saveAsPath_.c_str(), nullptr)) ? S_OK : E_FAIL;
  }
  // Every command except "saveas" goes back to the page, which carries it out itself.
  return CallScriptNoReply(u"VExecCmdOnMenu", 1, &name, nullptr);
}
