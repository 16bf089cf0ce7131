/*
 * Hands queued server ids to a handler in small batches, paced by a repeating timer. Queue copies
 * ids to the end of the list and sets the timer; each tick takes ids from the front, and a tick
 * that finds the list empty erases the timer. Start binds OnTimer to the timer sink, and Stop
 * unbinds it and erases the timer but leaves waiting ids in the list.
 */
#include "core/async/KWPreviewQueue.h"

#include <utility>

#include "client/basalt/KWTimer.h"

CKWPreviewQueue::CKWPreviewQueue(Handler handler) : m_handler(std::move(handler)) {
  Util::Data::CreateKWArray(&m_cids);
  CreateTimerDelegate(m_timerSink, this);
}

CKWPreviewQueue::~CKWPreviewQueue() {
  // A timer still set would keep ticking on a sink without owner.
  Stop();
  ReleaseDelegate(m_timerSink);
  m_cids.Release();
}

void CKWPreviewQueue::Start() { ConnectHandler(m_timerSink, &CKWPreviewQueue::OnTimer); }

void CKWPreviewQueue::Stop() {
  DisconnectHandlers1(m_timerSink);
  if (m_timerSink) KWTimer::EraseTimerCallback(m_timerSink.get(), kPreviewTimerId);
}

void CKWPreviewQueue::Queue(IKWArray* cids) {
  if (!cids || !m_cids) return;
  const size_t count = cids->GetCount();
  for (size_t i = 0; i < count; ++i) {
    KWValue value;
    if (cids->GetValue(i, &value)) m_cids->Add(value);
  }
  KWTimer::SetInterval(kPreviewTimerIntervalMs, m_timerSink.get(), kPreviewTimerId);
}

HRESULT CKWPreviewQueue::OnTimer(DWORD timerId) {
  if (timerId != kPreviewTimerId || !m_cids) return S_OK;
  const size_t count = m_cids->GetCount();
  if (count == 0) {
    KWTimer::EraseTimerCallback(m_timerSink.get(), kPreviewTimerId);
    return S_OK;
  }
  // With 25 ids waiting, three ticks take 10, 10 and 5, and the fourth erases the timer.
  const size_t n = count < kPreviewDownloadsPerTick ? count : kPreviewDownloadsPerTick;
  for (size_t i = 0; i < n && m_cids->GetCount() > 0; ++i) {
    const CKWStringW cid = m_cids->GetString(0);
    if (m_handler) m_handler(cid);
    // Removed only after the handler returns, so Count still includes the id during the call, and
    // ids the handler queues land behind it.
    m_cids->RemoveAt(0);
  }
  return S_OK;
}

size_t CKWPreviewQueue::Count() const { return m_cids ? m_cids->GetCount() : 0; }

bool CKWPreviewQueue::IsTimerSet() const {
  return m_timerSink && KWTimer::IsTimerSet(m_timerSink.get(), kPreviewTimerId);
}
