// The list logics of the collection windows, a chain of three made by interface id: the base
// list logic keeps the rows (one order record and one data tree per shown item) in step with
// the list control; the paging list logic wraps it and pages the items of a data provider into
// it; the personal and group list logics wrap that and read item data from their manager. Inner
// objects reach the outermost one with IKWLogic::GetOuter. The list control is the window's
// item list (an IPWFrame that also offers the list control's interface). The order of
// operations is part of the interfaces; new ones go at the end.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWLogic.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"
#include "public/IKWDataProvider.h"

struct IKWBaseListViewLogic : IKWLogic {
  KW_DECLARE_IID("9AA0A6FD-13C5-4142-BF5C-C293CA52A6B0");
  // Holds the control and subscribes to its element events; the init data is not read. E_FAIL,
  // and the earlier control let go, when none is given.
  virtual HRESULT Attach(IPWFrame* pList, IKWData* pInit) = 0;
  // Counted; E_FAIL while none is attached.
  virtual HRESULT GetEntity(IPWFrame** ppList) = 0;
  // *pbHas: the list has a row; the id is written only then. Either pointer may be null.
  virtual HRESULT GetFirstId(DWORD* pdwId, BOOL* pbHas) = 0;
  virtual HRESULT GetLastId(DWORD* pdwId, BOOL* pbHas) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT AddItem(DWORD dwId, IKWData* pItem) = 0;
  virtual HRESULT RemoveItem(DWORD dwId) = 0;
  // Items already known are taken out of the caller's array.
  virtual HRESULT AddItems(IKWArray* pItems) = 0;
  // Ids not known are taken out of the caller's array.
  virtual HRESULT RemoveItems(IKWArray* pIds) = 0;
  virtual HRESULT ReplaceItem(DWORD dwOldId, DWORD dwNewId, IKWData* pItem) = 0;
  virtual HRESULT UpdateItem(DWORD dwId, IKWData* pItem) = 0;
  virtual HRESULT RefreshItemStatus(DWORD dwId) = 0;
  virtual HRESULT ContainsItem(DWORD dwId, BOOL* pbContains) = 0;
  virtual HRESULT SelectItem(DWORD dwId) = 0;
  // The id argument is not read: the move starts from the list's current row.
  virtual HRESULT SelectPrevItem(DWORD dwIgnored, DWORD* pdwId) = 0;
  virtual HRESULT SelectNextItem(DWORD dwIgnored, DWORD* pdwId) = 0;

 protected:
  ~IKWBaseListViewLogic() = default;
};

struct IKWListViewLogic : IKWBaseListViewLogic {
  KW_DECLARE_IID("69503F71-78D2-44CF-9077-FC2C4BB194A4");
  virtual HRESULT ResetLoadState() = 0;
  virtual HRESULT SetDataProvider(IKWDataProvider* pProvider) = 0;
  // Counted; E_FAIL while none is set.
  virtual HRESULT GetDataProvider(IKWDataProvider** ppProvider) = 0;
  virtual HRESULT SetKeyword(const char16_t* pszKeyword) = 0;
  virtual HRESULT GetKeyword(CKWStringW* pstrKeyword) = 0;
  virtual HRESULT SetFolderId(DWORD dwFolderId) = 0;
  virtual HRESULT GetFolderId(DWORD* pdwFolderId) = 0;
  virtual HRESULT SetCategory(DWORD dwCategory) = 0;
  virtual HRESULT GetCategory(DWORD* pdwCategory) = 0;
  // The outer logics' follow-ups and item reads; the paging logic answers E_NOTIMPL.
  // {itemDataList, bEmptyBeforeAdd}
  virtual HRESULT OnItemsAdded(IKWData* pData) = 0;
  virtual HRESULT OnItemsRemoved(DWORD dwReserved) = 0;
  virtual HRESULT GetItemData(DWORD dwId, IKWData** ppItem) = 0;
  virtual HRESULT GetItemsData(IKWArray* pIds, IKWArray** ppItems) = 0;
  // What a filter told about an item it refused.
  virtual HRESULT OnFilterNotify(DWORD dwCode, IKWData* pData) = 0;

 protected:
  ~IKWListViewLogic() = default;
};

struct IKWListDataLoader : IUnknown {
  KW_DECLARE_IID("DA2B00FF-A3D1-47AF-A1D9-AFB9443DB254");
  // The provider's server page for the current filter; E_FAIL without a provider.
  virtual HRESULT LoadSrv(BOOL bAsc, DWORD dwSize) = 0;
  // A new local load for the current filter.
  virtual HRESULT LoadLocal() = 0;
  // The next local page; the paging logic answers E_NOTIMPL, the outer logics ask their manager.
  virtual HRESULT LoadLocalNext() = 0;
  // The provider takes the current filter and merges the items with drafts.
  virtual HRESULT ApplyFilter(DWORD dwFlag) = 0;
  // Shows up to dwCount queued items; S_OK when the next local page was asked for.
  virtual HRESULT ShowNext(DWORD dwCount) = 0;

 protected:
  ~IKWListDataLoader() = default;
};
