// The group collections' store accessor: the group store, the group filter, the group manager as
// the window, and the group's list-time record for the descending end. `scope` is the group.
#include "core/base/KWCoreServices.h"
#include "core/codes/StoreFileKinds.h"
#include "core/records/FileNames.h"
#include "core/records/ItemRecord.h"
#include "core/server/CollectStoreForwarding.h"
#include "group/net/GroupProfile.h"
#include "group/records/GroupItemRecords.h"
#include "group/store/GroupDataCenter.h"
#include "public/IGroupCollectionMgr.h"

namespace {

// Keeps no state: the data center and the manager are fetched anew on each use, so one const
// object can serve every caller.
class CGroupCollectStore final : public CKWCollectStoreForwarding<CGroupDataCenter, &GetGroupDataCenter> {
 public:
  const char16_t* RootAlias() const override { return u"GroupCollection:"; }
  HRESULT NewImagePath(const CKWStringW& source, CKWStringW& path) const override {
    CKWStringW name;
    MakeGuidFileName(source, name);
    // The name made from the source is only placed in the image folder here; the result is that of
    // the path look-up.
    return GetGroupDataCenter()->Engine().GetStoreFilePath(kStoreFileImage, name, path);
  }
  // 0 stands both for a null item and for an item without a group id.
  DWORD ScopeOf(IKWData* item) const override { return item ? item->GetDWord(ItemKey::dwGroupId, 0) : 0; }

  void AddFromServer(DWORD scope, DWORD itemType, IKWData* record) const override {
    // The manager picks the logic by type. Without a manager the record is dropped silently, and
    // its S_FALSE for an unshown type is not passed on either.
    if (CKWComPtr<IGroupCollectionMgr> mgr = Mgr()) mgr->AddFromServer(scope, itemType, record, 0);
  }
  void NotifyItemDeleted(DWORD scope, DWORD lid) const override {
    if (CKWComPtr<IGroupCollectionMgr> mgr = Mgr()) mgr->RemoveItemFromGroupWindow(scope, lid);
  }
  void ReplaceItemRow(DWORD scope, DWORD oldLid, DWORD newLid, IKWData* item) const override {
    if (CKWComPtr<IGroupCollectionMgr> mgr = Mgr()) mgr->ForwardToGroupWindow(scope, oldLid, newLid, item);
  }
  void SetDescEnd(DWORD scope, bool end) const override { GetGroupDataCenter()->SetDescEnd(scope, end ? 1 : 0); }

  // The list of a group pull is the group itself.
  const char* ListKey() const override { return "dwGroupID"; }
  HRESULT FilterItems(IKWArray* items, IKWArray** kept, DWORD list, DWORD dwBit,
                      const CKWStringW& keyword) const override {
    return FilterGroupItems(items, kept, list, dwBit, keyword);
  }
  // Goes straight to the store; the manager's DeleteItem needs the window logic and may prompt.
  HRESULT DeleteItem(DWORD lid) const override { return GetGroupDataCenter()->DeleteItem(lid, 0, FALSE); }

 private:
  static CKWComPtr<IGroupCollectionMgr> Mgr() {
    CKWComPtr<IGroupCollectionMgr> mgr;
    // A failed look-up gives null, which each caller tests before its notice.
    if (!GetGroupCollectionMgr(&mgr)) mgr = nullptr;
    return mgr;
  }
};

}  // namespace

// Built on the first call and kept until the process ends, so callers may hold the reference.
const ICollectStore& GroupCollectStore() {
  static const CGroupCollectStore store;
  return store;
}
