// The failure path, one collaborator of the logic base: every request that ended without a
// usable reply comes here once. It takes the request's context out of the table, tells a
// transfer failure (codes below 1000, with the request's HTTP status) from a server one, runs the
// owner's steps in a fixed order and lets the context go unless a step already did. The steps
// are the owner's, since what a failed command leaves behind differs between collections.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "core/server/CollectNetBase.h"

class IRequestFailureSteps {
 public:
  // `requestData` is the request's whole custom data tree (may be null); cErrType 1 for a
  // transfer failure, 0 for a server failure. A step that frees the context leaves it null.
  // First: a list page's pull ends.
  virtual void ReleaseListPull(CKWHttpDownload* request) = 0;
  // The store and window step, by command.
  virtual void UpdateUIStatusByNetWorkFailed(IKWData* requestData, BYTE cErrType, DWORD dwErrCode,
                                             DWORD dwStatCode, PendingRequest*& context,
                                             CKWHttpDownload* request) = 0;
  // The reports, by command.
  virtual void ReportRequestFailure(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode) = 0;
  // The picture jobs' step.
  virtual void FailPicJobRequest(IKWData* requestData, BYTE cErrType, DWORD dwErrCode, DWORD dwStatCode,
                                 PendingRequest*& context) = 0;

 protected:
  ~IRequestFailureSteps() = default;
};

class CKWRequestFailures {
 public:
  CKWRequestFailures(CKWCollectNetBase& net, IRequestFailureSteps& steps) : m_net(net), m_steps(steps) {}
  CKWRequestFailures(const CKWRequestFailures&) = delete;
  CKWRequestFailures& operator=(const CKWRequestFailures&) = delete;

  void OnRequestFailed(CKWHttpDownload* request, DWORD dwErrCode);

 private:
  CKWCollectNetBase& m_net;
  IRequestFailureSteps& m_steps;
};
