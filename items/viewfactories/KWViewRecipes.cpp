/*
 * Builds the detail views and refills them for the item being shown. A Create recipe makes the
 * view and its logic, places the view under the parent, builds it and ties the two together. An
 * Update recipe asks the view for the interface it needs, points the logic at the new item and
 * passes the content to the setters, so a kept view can serve one item after another. Recipes
 * report nothing back: a failed creation leaves out as it was, and an update given a view of
 * another kind changes nothing.
 */
#include "items/viewfactories/KWViewRecipes.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "core/records/Summaries.h"
#include "core/records/RichMediaShared.h"
#include "core/ui/EditorPage.h"
#include "items/base/KWLogicBaseObject.h"
#include "items/richtext_view/KWChatMsgRender.h"
#include "items/richtext_view/KWRichTextViewCodes.h"
#include "items/views/IKWViewItems.h"
#include "public/IKWEntityLogic.h"
#include "public/ITrovaryMgr.h"

namespace KWViewRecipe {
namespace {

constexpr char16_t kEmbedViewName[] = u"EmbedView";
constexpr char16_t kLocalFileScheme[] = u"vela://kwfile/";
// Where the store keeps its folders; a page file outside it is not opened.
constexpr char16_t kStoreRootAlias[] = u"Trovary:";

// Null in gives null out, and so does an interface the object lacks; the update recipes use this
// as their test of the view's kind.
template <class I>
CKWComPtr<I> As(IUnknown* p) {
  CKWComPtr<I> out;
  if (p) p->QueryInterface(KW_IID(I), reinterpret_cast<void**>(&out));
  return out;
}

CKWComPtr<IKWData> ContentOf(IKWData* item) {
  CKWComPtr<IKWData> content;
  if (item) item->GetData(ItemKey::Content, &content);
  return content;
}

void Trace(const char16_t* where) { TROVARY_LOG(kLogDetail, u"%s", where); }

// The view of interface I made by the framework under I's id.
template <class I>
CKWComPtr<I> NewView() {
  CKWComPtr<I> view;
  if (FAILED(Util::PW::CreateObject(KW_IID(I), &view))) return nullptr;
  return view;
}

template <class I>
CKWComPtr<I> NewLogic() {
  CKWComPtr<I> logic;
  if (!CoreCreateObject(KW_IID(I), &logic)) return nullptr;
  return logic;
}

// Builds the view under the parent from the item's data. The view goes into the parent first:
// what a view builds on creation (the rich edit's window, the web window) needs its place in the
// pane's window. A view that fails its creation is taken away again; the pane shows nothing
// rather than a view built halfway.
bool Build(IPWFrame* parent, IKWCollectionView* view, IKWData* data) {
  if (parent) parent->AddChild(view);
  if (SUCCEEDED(view->OnCreate(nullptr, data))) return true;
  TROVARY_LOG(kLogDetail, u"CKWBaseViewFactory::CreateView!view not built[dwLocalID=%u]",
              data ? data->GetDWord(ItemKey::dwId) : 0);
  view->Destroy();
  return false;
}

// A null item gives id 0 and an empty uuid. The overload below lets CreateCommon treat both kinds
// of logic alike.
void SetItem(IKWItemQueryUiLogic* logic, IKWData* item) {
  const DWORD id = item ? item->GetDWord(ItemKey::dwId) : 0;
  const CKWStringW uuid = item ? item->GetString(ItemKey::uuidId) : CKWStringW();
  logic->SetQuery(id, uuid.c_str());
}

// Logics of the entity kind (the high-quality voice logic) take the item and view by those names.
void SetItem(IKWEntityLogic* logic, IKWData* item) {
  const DWORD id = item ? item->GetDWord(ItemKey::dwId) : 0;
  const CKWStringW uuid = item ? item->GetString(ItemKey::uuidId) : CKWStringW();
  logic->SetItem(id, uuid.c_str());
}

void SetView(IKWItemQueryUiLogic* logic, IUnknown* view) { logic->SetContext(view); }
void SetView(IKWEntityLogic* logic, IUnknown* view) { logic->SetEntity(view); }

// The common order: view, build, layout, logic, item, entity, logic on the view.
template <class View, class Logic>
void CreateCommon(IPWFrame* parent, IKWData* item, IKWCollectionView** out, CKWComPtr<Logic> (*newLogic)()) {
  // The caller's pointer is written last, when the logic knows item and view and the view has its
  // logic, so no half-connected view is handed out. If the logic cannot be made, the view is
  // already under the parent, which is why it is destroyed and not merely released.
  CKWComPtr<View> view = NewView<View>();
  if (!view || !Build(parent, view, item)) return;
  view->SetAutoLayout(TRUE);
  CKWComPtr<Logic> logic = newLogic();
  if (!logic) {
    view->Destroy();
    return;
  }
  SetItem(logic.get(), item);
  SetView(logic.get(), view.get());
  view->SetLogic(logic);
  *out = CKWComPtr<IKWCollectionView>(view.get()).Detach();
}

CKWComPtr<IKWItemQueryUiLogic> NewLogicBase() {
  CKWComPtr<IKWItemQueryUiLogic> logic;
  if (!CreateLogicBaseObject(&logic)) return nullptr;
  return logic;
}

// The update bracket around a refill's setters.
class UpdateBracket {
 public:
  // Holds a bare pointer, so a bracket must be declared after the smart pointer that owns the
  // frame: locals die in reverse order, and EndUpdate then still has a frame to call. The
  // destructor also closes the update on an early return.
  explicit UpdateBracket(IPWFrame* frame) : frame_(frame) {
    frame_->BeginUpdate();
    frame_->PrepareUpdate();
  }
  ~UpdateBracket() { frame_->EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  IPWFrame* frame_;
};

template <class L>
CKWComPtr<L> LogicOf(IKWCollectionView* view) {
  CKWComPtr<IUnknown> logic;
  if (view) view->GetLogic(&logic);
  return As<L>(logic);
}

CKWStringW NoteSummary(const CKWStringW& note) {
  CKWStringW summary;
  MakeSummaryText(note, 0, summary);
  return summary;
}

// The plain file of a page the store wrote, or empty when the path leads outside its folders.
CKWStringW StorePageFile(const CKWStringW& path) {
  if (path.IsEmpty()) return CKWStringW();
  const std::u16string root = FS::ConvertToPureFile(kStoreRootAlias).str();
  const std::u16string file = FS::ConvertToPureFile(path.c_str()).str();
  if (root.empty() || file.empty()) return CKWStringW();
  // The slash ends the root's name. With the root /a/store, a file /a/store2/x.htm would match the
  // bare root but does not match /a/store/. The size test also turns away the root folder itself.
  std::u16string prefix = root;
  if (prefix.back() != u'/') prefix += u'/';
  if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) return CKWStringW();
  // A path such as /a/store/../x.htm passes the prefix test although it leads out of the store, so
  // a parent step in the middle is refused as well.
  if (file.find(u"/../") != std::u16string::npos) return CKWStringW();
  return CKWStringW(file);
}

// Shared by the personal and the group editor, which differ in their logic and in the query on the
// page address. The item is optional and goes to the logic alone, since the view is built with
// null data; the note itself comes later, from an update recipe.
void CreateEmbedViewWith(IPWFrame* parent, IKWData* item, IKWCollectionView** out, CKWComPtr<IKWEntityLogic> logic,
                         const CKWStringW& query) {
  CKWComPtr<IKWEmbedRichEditor> view;
  if (!CreateEmbedView(&view)) return;
  if (!logic) {
    view->Destroy();
    return;
  }
  if (item) SetItem(logic.get(), item);
  logic->SetEntity(view);
  CKWStringW address;
  GetEditorHtmlPath(address);
  address += query;
  if (!Build(parent, view, nullptr)) return;
  view->SetName(kEmbedViewName);
  view->SetAutoLayout(TRUE);
  CKWComPtr<IBaseRichEditor> editor = As<IBaseRichEditor>(view);
  if (editor) editor->ForwardHostFlag(1);
  view->SetLogic(logic);
  // The editor stays hidden until UpdateHtmlView or UpdateLocalHtmlFileView has something to show.
  // The page address is set after this, once the logic and the host flag are in place.
  view->SetHidden(TRUE);
  if (editor) editor->SetPageURL(address.c_str());
  *out = CKWComPtr<IKWCollectionView>(view.get()).Detach();
}

}  // namespace

BOOL CreateEmbedView(IKWEmbedRichEditor** out) {
  if (!out) return FALSE;
  return SUCCEEDED(Util::PW::CreateObject(KW_IID(IKWEmbedRichEditor), out)) && *out ? TRUE : FALSE;
}

void CreateRichTextView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return;
  CreateCommon<IKWCollectionRichTextView>(parent, item, out, &NewLogicBase);
  // CreateCommon does not write to out when it fails, so the caller has to pass it in as null for
  // this test to catch the failure.
  if (!*out) return;
  CKWComPtr<IPWRichEdit> edit;
  FindChildAs(CKWComPtr<IKWCollectionView>(*out).As<IPWElement>(), kRichEditName, &edit);
  if (edit) edit->ResetPosition(0, 0);
}

