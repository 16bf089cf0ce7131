// The local store a collection conversation keeps in step with the server, and the window it
// tells what changed: the second half of a profile (ICollectProfile::Store). The shared list
// pull and picture jobs read and change items only through it, so that the personal store and
// the group store are two accessors of one piece of code. `scope` names the collection (the
// group's code); the personal accessor has one collection and ignores it.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

class ICollectStore {
 public:
  virtual ~ICollectStore() = default;

  // The key under which a pull's results name their list ("dwFolderID", "dwGroupID").
  virtual const char* ListKey() const = 0;

  // ---- Items; E_FAIL for an id the store does not hold ----
  virtual HRESULT GetLidByCid(const CKWStringW& cid, DWORD* lid) const = 0;
  virtual HRESULT GetItemData(DWORD lid, IKWData** item) const = 0;
  virtual HRESULT GetItemDataByCid(const CKWStringW& cid, IKWData** item) const = 0;
  virtual HRESULT GetCidByLid(DWORD lid, CKWStringW& cid) const = 0;
  virtual HRESULT SetItemData(DWORD lid, IKWData* item) const = 0;
  // The row goes with the next write (inside a write batch: at its end).
  virtual HRESULT DeleteItem(DWORD lid) const = 0;
  // Writes between Begin and End commit together.
  virtual void BeginWriteBatch() const = 0;
  virtual void EndWriteBatch() const = 0;
  // Writes every change now (outside a write batch), so that the cache may let clean entries go.
  virtual void FlushWrites() const = 0;
  // The items of `items` that pass the list's filter (`list` the folder or the group).
  virtual HRESULT FilterItems(IKWArray* items, IKWArray** kept, DWORD list, DWORD dwBit,
                              const CKWStringW& keyword) const = 0;

  // ---- Files ----
  // The alias of the store's root folder: every file it downloads lands below it.
  virtual const char16_t* RootAlias() const = 0;
  // A new path in the store's picture folder for a picture named like `source`.
  virtual HRESULT NewImagePath(const CKWStringW& source, CKWStringW& path) const = 0;
  // The collection an item belongs to (the group's code; 0 for the personal one).
  virtual DWORD ScopeOf(IKWData* item) const = 0;

  // ---- The window and the type logics ----
  // A server record to add through its type logic.
  virtual void AddFromServer(DWORD scope, DWORD itemType, IKWData* record) const = 0;
  // An item that left the store.
  virtual void NotifyItemDeleted(DWORD scope, DWORD lid) const = 0;
  // The server's version took the place of a stored one.
  virtual void ReplaceItemRow(DWORD scope, DWORD oldLid, DWORD newLid, IKWData* item) const = 0;
  // Whether a descending pull reached the list's end.
  virtual void SetDescEnd(DWORD scope, bool end) const = 0;
};
