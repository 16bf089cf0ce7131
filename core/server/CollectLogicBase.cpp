#include "core/server/CollectLogicBase.h"

void ListPullState::Reset(BOOL bAsc) {
  dwKind = bAsc ? 0 : 1;
  dwOrder = bAsc ? 0 : 2;
  dwFolderId = 0xFFFFFFFFu;
  dwBit = 0;
  strKeyword.Empty();
  dwWantedCount = bAsc ? 0xFFFFFFFFu : kServerPageSize;
  u64StartTime = bAsc ? 0 : ~UINT64(0);
  bRunning = 0;
  pRequest = nullptr;
  dwEndMark = 0;
  arrResults = nullptr;
}

CKWCollectLogicBase::CKWCollectLogicBase() : CKWCollectNetBase(PersonalCollectProfile()) {
  m_ascPull.Reset(TRUE);
  m_descPull.Reset(FALSE);
}

CKWCollectLogicBase::~CKWCollectLogicBase() {
  // First, so that tasks posted to this object do nothing from here on.
  m_weakOwner.Invalidate();
  m_ascPull.Reset(TRUE);
  m_descPull.Reset(FALSE);
  m_pulledCids = nullptr;
}
