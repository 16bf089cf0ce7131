// What the reply handlers and the failure steps do until their command's work is written: a
// handler given the context frees it, so that no context outlives its request; the rest is
// dropped.
#include "core/CollectLogicBase.h"

void CKWCollectLogicBase::UpdateUIStatusByNetWorkFailed(IKWData*, BYTE, DWORD, DWORD, PendingRequest*&,
                                                        CKWHttpDownload*) {}

void CKWCollectLogicBase::ReportRequestFailure(IKWData*, BYTE, DWORD, DWORD) {}
