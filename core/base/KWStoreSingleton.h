// Process-wide objects of the store kind: reference counted (AddRef, and Release that destroys at
// 0), created on first use by the getter, which keeps one reference of its own. That reference is
// dropped by a release callback in the client's dead queue, which the client runs at shutdown; a
// getter called after that creates a new object. No lock: the first call is made on the main
// thread before any work is posted.
#pragma once

#include "client/relay/Relay.h"

// The dead-queue id of the module's singletons.
inline constexpr DWORD kTrovaryDeadQueueId = 102;

template <class T>
class CKWStoreSingleton {
 public:
  // The object, without a reference for the caller.
  static T* Get() {
    if (!instance_) {
      T* created = new T();
      created->AddRef();
      instance_ = created;
      Util::Misc::AddToDeadQueue(kTrovaryDeadQueueId, &DropGetterReference, nullptr);
    }
    return instance_;
  }
  // Whether the getter still holds the object (tests, shutdown checks).
  static bool Exists() { return instance_ != nullptr; }

 private:
  static void DropGetterReference(void*) {
    T* p = instance_;
    instance_ = nullptr;
    if (p) p->Release();
  }

  static inline T* instance_ = nullptr;
};
