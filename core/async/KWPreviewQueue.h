// The queue of server ids whose preview pictures a collection manager fetches: ids queued by a
// list pull are handed to the owner's handler at most ten a tick of timer 1 (every 1000 ms),
// and the timer stops at the first tick that finds the queue empty. UI thread only.
#pragma once

#include <functional>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "core/async/KWTimerDelegate.h"

// The queue starts at most this many downloads per tick of its timer.
inline constexpr DWORD kPreviewDownloadsPerTick = 10;
inline constexpr DWORD kPreviewTimerId = 1;
inline constexpr DWORD kPreviewTimerIntervalMs = 1000;

class CKWPreviewQueue {
 public:
  // Called with each server id taken from the queue.
  using Handler = std::function<void(const CKWStringW& cid)>;

  explicit CKWPreviewQueue(Handler handler);
  ~CKWPreviewQueue();
  CKWPreviewQueue(const CKWPreviewQueue&) = delete;
  CKWPreviewQueue& operator=(const CKWPreviewQueue&) = delete;

  // Binds the timer's handler / unbinds it and stops the timer.
  void Start();
  void Stop();
  // Appends the ids and (re)sets the interval; nothing for a null array.
  void Queue(IKWArray* cids);
  HRESULT OnTimer(DWORD timerId);

  size_t Count() const;
  bool IsTimerSet() const;

 private:
  using TimerSink = CKWTimerDelegate<CKWPreviewQueue>;

  Handler m_handler;
  CKWComPtr<IKWArray> m_cids;
  CKWComPtr<TimerSink> m_timerSink;
};
