// The search box's input: keys, the pointer over its parts and over its list, the wheel, the
// focus and the size changes that lay it out.
#include "client/pw/PWEventIds.h"
#include "window/search/KWComboSearchCtrl.h"

HRESULT CKWComboSearchCtrl::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (!args) return E_POINTER;
  CKWComPtr<IUnknown> keep(static_cast<IKWComboSearchCtrl*>(this));
  if (OnKeyMessage(sender, args) || OnPointer(sender, args)) return S_OK;
  if (sender == Me()) {
    if (args->id == kPWEventSizeChanged) LayoutParts();
    if (args->id == kPWEventFocus) FireOwn(kComboSearchFocus, nullptr);
    if (args->id == kPWEventBlur) FireOwn(kComboSearchBlur, nullptr);
  }
  return CKWFrameForwarder::OnEvent(sender, args);
}

// ---- keys ----
bool CKWComboSearchCtrl::OnKeyMessage(IPWElement* sender, PWEventArgs* args) {
  if (args->id != kPWEventKeyDown) return false;
  CKWComPtr<IPWElement> edit = edit_.As<IPWElement>();
  PWEventArgs own = *args;
  if (edit && sender == edit.get()) {
    // The release of a key passes on untouched: the sinks of the box take Enter's as the
    // confirmation of a search.
    if (!IsComboBoxKey(args->key)) {
      // A key the edit left unhandled (Tab among them) is the box's own to its message sinks,
      // so a logic that steers the box from the keyboard sees it; the box itself does nothing.
      CKWComPtr<IPWElement> me(Me());
      CKWFrameForwarder::OnEvent(me, args);
      return true;
    }
    args->handled = TRUE;
    own.handled = FALSE;
  } else if (sender != Me()) {
    return false;
  }
  // The box's message sinks see its keys first and may keep them from it.
  CKWComPtr<IPWElement> me(Me());
  CKWFrameForwarder::OnEvent(me, &own);
  if (!own.handled) OnKey(&own);
  if (own.handled) args->handled = TRUE;
  return true;
}

void CKWComboSearchCtrl::OnKey(PWEventArgs* args) {
  CKWComPtr<IKWData> key;
  Util::Data::CreateKWData(&key);
  key->SetDWord("dwKey", args->key);
  FireOwn(kComboSearchKey, key);
  switch (args->key) {
    case kPWKeyReturn:
      args->handled = TRUE;
      if (open_) {
        ShowDropDown(FALSE);
        CKWComPtr<IKWData> current = current_;
        SelectItem(current);
      } else {
        ShowDropDown(TRUE);
        current_ = nullptr;
      }
      break;
    case kPWKeyUp:
    case kPWKeyDown:
      args->handled = TRUE;
      SetState(kComboStatePushed);
      ShowDropDown(TRUE);
      MoveHover(args->key == kPWKeyDown);
      break;
    default: break;
  }
}

// The entry after (or before) the highlighted one, else the current one, becomes current and
// highlighted; the box's text stays as it is. Without either, Down starts at the first entry and
// Up at the last.
void CKWComboSearchCtrl::MoveHover(bool down) {
  if (items_.empty()) return;
  int at = IndexOf(hover_);
  if (at < 0) at = IndexOf(current_);
  const int last = static_cast<int>(items_.size()) - 1;
  const int next = at < 0 ? (down ? 0 : last) : at + (down ? 1 : -1);
  if (next < 0 || next > last) return;
  current_ = items_[next];
  hover_ = items_[next];
  ScrollIntoView(next);
}

// ---- the pointer ----
PWPoint CKWComboSearchCtrl::ToControl(IPWElement* sender, PWPoint pt) {
  if (sender == Me()) return pt;
  CKWComPtr<IPWFrame> part = CKWComPtr<IPWElement>(sender).As<IPWFrame>();
  PWRect rc{};
  if (part) part->GetRect(&rc);
  return {pt.x + rc.left, pt.y + rc.top};
}

