/*
 * Owns the group collection window from its creation to its destruction and keeps its parts on one
 * group. CreateWnd builds the frame and its areas, SwitchGroup either builds the window or moves
 * the existing one to another group, and OnRootDestroyed drops what belonged to it. root_ tells
 * whether a window exists, and groupId_ is the group that the title, the factories and the welcome
 * page follow. Areas learn of a switch through an event fired under the window's handle, to which
 * BuildAreas subscribed them.
 */
#include "window/main/KWGroupMainWndLogic.h"

#include "client/granite/KWContact.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWProcessMemory.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/IGroupCollectionEvents.h"
#include "public/IGroupCollectionMgr.h"
#include "window/list/IKWCollectionListView.h"
#include "window/main/KWCollectMainWndLogic.h"
#include "window/main/KWGroupListViewLogic.h"
#include "window/main/KWMainWndAreas.h"
#include "window/profile/KWGroupProfileLogic.h"
#include "window/toolbars/KWGroupSubToolbarLogic.h"
#include "window/toolbars/KWGroupToolbarLogic.h"
#include "window/toolbars/KWToolbarCtrl.h"

namespace {

// The key depends on the receiver: "dwGroupID" for data the areas are built from, "dwNewGroupID"
// for the change event, which is the key the list logic reads. Null if the data object cannot be
// made.
CKWComPtr<IKWData> GroupTree(const char* key, DWORD groupId) {
  CKWComPtr<IKWData> data;
  if (SUCCEEDED(Util::Data::CreateKWData(&data)) && data) data->SetDWord(key, groupId);
  return data;
}

}  // namespace

CKWGroupMainWndLogic::CKWGroupMainWndLogic() {
  // The kinds are registered here so that they are known before CreateWnd makes the skin part that
  // names them.
  RegisterMainWndSkinKinds();
  if (SUCCEEDED(KWCreateDelegate(rootGone_, this))) ConnectHandler(rootGone_, &CKWGroupMainWndLogic::OnRootDestroyed);
}

CKWGroupMainWndLogic::~CKWGroupMainWndLogic() {
  // root_ is still set only if the window outlives this object. The listener must then come off
  // first, or the window's later destruction would call into a deleted object.
  if (root_ && rootGone_) root_.As<IPWElement>()->RemoveDestroyListener(rootGone_.get());
  DisconnectHandlers1(rootGone_);
  ReleaseDelegate(rootGone_);
}

// ---- building ----
HRESULT CKWGroupMainWndLogic::CreateWnd(IKWData* data, IPWFrame** root) {
  if (!root) return E_POINTER;
  *root = nullptr;
  // The base builds without data; the group to show was taken before.
  CKWComPtr<IKWData> tree = data ? CKWComPtr<IKWData>(data) : GroupTree("dwGroupID", groupId_);
  if (!tree) return E_FAIL;
  root_ = BuildMainWndFrame(u"GroupCollectWnd");
  if (!root_) return E_FAIL;
  // Data passed in may name another group than groupId_, so the id is taken back from it before
  // the title and areas, which both read groupId_.
  groupId_ = tree->GetDWord("dwGroupID");
  SetTitle();
  mainPanel_ = MainWndChildFrame(root_, u"MainPanel");
  if (rootGone_) root_.As<IPWElement>()->AddDestroyListener(rootGone_.get());
  BuildAreas(tree);
  // No placement is kept for the group window.
  if (CKWComPtr<IPWWindow> window = root_.As<IPWWindow>()) {
    window->CenterWindow(0);
    window->Show();
  }
  // The caller gets its own reference; root_ keeps the window's for later switches.
  root_.CopyTo(root);
  return S_OK;
}

void CKWGroupMainWndLogic::SetTitle() {
  // The name is found in two steps: the group code gives the uin, and the uin gives the name.
  SetMainWndTitle(root_, u"Trovary_UI_GroupNameTitle", u"GROUP",
                  Util::Group::GetGroupName(Util::Group::GetGroupUinByCode(groupId_)));
}

