// The client's listener of data reports: a report is one id text ("0x80039F6") handed to every
// listener registered with the platform core under this interface id.
#pragma once

#include "client/com/KWUnknown.h"

struct IKWReportListener : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F30");
  virtual HRESULT OnReport(const char16_t* reportId) = 0;

 protected:
  ~IKWReportListener() = default;
};
