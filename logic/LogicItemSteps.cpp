#include "logic/LogicItemSteps.h"

#include "core/ItemRecord.h"
#include "core/KWCollectDataCenter.h"
#include "core/KWCoreServices.h"
#include "core/ServerPack.h"
#include "core/ServerRecordMap.h"

namespace LogicSteps {

namespace {
constexpr char kCollectTime[] = "collect_time";
}  // namespace

CKWComPtr<ITrovaryMgr> Manager() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

void RefreshItem(DWORD lid, DWORD kind) {
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->RefreshItem(lid, kind);
}

BOOL HasFreeCapacity() {
  BOOL hasFree = FALSE;
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->HasFreeCapacity(&hasFree);
  return hasFree;
}

void NotifyItemAdded(DWORD type, DWORD lid, IKWData* item) {
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->NotifyItemAdded(type, lid, item);
}

CKWComPtr<IKWData> StoredItem(DWORD lid) {
  CKWComPtr<IKWData> item;
  if (FAILED(GetCollectDataCenter()->GetItemData(lid, &item))) item = nullptr;
  return item;
}

void SetItemStatus(DWORD lid, DWORD status) {
  GetCollectDataCenter()->UpdateItemState(lid, CKWStringW(), 0, status);
}

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> tree;
  if (FAILED(Util::Data::CreateKWData(&tree))) tree = nullptr;
  return tree;
}

CKWComPtr<IKWData> SubTree(IKWData* tree, const char* key) {
  CKWComPtr<IKWData> sub;
  if (!tree || FAILED(tree->GetData(key, &sub))) sub = nullptr;
  return sub;
}

CKWComPtr<IKWArray> PathArray(const CKWStringW& path) {
  CKWComPtr<IKWArray> paths;
  if (FAILED(Util::Data::CreateKWArray(&paths)) || !paths) return nullptr;
  paths->AddString(path);
  return paths;
}

void FetchCapacityFor(CKWCollectLogicBase& base, IKWLogicCallback* callback, DWORD lid) {
  CKWComPtr<IKWData> custom = NewTree();
  if (custom) custom->SetDWord(ItemKey::dwId, lid);
  base.FetchUserInfo(callback, custom);
}

BOOL ReadAddAcceptance(IKWBuffer* body, int32_t retcode, const char* rspName, CKWStringW& cid, UINT64* collectTime) {
  cid.Empty();
  if (collectTime) *collectTime = 0;
  if (retcode != 0) return FALSE;
  CKWComPtr<IKWData> rsp;
  CKWComPtr<IKWData> added;
  if (FAILED(UnwrapRspBody(body, &rsp)) || !rsp || FAILED(rsp->GetData(rspName, &added)) || !added) return FALSE;
  cid = added->GetString(ServerKey::cid);
  if (collectTime) *collectTime = added->GetTime64(kCollectTime, 0);
  return !cid.IsEmpty();
}

}  // namespace LogicSteps
