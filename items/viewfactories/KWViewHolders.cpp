/*
 * Keeps detail views between selections and ties their end to the events of the window that showed
 * them. Each holder is a singleton that registers an event delegate when constructed and
 * unregisters it when destroyed; the delegate's window-destroyed slot calls back into the holder,
 * which then destroys what it keeps. The editors and the web view each serve one item after
 * another, while link cards are found by the item their logic points at.
 */
#include "items/viewfactories/KWViewHolders.h"

#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/records/ItemRecord.h"
#include "items/base/UiEventIds.h"
#include "items/viewfactories/KWViewRecipes.h"
#include "public/IGroupCollectionEvents.h"
#include "public/ITrovaryEvents.h"

namespace {

// Delegate slots of the window-destroyed events.
constexpr size_t kDestroyTrovaryWndSlot = 9;
constexpr size_t kDestroyGroupCollectWndSlot = 1;

template <class I>
CKWComPtr<I> As(IUnknown* p) {
  CKWComPtr<I> out;
  if (p) p->QueryInterface(KW_IID(I), reinterpret_cast<void**>(&out));
  return out;
}

// The cast picks the delegate's Events interface, and Unregister repeats it so that the core is
// given the same pointer to remove.
template <class Events, class D>
void Register(const CKWComPtr<D>& delegate) {
  if (delegate) CoreRegisterExtension(KW_IID(Events), static_cast<Events*>(delegate.get()));
}

template <class Events, class D>
void Unregister(CKWComPtr<D>& delegate) {
  if (delegate) CoreUnregisterExtension(KW_IID(Events), static_cast<Events*>(delegate.get()));
  ReleaseDelegate(delegate);
}

}  // namespace

// ---- single-view holders ----

HRESULT CKWViewHolder::Get(IPWFrame* parent, IKWData* item, IKWCollectionView** out, BOOL autoScale) {
  if (!out) return E_POINTER;
  // A recipe that makes nothing leaves view_ null, so the next request tries again. The item
  // matters for this first build alone; later items reach the view through the update recipes.
  if (!view_) {
    recipe_(parent, item, &view_);
    if (view_) view_->SetKeepAlive(TRUE);
  }
  if (!view_) return S_OK;
  // Repeated on each handout, because the one editor still carries the settings of the note
  // before: a note opened with autoScale FALSE would otherwise leave scaling off for the next.
  if (editor_) {
    CKWComPtr<IBaseRichEditor> editor = As<IKWEmbedRichEditor>(view_) ? As<IBaseRichEditor>(view_) : nullptr;
    if (editor) {
      editor->UpdateClientSize();
      editor->ResetCommStatus();
      editor->SetAutoScaleImage(autoScale);
      // The pane shows notes read-only; editing switches it on again.
      editor->SetContentEditable(FALSE);
    }
  }
  *out = CKWComPtr<IKWCollectionView>(view_).Detach();
  return S_OK;
}

HRESULT CKWViewHolder::GetView(IKWCollectionView** out) {
  if (!out) return E_POINTER;
  *out = view_ ? CKWComPtr<IKWCollectionView>(view_).Detach() : nullptr;
  return S_OK;
}

HRESULT CKWViewHolder::ReleaseView() {
  if (!view_) return S_OK;
  // The local reference keeps the view alive until Destroy returns.
  CKWComPtr<IKWCollectionView> view = std::move(view_);
  view->Destroy();
  return S_OK;
}

// The destructor unregisters the handler and lets the reference go without calling Destroy;
// destroying the view is left to ReleaseView. Exists only looks the holder up, so asking does not
// bring one into being.
#define KW_SINGLE_VIEW_HOLDER(Class, Recipe, Editor, Events, Make, Slot)        \
  Class::Class() : CKWViewHolder(Recipe, Editor) {                              \
    Make(delegate_, this);                                                      \
    ConnectHandlerSlot<Slot>(delegate_, &CKWViewHolder::ReleaseView);           \
    Register<Events>(delegate_);                                                \
  }                                                                             \
  Class::~Class() { Unregister<Events>(delegate_); }                            \
  Class* Class::GetInstance() { return &CKWModuleContext::Singleton<Class>(); } \
  bool Class::Exists() { return CKWModuleContext::Find<Class>() != nullptr; }

