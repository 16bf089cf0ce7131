// Drives the headless GUI framework as a user would: finds elements by their path of names,
// clicks, types, scrolls, drags, closes and resizes windows, chooses menu items, paints, and
// moves the test clock. Input goes only to elements a user could reach: visible and enabled.
#pragma once

#include <string>
#include <vector>

#include "client/pw/IPWElement.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWCanvas.h"
#include "client/pw/PWDragDrop.h"

class PWDriver {
 public:
  // The element below which paths are looked up (a window, usually).
  explicit PWDriver(IPWElement* root);

  // "Body/List/Row2": each name is searched depth-first below the element found before it; an
  // empty path is the root. Null when a step is missing.
  CKWComPtr<IPWElement> Find(const std::u16string& path) const;
  CKWComPtr<IPWFrame> FindFrame(const std::u16string& path) const;
  template <class I>
  CKWComPtr<I> FindAs(const std::u16string& path) const {
    return Find(path).template As<I>();
  }
  bool IsVisible(const std::u16string& path) const;

  // False when the element is missing, hidden or disabled.
  bool Click(const std::u16string& path, DWORD modifiers = 0);
  bool RightClick(const std::u16string& path, DWORD modifiers = 0);
  bool DoubleClick(const std::u16string& path, DWORD modifiers = 0);
  // A click at a point of the root's client area, on the deepest element there.
  bool ClickAt(PWPoint pt, DWORD modifiers = 0);
  bool RightClickAt(PWPoint pt, DWORD modifiers = 0);
  // The mouse moved to a point of the root's client area: the cursor goes there and the deepest
  // element there gets a mouse-move event.
  bool MoveMouseTo(PWPoint pt);
  bool Hover(const std::u16string& path);
  // The left button pressed on the element and held there, and its release (Click does both
  // and the click).
  bool MouseDown(const std::u16string& path, DWORD modifiers = 0);
  bool MouseUp(const std::u16string& path, DWORD modifiers = 0);
  bool Key(const std::u16string& path, DWORD key, DWORD modifiers = 0);
  // The key's release; Press is a key pressed and released, as a user types it.
  bool KeyUp(const std::u16string& path, DWORD key, DWORD modifiers = 0);
  bool Press(const std::u16string& path, DWORD key, DWORD modifiers = 0);
  // One character event per character.
  bool Type(const std::u16string& path, const std::u16string& text);
  // Notches forward (positive, up) or back.
  bool Wheel(const std::u16string& path, int notches);
  // Drag enter, over and drop on the target with the data; the answer is the drop's result.
  int64_t Drag(const std::u16string& from, const std::u16string& to, IKWData* data);
  // The whole drag loop as a user runs it: the left button pressed on `from` (its centre), a
  // drag begun there, the mouse moved onto `to` (its centre, or a point of the root's client
  // area) with the keys held, then the button released or Escape pressed. The answer is the
  // drop's effect: kDROPEFFECT_NONE when nothing was dragged, the drag was cancelled or the
  // target refused it.
  DWORD DragTo(const std::u16string& from, const std::u16string& to, DWORD keys = 0,
               PWDragEnd end = kPWDragEndRelease);
  DWORD DragTo(const std::u16string& from, PWPoint to, DWORD keys = 0, PWDragEnd end = kPWDragEndRelease);
  // The same from a point of the root's client area, on the deepest element there.
  DWORD DragTo(PWPoint from, PWPoint to, DWORD keys = 0, PWDragEnd end = kPWDragEndRelease);
  // A key pressed with the keyboard: it goes to the element with the focus; false without one.
  bool KeyToFocus(DWORD key, DWORD modifiers = 0);
  // Tab (Shift+Tab with kPWModShift) pressed `count` times: after each, the first of the paths
  // whose element has the focus, or "?" for none of them.
  std::vector<std::u16string> TabThrough(int count, const std::vector<std::u16string>& paths, DWORD modifiers = 0);

  // The root window's closing request (the client's own as it exits when `immediate`); true
  // when it closed.
  bool RequestClose(DWORD code = 2, bool immediate = false);
  bool Resize(int32_t cx, int32_t cy);
  bool ChooseMenuItem(const std::u16string& text);

  // Paints the root into a fresh recorded canvas and answers the calls.
  std::vector<PWDrawCall> Paint() const;
  std::vector<std::u16string> PaintedTexts() const;

  // Moves the test clock (firing due timers), then pumps the manual loops.
  static void Advance(uint64_t ms);
  static void PumpLoops();

 private:
  bool Raise(const std::u16string& path, PWEventArgs* args) const;
  // The screen point of an element's centre, and of a point of the root's client area.
  bool CentreOnScreen(const std::u16string& path, PWPoint* pt) const;
  PWPoint RootToScreen(PWPoint pt) const;
  DWORD RunDrag(const std::u16string& from, PWPoint toScreen, DWORD keys, PWDragEnd end);
  DWORD RunDragFrom(IPWElement* source, PWPoint start, PWPoint toScreen, DWORD keys, PWDragEnd end);
  // A mouse event at a point of the root's client area, on the deepest enabled element there.
  bool RaiseAt(PWPoint pt, DWORD id, DWORD modifiers);
  CKWComPtr<IPWElement> root_;
};
