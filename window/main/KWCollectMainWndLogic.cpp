/*
 * Builds the personal collection window, keeps its parts wired together while it is open and
 * cleans up once its root frame is gone. CreateWnd makes the frame, subscribes the drafts service
 * and the areas, and then applies the stored placement. OnCloseWnd measures and saves that
 * placement while the frames still exist; OnRootDestroyed later drops the references and tells the
 * listeners. Child frames are looked up by name under root_, which is null before creation and
 * after destruction, so operations that can arrive at other times have to allow for that.
 */
#include "window/main/KWCollectMainWndLogic.h"

#include "client/granite/KWContact.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWProcessMemory.h"
#include "client/shell/KWScreen.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/stored/ItemHelpers.h"
#include "hostui/tips/KWCollectionTipsMgr.h"
#include "hostui/tips/KWCollectionTipsWndForVelaTab.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/IKWDraftsCommitService.h"
#include "public/IKWItemFactory.h"
#include "public/IKWViewFactory.h"
#include "window/list/IKWCollectionListView.h"
#include "window/main/KWCollectListViewLogic.h"
#include "window/main/KWMainWndAreas.h"
#include "window/main/KWMainWndPlacement.h"
#include "window/profile/KWCollectProfileLogic.h"
#include "window/toolbars/KWCollectSubToolbarLogic.h"
#include "window/toolbars/KWCollectToolbarLogic.h"
#include "window/toolbars/KWToolbarCtrl.h"

namespace {

// The panel's width becomes `width`, its height stays.
void SetPanelWidth(IPWFrame* panel, int32_t width) {
  if (!panel) return;
  PWRect rc{};
  panel->GetRect(&rc);
  // The left edge is the anchor: a panel at left 200 given width 300 ends at right 500.
  rc.right = rc.left + width;
  panel->SetRect(rc);
}

int32_t PanelWidth(IPWFrame* panel) {
  if (!panel) return 0;
  PWRect rc{};
  panel->GetRect(&rc);
  return rc.Width();
}

}  // namespace

CKWCollectMainWndLogic::CKWCollectMainWndLogic() {
  // The skin names the list control by this kind.
  RegisterMainWndSkinKinds();
  // The delegate is made here but joins the frame in CreateWnd, when there is a root to listen to.
  if (SUCCEEDED(KWCreateDelegate(rootGone_, this)))
    ConnectHandler(rootGone_, &CKWCollectMainWndLogic::OnRootDestroyed);
}

CKWCollectMainWndLogic::~CKWCollectMainWndLogic() {
  // A root_ that is still set means the frame has not reported its destruction. The listener must
  // come off before the delegate is released, or the frame would keep calling towards an object
  // that is gone.
  if (root_ && rootGone_) root_.As<IPWElement>()->RemoveDestroyListener(rootGone_.get());
  DisconnectHandlers1(rootGone_);
  ReleaseDelegate(rootGone_);
  CloseTabTips();
}

DWORD CKWCollectMainWndLogic::RootHwnd() const { return MainWndHwnd(root_); }

// ---- building ----
HRESULT CKWCollectMainWndLogic::CreateWnd(IKWData*, IPWFrame** root) {
  // The out pointer is cleared first, so a caller sees null when the frame cannot be built.
  if (!root) return E_POINTER;
  *root = nullptr;
  root_ = BuildMainWndFrame(u"CollectionWnd");
  if (!root_) return E_FAIL;
  SetMainWndTitle(root_, u"Trovary_UI_NickNameTitle", u"ME", Util::Contact::GetPublicName(Util::Contact::GetSelfUin()));
  SubscribeDrafts();
  BuildAreas();
  if (rootGone_) root_.As<IPWElement>()->AddDestroyListener(rootGone_.get());
  // Pane set-up is split around the placement: the paint handler is in place before ApplyPlacement
  // first shows the window, while the split limits and drag listeners follow once the stored
  // widths have been applied.
  panes_.SetUpListLine(root_);
  ApplyPlacement();
  panes_.SetUpSplitters(root_);
  root_.CopyTo(root);
  return S_OK;
}

void CKWCollectMainWndLogic::SubscribeDrafts() {
  // The drafts manager hears every UI event of the window before the areas do.
  CKWComPtr<IKWDraftsCommitService> drafts;
  // The drafts service is optional: without it the window is built all the same.
  if (!CoreGetService(KW_IID(IKWDraftsCommitService), &drafts) || !drafts) return;
  drafts->SetMainWnd(RootHwnd());
  SubscribeToMainWnd(root_, drafts);
}

void CKWCollectMainWndLogic::BuildAreas() {
  // An area that cannot be made is skipped and the later ones are still built. The base logic is
  // given each profile, content and list logic before that logic is subscribed to the window's
  // events.
  if (CKWComPtr<IKWLogic> profile = BuildMainWndProfile(root_, CLSID_KWCollectProfileLogic, nullptr)) {
    SetProfileLogic(profile);
    SubscribeToMainWnd(root_, profile);
  }
  BuildMainWndToolbars(this, root_, CKWCollectionToolbarCtrl::kCLSID, CKWCollectToolbarLogic::kCLSID, CKWCollectSubToolbarLogic::kCLSID, nullptr);
  BuildContentArea();
  BuildListArea();
  BuildFolderArea();
}

