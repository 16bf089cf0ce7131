// Queries and compiled statements.
#include <climits>
#include <string>

#include "client/basalt/KWString.h"
#include "client/granite/CppSQLite3.h"

namespace {

// Takes the connection's mutex by way of a statement, the same one DbLock takes, so a step and the
// reading of its error form one unit against the other thread. The statement must not be null.
class StmtLock {
 public:
  explicit StmtLock(sqlite3_stmt* stmt) : m_(sqlite3_db_mutex(sqlite3_db_handle(stmt))) { sqlite3_mutex_enter(m_); }
  ~StmtLock() { sqlite3_mutex_leave(m_); }
  StmtLock(const StmtLock&) = delete;
  StmtLock& operator=(const StmtLock&) = delete;

 private:
  sqlite3_mutex* m_;
};

// Returns a copy, because SQLite may overwrite its message at the next call on the connection.
// Call it under StmtLock.
std::string ErrorOf(sqlite3_stmt* stmt) { return sqlite3_errmsg(sqlite3_db_handle(stmt)); }

}  // namespace

// ---- CppSQLite3Query ----

CppSQLite3Query::CppSQLite3Query(std::shared_ptr<CppSQLite3Handle> handle, bool borrowed)
    : handle_(std::move(handle)), borrowed_(borrowed) {
  if (!handle_) return;
  // Remembers which run the rows belong to; the first step follows at once, so eof() is meaningful
  // as soon as the query exists.
  run_ = handle_->runs;
  Step();
}

CppSQLite3Query::CppSQLite3Query(int error, std::string message) : error_(error), message_(std::move(message)) {}

CppSQLite3Query::~CppSQLite3Query() { Release(); }

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& o) noexcept
    : handle_(std::move(o.handle_)),
      borrowed_(o.borrowed_),
      run_(o.run_),
      eof_(o.eof_),
      error_(o.error_),
      message_(std::move(o.message_)) {
  // The moved-from query has lost its handle, so it must also stop claiming a current row.
  o.eof_ = true;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& o) noexcept {
  if (this != &o) {
    // In q = stmt.execQuery(), the new query has already run the same statement. If the old q
    // holds run 1 and the count is now 2, Current() is false and Release leaves the new rows
    // alone.
    Release();
    handle_ = std::move(o.handle_);
    borrowed_ = o.borrowed_;
    run_ = o.run_;
    eof_ = o.eof_;
    error_ = o.error_;
    message_ = std::move(o.message_);
    o.eof_ = true;
  }
  return *this;
}

bool CppSQLite3Query::Current() const { return handle_ && handle_->runs == run_; }

// Needs a handle of the current run; the constructor and nextRow check this first.
void CppSQLite3Query::Step() {
  sqlite3_stmt* stmt = Stmt();
  StmtLock lock(stmt);
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    eof_ = false;
    return;
  }
  eof_ = true;
  if (rc != SQLITE_DONE) {
    error_ = rc;
    // Read before the reset below, which may change the connection's error.
    message_ = ErrorOf(stmt);
  }
  // Ends the read at once rather than when the query object goes.
  sqlite3_reset(stmt);
}

void CppSQLite3Query::nextRow() {
  // Essential at the end: Step has reset the statement, and stepping it again would start the
  // query over from its first row.
  if (eof_) return;
  // Another run now owns the handle. Stepping would swallow one of its rows, so this query ends
  // quietly, without an error.
  if (!Current()) {
    eof_ = true;
    return;
  }
  Step();
}

void CppSQLite3Query::Release() {
  // A borrowed statement outlives the query, so it is reset to end the read, but only while no
  // newer run is using it. The error fields are kept, so errorCode() still answers after finalize.
  if (handle_ && borrowed_ && Current()) sqlite3_reset(handle_->stmt);
  handle_.reset();
  eof_ = true;
}

void CppSQLite3Query::finalize() { Release(); }

// Columns belong to the compiled statement, not to a row, so the count is right for a query that
// found no rows.
int CppSQLite3Query::numFields() const { return Current() ? sqlite3_column_count(Stmt()) : 0; }

const char* CppSQLite3Query::fieldName(int col) const {
  if (!Current() || col < 0 || col >= sqlite3_column_count(Stmt())) return "";
  const char* name = sqlite3_column_name(Stmt(), col);
  return name ? name : "";
}

int CppSQLite3Query::fieldIndex(const char* name) const {
  if (!name || !Current()) return -1;
  const int n = sqlite3_column_count(Stmt());
  for (int i = 0; i < n; ++i) {
    const char* c = sqlite3_column_name(Stmt(), i);
    // Column names compare as SQL compares them, without regard to ASCII case.
    if (c && sqlite3_stricmp(c, name) == 0) return i;
  }
  return -1;
}

bool CppSQLite3Query::HasColumn(int col) const {
  // Stricter than fieldName, because values need a current row. The -1 that fieldIndex gives for
  // an unknown name fails here too, which is how the getters by name reach their default.
  return !eof_ && Current() && col >= 0 && col < sqlite3_column_count(Stmt());
}

