// The client's SQLite wrapper: a connection, the rows of a query, a compiled statement and a
// buffer for SQL text formatted with SQLite's own printf.
//
// Failures never throw. A call that fails answers a value the caller can test (open: the SQLite
// code; execDML: -1; execQuery: a query that is at eof; compileStatement: a statement that is not
// valid) and leaves the SQLite code and message readable (lastErrorCode/lastErrorMessage on the
// connection, errorCode/errorMessage on a query or statement). The stores above this go on with
// an empty answer where a statement fails, so a broken, foreign or locked file costs them data,
// never the process.
//
// Statements and queries finalise themselves when destroyed (they move, they do not copy). A query
// made by CppSQLite3Statement::execQuery shares the statement's handle and resets it when done;
// the handle is finalised when both are gone, whichever goes first.
//
// Threads: the connection is opened in SQLite's serialized mode (SQLITE_OPEN_FULLMUTEX), so one
// CppSQLite3DB may be used by the UI thread and the logic loop at once, each running its own
// statements and queries; SQLite serialises the calls. A transaction belongs to the connection,
// not to a thread: statements of the other thread that run between BEGIN and COMMIT are part of
// it. open and close must not race with other use. lastErrorCode/lastErrorMessage are the latest
// failure on the connection from either thread; a query's or a statement's own error is exact.
#pragma once

#include <sqlite3.h>

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

class CKWStringW;

// A compiled statement handle, finalised with its last holder (a statement and the queries it
// made share it).
struct CppSQLite3Handle {
  explicit CppSQLite3Handle(sqlite3_stmt* s) : stmt(s) {}
  ~CppSQLite3Handle();
  CppSQLite3Handle(const CppSQLite3Handle&) = delete;
  CppSQLite3Handle& operator=(const CppSQLite3Handle&) = delete;
  sqlite3_stmt* const stmt;
  // Counts the statement's runs, so that a query of an earlier run sees that it was overtaken.
  unsigned long runs = 0;
};

// SQL text formatted with sqlite3_vmprintf: %q doubles quotes, %Q quotes (or writes NULL for a
// null pointer), %w doubles double quotes, plus the usual conversions (%d %u %lld %llu %s ...).
// Strings are UTF-8 (const char*).
class CppSQLite3Buffer {
 public:
  CppSQLite3Buffer() = default;
  ~CppSQLite3Buffer();
  CppSQLite3Buffer(const CppSQLite3Buffer&) = delete;
  CppSQLite3Buffer& operator=(const CppSQLite3Buffer&) = delete;

  // The formatted text, kept until the next format or clear; "" when SQLite runs out of memory
  // (an empty statement, which runs as a no-op).
  const char* format(const char* fmt, ...);
  const char* formatV(const char* fmt, va_list ap);
  void clear();
  operator const char*() const { return text_ ? text_ : ""; }

 private:
  char* text_ = nullptr;
};

// The rows of a query. eof() is true when there is no current row: at the end, and also when
// the query failed (errorCode() then tells why). Field getters take a column index (0-based) or
// a column name; a NULL value, an index out of range or an unknown name gives the default.
class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  ~CppSQLite3Query();
  CppSQLite3Query(CppSQLite3Query&& o) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& o) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;

  bool eof() const { return eof_; }
  // Steps to the next row; a failing step ends the rows and records the error.
  void nextRow();
  void finalize();

  int numFields() const;
  // The column's name; "" out of range.
  const char* fieldName(int col) const;
  // The column of that name (compared without regard to ASCII case, as SQL does), or -1.
  int fieldIndex(const char* name) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL (also out of range or
  // without a row).
  int fieldDataType(int col) const;
  bool fieldIsNull(int col) const;
  bool fieldIsNull(const char* name) const;

  int getIntField(int col, int nullValue = 0) const;
  int getIntField(const char* name, int nullValue = 0) const;
  sqlite3_int64 getInt64Field(int col, sqlite3_int64 nullValue = 0) const;
  sqlite3_int64 getInt64Field(const char* name, sqlite3_int64 nullValue = 0) const;
  double getFloatField(int col, double nullValue = 0.0) const;
  double getFloatField(const char* name, double nullValue = 0.0) const;
  // UTF-8 text, valid until the next nextRow, finalize or destruction.
  const char* getStringField(int col, const char* nullValue = "") const;
  const char* getStringField(const char* name, const char* nullValue = "") const;
  // The bytes and their count; null (and 0) for NULL. Valid as getStringField's text.
  const unsigned char* getBlobField(int col, int& len) const;
  const unsigned char* getBlobField(const char* name, int& len) const;

  // SQLITE_OK, or the code of the failure that ended the query.
  int errorCode() const { return error_; }
  const std::string& errorMessage() const { return message_; }

 private:
  friend class CppSQLite3DB;
  friend class CppSQLite3Statement;
  // Steps to the first row; a borrowed handle (a statement's) is reset when the query is done.
  CppSQLite3Query(std::shared_ptr<CppSQLite3Handle> handle, bool borrowed);
  // A query that failed before it ran.
  CppSQLite3Query(int error, std::string message);
  bool HasColumn(int col) const;
  void Step();
  void Release();

  sqlite3_stmt* Stmt() const { return handle_ ? handle_->stmt : nullptr; }

  // False once the statement that lent the handle ran again.
  bool Current() const;

  std::shared_ptr<CppSQLite3Handle> handle_;
  bool borrowed_ = false;
  unsigned long run_ = 0;
  bool eof_ = true;
  int error_ = SQLITE_OK;
  std::string message_;
};

