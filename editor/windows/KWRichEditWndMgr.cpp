/*
 * Keeps at most one editor window for each local id in windows_. OpenOrActivate and UpdateItem
 * load an item into the window found under the id, after SaveEdits has tried to store what was
 * edited there; OpenOrActivate creates a window when there is none. A window leaves the map in two
 * ways: Close takes it out and ends it itself, while a window closed otherwise is reported through
 * OnWndEvent. Both remove the entry first, so that an empty map afterwards means the last window
 * has gone.
 */
#include "editor/windows/KWRichEditWndMgr.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "editor/logics/KWDraftEditorLogic.h"
#include "editor/windows/EditWndHelpers.h"
#include "editor/windows/EditWndPlacement.h"
#include "public/IKWEditorViews.h"
#include "public/ITrovaryMgr.h"

namespace {

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

}  // namespace

CKWRichEditWndMgr* CKWRichEditWndMgr::GetInstance() { return &CKWModuleContext::Singleton<CKWRichEditWndMgr>(); }

CKWRichEditWndMgr::CKWRichEditWndMgr() { CKWModuleContext::Provide<IKWRichEditWndService>(this); }

// Withdrawn first, so that the service is no longer handed out while the manager is being torn
// down.
CKWRichEditWndMgr::~CKWRichEditWndMgr() {
  CKWModuleContext::Withdraw<IKWRichEditWndService>(this);
  events_.UnadviseAll();
}

// A Drafts part decides alone: if its title and text are both empty the result is
// Trovary_No_Title, even when Summary has a title. Without Drafts the title comes from Summary,
// but the sub-title and the abstract come from the item itself.
CKWStringW CKWRichEditWndMgr::TitleOf(IKWData* item) {
  CKWStringW title;
  CKWComPtr<IKWData> drafts;
  CKWComPtr<IKWData> summary;
  if (item && SUCCEEDED(item->GetData(ItemKey::Drafts, &drafts)) && drafts) {
    title = drafts->GetString(ItemKey::strTitle);
    if (title.IsEmpty()) title = EditWndTitleCut(drafts->GetString(ItemKey::strText));
  } else if (item && SUCCEEDED(item->GetData(ItemKey::Summary, &summary)) && summary) {
    title = summary->GetString(ItemKey::strTitle);
    if (title.IsEmpty()) title = item->GetString(ItemKey::strSubTitle);
    if (title.IsEmpty()) title = EditWndTitleCut(item->GetString(ItemKey::strAbstract));
  }
  if (title.IsEmpty()) title = Text(u"Trovary_No_Title");
  return title;
}

CKWComPtr<IKWRichEditWnd> CKWRichEditWndMgr::Find(DWORD dwLocalID) const {
  auto it = windows_.find(dwLocalID);
  return it == windows_.end() ? CKWComPtr<IKWRichEditWnd>() : it->second;
}

BOOL CKWRichEditWndMgr::Exists(DWORD dwLocalID) const { return windows_.count(dwLocalID) ? TRUE : FALSE; }

// Returns the item to load: the one handed in when nothing was saved or the saved one cannot be
// read, else a fresh read.
CKWComPtr<IKWData> CKWRichEditWndMgr::SaveEdits(DWORD dwLocalID, IKWRichEditWnd* window, IKWData* item) {
  CKWComPtr<IKWRichEditorLogic> logic;
  if (FAILED(window->GetLogic(&logic)) || !logic) return CKWComPtr<IKWData>(item);
  CKWComPtr<IKWDraftLocalSave> save = logic.As<IKWDraftLocalSave>();
  // S_FALSE counts as nothing saved, which is why the test is not FAILED.
  if (!save || save->SaveEditsLocally() != S_OK) return CKWComPtr<IKWData>(item);
  TROVARY_LOG(kLogDetail, u"CKWRichEditWndMgr::SaveEdits!重新加载前保存草稿[dwLocalID=%d]", dwLocalID);
  // The item handed in was read before the save.
  CKWComPtr<ITrovaryMgr> mgr;
  CKWComPtr<IKWData> saved;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->GetItem(dwLocalID, &saved)) || !saved)
    return CKWComPtr<IKWData>(item);
  return saved;
}