void CKWCollectMainWndLogic::BuildContentArea() {
  CKWComPtr<IKWViewContainerLogic> logic = BuildMainWndContentPane(
      root_, KW_IID(IKWCollectViewFactory), KW_IID(IKWCollectViewContainerLogic), nullptr, nullptr);
  if (!logic) return;
  SetViewContainerLogic(logic);
  SubscribeToMainWnd(root_, logic);
}

void CKWCollectMainWndLogic::BuildListArea() {
  CKWComPtr<IKWListViewLogic> logic =
      BuildMainWndList(root_, CLSID_KWCollectItemFactory, CLSID_KWCollectListViewLogic, nullptr, nullptr);
  if (!logic) return;
  SetListLogic(logic);
  SubscribeToMainWnd(root_, logic);
}

void CKWCollectMainWndLogic::BuildFolderArea() {
  // The panel is looked up first because the folder logic is created inside it; a skin without the
  // panel gets no folder logic.
  CKWComPtr<IPWFrame> panel = MainWndChildFrame(root_, u"FolderPanel");
  if (!panel) return;
  CKWComPtr<IKWCollectionFolderLogic> folders;
  if (!CoreCreateObject(KW_IID(IKWCollectionFolderLogic), &folders) || !folders) return;
  folders->Create(panel, nullptr);
  folders_ = folders;
  SubscribeToMainWnd(root_, folders);
}

// Chooses between three openings: centred when nothing is stored, maximised when bZoomed was
// saved, otherwise the stored rectangle if it passes the check against the primary screen. The
// pane widths are restored afterwards in the last two cases.
void CKWCollectMainWndLogic::ApplyPlacement() {
  CKWComPtr<IPWWindow> window = root_.As<IPWWindow>();
  if (!window) return;
  CKWComPtr<IKWData> placement;
  if (!LoadMainWndPlacement(&placement) || !placement) {
    // With no stored placement the pane widths are left alone too, as the function returns after
    // the layout below.
    window->CenterWindow(0);
    window->Show();
  } else if (placement->GetInt("bZoomed") != 0) {
    window->Show();
    window->Maximize();
  } else {
    int screenWidth = 0;
    int screenHeight = 0;
    Util::Shell::GetPrimaryScreenSize(&screenWidth, &screenHeight);
    const KWMainWndRect rc{placement->GetInt("nX"), placement->GetInt("nY"), placement->GetInt("nWidth"),
                           placement->GetInt("nHeight")};
    // The stored form is position and size, the window wants edges: x 100, y 80, width 900, height
    // 600 becomes {100, 80, 1000, 680}. A rectangle that fails the check is dropped in favour of
    // centring.
    if (IsMainWndPlacementUsable(rc, screenWidth, screenHeight))
      window->SetPlacement({rc.x, rc.y, rc.x + rc.width, rc.y + rc.height});
    else
      window->CenterWindow(0);
    window->Show();
  }
  // Layout comes before the widths, because SetPanelWidth keeps the left edge and height that it
  // reads from each panel.
  root_->Layout();
  if (!placement) return;
  // The minimum also covers a stored 0, which is what PanelWidth reports for a panel that was
  // missing when the window closed.
  SetPanelWidth(MainWndChildFrame(root_, u"ListViewPanel"),
                std::max<int32_t>(placement->GetInt("nListViewWidth"), kMinListViewWidth));
  SetPanelWidth(MainWndChildFrame(root_, u"FolderPanel"),
                std::max<int32_t>(placement->GetInt("nFolderCtlWidth"), kMinFolderCtlWidth));
}

// ---- closing ----
HRESULT CKWCollectMainWndLogic::OnCloseWnd(DWORD value) {
  // Once the root has been destroyed there is nothing left to measure, so the close is neither
  // saved nor forwarded.
  if (!root_) return S_OK;
  CKWComPtr<IKWData> placement;
  if (SUCCEEDED(Util::Data::CreateKWData(&placement)) && placement) {
    placement->SetInt("nListViewWidth", PanelWidth(MainWndChildFrame(root_, u"ListViewPanel")));
    placement->SetInt("nFolderCtlWidth", PanelWidth(MainWndChildFrame(root_, u"FolderPanel")));
    PWRect rc{};
    // If the root offers no window interface, the empty rectangle and the normal state are what
    // gets saved.
    DWORD state = kPWShowNormal;
    if (CKWComPtr<IPWWindow> window = root_.As<IPWWindow>()) {
      window->GetPlacement(&rc);
      window->GetShowState(&state);
    }
    placement->SetInt("nX", rc.left);
    placement->SetInt("nY", rc.top);
    placement->SetInt("nWidth", rc.Width());
    placement->SetInt("nHeight", rc.Height());
    // When this is 1, the next opening maximises the window and does not use the saved
    // coordinates.
    placement->SetInt("bZoomed", state == kPWShowMaximized ? 1 : 0);
    SaveMainWndPlacement(placement);
  }
  FireTrovaryEvent(u"CloseTrovaryWnd()", [](ITrovaryEvents* l) { l->CloseTrovaryWnd(); });
  // Forwarding comes last, so that the sizes are read and the listeners told before the base logic
  // acts on the close.
  return CKWMainWndLogicForwarder::OnCloseWnd(value);
}

