/*
 * Runs a collection window from a logic object that outlives it. ShowWnd has the outer logic build
 * the window once, looks up its frames, sets up the notices and subscribes to its events; later
 * calls only bring that window forward. Calls from the managers go on to the list and the notices,
 * or out as UI events keyed by the root's window handle. When the root frame is destroyed, its
 * listener runs TearDown, which drops the frames and the area logics but keeps the notices object
 * and the registered delegates. The area logics must therefore be set again for the next window.
 */
#include "window/base/KWBaseMainWndLogic.h"

#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"

namespace {

// Null is accepted too and lets go of the logic held so far.
template <class T, class I>
HRESULT HoldLogic(CKWComPtr<T>& held, I* logic) {
  if (held.get() != logic) held = logic;
  return S_OK;
}

// An unset logic still answers S_OK with a null pointer, so callers must test the pointer and not
// just the result. A pointer that is handed out carries a reference the caller has to release.
template <class T>
HRESULT GiveLogic(const CKWComPtr<T>& held, T** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (held) held.CopyTo(out);
  return S_OK;
}

// A missing child shows only as a null pointer, which is why the members filled from here are
// tested before each use.
CKWComPtr<IPWFrame> FrameOf(IPWElement* root, const char16_t* name) {
  CKWComPtr<IPWFrame> frame;
  FindChildFrame(root, name, &frame);
  return frame;
}

}  // namespace

// Makes what lasts as long as the logic and not just one window: the notices, the file and account
// listeners, and the delegates for the root's end and the offline box.
CKWBaseMainWndLogic::CKWBaseMainWndLogic() : events_(this) {
  if (CoreCreateObject(KW_IID(IKWWindowStatusNotices), &notices_) && notices_) notices_->SetOwner(this);
  if (SUCCEEDED(KWCreateDelegate(rootGone_, this))) ConnectHandler(rootGone_, &CKWBaseMainWndLogic::OnRootGone);
  CreateDelegate10(fileEvents_, this);
  // The slot numbers tie handlers to file events by position, so they must follow any change in
  // the order of the events. Both are connected before the delegate is registered, so an event
  // arriving right afterwards already finds its handler.
  ConnectHandlerSlot<5>(fileEvents_, &CKWBaseMainWndLogic::OnFileItemDel);
  ConnectHandlerSlot<7>(fileEvents_, &CKWBaseMainWndLogic::OnCallItemSelected);
  if (fileEvents_) CoreRegisterExtension(KW_IID(ITrovaryFileEvents), fileEvents_.get());
  if (SUCCEEDED(KWCreateDelegate(accountStatus_, this))) {
    ConnectHandler(accountStatus_, &CKWBaseMainWndLogic::OnAccountStatus);
    CoreRegisterExtension(KW_IID(IKWAccountStatusListener), accountStatus_.get());
  }
  if (SUCCEEDED(CreateTimerDelegate(offlineNotice_, this)))
    ConnectHandler(offlineNotice_, &CKWBaseMainWndLogic::OnOfflineNotice);
}

CKWBaseMainWndLogic::~CKWBaseMainWndLogic() {
  // Each listener is first unregistered, so that no new event comes in, then cut off from this
  // object, then released. Someone else may still hold a reference to the delegate, and it must
  // not call into a destroyed logic.
  if (fileEvents_) CoreUnregisterExtension(KW_IID(ITrovaryFileEvents), fileEvents_.get());
  DisconnectHandlers10(fileEvents_);
  ReleaseDelegate(fileEvents_);
  if (accountStatus_) CoreUnregisterExtension(KW_IID(IKWAccountStatusListener), accountStatus_.get());
  DisconnectHandlers1(accountStatus_);
  ReleaseDelegate(accountStatus_);
  if (offlineNotice_) {
    // The offline box is opened from a timer, which may still be pending here.
    KWTimer::EraseTimerCallback(offlineNotice_.get(), kUiTimerOfflineNotice);
    DisconnectHandlers1(offlineNotice_);
    ReleaseDelegate(offlineNotice_);
  }
  // The window can outlive the logic; without this its later destruction would call a listener
  // whose owner is gone.
  if (root_ && rootGone_) CKWComPtr<IPWFrame>(root_).As<IPWElement>()->RemoveDestroyListener(rootGone_.get());
  DisconnectHandlers1(rootGone_);
  ReleaseDelegate(rootGone_);
  events_.UnadviseAll();
  if (menu_) {
    if (CKWComPtr<IPWFrame> menu = menu_.As<IPWFrame>()) menu->Destroy();
    menu_ = nullptr;
  }
  if (notices_) {
    notices_->TearDown();
    notices_->SetOwner(nullptr);
    notices_ = nullptr;
  }
}

