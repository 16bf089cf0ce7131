/*
 * Measures a voice clip by walking its frames: the first byte of each gives the distance to the
 * next, and each step adds 20 ms. GetAmrDuration reads the whole file, checks the header, then
 * rounds and caps the sum.
 */
#include "core/media/AmrDuration.h"

#include <cstring>
#include <iterator>

#include "client/basalt/KWFileSystem.h"

namespace {

constexpr char kAmrMagic[] = "#!AMR\n";
constexpr size_t kAmrMagicLength = 6;
constexpr DWORD kAmrFrameMs = 20;
// Frame bytes by mode 0..7; the other modes count as 13.
constexpr size_t kAmrFrameSizes[8] = {13, 14, 16, 18, 20, 21, 27, 32};

size_t FrameSize(BYTE first) {
  // Bits 3 to 6 hold the mode: 0x3C gives 7, a frame of 32 bytes.
  const size_t mode = (first >> 3) & 15;
  return mode < std::size(kAmrFrameSizes) ? kAmrFrameSizes[mode] : 13;
}

}  // namespace

BOOL IsAmrHeader(const BYTE* data, size_t length) {
  return data && length >= kAmrMagicLength && std::memcmp(data, kAmrMagic, kAmrMagicLength) == 0;
}

DWORD CountAmrMilliseconds(const BYTE* data, size_t length) {
  if (!IsAmrHeader(data, length)) return 0;
  DWORD ms = 0;
  // A step is at least 13 bytes, so the walk ends on any input.
  for (size_t pos = kAmrMagicLength; pos < length; pos += FrameSize(data[pos])) ms += kAmrFrameMs;
  return ms;
}

HRESULT GetAmrDuration(const CKWStringW& path, DWORD* seconds) {
  if (!seconds) return E_POINTER;
  *seconds = 0;
  CKWComPtr<IKWFile> file;
  if (!FS::CreateFileW(path, FS::kFileRead, &file) || !file) return S_OK;
  CKWComPtr<IKWBuffer> bytes;
  if (FAILED(file->ReadAll(&bytes)) || !bytes) return S_OK;
  file->Close();
  if (!IsAmrHeader(bytes->GetData(), bytes->GetSize())) return E_FAIL;
  const DWORD ms = CountAmrMilliseconds(bytes->GetData(), bytes->GetSize());
  // 1480 ms gives 1 and 1500 ms gives 2.
  const DWORD rounded = (ms + 500) / 1000;
  *seconds = rounded > kAmrMaxSeconds ? kAmrMaxSeconds : rounded;
  return S_OK;
}
