#include "core/server/CollectLogicBase.h"

#include <vector>

void ListPullState::Reset(BOOL bAsc) {
  dwKind = bAsc ? 0 : 1;
  dwOrder = bAsc ? 0 : 2;
  dwFolderId = 0xFFFFFFFFu;
  dwBit = 0;
  strKeyword.Empty();
  dwWantedCount = bAsc ? 0xFFFFFFFFu : kServerPageSize;
  u64StartTime = bAsc ? 0 : ~UINT64(0);
  bRunning = 0;
  pRequest = nullptr;
  dwEndMark = 0;
  arrResults = nullptr;
}

CKWCollectNetBase::~CKWCollectNetBase() {
  // Deleting a running transfer cancels it, so nothing reaches this sink any more.
  for (CKWHttpDownload* request : m_requests) delete request;
  m_requests.clear();
  std::set<PendingRequest*> contexts(m_unsentContexts);
  for (const auto& entry : m_pendingRequests) contexts.insert(entry.second);
  m_pendingRequests.clear();
  m_unsentContexts.clear();
  for (PendingRequest* context : contexts) Delete(context);
}

void CKWCollectNetBase::ReleaseTaskRef() {
  if (m_taskRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

PendingRequest* CKWCollectNetBase::TakePendingRequest(CKWHttpDownload* request) {
  auto it = m_pendingRequests.find(request);
  if (it == m_pendingRequests.end()) return nullptr;
  PendingRequest* context = it->second;
  m_pendingRequests.erase(it);
  return context;
}

BOOL CKWCollectNetBase::IsContextPending(const PendingRequest* context) const {
  if (!context) return FALSE;
  for (const auto& entry : m_pendingRequests)
    if (entry.second == context) return TRUE;
  return FALSE;
}

BOOL CKWCollectNetBase::FreeContext(PendingRequest*& context) {
  if (!context || IsContextPending(context)) return FALSE;
  m_unsentContexts.erase(context);
  Delete(context);
  context = nullptr;
  return TRUE;
}

void CKWCollectNetBase::Delete(PendingRequest* context) {
  // The counters are keyed by the address, which a later context may get again.
  m_transferCounters.erase(context);
  delete context;
}

void CKWCollectNetBase::DeleteRequest(CKWHttpDownload* request) {
  if (!request) return;
  // A handler that did not take its context leaves it here; the entry must not outlive the
  // object whose address keys it.
  PendingRequest* left = TakePendingRequest(request);
  FreeContext(left);
  m_requests.erase(request);
  delete request;
}

void CKWCollectNetBase::KeepUnsentContext(PendingRequest* context) {
  if (context && !IsContextPending(context)) m_unsentContexts.insert(context);
}

void CKWCollectNetBase::FreeUnsentContexts() {
  std::vector<PendingRequest*> unsent(m_unsentContexts.begin(), m_unsentContexts.end());
  m_unsentContexts.clear();
  for (PendingRequest* context : unsent)
    if (!IsContextPending(context)) Delete(context);
}

CKWCollectLogicBase::CKWCollectLogicBase() {
  m_ascPull.Reset(TRUE);
  m_descPull.Reset(FALSE);
}

CKWCollectLogicBase::~CKWCollectLogicBase() {
  // First, so that tasks posted to this object do nothing from here on.
  m_weakOwner.Invalidate();
  m_ascPull.Reset(TRUE);
  m_descPull.Reset(FALSE);
  m_pulledCids = nullptr;
}