// ---- area logics ----
HRESULT CKWBaseMainWndLogic::SetProfileLogic(IKWLogic* logic) { return HoldLogic(profile_, logic); }
HRESULT CKWBaseMainWndLogic::SetToolbarLogic(IKWLogic* logic) { return HoldLogic(toolbar_, logic); }
HRESULT CKWBaseMainWndLogic::SetSubToolbarLogic(IKWLogic* logic) { return HoldLogic(subToolbar_, logic); }
HRESULT CKWBaseMainWndLogic::SetListLogic(IKWListViewLogic* logic) { return HoldLogic(list_, logic); }
HRESULT CKWBaseMainWndLogic::SetViewContainerLogic(IKWViewContainerLogic* logic) {
  return HoldLogic(viewContainer_, logic);
}
HRESULT CKWBaseMainWndLogic::GetProfileLogic(IKWLogic** logic) { return GiveLogic(profile_, logic); }
HRESULT CKWBaseMainWndLogic::GetToolbarLogic(IKWLogic** logic) { return GiveLogic(toolbar_, logic); }
HRESULT CKWBaseMainWndLogic::GetSubToolbarLogic(IKWLogic** logic) { return GiveLogic(subToolbar_, logic); }
HRESULT CKWBaseMainWndLogic::GetListLogic(IKWListViewLogic** logic) { return GiveLogic(list_, logic); }
HRESULT CKWBaseMainWndLogic::GetViewContainerLogic(IKWViewContainerLogic** logic) {
  return GiveLogic(viewContainer_, logic);
}

// With no list these getters answer S_OK and leave the output untouched, so the caller must give
// it a starting value.
HRESULT CKWBaseMainWndLogic::GetSearchKeyword(CKWStringW* pstrKeyword) {
  return list_ ? list_->GetKeyword(pstrKeyword) : S_OK;
}
HRESULT CKWBaseMainWndLogic::GetSelectedFolder(DWORD* pdwFolderId) {
  return list_ ? list_->GetFolderId(pdwFolderId) : S_OK;
}
HRESULT CKWBaseMainWndLogic::GetSelectedCategory(DWORD* pdwCategory) {
  return list_ ? list_->GetCategory(pdwCategory) : S_OK;
}

HRESULT CKWBaseMainWndLogic::GetWndCenter(KWPoint* pPoint) {
  if (!root_) return E_FAIL;
  if (!pPoint) return E_POINTER;
  PWRect rc{};
  root_->GetScreenRect(&rc);
  // The centre is in screen coordinates: a window from (100, 50) to (900, 650) gives (500, 350).
  // Odd sums lose their half in the integer division.
  pPoint->x = (rc.left + rc.right) / 2;
  pPoint->y = (rc.top + rc.bottom) / 2;
  return S_OK;
}

