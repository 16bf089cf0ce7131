// An outer list logic for tests of the paging list logic: it wraps the object made under
// IKWListViewLogic through the platform core (the paging list logic), as the personal and group
// list logics do, forwards everything the inner object does, and answers and records what only
// an outer list logic can do: item data (through a lookup the test sets), the follow-ups after
// rows were added or removed, the next local page (recorded, then a hook the test may set) and
// the filters' notices.
#pragma once

#include <functional>
#include <vector>

#include "items/base/IKWEventHandler.h"
#include "public/IKWListViewLogic.h"
#include "public/ITrovaryMgr.h"
#include "window/list/KWListLogicForwarder.h"

class CKWRecordingListLogic : public CKWListViewLogicForwarder<IKWListViewLogic>,
                              public IKWListDataLoader,
                              public IKWEventHandler,
                              public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWListViewLogic)
    KW_INTERFACE_ENTRY(IKWBaseListViewLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWListDataLoader)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  using Lookup = std::function<CKWComPtr<IKWData>(DWORD)>;

  struct Added {
    std::vector<DWORD> ids;  // dwId of each tree of itemDataList
    bool emptyBefore = false;
  };

  ~CKWRecordingListLogic() override;

  // Where GetItemData and GetItemsData read items; without one they answer E_FAIL.
  void SetLookup(Lookup lookup) { lookup_ = std::move(lookup); }
  // The lookup reads the manager's items (the manager must outlive this object).
  void ReadItemsFrom(ITrovaryMgr* mgr) {
    SetLookup([mgr](DWORD id) {
      CKWComPtr<IKWData> item;
      mgr->GetItem(id, &item);
      return item;
    });
  }
  // Runs on LoadLocalNext after it was recorded; its answer is the call's.
  void SetLoadLocalNextHook(std::function<HRESULT()> hook) { loadNext_ = std::move(hook); }

  std::vector<Added> added;
  size_t removedCalls = 0;
  size_t loadLocalNextCalls = 0;
  std::vector<std::pair<DWORD, CKWComPtr<IKWData>>> filterNotices;

  HRESULT OnItemsAdded(IKWData* pData) override;
  HRESULT OnItemsRemoved(DWORD dwReserved) override;
  HRESULT GetItemData(DWORD dwId, IKWData** ppItem) override;
  HRESULT GetItemsData(IKWArray* pIds, IKWArray** ppItems) override;
  HRESULT OnFilterNotify(DWORD dwCode, IKWData* pData) override;

  HRESULT LoadSrv(BOOL bAsc, DWORD dwSize) override;
  HRESULT LoadLocal() override;
  HRESULT LoadLocalNext() override;
  HRESULT ApplyFilter(DWORD dwFlag) override;
  HRESULT ShowNext(DWORD dwCount) override;

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

 private:
  CKWComPtr<IKWListDataLoader> InnerLoader() const;

  Lookup lookup_;
  std::function<HRESULT()> loadNext_;
};
