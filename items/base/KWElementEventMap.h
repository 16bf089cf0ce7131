// Element event maps: a member of a UI object that routes events of framework elements to the
// object's member functions. The map advises its own sink with each element, finds the handler
// by (element, event id) and calls it on the owner; it forgets an element the moment the
// element reports its destruction, and unadvises everything when it goes.
//
// Keys hold the element's whole identity pointer next to the event id, so two elements can never
// share a key on 64-bit pointers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/pw/IPWElement.h"
#include "items/base/KWElementEventDelegates.h"

// The text key of table C: the element's pointer and the event id in hexadecimal.
std::string MakeHexKey(const void* element, DWORD eventId);

class CKWElementEventMapBase {
 public:
  using FullHandler = std::function<HRESULT(DWORD, IPWElement*, PWEventArgs*)>;
  using ParamHandler = std::function<HRESULT(PWEventArgs*)>;

  explicit CKWElementEventMapBase(void* owner);
  virtual ~CKWElementEventMapBase();
  CKWElementEventMapBase(const CKWElementEventMapBase&) = delete;
  CKWElementEventMapBase& operator=(const CKWElementEventMapBase&) = delete;

  // Ends one subscription; the element stays known.
  BOOL Unadvise(IPWElement* element, DWORD eventId);
  void UnadviseAll();
  // Forgets an element: its sinks go and no table names it any more.
  HRESULT DetachElement(IPWElement* element);
  HRESULT OnElementGone(IPWElement* element);
  HRESULT DispatchByElement(DWORD eventId, IPWElement* sender, PWEventArgs* param);
  HRESULT DispatchByKey(DWORD eventId, IPWElement* sender, PWEventArgs* param);

  size_t ElementCount() const { return elements_.size(); }
  size_t HandlerCount() const { return tableA_.size() + tableB_.size() + tableC_.size(); }

 protected:
  BOOL AdviseWith(IPWElement* element, DWORD eventId, ParamHandler* b, FullHandler* a, FullHandler* c);
  BOOL AdviseChildWith(IPWElement* parent, const char16_t* name, DWORD eventId, ParamHandler* b,
                       FullHandler* a, FullHandler* c);

 private:
  using Key = std::pair<IPWElement*, DWORD>;
  struct KeyedHandler {
    IPWElement* element;
    FullHandler handler;
  };
  HRESULT OnSinkEvent(DWORD eventId, IPWElement* sender, PWEventArgs* param);
  static CKWComPtr<IPWElement> Identity(IUnknown* element);
  void EraseEntriesOf(IPWElement* element);

  void* owner_;
  CKWComPtr<CKWElementEventSinkDelegate<CKWElementEventMapBase>> sink_;
  CKWComPtr<CKWDestroyDelegate<CKWElementEventMapBase>> gone_;
  std::map<Key, FullHandler> tableA_;
  std::map<Key, ParamHandler> tableB_;
  std::map<std::string, KeyedHandler> tableC_;
  std::vector<CKWComPtr<IPWElement>> elements_;
};

template <class Owner>
class CKWElementEventMap : public CKWElementEventMapBase {
 public:
  using ParamMethod = HRESULT (Owner::*)(PWEventArgs*);
  using FullMethod = HRESULT (Owner::*)(DWORD, IPWElement*, PWEventArgs*);

  explicit CKWElementEventMap(Owner* owner) : CKWElementEventMapBase(owner), owner_(owner) {}

  // A handler of the event parameter (table B); replaces an earlier one of the pair.
  BOOL Advise(IPWElement* element, DWORD eventId, ParamMethod method) {
    ParamHandler h = Bind(method);
    return AdviseWith(element, eventId, &h, nullptr, nullptr);
  }
  // A handler of (event id, sender, parameter) (table A).
  BOOL Advise(IPWElement* element, DWORD eventId, FullMethod method) {
    FullHandler h = Bind(method);
    return AdviseWith(element, eventId, nullptr, &h, nullptr);
  }
  // A handler found by the text key (table C).
  BOOL AdviseByKey(IPWElement* element, DWORD eventId, FullMethod method) {
    FullHandler h = Bind(method);
    return AdviseWith(element, eventId, nullptr, nullptr, &h);
  }
  BOOL AdviseChild(IPWElement* parent, const char16_t* name, DWORD eventId, ParamMethod method) {
    ParamHandler h = Bind(method);
    return AdviseChildWith(parent, name, eventId, &h, nullptr, nullptr);
  }
  BOOL AdviseChild(IPWElement* parent, const char16_t* name, DWORD eventId, FullMethod method) {
    FullHandler h = Bind(method);
    return AdviseChildWith(parent, name, eventId, nullptr, &h, nullptr);
  }