// Unlike in CreateCommon, the logic is on the view before Build, so it is there when OnCreate
// runs; the context follows once the view is built. Both objects are made before the view joins
// the parent, so when one is missing there is nothing to take away from the pane.
void CreateLinkView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return;
  CKWComPtr<IKWLinkView> view = NewView<IKWLinkView>();
  CKWComPtr<IKWLinkLogic> logic = NewLogic<IKWLinkLogic>();
  if (!view || !logic) return;
  SetItem(logic, item);
  view->SetLogic(logic);
  if (!Build(parent, view, item)) return;
  view->SetAutoLayout(TRUE);
  logic->SetContext(view);
  *out = CKWComPtr<IKWCollectionView>(view.get()).Detach();
}

void CreateFileView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out || !item || !parent) return;
  CreateCommon<IKWFileView>(parent, item, out, &NewLogicBase);
}

void CreateAudioView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out || !item || !parent) return;
  CreateCommon<IKWAudioView>(parent, item, out, &NewLogicBase);
}

void CreateHQAudioView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out || !item || !parent) return;
  CreateCommon<IKWHQAudioView>(parent, item, out, &NewLogic<IKWHQAudioLogic>);
}

// UpdateLocationView passes the map address to this logic through IKWLinkLogic, so the plain base
// logic would not do here.
void CreateLocationView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return;
  CreateCommon<IKWLocationView>(parent, item, out, &NewLogic<IKWLinkLogic>);
}

