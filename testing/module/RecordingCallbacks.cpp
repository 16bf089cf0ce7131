/*
 * Each Invoke appends its arguments to the log shared with the test and answers S_OK, so the code
 * under test never sees a callback fail.
 */
#include "testing/module/RecordingCallbacks.h"

CRecordingLogicCallback::~CRecordingLogicCallback() { ++log_->destroyed; }

HRESULT CRecordingLogicCallback::Invoke(int nResult, int nKind, IKWData* pData) {
  log_->outcomes.push_back({nResult, nKind, pData});
  return S_OK;
}

CKWComPtr<IKWLogicCallback> NewRecordingLogicCallback(const std::shared_ptr<KWLogicCallbackLog>& log) {
  CKWObject<CRecordingLogicCallback>* object = nullptr;
  CKWObject<CRecordingLogicCallback>::Create(&object, log);
  CKWComPtr<IKWLogicCallback> held(object);
  // The smart pointer holds its own reference by now, so giving back the one from Create leaves it
  // the sole holder; otherwise the destruction count would stay at 0.
  if (object) object->Release();
  return held;
}

HRESULT CRecordingAnswerCallback::Invoke(int nCode, IKWData* pData) {
  log_->push_back({nCode, pData});
  return S_OK;
}

KWCallbackProbe::KWCallbackProbe() {
  CKWObject<CRecordingAnswerCallback>* object = nullptr;
  CKWObject<CRecordingAnswerCallback>::Create(&object, log);
  callback = object;
  if (object) object->Release();
}

std::vector<int> KWCallbackProbe::Codes() const {
  std::vector<int> codes;
  for (const KWCallbackAnswer& answer : *log) codes.push_back(answer.code);
  return codes;
}
