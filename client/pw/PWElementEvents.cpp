// The element core's events: the hook, the default action, the owner chain and the sinks.
#include <algorithm>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWPopupList.h"

namespace {
// Counts nested FireOwnerEvent calls, each of which climbs one owner, so an event passes at most
// 64 owners.
constexpr int kMaxOwnerChain = 64;
}  // namespace

// ---- events ----
void CPWElement::DeliverToSinks(IPWElement* sender, PWEventArgs* args, bool own) {
  // Sinks advised for one id hear only what this element raised itself; message sinks also hear
  // events passed up from elements it owns.
  if (own) {
    // Copied before the first call, because a sink may advise or unadvise while it runs, which
    // would invalidate an iterator into eventSinks_.
    std::vector<CKWComPtr<IPWElementEventSink>> sinks;
    for (auto& s : eventSinks_)
      if (s.first == args->id) sinks.push_back(s.second);
    for (auto& s : sinks) s->OnElementEvent(args->id, sender, args);
  }
  std::vector<CKWComPtr<IPWMessageSink>> sinks = messageSinks_;
  DWORD senderId = 0;
  if (sender) sender->GetElementId(&senderId);
  for (auto& s : sinks) s->OnMessage(senderId, args, 0, 0, 0);
}

// Ownership is told by comparing the sender with the outermost element, so a caller must pass that
// one, as RaiseEvent and RaiseSimple do.
HRESULT CPWElement::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (!args) return E_POINTER;
  CKWComPtr<IPWElement> me = OuterElement();
  DeliverToSinks(sender, args, sender == me.get());
  return S_OK;
}

// Runs hook and sinks, default action, panel clicks, then owners. A handler that sets
// args->handled stops the later stages; the result is S_OK either way, so the caller reads the
// flag.
HRESULT CPWElement::RaiseEvent(PWEventArgs* args) {
  if (!args) return E_POINTER;
  if (destroyed_) return E_FAIL;
  // Held to the end because a handler may release or destroy the element; destroyed_ is read again
  // between stages for the same reason.
  CKWComPtr<IUnknown> keep = Outer();
  CKWComPtr<IPWElement> me = OuterElement();
  // A press anywhere first hides the pop-up lists it misses.
  if (args->id == kPWEventMouseDown) PWPressOutsidePopups(this, args->pt);
  PrepareEvent(args);
  OuterFrame()->OnEvent(me, args);
  if (!args->handled && !destroyed_) {
    DefaultAction(args);
    if (args->id == kPWEventClick && !destroyed_) RaiseClickOnPanels(args->pt);
  }
  if (!args->handled && !destroyed_) {
    CKWComPtr<IPWEventOwner> owner;
    keep->QueryInterface(KW_IID(IPWEventOwner), reinterpret_cast<void**>(&owner));
    BOOL handled = FALSE;
    if (owner) owner->FireOwnerEvent(args->id, me, args, args->data, &handled);
  }
  return S_OK;
}

// After the element's own answer to the click, innermost panel first (the element itself included),
// each panel gets the mouse message of a left click at the point in its own coordinates.
void CPWElement::RaiseClickOnPanels(PWPoint pt) {
  // Gathered with references before any panel is told, since a handler may rearrange the tree.
  std::vector<std::pair<CKWComPtr<IPWFrame>, PWPoint>> panels;
  for (CPWElement* p = this; p; p = p->parent_) {
    // The point is still in p's coordinates here and moves to the parent's below: (5, 5) in an
    // element at (10, 20) becomes (15, 25) in its parent.
    if (p->kind_ == kPWKindPanel) panels.emplace_back(p->OuterFrame(), pt);
    pt.x += p->rect_.left;
    pt.y += p->rect_.top;
  }
  for (auto& [panel, at] : panels) {
    PWEventArgs message;
    message.id = kPWMsgLeftClick;
    message.pt = at;
    panel->RaiseEvent(&message);
  }
}

