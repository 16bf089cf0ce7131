// The paging list logic: it wraps the base list logic and pages a data provider's ids into it,
// twenty rows at a time. It decides whether an arriving item becomes a row now or waits in the
// provider's queue, asks for the next local page before the queue runs dry, follows the window's
// category, folder, search and move events, and reports every finished load to the window. What
// needs a manager (item data, the next local page, the follow-ups after rows changed) it asks of
// the outermost list logic. UI thread only.
#pragma once

#include "client/basalt/KWString.h"
#include "core/async/KWSafeDelegate.h"
#include "core/async/KWTimerDelegate.h"
#include "items/base/IKWEventHandler.h"
#include "public/IKWListViewLogic.h"
#include "window/list/IKWCollectionListView.h"
#include "window/list/KWDataLoadCallbackDelegate.h"
#include "window/list/KWListLogicForwarder.h"

class CKWNBListViewLogic : public CKWListLogicForwarder<IKWListViewLogic, IKWBaseListViewLogic>,
                           public IKWListDataLoader,
                           public IKWEventHandler,
                           public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWListViewLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWListViewLogic)
    KW_INTERFACE_ENTRY(IKWBaseListViewLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWListDataLoader)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  // Rows a page shows, the server page asked for, and the queue's low mark.
  static constexpr DWORD kRowPage = 20;
  static constexpr DWORD kServerPage = 50;

  CKWNBListViewLogic();
  ~CKWNBListViewLogic() override;

  // ---- IKWBaseListViewLogic: paging rules for adding and removing, the rest forwarded ----
  HRESULT AddItem(DWORD dwId, IKWData* pItem) override;
  HRESULT RemoveItem(DWORD dwId) override;
  HRESULT AddItems(IKWArray* pItems) override;
  HRESULT RemoveItems(IKWArray* pIds) override;

  // ---- IKWListViewLogic ----
  HRESULT ResetLoadState() override;
  HRESULT SetDataProvider(IKWDataProvider* pProvider) override;
  HRESULT GetDataProvider(IKWDataProvider** ppProvider) override;
  HRESULT SetKeyword(const char16_t* pszKeyword) override;
  HRESULT GetKeyword(CKWStringW* pstrKeyword) override;
  HRESULT SetFolderId(DWORD dwFolderId) override;
  HRESULT GetFolderId(DWORD* pdwFolderId) override;
  HRESULT SetCategory(DWORD dwCategory) override;
  HRESULT GetCategory(DWORD* pdwCategory) override;
  HRESULT OnItemsAdded(IKWData*) override { return E_NOTIMPL; }
  HRESULT OnItemsRemoved(DWORD) override { return E_NOTIMPL; }
  HRESULT GetItemData(DWORD, IKWData**) override { return E_NOTIMPL; }
  HRESULT GetItemsData(IKWArray*, IKWArray**) override { return E_NOTIMPL; }
  HRESULT OnFilterNotify(DWORD, IKWData*) override { return E_NOTIMPL; }

  // ---- IKWListDataLoader ----
  HRESULT LoadSrv(BOOL bAsc, DWORD dwSize) override;
  HRESULT LoadLocal() override;
  HRESULT LoadLocalNext() override { return E_NOTIMPL; }
  HRESULT ApplyFilter(DWORD dwFlag) override;
  HRESULT ShowNext(DWORD dwCount) override;

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  // ---- the provider's load callbacks, the search timer, the filters' sink ----
  HRESULT OnLoadSrvDefault(int nCode, BOOL bAsc, IKWData* pData);
  HRESULT OnLoadLocalDefault(int nCode, BOOL bReload, IKWData* pData);
  HRESULT OnLoadSrvSearch(int nCode, BOOL bAsc, IKWData* pData);
  HRESULT OnLoadLocalSearch(int nCode, BOOL bReload, IKWData* pData);
  HRESULT OnSearchTimer(DWORD timerId);
  HRESULT OnFilterSink(int nCode, IKWData* pData);

 private:
  HRESULT OnMoreRequest(IKWData* data);
  HRESULT HandCategoryChange(IKWData* data);
  HRESULT HandStartSearch(IKWData* data);
  HRESULT HandFolderChange(IKWData* data);
  HRESULT OnMovements(IKWData* data);
  HRESULT OnMoveSucceeded(IKWData* data);
  HRESULT OnLoadLocalDone(bool search, IKWData* pData);
  HRESULT OnLoadSrvDone(bool search, BOOL bAsc, IKWData* pData);

  CKWComPtr<IKWListViewLogic> OuterList();
  CKWComPtr<IKWListDataLoader> OuterLoader();
  CKWComPtr<IKWCollectionListView> ListControl();
  CKWComPtr<IKWDataLoader> ProviderLoader();
  CKWComPtr<IKWDataFilterChain> ProviderChain();
  IKWDataLoadCallback* CurrentCallback() const;
  DWORD Queued();
  bool HasRows();
  bool IsShown(DWORD dwId);
  // The outer's data of the bottom row, or null.
  CKWComPtr<IKWData> BottomRowData();
  // Tells the outer that rows were added: {itemDataList, bEmptyBeforeAdd}.
  void NotifyAdded(IKWArray* items, bool emptyBefore);
  void SetFooter(DWORD state);
  void Fire(DWORD eventId, IKWData* data);

  CKWComPtr<IKWDataProvider> provider_;
  DWORD folderId_ = 0xFFFFFFFFu;
  DWORD category_ = 0;
  CKWStringW keyword_;
  bool loadPending_ = false;
  bool noMore_ = false;
  // The filter of the last local load asked for, and whether its first page is still to come:
  // what is added meanwhile waits in the queue, where that page's merge puts it in order.
  DWORD requestedFolder_ = 0;
  DWORD requestedCategory_ = 0;
  CKWStringW requestedKeyword_;
  bool loadRequested_ = false;
  bool requestFailed_ = false;
  bool firstPagePending_ = false;
  CKWComPtr<CKWDataLoadCallbackDelegate<CKWNBListViewLogic>> defaultCallback_;
  CKWComPtr<CKWDataLoadCallbackDelegate<CKWNBListViewLogic>> searchCallback_;
  CKWComPtr<CKWTimerDelegate<CKWNBListViewLogic>> timer_;
  CKWComPtr<CKWSafeDelegate<CKWNBListViewLogic>> filterSink_;
};