KW_SINGLE_VIEW_HOLDER(CKWWebViewHolder, &KWViewRecipe::CreateWebView, false, ITrovaryEvents, CreateDelegate27,
                      kDestroyTrovaryWndSlot)
KW_SINGLE_VIEW_HOLDER(CKWEmbedViewHolder, &KWViewRecipe::CreatePersonalEmbedView, true, ITrovaryEvents,
                      CreateDelegate27, kDestroyTrovaryWndSlot)
KW_SINGLE_VIEW_HOLDER(CKWGroupEmbedViewHolder, &KWViewRecipe::CreateGroupEmbedView, true, IGroupCollectionEvents,
                      CreateDelegate7, kDestroyGroupCollectWndSlot)

#undef KW_SINGLE_VIEW_HOLDER

// ---- link cards ----

CKWLinkCardViewCache::CKWLinkCardViewCache() {
  CreateDelegate27(delegate_, this);
  ConnectHandlerSlot<kDestroyTrovaryWndSlot>(delegate_, &CKWLinkCardViewCache::DestroyAll);
  Register<ITrovaryEvents>(delegate_);
}

CKWLinkCardViewCache::~CKWLinkCardViewCache() {
  Unregister<ITrovaryEvents>(delegate_);
  views_.clear();
}

CKWLinkCardViewCache* CKWLinkCardViewCache::GetInstance() {
  return &CKWModuleContext::Singleton<CKWLinkCardViewCache>();
}

bool CKWLinkCardViewCache::Exists() { return CKWModuleContext::Find<CKWLinkCardViewCache>() != nullptr; }

// Views that are no longer valid are dropped without Destroy, and valid ones that are not
// keep-alive are destroyed. With cards for items 7 and 8 of which only 7 is keep-alive, a request
// for 8 destroys the old view of 8 here and then builds a new one.
void CKWLinkCardViewCache::Purge() {
  for (auto it = views_.begin(); it != views_.end();) {
    BOOL valid = FALSE;
    (*it)->IsValid(&valid);
    if (!valid) {
      it = views_.erase(it);
      continue;
    }
    DWORD keep = 0;
    (*it)->IsKeepAlive(&keep);
    if (keep) {
      ++it;
      continue;
    }
    CKWComPtr<IKWCollectionView> view = std::move(*it);
    it = views_.erase(it);
    view->Destroy();
  }
}

HRESULT CKWLinkCardViewCache::GetOrCreate(IPWFrame* parent, IKWData* item, IKWCollectionView** out) {
  if (!out) return E_POINTER;
  Purge();
  if (!item) return S_OK;
  const DWORD id = item->GetDWord(ItemKey::dwId);
  // No key is stored beside the view: it is the id in the view's logic, so rebinding that logic to
  // another item also changes which item the view is found for.
  for (const auto& view : views_) {
    CKWComPtr<IUnknown> logic;
    view->GetLogic(&logic);
    CKWComPtr<IKWItemQueryUiLogic> entity = As<IKWItemQueryUiLogic>(logic);
    DWORD shown = 0;
    if (entity && SUCCEEDED(entity->GetQueryValue(&shown)) && shown == id) {
      *out = CKWComPtr<IKWCollectionView>(view).Detach();
      return S_OK;
    }
  }
  CKWComPtr<IKWCollectionView> made;
  KWViewRecipe::CreateLinkCardView(parent, item, &made);
  if (!made) return S_OK;
  // The list takes its own reference before Detach gives the other one to the caller.
  views_.push_back(made);
  *out = made.Detach();
  return S_OK;
}

HRESULT CKWLinkCardViewCache::DestroyAll() {
  // Emptied first, so that code reached from Destroy does not find a dying view in the cache.
  std::vector<CKWComPtr<IKWCollectionView>> views = std::move(views_);
  views_.clear();
  for (auto& view : views) view->Destroy();
  return S_OK;
}
