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

CKWComPtr<ITrovaryMgr> Mgr() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

CKWComPtr<IKWArray> ArrayOf(IKWData* data, const char* key) {
  CKWComPtr<IKWArray> array;
  if (!data || FAILED(data->GetArray(key, &array))) array = nullptr;
  return array;
}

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
  if (timer_) KWTimer::EraseTimerCallback(timer_, kUiTimerMultiSelTips);
  ReleaseDelegate(timer_);
  DropTipBar();
  if (events_) events_->UnadviseAll();
  events_.reset();
  folderMenu_.clear();
}

// ---- neighbours ----

CKWComPtr<IPWFrame> CKWCollectListViewLogic::ListFrame() {
  CKWComPtr<IPWFrame> frame;
  if (FAILED(GetEntity(&frame))) frame = nullptr;
  return frame;
}

CKWComPtr<IKWCollectionListView> CKWCollectListViewLogic::ListControl() {
  CKWComPtr<IPWFrame> frame = ListFrame();
  return frame ? frame.As<IKWCollectionListView>() : nullptr;
}

CKWComPtr<IKWListDataLoader> CKWCollectListViewLogic::InnerLoader() {
  CKWComPtr<IKWListDataLoader> loader;
  if (Inner()) Inner()->QueryInterface(KW_IID(IKWListDataLoader), reinterpret_cast<void**>(&loader));
  return loader;
}

CKWComPtr<IKWEventHandler> CKWCollectListViewLogic::InnerHandler() {
  CKWComPtr<IKWEventHandler> handler;
  if (Inner()) Inner()->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&handler));
  return handler;
}

DWORD CKWCollectListViewLogic::ListHwnd() {
  DWORD hwnd = 0;
  if (CKWComPtr<IPWFrame> frame = ListFrame()) frame->GetHWND(&hwnd);
  return hwnd;
}

DWORD CKWCollectListViewLogic::CurrentFolder() {
  DWORD folder = TROVARY::FOLDERID_ALL;
  GetFolderId(&folder);
  return folder;
}

void CKWCollectListViewLogic::SetFooter(DWORD state) {
  if (CKWComPtr<IKWCollectionListView> list = ListControl()) list->SetFooterState(state);
}

void CKWCollectListViewLogic::Fire(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  CKWEventCenter::GetInstance()->Fire(ListHwnd(), eventId, p2, p3 ? p3 : u"", data);
}

// ---- attaching ----

