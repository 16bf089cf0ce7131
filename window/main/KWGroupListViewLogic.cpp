/*
 * Runs the item list for a single group: it picks the data provider, starts loads, answers window
 * events and offers a delete entry on a row. Attach sets up the group, the provider and the first
 * load; after that, work arrives through OnEvent, the list control's right click and the row
 * menu's callbacks. The group manager is fetched anew for each piece of work. groupId_ ties the
 * parts together, so a switch of group has to replace both it and the provider before it loads
 * again.
 */
#include "window/main/KWGroupListViewLogic.h"

#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/codes/ItemTypes.h"
#include "core/reports/DataReport.h"
#include "core/stored/GroupItemRights.h"
#include "core/stored/ItemHelpers.h"
#include "public/IGroupCollectionEvents.h"
#include "public/IGroupCollectionMgr.h"
#include "public/ITrovaryEvents.h"
#include "window/providers/KWDataFilters.h"
#include "window/providers/KWDataProvider.h"

namespace {

// Null when the manager cannot be had, even if the call had filled the pointer, so callers need
// only one test.
CKWComPtr<IGroupCollectionMgr> Mgr() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr)) mgr = nullptr;
  return mgr;
}

}  // namespace

CKWGroupListViewLogic::~CKWGroupListViewLogic() {
  // The map is made in Attach only when the list frame yields an element, so it can still be null
  // here. Its handlers are bound to this object and must be gone before the object is.
  if (events_) events_->UnadviseAll();
  events_.reset();
}

HRESULT CKWGroupListViewLogic::Attach(IPWFrame* pList, IKWData* pInit) {
  if (FAILED(CKWOuterListLogic::Attach(pList, pInit))) return E_FAIL;
  // The id comes first because the provider is built from it, and the provider comes before
  // LoadLocal, which would otherwise start without this group's source. Without init data the
  // group is 0.
  SetGroupId(pInit ? pInit->GetDWord("dwGroupID") : 0);
  InstallProvider(groupId_);
  LoadLocal();
  rowMenu_.Register(KWGroupRowMenuDelete, kGroupRowMenuDeleteId);
  if (CKWComPtr<IPWElement> element = ListFrame().As<IPWElement>()) {
    events_ = std::make_unique<CKWElementEventMap<CKWGroupListViewLogic>>(this);
    events_->Advise(element, kListCtrlRowRightClicked, &CKWGroupListViewLogic::OnRowRightClicked);
  }
  return S_OK;
}

// A provider whose filter chain cannot get the group filter is not taken: the list keeps the
// one it has.
void CKWGroupListViewLogic::InstallProvider(DWORD groupId) {
  CKWComPtr<IKWDataProvider> provider;
  if (FAILED(CreateDataProvider(kDataProviderGroup, &provider)) || !provider) return;
  CKWComPtr<IKWData> param;
  if (SUCCEEDED(Util::Data::CreateKWData(&param)) && param) {
    param->SetDWord("dwGroupID", groupId);
    provider->SetParam(param);
  }
  // A provider that offers no filter chain is installed as it is. One that offers a chain but gets
  // no filter is dropped by the return, before SetDataProvider is reached.
  if (CKWComPtr<IKWDataFilterChain> chain = provider.As<IKWDataFilterChain>()) {
    CKWComPtr<IKWDataFilter> group;
    if (FAILED(CreateDataFilter(kDataFilterGroup, &group)) || !group) return;
    chain->AddFilter(group);
  }
  SetDataProvider(provider);
}

HRESULT CKWGroupListViewLogic::SetGroupId(DWORD dwGroupId) {
  groupId_ = dwGroupId;
  return S_OK;
}

HRESULT CKWGroupListViewLogic::GetGroupId(DWORD* pdwGroupId) {
  if (!pdwGroupId) return E_POINTER;
  *pdwGroupId = groupId_;
  return S_OK;
}

// ---- items ----

void CKWGroupListViewLogic::FetchVoice(DWORD id) {
  if (CKWComPtr<IGroupCollectionMgr> mgr = Mgr()) mgr->FetchItemDetail(groupId_, id);
}

void CKWGroupListViewLogic::WriteVoice(DWORD id, const CKWStringW& path) {
  CKWComPtr<IGroupCollectionMgr> mgr = Mgr();
  CKWComPtr<IKWData> stored;
  // The file is written from the manager's stored item, looked up by id; if the lookup fails,
  // nothing is written.
  if (mgr && SUCCEEDED(mgr->GetItem(id, &stored)) && stored) WriteItemAudioFile(stored, path);
}

void CKWGroupListViewLogic::ShowEmptyPage(bool empty) {
  if (CKWComPtr<IGroupCollectionMgr> mgr = Mgr()) mgr->ShowWelcomeState(empty ? 1 : 0);
}

// True only when the manager confirms the end. A missing manager or a failed call counts as not at
// the end, and OnEvent passes that answer on with a request for more.
bool CKWGroupListViewLogic::DescEnd() {
  BOOL end = FALSE;
  CKWComPtr<IGroupCollectionMgr> mgr = Mgr();
  return mgr && SUCCEEDED(mgr->IsDescEnd(groupId_, &end)) && end;
}

HRESULT CKWGroupListViewLogic::GetItemData(DWORD dwId, IKWData** ppItem) {
  CKWComPtr<IGroupCollectionMgr> mgr = Mgr();
  return mgr ? mgr->GetItem(dwId, ppItem) : E_FAIL;
}

