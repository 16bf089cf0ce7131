// The alias table and the path functions of the file system.
#include "client/basalt/KWFileSystem.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "client/basalt/KWFileSystemImpl.h"

namespace KWFileSystemImpl {
namespace {

constexpr std::u16string_view kOSRoot = u"OSRoot";

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string LowerKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) c = Lower(c);
  return key;
}

struct Mount {
  int type = FS::kFileSystemFolder;
  std::u16string folder;  // plain, '/', no trailing '/' but for "/"
};

// Looking up takes the mutex shared; adding and removing take it exclusively. OSRoot is not stored
// here, so clearing the table leaves it working.
struct AliasTable {
  std::shared_mutex mutex;
  std::map<std::u16string, Mount> mounts;  // by lower-case name
};

AliasTable& Table() {
  // Never destroyed: file calls may come from threads still running at exit.
  static AliasTable* table = new AliasTable;
  return *table;
}

// Returns a copy, so the result stays valid after the lock is gone, even if the alias is removed
// meanwhile.
std::optional<Mount> FindMount(std::u16string_view alias) {
  AliasTable& t = Table();
  std::shared_lock<std::shared_mutex> lock(t.mutex);
  auto it = t.mounts.find(LowerKey(alias));
  if (it == t.mounts.end()) return std::nullopt;
  return it->second;
}

// "Name:" or "Name" -> "Name"; empty when it is no alias name.
std::u16string AliasArgument(const char16_t* alias) {
  if (!alias) return std::u16string();
  std::u16string_view a(alias);
  // One colon is dropped: "Data:" gives "Data", while "Data::" keeps a colon and fails
  // IsAliasName.
  if (!a.empty() && a.back() == u':') a.remove_suffix(1);
  return IsAliasName(a) ? std::u16string(a) : std::u16string();
}

std::u16string JoinFolder(const std::u16string& folder, const std::u16string& relative) {
  if (relative.empty()) return folder;
  if (!folder.empty() && folder.back() == u'/') return folder + relative;
  return folder + u'/' + relative;
}

// Per thread, so a failure on one thread does not show on another. Resolve writes it on failure
// and does not reset it on success.
thread_local DWORD tLastError = 0;

}  // namespace

void SetLastError(DWORD error) { tLastError = error; }
DWORD ThreadLastError() { return tLastError; }

std::u16string Slashed(std::u16string_view path) {
  std::u16string s(path);
  for (char16_t& c : s)
    if (c == u'\\') c = u'/';
  return s;
}

bool IsAliasName(std::u16string_view name) {
  // A single letter is refused, so the "C" of "C:" is not read as an alias.
  if (name.size() < 2) return false;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!letter(name[0])) return false;
  for (char16_t c : name)
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_') return false;
  return true;
}

bool IsOSRoot(std::u16string_view alias) { return LowerKey(alias) == LowerKey(kOSRoot); }

// Folds empty, "." and ".." segments by text alone, without asking the disk: "a/./b//../c" gives
// "a/c". A ".." with nothing left to drop gives nullopt, as in "a/../..".
std::optional<std::u16string> NormaliseRelative(std::u16string_view relative) {
  std::u16string out;
  size_t i = 0;
  // The <= lets an empty text, or one ending in a slash, run a last round with an empty segment,
  // which is skipped.
  while (i <= relative.size()) {
    size_t end = relative.find(u'/', i);
    if (end == std::u16string_view::npos) end = relative.size();
    std::u16string_view seg = relative.substr(i, end - i);
    i = end + 1;
    if (seg.empty() || seg == u".") continue;
    if (seg == u"..") {
      if (out.empty()) return std::nullopt;
      size_t cut = out.rfind(u'/');
      out.erase(cut == std::u16string::npos ? 0 : cut);
      continue;
    }
    if (!out.empty()) out += u'/';
    out += seg;
  }
  return out;
}

