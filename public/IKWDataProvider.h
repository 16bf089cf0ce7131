// What feeds a collection list: a data provider keeps the local ids of the items that match the
// list's filter (folder, category bits, keyword) in list order and hands them out a few at a
// time; it loads pages from the local store and the server through the collection's manager and
// tells its consumer through a load callback. Filters decide whether an item belongs to the
// list. The order of operations is part of the interfaces; new ones go at the end.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "client/services/IKWCallback.h"

// The consumer's side of a load: a KWDataLoadCode and the manager's event data.
enum KWDataLoadCode : int {
  kDataLoadSucceeded = -2,  // the manager reported success
  kDataLoadFailed = -3,     // any other result
};
struct IKWDataLoadCallback : IUnknown {
  KW_DECLARE_IID("A7DA3193-8698-4303-8584-2E425FA16E18");
  virtual HRESULT OnLoadSrv(int nCode, BOOL bAsc, IKWData* pData) = 0;
  virtual HRESULT OnLoadLocal(int nCode, BOOL bReload, IKWData* pData) = 0;

 protected:
  ~IKWDataLoadCallback() = default;
};

struct IKWDataFilter : IUnknown {
  KW_DECLARE_IID("AE76924C-942F-4C88-B801-F9F7D08E1792");
  // Holds the tree itself as the condition, not a copy.
  virtual HRESULT SetFilterData(IKWData* pCondition) = 0;
  // Counted; S_OK without writing while there is none.
  virtual HRESULT GetFilterData(IKWData** ppCondition) = 0;
  // S_OK when the item belongs to the list. A filter may tell the sink (code, data) why an
  // item was refused.
  virtual HRESULT Match(IKWData* pItem, IKWCallback* pSink) = 0;
  // A new array of the items that belong to the list, in input order; E_FAIL, and nothing
  // written, when none remains.
  virtual HRESULT Filter(IKWArray* pIn, IKWArray** ppOut, DWORD dwReserved) = 0;

 protected:
  ~IKWDataFilter() = default;
};

// A filter's second interface: copies the keys it tests from a new list condition.
struct IKWDataFilterCondition : IUnknown {
  KW_DECLARE_IID("55C22FA9-037D-442D-8A8C-FF37BE1103D8");
  virtual HRESULT ReadCondition(IKWData* pCondition) = 0;

 protected:
  ~IKWDataFilterCondition() = default;
};

struct IKWDataProvider : IUnknown {
  KW_DECLARE_IID("E2A151A1-8137-4199-BB28-32D532C73603");
  // The group provider reads dwGroupID; E_FAIL without a tree.
  virtual HRESULT SetParam(IKWData* pParam) = 0;
  // The number of ids queued.
  virtual HRESULT GetTotal(DWORD* pdwTotal) = 0;
  // E_FAIL when no queued record has the id.
  virtual HRESULT RemoveId(DWORD dwId) = 0;
  // Queues the item's order record at its place; the record is built from the tree.
  virtual HRESULT InsertId(DWORD dwId, IKWData* pItem) = 0;
  // Takes up to dwCount ids from the front; E_FAIL when fewer were queued (the shorter array is
  // handed out all the same) or dwCount is 0.
  virtual HRESULT FetchData(DWORD dwCount, IKWArray** ppIds) = 0;

 protected:
  ~IKWDataProvider() = default;
};

struct IKWDataFilterChain : IUnknown {
  KW_DECLARE_IID("54FC396A-04AA-4740-B0D1-B91E13FFB16E");
  virtual HRESULT AddFilter(IKWDataFilter* pFilter) = 0;
  virtual HRESULT RemoveFilter(IKWDataFilter* pFilter) = 0;
  // E_FAIL at the first filter that refuses the item.
  virtual HRESULT MatchAll(IKWData* pItem, IKWCallback* pSink) = 0;
  // Each filter in turn; an empty chain hands out the input itself.
  virtual HRESULT FilterAll(IKWArray* pIn, IKWArray** ppOut, DWORD dwReserved) = 0;

 protected:
  ~IKWDataFilterChain() = default;
};

struct IKWDataLoader : IUnknown {
  KW_DECLARE_IID("3505C99F-52D4-4C71-87A2-E57A1620F96E");
  // Takes the filter and merges the items with drafts into the queue (bLoadDrafts: read the
  // drafts from the database first).
  virtual HRESULT SetFilter(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword, BOOL bLoadDrafts) = 0;
  // A server page (bAsc: newer than those loaded), only for the filter of the current local load.
  virtual HRESULT LoadSrv(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword, IKWDataLoadCallback* pCallback,
                          BOOL bAsc, DWORD dwSize) = 0;
  // A new local load; the same filter again changes nothing.
  virtual HRESULT LoadLocal(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword,
                            IKWDataLoadCallback* pCallback) = 0;

 protected:
  ~IKWDataLoader() = default;
};