void CreateUnknownView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return;
  CreateCommon<IKWCollectionUnknownView>(parent, item, out, &NewLogicBase);
}

void CreateWebView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return;
  CKWComPtr<IKWCollectionWebView> view;
  if (!CoreCreateObject(KW_IID(IKWCollectionWebView), &view) || !view || !Build(parent, view, item)) return;
  view->SetAutoLayout(TRUE);
  CKWComPtr<IKWCollectionWebkitLogic> logic = NewLogic<IKWCollectionWebkitLogic>();
  if (!logic) {
    view->Destroy();
    return;
  }
  view->SetLogic(logic);
  logic->SetContext(view);
  // The window handle and the web element are asked for after Build, since the web window is made
  // during the view's creation. AttachWindow comes last, when the logic already has its view and
  // item.
  DWORD hwnd = 0;
  view->GetHWND(&hwnd);
  CKWComPtr<IPWElement> web;
  view->GetWebWindow(&web);
  SetItem(logic, item);
  logic->AttachWindow(hwnd, web);
  *out = CKWComPtr<IKWCollectionView>(view.get()).Detach();
}

void CreatePersonalEmbedView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return;
  CFmtString query;
  query.PropertyDWord(u"EMBED", 1);
  CreateEmbedViewWith(parent, item, out, NewLogic<IKWEmbedRichEditorLogic>().As<IKWEntityLogic>(),
                      query.DoFormat(u"?embed=$EMBED$"));
}

