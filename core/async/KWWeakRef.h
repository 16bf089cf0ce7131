// Weak references to an object that posts work to itself. The object embeds a CKWWeakRefOwner
// (KWWeakRefOwner.h);
// a CKWWeakRef made from it reads alive until the owner invalidates (first thing in the object's
// destructor), and gone from then on. A reference made after the invalidation reads alive again
// (it gets a new flag).
//
// The flag is shared by the owner and its references: an atomic count, and the alive mark (the
// address of the owner's flag field, null once invalidated). The alive test takes no lock; the
// owner's lock guards making and dropping its flag.
#pragma once

#include <atomic>

#include "client/relay/Relay.h"

class CKWWeakRefFlag {
 public:
  // Starts with the owner's own reference.
  explicit CKWWeakRefFlag(std::atomic<CKWWeakRefFlag*>* ownerField) : ownerField_(ownerField) {}
  CKWWeakRefFlag(const CKWWeakRefFlag&) = delete;
  CKWWeakRefFlag& operator=(const CKWWeakRefFlag&) = delete;

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  // At 0 the flag is freed; an owner that still points at it forgets it first.
  void Release();
  bool IsAlive() const { return ownerField_.load(std::memory_order_acquire) != nullptr; }
  // Clears the alive mark, once and for all.
  void Kill() { ownerField_.store(nullptr, std::memory_order_release); }

 private:
  ~CKWWeakRefFlag() = default;

  std::atomic<long> refs_{1};
  std::atomic<std::atomic<CKWWeakRefFlag*>*> ownerField_;
};

// Value type: a counted flag and the object it names.
template <class T>
class CKWWeakRef {
 public:
  CKWWeakRef() = default;
  // Takes over one reference on the flag.
  CKWWeakRef(CKWWeakRefFlag* adoptedFlag, T* object) : flag_(adoptedFlag), object_(object) {}
  CKWWeakRef(const CKWWeakRef& o) : flag_(o.flag_), object_(o.object_) {
    if (flag_) flag_->AddRef();
  }
  CKWWeakRef(CKWWeakRef&& o) noexcept : flag_(o.flag_), object_(o.object_) {
    o.flag_ = nullptr;
    o.object_ = nullptr;
  }
  CKWWeakRef& operator=(const CKWWeakRef& o) {
    if (this != &o) {
      if (o.flag_) o.flag_->AddRef();
      Reset();
      flag_ = o.flag_;
      object_ = o.object_;
    }
    return *this;
  }
  CKWWeakRef& operator=(CKWWeakRef&& o) noexcept {
    if (this != &o) {
      Reset();
      flag_ = o.flag_;
      object_ = o.object_;
      o.flag_ = nullptr;
      o.object_ = nullptr;
    }
    return *this;
  }
  ~CKWWeakRef() { Reset(); }

  bool IsAlive() const { return flag_ && flag_->IsAlive(); }
  // The object while alive, else null.
  T* Get() const { return IsAlive() ? object_ : nullptr; }
  void Reset() {
    CKWWeakRefFlag* f = flag_;
    flag_ = nullptr;
    object_ = nullptr;
    if (f) f->Release();
  }

 private:
  CKWWeakRefFlag* flag_ = nullptr;
  T* object_ = nullptr;
};

// The flag handling that does not depend on the object's type.
class CKWWeakRefOwnerBase {
 public:
  CKWWeakRefOwnerBase() = default;
  CKWWeakRefOwnerBase(const CKWWeakRefOwnerBase&) = delete;
  CKWWeakRefOwnerBase& operator=(const CKWWeakRefOwnerBase&) = delete;
  ~CKWWeakRefOwnerBase() { Invalidate(); }

  // The flag with one more reference, made (alive) when there is none.
  CKWWeakRefFlag* GetFlag();
  // Every reference made so far reads gone from now on.
  void Invalidate();

 private:
  Relay::Lock lock_;
  std::atomic<CKWWeakRefFlag*> flag_{nullptr};
};
