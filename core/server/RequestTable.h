// The request table: the transfer objects in flight, the contexts the logic base holds and which
// request refers to which context. It owns both: a transfer from its start until its completion
// (or the table's end, which cancels it), a context from the moment a sender took it (Hold) until
// it is released while no request refers to it. A context can therefore go only once, and never
// while a request still refers to it.
#pragma once

#include <map>
#include <memory>

#include "client/basalt/KWHttpDownload.h"
#include "core/server/RequestContext.h"

class CKWRequestTable {
 public:
  CKWRequestTable() = default;
  // Cancels and deletes the transfers still running first, so that no completion reaches a
  // context freed here.
  ~CKWRequestTable();
  CKWRequestTable(const CKWRequestTable&) = delete;
  CKWRequestTable& operator=(const CKWRequestTable&) = delete;

  // ---- Contexts ----
  // Takes the context over and hands out its address, by which the table knows it from now on;
  // null for a null context.
  PendingRequest* Hold(RequestContext context);
  BOOL Holds(const PendingRequest* context) const;
  // 1 while some request refers to the context.
  BOOL IsPending(const PendingRequest* context) const;
  // Frees a held context that no request refers to and clears the pointer; TRUE when freed.
  // A context the table does not hold, or that a request still refers to, is left alone.
  BOOL Release(PendingRequest*& context);

  // ---- Transfers ----
  // A transfer that started: the table keeps it until Delete.
  CKWHttpDownload* AddRunning(std::unique_ptr<CKWHttpDownload> request);
  // The request refers to a held context until Take; a context the table does not hold is not
  // linked.
  void Link(CKWHttpDownload* request, PendingRequest* context);
  // Ends the request's reference and hands out its context (still held), or null.
  PendingRequest* Take(CKWHttpDownload* request);
  // A completed transfer goes: its reference (and its context, unless another request refers to
  // it) and the object itself.
  void Delete(CKWHttpDownload* request);

  size_t PendingCount() const { return m_links.size(); }
  size_t RunningCount() const { return m_running.size(); }

 private:
  struct HeldContext {
    RequestContext context;
    // The requests that refer to it.
    size_t links = 0;
  };

  std::map<CKWHttpDownload*, std::unique_ptr<CKWHttpDownload>> m_running;
  std::map<CKWHttpDownload*, PendingRequest*> m_links;
  std::map<const PendingRequest*, HeldContext> m_contexts;
};
