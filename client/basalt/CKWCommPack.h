// The client's growable byte pack: bytes appended one by one or in runs.
#pragma once

#include <cstddef>
#include <vector>

#include "client/com/KWTypes.h"

class CKWCommPack {
 public:
  void AddByte(BYTE b) { bytes_.push_back(b); }
  void AddBytes(const void* data, size_t size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  const BYTE* GetData() const { return bytes_.data(); }
  size_t GetSize() const { return bytes_.size(); }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<BYTE> bytes_;
};