int CppSQLite3Query::fieldDataType(int col) const {
  return HasColumn(col) ? sqlite3_column_type(Stmt(), col) : SQLITE_NULL;
}

bool CppSQLite3Query::fieldIsNull(int col) const { return fieldDataType(col) == SQLITE_NULL; }
bool CppSQLite3Query::fieldIsNull(const char* name) const { return fieldIsNull(fieldIndex(name)); }

int CppSQLite3Query::getIntField(int col, int nullValue) const {
  // NULL is tested first because SQLite would read it as 0. With nullValue -1, a NULL gives -1 and
  // a stored 0 gives 0.
  return fieldIsNull(col) ? nullValue : sqlite3_column_int(Stmt(), col);
}
int CppSQLite3Query::getIntField(const char* name, int nullValue) const {
  return getIntField(fieldIndex(name), nullValue);
}

sqlite3_int64 CppSQLite3Query::getInt64Field(int col, sqlite3_int64 nullValue) const {
  return fieldIsNull(col) ? nullValue : sqlite3_column_int64(Stmt(), col);
}
sqlite3_int64 CppSQLite3Query::getInt64Field(const char* name, sqlite3_int64 nullValue) const {
  return getInt64Field(fieldIndex(name), nullValue);
}

double CppSQLite3Query::getFloatField(int col, double nullValue) const {
  return fieldIsNull(col) ? nullValue : sqlite3_column_double(Stmt(), col);
}
double CppSQLite3Query::getFloatField(const char* name, double nullValue) const {
  return getFloatField(fieldIndex(name), nullValue);
}

const char* CppSQLite3Query::getStringField(int col, const char* nullValue) const {
  if (fieldIsNull(col)) return nullValue;
  const unsigned char* text = sqlite3_column_text(Stmt(), col);
  // SQLite can answer null here when memory runs out. The default is the caller's own pointer, and
  // its lifetime is the caller's concern.
  return text ? reinterpret_cast<const char*>(text) : nullValue;
}
const char* CppSQLite3Query::getStringField(const char* name, const char* nullValue) const {
  return getStringField(fieldIndex(name), nullValue);
}

const unsigned char* CppSQLite3Query::getBlobField(int col, int& len) const {
  len = 0;
  if (fieldIsNull(col)) return nullptr;
  // The bytes are fetched before their count, so that the count matches the form just returned.
  const void* blob = sqlite3_column_blob(Stmt(), col);
  len = sqlite3_column_bytes(Stmt(), col);
  // SQLite gives a null pointer for an empty blob, so it looks the same as NULL here; fieldIsNull
  // tells them apart.
  if (!blob) len = 0;
  return static_cast<const unsigned char*>(blob);
}
const unsigned char* CppSQLite3Query::getBlobField(const char* name, int& len) const {
  return getBlobField(fieldIndex(name), len);
}

// ---- CppSQLite3Statement ----

CppSQLite3Statement::CppSQLite3Statement(sqlite3_stmt* stmt) : handle_(std::make_shared<CppSQLite3Handle>(stmt)) {}

CppSQLite3Statement::~CppSQLite3Statement() { finalize(); }

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& o) noexcept
    : handle_(std::move(o.handle_)),
      bindError_(o.bindError_),
      bindMessage_(std::move(o.bindMessage_)),
      error_(o.error_),
      message_(std::move(o.message_)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& o) noexcept {
  if (this != &o) {
    // Only this object's share of the old handle is dropped, so a query still reading from it goes
    // on. A pending bind failure moves along and still blocks the next run.
    handle_ = std::move(o.handle_);
    bindError_ = o.bindError_;
    bindMessage_ = std::move(o.bindMessage_);
    error_ = o.error_;
    message_ = std::move(o.message_);
  }
  return *this;
}

void CppSQLite3Statement::Bound(int rc, int pos) {
  // The first failure is kept, and a later good bind does not clear it. With two parameters,
  // binding position 3 records SQLITE_RANGE and a message starting "parameter 3: ".
  if (rc == SQLITE_OK || bindError_ != SQLITE_OK) return;
  bindError_ = rc;
  bindMessage_ = "parameter " + std::to_string(pos) + ": " + sqlite3_errstr(rc);
}

void CppSQLite3Statement::bindInt64(int pos, sqlite3_int64 value) {
  // Without a handle a bind does nothing; Ready reports the missing statement at the next run.
  if (Stmt()) Bound(sqlite3_bind_int64(Stmt(), pos, value), pos);
}

void CppSQLite3Statement::bind(int pos, double value) {
  if (Stmt()) Bound(sqlite3_bind_double(Stmt(), pos, value), pos);
}

void CppSQLite3Statement::bind(int pos, const char* utf8) {
  if (!utf8) return bindNull(pos);
  // The -1 reads up to the terminating zero. SQLITE_TRANSIENT makes SQLite take its own copy, so
  // the caller may free the text right after the call.
  if (Stmt()) Bound(sqlite3_bind_text(Stmt(), pos, utf8, -1, SQLITE_TRANSIENT), pos);
}

