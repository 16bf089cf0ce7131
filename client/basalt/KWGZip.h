// gzip buffers (RFC 1952 wrapper around deflate), on zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWTypes.h"

enum class KWGZipError : int {
  None = 0,
  BadData = 1,    // not gzip, a damaged stream or a wrong checksum
  Truncated = 2,  // the stream ends before its trailer
  TooLarge = 3,   // the output would exceed the limit
  NoMemory = 4,
};

// Compresses a buffer into one gzip member.
class CGZipBuffer {
 public:
  // level: -1 (zlib's default) or 0..9; strategy: 0 (default), 1 filtered, 2 Huffman only,
  // 3 RLE, 4 fixed (zlib's values).
  explicit CGZipBuffer(int level = -1, int strategy = 0);

  // Replaces the result by the gzip form of the bytes; false (result emptied) on failure.
  // An empty input gives a valid gzip stream of an empty content.
  bool Zip(const void* data, size_t size);

  const BYTE* GetData() const { return out_.data(); }
  size_t GetSize() const { return out_.size(); }
  const std::vector<uint8_t>& GetBytes() const { return out_; }
  // The result in a new buffer (empty when there is none).
  HRESULT GetBuffer(IKWBuffer** out) const;
  KWGZipError GetError() const { return error_; }

 private:
  int level_;
  int strategy_;
  std::vector<uint8_t> out_;
  KWGZipError error_ = KWGZipError::None;
};

// Decompresses gzip data: one member or several in a row (their contents concatenated).
// Refuses, never truncates: anything but whole valid members (bytes left over included) or an
// output above the limit is an error and leaves the result empty.
class CGUnzipBuffer {
 public:
  static constexpr size_t kDefaultMaxOutput = size_t(256) << 20;  // 256 MiB
  explicit CGUnzipBuffer(size_t maxOutput = kDefaultMaxOutput);

  bool Unzip(const void* data, size_t size);

  const BYTE* GetData() const { return out_.data(); }
  size_t GetSize() const { return out_.size(); }
  const std::vector<uint8_t>& GetBytes() const { return out_; }
  HRESULT GetBuffer(IKWBuffer** out) const;
  KWGZipError GetError() const { return error_; }

 private:
  size_t maxOutput_;
  std::vector<uint8_t> out_;
  KWGZipError error_ = KWGZipError::None;
};
