// What the personal and group list logics share: both are the outermost list logic over the
// paging list logic, reach the list control and the inner loader and handler the same way, pass
// the loads they do not change on, and run their voice step for the items an add left shown.
// UI thread only.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWEventCenter.h"
#include "public/IKWListViewLogic.h"
#include "window/list/IKWCollectionListView.h"
#include "items/base/UiEventIds.h"
#include "window/list/KWListLogicForwarder.h"
#include "window/list/ListCtrlEvents.h"

template <class I>
class CKWOuterListLogic : public CKWListViewLogicForwarder<I>, public IKWListDataLoader, public IKWEventHandler {
 public:
  HRESULT LoadSrv(BOOL bAsc, DWORD dwSize) override {
    CKWComPtr<IKWListDataLoader> loader = InnerLoader();
    return loader ? loader->LoadSrv(bAsc, dwSize) : E_FAIL;
  }
  HRESULT LoadLocal() override {
    CKWComPtr<IKWListDataLoader> loader = InnerLoader();
    return loader ? loader->LoadLocal() : E_FAIL;
  }
  HRESULT ApplyFilter(DWORD dwFlag) override {
    CKWComPtr<IKWListDataLoader> loader = InnerLoader();
    return loader ? loader->ApplyFilter(dwFlag) : E_FAIL;
  }
  HRESULT ShowNext(DWORD dwCount) override {
    CKWComPtr<IKWListDataLoader> loader = InnerLoader();
    return loader ? loader->ShowNext(dwCount) : E_FAIL;
  }

  // The inner add takes known items out of the array: the shown ones are those left.
  HRESULT AddItems(IKWArray* pItems) override {
    CKWComPtr<IKWArray> items;
    if (pItems) pItems->Clone(&items);
    const HRESULT hr = CKWListViewLogicForwarder<I>::AddItems(pItems);
    VoiceStepForShown(items);
    return hr;
  }
  HRESULT AddItem(DWORD dwId, IKWData* pItem) override {
    const HRESULT hr = CKWListViewLogicForwarder<I>::AddItem(dwId, pItem);
    VoiceStep(pItem);
    return hr;
  }

  // The first rows of an empty list: the top one is selected and the empty page goes.
  HRESULT OnItemsAdded(IKWData* pData) override {
    if (!pData) return E_FAIL;
    DWORD first = 0;
    BOOL has = FALSE;
    this->GetFirstId(&first, &has);
    if (pData->GetBool("bEmptyBeforeAdd") && has) {
      if (CKWComPtr<IKWCollectionListView> list = ListControl()) list->SelectRow(first);
      ShowEmptyPage(false);
    }
    CKWComPtr<IKWArray> shown;
    if (FAILED(pData->GetArray("itemDataList", &shown))) shown = nullptr;
    VoiceStepForShown(shown);
    return S_OK;
  }
  HRESULT OnItemsRemoved(DWORD) override {
    if (!ListFrame()) return S_OK;
    BOOL has = FALSE;
    this->GetFirstId(nullptr, &has);
    if (!has) ShowEmptyPage(true);
    return S_OK;
  }

  // GetItemData for every id; ids without an item are left out.
  HRESULT GetItemsData(IKWArray* pIds, IKWArray** ppItems) override {
    if (!pIds || !ppItems) return E_FAIL;
    CKWComPtr<IKWArray> items;
    if (FAILED(Util::Data::CreateKWArray(&items)) || !items) return E_OUTOFMEMORY;
    for (size_t i = 0; i < pIds->GetCount(); ++i) {
      CKWComPtr<IKWData> item;
      if (SUCCEEDED(this->GetItemData(pIds->GetDWord(i), &item)) && item) items->AddData(item);
    }
    *ppItems = items.Detach();
    return S_OK;
  }