void CKWGroupMainWndLogic::BuildAreas(IKWData* data) {
  if (CKWComPtr<IKWLogic> profile = BuildMainWndProfile(root_, CLSID_KWGroupProfileLogic, data)) {
    SetProfileLogic(profile);
    SubscribeToMainWnd(root_, profile);
  }
  BuildMainWndToolbars(this, root_, CKWGroupToolbarCtrl::kCLSID, CKWGroupToolbarLogic::kCLSID, CKWGroupSubToolbarLogic::kCLSID, data);
  // Must start null, because the builder fills only an empty out pointer.
  CKWComPtr<IKWViewFactory> viewFactory;
  if (CKWComPtr<IKWViewContainerLogic> content = BuildMainWndContentPane(
          root_, KW_IID(IKWGroupViewFactory), KW_IID(IKWGroupViewContainerLogic), data, &viewFactory)) {
    SetViewContainerLogic(content);
    SubscribeToMainWnd(root_, content);
  }
  // Outside the if on purpose: the factory can be handed out even when the container logic could
  // not be made. A factory of another interface leaves viewFactory_ null, which later uses check
  // for.
  viewFactory_ = viewFactory.As<IKWGroupViewFactory>();
  if (viewFactory_) viewFactory_->SetGroupId(groupId_);
  CKWComPtr<IKWItemFactory> itemFactory;
  if (CKWComPtr<IKWListViewLogic> list =
          BuildMainWndList(root_, CLSID_KWGroupItemFactory, CLSID_KWGroupListViewLogic, data, &itemFactory)) {
    SetListLogic(list);
    SubscribeToMainWnd(root_, list);
  }
  // As with the view factory, this is taken whether or not the list was built, and kept so that
  // SwitchTo can pass on the next group.
  itemFactory_ = itemFactory.As<IKWGroupItemFactory>();
  if (itemFactory_) itemFactory_->SetGroupId(groupId_);
}

// ---- showing and switching ----
HRESULT CKWGroupMainWndLogic::SwitchGroup(IKWData* pParam, BOOL* pbRemember) {
  if (pbRemember) *pbRemember = FALSE;
  if (!pParam) return E_FAIL;
  const DWORD wanted = pParam->GetDWord("dwGroupID");
  // Without a window the id is set first, since ShowWnd builds from groupId_. With one it must
  // stay as it is, or the comparison below could not see a change: showing 7 and asked for 9,
  // groupId_ stays 7 and SwitchTo(9) runs.
  if (!root_) groupId_ = wanted;
  BOOL built = FALSE;
  HRESULT hr = ShowWnd(nullptr, &built);
  // A window just built already shows the wanted group, so no switch or reload follows.
  if (FAILED(hr) || built) return hr;
  // Reopening the same group keeps the list as it stands unless the manager had flagged a pending
  // open, in which case the list is told to reload.
  if (wanted == groupId_) {
    CKWComPtr<IGroupCollectionMgr> mgr;
    BOOL flagged = FALSE;
    if (GetGroupCollectionMgr(&mgr) && mgr && SUCCEEDED(mgr->TakePendingOpen(wanted, &flagged)) && flagged)
      CKWEventCenter::GetInstance()->Fire(MainWndHwnd(root_), kUiReloadList, 0, u"", nullptr);
    return S_OK;
  }
  SwitchTo(wanted);
  return S_OK;
}

void CKWGroupMainWndLogic::SwitchTo(DWORD groupId) {
  // The id comes first because SetTitle and ShowWelcome read it. The factories follow before the
  // event, since the list logic answers the event by loading the new group, whose items and views
  // should be made for that group.
  groupId_ = groupId;
  SetTitle();
  if (itemFactory_) itemFactory_->SetGroupId(groupId);
  if (viewFactory_) viewFactory_->SetGroupId(groupId);
  CKWComPtr<IKWData> change = GroupTree("dwNewGroupID", groupId);
  CKWEventCenter::GetInstance()->Fire(MainWndHwnd(root_), kUiGroupChanged, 0, u"", change);
  ShowWelcome(TRUE);
}

HRESULT CKWGroupMainWndLogic::GetGroupId(DWORD* pdwGroupId) {
  if (pdwGroupId) *pdwGroupId = groupId_;
  return S_OK;
}

// The main panel's display values while the welcome page shows and while the list does.
constexpr DWORD kMainPanelWelcome = 2;
constexpr DWORD kMainPanelList = 1;

