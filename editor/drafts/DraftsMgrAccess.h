// The collection manager and its items as the drafts manager's files reach them: null when the
// manager or the item is missing.
#pragma once

#include "core/base/KWCoreServices.h"
#include "public/ITrovaryMgr.h"

namespace drafts {

inline CKWComPtr<ITrovaryMgr> Mgr() {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

inline CKWComPtr<IKWData> ItemOf(DWORD lid) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  CKWComPtr<IKWData> item;
  if (!mgr || FAILED(mgr->GetItem(lid, &item))) return nullptr;
  return item;
}

}  // namespace drafts