// Writes *error only along with nullopt. An alias is a valid name followed by a colon ahead of the
// first slash: "Data:x/y" has one, while "/a:b" and "C:/x" do not and come back as plain text,
// slashed but not normalised.
std::optional<ParsedPath> Parse(const char16_t* path, DWORD* error) {
  if (!path || !*path) {
    *error = FS::kErrorInvalidName;
    return std::nullopt;
  }
  std::u16string s = Slashed(path);
  ParsedPath p;
  size_t colon = s.find(u':');
  size_t slash = s.find(u'/');
  if (colon != std::u16string::npos && (slash == std::u16string::npos || colon < slash) &&
      IsAliasName(std::u16string_view(s).substr(0, colon))) {
    // A path that climbs above its alias, such as "Data:../x", is refused here as access denied.
    std::optional<std::u16string> rel = NormaliseRelative(std::u16string_view(s).substr(colon + 1));
    if (!rel) {
      *error = FS::kErrorAccessDenied;
      return std::nullopt;
    }
    p.hasAlias = true;
    p.alias = s.substr(0, colon);
    p.relative = std::move(*rel);
    return p;
  }
  p.plain = std::move(s);
  return p;
}

std::optional<std::u16string> ResolveWide(const char16_t* path, DWORD* error, int* type) {
  std::optional<ParsedPath> p = Parse(path, error);
  if (!p) return std::nullopt;
  if (!p->hasAlias) {
    // A plain path has to be absolute; nothing is resolved against the working directory.
    if (p->plain.empty() || p->plain[0] != u'/') {
      *error = FS::kErrorInvalidName;
      return std::nullopt;
    }
    if (type) *type = FS::kFileSystemMachine;
    return p->plain;
  }
  if (IsOSRoot(p->alias)) {
    if (type) *type = FS::kFileSystemMachine;
    return u"/" + p->relative;
  }
  std::optional<Mount> m = FindMount(p->alias);
  if (!m) {
    *error = FS::kErrorPathNotFound;
    return std::nullopt;
  }
  if (type) *type = m->type;
  return JoinFolder(m->folder, p->relative);
}

// The form for system calls: UTF-8, with a failure stored as the thread's last error. The
// functions that call ResolveWide directly report failure by their return value and leave that
// error alone.
std::optional<std::string> Resolve(const char16_t* path) {
  DWORD error = 0;
  std::optional<std::u16string> wide = ResolveWide(path, &error);
  if (!wide) {
    SetLastError(error);
    return std::nullopt;
  }
  return KWToUtf8(*wide);
}

}  // namespace KWFileSystemImpl