HRESULT CKWCollectListViewLogic::Attach(IPWFrame* pList, IKWData* pInit) {
  if (FAILED(CKWListViewLogicForwarder::Attach(pList, pInit))) return E_FAIL;
  CKWComPtr<IKWCollectionListView> list = ListControl();
  if (list) {
    list->SetMultiSelect(TRUE);
    list->SetSelectionLimit(kCollectListSelectionLimit);
  }
  CKWComPtr<IKWDataProvider> provider;
  if (FAILED(CreateDataProvider(kDataProviderPersonal, &provider)) || !provider) return E_FAIL;
  if (CKWComPtr<IKWDataFilterChain> chain = provider.As<IKWDataFilterChain>()) {
    CKWComPtr<IKWDataFilter> pictures;
    if (FAILED(CreateDataFilter(kDataFilterPicture, &pictures)) || !pictures) return E_FAIL;
    chain->AddFilter(pictures);
  }
  SetDataProvider(provider);
  LoadLocal();
  if (ConfigFlag("bPopupSettingGuideTips") && timer_)
    KWTimer::SetTimeout(kMultiSelTipsDelayMs, timer_, kUiTimerMultiSelTips);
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

HRESULT CKWCollectListViewLogic::AddItem(DWORD dwId, IKWData* pItem) {
  const HRESULT hr = CKWListViewLogicForwarder::AddItem(dwId, pItem);
  VoiceStep(pItem);
  return hr;
}

HRESULT CKWCollectListViewLogic::AddItems(IKWArray* pItems) {
  // The inner add takes known items out of the array: the shown ones are those left.
  CKWComPtr<IKWArray> items;
  if (pItems) pItems->Clone(&items);
  const HRESULT hr = CKWListViewLogicForwarder::AddItems(pItems);
  VoiceStepForShown(items);
  return hr;
}

void CKWCollectListViewLogic::VoiceStepForShown(IKWArray* items) {
  for (size_t i = 0; items && i < items->GetCount(); ++i) {
    CKWComPtr<IKWData> item;
    if (FAILED(items->GetData(i, &item)) || !item) continue;
    BOOL shown = FALSE;
    ContainsItem(item->GetDWord(ItemKey::dwId), &shown);
    if (shown) VoiceStep(item);
  }
}

void CKWCollectListViewLogic::VoiceStep(IKWData* item) {
  if (!item) return;
  const DWORD type = item->GetDWord(ItemKey::dwItemType);
  if (type != ItemType_Audio && type != ItemType_HQAudio) return;
  const DWORD id = item->GetDWord(ItemKey::dwId);
  CKWComPtr<IKWData> content;
  item->GetData(ItemKey::Content, &content);
  const CKWStringW path = content ? content->GetString(ItemKey::strFilePath) : CKWStringW();
  if (path.IsEmpty()) {
    if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->FetchDetail(id);
    TROVARY_LOG(kLogDetail, u"CKWListViewLogic::AddItemDirect!拉语音文件[dwLocalID=%d]", id);
    return;
  }
  if (!FS::IsFileExist(path.c_str())) SaveAudioFile(id, path);
}

HRESULT CKWCollectListViewLogic::OnItemsAdded(IKWData* pData) {
  if (!pData) return E_FAIL;
  DWORD first = 0;
  BOOL has = FALSE;
  GetFirstId(&first, &has);
  if (pData->GetBool("bEmptyBeforeAdd") && has) {
    if (CKWComPtr<IKWCollectionListView> list = ListControl()) list->SelectRow(first);
    if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->ShowWelcomePanel(FALSE);
  }
  VoiceStepForShown(ArrayOf(pData, "itemDataList"));
  return S_OK;
}

HRESULT CKWCollectListViewLogic::OnItemsRemoved(DWORD) {
  if (!ListFrame()) return S_OK;
  BOOL has = FALSE;
  GetFirstId(nullptr, &has);
  if (!has)
    if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->ShowWelcomePanel(TRUE);
  return S_OK;
}

HRESULT CKWCollectListViewLogic::GetItemData(DWORD dwId, IKWData** ppItem) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  return mgr ? mgr->GetItem(dwId, ppItem) : E_FAIL;
}

HRESULT CKWCollectListViewLogic::GetItemsData(IKWArray* pIds, IKWArray** ppItems) {
  if (!pIds || !ppItems) return E_FAIL;
  CKWComPtr<IKWArray> items;
  if (FAILED(Util::Data::CreateKWArray(&items)) || !items) return E_OUTOFMEMORY;
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  for (size_t i = 0; mgr && i < pIds->GetCount(); ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(mgr->GetItem(pIds->GetDWord(i), &item)) && item) items->AddData(item);
  }
  *ppItems = items.Detach();
  return S_OK;
}

HRESULT CKWCollectListViewLogic::OnFilterNotify(DWORD, IKWData* pData) {
  if (!pData || pData->GetDWord("dwType") != 1) return S_OK;
  CKWComPtr<IKWData> filter;
  pData->GetData("filterData", &filter);
  Fire(kUiFilterChanged, 0, u"", filter);
  return S_OK;
}

// ---- loading ----

HRESULT CKWCollectListViewLogic::LoadSrv(BOOL bAsc, DWORD dwSize) {
  CKWComPtr<IKWListDataLoader> loader = InnerLoader();
  return loader ? loader->LoadSrv(bAsc, dwSize) : E_FAIL;
}

HRESULT CKWCollectListViewLogic::LoadLocal() {
  CKWComPtr<IKWListDataLoader> loader = InnerLoader();
  return loader ? loader->LoadLocal() : E_FAIL;
}

