// What the reply handlers and the failure steps do until their command's work is written: a
// handler given the context frees it, so that no context outlives its request; the rest is
// dropped.
#include "core/CollectLogicBase.h"

void CKWCollectLogicBase::OnListReply(IKWBuffer*, int32_t, CKWHttpDownload*) {}

void CKWCollectLogicBase::OnContentReply(PendingRequest* context, IKWBuffer*) { FreeContext(context); }

void CKWCollectLogicBase::OnDelCollectionReply(PendingRequest* context, int32_t, IKWBuffer*, IKWData*) {
  FreeContext(context);
}

void CKWCollectLogicBase::OnFastUploadReply(PendingRequest* context, IKWBuffer*, IKWData*, IKWData*) {
  FreeContext(context);
}

void CKWCollectLogicBase::OnSummaryReply(IKWBuffer*) {}

void CKWCollectLogicBase::OnCompatibleInfoReply(PendingRequest* context, IKWBuffer*) { FreeContext(context); }

void CKWCollectLogicBase::OnUserInfoReply(PendingRequest* context, IKWBuffer*, int32_t, IKWData*) {
  FreeContext(context);
}

void CKWCollectLogicBase::OnFoldersReply(int32_t, IKWBuffer*) {}

void CKWCollectLogicBase::OnAddFolderReply(int32_t, IKWBuffer*, IKWData*) {}

void CKWCollectLogicBase::OnModifyFolderReply(int32_t, IKWBuffer*, IKWData*) {}

void CKWCollectLogicBase::OnDelFolderReply(int32_t, IKWBuffer*, IKWData*) {}

void CKWCollectLogicBase::OnMoveToFolderReply(PendingRequest* context, int32_t, IKWBuffer*, IKWData*) {
  FreeContext(context);
}

void CKWCollectLogicBase::OnMovementsReply(int32_t, IKWBuffer*) {}

void CKWCollectLogicBase::OnPicUploadReply(CKWHttpDownload* request, IKWData*) {
  PendingRequest* context = TakePendingRequest(request);
  FreeContext(context);
}

void CKWCollectLogicBase::OnPicDownloadReply(CKWHttpDownload* request, IKWData*) {
  PendingRequest* context = TakePendingRequest(request);
  FreeContext(context);
}

void CKWCollectLogicBase::UpdateUIStatusByNetWorkFailed(IKWData*, BYTE, DWORD, DWORD, PendingRequest*&,
                                                        CKWHttpDownload*) {}

void CKWCollectLogicBase::ReportRequestFailure(IKWData*, BYTE, DWORD, DWORD) {}