// The page address ends in ?embed=1&grp=1 here, and in ?embed=1 for the personal editor.
void CreateGroupEmbedView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return;
  CFmtString query;
  query.PropertyDWord(u"EMBED", 1);
  query.PropertyDWord(u"GROUP", 1);
  CreateEmbedViewWith(parent, item, out, NewLogic<IKWGroupEmbedEditorLogic>().As<IKWEntityLogic>(),
                      query.DoFormat(u"?embed=$EMBED$&grp=$GROUP$"));
}

// A card view is built as any link view; only the cache that keeps it differs.
void CreateLinkCardView(IPWFrame* parent, IKWData* item, IKWCollectionView** out) { CreateLinkView(parent, item, out); }

// Points the view's present logic at the item without making a new one. The query kind is tried
// first, then the entity kind; a view with neither is left alone. For web cards this also sets the
// id by which CKWLinkCardViewCache finds the view.
void RebindViewLogic(IKWData* item, IKWCollectionView* view) {
  if (!view) return;
  if (CKWComPtr<IKWItemQueryUiLogic> logic = LogicOf<IKWItemQueryUiLogic>(view)) {
    SetItem(logic.get(), item);
  } else if (CKWComPtr<IKWEntityLogic> entity = LogicOf<IKWEntityLogic>(view)) {
    SetItem(entity.get(), item);
  }
}

void UpdateRichTextView(IKWData* item, IKWCollectionView* view) {
  if (!As<IKWCollectionRichTextView>(view)) return;
  RebindViewLogic(item, view);
  UpdateCollectionRichEditView(item, view);
}

void UpdateLinkView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWData> content = ContentOf(item);
  if (!content) return;
  CKWComPtr<IKWLinkView> link = As<IKWLinkView>(view);
  if (link) {
    RebindViewLogic(item, view);
    CKWComPtr<IKWLinkLogic> logic = LogicOf<IKWLinkLogic>(view);
    const int32_t linkType = item->GetInt(ItemKey::nLinkType, 0);
    const CKWStringW url = content->GetString("strUrl");
    // Type 0 fills the plain link's own fields inside one update bracket; for other types
    // ShowWebCard gets the whole content and the link type.
    if (linkType == 0) {
      UpdateBracket bracket(link);
      if (logic) {
        logic->SetLinkType(linkType);
        logic->SetUrl(url.c_str());
      }
      link->SetUrl(url.c_str());
      link->SetTitle(content->GetString("strTitle").c_str());
      link->SetSummary(content->GetString("strSummary").c_str());
      link->SetSource(content->GetString("strSource").c_str());
      link->SetImagePath(content->GetString("strImagePath").c_str());
    } else {
      if (logic) {
        logic->SetUrl(url.c_str());
        logic->SetLinkType(linkType);
      }
      link->SetUrl(url.c_str());
      link->ShowWebCard(linkType, content);
    }
  }
  Trace(u"CKWBaseViewFactory::UpdateLinkView");
}

void UpdateAudioView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWData> content = ContentOf(item);
  if (!content) return;
  CKWComPtr<IKWAudioView> audio = As<IKWAudioView>(view);
  if (audio) {
    RebindViewLogic(item, view);
    UpdateBracket bracket(audio);
    audio->SetContent(item);
    const CKWStringW note = content->GetString("strNote");
    // An empty note makes no SetNote call; otherwise its summary is set into the loaded text under
    // the name CONTENT.
    if (!note.IsEmpty()) {
      CFmtString fmt;
      fmt.PropertyString(u"CONTENT", NoteSummary(note).c_str());
      audio->SetNote(fmt.DoFormat(KWLoadString(u"Trovary_UI_Note", GetPlatformModuleName().c_str()).c_str()).c_str());
    }
  }
  Trace(u"CKWBaseViewFactory::UpdateAudioView");
}

