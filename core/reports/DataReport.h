// The data reporter: each operation sends one fixed report id (a text such as "0x80039F6") to
// every listener of the named event "OnReport" (IKWReportListener), on the caller's thread,
// before it returns. The ids per operation and argument are the table of DataReportIds.h.
//
// A report cannot fail towards its caller: without listeners nothing is sent, listener results
// are ignored, and an argument value without an id sends nothing. Every operation answers S_OK,
// except ReportItemTypeAction for an item the store does not know, and ReportOpError (the
// operation-error record, OpErrorReport.h), which answers the report service's result.
//
// Two instances without state: one for the personal collection (GetInstance) and one for the
// group collections (GetGroupInstance). Each is made on first use and lives until the process
// ends; callers fetch the reporter right before each call.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"
#include "core/reports/DataReportIds.h"

// How ReportItemTypeAction finds an item by local id (the reports lie below the store): the local
// store hands its lookup down through the module context (CKWModuleContext::Provide) while it is
// open; without one no item is found.
struct IKWItemLookup {
  // A counted tree, or a failure and null when the id is unknown.
  virtual HRESULT LookupItem(DWORD dwLocalID, IKWData** out) = 0;

 protected:
  ~IKWItemLookup() = default;
};

class CKWDataReport {
 public:
  static CKWDataReport* GetInstance();
  static CKWDataReport* GetGroupInstance();


#define KW_DECLARE_PLAIN_REPORT(op, id) HRESULT op();
#define KW_DECLARE_CHAT_REPORT(op, id1, id2, id3) HRESULT op(int nChatType);
#define KW_DECLARE_RESULT_REPORT(op, id0, id1, id2, id3) HRESULT op(int nResult);
#define KW_DECLARE_KEYED_REPORT(op, type, other, ...) HRESULT op(type value);
  KW_PLAIN_DATA_REPORTS(KW_DECLARE_PLAIN_REPORT)
  KW_CHAT_DATA_REPORTS(KW_DECLARE_CHAT_REPORT)
  KW_RESULT_DATA_REPORTS(KW_DECLARE_RESULT_REPORT)
  KW_KEYED_DATA_REPORTS(KW_DECLARE_KEYED_REPORT)
#undef KW_DECLARE_PLAIN_REPORT
#undef KW_DECLARE_CHAT_REPORT
#undef KW_DECLARE_RESULT_REPORT
#undef KW_DECLARE_KEYED_REPORT

  // Dispatchers by item type: 1 text, 2 link, 3 picture, 5 rich text, 6 voice, 8 location (the
  // personal add results only); every other type sends nothing.
  HRESULT ReportAddItemResult(DWORD dwItemType, int nResult);
  HRESULT ReportCollectByItemType(DWORD dwItemType, int nChatType);
  HRESULT ReportGroupAddItemResult(DWORD dwItemType, int nResult);

  // 0x8003EB5 when the item is a location (dwItemType 8), then 0x8003EBE when its dwAppId
  // (default 30243) lies from 30304 to 30308; E_FAIL and nothing sent for an unknown local id.
  HRESULT ReportItemTypeAction(DWORD dwLocalID);

  // The operation-error record (OpErrorReport.h): builds it and hands it to the client's report
  // service with kind 168; the service's result, or E_FAIL without the codec or the service.
  HRESULT ReportOpError(DWORD cOpType, DWORD cErrType, DWORD dwErrCode, const CKWStringW& sErrDesc,
                        DWORD dwReserved1, DWORD dwReserved2, DWORD dwReserved3, DWORD dwReserved4);

 private:
  CKWDataReport() = default;
};
