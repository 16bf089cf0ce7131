/*
 * Keeps one item's local id and server id in memory; getters skip a null output, and a null cid is
 * stored as empty.
 */
#include "editor/uitasks/KWItemQuery.h"

HRESULT CKWItemQuery::GetItemId(DWORD* pdwLocalID) {
  if (pdwLocalID) *pdwLocalID = dwItemId_;
  return S_OK;
}

HRESULT CKWItemQuery::GetCid(CKWStringW* pstrCid) {
  if (pstrCid) *pstrCid = cid_;
  return S_OK;
}

HRESULT CKWItemQuery::SetItem(DWORD dwLocalID, const char16_t* cid) {
  dwItemId_ = dwLocalID;
  cid_ = CKWStringW(cid ? cid : u"");
  return S_OK;
}
