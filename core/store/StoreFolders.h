// The folder records of a store: the custom folders and the two pseudo folders (all items, items
// in no known folder), their totals and item sets, and the rows of the folder table. The item
// sets are read from the item table on their first use (one pass over the rows' folders); what
// the store changed before that stays as it is.
//
// The UI thread makes every change; the logic loop reads totals while it filters a page load.
// Records are touched only under the folder lock, which is never held while a statement runs
// or a listener is called; the store's cache lock may be held when it is taken, never the other
// way round.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/granite/CppSQLite3.h"
#include "client/relay/Relay.h"
#include "core/store/StoreEngine.h"
#include "public/ITrovaryEvents.h"

// One folder record: a custom folder, or one of the pseudo folders 0 and 0xFFFFFFFF.
struct DcFolder {
  DWORD id = 0;
  CKWStringW name;
  UINT64 createTime = 0;
  UINT64 modifyTime = 0;
  DWORD total = 0;
  DWORD dirty = 1;
  std::set<DWORD> lids;
};

class CKWStoreFolders {
 public:
  // The tables the records and the item sets are read from (names of the store's schema).
  CKWStoreFolders(const char* itemTable, const char* folderTable);

  static std::unique_ptr<DcFolder> MakeFolder(DWORD id, const CKWStringW& name, UINT64 createTime,
                                              UINT64 modifyTime, DWORD total, DWORD dirty);

  // The folder table as the store's opening reads it (StoreLayout's opening columns): the name,
  // then these integers.
  static constexpr const char* kOpeningColumns = "name, id, createTime, modifyTime, total";
  enum { kOpeningId, kOpeningCreateTime, kOpeningModifyTime, kOpeningTotal };

  // The custom folders of the folder table's rows and the pseudo folders; `allTotal` is the
  // stored total of all items. The item sets are left to EnsureLids.
  void Load(const std::vector<StoreOpeningRow>& rows, DWORD allTotal);
  void EnsureLids(CppSQLite3DB& db);
  // Adds the lids of the folder's rows to its set.
  void LoadLids(CppSQLite3DB& db, DWORD folderId);
  // Writes the changed custom folders; a record whose row could not be written stays changed.
  void Save(CppSQLite3DB& db);

  // The record or null (callers hold the folder lock).
  DcFolder* FindFolder(DWORD folderId);
  // An added item joins its folder (the unfolded one when the folder is not known) and the
  // all-items folder; the folder it joined.
  DWORD AddLid(DWORD lid, DWORD folderId, BOOL bCountTotals);
  void RemoveLid(DWORD lid, DWORD folderId, BOOL bCountTotals);

  HRESULT GetFolderInfo(DWORD folderId, IKWData** info);
  HRESULT GetFolderList(IKWArray** folders);
  HRESULT GetFolderTotal(DWORD folderId, DWORD* total);
  HRESULT GetFolderLoadedCount(CppSQLite3DB& db, DWORD folderId, DWORD* count);

  Relay::Lock m_folderLock;
  std::map<DWORD, std::unique_ptr<DcFolder>> m_folders;
  bool m_folderLidsLoaded = false;
  // Lids taken out of the sets before they were read, whose rows may still be in the file.
  std::set<DWORD> m_lidsRemovedBeforeLoad;

 private:
  const char* m_itemTable;
  const char* m_folderTable;
};
