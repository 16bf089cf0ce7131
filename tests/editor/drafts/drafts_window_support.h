// What the drafts manager's window tests share: the collection window's events fired through the
// event centre (and what they post run), and the manager's new-note draft.
#pragma once

#include "editor/drafts/KWAppHtmlDraftsMgr.h"
#include "items/base/KWEventCenter.h"
#include "testing/client/KWClientFixture.h"

namespace draftstest {

inline void FireWindowEvent(KWTestClient& client, DWORD key, DWORD id, DWORD p2, IKWData* data) {
  CKWEventCenter::GetInstance()->Fire(key, id, p2, u"", data);
  client.RunLoopsUntilIdle();
}

inline DWORD NewDraftOf(CKWAppHtmlDraftsMgr* manager) {
  DWORD lid = 0;
  manager->GetNewDraftLocalID(&lid);
  return lid;
}

}  // namespace draftstest
