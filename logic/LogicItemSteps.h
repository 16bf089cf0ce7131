// Small steps that the logic classes of voice clips and locations take on stored items: the
// store's item, its status, the manager's refresh and capacity answers, and reading the capacity
// again before an upload is given up. They run on the UI thread, like the logic objects.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/CollectLogicBase.h"
#include "core/IKWLogicCallback.h"
#include "module/public/ITrovaryMgr.h"

namespace LogicSteps {

// RefreshItem kinds.
inline constexpr DWORD kRefreshStatus = 1;
inline constexpr DWORD kRefreshUpdated = 2;
inline constexpr DWORD kRefreshMapPicture = 3;
inline constexpr DWORD kRefreshContent = 4;
inline constexpr DWORD kRefreshAccepted = 5;

// Kinds of the result callbacks.
inline constexpr int kKindPictures = 2;
inline constexpr int kKindContent = 3;
inline constexpr int kKindUserInfo = 6;

// The server refused an add because its storage is full.
inline constexpr int32_t kRetcodeStorageFull = 215021;
// Operation-error report of a refused add.
inline constexpr DWORD kOpAddItem = 1;
inline constexpr DWORD kErrServer = 0;
// Add-result report of an add that did not go out.
inline constexpr int kAddNotSent = 3;

// The manager, or null while there is none.
CKWComPtr<ITrovaryMgr> Manager();
void RefreshItem(DWORD lid, DWORD kind);
// Without an answer from the manager the capacity counts as used up, so that it is read again.
BOOL HasFreeCapacity();
void NotifyItemAdded(DWORD type, DWORD lid, IKWData* item);

// The store's own tree of the item (changes to it are the stored item's), or null.
CKWComPtr<IKWData> StoredItem(DWORD lid);
// The status alone; the server id and time stay as they are.
void SetItemStatus(DWORD lid, DWORD status);
CKWComPtr<IKWData> NewTree();
// The sub-tree, or null.
CKWComPtr<IKWData> SubTree(IKWData* tree, const char* key);
// A new array holding the one path.
CKWComPtr<IKWArray> PathArray(const CKWStringW& path);

// Asks for the collector's user information, whose reply refreshes the stored capacity; the
// callback then hears (retcode, 6, {dwId = lid}), or (-1, 6, {dwId}) at once when the request
// did not go out.
void FetchCapacityFor(CKWCollectLogicBase& base, IKWLogicCallback* callback, DWORD lid);

// The "cid" and "collect_time" of an add reply's body `rspName`, when the reply accepted the
// item: retcode 0 and a body with a server id (an acceptance without one could never be found
// on the server again). FALSE otherwise.
BOOL ReadAddAcceptance(IKWBuffer* body, int32_t retcode, const char* rspName, CKWStringW& cid, UINT64* collectTime);

}  // namespace LogicSteps
