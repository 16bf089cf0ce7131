// The open file (POSIX descriptor) and FS::CreateFileW.
#include "client/basalt/KWFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileSystemImpl.h"

namespace {

// Owns one descriptor, with -1 in fd_ before Attach and after Close. Read, Write, Seek and ReadAll
// share the descriptor's file position, so one call moves it for the next.
class CKWFile : public IKWFile, public CKWObjectRoot {
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWFile)
  KW_END_INTERFACE_MAP()

 public:
  HRESULT Read(void* buffer, DWORD size, DWORD* read) override {
    if (read) *read = 0;
    if (fd_ < 0) return E_UNEXPECTED;
    if (!buffer && size) return E_POINTER;
    DWORD total = 0;
    while (total < size) {
      ssize_t n = ::read(fd_, static_cast<char*>(buffer) + total, size - total);
      // A signal that came before any byte is not an error; the same read is tried again.
      if (n < 0 && errno == EINTR) continue;
      // Unlike in Write, the count stays 0 here, even when earlier rounds have moved the position.
      if (n < 0) return E_FAIL;
      // End of file: the call succeeds with fewer bytes than asked, or with 0.
      if (n == 0) break;
      total += static_cast<DWORD>(n);
    }
    if (read) *read = total;
    return S_OK;
  }

  HRESULT Write(const void* data, DWORD size, DWORD* written) override {
    if (written) *written = 0;
    if (fd_ < 0) return E_UNEXPECTED;
    if (!data && size) return E_POINTER;
    DWORD total = 0;
    while (total < size) {
      ssize_t n = ::write(fd_, static_cast<const char*>(data) + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 counts as failure too, or the loop could spin for ever. The bytes already
      // written are reported along with the error.
      if (n <= 0) {
        if (written) *written = total;
        return E_FAIL;
      }
      total += static_cast<DWORD>(n);
    }
    if (written) *written = total;
    return S_OK;
  }

  HRESULT Seek(INT64 offset, DWORD origin, UINT64* position) override {
    if (fd_ < 0) return E_UNEXPECTED;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return E_INVALIDARG;
    off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) return E_INVALIDARG;
    if (position) *position = static_cast<UINT64>(at);
    return S_OK;
  }

  HRESULT GetSize(UINT64* size) override {
    if (!size) return E_POINTER;
    if (fd_ < 0) return E_UNEXPECTED;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return E_FAIL;
    *size = static_cast<UINT64>(st.st_size);
    return S_OK;
  }

  HRESULT ReadAll(IKWBuffer** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (fd_ < 0) return E_UNEXPECTED;
    if (::lseek(fd_, 0, SEEK_SET) < 0) return E_FAIL;
    CKWComPtr<IKWBuffer> buf;
    HRESULT hr = Util::Data::CreateKWBuffer(&buf);
    if (FAILED(hr)) return hr;
    // Read to the end rather than trusting the size: the file may grow or shrink meanwhile.
    char chunk[64 * 1024];
    // Read fills the chunk unless the end is reached, and a count of 0 ends the loop: a file of
    // 102400 bytes takes reads of 65536, 36864 and 0.
    for (;;) {
      DWORD n = 0;
      hr = Read(chunk, sizeof chunk, &n);
      if (FAILED(hr)) return hr;
      if (n == 0) break;
      hr = buf->Append(chunk, n);
      if (FAILED(hr)) return hr;
    }
    *out = buf.Detach();
    return S_OK;
  }

  HRESULT Flush() override {
    if (fd_ < 0) return E_UNEXPECTED;
    return ::fsync(fd_) == 0 ? S_OK : E_FAIL;
  }

  HRESULT Close() override {
    if (fd_ < 0) return E_UNEXPECTED;
    int rc = ::close(fd_);
    // Cleared even when close fails: the number may already be free and reused by another open,
    // and a second close from the destructor would hit that file.
    fd_ = -1;
    return rc == 0 ? S_OK : E_FAIL;
  }

  // Takes over fd without closing an earlier one, so it is for a fresh object.
  void Attach(int fd) { fd_ = fd; }

 protected:
  CKWFile() = default;
  ~CKWFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

DWORD ErrorOfErrno(int e) {
  switch (e) {
    case ENOENT:
      return FS::kErrorFileNotFound;
    case ENOTDIR:
      return FS::kErrorPathNotFound;
    case EEXIST:
      return FS::kErrorFileExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return FS::kErrorAccessDenied;
    default:
      return FS::kErrorGeneric;
  }
}

}  // namespace

namespace FS {

BOOL CreateFileW(const char16_t* path, DWORD mode, IKWFile** file) {
  using KWFileSystemImpl::SetLastError;
  if (!file) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  *file = nullptr;
  const DWORD access = mode & 0x0FFF;
  // Refuses unknown bits and access values above 2: 0x1002 passes as read-write with creation,
  // 0x0003 and 0x2000 do not.
  if ((mode & ~(0x0FFFu | kFileCreate)) || access > kFileReadWrite) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  auto p = KWFileSystemImpl::Resolve(path);
  // Resolve has already stored the error.
  if (!p) return FALSE;
  int flags = O_CLOEXEC;
  flags |= access == kFileRead ? O_RDONLY : access == kFileWrite ? O_WRONLY : O_RDWR;
  if (mode & kFileCreate) {
    // Creating is for writing; a create with read access alone would empty the file for nothing.
    if (access == kFileRead) {
      SetLastError(kErrorInvalidParameter);
      return FALSE;
    }
    flags |= O_CREAT | O_TRUNC;
  }
  int fd = ::open(p->c_str(), flags, 0644);
  if (fd < 0) {
    SetLastError(ErrorOfErrno(errno));
    return FALSE;
  }
  struct stat st;
  // Opening a folder for reading succeeds, so the type is tested here. Asking the descriptor
  // rather than the path examines the very file that was opened, even if the path changes
  // meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(kErrorAccessDenied);
    return FALSE;
  }
  CKWObject<CKWFile>* obj = nullptr;
  // Until Attach the descriptor belongs to this function, so a failure here has to close it.
  if (FAILED(CKWObject<CKWFile>::Create(&obj))) {
    ::close(fd);
    SetLastError(kErrorGeneric);
    return FALSE;
  }
  obj->Attach(fd);
  *file = obj;
  return TRUE;
}

}  // namespace FS
