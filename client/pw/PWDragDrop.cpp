/*
 * Runs one drag at a time as a state machine stepped by mouse and key input. BeginDrag lets the
 * source element fill in the data, then DragMouse takes each step: it asks the drop source whether
 * to go on, finds the spot under the mouse and sends it enter, over, leave or drop through Tell.
 * The single Session holds the data, the current spot and the last effect between steps, and End
 * resets it. A separate map from element core to drop target outlives the drags.
 */
#include "client/pw/PWDragDrop.h"

#include <map>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"

namespace {

// Looks at nothing but Escape and the left button, and leaves the cursors to the system.
class CPWDefaultDropSource : public IKWDropSource, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDropSource)
  KW_END_INTERFACE_MAP()
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    if (escapePressed) return kDRAGDROP_S_CANCEL;
    return (keyState & kMK_LBUTTON) ? S_OK : kDRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return kDRAGDROP_S_USEDEFAULTCURSORS; }
};

// Keyed by raw core pointer, so an entry must go before its element's memory does; the destroy
// listener and the element's destructor both see to that.
std::map<CPWElement*, CKWComPtr<IKWDropTarget>>& Targets() {
  static std::map<CPWElement*, CKWComPtr<IKWDropTarget>> targets;
  return targets;
}

// Tells the registry when an element with a drop target goes.
class CPWTargetForgetter : public IPWDestroyListener, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWDestroyListener)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementGone(IPWElement* element) override {
    PWForgetDropTarget(CPWElement::FromElement(element));
    return S_OK;
  }
};

// Where the mouse is: the element under it, and its drop target (or none: the element's events).
struct Spot {
  CKWComPtr<IPWFrame> element;
  CKWComPtr<IKWDropTarget> target;
  PWPoint local{};
  // Both parts count: if the target of the same element changes during a drag, the old target gets
  // a leave and the new one an enter.
  bool operator==(const Spot& o) const { return element.get() == o.element.get() && target.get() == o.target.get(); }
};

// The drag in progress. lastEffect is the answer to the latest enter or over step, while lastDrop
// is the result of the last finished drag and survives End.
struct Session {
  bool active = false;
  PWDragInfo info;
  CKWComPtr<IPWElement> from;
  Spot over;
  DWORD lastEffect = kDROPEFFECT_NONE;
  DWORD lastDrop = kDROPEFFECT_NONE;
};
Session& TheSession() {
  static Session s;
  return s;
}

// The deepest element at a screen point: the windows, newest first, then the top of the source.
Spot SpotAt(PWPoint screenPt) {
  Spot spot;
  std::vector<CKWComPtr<IPWFrame>> roots;
  std::vector<DWORD> handles = Util::PW::GetWindowHandles();
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) {
    CKWComPtr<IPWWindow> w;
    if (SUCCEEDED(Util::PW::FindWindowByHandle(*it, &w))) roots.emplace_back(w.get());
  }
  // The source's own tree comes last, so windows win where they overlap it; it also covers a
  // source that sits in no window.
  if (CPWElement* from = CPWElement::FromElement(TheSession().from)) {
    while (from->ParentCore()) from = from->ParentCore();
    roots.push_back(from->OuterFrame());
  }
  for (auto& root : roots) {
    BOOL visible = FALSE;
    root->IsVisible(&visible);
    PWRect rc{};
    root->GetScreenRect(&rc);
    // A root that is hidden, lies elsewhere or reports no hit lets the point fall through to the
    // next one.
    if (!visible || !rc.Contains(screenPt)) continue;
    CKWComPtr<IPWElement> hit;
    if (FAILED(root->HitTest({screenPt.x - rc.left, screenPt.y - rc.top}, &hit)) || !hit) continue;
    spot.element = hit.As<IPWFrame>();
    PWRect hrc{};
    spot.element->GetScreenRect(&hrc);
    spot.local = {screenPt.x - hrc.left, screenPt.y - hrc.top};
    // The nearest target wins, starting at the hit element itself, while the spot keeps the hit
    // element.
    for (CPWElement* p = CPWElement::FromElement(hit); p; p = p->ParentCore()) {
      auto t = Targets().find(p);
      if (t != Targets().end()) {
        spot.target = t->second;
        break;
      }
    }
    return spot;
  }
  return spot;
}

// Tells the spot one step of the drag; the effect it takes.
DWORD Tell(const Spot& spot, DWORD eventId) {
  Session& s = TheSession();
  PWDragInfo& info = s.info;
  // A target starts from all allowed effects, and its answer is masked on return: if the source
  // allows copy alone and the target answers copy and link, copy is left.
  DWORD effect = info.allowedEffects;
  if (spot.target) {
    const PWPoint p = info.screenPt;
    switch (eventId) {
      case kPWEventDragEnter: spot.target->DragEnter(info.data, info.keyState, p.x, p.y, &effect); break;
      case kPWEventDragOver: spot.target->DragOver(info.keyState, p.x, p.y, &effect); break;
      case kPWEventDrop: spot.target->Drop(info.data, info.keyState, p.x, p.y, &effect); break;
      default: spot.target->DragLeave(); return kDROPEFFECT_NONE;
    }
    return effect & info.allowedEffects;
  }
  if (!spot.element) return kDROPEFFECT_NONE;
  // Elements start from none instead, so one without a handler refuses the drag. Handlers write
  // into the session's own info through args.drag.
  info.effect = kDROPEFFECT_NONE;
  PWEventArgs args;
  args.id = eventId;
  args.pt = spot.local;
  args.key = info.keyState;
  args.drag = &info;
  spot.element->RaiseEvent(&args);
  return info.effect & info.allowedEffects;
}

