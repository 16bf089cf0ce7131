// IUnknown, the counted smart pointer and the object template every COM-style class uses.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "client/com/KWGuid.h"
#include "client/com/KWTypes.h"

struct IUnknown {
  KW_DECLARE_IID("00000000-0000-0000-C000-000000000046");
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  KW_DECLARE_IID("00000001-0000-0000-C000-000000000046");
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Counted interface reference. `&p` releases what it holds and hands out the slot for an
// out-parameter, as callers of QueryInterface-style functions expect.
template <class T>
class CKWComPtr {
 public:
  CKWComPtr() = default;
  CKWComPtr(std::nullptr_t) {}
  CKWComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  CKWComPtr(const CKWComPtr& o) : CKWComPtr(o.p_) {}
  CKWComPtr(CKWComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~CKWComPtr() { Release(); }

  CKWComPtr& operator=(T* p) {
    if (p) p->AddRef();
    Release();
    p_ = p;
    return *this;
  }
  CKWComPtr& operator=(const CKWComPtr& o) { return *this = o.p_; }
  CKWComPtr& operator=(CKWComPtr&& o) noexcept {
    if (this != std::addressof(o)) {
      Release();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  CKWComPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }

  T* get() const { return p_; }
  operator T*() const { return p_; }
  T* operator->() const { return p_; }
  T** operator&() {
    Release();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }

  void Release() {
    T* p = p_;
    p_ = nullptr;
    if (p) p->Release();
  }
  // Takes over a reference the caller already owns.
  void Attach(T* p) {
    Release();
    p_ = p;
  }
  T* Detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  template <class U>
  HRESULT QueryInterface(U** out) const {
    if (!out) return E_POINTER;
    if (!p_) return E_POINTER;
    return p_->QueryInterface(KW_IID(U), reinterpret_cast<void**>(out));
  }
  template <class U>
  CKWComPtr<U> As() const {
    CKWComPtr<U> r;
    if (p_) p_->QueryInterface(KW_IID(U), reinterpret_cast<void**>(&r));
    return r;
  }

 private:
  T* p_ = nullptr;
};

// Whether two interface pointers stand for one object (their IUnknown is the same); false when
// either is null.
inline bool KWIsSameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  if (a == b) return true;
  CKWComPtr<IUnknown> ia, ib;
  a->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&ia));
  b->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&ib));
  return ia && ia.get() == ib.get();
}

// Live-object counters. Every object made with CKWObject counts in one of them, so that a test
// can see that nothing leaked and DllCanUnloadNow can see that nothing is still in use.
struct KWObjectCounter {
  std::atomic<long> live{0};
  std::atomic<long> locks{0};
};
// The client's own objects (trees, arrays, buffers, tasks of the client).
KWObjectCounter& KWClientObjects();

struct KWClientCounterTag {
  static KWObjectCounter& Counter() { return KWClientObjects(); }
};

// Interface map: a class lists what QueryInterface answers.
//   KW_BEGIN_INTERFACE_MAP()
//     KW_INTERFACE_ENTRY(IFoo)
//     KW_INTERFACE_ENTRY(IBar)
//   KW_END_INTERFACE_MAP()
// The first entry also answers IUnknown.
#define KW_BEGIN_INTERFACE_MAP()                                                  \
 public:                                                                          \
  HRESULT InternalQueryInterface(REFIID riid_, void** ppv_) {                     \
    if (!ppv_) return E_POINTER;                                                  \
    *ppv_ = nullptr;                                                              \
    bool first_ = true;                                                           \
    (void)first_;

#define KW_INTERFACE_ENTRY(I)                                                     \
  if (riid_ == KW_IID(I) || (first_ && riid_ == KW_IID(IUnknown))) {              \
    *ppv_ = static_cast<I*>(this);                                                \
    static_cast<I*>(this)->AddRef();                                              \
    return S_OK;                                                                  \
  }                                                                               \
  first_ = false;

// An entry answered by another object (an inner object, or a member delegate).
#define KW_INTERFACE_ENTRY_FUNC(I, expr)                                          \
  if (riid_ == KW_IID(I)) return (expr);

#define KW_END_INTERFACE_MAP()                                                    \
  return E_NOINTERFACE;                                                           \
  }

// Base for implementation classes: gives them a virtual destructor so CKWObject can override it.
class CKWObjectRoot {
 public:
  virtual ~CKWObjectRoot() = default;
};

// The most derived class of every COM-style object: reference count (atomic), delete at 0,
// and the live count of its counter. T supplies InternalQueryInterface through the map above.
template <class T, class CounterTag = KWClientCounterTag>
class CKWObject final : public T {
 public:
  template <class... Args>
  explicit CKWObject(Args&&... args) : T(std::forward<Args>(args)...) {
    CounterTag::Counter().live.fetch_add(1, std::memory_order_relaxed);
  }
  ~CKWObject() { CounterTag::Counter().live.fetch_sub(1, std::memory_order_relaxed); }

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return this->InternalQueryInterface(riid, ppv); }
  ULONG AddRef() override { return static_cast<ULONG>(ref_.fetch_add(1, std::memory_order_relaxed) + 1); }
  ULONG Release() override {
    long n = ref_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) {
      // A class that must die on a thread of its choosing takes over its deletion.
      if constexpr (requires(T& t, CKWObjectRoot* self) { t.KWFinalRelease(self); })
        this->KWFinalRelease(this);
      else
        delete this;
    }
    return static_cast<ULONG>(n);
  }

  // A new object with a count of 1, handed to the caller.
  template <class... Args>
  static HRESULT Create(CKWObject** out, Args&&... args) {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) CKWObject(std::forward<Args>(args)...);
    if (!*out) return E_OUTOFMEMORY;
    (*out)->ref_.store(1, std::memory_order_relaxed);
    return S_OK;
  }
  // A new object queried for `riid`; the object is gone again when the query fails.
  template <class... Args>
  static HRESULT CreateInstance(REFIID riid, void** ppv, Args&&... args) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    CKWObject* p = nullptr;
    HRESULT hr = Create(&p, std::forward<Args>(args)...);
    if (FAILED(hr)) return hr;
    hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
  }

 private:
  std::atomic<long> ref_{0};
};

// Creates a T (through CKWObject) and hands it out as interface I.
template <class T, class I, class CounterTag = KWClientCounterTag, class... Args>
HRESULT KWCreateObject(I** out, Args&&... args) {
  return CKWObject<T, CounterTag>::CreateInstance(KW_IID(I), reinterpret_cast<void**>(out),
                                                  std::forward<Args>(args)...);
}
