// The context of a request: what its reply handler, or the failure path, needs to finish the job
// the request belongs to. A context has one owner at a time, named by its type: the sender's
// RequestContext until a request goes out with it, then the request table (CKWRequestTable) until
// the last request that refers to it ends and its handler lets it go.
#pragma once

#include <memory>

#include "client/basalt/KWData.h"
#include "client/com/KWTypes.h"
#include "public/IKWLogicCallback.h"

// The counters of a job of several transfers that share one context.
struct TransferCounter {
  DWORD dwTotal = 0;
  DWORD dwSucceeded = 0;
  DWORD dwFailed = 0;
  BOOL IsAllDone() const { return dwSucceeded >= dwTotal && dwFailed == 0; }
};
using TransferCounters = TransferCounter;

// The context of one request (or of several that share it, like the pictures of one item).
struct PendingRequest {
  DWORD dwLocalId = 0;
  // The file logic keeps its thumbnail flag here.
  DWORD dwThumbnail = 0;
  DWORD dwDownloadCookie = 0;
  // An IKWArray of results or an IKWData, as the command needs.
  CKWComPtr<IUnknown> pData;
  CKWComPtr<IKWLogicCallback> pCallback;
  // The job's counters when several transfers share the context; they go with it.
  TransferCounters counters;

  // pData read as a result array or as a tree (counted; null when it is something else).
  CKWComPtr<IKWArray> GetResults() const { return pData.As<IKWArray>(); }
  CKWComPtr<IKWData> GetData() const { return pData.As<IKWData>(); }
};

// A context not handed over yet: it goes with its owner's scope unless a sender takes it.
using RequestContext = std::unique_ptr<PendingRequest>;

inline RequestContext NewRequestContext(DWORD dwLocalId = 0, IKWLogicCallback* callback = nullptr) {
  RequestContext context = std::make_unique<PendingRequest>();
  context->dwLocalId = dwLocalId;
  context->pCallback = callback;
  return context;
}