// ---- the window ----
HRESULT CKWBaseMainWndLogic::ShowWnd(void*, BOOL* pbCreated) {
  // Set before the window is built, so the failure path below has to take it back.
  open_ = TRUE;
  if (created_) {
    if (CKWComPtr<IPWWindow> window = root_.As<IPWWindow>()) {
      window->Restore();
      window->Show();
      window->Activate();
    }
    if (pbCreated) *pbCreated = FALSE;
    // Both successful paths refresh the tip exactly once, since every refresh counts as a showing.
    if (notices_) notices_->RefreshServerPushTip();
    return S_OK;
  }
  CKWComPtr<IPWFrame> root;
  CKWComPtr<IKWMainWndLogic> outer = OuterWnd();
  // The returned root, not the result code, decides success. With no outer logic this calls the
  // base's own CreateWnd, which hands out no root, and ShowWnd fails.
  if (outer) outer->CreateWnd(nullptr, &root);
  if (!root) {
    // No window: nothing is shown, so the manager must not read the window as open.
    open_ = FALSE;
    // pbCreated is not written on this path, and created_ stays FALSE, so the next call tries to
    // build again.
    return E_FAIL;
  }
  root_ = root;
  CKWComPtr<IPWElement> rootElement = root_.As<IPWElement>();
  FindChildElement(rootElement, u"SettingBtn", &settingBtn_);
  welcomePanel_ = FrameOf(rootElement, u"WelcomePanel");
  pageContainer_ = FrameOf(rootElement, u"PageContainer");
  if (welcomePanel_) welcomePanel_->SetHidden(TRUE);
  // The strip must exist before the tip is refreshed below, and welcomePanel_ must be found before
  // ShowWelcome, because ShowWelcomePage does nothing without it.
  if (notices_) notices_->SetUp(root_);
  Subscribe();
  created_ = TRUE;
  if (pbCreated) *pbCreated = TRUE;
  if (notices_) notices_->RefreshServerPushTip();
  ShowWelcome(TRUE);
  // Fired last, so listeners find the window complete and its handle available as the event key.
  CKWEventCenter::GetInstance()->Fire(RootHwnd(), kUiMainWndCreated, 0, u"", nullptr);
  return S_OK;
}

void CKWBaseMainWndLogic::Subscribe() {
  if (settingBtn_) events_.Advise(settingBtn_, kPWEventClick, &CKWBaseMainWndLogic::OnSettingClick);
  CKWComPtr<IPWElement> root = root_.As<IPWElement>();
  if (!root) return;
  // This listener is what leads to TearDown; the close request handler only asks about downloads
  // and tells the outer logic.
  if (rootGone_) root->AddDestroyListener(rootGone_.get());
  events_.Advise(root, kPWEventCloseRequest, &CKWBaseMainWndLogic::OnCloseRequest);
  events_.Advise(root, kPWEventMinimized, &CKWBaseMainWndLogic::OnSizeEvent);
  events_.Advise(root, kPWEventMaximized, &CKWBaseMainWndLogic::OnSizeEvent);
  events_.Advise(root, kPWEventRestored, &CKWBaseMainWndLogic::OnSizeEvent);
}

