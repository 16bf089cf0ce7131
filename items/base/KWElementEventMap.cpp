/*
 * Routes framework element events to handlers kept in tables. In the first map an event enters
 * through the shared sink, tries the tables keyed by pointer and event id, then the table keyed by
 * text. The Ex map instead takes every message of an attached element and picks one handler by
 * element id and message id. Both hold references to their elements and listen for their
 * destruction, and their destructors unsubscribe before the delegates are released.
 */
#include "items/base/KWElementEventMap.h"

#include <algorithm>
#include <cstdio>

// Fixed widths keep the keys uniform: an element at 0x1000 with event 5 gives
// "0000000000001000:00000005". That is 25 characters plus the terminator, well within the buffer.
std::string MakeHexKey(const void* element, DWORD eventId) {
  char text[48];
  std::snprintf(text, sizeof(text), "%016llx:%08x",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(element)), eventId);
  return text;
}

// If either delegate cannot be created its pointer stays null, and AdviseWith then refuses every
// subscription.
CKWElementEventMapBase::CKWElementEventMapBase(void* owner) : owner_(owner) {
  if (SUCCEEDED(KWCreateDelegate(sink_, this))) ConnectHandler(sink_, &CKWElementEventMapBase::OnSinkEvent);
  if (SUCCEEDED(KWCreateDelegate(gone_, this))) ConnectHandler(gone_, &CKWElementEventMapBase::OnElementGone);
}

CKWElementEventMapBase::~CKWElementEventMapBase() {
  // Has to come before the delegates are released, since the elements are told which sink and
  // listener to remove.
  UnadviseAll();
  ReleaseDelegate(sink_);
  ReleaseDelegate(gone_);
}

// Registration, removal and dispatch all obtain their pointer here, so table keys compare pointers
// got in the same way. A null element gives a null result.
CKWComPtr<IPWElement> CKWElementEventMapBase::Identity(IUnknown* element) {
  CKWComPtr<IPWElement> id;
  if (element) element->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&id));
  return id;
}

// Nothing is stored unless the element accepts the sink, so a FALSE result leaves the tables as
// they were. The callers pass one non-null handler, which selects the table; advising the same
// pair again in that table replaces the handler.
BOOL CKWElementEventMapBase::AdviseWith(IPWElement* element, DWORD eventId, ParamHandler* b,
                                        FullHandler* a, FullHandler* c) {
  CKWComPtr<IPWElement> id = Identity(element);
  if (!id || !sink_ || !gone_) return FALSE;
  CKWComPtr<IPWElementEvents> events = id.As<IPWElementEvents>();
  if (!events) return FALSE;
  if (FAILED(events->AdviseEvent(eventId, sink_))) return FALSE;
  id->AddDestroyListener(gone_);
  Key key{id.get(), eventId};
  if (b) tableB_[key] = *b;
  if (a) tableA_[key] = *a;
  if (c) tableC_[MakeHexKey(id.get(), eventId)] = KeyedHandler{id.get(), *c};
  // One entry per element is enough, however many events it has. This reference also keeps the raw
  // pointers in the table keys valid.
  if (std::none_of(elements_.begin(), elements_.end(), [&](const auto& e) { return e.get() == id.get(); }))
    elements_.push_back(id);
  return TRUE;
}

BOOL CKWElementEventMapBase::AdviseChildWith(IPWElement* parent, const char16_t* name, DWORD eventId,
                                             ParamHandler* b, FullHandler* a, FullHandler* c) {
  if (!parent || !name) return FALSE;
  CKWComPtr<IPWFrame> frame = CKWComPtr<IPWElement>(parent).As<IPWFrame>();
  CKWComPtr<IPWElement> child;
  if (!frame || FAILED(frame->FindChild(name, &child)) || !child) return FALSE;
  return AdviseWith(child, eventId, b, a, c);
}

// When the element refuses, the handlers stay in the tables, so they still match the live
// subscription.
BOOL CKWElementEventMapBase::Unadvise(IPWElement* element, DWORD eventId) {
  CKWComPtr<IPWElement> id = Identity(element);
  if (!id) return FALSE;
  CKWComPtr<IPWElementEvents> events = id.As<IPWElementEvents>();
  if (!events || FAILED(events->UnadviseEvent(eventId, sink_))) return FALSE;
  Key key{id.get(), eventId};
  tableA_.erase(key);
  tableB_.erase(key);
  tableC_.erase(MakeHexKey(id.get(), eventId));
  return TRUE;
}

void CKWElementEventMapBase::UnadviseAll() {
  std::vector<CKWComPtr<IPWElement>> elements;
  // Emptying the member first means that a call coming back into the map during the loop finds no
  // elements to process again.
  elements.swap(elements_);
  for (auto& e : elements) {
    CKWComPtr<IPWElementEvents> events = e.As<IPWElementEvents>();
    if (!events) continue;
    e->RemoveDestroyListener(gone_);
    events->UnadviseAllEvents(sink_);
  }
  tableA_.clear();
  tableB_.clear();
  tableC_.clear();
}

// Table C has text keys, so its entries carry the element pointer separately for this comparison.
void CKWElementEventMapBase::EraseEntriesOf(IPWElement* element) {
  std::erase_if(tableA_, [&](const auto& e) { return e.first.first == element; });
  std::erase_if(tableB_, [&](const auto& e) { return e.first.first == element; });
  std::erase_if(tableC_, [&](const auto& e) { return e.second.element == element; });
}

