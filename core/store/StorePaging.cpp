/*
 * Builds the SQL text that narrows a list's rows, and the index statements that serve its order;
 * running them is left to the caller. ListWhere puts WHERE before what ListTerms joins with AND,
 * and ListTerms takes its last term from FilterBitTerm, which joins one BitTerm per matching table
 * entry with OR. The joining words bring no space in front, so each term that another may follow
 * has to end in one, a scope term passed in included.
 */
#include "core/store/StorePaging.h"

#include <string>

#include "client/granite/CppSQLite3.h"
#include "core/records/ItemFilterBits.h"

namespace StorePaging {

namespace {

std::string BitTerm(const ItemFilterBit& bit) {
  CppSQLite3Buffer text;
  switch (bit.kind) {
    case ItemFilterBit_Types:
    case ItemFilterBit_Pictures:
      if (bit.valueCount > 1)
        text.format("type = %d OR type = %d ", static_cast<int>(bit.values[0]),
                    static_cast<int>(bit.values[1]));
      else
        text.format("type = %d ", static_cast<int>(bit.values[0]));
      break;
    case ItemFilterBit_Bid: text.format("bid = %d ", static_cast<int>(bit.values[0])); break;
    case ItemFilterBit_BidCategory:
      text.format("(bid = %d AND category = %d) ", static_cast<int>(bit.values[0]),
                  static_cast<int>(bit.values[1]));
      break;
  }
  return std::string(static_cast<const char*>(text));
}

}  // namespace

CKWStringA FilterBitTerm(DWORD dwBit) {
  if (ItemFilter::IsTypeFilterOff(dwBit)) return CKWStringA();
  std::string terms;
  for (const ItemFilterBit& bit : ItemFilter::GetItemFilterBits()) {
    if (!(dwBit & bit.dwBit)) continue;
    if (!terms.empty()) terms += "OR ";
    terms += BitTerm(bit);
  }
  // An empty "()" would fail to compile and end the load; no item has such a category.
  if (terms.empty()) terms = "0 ";
  // The parentheses hold the ORs together. AND binds tighter in SQL, so "folder = 3 AND type = 6
  // OR type = 7" without them would let type 7 in from every folder.
  return CKWStringA("(" + terms + ")");
}

CKWStringA ListTerms(const CKWStringA& scopeTerm, BOOL bNoTimeBound, UINT64 pagingTime, DWORD dwBit) {
  std::string terms = scopeTerm.str();
  auto add = [&terms](const std::string& term) {
    if (term.empty()) return;
    if (!terms.empty()) terms += "AND ";
    terms += term;
  };
  if (!bNoTimeBound) {
    CppSQLite3Buffer bound;
    // An all-ones pagingTime prints as 18446744073709551615, too large for a 64-bit integer;
    // SQLite reads it as a floating-point number, which lies above any integer serverTime.
    bound.format("serverTime < %llu ", static_cast<unsigned long long>(pagingTime));
    add(std::string(static_cast<const char*>(bound)));
  }
  add(FilterBitTerm(dwBit).str());
  return CKWStringA(terms);
}

CKWStringA ListWhere(const CKWStringA& scopeTerm, BOOL bNoTimeBound, UINT64 pagingTime, DWORD dwBit) {
  const CKWStringA terms = ListTerms(scopeTerm, bNoTimeBound, pagingTime, dwBit);
  if (terms.IsEmpty()) return CKWStringA();
  return CKWStringA("WHERE " + terms.str());
}

size_t ListIndexStatements(const StoreListOrder& order, CKWStringA out[2]) {
  const std::string lead = order.segmentTerm ? std::string(order.segmentTerm) + ", " : std::string();
  CppSQLite3Buffer sql;
  sql.format("CREATE INDEX IF NOT EXISTS %s ON %s(%sserverTime, localTime);", order.index, order.table,
             lead.c_str());
  out[0] = CKWStringA(static_cast<const char*>(sql));
  // The scope column comes first, so an equality on it leaves the matching rows in the order of
  // the remaining key. The buffer is reused, which is why the first statement was copied out
  // before.
  sql.format("CREATE INDEX IF NOT EXISTS %s ON %s(%s, %sserverTime, localTime);", order.scopedIndex,
             order.table, order.scopeColumn, lead.c_str());
  out[1] = CKWStringA(static_cast<const char*>(sql));
  return 2;
}

}  // namespace StorePaging
