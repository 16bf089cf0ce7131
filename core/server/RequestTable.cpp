#include "core/server/RequestTable.h"

CKWRequestTable::~CKWRequestTable() {
  // Deleting a running transfer cancels it, so nothing reaches its sink any more.
  m_running.clear();
  m_links.clear();
  m_contexts.clear();
}

PendingRequest* CKWRequestTable::Hold(RequestContext context) {
  if (!context) return nullptr;
  PendingRequest* held = context.get();
  m_contexts[held].context = std::move(context);
  return held;
}

BOOL CKWRequestTable::Holds(const PendingRequest* context) const {
  return context && m_contexts.count(context) ? TRUE : FALSE;
}

BOOL CKWRequestTable::IsPending(const PendingRequest* context) const {
  auto it = context ? m_contexts.find(context) : m_contexts.end();
  return it != m_contexts.end() && it->second.links > 0 ? TRUE : FALSE;
}

BOOL CKWRequestTable::Release(PendingRequest*& context) {
  auto it = context ? m_contexts.find(context) : m_contexts.end();
  if (it == m_contexts.end() || it->second.links > 0) return FALSE;
  m_contexts.erase(it);
  context = nullptr;
  return TRUE;
}

CKWHttpDownload* CKWRequestTable::AddRunning(std::unique_ptr<CKWHttpDownload> request) {
  CKWHttpDownload* running = request.get();
  if (running) m_running[running] = std::move(request);
  return running;
}

void CKWRequestTable::Link(CKWHttpDownload* request, PendingRequest* context) {
  auto held = context ? m_contexts.find(context) : m_contexts.end();
  if (!request || held == m_contexts.end()) return;
  // A request refers to one context; linking it again replaces the reference.
  Take(request);
  m_links[request] = context;
  ++held->second.links;
}

PendingRequest* CKWRequestTable::Take(CKWHttpDownload* request) {
  auto it = m_links.find(request);
  if (it == m_links.end()) return nullptr;
  PendingRequest* context = it->second;
  m_links.erase(it);
  auto held = m_contexts.find(context);
  if (held != m_contexts.end() && held->second.links > 0) --held->second.links;
  return context;
}

void CKWRequestTable::Delete(CKWHttpDownload* request) {
  if (!request) return;
  // A handler that did not take its context leaves it here; the reference must not outlive the
  // object whose address keys it.
  PendingRequest* left = Take(request);
  Release(left);
  m_running.erase(request);
}