HRESULT CKWCollectListViewLogic::LoadLocalNext() {
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->LoadMore();
  TROVARY_LOG(kLogProgress, u"CKWCollectListViewLogic::LoadLocalNext!NextLoadAsync...");
  return S_OK;
}

HRESULT CKWCollectListViewLogic::ApplyFilter(DWORD dwFlag) {
  CKWComPtr<IKWListDataLoader> loader = InnerLoader();
  return loader ? loader->ApplyFilter(dwFlag) : E_FAIL;
}

HRESULT CKWCollectListViewLogic::ShowNext(DWORD dwCount) {
  CKWComPtr<IKWListDataLoader> loader = InnerLoader();
  return loader ? loader->ShowNext(dwCount) : E_FAIL;
}

// ---- the window's events ----

HRESULT CKWCollectListViewLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  CKWComPtr<IKWEventHandler> inner = InnerHandler();
  switch (eventId) {
    case kUiMoreButtonClicked:
    case kUiListScrolledToEnd: {
      CKWComPtr<IKWData> more;
      if (FAILED(Util::Data::CreateKWData(&more)) || !more) return E_OUTOFMEMORY;
      more->SetBool("bDescEnd", ConfigFlag("bDescEnd"));
      return inner ? inner->OnEvent(eventId, p2, p3, more) : E_FAIL;
    }
    case kUiStatusIconClicked:
      return OnStatusClicked(p2, data);
    case kUiFolderCreated:
      return OnFolderChanged(eventId, p2, p3, data);
    case kUiListElementEvent:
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
  if (!room) return mgr->ShowCapacityExceedTip();
  CKWComPtr<IKWData> item;
  if (FAILED(mgr->GetItem(id, &item)) || !item) return S_OK;
  const CKWStringW cid = item->GetString(ItemKey::uuidId);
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
  if (!inner || FAILED(inner->OnEvent(eventId, p2, p3, data))) return S_OK;
  DWORD count = 0;
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) {
    if (FAILED(mgr->GetFolderTotal(CurrentFolder(), &count))) count = 0;
    if (count == 0) {
      mgr->ShowWelcomePanel(TRUE);
      SetFooter(kListFooterNone);
      return S_OK;
    }
  }
  return LoadLocal();
}

HRESULT CKWCollectListViewLogic::OnLoadFinished(DWORD eventId, IKWData* data) {
  if (!data) return S_OK;
  CKWComPtr<IKWDataProvider> provider;
  DWORD queued = 0;
  if (SUCCEEDED(GetDataProvider(&provider)) && provider) provider->GetTotal(&queued);
  const bool r = queued != 0;
  const bool m = data->GetBool("bNoMore");
  const bool i = data->GetBool("bNoItems");
  const bool a = data->GetBool("bAsc");
  const bool d = ConfigFlag("bDescEnd");
  const bool f = FolderHasMoreItems(CurrentFolder()) != FALSE;
  constexpr DWORD kKept = 0xFFFFFFFFu;
  DWORD state = kKept;
  switch (eventId) {
    case kUiLocalListLoaded:
      state = !r && m ? (!d && f ? kListFooterMore : kListFooterNone) : kListFooterMore;
      break;
    case kUiServerListLoaded:
      if (r || (!m && f))
        state = kListFooterMore;
      else
        state = a ? kKept : kListFooterNone;
      break;
    case kUiLocalSearchLoaded:
      if (!r && m && (d || !f))
        state = kListFooterNone;
      else if (!r && m)
        state = i ? kListFooterServerPanel : kListFooterMore;
      else
        state = kListFooterMore;
      break;
    case kUiServerSearchLoaded:
      if (!i)
        state = kListFooterMore;
      else if (m || !f)
        state = a ? kKept : kListFooterNone;
      else
        state = r ? kListFooterMore : kListFooterServerPanel;
      break;
    default:
      break;
  }
  if (state != kKept) SetFooter(state);
  if (i) {
    if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->ShowWelcomePanel(TRUE);
    DWORD category = 0;
    GetCategory(&category);
    if ((eventId == kUiServerListLoaded || eventId == kUiLocalListLoaded) && category == 0)
      SetFooter(kListFooterNone);
  }
  return S_OK;
}
