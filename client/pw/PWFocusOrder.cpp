/*
 * Works out the keyboard order by walking the element tree depth first, parents before children,
 * and moves the focus to the neighbour of a given element, wrapping at the ends. The order is
 * rebuilt for every move. Per-element settings sit in one map keyed by raw pointer, so an
 * element's entry must be forgotten before its address can be reused.
 */
#include "client/pw/PWFocusOrder.h"

#include <algorithm>
#include <map>
#include <vector>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWFramework.h"

namespace {

// An element without an entry behaves like these defaults. `passedBy` takes out the element alone;
// its children can still be stops.
struct Group {
  bool on = false;
  CKWComPtr<IPWFocusOrder> order;
  bool passedBy = false;
};

std::map<CPWElement*, Group>& Groups() {
  static std::map<CPWElement*, Group> groups;
  return groups;
}

bool IsStop(CPWElement* e) {
  auto group = Groups().find(e);
  if (group != Groups().end() && group->second.passedBy) return false;
  const DWORD kind = e->Kind();
  if (kind != kPWKindEdit && kind != kPWKindRichEdit && kind != kPWKindButton && kind != kPWKindComboBox) return false;
  BOOL visible = FALSE, enabled = FALSE;
  e->IsVisible(&visible);
  e->IsEnabled(&enabled);
  return visible && enabled && !e->Destroyed();
}

// The elements a tab group's callback names, in its order (those that are stops).
std::vector<CPWElement*> Answers(CPWElement* frame, IPWFocusOrder* order) {
  std::vector<CPWElement*> answers;
  CKWComPtr<IPWFrame> outer = frame->OuterFrame();
  // The first pass asks for the first focus, the second for the next, so at most two elements lead
  // a group.
  for (int which = 0; which < 2; ++which) {
    CKWComPtr<IPWElement> element;
    const HRESULT hr = which == 0 ? order->GetFirstFocus(outer, 0, &element) : order->GetNextFocus(outer, 0, &element);
    CPWElement* core = SUCCEEDED(hr) && element ? CPWElement::FromElement(element) : nullptr;
    if (core && IsStop(core)) answers.push_back(core);
  }
  return answers;
}

void Collect(CPWElement* e, std::vector<CPWElement*>* stops) {
  // A hidden or destroyed element takes its whole subtree out of the order.
  if (e->Destroyed() || e->HiddenSelf()) return;
  // Kept as an index because the recursion below may reallocate the vector.
  const size_t start = stops->size();
  if (IsStop(e)) stops->push_back(e);
  for (size_t i = 0; i < e->ChildCount(); ++i) Collect(e->ChildCore(i), stops);
  auto group = Groups().find(e);
  if (group == Groups().end() || !group->second.on || !group->second.order) return;
  // The group's answers lead its frame's stops; an answer outside the frame is not its to give.
  CKWComPtr<IPWFocusOrder> order = group->second.order;
  const std::vector<CPWElement*> answers = Answers(e, order);
  const auto first = stops->begin() + static_cast<std::ptrdiff_t>(start);
  std::vector<CPWElement*> leading;
  for (CPWElement* answer : answers)
    if (std::find(first, stops->end(), answer) != stops->end()) leading.push_back(answer);
  // Stops A, B, C, D with answers C, B become C, B, A, D; the rest keep their order.
  stops->erase(std::remove_if(first, stops->end(),
                              [&](CPWElement* s) {
                                return std::find(leading.begin(), leading.end(), s) != leading.end();
                              }),
               stops->end());
  stops->insert(stops->begin() + static_cast<std::ptrdiff_t>(start), leading.begin(), leading.end());
}

}  // namespace

bool PWMoveFocus(CPWElement* from, bool forward) {
  if (!from) return false;
  CPWElement* root = from->WindowCore();
  if (!root) {
    root = from;
    while (root->ParentCore()) root = root->ParentCore();
  }
  std::vector<CPWElement*> stops;
  Collect(root, &stops);
  if (stops.empty()) return false;
  auto at = std::find(stops.begin(), stops.end(), from);
  size_t next = 0;
  if (at == stops.end()) {
    // Starting from something that is not a stop, forward enters at the first and backward at the
    // last.
    next = forward ? 0 : stops.size() - 1;
  } else {
    const size_t i = static_cast<size_t>(at - stops.begin());
    // Adding the size before subtracting keeps the unsigned index from wrapping: of three stops,
    // back from 0 gives 2.
    next = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
  }
  return SUCCEEDED(stops[next]->OuterFrame()->SetFocus());
}

// Harmless for an element that has no entry.
void PWForgetFocusOrder(CPWElement* element) { Groups().erase(element); }

namespace Util {
namespace PW {

// The flag and the callback are set separately, in either order, and a group reorders its stops
// only once it has both.
HRESULT SetTabGroup(IPWElement* frame, BOOL group) {
  CPWElement* core = CPWElement::FromElement(frame);
  if (!core) return E_INVALIDARG;
  Groups()[core].on = group != FALSE;
  return S_OK;
}

HRESULT SetFocusOrder(IPWElement* frame, IPWFocusOrder* order) {
  CPWElement* core = CPWElement::FromElement(frame);
  if (!core) return E_INVALIDARG;
  Groups()[core].order = order;
  return S_OK;
}

HRESULT SetTabStop(IPWElement* element, BOOL stop) {
  CPWElement* core = CPWElement::FromElement(element);
  if (!core) return E_INVALIDARG;
  // Stored inverted, so that an untouched entry remains a stop.
  Groups()[core].passedBy = stop == FALSE;
  return S_OK;
}

}  // namespace PW
}  // namespace Util
