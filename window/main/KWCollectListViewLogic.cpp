/*
 * Runs the personal collection's list by laying collection-specific handling over
 * CKWOuterListLogic. Attach installs the provider, starts the first local load and hooks up the
 * row events; from then on control arrives through OnEvent, which deals with some window events
 * here and hands the rest to the inner handler. Items, folder totals and further pages come from
 * the collection manager, which is looked up again for each use, so a missing manager is handled
 * at the point of the call. Configuration flags are likewise read at the moment they matter rather
 * than cached.
 */
#include "window/main/KWCollectListViewLogic.h"

#include "client/basalt/KWFileSystem.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "core/stored/ItemHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"
#include "public/ITrovaryEvents.h"
#include "public/ITrovaryMgr.h"
#include "window/list/ListCtrlEvents.h"
#include "window/providers/KWDataFilters.h"
#include "window/providers/KWDataProvider.h"

namespace {

// Gives null when the lookup fails, whatever the lookup left in the pointer, so callers need just
// one test.
CKWComPtr<ITrovaryMgr> Mgr() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

// A flag that cannot be read counts as off.
bool ConfigFlag(const char* key) {
  BOOL value = FALSE;
  return ConfigGetBool(key, &value) && value;
}

}  // namespace

CKWCollectListViewLogic::CKWCollectListViewLogic() {
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWCollectListViewLogic::OnTimer);
}

CKWCollectListViewLogic::~CKWCollectListViewLogic() {
  // The pending timeout goes before its delegate is released; otherwise a tip due within the first
  // second could call into a destroyed object. DropTipBar needs events_ to unadvise the bar's
  // closed event, so it has to run before the map is emptied and reset.
  if (timer_) KWTimer::EraseTimerCallback(timer_, kUiTimerMultiSelTips);
  ReleaseDelegate(timer_);
  DropTipBar();
  if (events_) events_->UnadviseAll();
  events_.reset();
  folderMenu_.clear();
}

// ---- neighbours ----

DWORD CKWCollectListViewLogic::CurrentFolder() {
  // The result of GetFolderId is not tested: if it writes nothing, the list counts as showing all
  // folders.
  DWORD folder = TROVARY::FOLDERID_ALL;
  GetFolderId(&folder);
  return folder;
}

// ---- attaching ----

HRESULT CKWCollectListViewLogic::Attach(IPWFrame* pList, IKWData* pInit) {
  if (FAILED(CKWOuterListLogic::Attach(pList, pInit))) return E_FAIL;
  CKWComPtr<IKWCollectionListView> list = ListControl();
  if (list) {
    list->SetMultiSelect(TRUE);
    // ShowSelectionLimitTips reads the limit back from the control for its text, so a change here
    // reaches the message too.
    list->SetSelectionLimit(kCollectListSelectionLimit);
  }
  CKWComPtr<IKWDataProvider> provider;
  if (FAILED(CreateDataProvider(kDataProviderPersonal, &provider)) || !provider) return E_FAIL;
  // A provider without a filter chain is used as it is, but a chain whose picture filter cannot be
  // made fails the whole attach. The filter is added before the provider is set and loaded, so it
  // is in place for the first page.
  if (CKWComPtr<IKWDataFilterChain> chain = provider.As<IKWDataFilterChain>()) {
    CKWComPtr<IKWDataFilter> pictures;
    if (FAILED(CreateDataFilter(kDataFilterPicture, &pictures)) || !pictures) return E_FAIL;
    chain->AddFilter(pictures);
  }
  SetDataProvider(provider);
  LoadLocal();
  // Two flags guard the tip: this one decides whether the timer is started, and bShowMultiSelTips
  // is checked when it fires.
  if (ConfigFlag("bPopupSettingGuideTips") && timer_)
    KWTimer::SetTimeout(kMultiSelTipsDelayMs, timer_, kUiTimerMultiSelTips);
  rowMenu_.Register(KWCollectRowMenuFolders, kCollectRowMenuFoldersId);
  rowMenu_.Register(KWCollectRowMenuDelete, kCollectRowMenuDeleteId);
  // Without a list element events_ stays null, which is why the tip methods test it before use.
  if (CKWComPtr<IPWElement> element = ListFrame().As<IPWElement>()) {
    events_ = std::make_unique<CKWElementEventMap<CKWCollectListViewLogic>>(this);
    events_->Advise(element, kListCtrlRowClicked, &CKWCollectListViewLogic::OnRowClicked);
    events_->Advise(element, kListCtrlRowRightClicked, &CKWCollectListViewLogic::OnRowRightClicked);
  }
  return S_OK;
}

HRESULT CKWCollectListViewLogic::OnTimer(DWORD timerId) {
  if (timerId == kUiTimerMultiSelTips) ShowMultiSelTips();
  return S_OK;
}

// ---- items ----

void CKWCollectListViewLogic::FetchVoice(DWORD id) {
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->FetchDetail(id);
}

