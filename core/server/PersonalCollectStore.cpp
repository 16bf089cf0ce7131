// The personal collection's store accessor: the personal store, the item filter by folder, the
// collection manager as the window, and the configuration's mark of the descending end.
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/records/ItemSearch.h"
#include "core/server/CollectProfile.h"
#include "core/server/CollectStoreForwarding.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/stored/ItemHelpers.h"
#include "public/ITrovaryMgr.h"

namespace {

CKWComPtr<ITrovaryMgr> Manager() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

class CPersonalCollectStore final : public CKWCollectStoreForwarding<CKWCollectDataCenter, &GetCollectDataCenter> {
 public:
  const char* ListKey() const override { return "dwFolderID"; }
  HRESULT DeleteItem(DWORD lid) const override { return GetCollectDataCenter()->DeleteItem(lid, FALSE, FALSE); }
  HRESULT FilterItems(IKWArray* items, IKWArray** kept, DWORD list, DWORD dwBit,
                      const CKWStringW& keyword) const override {
    return ::FilterItems(items, kept, list, dwBit, keyword);
  }
  const char16_t* RootAlias() const override { return u"Trovary:"; }
  HRESULT NewImagePath(const CKWStringW& source, CKWStringW& path) const override {
    return NewStoreImagePath(source, path);
  }
  DWORD ScopeOf(IKWData*) const override { return 0; }

  // The personal collection has one list: the scope is not read.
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
};

}  // namespace

const ICollectStore& PersonalCollectStore() {
  static const CPersonalCollectStore store;
  return store;
}
