// The data providers of the collection lists: one engine that keeps the ids of the items
// matching the list's filter in list order (16-byte records, never item data), starts the
// manager's local loads and server pulls, merges the pages that its events bring, and tells the
// consumer through its load callbacks. Two profiles stand on it: the personal collection's
// (CKWCollectDataProvider, through ITrovaryMgr) and one chat group's (CKWGroupDataProvider,
// through IGroupCollectionMgr). UI thread only: the managers fire their events there.
#pragma once

#include <deque>
#include <vector>

#include "client/basalt/KWString.h"
#include "core/async/KWEventDelegates.h"
#include "core/base/KWClassEntries.h"
#include "public/IKWDataProvider.h"
#include "window/providers/CollectOrderRecord.h"

// What a profile's log lines say.
struct KWDataProviderTexts {
  const char16_t* fetchData;   // "...::FetchData!remains = %d"
  const char16_t* loadData;    // "...::OnLoadDataEvt!loadNum=%d, totalNum=%d"
  const char16_t* updateAsc;   // "...::OnUpdateListEvt!Asc, loadNum=%d"
  const char16_t* updateDes;   // "...::OnUpdateListEvt!Des, loadNum=%d, totalNum=%d"
};

class CKWDataProviderBase : public IKWDataProvider, public IKWDataLoader, public IKWDataFilterChain {
 public:
  HRESULT SetParam(IKWData* pParam) override;
  HRESULT GetTotal(DWORD* pdwTotal) override;
  HRESULT RemoveId(DWORD dwId) override;
  HRESULT InsertId(DWORD dwId, IKWData* pItem) override;
  HRESULT FetchData(DWORD dwCount, IKWArray** ppIds) override;

  HRESULT AddFilter(IKWDataFilter* pFilter) override;
  HRESULT RemoveFilter(IKWDataFilter* pFilter) override;
  HRESULT MatchAll(IKWData* pItem, IKWCallback* pSink) override;
  HRESULT FilterAll(IKWArray* pIn, IKWArray** ppOut, DWORD dwReserved) override;

  HRESULT SetFilter(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword, BOOL bLoadDrafts) override;
  HRESULT LoadSrv(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword, IKWDataLoadCallback* pCallback,
                  BOOL bAsc, DWORD dwSize) override;
  HRESULT LoadLocal(DWORD dwFolderId, DWORD dwBit, const char16_t* pszKeyword,
                    IKWDataLoadCallback* pCallback) override;

 protected:
  explicit CKWDataProviderBase(const KWDataProviderTexts& texts) : texts_(texts) {}
  virtual ~CKWDataProviderBase();

  // The profile's manager calls; the bits carry the keyword bit.
  virtual HRESULT ManagerLoadData(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword) = 0;
  virtual HRESULT ManagerSyncServer(BOOL bAsc, DWORD dwSize, DWORD dwFolderId, DWORD dwBit,
                                    const CKWStringW& keyword) = 0;
  virtual HRESULT ManagerGetItem(DWORD dwId, IKWData** ppItem) = 0;
  // The items with drafts, already filtered, for SetFilter; the group profile has none.
  virtual void CollectDraftItems(BOOL bLoadDrafts, IKWArray* pItems) = 0;
  // Whether the folder takes part in telling two filters apart.
  virtual bool ComparesFolder() const = 0;
  // The condition's scope for the filters: the folder or the group.
  virtual void WriteScope(IKWData* pCondition) const = 0;
  virtual void LogLoadLocal() const = 0;
  virtual void LogLoadSrv(BOOL bAsc, DWORD dwSize) const = 0;
  // Called with a local page's event data before the consumer sees it.
  virtual void PrepareLocalPage(IKWData* /*pData*/) const {}

  // The manager's events once the profile has checked their scope.
  HRESULT HandleLoadData(int nResult, IKWData* pData);
  HRESULT HandleUpdateList(int nResult, IKWData* pData);

  DWORD FolderId() const { return folderId_; }
  // Final release: the queue, the filters and the callbacks go.
  void ReleaseAll();

 private:
  bool SameFilter(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword) const;
  // Stores the filter and hands the condition to the filters.
  void TakeFilter(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword);
  // The data trees of the ids that the manager knows.
  CKWComPtr<IKWArray> ReadItems(IKWArray* ids);
  // Appends the records of items not yet queued, then sorts the queue once.
  void Merge(IKWArray* items);
  // The same filter as the event data's, the keyword bit cleared.
  bool EventMatchesFilter(IKWData* pData) const;

