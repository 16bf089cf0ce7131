// Process-wide objects of the store kind: reference counted (AddRef, and Release that destroys at
// 0), created on first use by the getter as a singleton of the module context, which keeps one
// reference of its own. That reference is dropped when the client's dead queue empties the
// context at shutdown; a getter called after that creates a new object.
#pragma once

#include "core/base/KWModuleContext.h"

template <class T>
class CKWStoreSingleton {
 public:
  // The object, without a reference for the caller.
  static T* Get() { return CKWModuleContext::Singleton<Reference>().object; }
  // Whether the getter still holds the object (tests, shutdown checks).
  static bool Exists() { return CKWModuleContext::Find<Reference>() != nullptr; }

 private:
  // The context's reference to the object.
  struct Reference {
    Reference() : object(new T()) { object->AddRef(); }
    ~Reference() { object->Release(); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    T* object;
  };
};