HRESULT CKWGroupListViewLogic::OnFilterNotify(DWORD, IKWData*) { return S_OK; }

HRESULT CKWGroupListViewLogic::LoadLocalNext() {
  if (CKWComPtr<IGroupCollectionMgr> mgr = Mgr()) mgr->LoadMore();
  TROVARY_LOG(kLogProgress, u"CKWGroupListViewLogic::LoadLocalNext!NextLoadAsync, dwGroupID=%d", groupId_);
  return S_OK;
}

// ---- the window's events ----

HRESULT CKWGroupListViewLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  // Both ways of asking for more, the button and scrolling to the end, share one path, as do the
  // four load results. Other ids go to the inner handler, so a new event needs a case here only if
  // the group list treats it differently; with no inner handler they yield E_FAIL.
  switch (eventId) {
    case kUiMoreButtonClicked:
    case kUiListScrolledToEnd:
      return PassMoreRequest(eventId, p2, p3, DescEnd());
    case kUiStatusIconClicked:
      return OnStatusClicked(p2);
    case kUiServerSearchLoaded:
    case kUiLocalSearchLoaded:
    case kUiServerListLoaded:
    case kUiLocalListLoaded:
      return OnLoadFinished(eventId, data);
    case kUiGroupChanged:
      return OnGroupChanged(data);
    default: {
      CKWComPtr<IKWEventHandler> inner = InnerHandler();
      return inner ? inner->OnEvent(eventId, p2, p3, data) : E_FAIL;
    }
  }
}

// The group manager always has room: a failed item is always uploaded again.
HRESULT CKWGroupListViewLogic::OnStatusClicked(DWORD id) {
  CKWComPtr<IGroupCollectionMgr> mgr = Mgr();
  if (!mgr) return E_FAIL;
  CKWComPtr<IKWData> item;
  // An item the manager no longer returns is no error, as there is nothing to upload; only a
  // missing manager fails.
  if (FAILED(mgr->GetItem(id, &item)) || !item) return S_OK;
  const CKWStringW cid = item->GetString(ItemKey::uuidId);
  TROVARY_LOG(kLogProgress, u"CKWListViewLogic::ClickItemStatus!重传收藏项[groupid=%d,id=%u,cid=%s]", groupId_, id,
              cid.c_str());
  return mgr->ReUploadItem(groupId_, id);
}

HRESULT CKWGroupListViewLogic::OnGroupChanged(IKWData* data) {
  if (!data) return S_OK;
  const DWORD next = data->GetDWord("dwNewGroupID");
  // A notice for the group already shown must not clear the list: with groupId_ 7, a notice for 7
  // ends here, while one for 9 goes on.
  if (next == groupId_) return S_OK;
  // The old group's load state and rows go before the id changes, and the keyword and folder are
  // reset so that the old group's search does not narrow the new one.
  ResetLoadState();
  Clear();
  SetGroupId(next);
  SetKeyword(u"");
  SetFolderId(TROVARY::FOLDERID_ALL);
  InstallProvider(next);
  DWORD category = 0;
  GetCategory(&category);
  // Category 0 is already "all", so no category change would follow and the load has to start
  // here.
  if (category == 0) return LoadLocal();
  // The category combo answers by choosing "all"; the category change then loads the group.
  FireEvent<IGroupCollectionEvents>(u"SelectCollectionCategory(TROVARY::CATEGORY_All)",
                                    [](IGroupCollectionEvents* e) { e->SelectCollectionCategory(0); });
  return S_OK;
}

// ---- the row menu ----

HRESULT CKWGroupListViewLogic::OnRowRightClicked(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  IKWData* data = args->data;
  rowMenu_.Show(data->GetInt("nX"), data->GetInt("nY"), data->GetDWord("dwItemID"), data->GetDWord("dwFolderID"));
  return S_OK;
}

HRESULT CKWGroupListViewLogic::BuildRowMenuEntry(DWORD contribution, IKWData* context, IKWData** entry) {
  if (!context || !entry) return E_FAIL;
  // Without the right, the entry is left untouched and the call still succeeds.
  if (contribution == kGroupRowMenuDeleteId && CanDeleteGroupItem(groupId_, context->GetDWord("dwId")))
    *entry = RowMenuDeleteEntry().Detach();
  return S_OK;
}

// The right is checked again here: the menu may have been built before it changed, and the
// command must not trust its builder.
HRESULT CKWGroupListViewLogic::RunRowMenuCommand(DWORD contribution, IKWData*, IKWData* context) {
  if (contribution != kGroupRowMenuDeleteId || !context) return S_OK;
  // The id is read from the menu's context, the same key BuildRowMenuEntry used, so both checks
  // concern the same item.
  const DWORD id = context->GetDWord("dwId");
  if (!CanDeleteGroupItem(groupId_, id)) {
    TROVARY_LOG(kLogProgress, u"CKWGroupListViewLogic::RunRowMenuCommand!delete refused[groupid=%d,id=%u]", groupId_, id);
    return S_OK;
  }
  if (CKWComPtr<IGroupCollectionMgr> mgr = Mgr()) mgr->DeleteItem(id, FALSE);
  CKWDataReport::GetInstance()->ReportDeleteFromList();
  return S_OK;
}
