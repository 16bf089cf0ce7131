/*
 * Puts a thin VFS in front of SQLite's default one and passes calls on to it, except that Write,
 * Truncate and Sync first ask Refuses whether to fail. Open pairs each real file with a ShimFile
 * that remembers its path, and Refuses compares that path with the current text at every call, so
 * faults can be switched while a connection is open. The text and the counter belong to the
 * process, so all SqliteWriteFaults objects share them. RegisterOnce must run before anything else
 * here, since every forwarded call goes through what it sets up.
 */
#include "testing/client/SqliteWriteFaults.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Guards g_pathPart only; the counter is atomic, so RefusedWrites reads it without the lock.
std::mutex g_lock;
std::string g_pathPart;  // empty: no faults
std::atomic<int> g_refused{0};
sqlite3_vfs* g_real = nullptr;
// Static because SQLite keeps a pointer to it after registration.
sqlite3_vfs g_shim;

// The shim's file: its own methods, then the real VFS's file right behind it.
struct ShimFile {
  // Must stay the first member: SQLite passes a sqlite3_file pointer, and Shim casts it straight
  // back to the whole struct.
  sqlite3_file base;
  sqlite3_file* real;
  // A pointer, not a string, because SQLite supplies raw memory and runs no constructor on it.
  // Open allocates it and Close deletes it.
  std::string* path;
};

// Counts as well as decides, so call it once per operation. The match is a plain substring: "a.db"
// hits both "/tmp/a.db" and "/tmp/a.db-journal". A file opened without a name has an empty path
// and never matches.
bool Refuses(ShimFile* f) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_pathPart.empty() || !f->path || f->path->find(g_pathPart) == std::string::npos) return false;
  ++g_refused;
  return true;
}

ShimFile* Shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }

int Close(sqlite3_file* f) {
  ShimFile* s = Shim(f);
  const int rc = s->real->pMethods ? s->real->pMethods->xClose(s->real) : SQLITE_OK;
  delete s->path;
  s->path = nullptr;
  return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  return Shim(f)->real->pMethods->xRead(Shim(f)->real, buf, n, off);
}
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  // Returns before the real file is touched, so its earlier content stays readable.
  if (Refuses(Shim(f))) return SQLITE_IOERR_WRITE;
  return Shim(f)->real->pMethods->xWrite(Shim(f)->real, buf, n, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Refuses(Shim(f))) return SQLITE_IOERR_TRUNCATE;
  return Shim(f)->real->pMethods->xTruncate(Shim(f)->real, size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Refuses(Shim(f))) return SQLITE_IOERR_FSYNC;
  return Shim(f)->real->pMethods->xSync(Shim(f)->real, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Shim(f)->real->pMethods->xFileSize(Shim(f)->real, size); }
int Lock(sqlite3_file* f, int level) { return Shim(f)->real->pMethods->xLock(Shim(f)->real, level); }
int Unlock(sqlite3_file* f, int level) { return Shim(f)->real->pMethods->xUnlock(Shim(f)->real, level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Shim(f)->real->pMethods->xCheckReservedLock(Shim(f)->real, out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Shim(f)->real->pMethods->xFileControl(Shim(f)->real, op, arg);
}
int SectorSize(sqlite3_file* f) { return Shim(f)->real->pMethods->xSectorSize(Shim(f)->real); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Shim(f)->real->pMethods->xDeviceCharacteristics(Shim(f)->real);
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  const sqlite3_io_methods* m = Shim(f)->real->pMethods;
  // The shared-memory methods exist only from version 2 of the real file's table, while kMethods
  // announces version 3 regardless, so each of these wrappers checks before it reads the pointer.
  return m->iVersion >= 2 ? m->xShmMap(Shim(f)->real, region, size, extend, out) : SQLITE_IOERR;
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  const sqlite3_io_methods* m = Shim(f)->real->pMethods;
  return m->iVersion >= 2 ? m->xShmLock(Shim(f)->real, offset, n, flags) : SQLITE_IOERR;
}
void ShmBarrier(sqlite3_file* f) {
  const sqlite3_io_methods* m = Shim(f)->real->pMethods;
  if (m->iVersion >= 2) m->xShmBarrier(Shim(f)->real);
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  const sqlite3_io_methods* m = Shim(f)->real->pMethods;
  return m->iVersion >= 2 ? m->xShmUnmap(Shim(f)->real, deleteFlag) : SQLITE_OK;
}

// Memory-mapped reads would bypass nothing we refuse, but keep SQLite off them for simplicity.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  // Success with a null pointer tells SQLite that no mapping is available, and it falls back to
  // Read.
  return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Positional, so the entries must follow the field order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {3,        Close,       Read,        Write,       Truncate,
                                     Sync,     FileSize,    Lock,        Unlock,      CheckReservedLock,
                                     FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
                                     ShmBarrier, ShmUnmap,  Fetch,       Unfetch};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  ShimFile* s = Shim(file);
  // SQLite calls xClose only on a file whose pMethods is set, so this stays null until the real
  // file is open and the path is stored.
  s->base.pMethods = nullptr;
  // The real file's space begins right after the ShimFile; szOsFile in RegisterOnce reserves it.
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  s->path = nullptr;
  const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
  if (rc != SQLITE_OK || !s->real->pMethods) return rc;
  s->path = new std::string(name ? name : "");
  s->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return g_real->xDlSym(g_real, handle, symbol); }
void DlClose(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

void RegisterOnce() {
  static std::once_flag once;
  // A second run would find the shim itself as the default VFS, and every forwarded call would
  // then call itself without end.
  std::call_once(once, [] {
    sqlite3_initialize();
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_shim, 0, sizeof(g_shim));
    g_shim.iVersion = 2;
    // SQLite allocates this many bytes per file. With 8-byte pointers ShimFile takes 24, so a real
    // file of, say, 120 bytes makes 144.
    g_shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
    g_shim.mxPathname = g_real->mxPathname;
    g_shim.zName = "trovary-write-faults";
    g_shim.xOpen = Open;
    g_shim.xDelete = Delete;
    g_shim.xAccess = Access;
    g_shim.xFullPathname = FullPathname;
    g_shim.xDlOpen = DlOpen;
    g_shim.xDlError = DlError;
    g_shim.xDlSym = DlSym;
    g_shim.xDlClose = DlClose;
    g_shim.xRandomness = Randomness;
    g_shim.xSleep = Sleep;
    g_shim.xCurrentTime = CurrentTime;
    g_shim.xGetLastError = GetLastError;
    g_shim.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 1 makes it the default for later opens. It is never unregistered, so it stays in place
    // after the object goes and then just forwards.
    sqlite3_vfs_register(&g_shim, 1);
  });
}

}  // namespace

SqliteWriteFaults::SqliteWriteFaults() {
  RegisterOnce();
  g_refused = 0;
}

SqliteWriteFaults::~SqliteWriteFaults() { Stop(); }

// Replaces the earlier text, so one text is active at a time; an empty one turns the faults off.
void SqliteWriteFaults::FailWritesTo(const std::string& pathPart) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_pathPart = pathPart;
}

// Leaves the counter alone, so RefusedWrites can still be read afterwards.
void SqliteWriteFaults::Stop() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_pathPart.clear();
}

int SqliteWriteFaults::RefusedWrites() const { return g_refused.load(); }
