/*
 * Plays a user's input against a headless element tree. Path-based actions look the frame up anew
 * for each event and send it through Raise, which refuses hidden or disabled elements; point-based
 * ones hit-test the root and convert the point to the hit element's own coordinates. Full drags go
 * through the framework's own drag loop, while Drag raises the drop events on the target directly.
 * The message loops are pumped here only by PumpLoops and Advance, so a test whose action posts
 * work must call one of them before it checks the outcome.
 */
#include "testing/client/PWDriver.h"

#include "client/basalt/KWClock.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/relay/Relay.h"

PWDriver::PWDriver(IPWElement* root) : root_(root) {}

// Walks one name per round, each found below the previous match. For "Body/List" the first round
// takes characters 0 to 3 and moves start to 5, the second takes "List" and moves start past the
// end, which stops the loop. A trailing slash is harmless: "Body/" also ends with start at the
// path's size and gives Body.
CKWComPtr<IPWElement> PWDriver::Find(const std::u16string& path) const {
  CKWComPtr<IPWElement> at = root_;
  size_t start = 0;
  while (at && start < path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    std::u16string name = path.substr(start, end - start);
    CKWComPtr<IPWFrame> frame = at.As<IPWFrame>();
    CKWComPtr<IPWElement> next;
    if (!frame || FAILED(frame->FindChild(name.c_str(), &next))) return nullptr;
    at = next;
    start = end + 1;
  }
  return at;
}

CKWComPtr<IPWFrame> PWDriver::FindFrame(const std::u16string& path) const { return Find(path).As<IPWFrame>(); }

bool PWDriver::IsVisible(const std::u16string& path) const {
  CKWComPtr<IPWFrame> f = FindFrame(path);
  BOOL visible = FALSE;
  return f && SUCCEEDED(f->IsVisible(&visible)) && visible;
}

bool PWDriver::Raise(const std::u16string& path, PWEventArgs* args) const {
  CKWComPtr<IPWFrame> f = FindFrame(path);
  if (!f) return false;
  // Both flags start FALSE, so a query that fails without setting them counts as hidden or
  // disabled.
  BOOL visible = FALSE, enabled = FALSE;
  f->IsVisible(&visible);
  f->IsEnabled(&enabled);
  if (!visible || !enabled) return false;
  // The point (0, 0) means that the caller set none, and the element's centre is used: (50, 20)
  // for a size of 101 by 40. An event meant for the exact corner can't be sent this way.
  if (args->pt == PWPoint{}) {
    PWSize size{};
    f->GetSize(&size);
    args->pt = {size.cx / 2, size.cy / 2};
  }
  return SUCCEEDED(f->RaiseEvent(args));
}

namespace {
PWEventArgs Input(DWORD id, DWORD modifiers) {
  PWEventArgs a;
  a.id = id;
  a.modifiers = modifiers;
  return a;
}
}  // namespace

// Raise checks the element again for each of the three events. If the press or release hides or
// disables it, the click isn't delivered and the answer is false. The release's own result is
// ignored.
bool PWDriver::Click(const std::u16string& path, DWORD modifiers) {
  if (!MouseDown(path, modifiers)) return false;
  MouseUp(path, modifiers);
  PWEventArgs click = Input(kPWEventClick, modifiers);
  return Raise(path, &click);
}
bool PWDriver::MouseDown(const std::u16string& path, DWORD modifiers) {
  PWEventArgs down = Input(kPWEventMouseDown, modifiers);
  return Raise(path, &down);
}
bool PWDriver::MouseUp(const std::u16string& path, DWORD modifiers) {
  PWEventArgs up = Input(kPWEventMouseUp, modifiers);
  return Raise(path, &up);
}
bool PWDriver::RightClick(const std::u16string& path, DWORD modifiers) {
  PWEventArgs a = Input(kPWEventRightClick, modifiers);
  return Raise(path, &a);
}
// The handler sees press, release and click once, then the double-click event; no second click is
// sent.
bool PWDriver::DoubleClick(const std::u16string& path, DWORD modifiers) {
  if (!Click(path, modifiers)) return false;
  PWEventArgs a = Input(kPWEventDoubleClick, modifiers);
  return Raise(path, &a);
}

