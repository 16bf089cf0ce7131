// Small steps that the per-type logic classes take on stored items: the store's item, its status,
// the manager's refresh and capacity answers, reading the capacity again before an upload is given
// up, sending an item's add command and applying its reply. They run on the UI thread, like the
// logic objects.
#pragma once

#include <functional>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/OpErrors.h"
#include "core/codes/OpTypes.h"
#include "core/codes/RefreshKinds.h"
#include "core/codes/ReportResults.h"
#include "core/codes/ServerRetcodes.h"
#include "core/server/CollectLogicBase.h"
#include "core/records/ItemTrees.h"
#include "core/stored/StoredItem.h"
#include "public/IKWCollectionLogic.h"
#include "public/IKWLogicCallback.h"
#include "public/ITrovaryMgr.h"

namespace LogicSteps {

// The server refused an add because its storage is full.
// The manager, or null while there is none.
CKWComPtr<ITrovaryMgr> Manager();
void RefreshItem(DWORD lid, DWORD kind);
// Without an answer from the manager the capacity counts as used up, so that it is read again.
BOOL HasFreeCapacity();
void NotifyItemAdded(DWORD type, DWORD lid, IKWData* item);

// The store's own tree of the item (changes to it are the stored item's), or null.
using ItemTrees::StoredItem;
// The status alone; the server id and time stay as they are.
void SetItemStatus(DWORD lid, DWORD status);
using ItemTrees::NewArray;
using ItemTrees::NewTree;
// The sub-tree or the array, or null.
using ItemTrees::SubArray;
using ItemTrees::SubTree;
// A new array holding the one path.
CKWComPtr<IKWArray> PathArray(const CKWStringW& path);
// Adds to the item's RelatedFiles (made when missing) the paths it does not hold yet; empty
// paths never. Nothing without paths.
void AddRelatedFiles(IKWData* item, IKWArray* paths);

// Asks for the collector's user information, whose reply refreshes the stored capacity; the
// callback then hears (retcode, 6, {dwId = lid}), or (-1, 6, {dwId}) at once when the request
// did not go out.
void FetchCapacityFor(CKWCollectLogicBase& base, IKWLogicCallback* callback, DWORD lid);

// The "cid" and "collect_time" of an add reply's body `rspName`, when the reply accepted the
// item: retcode 0 and a body with a server id (an acceptance without one could never be found
// on the server again). FALSE otherwise.
BOOL ReadAddAcceptance(IKWBuffer* body, int32_t retcode, const char* rspName, CKWStringW& cid, UINT64* collectTime);

// The server record decoded by the logic (its DecodeServerHead) and stored as a synchronised item
// that is not new; the stored item, or null when none was decoded or the store refused it.
CKWComPtr<IKWData> StoreServerRecord(IKWCollectionLogic& logic, DWORD type, IKWData* record);

// ---- Uploading a stored item ----

// What a class does to send a stored item: upload its pictures first, or send its add command.
using ItemSender = std::function<void(IKWData* item)>;

// Sends the item's framed add command (`packet`; null when it could not be built) with a context
// naming the item and, when given, the result callback that hears the command's network failure.
// TRUE when it went out; else the context goes again and the item is marked failed (status 4,
// refreshed).
BOOL SendAddCommand(CKWCollectLogicBase& base, DWORD lid, IKWBuffer* packet, IKWLogicCallback* callback = nullptr);
// Sends a stored item again: status 1 (refreshed), then `send` when the store has room, else the
// stored capacity may be old and is read again first (FetchCapacityFor). Nothing for an item the
// store does not hold.
void ReUploadStoredItem(CKWCollectLogicBase& base, IKWLogicCallback* callback, DWORD lid, const ItemSender& send);
// The capacity was read again for a held upload: `send` when the store has room now, else the
// item ends at status 9 (refreshed). Nothing for an item the store does not hold.
void ContinueAfterCapacityRead(DWORD lid, const ItemSender& send);

// ---- The add reply ----

// How a class's add command is answered.
struct AddReplyKind {
  // The type of the add-result report.
  DWORD itemType;
  // The reply body holding {cid, collect_time}.
  const char* rspName;
  // The operation-error report's description.
  const char16_t* errDesc;
  // A refusal because the store is full ends at status 9; otherwise every refusal ends at 4.
  bool fullStoreStatus;
  // Log formats of (server id, local id) and of (local id).
  const char16_t* acceptedLog;
  const char16_t* refusedLog;
};

// The server took the item: its server id and time at status 3, refreshed as status, then as
// accepted.
void AcceptAddedItem(DWORD lid, const CKWStringW& cid, UINT64 collectTime);
// Applies the reply to a stored item's add command. Accepted (ReadAddAcceptance): the item takes
// the server id and time at status 3 (refreshed as status, then accepted) and `onAccepted` runs.
// Refused: the operation-error report (add, server, retcode), status 4 (or 9, see the kind),
// refreshed. Then the add-result report: 0 accepted, else 1 for a server code (1000 and up), 2
// otherwise. Nothing at all for an item the store no longer holds.
void ApplyAddReply(const AddReplyKind& kind, DWORD lid, IKWBuffer* body, int32_t retcode,
                   const std::function<void()>& onAccepted = {});

}  // namespace LogicSteps
