// What tells one collection conversation from another: the personal collection speaks it for the
// signed-in user, the group collections for a group. The network base, the reply table and the
// collaborators of the logic base read everything that differs from a profile: the head's extra
// fields, each command's number, body name and report operation, where a pull's start times
// live, the hooks that tell the window, and the store the conversation keeps (CollectStore.h). `scope` names the collection a call is about (the
// group's code); the personal profile has one collection and ignores it.
#pragma once

#include <cstdint>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"
#include "core/server/CollectStore.h"

// The commands whose requests or replies the shared code builds or reads, and the picture
// transfers (no command number: their operation types and usage reports only).
enum class CollectCommand {
  List,
  Content,
  Delete,
  FastUpload,
  Summary,
  CompatibleInfo,
  UserInfo,
  Folders,
  AddFolder,
  ModifyFolder,
  DelFolder,
  MoveToFolder,
  Movements,
  PicUpload,
  PicDownload,
  Count,
};

struct CollectCommandInfo {
  CollectCommand command;
  DWORD cmd;
  // The name of the request body, the one sub-tree of "ReqMsg_body".
  const char* bodyName;
  // The operation type of the command's error reports, and the one used when the sender's data
  // has "bFileUpload" set (0: the same).
  DWORD opType;
  DWORD fileOpType;
  // The name of the reply body under "RspMsg_body", for the replies the shared code reads.
  const char* replyBodyName = nullptr;
};

class ICollectProfile {
 public:
  virtual ~ICollectProfile() = default;

  // ---- Head ----
  // The "appid" of heads and picture cookies.
  virtual int32_t AppId() const = 0;
  // Fields the head carries before the common ones, or null for none (handed out counted).
  virtual CKWComPtr<IKWData> HeadExtras(DWORD scope) const = 0;

  // ---- Commands and codes ----
  virtual const CollectCommandInfo& Command(CollectCommand command) const = 0;
  // The entry of a command number, or null for a command the shared code does not read.
  virtual const CollectCommandInfo* FindCommand(DWORD cmd) const = 0;
  // The operation type of a completion that came without a request object.
  virtual DWORD OpTypeNoRequest() const = 0;
  // `statCode` the HTTP status of a failed transfer, 0 for none.
  virtual void ReportOpError(DWORD opType, DWORD errType, DWORD code, const CKWStringW& desc,
                             DWORD statCode = 0) const = 0;
  // The usage report of a command's outcome (ReportResults.h); nothing for a command without one.
  virtual void ReportResult(CollectCommand command, int nResult) const = 0;
  // A picture the server already held (a fast upload's hit).
  virtual void ReportFastUploadHit() const = 0;

  // ---- Pull times ----
  virtual void GetStartTimes(DWORD scope, UINT64* ascending, UINT64* descending) const = 0;
  virtual void SetStartTimes(DWORD scope, UINT64 ascending, UINT64 descending) const = 0;
  virtual void SetAscStartTime(DWORD scope, UINT64 ascending) const = 0;
  virtual void SetDescStartTime(DWORD scope, UINT64 descending) const = 0;

  // ---- Window hooks ----
  // The upload of an item ended without its reply (a send that did not start).
  virtual void UploadFinish(DWORD dwLocalId, UINT64 baseLocalTime) const = 0;
  // A pull ended: eUpdate 1 done, 2 failed; `data` the results.
  virtual void RaiseUpdateList(DWORD scope, int eUpdate, IKWData* data) const = 0;
  // The server ids that a pull added or changed, for their previews.
  virtual void QueuePreviews(DWORD scope, IKWArray* cids) const = 0;

  // ---- The store ----
  virtual const ICollectStore& Store() const = 0;
};

// The profile of the signed-in user's own collection, and its store accessor.
const ICollectProfile& PersonalCollectProfile();
const ICollectStore& PersonalCollectStore();