void UpdateHQAudioView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWHQAudioView> audio = As<IKWHQAudioView>(view);
  if (!audio) return;
  // Rebound before the content is checked, so that the logic does not keep pointing at the
  // previous item when there is none.
  RebindViewLogic(item, view);
  CKWComPtr<IKWData> content = ContentOf(item);
  if (!content) return;
  CKWComPtr<IKWHQAudioLogic> logic = LogicOf<IKWHQAudioLogic>(view);
  if (!logic) return;
  logic->SetFilePath(content->GetString("strAudioFile").c_str());
  {
    UpdateBracket bracket(audio);
    audio->SetImage(content->GetString("strImage").c_str());
    audio->SetTitle(content->GetString("strTitle").c_str());
    audio->SetSummary(content->GetString("strSummary").c_str());
  }
  audio->RefreshSavedState();
}

void UpdateFileView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWData> content = ContentOf(item);
  if (!content) return;
  CKWComPtr<IKWFileView> file = As<IKWFileView>(view);
  if (file) {
    RebindViewLogic(item, view);
    UpdateBracket bracket(file);
    file->SetContent(item);
  }
  Trace(u"CKWBaseViewFactory::UpdateFileView");
}

void UpdateLocationView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWLocationView> location = As<IKWLocationView>(view);
  CKWComPtr<IKWData> content = ContentOf(item);
  if (!location || !content) return;
  RebindViewLogic(item, view);
  CKWComPtr<IKWLinkLogic> logic = LogicOf<IKWLinkLogic>(view);
  UpdateBracket bracket(location);
  // The loaded pattern is given latitude first and longitude second, and a missing coordinate
  // counts as 0.0. The same address goes to the logic and to the view, so the two agree on the
  // place.
  const CKWStringW map = CKWStringW::Formatted(
      KWLoadString(u"URL_GETLOCATION_URL", GetPlatformModuleName().c_str()).c_str(),
      content->GetDouble("ddLatitude", 0.0), content->GetDouble("ddLongtitude", 0.0));
  if (logic) logic->SetUrl(map.c_str());
  location->SetNote(NoteSummary(content->GetString("strNote")).c_str());
  location->SetImagePath(content->GetString("strImagePath").c_str());
  location->SetAddress(content->GetString("strPathAbs").c_str());
  location->SetAddressDetail(content->GetString("strPathDetail").c_str());
  location->SetMapUrl(map.c_str());
}

// The content is not read: picture and prompt are the same for each unknown item, and just the
// logic's item changes.
void UpdateUnknownView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWCollectionUnknownView> unknown = As<IKWCollectionUnknownView>(view);
  if (!item || !unknown) return;
  RebindViewLogic(item, view);
  unknown->SetImage((GetResPathPrefix() + u"Misc\\Trovary\\unknown_icon2.png").c_str());
  unknown->SetSummary(KWLoadString(u"Trovary_UnknownView_Prompt", GetPlatformModuleName().c_str()).c_str());
}

void UpdateHtmlView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IBaseRichEditor> editor = As<IKWEmbedRichEditor>(view) ? As<IBaseRichEditor>(view) : nullptr;
  if (!editor || !item) return;
  RebindViewLogic(item, view);
  CKWComPtr<IKWData> content = ContentOf(item);
  // Without content an empty page is loaded, so the previous note does not stay in the shared
  // editor.
  if (!content) {
    editor->LoadHTMLData(u"", u"", nullptr);
    return;
  }
  const CKWStringW title = item->GetString(ItemKey::strTitle);
  CKWStringW html = content->GetString(ItemKey::strHtml);
  if (content->GetBool(ItemKey::bIsZip)) {
    CKWStringW plain;
    if (FAILED(UnzipNoteHtml(html, plain))) {
      // The stored form stays as it is, so nothing is lost; the pane shows an empty page.
      TROVARY_LOG(kLogDetail, u"CKWBaseViewFactory::UpdateHtmlView!unzip failed[dwLocalID=%u]",
                  item->GetDWord(ItemKey::dwId));
      view->SetHidden(FALSE);
      editor->LoadHTMLData(u"", u"", nullptr);
      return;
    }
    html = plain;
    // The plain text and the cleared flag are written back together. A second showing of the same
    // data then finds plain HTML and skips the unzipping; with the flag left set, it would try to
    // unzip text that is already plain.
    content->SetString(ItemKey::strHtml, html.c_str());
    content->SetBool(ItemKey::bIsZip, false);
  }
  view->SetHidden(FALSE);
  editor->LoadHTMLData(title.c_str(), html.c_str(), nullptr);
}