void CKWCollectListViewLogic::WriteVoice(DWORD id, const CKWStringW& path) { SaveAudioFile(id, path); }

HRESULT CKWCollectListViewLogic::GetItemData(DWORD dwId, IKWData** ppItem) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  return mgr ? mgr->GetItem(dwId, ppItem) : E_FAIL;
}

// Passes on notifications of dwType 1 and answers S_OK to the others. A missing filterData still
// fires the event, with whatever GetData left in the pointer.
HRESULT CKWCollectListViewLogic::OnFilterNotify(DWORD, IKWData* pData) {
  if (!pData || pData->GetDWord("dwType") != 1) return S_OK;
  CKWComPtr<IKWData> filter;
  pData->GetData("filterData", &filter);
  Fire(kUiFilterChanged, 0, u"", filter);
  return S_OK;
}

// ---- loading ----

HRESULT CKWCollectListViewLogic::LoadLocalNext() {
  // The S_OK below does not say that a page was requested: with no manager, the call does nothing
  // but log.
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->LoadMore();
  TROVARY_LOG(kLogProgress, u"CKWCollectListViewLogic::LoadLocalNext!NextLoadAsync...");
  return S_OK;
}

// ---- the window's events ----

HRESULT CKWCollectListViewLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  CKWComPtr<IKWEventHandler> inner = InnerHandler();
  switch (eventId) {
    case kUiMoreButtonClicked:
    case kUiListScrolledToEnd:
      return PassMoreRequest(eventId, p2, p3, ConfigFlag("bDescEnd"));
    case kUiStatusIconClicked:
      return OnStatusClicked(p2, data);
    case kUiFolderCreated:
      return OnFolderChanged(eventId, p2, p3, data);
    case kUiListElementEvent:
      // Repeated events do not stack bars, because a limit tip that is still up makes this call
      // return early.
      ShowSelectionLimitTips();
      return S_OK;
    case kUiServerSearchLoaded:
    case kUiLocalSearchLoaded:
    case kUiServerListLoaded:
    case kUiLocalListLoaded:
      return OnLoadFinished(eventId, data);
    default:
      return inner ? inner->OnEvent(eventId, p2, p3, data) : E_FAIL;
  }
}

HRESULT CKWCollectListViewLogic::OnStatusClicked(DWORD id, IKWData* data) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  if (!mgr) return E_FAIL;
  BOOL room = FALSE;
  mgr->HasFreeCapacity(&room);
  // Room is checked before the item is even looked up, so a full collection ends in the prompt and
  // no upload is tried.
  if (!room) return mgr->ShowCapacityExceedTip();
  CKWComPtr<IKWData> item;
  if (FAILED(mgr->GetItem(id, &item)) || !item) return S_OK;
  const CKWStringW cid = item->GetString(ItemKey::uuidId);
  // Items with a Drafts field are redone through a window event that carries id and cid; others
  // are uploaded again by the manager directly.
  if (item->HasField(ItemKey::Drafts)) {
    TROVARY_LOG(kLogProgress, u"CKWListViewLogic::Event!RedoUITask[id=%u,cid=%s]", id, cid.c_str());
    Fire(kUiRedoFailedUpload, id, cid.c_str(), data);
    return S_OK;
  }
  TROVARY_LOG(kLogProgress, u"CKWListViewLogic::ClickItemStatus!重传收藏项[id=%u,cid=%s]", id, cid.c_str());
  return mgr->ReUpload(id);
}

HRESULT CKWCollectListViewLogic::OnFolderChanged(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  CKWComPtr<IKWEventHandler> inner = InnerHandler();
  // The inner handler sees the change first, and CurrentFolder is read after it. If it is absent
  // or fails, nothing is loaded and the event still counts as handled.
  if (!inner || FAILED(inner->OnEvent(eventId, p2, p3, data))) return S_OK;
  DWORD count = 0;
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) {
    // A total that cannot be read is treated as 0 and shows the empty page. With a total of 12, or
    // with no manager at all, control falls through to LoadLocal.
    if (FAILED(mgr->GetFolderTotal(CurrentFolder(), &count))) count = 0;
    if (count == 0) {
      // Nothing to load, yet the provider takes the folder: new items are matched against it,
      // and going back to a folder shown before is a new load, not the old one's.
      ApplyFilter(FALSE);
      mgr->ShowWelcomePanel(TRUE);
      SetFooter(kListFooterNone);
      return S_OK;
    }
  }
  return LoadLocal();
}

void CKWCollectListViewLogic::ShowEmptyPage(bool empty) {
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->ShowWelcomePanel(empty ? TRUE : FALSE);
}

bool CKWCollectListViewLogic::DescEnd() { return ConfigFlag("bDescEnd"); }

bool CKWCollectListViewLogic::FolderHasMore() { return FolderHasMoreItems(CurrentFolder()) != FALSE; }
