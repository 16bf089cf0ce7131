// List pages of a store: keyset reads in list order (StorePaging.h).
#include <string>

#include "client/basalt/KWDataReserve.h"
#include "core/store/StoreEngine.h"

namespace {

// Page statements kept compiled: a list is read with a few texts (per scope, filter, segment and
// whether the cursor has started), which differ from one load to the next only in their bound
// values, and the lookups by lid and by server id; past this many the oldest is dropped.
constexpr size_t kPageStatementCache = 12;

// The rows of one segment (or of the whole list without segments) below the cursor. The segment
// and the cursor are bound (BindSegment), so the next pages reuse the compiled statement.
std::string SegmentSql(const StoreListOrder& order, const StoreListQuery& query, const char* index,
                       bool segmented, bool below, DWORD limit) {
  std::string terms = query.terms.str();
  auto add = [&terms](const char* term) {
    if (!terms.empty()) terms += "AND ";
    terms += term;
  };
  CppSQLite3Buffer part;
  if (segmented) add(part.format("%s = ?1 ", order.segmentTerm));
  if (below) add("(serverTime, localTime, lid) < (?2, ?3, ?4) ");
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

void BindSegment(CppSQLite3Statement& statement, const StorePageCursor& cursor, const int64_t* segment,
                 bool below) {
  statement.clearBindings();
  if (segment) statement.bind(1, *segment);
  if (!below) return;
  statement.bind(2, cursor.serverTime);
  statement.bind(3, cursor.localTime);
  statement.bind(4, cursor.lid);
}

}  // namespace

CppSQLite3Statement CKWStoreEngine::TakePageStatement(const std::string& sql) {
  {
    Relay::AutoLock lock(m_pageStatementLock);
    for (auto it = m_pageStatements.rbegin(); it != m_pageStatements.rend(); ++it) {
      if (it->first != sql) continue;
      CppSQLite3Statement statement = std::move(it->second);
      m_pageStatements.erase(std::next(it).base());
      return statement;
    }
  }
  return m_db.compileStatement(sql.c_str());
}

void CKWStoreEngine::ReturnPageStatement(std::string sql, CppSQLite3Statement statement) {
  if (!statement.valid()) return;
  statement.reset();
  Relay::AutoLock lock(m_pageStatementLock);
  if (m_pageStatements.size() >= kPageStatementCache) m_pageStatements.erase(m_pageStatements.begin());
  m_pageStatements.emplace_back(std::move(sql), std::move(statement));
}

DWORD CKWStoreEngine::ReadListPage(const StoreListOrder& order, const StoreListQuery& query,
                                   StorePageCursor* cursor, DWORD limit, StorePageOut kind, IKWArray* out,
                                   const StoreRowTest* test) {
  if (!cursor || limit == 0 || !m_db.valid()) return 0;
  const char* index = query.scoped ? order.scopedIndex : order.index;
  const bool segmented = order.segmentTerm != nullptr;
  const int64_t segments[] = {1, 0};
  const size_t segmentCount = segmented ? 2 : 1;
  const bool copies = kind == StorePageOut::PrivateCopies;

  DWORD read = 0;
  for (size_t s = 0; s < segmentCount && read < limit; ++s) {
    const int64_t* segment = segmented ? &segments[s] : nullptr;
    // Segments above the cursor's were read to their end already.
    if (segment && cursor->started && *segment > cursor->segment) continue;
    const bool below = cursor->started && (!segment || *segment == cursor->segment);

    std::string sql = SegmentSql(order, query, index, segmented, below, limit - read);
    CppSQLite3Statement statement = TakePageStatement(sql);
    // A file whose schema steps could not add the list indexes is still read in list order, at
    // the price of a sort.
    if (!statement.valid()) {
      sql = SegmentSql(order, query, nullptr, segmented, below, limit - read);
      statement = TakePageStatement(sql);
    }
    if (!statement.valid()) continue;
    BindSegment(statement, *cursor, segment, below);
    {
      // Done with its rows before the statement goes back to the cache.
      CppSQLite3Query q = statement.execQuery();
      for (; !q.eof(); q.nextRow()) {
        ++read;
        const int64_t lid = q.getInt64Field(0);
        cursor->started = true;
        cursor->segment = segment ? *segment : 0;
        cursor->serverTime = q.getInt64Field(2, 0);
        cursor->localTime = q.getInt64Field(3, 0);
        cursor->lid = lid;

        int size = 0;
        const BYTE* data = q.getBlobField(4, size);
        if (test && kind == StorePageOut::CachedTrees) {
          ReadTestedRow(static_cast<DWORD>(lid), static_cast<DWORD>(q.getInt64Field(1)), data, size, *test, out);
          continue;
        }
        CKWComPtr<IKWData> copy;
        StoreItemEntry* entry = LoadItemFromRow(static_cast<DWORD>(lid), static_cast<DWORD>(q.getInt64Field(1)),
                                                data, size, copies ? &copy : nullptr);
        if (!entry) continue;
        AppendOrderedLid(static_cast<DWORD>(lid));
        if (!out) continue;
        if (kind == StorePageOut::Lids) {
          out->AddDWord(static_cast<DWORD>(lid));
          continue;
        }
        if (copies) {
          if (copy) Util::Data::AddNewKWValue(out, KWValue::FromData(copy));
          continue;
        }
        Relay::AutoLock lock(m_cacheLock);
        NoteTreeInUse(entry);
        if (entry->tree) Util::Data::AddNewKWValue(out, KWValue::FromData(entry->tree));
      }
    }
    ReturnPageStatement(std::move(sql), std::move(statement));
  }
  return read;
}

void CKWStoreEngine::ReadTestedRow(DWORD lid, DWORD extraColumn, const BYTE* data, int size,
                                   const StoreRowTest& test, IKWArray* out) {
  if (IsRowDeletePending(lid)) return;
  StoreItemEntry* entry = FindEntry(lid);
  if (!entry) {
    CKWComPtr<IKWData> tree = DecodeRow(extraColumn, data, size);
    if (!tree) return;
    // The row stays in the list's order either way; a failing record is read again when asked.
    AppendOrderedLid(lid);
    if (!test(tree)) {
      // While the cache has room a passed-over record stays decoded for the next search, as clean
      // entries stay across loads up to the bound; it is not handed out, so no flush looks at it.
      if (GetCachedEntryCount() < kCleanEntryLimit) CacheDecodedRow(lid, tree);
      return;
    }
    entry = CacheDecodedRow(lid, tree);
    if (!entry) return;
  } else {
    AppendOrderedLid(lid);
    if (!entry->tree || !test(entry->tree)) return;
  }
  if (!out) return;
  Relay::AutoLock lock(m_cacheLock);
  NoteTreeInUse(entry);
  if (entry->tree) Util::Data::AddNewKWValue(out, KWValue::FromData(entry->tree));
}

void CKWStoreEngine::CreateListOrderIndexes(const StoreListOrder& order) {
  CKWStringA statements[2];
  const size_t count = StorePaging::ListIndexStatements(order, statements);
  const char* names[2] = {order.index, order.scopedIndex};
  // A list that is always read in a scope needs no index of its own for the whole table.
  for (size_t i = 0; i < count; ++i)
    if (names[i]) CreateIndexOnce(names[i], statements[i]);
}
