// The drafts commit service as the editor logics reach it: fetched from the platform core each
// time it is needed, so a logic never keeps the drafts manager alive.
#pragma once

#include "core/base/KWCoreServices.h"
#include "public/IKWDraftsCommitService.h"

inline bool GetDraftsCommitService(IKWDraftsCommitService** out) {
  return CoreGetService(KW_IID(IKWDraftsCommitService), out) && *out;
}
