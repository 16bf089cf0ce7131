// The page loads of a store's list that the personal and the group store share: a load asks the
// logic loop for the list's rows in pages, filters them in memory where the SQL clause cannot
// decide, collects at least 10 items (fewer when the list ends) and hands their lids to the UI
// thread, which announces them. A newer load replaces the one under way; a load whose task no
// logic loop takes ends at once with an empty page, so that the window is not left waiting.
//
// What a store's loads differ in is its rules (StorePageRules: rows a query reads, the in-memory
// test) and its page profile (IStorePageProfile: its list's rows, its event, its flush). The load state is guarded by the load lock, never held
// with another; the cursor and the loading flag are used on the UI thread only. The logic loop
// filters private copies of the rows' records, never the cached trees.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/relay/Relay.h"
#include "core/async/KWWeakRefOwner.h"
#include "core/store/StoreEngine.h"
#include "core/store/StorePaging.h"
#include "core/store/StoreShared.h"

// The fixed rules of a store's list loads.
struct StorePageRules {
  DWORD noList;           // the list id a reset load names
  DWORD pageRows;         // rows one query reads
  DWORD keywordPageRows;  // rows one query of a keyword search reads (most rows fail its test)
  // Whether the list itself has a test the SQL clause leaves to memory; null: none has.
  bool (*listNeedsMemoryFilter)(DWORD list);
  // The in-memory test of a page's records.
  HRESULT (*filterItems)(IKWArray* items, IKWArray** out, DWORD list, DWORD dwBit, const CKWStringW& keyword);
};

// What a store does for its loads.
class IStorePageProfile {
 public:
  virtual ~IStorePageProfile() = default;
  // The list's rows from its top (first) or below the cursor, which then names the last row
  // read; TRUE with the page when rows were read (`test`: as CKWStoreEngine::ReadListPage).
  virtual BOOL ReadPage(bool first, IKWArray** items, DWORD list, DWORD dwBit, StorePageCursor* cursor,
                        DWORD rows, StorePageOut kind, const StoreRowTest* test) = 0;
  // The window's notice of a page (first: the list starts anew).
  virtual void FireLoadData(const PageQueryResult& result, bool first) = 0;
  // Before a load: every change on disk (false when the store could not keep them).
  virtual bool FlushStore() = 0;
};

class CKWStorePageLoads {
 public:
  // A load ends once this many items passed the filter; fewer tell the window there is no more.
  static constexpr size_t kPageTarget = 10;

  // The engine's count keeps the store alive while a page task is queued.
  CKWStorePageLoads(CKWStoreEngine& engine, IStorePageProfile& profile, const StorePageRules& rules);
  CKWStorePageLoads(const CKWStorePageLoads&) = delete;
  CKWStorePageLoads& operator=(const CKWStorePageLoads&) = delete;

  // The weak-bound tasks count the store.
  ULONG AddRef() { return m_engine.AddRef(); }
  ULONG Release() { return m_engine.Release(); }

  // The list's first page, on the logic loop.
  HRESULT LoadData(DWORD list, DWORD dwBit, const CKWStringW& keyword);
  // The next page of the current load; E_FAIL while a page is under way.
  HRESULT LoadMore();
  // The same on the calling thread, handing out the cached trees.
  HRESULT LoadDataSync(IKWArray** items, DWORD list, DWORD dwBit, const CKWStringW& keyword);
  HRESULT LoadMoreSync(IKWArray** items);
  HRESULT FlushAndReset();
  void ResetLoad();
  void SetLoadState(DWORD list, DWORD dwBit, const CKWStringW& keyword);
  void GetLoadState(DWORD* list, DWORD* dwBit, CKWStringW& keyword);
  BOOL IsLoadStateChanged(DWORD list, DWORD dwBit, const CKWStringW& keyword);
  DWORD IsLoading() const { return m_dwLoading; }
  // The server time of the last row read, all ones before one was.
  UINT64 PagingTime() const { return m_u64PagingTime; }

  // The page tasks (on the logic loop) and their answers (on the UI loop).
  void FirstPageTask(const PageQuery& query) { RunPageTask(query, true); }
  void NextPageTask(const PageQuery& query) { RunPageTask(query, false); }
  void OnFirstPageLoaded(const PageQueryResult& result) { DeliverPage(result, true); }
  void OnNextPageLoaded(const PageQueryResult& result) { DeliverPage(result, false); }

 private:
  bool NeedsMemoryFilter(DWORD list, DWORD dwBit, const CKWStringW& keyword) const;
  // Collects a page of filtered items from the list's top (first) or below the cursor: the cached
  // records, or with bAsync (the logic loop) their lids, in which case the load stops (FALSE) as
  // soon as the load request changed. *out is null when the first query read no rows.
  BOOL CollectPage(bool first, DWORD list, DWORD dwBit, const CKWStringW& keyword, StorePageCursor* cursor,
                   bool bAsync, IKWArray** out);
  void PostPageTask(const PageQuery& query, bool first);
  void RunPageTask(const PageQuery& query, bool first);
  void DeliverPage(const PageQueryResult& result, bool first);

  CKWStoreEngine& m_engine;
  IStorePageProfile& m_profile;
  const StorePageRules& m_rules;
  Relay::Lock m_loadLock;
  DWORD m_dwLoadList;
  DWORD m_dwLoadBit = 0;
  CKWStringW m_strLoadKeyword;
  UINT64 m_u64PagingTime = ~UINT64(0);
  StorePageCursor m_pageCursor;  // the whole order key behind m_u64PagingTime
  DWORD m_dwLoading = 0;
  CKWWeakRefOwner<CKWStorePageLoads> m_weakOwner{this};
};