// A compiled statement. Parameters are bound by position (1-based). Integers of any width bind
// as 64-bit integers: unsigned values keep their bits (an all-ones u64 reads back as -1). Texts
// bind as UTF-8 (const char*, std::string) or UTF-16 (const char16_t*, CKWStringW); SQLite
// stores both as the same text. A null text or blob pointer binds NULL. A failed bind (a position
// out of range) is recorded and makes the next execDML/execQuery fail with it, so a half-bound
// row is never written; reset and clearBindings forget it.
class CppSQLite3Statement {
 public:
  CppSQLite3Statement() = default;
  ~CppSQLite3Statement();
  CppSQLite3Statement(CppSQLite3Statement&& o) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& o) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;

  bool valid() const { return handle_ != nullptr; }

  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  void bind(int pos, T value) {
    bindInt64(pos, static_cast<sqlite3_int64>(value));
  }
  void bind(int pos, double value);
  void bind(int pos, const char* utf8);
  void bind(int pos, const std::string& utf8);
  void bind(int pos, const char16_t* utf16);
  void bind(int pos, const CKWStringW& utf16);
  void bind(int pos, const unsigned char* blob, int len);
  void bindBlob(int pos, const void* blob, size_t len);
  void bindInt64(int pos, sqlite3_int64 value);
  void bindNull(int pos);
  // The position of a named parameter (":name", "@name", "$name"), or 0.
  int bindParameterIndex(const char* name) const;

  // Runs the statement to its end and resets it (bindings stay): the rows changed, or -1.
  int execDML();
  // The rows; the query shares this statement, which it resets when done. Running the statement
  // again (execDML, execQuery, reset) ends the rows of a query still alive; binding while that
  // query is within its rows fails (SQLITE_MISUSE).
  CppSQLite3Query execQuery();
  void reset();
  void clearBindings();
  void finalize();

  // SQLITE_OK, or the code of the last failure of this statement.
  int errorCode() const { return error_; }
  const std::string& errorMessage() const { return message_; }

 private:
  friend class CppSQLite3DB;
  explicit CppSQLite3Statement(sqlite3_stmt* stmt);
  CppSQLite3Statement(int error, std::string message) : error_(error), message_(std::move(message)) {}
  void Bound(int rc, int pos);
  bool Ready();
  sqlite3_stmt* Stmt() const { return handle_ ? handle_->stmt : nullptr; }

  std::shared_ptr<CppSQLite3Handle> handle_;
  int bindError_ = SQLITE_OK;
  std::string bindMessage_;
  int error_ = SQLITE_OK;
  std::string message_;
};

// One connection to a database file.
class CppSQLite3DB {
 public:
  // Waiting for a lock held by another connection ends with SQLITE_BUSY after this long.
  static constexpr int kDefaultBusyTimeoutMs = 1000;

  CppSQLite3DB() = default;
  ~CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

  // Opens (creating when missing) the file at the UTF-8 path; '\' counts as a separator, as in
  // every path of the client. SQLITE_OK, or the SQLite code with the connection closed. SQLite
  // reads the file at the first statement: a file that is not a database opens, and its first
  // statement fails with SQLITE_NOTADB without changing it.
  int open(const char* utf8Path);
  // Closes the connection; a statement or query still alive keeps its resources until it is
  // destroyed. Calling it on a closed connection does nothing.
  void close();
  bool valid() const { return db_ != nullptr; }

  // Runs one statement (trailing blanks and comments allowed; a second statement is refused with
  // SQLITE_MISUSE and nothing runs): the rows it changed (0 for statements that change none),
  // or -1.
  int execDML(const char* sql);
  CppSQLite3Query execQuery(const char* sql);
  // The first column of the first row as an integer; nullValue when the query fails, gives no
  // row or a NULL.
  int execScalar(const char* sql, int nullValue = 0);
  sqlite3_int64 execScalar64(const char* sql, sqlite3_int64 nullValue = 0);
  CppSQLite3Statement compileStatement(const char* sql);

  sqlite3_int64 lastRowId() const;
  void setBusyTimeout(int ms);
  void interrupt();
  // The raw handle (null when closed), for what the wrapper does not cover.
  sqlite3* getDB() const { return db_; }

  int lastErrorCode() const;
  std::string lastErrorMessage() const;

 private:
  void SetError(int code, const std::string& message) const;
  void SetErrorFromDb(int code) const;

  sqlite3* db_ = nullptr;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
  mutable std::mutex errorMutex_;
  mutable int lastError_ = SQLITE_OK;
  mutable std::string lastMessage_;
};
