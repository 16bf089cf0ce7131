// The connection and the SQL text buffer.
#include <algorithm>
#include <cctype>

#include "client/granite/CppSQLite3.h"

namespace {

// Holds the connection's own mutex (recursive in serialized mode) across a call and the reading
// of its error, so that the other thread cannot slip a statement in between.
class DbLock {
 public:
  // The handle must be open: callers test db_ before they build the lock. Because the mutex is
  // recursive, the SQLite calls made under it can enter it again without blocking.
  explicit DbLock(sqlite3* db) : m_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m_); }
  ~DbLock() { sqlite3_mutex_leave(m_); }
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;

 private:
  sqlite3_mutex* m_;
};

// True when the text after the first statement holds another statement (or something SQLite
// cannot compile); blanks and comments do not count.
bool HasSecondStatement(sqlite3* db, const char* tail) {
  // For "DELETE FROM t; -- done" the tail is " -- done", which compiles to no statement and counts
  // as nothing. For "SELECT 1; SELECT 2" the tail compiles, so the answer is true. Compiling the
  // tail replaces the error held by the connection, so callers report a message of their own
  // afterwards.
  if (!tail) return false;
  while (*tail && std::isspace(static_cast<unsigned char>(*tail))) ++tail;
  if (!*tail) return false;
  sqlite3_stmt* next = nullptr;
  int rc = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
  bool more = rc != SQLITE_OK || next != nullptr;
  sqlite3_finalize(next);
  return more;
}

}  // namespace

CppSQLite3Handle::~CppSQLite3Handle() { sqlite3_finalize(stmt); }

// ---- CppSQLite3Buffer ----

CppSQLite3Buffer::~CppSQLite3Buffer() { clear(); }

const char* CppSQLite3Buffer::format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const char* text = formatV(fmt, ap);
  va_end(ap);
  return text;
}

// The old text is freed before the new one is built, so no argument may point into this buffer's
// earlier result.
const char* CppSQLite3Buffer::formatV(const char* fmt, va_list ap) {
  clear();
  if (fmt) text_ = sqlite3_vmprintf(fmt, ap);
  return text_ ? text_ : "";
}

void CppSQLite3Buffer::clear() {
  sqlite3_free(text_);
  text_ = nullptr;
}

// ---- CppSQLite3DB ----

CppSQLite3DB::~CppSQLite3DB() { close(); }

int CppSQLite3DB::open(const char* utf8Path) {
  // The old connection goes first, so a failed open leaves the object closed, not on the previous
  // file.
  close();
  if (!utf8Path || !*utf8Path) {
    SetError(SQLITE_CANTOPEN, "no file name");
    return SQLITE_CANTOPEN;
  }
  std::string path(utf8Path);
  std::replace(path.begin(), path.end(), '\\', '/');
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. The message belongs to that
    // handle, so it is copied before the close; without a handle the code's general text serves.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    SetError(rc, message);
    return rc;
  }
  // The stored timeout is applied to each new connection, so a value set while closed or before a
  // reopen still holds.
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  db_ = db;
  SetError(SQLITE_OK, std::string());
  return SQLITE_OK;
}

void CppSQLite3DB::close() {
  if (!db_) return;
  // close_v2: statements and queries still alive keep the connection until they are finalised.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

int CppSQLite3DB::execDML(const char* sql) {
  if (!db_ || !sql) {
    SetError(SQLITE_MISUSE, db_ ? "no statement" : "database not open");
    return -1;
  }
  // Held until the error is read and the statement finalised, so the difference of the two totals
  // cannot include rows changed by the other thread.
  DbLock lock(db_);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, &tail);
  int result = -1;
  if (rc != SQLITE_OK) {
    SetErrorFromDb(rc);
  } else if (!stmt) {
    result = 0;  // only blanks or comments
  } else if (HasSecondStatement(db_, tail)) {
    SetError(SQLITE_MISUSE, "more than one statement");
  } else {
    // Counted by the total, not sqlite3_changes, which keeps the last DML's count across DDL.
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // With a total of 40 before and 43 after, the result is 3. Rows changed by triggers are in the
    // total too.
    if (rc == SQLITE_DONE)
      result = static_cast<int>(sqlite3_total_changes64(db_) - before);
    else
      SetErrorFromDb(rc);
  }
  sqlite3_finalize(stmt);
  return result;
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
  CppSQLite3Statement stmt = compileStatement(sql);
  if (!stmt.valid()) return CppSQLite3Query(stmt.errorCode(), stmt.errorMessage());
  // Moving the handle out leaves the local statement empty, so the query becomes the sole holder.
  // It is not borrowed: dropping it finalises the handle, and no separate reset is needed.
  CppSQLite3Query query(std::move(stmt.handle_), false);
  // The constructor has already taken the first step, so a failure there is copied to the
  // connection. One in a later nextRow is kept in the query.
  if (query.errorCode() != SQLITE_OK) SetError(query.errorCode(), query.errorMessage());
  return query;
}

int CppSQLite3DB::execScalar(const char* sql, int nullValue) {
  CppSQLite3Query q = execQuery(sql);
  // No eof test is needed, since the getter gives nullValue without a row. The value is cut to its
  // low 32 bits: 4294967297 reads as 1, so large numbers need execScalar64.
  return q.getIntField(0, nullValue);
}

sqlite3_int64 CppSQLite3DB::execScalar64(const char* sql, sqlite3_int64 nullValue) {
  CppSQLite3Query q = execQuery(sql);
  return q.getInt64Field(0, nullValue);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql) {
  if (!db_ || !sql) {
    SetError(SQLITE_MISUSE, db_ ? "no statement" : "database not open");
    return CppSQLite3Statement(lastErrorCode(), lastErrorMessage());
  }
  DbLock lock(db_);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, &tail);
  // Unlike execDML, which answers 0 for blank text, this is an error, because there is no handle
  // to give the caller.
  if (rc == SQLITE_OK && !stmt) {
    SetError(SQLITE_MISUSE, "empty statement");
  } else if (rc != SQLITE_OK) {
    SetErrorFromDb(rc);
  } else if (HasSecondStatement(db_, tail)) {
    sqlite3_finalize(stmt);
    SetError(SQLITE_MISUSE, "more than one statement");
  } else {
    return CppSQLite3Statement(stmt);
  }
  return CppSQLite3Statement(lastErrorCode(), lastErrorMessage());
}

// The row id belongs to the connection, so an insert by the other thread replaces it.
sqlite3_int64 CppSQLite3DB::lastRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

void CppSQLite3DB::setBusyTimeout(int ms) {
  // Zero turns waiting off: a locked file then fails at once with SQLITE_BUSY.
  busyTimeoutMs_ = ms < 0 ? 0 : ms;
  if (db_) sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void CppSQLite3DB::interrupt() {
  // No DbLock here: the running statement's thread holds that mutex, so taking it would wait for
  // the very statement that is to be stopped.
  if (db_) sqlite3_interrupt(db_);
}

int CppSQLite3DB::lastErrorCode() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return lastError_;
}

std::string CppSQLite3DB::lastErrorMessage() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return lastMessage_;
}

void CppSQLite3DB::SetError(int code, const std::string& message) const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  lastError_ = code;
  lastMessage_ = message;
}

// Call with the connection open and DbLock held. The message is copied into a string before
// SetError takes errorMutex_, so that mutex is not held during a SQLite call.
void CppSQLite3DB::SetErrorFromDb(int code) const { SetError(code, sqlite3_errmsg(db_)); }
