// The group collections' store accessor: the group store, the group filter, the group manager as
// the window, and the group's list-time record for the descending end. `scope` is the group.
#include "core/base/KWCoreServices.h"
#include "core/codes/StoreFileKinds.h"
#include "core/records/FileNames.h"
#include "core/records/ItemRecord.h"
#include "group/net/GroupProfile.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "module/public/IGroupCollectionMgr.h"

namespace {

CKWComPtr<IGroupCollectionMgr> GroupMgr() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (!GetGroupCollectionMgr(&mgr)) mgr = nullptr;
  return mgr;
}

class CGroupCollectStore final : public ICollectStore {
 public:
  const char* ListKey() const override { return "dwGroupID"; }

  HRESULT GetLidByCid(const CKWStringW& cid, DWORD* lid) const override { return Store()->GetLidByCid(cid, lid); }
  HRESULT GetItemData(DWORD lid, IKWData** item) const override { return Store()->GetItemData(lid, item); }
  HRESULT GetItemDataByCid(const CKWStringW& cid, IKWData** item) const override {
    return Store()->GetItemDataByCid(cid, item);
  }
  HRESULT GetCidByLid(DWORD lid, CKWStringW& cid) const override { return Store()->GetCidByLid(lid, cid); }
  HRESULT SetItemData(DWORD lid, IKWData* item) const override { return Store()->SetItemData(lid, item); }
  HRESULT DeleteItem(DWORD lid) const override { return Store()->DeleteItem(lid, 0, FALSE); }
  void BeginWriteBatch() const override { Store()->BeginWriteBatch(); }
  void EndWriteBatch() const override { Store()->EndWriteBatch(); }
  HRESULT FilterItems(IKWArray* items, IKWArray** kept, DWORD list, DWORD dwBit,
                      const CKWStringW& keyword) const override {
    return FilterGroupItems(items, kept, list, dwBit, keyword);
  }

  const char16_t* RootAlias() const override { return u"GroupCollection:"; }
  HRESULT NewImagePath(const CKWStringW& source, CKWStringW& path) const override {
    CKWStringW name;
    MakeGuidFileName(source, name);
    return Store()->GetStoreFilePath(kStoreFileImage, name, path);
  }
  DWORD ScopeOf(IKWData* item) const override { return item ? item->GetDWord(ItemKey::dwGroupId, 0) : 0; }

  void AddFromServer(DWORD scope, DWORD itemType, IKWData* record) const override {
    if (CKWComPtr<IGroupCollectionMgr> mgr = GroupMgr()) mgr->AddFromServer(scope, itemType, record, 0);
  }
  void NotifyItemDeleted(DWORD scope, DWORD lid) const override {
    if (CKWComPtr<IGroupCollectionMgr> mgr = GroupMgr()) mgr->RemoveItemFromGroupWindow(scope, lid);
  }
  void ReplaceItemRow(DWORD scope, DWORD oldLid, DWORD newLid, IKWData* item) const override {
    if (CKWComPtr<IGroupCollectionMgr> mgr = GroupMgr()) mgr->ForwardToGroupWindow(scope, oldLid, newLid, item);
  }
  void SetDescEnd(DWORD scope, bool end) const override { Store()->SetDescEnd(scope, end ? 1 : 0); }

 private:
  static CGroupDataCenter* Store() { return GetGroupDataCenter(); }
};

}  // namespace

const ICollectStore& GroupCollectStore() {
  static const CGroupCollectStore store;
  return store;
}
