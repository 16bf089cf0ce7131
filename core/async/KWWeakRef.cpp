#include "core/async/KWWeakRef.h"

void CKWWeakRefFlag::Release() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  std::atomic<CKWWeakRefFlag*>* field = ownerField_.exchange(nullptr, std::memory_order_acq_rel);
  if (field) {
    CKWWeakRefFlag* self = this;
    field->compare_exchange_strong(self, nullptr);
  }
  delete this;
}

CKWWeakRefFlag* CKWWeakRefOwnerBase::GetFlag() {
  // The reference is taken under the lock too, so that an Invalidate on another thread cannot free
  // the flag between the read and the AddRef.
  Relay::AutoLock lock(lock_);
  CKWWeakRefFlag* f = flag_.load(std::memory_order_acquire);
  if (!f) {
    f = new CKWWeakRefFlag(&flag_);
    flag_.store(f, std::memory_order_release);
  }
  f->AddRef();
  return f;
}

void CKWWeakRefOwnerBase::Invalidate() {
  CKWWeakRefFlag* f = flag_.load(std::memory_order_acquire);
  if (!f) return;
  f->Kill();
  Relay::AutoLock lock(lock_);
  f = flag_.exchange(nullptr, std::memory_order_acq_rel);
  if (f) f->Release();
}