HRESULT CKWCollectMainWndLogic::OnRootDestroyed(IPWElement*) {
  // The references are let go before the event is fired, so a listener that calls back in finds no
  // root. A null root_ also keeps the destructor from reaching for the dead frame.
  root_ = nullptr;
  folders_ = nullptr;
  panes_.Clear();
  CloseTabTips();
  FireTrovaryEvent(u"DestroyTrovaryWnd()", [](ITrovaryEvents* l) { l->DestroyTrovaryWnd(); });
  TROVARY_LOG(kLogDetail, u"CKWCollectMainWndLogic::OnDestroyWin!the collection window is closed");
  // The window held most of the module's memory: give it back to the system.
  Util::Misc::ReleaseFreeMemory();
  Util::Misc::MinimizeWorkingSet(0);
  CKWComPtr<ITrovaryMgr> mgr;
  // The manager is flushed and reset after the listeners have heard of the destruction, so they
  // are not notified against a manager that was just reset.
  if (GetTrovaryMgr(&mgr) && mgr) mgr->FlushAndReset();
  return S_OK;
}

// ---- the window's own operations ----
HRESULT CKWCollectMainWndLogic::ShowWelcome(BOOL show) {
  const CKWStringW misc = GetMiscResPath();
  const CKWStringW welcome = misc + u"Trovary\\welcomeIcon.png";
  const CKWStringW emptyCategory = misc + u"Trovary\\welcomeNoAllIcon.gft";
  BOOL descEnd = FALSE;
  // The no-result icon shows only once the whole server list has been read.
  const CKWStringW noResult =
      ConfigGetBool("bDescEnd", &descEnd) && descEnd ? misc + u"Trovary\\welcomeNoSearch.gft" : CKWStringW();
  return ShowWelcomePage(show, welcome.c_str(), emptyCategory.c_str(), noResult.c_str());
}

HRESULT CKWCollectMainWndLogic::ShowCapacityExceedTip() {
  CKWComPtr<ITrovaryMgr> mgr;
  UINT64 used = 0;
  UINT64 total = 0;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->GetCapacity(&used, &total);
  // The values are unsigned, so the comparison guards against wrapping: used 12 of 10 gives room 0
  // instead of a huge number. With no manager both are 0, and so is the room.
  const UINT64 room = used < total ? total - used : 0;
  return CKWCollectionTipsMgr::GetInstance().ShowCapacityExceedTip(root_.get(), room, total);
}

HRESULT CKWCollectMainWndLogic::ShowForNewItem(BOOL showTabTips) {
  // The event below is addressed to the window's handle, so the window is brought up first; if
  // there is still no root, there is nobody to tell.
  ShowWnd(nullptr, nullptr);
  if (!root_) return S_OK;
  CKWEventCenter::GetInstance()->Fire(RootHwnd(), kUiNewItemClicked, 0, u"", nullptr);
  if (showTabTips) ShowTabTipsOnce();
  return S_OK;
}

void CKWCollectMainWndLogic::CloseTabTips() {
  // Reached from the destructor as well as from OnRootDestroyed, so finding no tip window is
  // normal.
  if (CKWComPtr<IPWWindow> tips = std::move(tabTips_)) tips.As<IPWFrame>()->Destroy();
}

void CKWCollectMainWndLogic::ShowTabTipsOnce() {
  // Without the configuration section the shown flag could not be kept, and the tip would come
  // back each time.
  if (!HasTrovaryConfig()) return;
  BOOL shown = FALSE;
  if (ConfigGetBool("bPopupTipsByVelaTabFirst", &shown) && shown) return;
  CKWComPtr<IKWCollectionTipsWndForVelaTab> tips;
  if (SUCCEEDED(Util::PW::CreateObject(KW_IID(IKWCollectionTipsWndForVelaTab), &tips)) && tips &&
      SUCCEEDED(tips->OnCreate(nullptr, nullptr))) {
    tips->SetOwnerWindow(RootHwnd());
    PWRect owner{};
    PWRect own{};
    root_->GetScreenRect(&owner);
    tips->GetPlacement(&own);
    // Puts the tip's middle on the window's middle: an owner from 100 to 1100 and a tip 300 wide
    // give x = 600 - 150 = 450.
    const int32_t x = (owner.left + owner.right) / 2 - own.Width() / 2;
    const int32_t y = (owner.top + owner.bottom) / 2 - own.Height() / 2;
    tips->SetPlacement({x, y, x + own.Width(), y + own.Height()});
    tips->Show();
    // Held until the collection window goes: nothing else keeps it open.
    tabTips_ = tips;
  }
  // Set whether or not the tip window could be made, so a failed attempt is not repeated at the
  // next new item.
  ConfigSetBool("bPopupTipsByVelaTabFirst", TRUE);
}
