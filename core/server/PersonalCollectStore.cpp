// The personal collection's store accessor: the personal store, the item filter by folder, the
// collection manager as the window, and the configuration's mark of the descending end.
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/records/ItemSearch.h"
#include "core/server/CollectProfile.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/stored/ItemHelpers.h"
#include "module/public/ITrovaryMgr.h"

namespace {

CKWComPtr<ITrovaryMgr> Manager() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

class CPersonalCollectStore final : public ICollectStore {
 public:
  const char* ListKey() const override { return "dwFolderID"; }

  HRESULT GetLidByCid(const CKWStringW& cid, DWORD* lid) const override { return Store()->GetLidByCid(cid, lid); }
  HRESULT GetItemData(DWORD lid, IKWData** item) const override { return Store()->GetItemData(lid, item); }
  HRESULT GetItemDataByCid(const CKWStringW& cid, IKWData** item) const override {
    return Store()->GetItemDataByCid(cid, item);
  }
  HRESULT GetCidByLid(DWORD lid, CKWStringW& cid) const override { return Store()->GetCidByLid(lid, cid); }
  HRESULT SetItemData(DWORD lid, IKWData* item) const override { return Store()->SetItemData(lid, item); }
  HRESULT DeleteItem(DWORD lid) const override { return Store()->DeleteItem(lid, FALSE, FALSE); }
  void BeginWriteBatch() const override { Store()->BeginWriteBatch(); }
  void EndWriteBatch() const override { Store()->EndWriteBatch(); }
  HRESULT FilterItems(IKWArray* items, IKWArray** kept, DWORD list, DWORD dwBit,
                      const CKWStringW& keyword) const override {
    return ::FilterItems(items, kept, list, dwBit, keyword);
  }

  const char16_t* RootAlias() const override { return u"Trovary:"; }
  HRESULT NewImagePath(const CKWStringW& source, CKWStringW& path) const override {
    return NewStoreImagePath(source, path);
  }
  DWORD ScopeOf(IKWData*) const override { return 0; }

  void AddFromServer(DWORD, DWORD itemType, IKWData* record) const override {
    if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->AddFromServer(itemType, record, 0);
  }
  void NotifyItemDeleted(DWORD, DWORD lid) const override {
    if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->NotifyItemDeleted(lid);
  }
  void ReplaceItemRow(DWORD, DWORD oldLid, DWORD newLid, IKWData* item) const override {
    if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->ReplaceItemRow(oldLid, newLid, item);
  }
  void SetDescEnd(DWORD, bool end) const override { ConfigSetBool("bDescEnd", end); }

 private:
  static CKWCollectDataCenter* Store() { return GetCollectDataCenter(); }
};

}  // namespace

const ICollectStore& PersonalCollectStore() {
  static const CPersonalCollectStore store;
  return store;
}
