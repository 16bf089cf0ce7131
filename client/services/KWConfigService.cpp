/*
 * Stores named configuration sections as files, one data tree per section, kept in a map by data
 * folder, account number and name. OpenSection loads a section once and then hands out the same
 * live tree, so callers change it in place and later commit it. A file is a 16-byte header (magic,
 * version, payload length, CRC-32) followed by the serialized tree. The service mutex guards the
 * map, while each section has its own mutex for writing, so a slow disk write does not block
 * opening other sections.
 */
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/basalt/KWDataSerializer.h"
#include "client/com/KWEnvironment.h"
#include "client/basalt/KWLog.h"
#include "client/basalt/KWString.h"
#include "client/granite/KWContact.h"
#include "client/services/IKWConfigService.h"

namespace {

constexpr char kMagic[4] = {'K', 'W', 'C', 'F'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
// Counted in bytes of the UTF-8 name: 64 characters pass, the 65th is refused.
constexpr size_t kMaxNameLength = 64;

void ConfigLog(DWORD level, const char16_t* format, ...) {
  KWLogRecord record;
  record.file = u"KWConfigService.cpp";
  record.function = u"CKWConfigService";
  record.level = level;
  va_list args;
  va_start(args, format);
  KWLog_DoKWLogVW(&record, u"Config", format, args);
  va_end(args);
}

bool IsValidSectionName(const char* name) {
  // The name becomes a file name. With a leading dot and any slash refused, it cannot be "..",
  // name a hidden file or reach into another folder.
  if (!name || !*name || *name == '.') return false;
  size_t n = 0;
  for (const char* p = name; *p; ++p, ++n) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.';
    if (!ok || n >= kMaxNameLength) return false;
  }
  return true;
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  // Low byte first, the order that GetU32 reads: 1 is stored as 01 00 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (n) {
    // zlib takes a 32-bit length, so longer input is fed in slices of 1 GiB, with the running
    // checksum passed from one to the next.
    uInt slice = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
    crc = crc32(crc, p, slice);
    p += slice;
    n -= slice;
  }
  return static_cast<uint32_t>(crc);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, bool* missing) {
  *missing = false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *missing = errno == ENOENT;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    bytes.insert(bytes.end(), chunk, chunk + n);
    // A short read means end of file or an error, and ferror tells which. A file of exactly 16384
    // bytes takes a second read that returns 0.
    if (n < sizeof chunk) {
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  // On a read error the caller's vector keeps its former content.
  if (ok) out->swap(bytes);
  return ok;
}

// Writes to a temp file beside the target and renames it over the target, so a crash leaves
// either the old file or the new one.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  // The error code is not looked at here: if the folder could not be made, the open below fails.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // The process id and the counter keep two writers off one temp file. It lies in the target's
  // folder because rename cannot cross file systems.
  std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename; otherwise a crash could leave the new name on an
  // incomplete file.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

// One section: its tree and the payload its file holds.
struct Section {
  std::string name;
  std::string path;
  CKWComPtr<IKWData> tree;
  // The serialized tree as last loaded or saved, without the header; Write compares against it to
  // find changes.
  std::vector<uint8_t> written;
  // Held through a whole Write, so two commits of one section cannot interleave and `written`
  // matches the last file saved.
  std::mutex writeMutex;

  static bool Decode(const std::vector<uint8_t>& bytes, CKWComPtr<IKWData>& out) {
    // The size check comes first, since the header reads below rely on 16 bytes being there.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) return false;
    if (GetU32(bytes.data() + 4) != kVersion) return false;
    uint32_t length = GetU32(bytes.data() + 8);
    // The payload must fill the rest exactly: a 100-byte file has to state 84. A cut or extended
    // file fails here, before the checksum.
    if (length != bytes.size() - kHeaderSize) return false;
    const uint8_t* payload = bytes.data() + kHeaderSize;
    if (GetU32(bytes.data() + 12) != Crc32(payload, length)) return false;
    CKWComPtr<IKWData> loaded;
    if (FAILED(KWDeserializeData(payload, length, &loaded)) || !loaded) return false;
    out = loaded;
    return true;
  }

  // Loads the file; a missing file is an empty section, a damaged one is logged and replaced by
  // an empty section.
  HRESULT Load() {
    // The empty tree and its payload are set up first, so the early returns below leave a usable
    // section.
    HRESULT hr = Util::Data::CreateKWData(&tree);
    if (FAILED(hr)) return hr;
    // An empty section that nobody changes needs no file.
    KWSerializeData(tree, &written);
    std::vector<uint8_t> bytes;
    bool missing = false;
    if (!ReadWholeFile(path, &bytes, &missing)) {
      if (!missing) ConfigLog(2, u"config section %S: cannot read %S", name.c_str(), path.c_str());
      return S_OK;
    }
    CKWComPtr<IKWData> loaded;
    if (!Decode(bytes, loaded)) {
      ConfigLog(2, u"config section %S: damaged file %S, starting empty", name.c_str(), path.c_str());
      return S_OK;
    }
    tree = loaded;
    written.clear();
    // Serialized anew instead of taken from the file, so that Write compares two results of the
    // same serializer.
    KWSerializeData(tree, &written);
    return S_OK;
  }

  // Writes when forced or when the content differs from what the file holds.
  HRESULT Write(bool force) {
    std::lock_guard<std::mutex> lock(writeMutex);
    std::vector<uint8_t> payload;
    HRESULT hr = KWSerializeData(tree, &payload);
    if (FAILED(hr)) return hr;
    // An unforced commit of an unchanged tree does not touch the disk.
    if (!force && payload == written) return S_OK;
    std::vector<uint8_t> file;
    file.insert(file.end(), kMagic, kMagic + 4);
    PutU32(file, kVersion);
    PutU32(file, static_cast<uint32_t>(payload.size()));
    PutU32(file, Crc32(payload.data(), payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    if (!WriteFileAtomically(path, file)) {
      ConfigLog(2, u"config section %S: cannot write %S", name.c_str(), path.c_str());
      return E_FAIL;
    }
    // Updated only after the file is in place, so a failed write counts as unsaved and the next
    // commit tries again.
    written.swap(payload);
    return S_OK;
  }
};

class CKWConfigService : public IKWConfigService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWConfigService)
  KW_END_INTERFACE_MAP()

  // What was written without a commit still reaches the files.
  ~CKWConfigService() override { CommitAll(); }

  HRESULT OpenSection(const char16_t* name, IKWData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string n = name ? KWToUtf8(name) : std::string();
    if (!IsValidSectionName(n.c_str())) return E_INVALIDARG;
    // Folder and account are read on each call, so after an account change the same name opens
    // another section.
    DWORD uin = Util::Contact::GetSelfUin();
    std::string folder = KWClientEnv::GetDataFolder();
    if (!uin || folder.empty()) return E_FAIL;
    // Held during loading too, so two callers opening one section at once get the same tree.
    std::lock_guard<std::mutex> lock(mutex_);
    Key key{folder, uin, n};
    auto it = sections_.find(key);
    if (it == sections_.end()) {
      auto s = std::make_shared<Section>();
      s->name = n;
      // Folder "/d", account 10001 and name "ui" give "/d/10001/config/ui.cfg".
      s->path = folder + "/" + std::to_string(uin) + "/config/" + n + ".cfg";
      HRESULT hr = s->Load();
      // A section that failed to load is not kept, so the next call tries again.
      if (FAILED(hr)) return hr;
      it = sections_.emplace(key, std::move(s)).first;
    }
    *out = it->second->tree;
    (*out)->AddRef();
    return S_OK;
  }

  HRESULT CommitSection(const char16_t* name) override {
    std::string n = name ? KWToUtf8(name) : std::string();
    if (!IsValidSectionName(n.c_str())) return E_INVALIDARG;
    std::shared_ptr<Section> s;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = sections_.find(Key{KWClientEnv::GetDataFolder(), Util::Contact::GetSelfUin(), n});
      if (it == sections_.end()) return E_FAIL;
      // The shared pointer keeps the section alive after the unlock, even if Reset runs meanwhile.
      s = it->second;
    }
    // Forced: an explicit commit writes the file even when nothing changed. A section not opened
    // before has failed above.
    return s->Write(true);
  }

  HRESULT CommitAll() override {
    std::vector<std::shared_ptr<Section>> all;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& entry : sections_) all.push_back(entry.second);
    }
    HRESULT result = S_OK;
    // One failed section does not stop the others; the result only tells that at least one failed.
    for (auto& s : all)
      if (FAILED(s->Write(false))) result = E_FAIL;
    return result;
  }

  void Reset() override {
    // Declared before the lock, so it is destroyed after the unlock and the trees are released
    // outside the mutex. Changes not yet committed are dropped, and trees that callers still hold
    // are no longer saved.
    std::map<Key, std::shared_ptr<Section>> old;
    std::lock_guard<std::mutex> lock(mutex_);
    old.swap(sections_);
  }

 private:
  struct Key {
    std::string folder;
    DWORD uin;
    std::string name;
    bool operator<(const Key& o) const {
      if (folder != o.folder) return folder < o.folder;
      if (uin != o.uin) return uin < o.uin;
      return name < o.name;
    }
  };

  std::mutex mutex_;
  std::map<Key, std::shared_ptr<Section>> sections_;
};

}  // namespace

HRESULT KWCreateConfigService(IKWConfigService** out) { return KWCreateObject<CKWConfigService>(out); }
