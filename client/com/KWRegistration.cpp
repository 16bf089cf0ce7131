// The registration store file, "<data>/registry/classes.reg".
//
// Format: UTF-8 text, one class per line, five fields separated by a tab:
//   {CLSID}<TAB>ProgID<TAB>version-independent ProgID<TAB>description<TAB>module path
// Inside a field a backslash, tab, line feed and carriage return are written as "\\", "\t",
// "\n" and "\r". Empty lines and lines starting with '#' are comments. A line that does not
// parse (wrong field count, bad class id, bad escape) is skipped when reading and dropped on the
// next rewrite; when a class id appears twice the later line wins.
//
// Writers rewrite the whole file into a temp file beside it and rename it over the old one, so a
// crash leaves either the old or the new file. They hold an flock on "classes.lock" across the
// read-modify-write, so two processes on one data folder do not lose each other's changes.
#include "client/com/KWRegistration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "client/com/KWEnvironment.h"

namespace {

constexpr char kHeader[] = "# trovary class registrations, format 1";

std::string RegistryFolder() {
  std::string data = KWClientEnv::GetDataFolder();
  if (data.empty()) return std::string();
  return data + "/registry";
}

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool Unescape(const std::string& s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      *out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

bool ParseLine(const std::string& line, KWClassRegistration* reg) {
  std::string fields[5];
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    size_t tab = line.find('\t', start);
    if ((i < 4) != (tab != std::string::npos)) return false;
    std::string raw = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    if (!Unescape(raw, &fields[i])) return false;
    start = tab + 1;
  }
  GUID clsid;
  if (!KWGuidFromString(fields[0], &clsid) || clsid == GUID_NULL) return false;
  reg->clsid = clsid;
  reg->progId = std::move(fields[1]);
  reg->versionIndependentProgId = std::move(fields[2]);
  reg->description = std::move(fields[3]);
  reg->modulePath = std::move(fields[4]);
  return true;
}

std::string FormatLine(const KWClassRegistration& reg) {
  return KWGuidToStringA(reg.clsid) + '\t' + Escape(reg.progId) + '\t' +
         Escape(reg.versionIndependentProgId) + '\t' + Escape(reg.description) + '\t' +
         Escape(reg.modulePath) + '\n';
}

// Reads the store; a missing file is an empty store. False only when the file exists but
// cannot be read, so a writer never replaces registrations it could not see.
bool ReadStore(const std::string& path, std::vector<KWClassRegistration>* out) {
  out->clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return !ec;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    KWClassRegistration reg;
    if (!ParseLine(line, &reg)) continue;
    bool replaced = false;
    for (KWClassRegistration& r : *out) {
      if (r.clsid == reg.clsid) {
        r = std::move(reg);
        replaced = true;
        break;
      }
    }
    if (!replaced) out->push_back(std::move(reg));
  }
  return !in.bad();
}

bool WriteStore(const std::string& path, const std::vector<KWClassRegistration>& regs) {
  std::string text = std::string(kHeader) + '\n';
  for (const KWClassRegistration& r : regs) text += FormatLine(r);

  const std::string temp = path + ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      ok = false;
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// Threads of this process queue on the mutex, other processes on the flock.
class CStoreLock {
 public:
  explicit CStoreLock(const std::string& folder) : guard_(Mutex()) {
    fd_ = open((folder + "/classes.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~CStoreLock() {
    if (fd_ >= 0) close(fd_);
  }
  CStoreLock(const CStoreLock&) = delete;
  CStoreLock& operator=(const CStoreLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  static std::mutex& Mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
  }
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

// Read-modify-write under the store lock. `change` edits the list and says whether anything
// changed; nothing is written when it did not.
template <class Change>
HRESULT ModifyStore(Change change) {
  const std::string folder = RegistryFolder();
  if (folder.empty()) return KW_E_NODATAFOLDER;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return KW_E_WRITEFAULT;
  CStoreLock lock(folder);
  if (!lock.Held()) return KW_E_WRITEFAULT;
  const std::string path = folder + "/classes.reg";
  std::vector<KWClassRegistration> regs;
  if (!ReadStore(path, &regs)) return E_ACCESSDENIED;
  HRESULT hr = change(regs);
  if (hr != S_OK) return hr;
  return WriteStore(path, regs) ? S_OK : KW_E_WRITEFAULT;
}

std::vector<KWClassRegistration> ReadCurrent() {
  std::vector<KWClassRegistration> regs;
  const std::string path = KWRegistry::StorePath();
  if (!path.empty() && !ReadStore(path, &regs)) regs.clear();
  return regs;
}

}  // namespace

namespace KWRegistry {

std::string StorePath() {
  const std::string folder = RegistryFolder();
  return folder.empty() ? std::string() : folder + "/classes.reg";
}

HRESULT RegisterClass(const KWClassRegistration& reg) { return RegisterClasses({reg}); }

HRESULT RegisterClasses(const std::vector<KWClassRegistration>& add) {
  for (const KWClassRegistration& r : add)
    if (r.clsid == GUID_NULL) return E_INVALIDARG;
  return ModifyStore([&add](std::vector<KWClassRegistration>& regs) {
    for (const KWClassRegistration& reg : add) {
      bool replaced = false;
      for (KWClassRegistration& r : regs) {
        if (r.clsid == reg.clsid) {
          r = reg;
          replaced = true;
          break;
        }
      }
      if (!replaced) regs.push_back(reg);
    }
    return S_OK;
  });
}

HRESULT UnregisterClass(REFCLSID clsid) { return UnregisterClasses({clsid}); }

HRESULT UnregisterClasses(const std::vector<CLSID>& clsids) {
  return ModifyStore([&clsids](std::vector<KWClassRegistration>& regs) {
    size_t before = regs.size();
    std::erase_if(regs, [&clsids](const KWClassRegistration& r) {
      for (const CLSID& c : clsids)
        if (r.clsid == c) return true;
      return false;
    });
    return regs.size() == before ? S_FALSE : S_OK;
  });
}

bool LookupClass(REFCLSID clsid, KWClassRegistration* out) {
  for (KWClassRegistration& r : ReadCurrent()) {
    if (r.clsid != clsid) continue;
    if (out) *out = std::move(r);
    return true;
  }
  return false;
}

bool LookupProgId(const std::string& progId, CLSID* out) {
  if (progId.empty()) return false;
  for (const KWClassRegistration& r : ReadCurrent()) {
    if (r.progId != progId && r.versionIndependentProgId != progId) continue;
    if (out) *out = r.clsid;
    return true;
  }
  return false;
}

std::vector<KWClassRegistration> ListClasses() { return ReadCurrent(); }

}  // namespace KWRegistry
