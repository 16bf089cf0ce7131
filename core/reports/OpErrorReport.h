// The operation-error report: every failed server operation hands the client's report service
// (kind 168) a small fixed record and the codec that declares its layout.
//
// The record's fields, in the codec's order: dwReserved1 and dwReserved2 (32-bit, 0 from every
// sender), cOpType and cErrType (8-bit), dwErrCode (32-bit), sErrDesc (UTF-16 text with a 16-bit
// length head), dwReserved3 (the HTTP status of a transfer-level failure, else 0) and
// dwReserved4 (32-bit, 0).
//
// cErrType: 0 the server answered with a failure, 1 the transfer failed below the server, 2 the
// request did not go out or was never made.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"
#include "client/services/IKWOpReportService.h"
#include "client/services/KWCmdCodec.h"
#include "core/codes/OpErrors.h"

inline constexpr DWORD kOpErrorReportKind = 168;

// The record's codec: the layout only, no data of its own.
class OpErrorReport : public CCmdCodecBase, public CDRStrCodecBase {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(CCmdCodecBase)
    KW_INTERFACE_ENTRY(CDRStrCodecBase)
  KW_END_INTERFACE_MAP()

  // One layout for every report kind.
  void OnReportKind(DWORD) override {}

 protected:
  void DefineFields() override;
};

// A new codec object with one reference; E_FAIL when memory runs out.
HRESULT CreateOpErrorReport(CCmdCodecBase** out);
// The client's report service (counted); false without a core or a service.
bool GetOpReportService(IKWOpReportService** out);

// The entries the senders use: the personal reporter's and the group reporter's ReportOpError.
// Nothing is returned: no sender looks at the outcome.
void ReportCollectOpError(DWORD cOpType, DWORD cErrType, DWORD dwErrCode, const CKWStringW& sErrDesc,
                          DWORD dwReserved1 = 0, DWORD dwReserved2 = 0, DWORD dwReserved3 = 0,
                          DWORD dwReserved4 = 0);
void ReportGroupOpError(DWORD cOpType, DWORD cErrType, DWORD dwErrCode, const CKWStringW& sErrDesc,
                        DWORD dwReserved1 = 0, DWORD dwReserved2 = 0, DWORD dwReserved3 = 0,
                        DWORD dwReserved4 = 0);