// Reaches the hook and the sinks only: neither the default action nor the owners see it.
HRESULT CPWElement::RaiseSimple(DWORD id, DWORD param) {
  if (destroyed_) return S_FALSE;
  PWEventArgs args;
  args.id = id;
  args.param = param;
  CKWComPtr<IUnknown> keep = Outer();
  CKWComPtr<IPWElement> me = OuterElement();
  return OuterFrame()->OnEvent(me, &args);
}

HRESULT CPWElement::FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                                   BOOL* handled) {
  // Stands in when the caller has no arguments; owners further up get this same object, so one
  // handled flag serves the whole chain.
  PWEventArgs local;
  if (!args) {
    local.id = id;
    local.data = data;
    args = &local;
  }
  CKWComPtr<IPWElement> from(sender ? sender : OuterElement().get());
  // A top window's owner is its owner window.
  CPWElement* ownerCore = parent_ ? parent_ : TopOwner();
  // Owner windows may own each other in a ring; the walk stops after as many steps as any real
  // chain of owners could need.
  static int depth = 0;
  // The walk ends with S_FALSE at an element without an owner, at one that owns itself, or at the
  // depth limit.
  if (!ownerCore || ownerCore == this || depth >= kMaxOwnerChain) {
    if (handled) *handled = args->handled;
    return S_FALSE;
  }
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } guard;
  CKWComPtr<IUnknown> owner = ownerCore->Outer();
  CKWComPtr<IPWFrame> ownerFrame = ownerCore->OuterFrame();
  ownerFrame->OnEvent(from, args);
  if (!args->handled) {
    CKWComPtr<IPWEventOwner> next;
    owner->QueryInterface(KW_IID(IPWEventOwner), reinterpret_cast<void**>(&next));
    // Not read afterwards: the answer travels in args->handled, which the whole chain shares.
    BOOL h = FALSE;
    if (next) next->FireOwnerEvent(id, from, args, data, &h);
  }
  if (handled) *handled = args->handled;
  return S_OK;
}

HRESULT CPWElement::AdviseMessageSink(IPWMessageSink* sink) {
  if (!sink) return E_INVALIDARG;
  if (destroyed_) return E_FAIL;
  for (auto& s : messageSinks_)
    if (s.get() == sink) return S_FALSE;
  messageSinks_.emplace_back(sink);
  return S_OK;
}
HRESULT CPWElement::UnadviseMessageSink(IPWMessageSink* sink) {
  auto it = std::find_if(messageSinks_.begin(), messageSinks_.end(),
                         [&](const CKWComPtr<IPWMessageSink>& s) { return s.get() == sink; });
  if (it == messageSinks_.end()) return S_FALSE;
  messageSinks_.erase(it);
  return S_OK;
}
// The key is the pair of id and sink, so one sink may listen to several ids, each ended by its own
// UnadviseEvent or all at once by UnadviseAllEvents.
HRESULT CPWElement::AdviseEvent(DWORD id, IPWElementEventSink* sink) {
  if (!sink) return E_INVALIDARG;
  if (destroyed_) return E_FAIL;
  for (auto& s : eventSinks_)
    if (s.first == id && s.second.get() == sink) return S_FALSE;
  eventSinks_.emplace_back(id, CKWComPtr<IPWElementEventSink>(sink));
  return S_OK;
}
HRESULT CPWElement::UnadviseEvent(DWORD id, IPWElementEventSink* sink) {
  auto it = std::find_if(eventSinks_.begin(), eventSinks_.end(),
                         [&](const auto& s) { return s.first == id && s.second.get() == sink; });
  if (it == eventSinks_.end()) return S_FALSE;
  eventSinks_.erase(it);
  return S_OK;
}
HRESULT CPWElement::UnadviseAllEvents(IPWElementEventSink* sink) {
  std::erase_if(eventSinks_, [&](const auto& s) { return s.second.get() == sink; });
  return S_OK;
}

