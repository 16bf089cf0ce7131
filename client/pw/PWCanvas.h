// A canvas that records what is painted into it, in order, for tests to read.
#pragma once

#include <string>
#include <vector>

#include "client/pw/IPWElement.h"

enum PWDrawKind : DWORD {
  kPWDrawFill = 1,
  kPWDrawText = 2,
  kPWDrawPicture = 3,
};

struct PWDrawCall {
  DWORD kind = 0;
  std::u16string element;  // the name of the element that painted it
  PWRect rect{};           // window client coordinates
  std::u16string text;     // the text, or the picture
  DWORD argb = 0;
};

class CPWRecordedCanvas : public IPWCanvas, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWCanvas)
  KW_END_INTERFACE_MAP()

  HRESULT FillRect(PWRect rc, DWORD argb) override;
  HRESULT DrawText(PWRect rc, const char16_t* text, DWORD argb) override;
  HRESULT DrawPicture(PWRect rc, const char16_t* picture) override;
  HRESULT SetCurrentElement(const char16_t* name) override;

  const std::vector<PWDrawCall>& Calls() const { return calls_; }
  // The texts drawn, in order.
  std::vector<std::u16string> Texts() const;
  void Clear() { calls_.clear(); }

 private:
  std::vector<PWDrawCall> calls_;
  std::u16string current_;
};

// A new recorded canvas with one reference.
HRESULT PWCreateRecordedCanvas(CKWObject<CPWRecordedCanvas>** out);