void CppSQLite3Statement::bind(int pos, const std::string& utf8) {
  // The length is passed, so a zero byte inside the string does not end it, and an empty string
  // binds as empty text, not NULL.
  if (Stmt()) Bound(sqlite3_bind_text64(Stmt(), pos, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8), pos);
}

void CppSQLite3Statement::bind(int pos, const char16_t* utf16) {
  if (!utf16) return bindNull(pos);
  if (Stmt()) Bound(sqlite3_bind_text16(Stmt(), pos, utf16, -1, SQLITE_TRANSIENT), pos);
}

void CppSQLite3Statement::bind(int pos, const CKWStringW& utf16) {
  if (!Stmt()) return;
  // The length given to SQLite is in bytes, not characters: three char16_t units make 6.
  const std::u16string& s = utf16.str();
  // SQLITE_UTF16 is the machine's byte order, which is what char16_t holds.
  Bound(sqlite3_bind_text64(Stmt(), pos, reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t),
                            SQLITE_TRANSIENT, SQLITE_UTF16),
        pos);
}

void CppSQLite3Statement::bind(int pos, const unsigned char* blob, int len) {
  // Tested before the cast, which would turn -1 into an enormous size. A null blob with a negative
  // length is therefore a failure, while one with length 0 binds NULL.
  if (len < 0) {
    if (Stmt()) Bound(SQLITE_MISUSE, pos);
    return;
  }
  bindBlob(pos, blob, static_cast<size_t>(len));
}

void CppSQLite3Statement::bindBlob(int pos, const void* blob, size_t len) {
  // Only a null pointer means NULL; a valid pointer with length 0 binds an empty blob.
  if (!blob) return bindNull(pos);
  if (Stmt()) Bound(sqlite3_bind_blob64(Stmt(), pos, blob, len, SQLITE_TRANSIENT), pos);
}

void CppSQLite3Statement::bindNull(int pos) {
  if (Stmt()) Bound(sqlite3_bind_null(Stmt(), pos), pos);
}

int CppSQLite3Statement::bindParameterIndex(const char* name) const {
  // Positions start at 1, so binding to the 0 of an unknown name fails and is recorded like other
  // bad positions.
  return Stmt() && name ? sqlite3_bind_parameter_index(Stmt(), name) : 0;
}

bool CppSQLite3Statement::Ready() {
  if (!Stmt()) {
    // A statement that failed to compile keeps its own error; the general message is only for one
    // that has none.
    if (error_ == SQLITE_OK) {
      error_ = SQLITE_MISUSE;
      message_ = "statement not compiled";
    }
    return false;
  }
  if (bindError_ != SQLITE_OK) {
    // Reported once: the caller binds the next row afresh.
    error_ = bindError_;
    message_ = bindMessage_;
    bindError_ = SQLITE_OK;
    bindMessage_.clear();
    return false;
  }
  return true;
}

int CppSQLite3Statement::execDML() {
  if (!Ready()) return -1;
  sqlite3_stmt* stmt = Stmt();
  sqlite3* db = sqlite3_db_handle(stmt);
  StmtLock lock(stmt);
  // Raised before the reset, so a query still alive on this handle sees that its rows are over.
  ++handle_->runs;
  // That query may have stopped halfway; without the reset, the loop below would carry on from its
  // position.
  sqlite3_reset(stmt);
  const sqlite3_int64 before = sqlite3_total_changes64(db);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  int result = -1;
  if (rc == SQLITE_DONE) {
    result = static_cast<int>(sqlite3_total_changes64(db) - before);
    error_ = SQLITE_OK;
    message_.clear();
  } else {
    error_ = rc;
    // Taken before the final reset and under the lock, while the message is still that of this
    // step.
    message_ = ErrorOf(stmt);
  }
  sqlite3_reset(stmt);
  return result;
}

CppSQLite3Query CppSQLite3Statement::execQuery() {
  if (!Ready()) return CppSQLite3Query(error_, message_);
  ++handle_->runs;
  sqlite3_reset(Stmt());
  error_ = SQLITE_OK;
  message_.clear();
  // The query notes the count just raised and takes the first step itself. A failure there is
  // recorded in the query, while this statement's own error stays cleared.
  return CppSQLite3Query(handle_, true);
}

void CppSQLite3Statement::reset() {
  // Forgets a failed bind even without a handle. The bound values stay, and so does the last
  // error.
  bindError_ = SQLITE_OK;
  bindMessage_.clear();
  if (!Stmt()) return;
  ++handle_->runs;
  sqlite3_reset(Stmt());
}

void CppSQLite3Statement::clearBindings() {
  bindError_ = SQLITE_OK;
  bindMessage_.clear();
  // Sets the parameters to NULL but neither resets the statement nor counts as a run, so a live
  // query is not ended.
  if (Stmt()) sqlite3_clear_bindings(Stmt());
}

// Afterwards valid() is false and binds do nothing.
void CppSQLite3Statement::finalize() {
  // A query still holding the handle goes on with its rows and finalises it when done.
  handle_.reset();
}
