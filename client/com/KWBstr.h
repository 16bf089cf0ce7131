// Automation strings: UTF-16 text handed across an interface and freed by the receiver. The
// length (in bytes) stands just before the text, which ends in a zero unit; a null BSTR reads
// as the empty text.
#pragma once

#include <string>

#include "client/com/KWTypes.h"

typedef char16_t* BSTR;
typedef uint32_t UINT;

// A new string holding the text (null stands for the empty text); null when memory runs out.
BSTR SysAllocString(const char16_t* text);
BSTR SysAllocStringLen(const char16_t* text, UINT length);
void SysFreeString(BSTR text);
// The length in UTF-16 units; 0 for null.
UINT SysStringLen(BSTR text);

// Owns one BSTR and frees it when it goes: what a caller holds for an out value it must free.
class CKWBSTR {
 public:
  CKWBSTR() = default;
  explicit CKWBSTR(const char16_t* text) : text_(SysAllocString(text)) {}
  ~CKWBSTR() { SysFreeString(text_); }
  CKWBSTR(const CKWBSTR&) = delete;
  CKWBSTR& operator=(const CKWBSTR&) = delete;

  // For an out argument: whatever was held is freed first.
  BSTR* Out() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  BSTR get() const { return text_; }
  UINT Length() const { return SysStringLen(text_); }
  std::u16string str() const { return text_ ? std::u16string(text_, SysStringLen(text_)) : std::u16string(); }

 private:
  BSTR text_ = nullptr;
};