void UpdateUrlView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWCollectionWebView> web = As<IKWCollectionWebView>(view);
  CKWComPtr<IKWData> content = ContentOf(item);
  if (!web || !item) return;
  RebindViewLogic(item, view);
  if (!content) return;
  {
    UpdateBracket bracket(web);
    CKWComPtr<IPWElement> window;
    web->GetWebWindow(&window);
    CKWComPtr<IPWFrame> frame = As<IPWFrame>(window);
    // The web view is shared with plaza items, whose update sets margins of 15, 12, 0 and 1. They
    // have to go back to zero here, or a web page shown after a plaza item would keep them.
    if (frame) frame->SetMargins(PWRect{0, 0, 0, 0});
  }
  const CKWStringW url = content->GetString(ItemKey::strHtmlUrl);
  web->SetHidden(FALSE);
  web->Navigate(url.c_str());
}

// Loads the note by the address of its page file, not as HTML text. A missing manager, an empty
// path and a path that StorePageFile refuses all end in an empty file name, and the editor is then
// given an empty title and address.
void UpdateLocalHtmlFileView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IBaseRichEditor> editor = As<IKWEmbedRichEditor>(view) ? As<IBaseRichEditor>(view) : nullptr;
  if (!editor || !item) return;
  RebindViewLogic(item, view);
  if (!ContentOf(item)) {
    editor->LoadHTMLDataByURL(u"", u"", nullptr);
    return;
  }
  const CKWStringW title = item->GetString(ItemKey::strTitle);
  const DWORD id = item->GetDWord(ItemKey::dwId);
  CKWStringW path;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->GetItemHtmlFile(id, &path);
  const CKWStringW file = StorePageFile(path);
  view->SetHidden(FALSE);
  if (file.IsEmpty()) {
    TROVARY_LOG(kLogDetail, u"CKWCollectViewFactory::UpdateLocalHtmlView!no page file[dwLocalID=%u]", id);
    editor->LoadHTMLDataByURL(u"", u"", nullptr);
    return;
  }
  editor->LoadHTMLDataByURL(title.c_str(), (CKWStringW(kLocalFileScheme) + file).c_str(), nullptr);
}

void UpdatePlazaView(IKWData* item, IKWCollectionView* view) {
  CKWComPtr<IKWCollectionWebView> web = As<IKWCollectionWebView>(view);
  if (!web || !item) return;
  RebindViewLogic(item, view);
  CKWStringW url;
  CKWComPtr<ITrovaryMgr> mgr;
  // Without the manager the address stays empty, and Navigate is still called with it.
  if (GetTrovaryMgr(&mgr) && mgr) mgr->GetPlazaDetailUrl(item->GetDWord(ItemKey::dwId), &url);
  // This bracket lasts to the end of the function, so the margins, the navigation and the unhiding
  // fall into one update.
  UpdateBracket bracket(web);
  CKWComPtr<IPWElement> window;
  web->GetWebWindow(&window);
  CKWComPtr<IPWFrame> frame = As<IPWFrame>(window);
  if (frame) frame->SetMargins(PWRect{15, 12, 0, 1});
  web->Navigate(url.c_str());
  web->SetHidden(FALSE);
}

}  // namespace KWViewRecipe
