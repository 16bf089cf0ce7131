// The client's operation report service: takes a record (a data tree) together with the codec
// that declares the record's layout, codes it and keeps it. Report kinds are the caller's.
//
// The stand-in keeps what it took (the last kKWOpReportKeep records, the oldest dropped first so
// a long-running host does not grow) for tests and the host to read through IKWOpReportRecorder,
// and writes one log line per record (tag "OpReport", level 2) with the fields in layout order.
#pragma once

#include <cstddef>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "client/services/KWCmdCodec.h"

struct IKWOpReportService : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A10");
  // Tells the codec the kind, codes `data` with it and keeps the result. S_OK when taken;
  // E_INVALIDARG for a null tree or codec; the codec's failure when it cannot code the record
  // (nothing is kept then).
  virtual HRESULT Report(DWORD kind, IKWData* data, CCmdCodecBase* codec) = 0;

 protected:
  ~IKWOpReportService() = default;
};

inline constexpr GUID SID_KWOpReportService = KW_IID(IKWOpReportService);

inline constexpr size_t kKWOpReportKeep = 1000;

// One record as the service took it.
struct KWOpReportRecord {
  DWORD kind = 0;
  std::vector<BYTE> bytes;           // the record as the codec coded it
  std::vector<KWCodecField> fields;  // the codec's layout, in order
  bool unicode = false;
  CKWComPtr<IKWData> decoded;        // the bytes read back with the same codec
};

struct IKWOpReportRecorder : IUnknown {
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A11");
  virtual size_t GetReportCount() = 0;
  // Index 0 is the oldest kept record.
  virtual bool GetReport(size_t index, KWOpReportRecord* out) = 0;
  virtual void ClearReports() = 0;

 protected:
  ~IKWOpReportRecorder() = default;
};

// A new report service, answering IKWOpReportRecorder too (not registered; the host or the
// fixture registers it under SID_KWOpReportService).
HRESULT KWCreateOpReportService(IKWOpReportService** out);