// Unlike Click, the point versions raise the one event alone, without a press and release before
// it.
bool PWDriver::ClickAt(PWPoint pt, DWORD modifiers) { return RaiseAt(pt, kPWEventClick, modifiers); }
bool PWDriver::RightClickAt(PWPoint pt, DWORD modifiers) { return RaiseAt(pt, kPWEventRightClick, modifiers); }

bool PWDriver::RaiseAt(PWPoint pt, DWORD id, DWORD modifiers) {
  CKWComPtr<IPWFrame> root = root_.As<IPWFrame>();
  CKWComPtr<IPWElement> hit;
  if (!root || FAILED(root->HitTest(pt, &hit)) || !hit) return false;
  CKWComPtr<IPWFrame> f = hit.As<IPWFrame>();
  BOOL enabled = FALSE;
  f->IsEnabled(&enabled);
  // A disabled hit ends the attempt; the event isn't offered to its parent.
  if (!enabled) return false;
  PWPoint local = pt;
  PWRect rootRc{}, rc{};
  root->GetScreenRect(&rootRc);
  f->GetScreenRect(&rc);
  // Both rectangles are in screen coordinates, so their difference is the element's offset within
  // the root. With the root's left at 100, the element's at 150 and pt.x 120, local.x is 120 - 50
  // = 70.
  local.x -= rc.left - rootRc.left;
  local.y -= rc.top - rootRc.top;
  PWEventArgs a = Input(id, modifiers);
  a.pt = local;
  return SUCCEEDED(f->RaiseEvent(&a));
}

bool PWDriver::MoveMouseTo(PWPoint pt) {
  CKWComPtr<IPWFrame> root = root_.As<IPWFrame>();
  CKWComPtr<IPWElement> hit;
  if (!root || FAILED(root->HitTest(pt, &hit)) || !hit) return false;
  const PWPoint screen = RootToScreen(pt);
  // The cursor is moved before the event is raised, so a handler that asks for the cursor position
  // finds it in agreement with the event's point.
  Util::PW::SetCursorPos(screen);
  CKWComPtr<IPWFrame> f = hit.As<IPWFrame>();
  PWRect rc{};
  f->GetScreenRect(&rc);
  PWEventArgs a = Input(kPWEventMouseMove, 0);
  a.pt = {screen.x - rc.left, screen.y - rc.top};
  return SUCCEEDED(f->RaiseEvent(&a));
}

bool PWDriver::Hover(const std::u16string& path) {
  PWEventArgs a = Input(kPWEventMouseEnter, 0);
  return Raise(path, &a);
}

bool PWDriver::Key(const std::u16string& path, DWORD key, DWORD modifiers) {
  PWEventArgs a = Input(kPWEventKeyDown, modifiers);
  a.key = key;
  return Raise(path, &a);
}

bool PWDriver::KeyUp(const std::u16string& path, DWORD key, DWORD modifiers) {
  PWEventArgs a = Input(kPWEventKeyUp, modifiers);
  a.key = key;
  return Raise(path, &a);
}

// The release is sent only after a key-down that succeeded. If the key-down removes, hides or
// disables the element, the release finds no target and Press answers false.
bool PWDriver::Press(const std::u16string& path, DWORD key, DWORD modifiers) {
  return Key(path, key, modifiers) && KeyUp(path, key, modifiers);
}

// Sends one event per UTF-16 unit, so a character outside the basic plane arrives as two. It stops
// at the first refusal, and the units before it stay delivered. An empty text is true without
// looking the path up.
bool PWDriver::Type(const std::u16string& path, const std::u16string& text) {
  for (char16_t c : text) {
    std::u16string one(1, c);
    PWEventArgs a = Input(kPWEventChar, 0);
    a.key = c;
    a.text = one.c_str();
    if (!Raise(path, &a)) return false;
  }
  return true;
}

