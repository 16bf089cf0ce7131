#include "client/basalt/KWGZip.h"

#include <zlib.h>

#include <new>

namespace {

// zlib counts in uInt; feed it in slices so buffers above 4 GiB work too.
constexpr size_t kSlice = size_t(1) << 30;
constexpr size_t kChunk = size_t(64) << 10;
// windowBits 15 with 16 added: the gzip wrapper instead of zlib's.
constexpr int kGzipWindowBits = 15 + 16;

HRESULT BytesToBuffer(const std::vector<uint8_t>& bytes, IKWBuffer** out) {
  if (!out) return E_POINTER;
  return Util::Data::CreateKWBuffer(bytes.data(), bytes.size(), out);
}

}  // namespace

CGZipBuffer::CGZipBuffer(int level, int strategy) : level_(level), strategy_(strategy) {}

bool CGZipBuffer::Zip(const void* data, size_t size) {
  out_.clear();
  error_ = KWGZipError::None;
  if (!data && size) {
    error_ = KWGZipError::BadData;
    return false;
  }
  z_stream zs{};
  if (deflateInit2(&zs, level_, Z_DEFLATED, kGzipWindowBits, 8, strategy_) != Z_OK) {
    error_ = KWGZipError::BadData;
    return false;
  }
  const uint8_t* in = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = true;
  try {
    int rc = Z_OK;
    do {
      size_t slice = left < kSlice ? left : kSlice;
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = static_cast<uInt>(slice);
      in += slice;
      left -= slice;
      int flush = left ? Z_NO_FLUSH : Z_FINISH;
      do {
        size_t at = out_.size();
        out_.resize(at + kChunk);
        zs.next_out = out_.data() + at;
        zs.avail_out = static_cast<uInt>(kChunk);
        rc = deflate(&zs, flush);
        out_.resize(at + kChunk - zs.avail_out);
        if (rc == Z_STREAM_ERROR) break;
      } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    } while (left && rc != Z_STREAM_ERROR);
    ok = rc == Z_STREAM_END;
    if (!ok) error_ = KWGZipError::BadData;
  } catch (const std::bad_alloc&) {
    ok = false;
    error_ = KWGZipError::NoMemory;
  }
  deflateEnd(&zs);
  if (!ok) out_.clear();
  return ok;
}

HRESULT CGZipBuffer::GetBuffer(IKWBuffer** out) const { return BytesToBuffer(out_, out); }

CGUnzipBuffer::CGUnzipBuffer(size_t maxOutput) : maxOutput_(maxOutput) {}

bool CGUnzipBuffer::Unzip(const void* data, size_t size) {
  out_.clear();
  error_ = KWGZipError::None;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (!in || size == 0) {
    error_ = KWGZipError::Truncated;
    return false;
  }
  size_t pos = 0;
  KWGZipError err = KWGZipError::None;
  try {
    // One member per pass; a following member starts where the last one ended.
    while (err == KWGZipError::None && pos < size) {
      z_stream zs{};
      if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) {
        err = KWGZipError::NoMemory;
        break;
      }
      int rc = Z_OK;
      while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
          if (pos >= size) {
            err = KWGZipError::Truncated;
            break;
          }
          size_t slice = size - pos < kSlice ? size - pos : kSlice;
          zs.next_in = const_cast<Bytef*>(in + pos);
          zs.avail_in = static_cast<uInt>(slice);
          pos += slice;
        }
        size_t room = maxOutput_ - out_.size();
        // One byte more than the limit allows tells "exactly at the limit" from "above it".
        size_t want = room < kChunk ? room + 1 : kChunk;
        size_t at = out_.size();
        out_.resize(at + want);
        zs.next_out = out_.data() + at;
        zs.avail_out = static_cast<uInt>(want);
        rc = inflate(&zs, Z_NO_FLUSH);
        out_.resize(at + want - zs.avail_out);
        if (out_.size() > maxOutput_) {
          err = KWGZipError::TooLarge;
          break;
        }
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR) {
          err = KWGZipError::BadData;
          break;
        }
        if (rc == Z_MEM_ERROR) {
          err = KWGZipError::NoMemory;
          break;
        }
        // Z_BUF_ERROR: no progress possible with what it has; more input follows above, or the
        // input is exhausted and the member is truncated.
        if (rc == Z_BUF_ERROR && zs.avail_in != 0 && zs.avail_out != 0) {
          err = KWGZipError::BadData;
          break;
        }
      }
      // Input the member did not use belongs to the next member.
      pos -= zs.avail_in;
      inflateEnd(&zs);
    }
  } catch (const std::bad_alloc&) {
    err = KWGZipError::NoMemory;
  }
  if (err != KWGZipError::None) {
    error_ = err;
    out_.clear();
    out_.shrink_to_fit();
    return false;
  }
  return true;
}

HRESULT CGUnzipBuffer::GetBuffer(IKWBuffer** out) const { return BytesToBuffer(out_, out); }
