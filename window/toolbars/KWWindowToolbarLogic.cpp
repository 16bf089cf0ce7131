/*
 * Wraps a base toolbar logic and adds what both windows share around it: a search logic bound to
 * the toolbar's search box, announcements through the event centre, and the end of a list refresh.
 * The control and the sync state stay in the inner logic and are asked for at each use; the only
 * state kept here is the search logic. InitShared creates it, so ClearSearch does nothing before
 * that.
 */
#include "window/toolbars/KWWindowToolbarLogic.h"

#include "client/basalt/KWStringTable.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/ui/Tips.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/ITrovaryEvents.h"

namespace {
constexpr DWORD kSearchRecords = 5;
}  // namespace

HRESULT CKWWindowToolbarLogic::InitShared(IPWFrame* ctrl, IKWData* data) {
  HRESULT hr = Forward(&IKWToolbarLogic::Init, ctrl, data);
  // Dropped before the lookup, so a repeated set-up whose control has no search box does not keep
  // the earlier logic. The result stays the base's: a missing box is no failure.
  search_ = nullptr;
  CKWComPtr<IPWElement> box;
  if (ctrl) FindChildElement(CKWComPtr<IPWFrame>(ctrl).As<IPWElement>(), u"SearchCtrl", &box);
  CKWComPtr<IKWComboSearchCtrl> combo = box.As<IKWComboSearchCtrl>();
  if (combo && CoreCreateObject(KW_IID(IKWSearchLogic), &search_) && search_) {
    search_->SetSearchCtrl(combo);
    search_->SetMaxRecords(kSearchRecords);
  }
  return hr;
}

HRESULT CKWWindowToolbarLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  if (OnOwnEvent(eventId, data)) return S_OK;
  // The inner logic is asked for the handler interface at each event; if it has none, the event
  // ends here with S_OK.
  CKWComPtr<IKWEventHandler> inner = CKWComPtr<IUnknown>(static_cast<IUnknown*>(Inner())).As<IKWEventHandler>();
  return inner ? inner->OnEvent(eventId, p2, p3, data) : S_OK;
}

CKWComPtr<IPWFrame> CKWWindowToolbarLogic::Ctrl() {
  CKWComPtr<IPWFrame> ctrl;
  GetCtrl(&ctrl);
  return ctrl;
}

BOOL CKWWindowToolbarLogic::Syncing() {
  BOOL syncing = FALSE;
  IsSyncing(&syncing);
  return syncing;
}

void CKWWindowToolbarLogic::ClearSearch() {
  if (search_) search_->ClearKeyword();
}

void CKWWindowToolbarLogic::Fire(DWORD eventId, IKWData* data) {
  // The event centre's key is the control's window: without a control nothing is announced.
  CKWComPtr<IPWFrame> ctrl = Ctrl();
  if (!ctrl) return;
  DWORD hwnd = 0;
  ctrl->GetHWND(&hwnd);
  CKWEventCenter::GetInstance()->Fire(hwnd, eventId, 0, u"", data);
}

void CKWWindowToolbarLogic::FireStorageFull(bool opening) {
  CKWComPtr<IKWData> data;
  // If the data can't be created the event still goes out, with null data, just as when the window
  // is not opening.
  if (opening && SUCCEEDED(Util::Data::CreateKWData(&data)) && data) data->SetBool("bFetchByOpenWnd", true);
  Fire(kUiSyncAllDrafts, data);
}

void CKWWindowToolbarLogic::OnListRefreshed(int eUpdate) {
  CKWComPtr<IPWFrame> ctrl = Ctrl();
  if (eUpdate == eUpdateList_Failed && ctrl) {
    CKWComPtr<IPWFrame> root;
    ctrl->GetRootFrame(&root);
    // The tip is centred on the root frame: left 100 and right 500 give x 300. Without a root the
    // zeroed rectangle puts it at 0, 0.
    PWRect rc{};
    if (root) root->GetScreenRect(&rc);
    CKWStringW icon = GetResPathPrefix();
    icon += u"Misc\\Trovary\\fail_icon.png";
    CKWStringW text = KWLoadString(u"Trovary_refreshFail", GetPlatformModuleName());
    Tips::ShowResultTip((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, icon.c_str(), text.c_str());
  }
  StopSync();
}

void CKWWindowToolbarLogic::OnServerSync(IKWData* data) {
  if (data && data->GetBool("bAsc")) StartSync();
}
