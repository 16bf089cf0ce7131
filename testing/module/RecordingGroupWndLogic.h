// A group window logic for tests of the group manager: it records every call (operation name and
// arguments) and answers what the test set. While it lives it is the class the platform core
// makes under KW_IID(IKWGroupMainWndLogic) (every creation hands out the same object), so a
// group manager initialised afterwards holds it. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWClassFactory.h"
#include "client/com/KWUnknown.h"
#include "public/IKWGroupMainWndLogic.h"

class RecordingGroupWndLogic {
 public:
  struct Call {
    std::string op;
    std::vector<DWORD> values;
    CKWComPtr<IKWData> data;
  };
  // The scripted answers.
  struct Answers {
    DWORD groupId = 0;
    BOOL rememberOpen = FALSE;
    HRESULT confirmDelete = S_OK;
    HRESULT tipPosition = S_OK;
    int tipX = 10;
    int tipY = 20;
    DWORD category = 0;
  };

  RecordingGroupWndLogic();
  ~RecordingGroupWndLogic();
  RecordingGroupWndLogic(const RecordingGroupWndLogic&) = delete;
  RecordingGroupWndLogic& operator=(const RecordingGroupWndLogic&) = delete;

  // What the object and the recorder share: the object may outlive the recorder in a holder.
  struct State {
    Answers answers;
    std::vector<Call> calls;
    void Record(const char* op, std::vector<DWORD> values, IKWData* data = nullptr);
  };

  Answers& Set() { return state_->answers; }
  const std::vector<Call>& Calls() const { return state_->calls; }
  std::vector<Call> Named(const std::string& op) const;
  // The operations other than GetGroupId, in call order.
  std::vector<std::string> Ops() const;
  void Clear() { state_->calls.clear(); }

 private:
  std::shared_ptr<State> state_;
  CKWComPtr<IKWGroupMainWndLogic> logic_;
  CKWComPtr<IClassFactory> factory_;
  bool registered_ = false;
};
