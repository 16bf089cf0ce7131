// List pages of a store: keyset reads in list order (StorePaging.h).
#include <string>

#include "core/StoreEngine.h"

namespace {

// The rows of one segment (or of the whole list without segments) below the cursor.
std::string SegmentSql(const StoreListOrder& order, const StoreListQuery& query, const char* index,
                       const StorePageCursor& cursor, const int64_t* segment, bool below, DWORD limit) {
  // The caller's terms must end in a space when not empty, since AND is appended directly behind
  // them.
  std::string terms = query.terms.str();
  auto add = [&terms](const char* term) {
    if (!terms.empty()) terms += "AND ";
    terms += term;
  };
  CppSQLite3Buffer part;
  if (segment) add(part.format("%s = %lld ", order.segmentTerm, static_cast<long long>(*segment)));
  // The row value compares column by column in the ORDER BY's order, and strictly, so the last row
  // read is not repeated: after (100, 50, 7), rows (100, 50, 6) and (100, 49, 9) qualify.
  if (below)
    add(part.format("(serverTime, localTime, lid) < (%lld, %lld, %lld) ",
                    static_cast<long long>(cursor.serverTime), static_cast<long long>(cursor.localTime),
                    static_cast<long long>(cursor.lid)));
  CppSQLite3Buffer indexed;
  if (index) indexed.format(" INDEXED BY %s", index);
  CppSQLite3Buffer sql;
  sql.format(
      "SELECT lid, %s, serverTime, localTime, data FROM %s%s %s%s ORDER BY serverTime DESC, localTime DESC, "
      "lid DESC LIMIT %u;",
      order.scopeColumn, order.table, static_cast<const char*>(indexed), terms.empty() ? "" : "WHERE ",
      terms.c_str(), limit);
  return std::string(static_cast<const char*>(sql));
}

}  // namespace

DWORD CKWStoreEngine::ReadListPage(const StoreListOrder& order, const StoreListQuery& query,
                                   StorePageCursor* cursor, DWORD limit, StorePageOut kind, IKWArray* out) {
  if (!cursor || limit == 0 || !m_db.valid()) return 0;
  const char* index = query.scoped ? order.scopedIndex : order.index;
  const bool segmented = order.segmentTerm != nullptr;
  // The skip in the loop relies on this descending order.
  const int64_t segments[] = {1, 0};
  const size_t segmentCount = segmented ? 2 : 1;
  const bool copies = kind == StorePageOut::PrivateCopies;

  DWORD read = 0;
  for (size_t s = 0; s < segmentCount && read < limit; ++s) {
    const int64_t* segment = segmented ? &segments[s] : nullptr;
    // Segments above the cursor's were read to their end already.
    if (segment && cursor->started && *segment > cursor->segment) continue;
    // Only the cursor's own segment is cut at the cursor; a lower one is read from its top. When
    // segment 1 ends inside a page, cursor->segment is still 1 here, so segment 0 starts without a
    // bound.
    const bool below = cursor->started && (!segment || *segment == cursor->segment);

    // A segment fills only what the page still lacks: with limit 20 and 5 rows from segment 1,
    // segment 0 is asked for 15.
    CppSQLite3Query q =
        m_db.execQuery(SegmentSql(order, query, index, *cursor, segment, below, limit - read).c_str());
    // A file whose schema steps could not add the list indexes is still read in list order, at
    // the price of a sort.
    if (q.errorCode() != SQLITE_OK)
      q = m_db.execQuery(SegmentSql(order, query, nullptr, *cursor, segment, below, limit - read).c_str());
    for (; !q.eof(); q.nextRow()) {
      // The row is counted and the cursor moved before the load, so a row that fails to load is
      // passed over rather than met again on the next page; the result can therefore exceed the
      // items added to out.
      ++read;
      const int64_t lid = q.getInt64Field(0);
      cursor->started = true;
      cursor->segment = segment ? *segment : 0;
      cursor->serverTime = q.getInt64Field(2, 0);
      cursor->localTime = q.getInt64Field(3, 0);
      cursor->lid = lid;

      int size = 0;
      const BYTE* data = q.getBlobField(4, size);
      CKWComPtr<IKWData> copy;
      StoreItemEntry* entry = LoadItemFromRow(static_cast<DWORD>(lid), static_cast<DWORD>(q.getInt64Field(1)),
                                              data, size, copies ? &copy : nullptr);
      if (!entry) continue;
      // Runs before the test of out, so a call without an array still loads the rows and records
      // their order.
      AppendOrderedLid(static_cast<DWORD>(lid));
      if (!out) continue;
      if (kind == StorePageOut::Lids) {
        out->AddDWord(static_cast<DWORD>(lid));
        continue;
      }
      if (copies) {
        if (copy) out->AddData(copy);
        continue;
      }
      Relay::AutoLock lock(m_cacheLock);
      if (entry->tree) out->AddData(entry->tree);
    }
  }
  return read;
}
