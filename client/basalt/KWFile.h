// An open file of the client's file system (made by FS::CreateFileW).
//
// One user at a time. Closing is explicit (Close) or happens with the last reference. Calls after
// Close answer E_UNEXPECTED.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWTypes.h"
#include "client/com/KWUnknown.h"

namespace FS {
// Modes of FS::CreateFileW: one access (the low bits) and the creation flag.
constexpr DWORD kFileRead = 0x0000;
constexpr DWORD kFileWrite = 0x0001;
constexpr DWORD kFileReadWrite = 0x0002;
// Creates the file, or empties an existing one.
constexpr DWORD kFileCreate = 0x1000;
}  // namespace FS

struct IKWFile : IUnknown {
  KW_DECLARE_IID("3D8C5A20-7B41-4F6E-9C02-8A1B6E4D2F37");
  // Reads up to `size` bytes at the current position; `*read` (may be null) is what came, fewer
  // at the end of the file.
  virtual HRESULT Read(void* buffer, DWORD size, DWORD* read) = 0;
  // Writes all `size` bytes at the current position, or fails.
  virtual HRESULT Write(const void* data, DWORD size, DWORD* written) = 0;
  // origin 0 from the start, 1 from the current position, 2 from the end; the new position into
  // `*position` (may be null).
  virtual HRESULT Seek(INT64 offset, DWORD origin, UINT64* position) = 0;
  virtual HRESULT GetSize(UINT64* size) = 0;
  // The whole file, from its start, in a new buffer; the position ends at the end.
  virtual HRESULT ReadAll(IKWBuffer** out) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT Close() = 0;

 protected:
  ~IKWFile() = default;
};
