// Callbacks that keep what they are told, for tests of code that answers through a result
// callback (IKWLogicCallback: result, kind, data) or an answer callback (IKWCallback: code,
// data). Each writes into a log that the test holds, so what was heard stays readable after the
// callback itself is gone; the result callback also counts its own destruction, so a test sees
// when the last holder let it go.
#pragma once

#include <memory>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "client/services/IKWCallback.h"
#include "public/IKWLogicCallback.h"

// ---- Result callbacks ----

struct KWLogicOutcome {
  int result = 0;
  int kind = 0;
  CKWComPtr<IKWData> data;
};

struct KWLogicCallbackLog {
  std::vector<KWLogicOutcome> outcomes;
  int destroyed = 0;
  bool Gone() const { return destroyed > 0; }
};

class CRecordingLogicCallback : public IKWLogicCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLogicCallback)
  KW_END_INTERFACE_MAP()

  explicit CRecordingLogicCallback(std::shared_ptr<KWLogicCallbackLog> log) : log_(std::move(log)) {}
  ~CRecordingLogicCallback() override;
  HRESULT Invoke(int nResult, int nKind, IKWData* pData) override;

 private:
  std::shared_ptr<KWLogicCallbackLog> log_;
};

// A new recording callback writing into `log`; the returned pointer holds its only reference.
CKWComPtr<IKWLogicCallback> NewRecordingLogicCallback(const std::shared_ptr<KWLogicCallbackLog>& log);

// A recording callback (one reference, the caller's) and the log it writes.
struct RecordedLogicCallback {
  std::shared_ptr<KWLogicCallbackLog> log = std::make_shared<KWLogicCallbackLog>();
  CKWComPtr<IKWLogicCallback> callback = NewRecordingLogicCallback(log);

  IKWLogicCallback* Hand() { return callback.get(); }
  // Lets go of the caller's reference: from then on only the code under test holds the callback.
  void Drop() { callback = nullptr; }
  const std::vector<KWLogicOutcome>& Outcomes() const { return log->outcomes; }
};

// ---- Answer callbacks ----

struct KWCallbackAnswer {
  int code = 0;
  CKWComPtr<IKWData> data;
};

class CRecordingAnswerCallback : public IKWCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCallback)
  KW_END_INTERFACE_MAP()

  explicit CRecordingAnswerCallback(std::shared_ptr<std::vector<KWCallbackAnswer>> log) : log_(std::move(log)) {}
  HRESULT Invoke(int nCode, IKWData* pData) override;

 private:
  std::shared_ptr<std::vector<KWCallbackAnswer>> log_;
};

// An answer callback and what it heard.
struct KWCallbackProbe {
  std::shared_ptr<std::vector<KWCallbackAnswer>> log = std::make_shared<std::vector<KWCallbackAnswer>>();
  CKWComPtr<IKWCallback> callback;

  KWCallbackProbe();
  const std::vector<KWCallbackAnswer>& Calls() const { return *log; }
  std::vector<int> Codes() const;
  void Clear() { log->clear(); }
};