bool PWDriver::Wheel(const std::u16string& path, int notches) {
  PWEventArgs a = Input(kPWEventWheel, 0);
  a.wheel = notches * kPWWheelDelta;
  return Raise(path, &a);
}

// The source only has to exist; it gets no events. A target that refuses the enter event ends the
// drag with 0, but the result of the over event is ignored and the drop follows regardless.
int64_t PWDriver::Drag(const std::u16string& from, const std::u16string& to, IKWData* data) {
  if (!Find(from)) return 0;
  PWEventArgs enter = Input(kPWEventDragEnter, 0);
  enter.data = data;
  if (!Raise(to, &enter)) return 0;
  PWEventArgs over = Input(kPWEventDragOver, 0);
  over.data = data;
  Raise(to, &over);
  PWEventArgs drop = Input(kPWEventDrop, 0);
  drop.data = data;
  Raise(to, &drop);
  return drop.result;
}

// Measures without checking visibility or enabled state, and leaves *pt untouched when the element
// is missing.
bool PWDriver::CentreOnScreen(const std::u16string& path, PWPoint* pt) const {
  CKWComPtr<IPWFrame> f = FindFrame(path);
  if (!f) return false;
  PWRect rc{};
  f->GetScreenRect(&rc);
  *pt = {rc.left + rc.Width() / 2, rc.top + rc.Height() / 2};
  return true;
}

PWPoint PWDriver::RootToScreen(PWPoint pt) const {
  // The rectangle stays zero when the root isn't a frame, and the point then comes back unchanged.
  PWRect rc{};
  if (CKWComPtr<IPWFrame> root = root_.As<IPWFrame>()) root->GetScreenRect(&rc);
  return {rc.left + pt.x, rc.top + pt.y};
}

DWORD PWDriver::RunDrag(const std::u16string& from, PWPoint toScreen, DWORD keys, PWDragEnd end) {
  PWPoint start{};
  CKWComPtr<IPWElement> source = Find(from);
  if (!source || !CentreOnScreen(from, &start)) return kDROPEFFECT_NONE;
  return RunDragFrom(source, start, toScreen, keys, end);
}

DWORD PWDriver::DragTo(PWPoint from, PWPoint to, DWORD keys, PWDragEnd end) {
  CKWComPtr<IPWFrame> root = root_.As<IPWFrame>();
  CKWComPtr<IPWElement> hit;
  if (!root || FAILED(root->HitTest(from, &hit)) || !hit) return kDROPEFFECT_NONE;
  return RunDragFrom(hit, RootToScreen(from), RootToScreen(to), keys, end);
}

DWORD PWDriver::RunDragFrom(IPWElement* source, PWPoint start, PWPoint toScreen, DWORD keys, PWDragEnd end) {
  const DWORD held = keys | kMK_LBUTTON;
  // Only S_OK counts as a drag begun; S_FALSE is a success code too, but ends here. Returning now
  // also keeps GetLastDropEffect from being asked about a drag that never started.
  if (Util::PW::BeginDrag(source, start, held) != S_OK) return kDROPEFFECT_NONE;
  // Halfway, then onto the target: a target is entered before the mouse rests on it.
  Util::PW::DragMouse({(start.x + toScreen.x) / 2, (start.y + toScreen.y) / 2}, held);
  Util::PW::DragMouse(toScreen, held);
  Util::PW::DragMouse(toScreen, held);
  // A move without kMK_LBUTTON is how the drag loop learns of the release. Escape keeps the button
  // held, so that the cancel isn't taken for a drop.
  if (end == kPWDragEndEscape)
    Util::PW::DragEscape(held);
  else
    Util::PW::DragMouse(toScreen, keys & ~kMK_LBUTTON);
  return Util::PW::GetLastDropEffect();
}