bool CKWComboSearchCtrl::OnButton(IPWElement* sender, PWPoint pt) {
  CKWComPtr<IPWElement> button = button_.As<IPWElement>();
  return (button && sender == button.get()) || buttonRect_.Contains(ToControl(sender, pt));
}

bool CKWComboSearchCtrl::OnPointer(IPWElement* sender, PWEventArgs* args) {
  CKWComPtr<IPWElement> edit = edit_.As<IPWElement>();
  CKWComPtr<IPWElement> button = button_.As<IPWElement>();
  if (!sender || (sender != Me() && sender != edit.get() && sender != button.get())) return false;
  LayoutIfResized();
  const bool search = style_ == kComboStyleSearch;
  switch (args->id) {
    case kPWEventMouseMove:
      // In the search style only the button lights up under the pointer.
      if (!search) return false;
      if (OnButton(sender, args->pt)) {
        if (state_ == kComboStateNormal) SetState(kComboStateHighlight);
      } else if (state_ == kComboStateHighlight) {
        SetState(kComboStateNormal);
      }
      return false;
    case kPWEventMouseEnter:
    case kPWEventMouseLeave:
      if (search && !OnButton(sender, args->pt)) return false;
      Input(args->id);
      args->handled = TRUE;
      return true;
    case kPWEventMouseDown:
      args->handled = TRUE;
      if (search && !OnButton(sender, args->pt)) {
        ShowDropDown(TRUE);
        return true;
      }
      // The headless pointer reaches a press without entering first: where it presses, it is.
      if (state_ == kComboStateNormal) Input(kPWEventMouseEnter);
      Input(kPWEventMouseDown);
      return true;
    case kPWEventMouseUp:
      if (!search || OnButton(sender, args->pt)) {
        if (Input(kPWEventMouseUp) && !IsEmptyText()) SetText(u"");
        args->handled = TRUE;
        return true;
      }
      SetState(kComboStateNormal);
      return false;
    case kPWEventWheel: {
      BOOL focused = FALSE;
      CKWComPtr<IPWFrame> editFrame = EditFrame();
      if (!open_ || !editFrame || FAILED(editFrame->HasFocus(&focused)) || !focused) return false;
      // The open list scrolls by the wheel of a box that has the focus.
      PWEventArgs wheel;
      wheel.id = kPWEventWheel;
      wheel.wheel = args->wheel;
      if (CKWComPtr<IPWFrame> list = ListFrame()) list->RaiseEvent(&wheel);
      args->handled = TRUE;
      return true;
    }
    default: return false;
  }
}

// The pointer over the open list lights the box while it is over the box itself.
HRESULT CKWComboSearchCtrl::OnListPointer(PWEventArgs* args) {
  CKWComPtr<IPWFrame> list = ListFrame();
  if (!args || !list) return S_OK;
  PWRect rc{};
  list->GetRect(&rc);
  PWSize size{};
  GetSize(&size);
  const PWPoint at{args->pt.x + rc.left, args->pt.y + rc.top};
  SetState(PWRect{0, 0, size.cx, size.cy}.Contains(at) ? kComboStateHighlight : kComboStateNormal);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::OnListPress(PWEventArgs*) { return SetState(kComboStatePushed); }

// A press into the search box itself keeps its list open: the box's own press answers it.
HRESULT CKWComboSearchCtrl::OnListPressOutside(PWEventArgs* args) {
  if (!args || !args->data || style_ != kComboStyleSearch) return S_OK;
  PWRect rc{};
  GetScreenRect(&rc);
  const PWPoint at{args->data->GetInt("nX"), args->data->GetInt("nY")};
  if (rc.Contains(at)) args->data->SetBool("bCancelHide", true);
  return S_OK;
}

// The framework hid the list (a press elsewhere): the box follows.
HRESULT CKWComboSearchCtrl::OnListHidden(PWEventArgs*) {
  open_ = FALSE;
  return S_OK;
}