void CKWRichEditWndMgr::OpenOrActivate(DWORD dwLocalID, IKWData* item) {
  if (CKWComPtr<IKWRichEditWnd> window = Find(dwLocalID)) {
    window->LoadData(SaveEdits(dwLocalID, window, item));
    ShowEditWndWithPlacement(window);
    return;
  }
  CKWComPtr<IKWRichEditWnd> window = CreateEditWnd(item);
  if (!window) return;
  window->LoadData(item);
  ShowEditWndWithPlacement(window);
  windows_[dwLocalID] = window;
}

void CKWRichEditWndMgr::UpdateItem(DWORD dwLocalID, IKWData* item) {
  if (CKWComPtr<IKWRichEditWnd> window = Find(dwLocalID)) window->LoadData(SaveEdits(dwLocalID, window, item));
}

void CKWRichEditWndMgr::Close(DWORD dwLocalID) {
  auto it = windows_.find(dwLocalID);
  if (it == windows_.end()) return;
  // Out of the map before closing: the closing event must not find it there a second time.
  CKWComPtr<IKWRichEditWnd> window = it->second;
  windows_.erase(it);
  CKWComPtr<IPWElement> element = window.As<IPWElement>();
  // With the watch off, OnWndEvent does not run for this window, so the placement and the
  // destroying are done here.
  CKWEditWndCloseWatch::Unadvise(events_, element);
  // Read before Close, while the window still has a place to report. It is kept only if no other
  // window remains.
  CKWComPtr<IKWData> placement = EditWndPlacementOf(window);
  if (window->Close(0) != S_OK) return;
  if (windows_.empty() && placement) SaveEditorPlacement(placement);
  DestroyEditWndLater(element);
}

CKWComPtr<IKWRichEditWnd> CKWRichEditWndMgr::CreateEditWnd(IKWData* item) {
  CKWComPtr<IKWWebRichEditWnd> made;
  if (FAILED(Util::PW::CreateObject(KW_IID(IKWWebRichEditWnd), &made)) || !made) return nullptr;
  CKWComPtr<IKWRichEditWnd> window(made.get());
  CKWComPtr<IKWWebRichEditorLogic> logic;
  if (!CoreCreateObject(KW_IID(IKWWebRichEditorLogic), &logic) || !logic) {
    window->Destroy();
    return nullptr;
  }
  if (FAILED(window->OnCreate(nullptr, item))) {
    window->Destroy();
    return nullptr;
  }
  // Advised after the last step that returns early, so the failure paths above need no Unadvise.
  CKWEditWndCloseWatch::Advise(events_, CKWComPtr<IPWElement>(window.As<IPWElement>()), &CKWRichEditWndMgr::OnWndEvent);
  InitWithEditorPage(window, logic);
  window->SetTitle(EditWndCaption(u"Trovary_NewCollection_Title", TitleOf(item)).c_str());
  CKWDataReport::GetInstance()->ReportWebEditWndOpen();
  return window;
}

HRESULT CKWRichEditWndMgr::OnWndEvent(DWORD eventId, IPWElement* sender, PWEventArgs*) {
  if (!closeWatch_.IsClosedEvent(events_, eventId, sender, KW_IID(IKWWebRichEditWnd))) return S_OK;
  // Held for the whole handler: the map's entry may be the window's last reference.
  CKWComPtr<IPWElement> window(sender);
  // The event brings the window and not its id, so the map is searched by value.
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (IsSameEditWnd(it->second, window)) {
      windows_.erase(it);
      break;
    }
  }
  closeWatch_.Finish(window, windows_.empty());
  return S_OK;
}