 private:
  ParamHandler Bind(ParamMethod m) {
    Owner* o = owner_;
    return [o, m](PWEventArgs* p) { return (o->*m)(p); };
  }
  FullHandler Bind(FullMethod m) {
    Owner* o = owner_;
    return [o, m](DWORD id, IPWElement* s, PWEventArgs* p) { return (o->*m)(id, s, p); };
  }
  Owner* owner_;
};

// The same map for owners whose handlers need no adjustment of the object pointer; member
// pointers carry that adjustment here, so one template serves both.
template <class Owner>
using CKWElementEventMap2 = CKWElementEventMap<Owner>;

// Subscriptions through an element's event source: one sink gets every message of the element
// (and of its children, as their owner), and the handler is chosen by (element id, message id).
class CKWElementEventMapExBase {
 public:
  using Handler1 = std::function<HRESULT(PWEventArgs*, DWORD, DWORD, DWORD)>;
  using Handler2 = std::function<HRESULT(DWORD, PWEventArgs*, DWORD, DWORD, DWORD)>;

  explicit CKWElementEventMapExBase(void* owner);
  virtual ~CKWElementEventMapExBase();
  CKWElementEventMapExBase(const CKWElementEventMapExBase&) = delete;
  CKWElementEventMapExBase& operator=(const CKWElementEventMapExBase&) = delete;

  HRESULT Attach(IPWElement* element);
  void DetachAll();
  HRESULT OnElementGone(IPWElement* element);
  // The handler's result; 0 when none matches, E_FAIL without owner.
  HRESULT Dispatch(DWORD elementId, PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3);

  size_t ElementCount() const { return elements_.size(); }

 protected:
  void Store1(DWORD elementId, DWORD messageId, Handler1 h) { table1_[{elementId, messageId}] = std::move(h); }
  void Store2(DWORD elementId, DWORD messageId, Handler2 h) { table2_[{elementId, messageId}] = std::move(h); }

 private:
  void* owner_;
  CKWComPtr<CKWMessageSinkDelegate<CKWElementEventMapExBase>> sink_;
  CKWComPtr<CKWDestroyDelegate<CKWElementEventMapExBase>> gone_;
  std::map<std::pair<DWORD, DWORD>, Handler1> table1_;
  std::map<std::pair<DWORD, DWORD>, Handler2> table2_;
  std::vector<CKWComPtr<IPWElement>> elements_;
};

template <class Owner>
class CKWElementEventMapEx : public CKWElementEventMapExBase {
 public:
  explicit CKWElementEventMapEx(Owner* owner) : CKWElementEventMapExBase(owner), owner_(owner) {}
  BOOL AddHandler(DWORD elementId, DWORD messageId, HRESULT (Owner::*m)(PWEventArgs*, DWORD, DWORD, DWORD)) {
    Owner* o = owner_;
    Store1(elementId, messageId, [o, m](PWEventArgs* msg, DWORD a, DWORD b, DWORD c) { return (o->*m)(msg, a, b, c); });
    return TRUE;
  }
  BOOL AddHandler2(DWORD elementId, DWORD messageId,
                   HRESULT (Owner::*m)(DWORD, PWEventArgs*, DWORD, DWORD, DWORD)) {
    Owner* o = owner_;
    Store2(elementId, messageId,
           [o, m](DWORD e, PWEventArgs* msg, DWORD a, DWORD b, DWORD c) { return (o->*m)(e, msg, a, b, c); });
    return TRUE;
  }

 private:
  Owner* owner_;
};