namespace FS {

using namespace KWFileSystemImpl;

namespace {
constexpr HRESULT kAlreadyMountedElsewhere = KW_HR(0x800700B7u);
}  // namespace

// The folder is not looked up on disk. It may itself start with an alias, which is resolved now,
// so removing that other alias later does not change this mount. The two DWORDs and the BOOL are
// ignored.
HRESULT AddFileSystem(int type, const char16_t* folder, const char16_t* alias, DWORD, DWORD, BOOL) {
  std::u16string name = AliasArgument(alias);
  if (name.empty() || type != kFileSystemFolder) return E_INVALIDARG;
  if (IsOSRoot(name)) return E_ACCESSDENIED;
  DWORD error = 0;
  std::optional<std::u16string> plain = ResolveWide(folder, &error);
  if (!plain) return E_INVALIDARG;
  // A folder is kept in one spelling, so that mounting it twice is seen as the same.
  std::optional<std::u16string> rel = NormaliseRelative(*plain);
  if (!rel) return E_INVALIDARG;
  // NormaliseRelative drops the leading slash, so it is put back: "/srv//data/" is kept as
  // "/srv/data", and "/" as "/".
  Mount mount{type, u"/" + *rel};

  AliasTable& t = Table();
  std::unique_lock<std::shared_mutex> lock(t.mutex);
  // emplace leaves an existing entry alone. The same folder again gives S_FALSE; another folder is
  // refused until the name is removed.
  auto [it, added] = t.mounts.emplace(LowerKey(name), mount);
  if (added) return S_OK;
  return it->second.folder == mount.folder ? S_FALSE : kAlreadyMountedElsewhere;
}

BOOL RemoveFileSystem(const char16_t* alias) {
  std::u16string name = AliasArgument(alias);
  if (name.empty() || IsOSRoot(name)) return FALSE;
  AliasTable& t = Table();
  std::unique_lock<std::shared_mutex> lock(t.mutex);
  return t.mounts.erase(LowerKey(name)) ? TRUE : FALSE;
}

void RemoveAllFileSystems() {
  AliasTable& t = Table();
  std::unique_lock<std::shared_mutex> lock(t.mutex);
  t.mounts.clear();
}

BOOL IsFileSystemExist(const char16_t* alias) {
  std::u16string name = AliasArgument(alias);
  if (name.empty()) return FALSE;
  return IsOSRoot(name) || FindMount(name) ? TRUE : FALSE;
}

CKWStringW GetFileSystemDirectory(const char16_t* alias) {
  std::u16string name = AliasArgument(alias);
  if (name.empty()) return CKWStringW();
  if (IsOSRoot(name)) return CKWStringW(u"/");
  std::optional<Mount> m = FindMount(name);
  return m ? CKWStringW(m->folder) : CKWStringW();
}

// Gives -1 for a path that does not resolve; OSRoot and absolute plain paths count as
// kFileSystemMachine.
int GetFileSystemType(const char16_t* path) {
  DWORD error = 0;
  int type = -1;
  return ResolveWide(path, &error, &type) ? type : -1;
}

CKWStringW CombineQNC(const char16_t* base, const char16_t* name) {
  std::u16string b = Slashed(base ? base : u"");
  std::u16string n = Slashed(name ? name : u"");
  DWORD error = 0;
  std::optional<ParsedPath> p = Parse(b.c_str(), &error);
  // An empty base gives the name alone; a base that climbs above its alias gives an empty result.
  if (!p) return b.empty() ? CKWStringW(n) : CKWStringW();
  if (!p->hasAlias) {
    if (n.empty()) return CKWStringW(b);
    // Leading slashes of the name go, so it is appended to the base instead of starting at the
    // root: "/srv" and "/a" give "/srv/a".
    size_t start = n.find_first_not_of(u'/');
    n.erase(0, start == std::u16string::npos ? n.size() : start);
    return CKWStringW(b.back() == u'/' ? b + n : b + u'/' + n);
  }
  // Joined first and folded as one, so the name may step back within the alias: "Data:a" with
  // "../b" gives "Data:b", while "../../b" gives an empty result.
  std::optional<std::u16string> rel = NormaliseRelative(p->relative + u'/' + n);
  if (!rel) return CKWStringW();
  std::u16string out = p->alias + u':';
  if (IsOSRoot(p->alias)) out += u'/';
  return CKWStringW(out + *rel);
}

BOOL SplitQNC(const char16_t* path, CKWStringW& qualifier, CKWStringW& name) {
  qualifier.Empty();
  name.Empty();
  DWORD error = 0;
  std::optional<ParsedPath> p = Parse(path, &error);
  if (!p || !p->hasAlias) return FALSE;
  // The qualifier followed by the name spells the whole normalised path: "Data:a/b.txt" splits
  // into "Data:a/" and "b.txt", and "Data:b.txt" into "Data:" and "b.txt".
  std::u16string q = p->alias + u':';
  if (IsOSRoot(p->alias)) q += u'/';
  size_t cut = p->relative.rfind(u'/');
  if (cut == std::u16string::npos) {
    name = CKWStringW(p->relative);
  } else {
    q += p->relative.substr(0, cut + 1);
    name = CKWStringW(p->relative.substr(cut + 1));
  }
  qualifier = CKWStringW(q);
  return TRUE;
}

CKWStringW ConvertToPureFile(const char16_t* path) {
  DWORD error = 0;
  std::optional<std::u16string> plain = ResolveWide(path, &error);
  return plain ? CKWStringW(*plain) : CKWStringW();
}

// Meaningful right after a failed call, since a success leaves the previous value in place.
DWORD GetLastError() { return ThreadLastError(); }

}  // namespace FS
