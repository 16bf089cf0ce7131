/*
 * Keeps one process-wide list of popup calls behind a mutex: each accepted popup appends a record,
 * readers get a copy made under the lock, and a reset empties the list.
 */
#include "client/pw/PWBubbleTipMgr.h"

#include <mutex>

namespace {
struct TipRecord {
  std::mutex mutex;
  std::vector<PWGuideBubbleTipCall> popups;
};
TipRecord& Record() {
  static TipRecord r;
  return r;
}
}  // namespace

HRESULT BubbleTipMgr2::PopupGuideBubbleTip(const char16_t* name, IPWFrame* parent, const char16_t* text,
                                           IUnknown* callback, PWPoint at) {
  if (!name) return E_INVALIDARG;
  PWGuideBubbleTipCall call;
  call.name = name;
  // Asked before the lock is taken, so the frame is not called under the mutex; without a parent
  // the handle stays 0.
  if (parent) parent->GetHWND(&call.parentHwnd);
  call.text = text ? text : u"";
  call.withCallback = callback != nullptr;
  call.at = at;
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().popups.push_back(std::move(call));
  return S_OK;
}

std::vector<PWGuideBubbleTipCall> BubbleTipMgr2::GetPopups() {
  std::lock_guard<std::mutex> lock(Record().mutex);
  return Record().popups;
}

void BubbleTipMgr2::ResetPopups() {
  std::lock_guard<std::mutex> lock(Record().mutex);
  Record().popups.clear();
}