// Follows ShowWnd and the size events, so a minimised window reads as not shown although it still
// exists.
HRESULT CKWBaseMainWndLogic::IsShown(BOOL* pbShown) {
  if (!pbShown) return E_POINTER;
  *pbShown = open_;
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::OnSizeEvent(DWORD eventId, IPWElement*, PWEventArgs*) {
  if (eventId == kPWEventMaximized) {
    CKWDataReport::GetInstance()->ReportMainWndMaximized();
    open_ = TRUE;
  } else if (eventId == kPWEventMinimized) {
    open_ = FALSE;
  } else if (eventId == kPWEventRestored) {
    open_ = TRUE;
  }
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::OnCloseWnd(DWORD) {
  // Must run while root_ is still held, because the handle is the key; after TearDown RootHwnd
  // answers 0.
  if (root_) CKWEventCenter::GetInstance()->RemoveKey(RootHwnd());
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::CreateWnd(IKWData*, IPWFrame**) { return E_NOTIMPL; }

HRESULT CKWBaseMainWndLogic::OnRootGone(IPWElement*) {
  TearDown();
  return S_OK;
}

// Returns the object to its state before the first ShowWnd. The event handlers are taken off while
// root_ is still held, and clearing created_ makes the next ShowWnd build a window instead of
// restoring one.
void CKWBaseMainWndLogic::TearDown() {
  profile_ = nullptr;
  toolbar_ = nullptr;
  subToolbar_ = nullptr;
  viewContainer_ = nullptr;
  list_ = nullptr;
  pageContainer_ = nullptr;
  welcomePanel_ = nullptr;
  events_.UnadviseAll();
  root_ = nullptr;
  // The notices' timers go with the window: a later window must not lose its notices to them.
  if (notices_) notices_->TearDown();
  settingBtn_ = nullptr;
  created_ = FALSE;
  open_ = FALSE;
  // UnadviseAll above also removed the menu items' handlers, and the menu was made for the old
  // settings button. With menu_ null, the next click on the new button builds and subscribes a
  // fresh one.
  if (menu_) {
    if (CKWComPtr<IPWFrame> menu = menu_.As<IPWFrame>()) menu->Destroy();
    menu_ = nullptr;
  }
}

// ---- the welcome page ----
HRESULT CKWBaseMainWndLogic::ShowWelcome(BOOL bShow) {
  // The outer logic is the one that knows the icons. Comparing it with this object keeps the call
  // from coming back here without end.
  CKWComPtr<IKWCollectMainWndLogic> outer = OuterCollect();
  // Without an outer window logic the base has no icons to show.
  if (!outer || outer.get() == static_cast<IKWCollectMainWndLogic*>(this)) return S_OK;
  return outer->ShowWelcome(bShow);
}

HRESULT CKWBaseMainWndLogic::ShowWelcomePage(BOOL show, const char16_t* welcomeIcon,
                                             const char16_t* emptyCategoryIcon, const char16_t* noResultIcon) {
  if (!welcomePanel_) return S_OK;
  // The content area and the welcome panel always get opposite states, so one replaces the other.
  if (pageContainer_) pageContainer_->SetHidden(show ? TRUE : FALSE);
  welcomePanel_->SetHidden(show ? FALSE : TRUE);
  if (!show) return S_OK;
  CKWStringW keyword;
  DWORD category = 0;
  if (list_) {
    list_->GetKeyword(&keyword);
    list_->GetCategory(&category);
  }
  // A keyword outranks the category: with a search text and category 32 the no-result icon is
  // chosen, with no text and category 32 the empty-category icon, and with no text and category 0
  // the welcome icon. Without a list both values stay empty, which also gives the welcome icon.
  const char16_t* icon = !keyword.IsEmpty() ? noResultIcon : (category == 0 ? welcomeIcon : emptyCategoryIcon);
  CKWComPtr<IPWFrame> first;
  // The icon goes into the panel's first child, so the layout must keep an image there; any other
  // kind of child is left alone.
  welcomePanel_->GetChild(0, &first);
  if (CKWComPtr<IPWImage> image = first.As<IPWImage>()) image->SetImage(icon ? icon : u"");
  return S_OK;
}

// ---- the list ----
HRESULT CKWBaseMainWndLogic::AddItem(DWORD dwLocalId, IKWData* pItem, DWORD) {
  // The managers may call while no window is built; the list calls then do nothing and still
  // succeed.
  return list_ ? list_->AddItem(dwLocalId, pItem) : S_OK;
}
HRESULT CKWBaseMainWndLogic::AddItems(IKWArray* pItems) { return list_ ? list_->AddItems(pItems) : S_OK; }
HRESULT CKWBaseMainWndLogic::ReplaceItem(DWORD dwOldLocalId, DWORD dwLocalId, IKWData* pItem) {
  return list_ ? list_->ReplaceItem(dwOldLocalId, dwLocalId, pItem) : S_OK;
}
HRESULT CKWBaseMainWndLogic::RefreshRow(DWORD dwLocalId) {
  return list_ ? list_->RefreshItemStatus(dwLocalId) : S_OK;
}

HRESULT CKWBaseMainWndLogic::NotifyItemDel(DWORD dwLocalId) {
  if (list_) {
    list_->RemoveItem(dwLocalId);
    if (notices_) notices_->OnItemRemoved(dwLocalId);
  }
  // Fired with or without a list. This object listens to the same event, so the call returns
  // through OnFileItemDel, and that is how the download's notice goes.
  FireTrovaryFileEvent(u"OnItemDel(dwLocalID)", [&](ITrovaryFileEvents* l) { l->OnItemDel(dwLocalId); });
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::OnFileItemDel(DWORD dwLocalId) {
  if (notices_) notices_->OnDownloadItemDeleted(dwLocalId);
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::OnCallItemSelected(DWORD dwLocalId) {
  // Unlike the managers' calls, a selection without a list fails, so the caller can tell that no
  // row was selected.
  if (!list_) return E_FAIL;
  return list_->SelectItem(dwLocalId);
}

HRESULT CKWBaseMainWndLogic::OnItemUpdated(DWORD dwKind, DWORD dwLocalId, IKWData* pItem) {
  if (!root_) return S_OK;
  // Indexed by dwKind, with 0 meaning no event in that place. Kind 4 fires two events,
  // kUiItemRequestKind2 and then kUiItemRequestKind3, while kinds 0 and 6 upwards fire nothing.
  static constexpr DWORD kEvents[][2] = {{0, 0},
                                          {kUiItemRequestKind1, 0},
                                          {kUiItemRequestKind2, 0},
                                          {kUiItemRequestKind3, 0},
                                          {kUiItemRequestKind2, kUiItemRequestKind3},
                                          {kUiItemRequestKind5, 0}};
  if (dwKind == 0 || dwKind >= std::size(kEvents)) return S_OK;
  // The event names the item by its uuid next to the local id; a null item sends an empty uuid.
  const CKWStringW uuid = pItem ? pItem->GetString("uuidId") : CKWStringW();
  for (DWORD eventId : kEvents[dwKind])
    if (eventId) CKWEventCenter::GetInstance()->Fire(RootHwnd(), eventId, dwLocalId, uuid.c_str(), pItem);
  return S_OK;
}

// ---- the status strip ----
HRESULT CKWBaseMainWndLogic::ShowUpdateNotice(BOOL bShow) {
  // notices_ is null when the core could not make the object; the window then works without
  // notices and these calls still succeed.
  return notices_ ? notices_->ShowUpdateNotice(bShow) : S_OK;
}
HRESULT CKWBaseMainWndLogic::ShowMusicPlayStatus(IKWData* pData) {
  return notices_ ? notices_->ShowMusicPlayStatus(pData) : S_OK;
}
HRESULT CKWBaseMainWndLogic::ShowFileDownloadStatus(DWORD dwLocalId, CKWStringW strFileName) {
  return notices_ ? notices_->ShowDownloadStatus(dwLocalId, strFileName.c_str()) : S_OK;
}

// ---- what only the windows do ----
HRESULT CKWBaseMainWndLogic::ShowCapacityExceedTip() { return E_NOTIMPL; }
HRESULT CKWBaseMainWndLogic::OpenEditWnd(IKWData*) { return E_NOTIMPL; }
HRESULT CKWBaseMainWndLogic::ShowForNewItem(BOOL) { return E_NOTIMPL; }
// The personal window shows the capacity; the base has nothing to refresh.
HRESULT CKWBaseMainWndLogic::RefreshCapacity() { return E_NOTIMPL; }

HRESULT CKWBaseMainWndLogic::IsOpen(BOOL* pbOpen) {
  if (!pbOpen) return E_POINTER;
  // Unlike IsShown, a minimised window is still open.
  *pbOpen = root_ ? TRUE : FALSE;
  return S_OK;
}

// A null item carries no content to write, so it only redraws the status whatever the mode: mode 5
// without an item is handled like mode 1.
HRESULT CKWBaseMainWndLogic::UpdateRow(DWORD dwLocalId, IKWData* pItem, DWORD dwMode) {
  if (!list_) return S_OK;
  // Mode 1 is a status change: only the row's status is drawn again; a changed draft (mode 5)
  // brings its new content and times, which may move the row.
  if (dwMode == 1 || !pItem) return list_->RefreshItemStatus(dwLocalId);
  return list_->UpdateItem(dwLocalId, pItem);
}

// ---- helpers ----
CKWComPtr<IKWMainWndLogic> CKWBaseMainWndLogic::OuterWnd() {
  // Falls back to this object when nothing wraps it, so overridable calls still have a target. The
  // result can be null if the outer object lacks the interface, hence the callers' checks.
  CKWComPtr<IUnknown> outer;
  if (FAILED(GetOuter(&outer)) || !outer) return CKWComPtr<IKWMainWndLogic>(static_cast<IKWMainWndLogic*>(this));
  return outer.As<IKWMainWndLogic>();
}

CKWComPtr<IKWCollectMainWndLogic> CKWBaseMainWndLogic::OuterCollect() {
  CKWComPtr<IUnknown> outer;
  // Answers null here instead of this object, which lets ShowWelcome see that nobody can supply
  // icons.
  if (FAILED(GetOuter(&outer)) || !outer) return nullptr;
  return outer.As<IKWCollectMainWndLogic>();
}

DWORD CKWBaseMainWndLogic::RootHwnd() {
  // Stays 0 without a window. The value serves both as the key of the UI events and as the owner
  // handle of the message boxes.
  DWORD hwnd = 0;
  if (root_) root_->GetHWND(&hwnd);
  return hwnd;
}