 protected:
  // Fetches a voice item's missing clip, or writes the stored one where its file is missing.
  void VoiceStep(IKWData* item) {
    if (!item) return;
    const DWORD type = item->GetDWord(ItemKey::dwItemType);
    if (type != ItemType_Audio && type != ItemType_HQAudio) return;
    const DWORD id = item->GetDWord(ItemKey::dwId);
    CKWComPtr<IKWData> content;
    item->GetData(ItemKey::Content, &content);
    const CKWStringW path = content ? content->GetString(ItemKey::strFilePath) : CKWStringW();
    if (path.IsEmpty()) {
      FetchVoice(id);
      TROVARY_LOG(kLogDetail, u"CKWListViewLogic::AddItemDirect!拉语音文件[dwLocalID=%d]", id);
      return;
    }
    if (!FS::IsFileExist(path.c_str())) WriteVoice(id, path);
  }
  // The manager's fetch of a voice item's clip, and the stored clip written to its file.
  virtual void FetchVoice(DWORD id) = 0;
  virtual void WriteVoice(DWORD id, const CKWStringW& path) = 0;

  // The manager's empty page (the welcome panel, the group's empty state).
  virtual void ShowEmptyPage(bool empty) = 0;
  // Whether the server's older end of the list was reached.
  virtual bool DescEnd() = 0;
  // Whether the shown folder has items beyond those the store holds.
  virtual bool FolderHasMore() = 0;

  // The footer after a page arrived (events 34 to 37), and the empty page when it had no items.
  HRESULT OnLoadFinished(DWORD eventId, IKWData* data) {
    if (!data) return S_OK;
    CKWComPtr<IKWDataProvider> provider;
    DWORD queued = 0;
    if (SUCCEEDED(this->GetDataProvider(&provider)) && provider) provider->GetTotal(&queued);
    const bool r = queued != 0;
    const bool m = data->GetBool("bNoMore");
    const bool i = data->GetBool("bNoItems");
    const bool a = data->GetBool("bAsc");
    const bool d = DescEnd();
    const bool f = FolderHasMore();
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
      ShowEmptyPage(true);
      DWORD category = 0;
      this->GetCategory(&category);
      if ((eventId == kUiServerListLoaded || eventId == kUiLocalListLoaded) && category == 0)
        SetFooter(kListFooterNone);
    }
    return S_OK;
  }

  void VoiceStepForShown(IKWArray* items) {
    for (size_t i = 0; items && i < items->GetCount(); ++i) {
      CKWComPtr<IKWData> item;
      if (FAILED(items->GetData(i, &item)) || !item) continue;
      BOOL shown = FALSE;
      this->ContainsItem(item->GetDWord(ItemKey::dwId), &shown);
      if (shown) VoiceStep(item);
    }
  }

  CKWComPtr<IPWFrame> ListFrame() {
    CKWComPtr<IPWFrame> frame;
    if (FAILED(this->GetEntity(&frame))) frame = nullptr;
    return frame;
  }
  CKWComPtr<IKWCollectionListView> ListControl() {
    CKWComPtr<IPWFrame> frame = ListFrame();
    return frame ? frame.template As<IKWCollectionListView>() : nullptr;
  }
  CKWComPtr<IKWListDataLoader> InnerLoader() {
    CKWComPtr<IKWListDataLoader> loader;
    if (this->Inner()) this->Inner()->QueryInterface(KW_IID(IKWListDataLoader), reinterpret_cast<void**>(&loader));
    return loader;
  }
  CKWComPtr<IKWEventHandler> InnerHandler() {
    CKWComPtr<IKWEventHandler> handler;
    if (this->Inner()) this->Inner()->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&handler));
    return handler;
  }
  DWORD ListHwnd() {
    DWORD hwnd = 0;
    if (CKWComPtr<IPWFrame> frame = ListFrame()) frame->GetHWND(&hwnd);
    return hwnd;
  }
  void SetFooter(DWORD state) {
    if (CKWComPtr<IKWCollectionListView> list = ListControl()) list->SetFooterState(state);
  }
  void Fire(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
    CKWEventCenter::GetInstance()->Fire(ListHwnd(), eventId, p2, p3 ? p3 : u"", data);
  }
  // Passes a more request on with the answer whether the server's older end was reached.
  HRESULT PassMoreRequest(DWORD eventId, DWORD p2, const char16_t* p3, bool descEnd) {
    CKWComPtr<IKWData> more;
    if (FAILED(Util::Data::CreateKWData(&more)) || !more) return E_OUTOFMEMORY;
    more->SetBool("bDescEnd", descEnd);
    CKWComPtr<IKWEventHandler> inner = InnerHandler();
    return inner ? inner->OnEvent(eventId, p2, p3, more) : E_FAIL;
  }
};
