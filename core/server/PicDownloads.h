// Picture downloads, one collaborator of a conversation (the personal logic base, the group
// network): one GET per entry of an item's ToDownFiles, all started together, each answer
// written to the entry's target in the profile's store, and one outcome per item for the caller. The job's requests share one context that the request
// table holds from the start; every entry is counted, started or not, so every job ends.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "core/server/CollectNetBase.h"
#include "public/IKWLogicCallback.h"

class CKWPicDownloads {
 public:
  explicit CKWPicDownloads(CKWCollectNetBase& net) : m_net(net) {}
  CKWPicDownloads(const CKWPicDownloads&) = delete;
  CKWPicDownloads& operator=(const CKWPicDownloads&) = delete;

  // Fetches the item's ToDownFiles, each into its target in the store (a target outside the
  // store gets a new store path, written back into the entry). The callback hears (0, 2, item)
  // when all arrived or nothing was to fetch, (-1, 2, item) once at the first failure; E_FAIL
  // and (-1, 2, null) for an item the store does not hold. With bSkipExisting an existing target
  // counts as arrived.
  HRESULT DownloadItem(DWORD dwLocalId, IKWLogicCallback* callback, BOOL bSkipExisting);
  // 1 when the job started (it reports its own outcome); 0 when there was nothing to fetch.
  BOOL Start(DWORD dwLocalId, IKWData* item, IKWLogicCallback* callback, BOOL bSkipExisting);

  // Counts finished pictures of a job: the first failure tells the callback (-1, 2, item), the
  // job that succeeded (0, 2, item); the job that is over goes with its counters and leaves the
  // context null.
  void Count(PendingRequest*& context, DWORD dwDone, DWORD dwFailed);
  // A finished picture download; the request's context is still in the table for it to take.
  void OnDownloadReply(CKWHttpDownload* request, IKWData* customData);
  // The failure path's step: a picture download counts its entry failed; other requests are left
  // alone.
  void FailRequest(IKWData* requestData, PendingRequest*& context);

 private:
  const ICollectProfile& Profile() const { return m_net.Profile(); }
  const ICollectStore& Store() const { return m_net.Profile().Store(); }
  DWORD OpType() const { return Profile().Command(CollectCommand::PicDownload).opType; }

  CKWCollectNetBase& m_net;
};
