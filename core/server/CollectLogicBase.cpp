/*
 * Sets up and tears down the logic object and carries a keyword pull's batch between loops: the
 * function given to the pull posts the filtering to the logic loop, and the kept local ids come
 * back in a main-loop task, both made through the weak owner.
 */
#include "core/server/CollectLogicBase.h"

#include "core/async/KWLoops.h"

CKWCollectLogicBase::CKWCollectLogicBase()
    : CKWCollectNetBase(PersonalCollectProfile()),
      m_pull(*this, [this](BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword, IKWArray* items) {
        return PostLogicTask(m_weakOwner.MakeTask(&CKWCollectLogicBase::FilterListBatch, bAsc, dwFolderId, dwBit,
                                                  strKeyword, items));
      }) {}

CKWCollectLogicBase::~CKWCollectLogicBase() {
  // First, so that tasks posted to this object do nothing from here on.
  m_weakOwner.Invalidate();
}

void CKWCollectLogicBase::OnListReply(IKWBuffer* body, int32_t retcode, CKWHttpDownload* request) {
  m_pull.OnPage(body, retcode, request);
}

void CKWCollectLogicBase::FilterListBatch(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword,
                                          IKWArray* items) {
  // FilterBatch is static and takes all it needs as arguments, so m_pull is not touched on this
  // loop; the ids reach it through OnListBatchStored.
  CKWComPtr<IKWArray> lids = CKWListPull::FilterBatch(Profile().Store(), dwFolderId, dwBit, strKeyword, items);
  PostMainTask(m_weakOwner.MakeTask(&CKWCollectLogicBase::OnListBatchStored, bAsc, dwFolderId, dwBit, strKeyword,
                                    lids.get()));
}
