// A drafts commit service for tests of the editor logics: it records every call with a copy of
// the record as it was handed over, answers GetNewDraftLocalID with the id the test set and
// S_OK to everything. While it lives it is the process's IKWDraftsCommitService. It can also
// raise a commit's answer to the listeners, as the drafts manager does after each commit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "public/IKWDraftsCommitService.h"

class RecordingDraftsCommitService {
 public:
  struct Call {
    std::string op;  // "SaveDrafts", "CommitDrafts", "CommitDraftsNow", "DeleteNoDataItem", ...
    DWORD lid = 0;
    CKWComPtr<IKWData> record;  // a copy, null for the calls without one
    // The record's flags, as (bIsZip, bNeedHandHTML, dwCommitFrm).
    std::vector<DWORD> Flags() const;
  };
  struct State {
    std::vector<Call> calls;
    DWORD newDraftId = 0;
  };

  RecordingDraftsCommitService();
  ~RecordingDraftsCommitService();
  RecordingDraftsCommitService(const RecordingDraftsCommitService&) = delete;
  RecordingDraftsCommitService& operator=(const RecordingDraftsCommitService&) = delete;

  IKWDraftsCommitService* Service() const { return service_.get(); }
  const std::vector<Call>& Calls() const { return state_->calls; }
  std::vector<Call> Named(const std::string& op) const;
  std::vector<std::string> Ops() const;
  void Clear() { state_->calls.clear(); }
  void SetNewDraftId(DWORD lid) { state_->newDraftId = lid; }

  // OnCommitDraftsComplete(lid, {dwId, Drafts: draft, uuidId}) to every registered listener.
  static void RaiseCommitComplete(DWORD lid, IKWData* draft, const char16_t* cid = u"");

 private:
  std::shared_ptr<State> state_;
  CKWComPtr<IKWDraftsCommitService> service_;
  bool registered_ = false;
};