// The target's centre is measured before the drag begins; if the element moves during the drag,
// the mouse doesn't follow it.
DWORD PWDriver::DragTo(const std::u16string& from, const std::u16string& to, DWORD keys, PWDragEnd end) {
  PWPoint target{};
  if (!CentreOnScreen(to, &target)) return kDROPEFFECT_NONE;
  return RunDrag(from, target, keys, end);
}

DWORD PWDriver::DragTo(const std::u16string& from, PWPoint to, DWORD keys, PWDragEnd end) {
  return RunDrag(from, RootToScreen(to), keys, end);
}

bool PWDriver::KeyToFocus(DWORD key, DWORD modifiers) {
  return SUCCEEDED(Util::PW::SendKeyToFocus(key, modifiers));
}

// Gives one entry per Tab, even when the key found no focus to go to. The order of the paths
// matters only if several report the focus, as the first one wins.
std::vector<std::u16string> PWDriver::TabThrough(int count, const std::vector<std::u16string>& paths,
                                                 DWORD modifiers) {
  std::vector<std::u16string> stops;
  for (int i = 0; i < count; ++i) {
    KeyToFocus(kPWKeyTab, modifiers);
    std::u16string at = u"?";
    for (const std::u16string& path : paths) {
      BOOL focus = FALSE;
      CKWComPtr<IPWFrame> frame = FindFrame(path);
      if (frame && SUCCEEDED(frame->HasFocus(&focus)) && focus) {
        at = path;
        break;
      }
    }
    stops.push_back(at);
  }
  return stops;
}

bool PWDriver::RequestClose(DWORD code, bool immediate) {
  CKWComPtr<IPWWindow> w = root_.As<IPWWindow>();
  if (!w) return false;
  if (immediate)
    w->CloseImmediately(code);
  else
    w->Close(code);
  // The results of the close calls are ignored and the window's state decides, so a window that
  // stays open after the request gives false.
  BOOL closed = FALSE;
  w->IsClosed(&closed);
  return closed != FALSE;
}

bool PWDriver::Resize(int32_t cx, int32_t cy) {
  CKWComPtr<IPWFrame> f = root_.As<IPWFrame>();
  return f && SUCCEEDED(f->SetSize(cx, cy));
}

bool PWDriver::ChooseMenuItem(const std::u16string& text) {
  return SUCCEEDED(Util::PW::ChooseOpenMenuItem(text.c_str()));
}

std::vector<PWDrawCall> PWDriver::Paint() const {
  CKWComPtr<CKWObject<CPWRecordedCanvas>> canvas;
  CKWObject<CPWRecordedCanvas>* raw = nullptr;
  if (FAILED(PWCreateRecordedCanvas(&raw))) return {};
  // Attach takes over the reference that creation handed out, so the canvas is released when this
  // method returns; the calls are returned by value and outlive it.
  canvas.Attach(raw);
  CKWComPtr<IPWFrame> f = root_.As<IPWFrame>();
  if (f) f->Paint(canvas.get());
  return canvas->Calls();
}

std::vector<std::u16string> PWDriver::PaintedTexts() const {
  std::vector<std::u16string> texts;
  for (const PWDrawCall& c : Paint())
    if (c.kind == kPWDrawText) texts.push_back(c.text);
  return texts;
}

// A task on one loop may post to the other, so both are run again until a whole round runs
// nothing. If the main loop's task posts to the logic loop, the next round picks it up. Loops that
// aren't manual ones are skipped.
void PWDriver::PumpLoops() {
  for (;;) {
    size_t ran = 0;
    if (auto* l = dynamic_cast<Relay::ManualMessageLoop*>(Util::Misc::GetLogicThreadLoop())) ran += l->RunUntilIdle();
    if (auto* m = dynamic_cast<Relay::ManualMessageLoop*>(Util::Misc::GetMainThreadLoop())) ran += m->RunUntilIdle();
    if (!ran) return;
  }
}

void PWDriver::Advance(uint64_t ms) {
  // The clock moves first, so that tasks posted by the timers it fires are run by the pump that
  // follows.
  KWClock::Advance(ms);
  PumpLoops();
}
