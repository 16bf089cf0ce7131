// The module context: it owns the module's singletons and the services that a higher folder
// hands down to the folders below it, so that no folder keeps a singleton of its own in a global
// and no lower folder calls up through a function pointer. It is made with the first singleton
// or service the module asks for (when the module starts) and queued then on the client's dead
// queue; running the queue destroys the singletons, newest first, forgets the services and the
// context itself, and a later call makes a fresh one. The managers of the window, the editor
// and the tips are born here as singletons too.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "client/com/KWTypes.h"

// The dead-queue id of the module's context.
inline constexpr DWORD kTrovaryDeadQueueId = 102;

class CKWModuleContext {
 public:
  // The live context, made on first use.
  static CKWModuleContext& Get();
  // Whether a context is alive.
  static bool Exists();

  // The singleton of type T, made on first use by T's default constructor and destroyed by
  // delete when the context is emptied (a class with a private constructor befriends
  // CKWModuleContext). What T makes in its constructor is destroyed after it. T is made outside
  // the context's lock; another thread asking for T meanwhile waits for it, one asking for
  // anything else does not.
  template <class T>
  static T& Singleton() {
    return *static_cast<T*>(Get().Make(
        KeyOf<T>(), []() -> void* { return new T(); }, [](void* p) { delete static_cast<T*>(p); }));
  }
  // The singleton when it is made, else null; never makes a context.
  template <class T>
  static T* Find() {
    return static_cast<T*>(FindPart(KeyOf<T>()));
  }
  // Destroys the singleton now, when it is made.
  template <class T>
  static void Drop() {
    DropPart(KeyOf<T>());
  }

  // The implementation of interface I handed down by a higher folder, or null; never makes a
  // context.
  template <class I>
  static I* Service() {
    return static_cast<I*>(FindService(KeyOf<I>()));
  }
  // Hands down an implementation of I (not owned: its owner withdraws it before it goes).
  template <class I>
  static void Provide(I* impl) {
    Get().SetService(KeyOf<I>(), impl);
  }
  // Withdraws impl when it is still the one handed down; never makes a context.
  template <class I>
  static void Withdraw(I* impl) {
    WithdrawService(KeyOf<I>(), impl);
  }

  // Destroys every singleton, newest first, and forgets the services; one that another thread
  // is making goes too, once it is made.
  void Empty();

 private:
  using Key = const void*;
  struct Part {
    Key key;
    void* object;
    void (*destroy)(void*);
  };

  CKWModuleContext() = default;
  ~CKWModuleContext() = default;
  CKWModuleContext(const CKWModuleContext&) = delete;
  CKWModuleContext& operator=(const CKWModuleContext&) = delete;

  // One address per type, the key of its singleton or service.
  template <class T>
  static Key KeyOf() {
    static const char key = 0;
    return &key;
  }

  void* Make(Key key, void* (*make)(), void (*destroy)(void*));
  void SetService(Key key, void* impl);
  static void* FindPart(Key key);
  static void DropPart(Key key);
  static void* FindService(Key key);
  static void WithdrawService(Key key, void* impl);
  static void EmptyFromDeadQueue(void*);

  // Held only over the lists, never while a singleton is made or destroyed.
  mutable std::mutex mutex_;
  // The types being made now and the thread making each: another thread asking for one waits
  // for made_, so each is made once.
  std::condition_variable made_;
  std::vector<std::pair<Key, std::thread::id>> making_;
  std::vector<Part> parts_;
  std::vector<std::pair<Key, void*>> services_;
};
