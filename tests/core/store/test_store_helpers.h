// What the store tests share: where the store's files are, reading ty3.db back with a connection
// of its own, and making item records.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWDataSerializer.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"

namespace storetest {

inline std::string StoreRoot(const std::string& dataFolder) { return dataFolder + "/Users/10001/Trovary"; }
inline std::string StoreFile(const std::string& dataFolder) { return StoreRoot(dataFolder) + "/ty3.db"; }

inline std::set<std::string> Column(CppSQLite3DB& db, const char* sql) {
  std::set<std::string> out;
  for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) out.insert(q.getStringField(0));
  return out;
}

inline std::map<std::string, long long> VersionRows(CppSQLite3DB& db) {
  std::map<std::string, long long> out;
  for (CppSQLite3Query q = db.execQuery("SELECT name, ver FROM VerTable;"); !q.eof(); q.nextRow())
    out[q.getStringField(0)] = q.getInt64Field(1);
  return out;
}

inline long long RowCount(CppSQLite3DB& db) {
  return db.execScalar64("SELECT COUNT(*) FROM Cid2DataTable;", -1);
}

// The record stored in the data BLOB of a row; null when there is no such row.
inline CKWComPtr<IKWData> RowRecord(CppSQLite3DB& db, DWORD lid) {
  CppSQLite3Buffer sql;
  sql.format("SELECT data FROM Cid2DataTable WHERE lid = %u;", lid);
  CppSQLite3Query q = db.execQuery(sql);
  CKWComPtr<IKWData> out;
  if (q.eof()) return out;
  int size = 0;
  const unsigned char* data = q.getBlobField(0, size);
  if (FAILED(KWDeserializeData(data, static_cast<size_t>(size), &out))) out = nullptr;
  return out;
}

inline CKWComPtr<IKWData> NewRecord(DWORD itemType, const char16_t* title = u"title") {
  CKWComPtr<IKWData> r;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwItemType, itemType);
  r->SetDWord(ItemKey::dwBid, 1);
  r->SetDWord(ItemKey::dwCategory, 1);
  r->SetTime64(ItemKey::u64LocalTime, 1000);
  r->SetString(ItemKey::strTitle, title);
  return r;
}

inline void SetStatus(IKWData* record, DWORD status) {
  CKWComPtr<IKWData> s;
  record->GetOrCreateData(ItemKey::Status, &s);
  s->SetDWord(ItemKey::dwStatus, status);
}

inline DWORD StatusOf(IKWData* record) {
  CKWComPtr<IKWData> s;
  if (FAILED(record->GetData(ItemKey::Status, &s)) || !s) return 0;
  return s->GetDWord(ItemKey::dwStatus);
}

// Drops the store as the client does at shutdown, so that the next getter call builds it again
// from the file.
inline void RestartStore(KWTestClient& client) {
  client.RunLoopsUntilIdle();
  Util::Misc::RunDeadQueue();
  client.RunLoopsUntilIdle();
}

}  // namespace storetest
