// The personal and group profile logics' own parts: what their delete button does.
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/reports/DataReport.h"
#include "core/stored/GroupItemRights.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/IGroupCollectionMgr.h"
#include "window/profile/KWCollectProfileLogic.h"
#include "window/profile/KWGroupProfileLogic.h"

void CKWCollectProfileLogic::OnDelete(DWORD id, const CKWStringW& uuid) {
  CKWEventCenter::GetInstance()->Fire(CtrlHwnd(), kUiDeleteSelected, id, uuid.c_str(), nullptr);
  CKWDataReport::GetInstance()->ReportDeleteFromProfile();
}

HRESULT CKWGroupProfileLogic::SetCtrl(IPWFrame* pCtrl, IKWData* pData) {
  if (!pData) return E_FAIL;
  const HRESULT hr = CKWProfileLogicWrapper::SetCtrl(pCtrl, pData);
  SetGroupID(pData->GetDWord("dwGroupID"));
  // No item is shown yet: no button until one the user may delete is.
  if (CKWComPtr<IPWFrame> button = DeleteButton()) button->SetHidden(TRUE);
  return hr;
}

HRESULT CKWGroupProfileLogic::SetGroupID(DWORD dwGroupID) {
  groupId_ = dwGroupID;
  return S_OK;
}

HRESULT CKWGroupProfileLogic::GetGroupID(DWORD* pdwGroupID) {
  if (!pdwGroupID) return E_POINTER;
  *pdwGroupID = groupId_;
  return S_OK;
}

HRESULT CKWGroupProfileLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  if (eventId == kUiGroupChanged) {
    if (data && data->GetDWord("dwNewGroupID") != groupId_) SetGroupID(data->GetDWord("dwNewGroupID"));
    return S_OK;
  }
  DWORD shown = 0;
  GetItemId(&shown);
  if (eventId == kUiRowClickedBefore && p2 != shown)
    if (CKWComPtr<IPWFrame> button = DeleteButton()) button->SetHidden(CanDeleteGroupItem(groupId_, p2) ? FALSE : TRUE);
  return CKWProfileLogicWrapper::OnEvent(eventId, p2, p3, data);
}

// The right is checked again: the button may still show from before the right was lost.
void CKWGroupProfileLogic::OnDelete(DWORD id, const CKWStringW&) {
  if (!CanDeleteGroupItem(groupId_, id)) {
    TROVARY_LOG(kLogProgress, u"CKWGroupProfileLogic::OnDelete!delete refused[groupid=%d,id=%u]", groupId_, id);
    return;
  }
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (GetGroupCollectionMgr(&mgr) && mgr) mgr->DeleteItem(id, FALSE);
  CKWDataReport::GetInstance()->ReportDeleteFromProfile();
}
