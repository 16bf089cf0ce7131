// List paging that the personal store and the group store share: the WHERE clause of a list's
// folder (or group) and filter bits, the list order with the indexes that serve it, and the
// cursor where the next page starts.
//
// A list is read newest first by a key that is unique per row: an optional leading segment (the
// personal list puts the items that have a draft first), then serverTime, localTime and lid, all
// descending. A next page starts strictly below the whole key of the last row read (keyset
// paging). Paging below a server time alone would skip every row that shares the last row's
// time, and every unsynced item shares 0x7FFFFFFFFFFFFFFF.
//
// Each segment is read with its value fixed, so that the index ( segment, serverTime, localTime )
// (the rowid lid ends every index) delivers the rows in order: a page is read, never sorted.
#pragma once

#include <cstdint>
#include <functional>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

// Where a list's next page starts: the order key of the last row read. Values are the column
// values as SQLite holds them (64-bit signed), so that they compare as SQL compares them.
struct StorePageCursor {
  bool started = false;  // false: nothing read yet, the next page is the list's top
  int64_t segment = 0;
  int64_t serverTime = 0;
  int64_t localTime = 0;
  int64_t lid = 0;

  // The paging time of the list: the server time of the last row read, all ones before one was.
  UINT64 PagingTime() const { return started ? static_cast<UINT64>(serverTime) : ~UINT64(0); }
};

// How one store's list is ordered and read.
struct StoreListOrder {
  const char* table;
  // The column a list is narrowed to (folder, groupID); rows are read as lid, this column,
  // serverTime, localTime, data.
  const char* scopeColumn;
  // The leading segment of the order, an expression of 0 or 1 read highest first; null: none.
  const char* segmentTerm;
  // Indexes on ( [segment,] serverTime, localTime ), and on ( scopeColumn, [segment,] ... ); the
  // first is null for a list always read in a scope.
  const char* index;
  const char* scopedIndex;
};

// What a page read hands out per row: the cached tree (readers on the UI thread, which owns the
// cached trees), a private copy of the row's record (readers on the logic loop that test the
// records), or only the lid (readers on the logic loop whose SQL clause decided everything).
enum class StorePageOut { CachedTrees, PrivateCopies, Lids };

// A page read's test of a row's record; only records that pass are handed out.
using StoreRowTest = std::function<bool(IKWData*)>;

// One list request: the terms that narrow the rows, joined by "AND " (no "WHERE"; empty for
// every row), and whether the first term is the scope column's equality (scopedIndex serves it).
struct StoreListQuery {
  CKWStringA terms;
  bool scoped = false;
};

namespace StorePaging {

// The type term of the filter bits: "(" then the term of every set bit of the filter-bit table,
// in the table's order, each followed by "OR " but the last, then ")"; e.g. 0x44 gives
// "(type = 6 OR type = 7 OR type = 5 )". Empty when the bits ask for no type filter (0, or the
// keyword bit alone). Bits of which none is in the table select no item: "(0 )", a term that
// matches no row (the in-memory filter selects nothing for them either).
CKWStringA FilterBitTerm(DWORD dwBit);

// The terms of a list: the scope term (e.g. "folder = 3 ", may be empty), "serverTime < T "
// unless bNoTimeBound, and FilterBitTerm, joined by "AND ".
CKWStringA ListTerms(const CKWStringA& scopeTerm, BOOL bNoTimeBound, UINT64 pagingTime, DWORD dwBit);

// "WHERE " followed by ListTerms, or empty when there are no terms.
CKWStringA ListWhere(const CKWStringA& scopeTerm, BOOL bNoTimeBound, UINT64 pagingTime, DWORD dwBit);

// The statements that create the order's indexes on its table (IF NOT EXISTS), for the store's
// schema steps: the number written into `out` (at most 2).
size_t ListIndexStatements(const StoreListOrder& order, CKWStringA out[2]);

}  // namespace StorePaging
