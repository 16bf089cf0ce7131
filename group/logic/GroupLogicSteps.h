// Small steps the group logic classes take on stored group items: the store's tree of an item,
// its status, and the group manager's notices to the group window. UI thread.
#pragma once

#include <functional>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "group/net/GroupCollectionNet.h"
#include "public/IGroupCollectionMgr.h"

namespace GroupLogicSteps {

// The manager, or null while there is none.
CKWComPtr<IGroupCollectionMgr> Manager();
void NotifyItemChanged(DWORD groupId, DWORD lid, DWORD changeKind);
void NotifyItemAdded(DWORD groupId, DWORD itemType, DWORD lid, IKWData* item);
// The group store's own tree of the item (its changes are the stored item's), or null.
CKWComPtr<IKWData> StoredItem(DWORD lid);
// A new group item from the chat data through the default logic's fill (`fill`), then the
// author as the item's title and the chat as its source line; with `chatNameFallback` an empty
// source line takes the author's chat name. S_OK with a null item when none was made.
HRESULT FillChatSource(const std::function<void(IKWData** item)>& fill, IKWData* chatData, IKWData** ppItem,
                       bool chatNameFallback);
// The status alone, then the window hears change kind 1.
void SetStatusAndNotify(DWORD lid, DWORD status);

// Sends a group item's framed add command (`packet`; null when it could not be built) with a
// context naming the item. TRUE when it went out; else the item is marked failed (status 4) and
// the window hears change kind 1.
BOOL SendAddCommand(CGroupCollectionNet& net, DWORD lid, IKWBuffer* packet);

// How a class's add command is answered.
struct AddReplyKind {
  // The type of the add-result report.
  DWORD itemType;
  // The reply body holding {cid, collect_time}.
  const char* rspName;
  // A refusal because the server storage is full ends at status 9; otherwise at 4.
  bool fullStoreStatus;
  // Log formats of (server id, local id) and of (local id).
  const char16_t* acceptedLog;
  const char16_t* refusedLog;
};

// Applies the reply to a stored group item's add command. Accepted (retcode 0 and a server id):
// the server id and time at status 3, change kinds 1 then 5, then `onAccepted`. Refused: status
// 4 (or 9, see the kind), change kind 1. Then the add-result report: 0 accepted, else 1 for a
// server code (1000 and up), 2 otherwise. Nothing for an item the store no longer holds.
void ApplyAddReply(const AddReplyKind& kind, DWORD lid, IKWBuffer* body, int32_t retcode,
                   const std::function<void()>& onAccepted = {});

}  // namespace GroupLogicSteps
