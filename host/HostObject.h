// What the host's own objects share: a counted object of one interface, as every object handed
// to the platform core is, the names of the content types it prints and the form of its rows.
#pragma once

#include <atomic>
#include <string>

#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"

template <class Base>
class CHostObject : public Base {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != KW_IID(IUnknown) && riid != KW_IID(Base)) return E_NOINTERFACE;
    *ppv = static_cast<Base*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    const long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  virtual ~CHostObject() = default;

 private:
  std::atomic<long> refs_{0};
};

inline const char* HostTypeName(DWORD type) {
  static const char* const kNames[] = {"unknown", "text", "link", "picture", "file",
                                       "note", "voice", "hq voice", "location"};
  return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "?";
}

// A text as one printed row: a title of several lines would put its lines before the table.
inline std::string OneLine(const CKWStringW& text) {
  std::string line = text.ToUtf8();
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return line;
}