// Marks the drag as over before it lets go of the references, so code that runs on their release
// finds no drag active.
void End(DWORD effect) {
  Session& s = TheSession();
  s.lastDrop = effect;
  s.active = false;
  s.info = PWDragInfo{};
  s.from = nullptr;
  s.over = Spot{};
  s.lastEffect = kDROPEFFECT_NONE;
}

}  // namespace

void PWForgetDropTarget(void* elementCore) {
  auto it = Targets().find(static_cast<CPWElement*>(elementCore));
  if (it == Targets().end()) return;
  // Keeps the target until the function returns, so its last release runs when the map is
  // consistent again.
  CKWComPtr<IKWDropTarget> gone = it->second;
  Targets().erase(it);
}

namespace Util {
namespace PW {

HRESULT RegisterDragDrop(IPWElement* element, IKWDropTarget* target) {
  CPWElement* core = CPWElement::FromElement(element);
  if (!core || !target) return E_INVALIDARG;
  // Replacing the target of a core already in the map adds no second listener.
  if (!Targets().count(core)) {
    CKWComPtr<IPWDestroyListener> forgetter;
    KWCreateObject<CPWTargetForgetter>(&forgetter);
    core->AddDestroyListener(forgetter);
  }
  Targets()[core] = target;
  return S_OK;
}
HRESULT RevokeDragDrop(IPWElement* element) {
  CPWElement* core = CPWElement::FromElement(element);
  auto it = Targets().find(core);
  if (it == Targets().end()) return S_FALSE;
  CKWComPtr<IKWDropTarget> gone = it->second;
  Targets().erase(it);
  return S_OK;
}

HRESULT CreateDefaultDropSource(IKWDropSource** out) { return KWCreateObject<CPWDefaultDropSource>(out); }

HRESULT BeginDrag(IPWElement* from, PWPoint screenPt, DWORD keyState) {
  Session& s = TheSession();
  if (s.active) return E_FAIL;
  CKWComPtr<IPWFrame> frame = CKWComPtr<IPWElement>(from).As<IPWFrame>();
  if (!frame) return E_INVALIDARG;
  // The offer is collected in a local; the session stays untouched when no handler supplies data.
  PWDragInfo info;
  info.keyState = keyState;
  info.screenPt = screenPt;
  PWRect rc{};
  frame->GetScreenRect(&rc);
  PWEventArgs args;
  args.id = kPWEventDragBegin;
  args.pt = {screenPt.x - rc.left, screenPt.y - rc.top};
  args.key = keyState;
  args.drag = &info;
  frame->RaiseEvent(&args);
  if (!info.data) return S_FALSE;
  if (!info.source) CreateDefaultDropSource(&info.source);
  s.info = info;
  s.from = from;
  s.active = true;
  s.lastDrop = kDROPEFFECT_NONE;
  // The first step runs at once at the starting point, so the element under the mouse gets its
  // enter without waiting for a move.
  return DragMouse(screenPt, keyState);
}

HRESULT DragMouse(PWPoint screenPt, DWORD keyState) {
  Session& s = TheSession();
  if (!s.active) return E_FAIL;
  s.info.screenPt = screenPt;
  s.info.keyState = keyState;
  // Targets read the mouse where the system would tell them: at the cursor.
  Util::PW::SetCursorPos(screenPt);
  // Callbacks below may end the drag, which clears the session's references; these locals keep the
  // source and the data alive for the whole step.
  CKWComPtr<IKWDropSource> source = s.info.source;
  CKWComPtr<IKWDataObject> keepData = s.info.data;
  const HRESULT go = source->QueryContinueDrag(FALSE, keyState);
  // DragEscape asks the source again with the escape flag set, and the drag ends if it repeats the
  // cancel.
  if (go == kDRAGDROP_S_CANCEL) return DragEscape(keyState);
  if (go == kDRAGDROP_S_DROP) {
    Spot spot = SpotAt(screenPt);
    // The mouse may have moved since the last step, so a new spot gets its enter before it can get
    // a drop.
    if (!(spot == s.over)) {
      Tell(s.over, kPWEventDragLeave);
      s.over = spot;
      s.lastEffect = Tell(spot, kPWEventDragEnter);
    }
    // Releasing on an unchanged spot sends no further over step; the previous answer decides.
    if (s.lastEffect == kDROPEFFECT_NONE) {
      Tell(spot, kPWEventDragLeave);
      End(kDROPEFFECT_NONE);
      return S_OK;
    }
    // Tell runs before End, so the target still finds the data in the session.
    End(Tell(spot, kPWEventDrop));
    return S_OK;
  }
  Spot spot = SpotAt(screenPt);
  if (!(spot == s.over)) {
    // The old spot hears its leave before the new one hears its enter. On the first step the old
    // spot is empty and Tell does nothing.
    Tell(s.over, kPWEventDragLeave);
    s.over = spot;
    s.lastEffect = Tell(spot, kPWEventDragEnter);
  } else {
    s.lastEffect = Tell(spot, kPWEventDragOver);
  }
  source->GiveFeedback(s.lastEffect);
  return S_OK;
}

HRESULT DragEscape(DWORD keyState) {
  Session& s = TheSession();
  if (!s.active) return E_FAIL;
  CKWComPtr<IKWDropSource> source = s.info.source;
  // The source has the last word: unless it answers cancel, the drag goes on and the caller gets
  // S_FALSE.
  if (source->QueryContinueDrag(TRUE, keyState) != kDRAGDROP_S_CANCEL) return S_FALSE;
  Tell(s.over, kPWEventDragLeave);
  End(kDROPEFFECT_NONE);
  return S_OK;
}

bool IsDragging() { return TheSession().active; }
DWORD GetLastDropEffect() { return TheSession().lastDrop; }

}  // namespace PW
}  // namespace Util
