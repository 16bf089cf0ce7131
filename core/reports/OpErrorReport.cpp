/*
 * Builds the record of a failed operation and hands it, with the codec describing its layout, to
 * the client's report service. The free functions at the end pass their arguments to ReportOpError
 * on the personal or the group reporter. That method fills a data tree by field name, creates the
 * codec, fetches the service and makes the call; if one of these objects cannot be had, it stops
 * with E_FAIL and nothing is reported.
 */
#include "core/reports/OpErrorReport.h"

#include "client/basalt/KWData.h"
#include "core/reports/DataReport.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleObjects.h"

// The order of these calls is the order of the fields in the record, so moving one changes the
// layout. The names must match the keys ReportOpError sets. The two fields after sErrDesc follow a
// text of varying length and so have no fixed offset.
void OpErrorReport::DefineFields() {
  EnableUnicode();
  DefineNumber("dwReserved1", kKWCodecDWord);
  DefineNumber("dwReserved2", kKWCodecDWord);
  DefineNumber("cOpType", kKWCodecByte);
  DefineNumber("cErrType", kKWCodecByte);
  DefineNumber("dwErrCode", kKWCodecDWord);
  DefineString("sErrDesc", kKWCodecHead16);
  DefineNumber("dwReserved3", kKWCodecDWord);
  DefineNumber("dwReserved4", kKWCodecDWord);
}

HRESULT CreateOpErrorReport(CCmdCodecBase** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CKWObject<OpErrorReport, KWModuleCounterTag>* codec = nullptr;
  if (FAILED(CKWObject<OpErrorReport, KWModuleCounterTag>::Create(&codec)) || !codec) return E_FAIL;
  *out = static_cast<CCmdCodecBase*>(codec);
  return S_OK;
}

bool GetOpReportService(IKWOpReportService** out) { return CoreGetService(SID_KWOpReportService, out); }

HRESULT CKWDataReport::ReportOpError(DWORD cOpType, DWORD cErrType, DWORD dwErrCode,
                                     const CKWStringW& sErrDesc, DWORD dwReserved1, DWORD dwReserved2,
                                     DWORD dwReserved3, DWORD dwReserved4) {
  CKWComPtr<IKWData> record;
  if (FAILED(Util::Data::CreateKWData(&record)) || !record) return E_FAIL;
  // Both codes are narrowed to the 8-bit width the codec declares for them, so they must lie from
  // 0 to 255. The setting order does not matter here, as the fields are found by name.
  record->SetByte("cOpType", static_cast<BYTE>(cOpType));
  record->SetByte("cErrType", static_cast<BYTE>(cErrType));
  record->SetDWord("dwErrCode", dwErrCode);
  record->SetString("sErrDesc", sErrDesc.c_str());
  record->SetDWord("dwReserved1", dwReserved1);
  record->SetDWord("dwReserved2", dwReserved2);
  record->SetDWord("dwReserved3", dwReserved3);
  record->SetDWord("dwReserved4", dwReserved4);

  CKWComPtr<CCmdCodecBase> codec;
  if (FAILED(CreateOpErrorReport(&codec)) || !codec) return E_FAIL;
  CKWComPtr<IKWOpReportService> service;
  if (!GetOpReportService(&service) || !service) return E_FAIL;
  // The smart pointers hold their references until the call returns and then release them.
  return service->Report(kOpErrorReportKind, record, codec);
}

void ReportCollectOpError(DWORD cOpType, DWORD cErrType, DWORD dwErrCode, const CKWStringW& sErrDesc,
                          DWORD dwReserved1, DWORD dwReserved2, DWORD dwReserved3, DWORD dwReserved4) {
  CKWDataReport::GetInstance()->ReportOpError(cOpType, cErrType, dwErrCode, sErrDesc, dwReserved1,
                                              dwReserved2, dwReserved3, dwReserved4);
}

// ReportOpError uses no state of its instance, so equal arguments give the same record here as
// through the personal entry.
void ReportGroupOpError(DWORD cOpType, DWORD cErrType, DWORD dwErrCode, const CKWStringW& sErrDesc,
                        DWORD dwReserved1, DWORD dwReserved2, DWORD dwReserved3, DWORD dwReserved4) {
  CKWDataReport::GetGroupInstance()->ReportOpError(cOpType, cErrType, dwErrCode, sErrDesc, dwReserved1,
                                                   dwReserved2, dwReserved3, dwReserved4);
}
