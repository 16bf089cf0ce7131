// The folder commands, one collaborator of the logic base: the folder list, adding, renaming and
// deleting folders, moving items into a folder and the list of item movements. Each reply brings
// the store's folder records up to date and tells the window through one named event.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/server/CollectNetBase.h"

class CKWFolderCommands {
 public:
  explicit CKWFolderCommands(CKWCollectNetBase& net) : m_net(net) {}
  CKWFolderCommands(const CKWFolderCommands&) = delete;
  CKWFolderCommands& operator=(const CKWFolderCommands&) = delete;

  // The senders of 20021 to 20026. A request that does not go out is reported (usage report 3,
  // operation error 500001) and raises its command's event as a failure.
  void Fetch();
  void Add(const CKWStringW& strName);
  void Modify(DWORD dwFolderId, const CKWStringW& strName);
  void Delete(IKWArray* folderIds);
  void Move(IKWArray* lids, DWORD dwFolderId);
  // 0xFFFFFFFF starts from the stored movements time.
  void FetchMovements(DWORD dwStartTime);
  // The ends of folder requests that brought no usable answer, each raising its command's event
  // with `nRspCode` and nothing else (no store change, no report; contexts stay the caller's).
  // `customData` is the sender's own sub-tree.
  // OnRefleshFoldersInfo(nRspCode, null).
  void FailFetch(DWORD nRspCode);
  // OnAddFolder(nRspCode, {strName}).
  void FailAdd(IKWData* customData, DWORD nRspCode);
  // OnModifyFolder(nRspCode, customData).
  void FailModify(IKWData* customData, DWORD nRspCode);
  // {folder id, dwResult} for every id of "arrFolderID"; OnDelFolder(0, {nRspCode, arrResult}).
  void FailDelete(IKWData* customData, DWORD nRspCode, DWORD dwResult);
  // {local id, dwResult} for every id of "arrCid" in the context's results (a new array without
  // context); OnMoveToFolder(0, {nRspCode, dwFolderID, arrResult}).
  void FailMove(PendingRequest* context, IKWData* customData, DWORD nRspCode, DWORD dwResult);
  // OnMovements(null).
  void FailFetchMovements();

  // ---- Replies ----
  // A handler that gets the context owns it and lets it go.
  void OnFoldersReply(int32_t retcode, IKWBuffer* body);
  void OnAddReply(int32_t retcode, IKWBuffer* body, IKWData* customData);
  void OnModifyReply(int32_t retcode, IKWBuffer* body, IKWData* customData);
  void OnDeleteReply(int32_t retcode, IKWBuffer* body, IKWData* customData);
  void OnMoveReply(PendingRequest* context, int32_t retcode, IKWBuffer* body, IKWData* customData);
  void OnMovementsReply(int32_t retcode, IKWBuffer* body);

 private:
  CKWCollectNetBase& m_net;
};