  KWDataProviderTexts texts_;
  std::deque<CollectOrderRecord> queue_;
  std::vector<CKWComPtr<IKWDataFilter>> filters_;
  DWORD folderId_ = 0;
  DWORD bits_ = 0xFFFFFFFFu;
  CKWStringW keyword_;
  // A local load that the manager took stands for the current filter. None stands at first,
  // after a refused load, or once SetFilter took another filter: the same filter loads again.
  bool localLoadStands_ = false;
  CKWComPtr<IKWDataLoadCallback> localCallback_;
  CKWComPtr<IKWDataLoadCallback> srvCallback_;
};

class CKWCollectDataProvider : public CKWDataProviderBase, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("39E12DED-5E27-40F9-B640-4D14DCD888B0");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataProvider)
    KW_INTERFACE_ENTRY(IKWDataLoader)
    KW_INTERFACE_ENTRY(IKWDataFilterChain)
  KW_END_INTERFACE_MAP()

  CKWCollectDataProvider();
  ~CKWCollectDataProvider() override;

  HRESULT OnLoadDataEvt(int nResult, IKWData* pData);
  HRESULT OnUpdateListEvt(int nResult, IKWData* pData);

 protected:
  HRESULT ManagerLoadData(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword) override;
  HRESULT ManagerSyncServer(BOOL bAsc, DWORD dwSize, DWORD dwFolderId, DWORD dwBit,
                            const CKWStringW& keyword) override;
  HRESULT ManagerGetItem(DWORD dwId, IKWData** ppItem) override;
  void CollectDraftItems(BOOL bLoadDrafts, IKWArray* pItems) override;
  bool ComparesFolder() const override { return true; }
  void WriteScope(IKWData* pCondition) const override;
  void LogLoadLocal() const override;
  void LogLoadSrv(BOOL bAsc, DWORD dwSize) const override;

 private:
  CKWComPtr<CKWDelegate27<CKWCollectDataProvider>> events_;
};

class CKWGroupDataProvider : public CKWDataProviderBase, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("DFC69870-8EAA-4307-9FF1-4F848FF139A5");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataProvider)
    KW_INTERFACE_ENTRY(IKWDataLoader)
    KW_INTERFACE_ENTRY(IKWDataFilterChain)
  KW_END_INTERFACE_MAP()

  CKWGroupDataProvider();
  ~CKWGroupDataProvider() override;

  // Reads dwGroupID.
  HRESULT SetParam(IKWData* pParam) override;
  // Group lists keep no drafts: nothing to do.
  HRESULT SetFilter(DWORD, DWORD, const char16_t*, BOOL) override { return S_OK; }

  HRESULT OnLoadDataEvt(DWORD dwGroupId, int nResult, IKWData* pData);
  HRESULT OnUpdateListEvt(DWORD dwGroupId, int nResult, IKWData* pData);

 protected:
  HRESULT ManagerLoadData(DWORD dwFolderId, DWORD dwBit, const CKWStringW& keyword) override;
  HRESULT ManagerSyncServer(BOOL bAsc, DWORD dwSize, DWORD dwFolderId, DWORD dwBit,
                            const CKWStringW& keyword) override;
  HRESULT ManagerGetItem(DWORD dwId, IKWData** ppItem) override;
  void CollectDraftItems(BOOL, IKWArray*) override {}
  bool ComparesFolder() const override { return false; }
  void WriteScope(IKWData* pCondition) const override;
  void LogLoadLocal() const override;
  void LogLoadSrv(BOOL bAsc, DWORD dwSize) const override;
  // Group pages carry no folder: the list's stored folder goes in.
  void PrepareLocalPage(IKWData* pData) const override;

 private:
  DWORD groupId_ = 0;
  CKWComPtr<CKWDelegate7<CKWGroupDataProvider>> events_;
};

// Kinds of CreateDataProvider.
enum KWDataProviderKind : DWORD {
  kDataProviderPersonal = 1,
  kDataProviderGroup = 2,
};

// A personal (kind 1) or group (kind 2) provider with one reference; any other kind answers
// S_OK and hands out nothing; E_FAIL for a null out-pointer.
HRESULT CreateDataProvider(DWORD dwKind, IKWDataProvider** ppProvider);