HRESULT CKWGroupMainWndLogic::ShowWelcome(BOOL show) {
  if (CKWComPtr<IPWPanel> panel = mainPanel_.As<IPWPanel>())
    panel->SetDisplayValue(show ? kMainPanelWelcome : kMainPanelList);
  const CKWStringW misc = GetMiscResPath();
  const CKWStringW welcome = misc + u"Trovary\\welcomeIconGrp.gft";
  const CKWStringW emptyCategory = misc + u"Trovary\\welcomeNoAllIconGrp.gft";
  CKWComPtr<IGroupCollectionMgr> mgr;
  // Stays FALSE if the manager is missing or the call fails, so the state then counts as not at
  // the end.
  BOOL descEnd = FALSE;
  if (GetGroupCollectionMgr(&mgr) && mgr) mgr->IsDescEnd(groupId_, &descEnd);
  // The "no result" picture is named only once the group's list has reached its end; before that
  // the path is empty.
  const CKWStringW noResult = descEnd ? misc + u"Trovary\\welcomeNoSearchGrp.gft" : CKWStringW();
  return ShowWelcomePage(show, welcome.c_str(), emptyCategory.c_str(), noResult.c_str());
}

// ---- the group manager's notices ----
HRESULT CKWGroupMainWndLogic::GetTipPosition(int* pX, int* pY) {
  if (!pX || !pY) return E_POINTER;
  // The centre goes to a local first, so the caller's values stay untouched when the window's
  // centre cannot be had.
  KWPoint centre{};
  HRESULT hr = GetWndCenter(&centre);
  if (FAILED(hr)) return hr;
  *pX = centre.x;
  *pY = centre.y;
  return S_OK;
}

HRESULT CKWGroupMainWndLogic::SetHasOtherTypes(DWORD dwValue) {
  hasOtherTypes_ = dwValue ? TRUE : FALSE;
  return S_OK;
}

HRESULT CKWGroupMainWndLogic::OnGroupNotice(DWORD dwOldLocalId, DWORD dwNewLocalId, IKWData* pItem) {
  return ReplaceItem(dwOldLocalId, dwNewLocalId, pItem);
}

HRESULT CKWGroupMainWndLogic::RemoveItem(DWORD dwLocalId) { return NotifyItemDel(dwLocalId); }

HRESULT CKWGroupMainWndLogic::OnCategoryNotice(DWORD* pdwCategory) { return GetSelectedCategory(pdwCategory); }

HRESULT CKWGroupMainWndLogic::RefreshItem(const DWORD* pdwKind, DWORD dwLocalId, IKWData* pItem) {
  // The kind comes by pointer and is read at once, so null is refused before the base is called.
  if (!pdwKind) return E_POINTER;
  return OnItemUpdated(*pdwKind, dwLocalId, pItem);
}

// ---- closing ----
HRESULT CKWGroupMainWndLogic::OnCloseWnd(DWORD value) {
  // With no window there is nothing to close, and listeners hear nothing. Otherwise they are told
  // before the base handles the close.
  if (!root_) return S_OK;
  FireEvent<IGroupCollectionEvents>(u"CloseGroupCollectWnd()",
                                    [](IGroupCollectionEvents* l) { l->CloseGroupCollectWnd(); });
  return CKWMainWndLogicForwarder::OnCloseWnd(value);
}

HRESULT CKWGroupMainWndLogic::OnRootDestroyed(IPWElement*) {
  // The references go before the event, so a listener that calls back finds no window. Clearing
  // root_ also keeps the destructor from removing a listener from a destroyed element. groupId_
  // stays, so GetGroupId still gives the last group.
  root_ = nullptr;
  mainPanel_ = nullptr;
  itemFactory_ = nullptr;
  viewFactory_ = nullptr;
  FireEvent<IGroupCollectionEvents>(u"DestroyGroupCollectWnd()",
                                    [](IGroupCollectionEvents* l) { l->DestroyGroupCollectWnd(); });
  TROVARY_LOG(kLogDetail, u"CKWGroupMainWndLogic::OnDestroyWin!the collection window is closed");
  Util::Misc::ReleaseFreeMemory();
  Util::Misc::MinimizeWorkingSet(0);
  // The manager is reset last, after the listeners have been told that the window is gone.
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (GetGroupCollectionMgr(&mgr) && mgr) mgr->FlushAndReset();
  return S_OK;
}