// An element that is not in the list still gets S_OK, so detaching twice does no harm.
HRESULT CKWElementEventMapBase::DetachElement(IPWElement* element) {
  CKWComPtr<IPWElement> id = Identity(element);
  if (!id) return E_INVALIDARG;
  auto it = std::find_if(elements_.begin(), elements_.end(), [&](const auto& e) { return e.get() == id.get(); });
  if (it != elements_.end()) {
    // This reference keeps the element alive after its list entry is erased, for the two calls
    // below.
    CKWComPtr<IPWElement> gone = *it;
    elements_.erase(it);
    gone->RemoveDestroyListener(gone_);
    if (CKWComPtr<IPWElementEvents> events = gone.As<IPWElementEvents>()) events->UnadviseAllEvents(sink_);
  }
  EraseEntriesOf(id.get());
  return S_OK;
}

HRESULT CKWElementEventMapBase::OnElementGone(IPWElement* element) { return DetachElement(element); }

// Table B goes first and hides a table A handler for the same pair. Handler results are dropped:
// S_OK means the event was processed, even if no handler matched.
HRESULT CKWElementEventMapBase::DispatchByElement(DWORD eventId, IPWElement* sender, PWEventArgs* param) {
  if (!owner_) return E_FAIL;
  CKWComPtr<IPWElement> id = Identity(sender);
  Key key{id.get(), eventId};
  // A copy: the handler may unadvise, or destroy the element, while it runs.
  if (auto b = tableB_.find(key); b != tableB_.end()) {
    ParamHandler h = b->second;
    h(param);
  } else if (auto a = tableA_.find(key); a != tableA_.end()) {
    FullHandler h = a->second;
    h(eventId, sender, param);
  }
  return S_OK;
}

HRESULT CKWElementEventMapBase::DispatchByKey(DWORD eventId, IPWElement* sender, PWEventArgs* param) {
  if (!owner_) return E_FAIL;
  CKWComPtr<IPWElement> id = Identity(sender);
  auto c = tableC_.find(MakeHexKey(id.get(), eventId));
  if (c != tableC_.end()) {
    FullHandler h = c->second.handler;
    h(eventId, sender, param);
  }
  return S_OK;
}

// A table C handler runs in addition to the one from A or B. Its lookup happens after the first
// handler returns, so if that one detached the element, nothing more is called.
HRESULT CKWElementEventMapBase::OnSinkEvent(DWORD eventId, IPWElement* sender, PWEventArgs* param) {
  HRESULT hr = DispatchByElement(eventId, sender, param);
  if (FAILED(hr)) return hr;
  return DispatchByKey(eventId, sender, param);
}

// ---- Ex ----
CKWElementEventMapExBase::CKWElementEventMapExBase(void* owner) : owner_(owner) {
  if (SUCCEEDED(KWCreateDelegate(sink_, this))) ConnectHandler(sink_, &CKWElementEventMapExBase::Dispatch);
  if (SUCCEEDED(KWCreateDelegate(gone_, this))) ConnectHandler(gone_, &CKWElementEventMapExBase::OnElementGone);
}

CKWElementEventMapExBase::~CKWElementEventMapExBase() {
  DetachAll();
  ReleaseDelegate(sink_);
  ReleaseDelegate(gone_);
}

// An element without an event source is turned down before anything is registered.
HRESULT CKWElementEventMapExBase::Attach(IPWElement* element) {
  if (!element || !sink_ || !gone_) return E_FAIL;
  CKWComPtr<IPWEventSource> source = CKWComPtr<IPWElement>(element).As<IPWEventSource>();
  if (!source) return E_FAIL;
  element->AddDestroyListener(gone_);
  elements_.emplace_back(element);
  return source->AdviseMessageSink(sink_);
}

void CKWElementEventMapExBase::DetachAll() {
  std::vector<CKWComPtr<IPWElement>> elements;
  elements.swap(elements_);
  for (auto& e : elements) {
    e->RemoveDestroyListener(gone_);
    if (CKWComPtr<IPWEventSource> source = e.As<IPWEventSource>()) source->UnadviseMessageSink(sink_);
  }
}

HRESULT CKWElementEventMapExBase::OnElementGone(IPWElement* /*element*/) {
  DetachAll();
  return S_OK;
}

// Returns the chosen handler's own result, unlike the first map. A table 1 match ends the search,
// so a table 2 handler with the same pair is not called; table 2 handlers also receive the element
// id.
HRESULT CKWElementEventMapExBase::Dispatch(DWORD elementId, PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3) {
  if (!owner_) return E_FAIL;
  if (!message) return 0;
  std::pair<DWORD, DWORD> key{elementId, message->id};
  if (auto h1 = table1_.find(key); h1 != table1_.end()) {
    // Copied so that the callable outlives its table entry should the handler replace it while
    // running.
    Handler1 h = h1->second;
    return h(message, p1, p2, p3);
  }
  if (auto h2 = table2_.find(key); h2 != table2_.end()) {
    Handler2 h = h2->second;
    return h(elementId, message, p1, p2, p3);
  }
  return 0;
}
