// The search box's look: its skin attributes, states and backgrounds, the layout of its parts,
// the list's placement and the painting.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "client/pw/PWFramework.h"
#include "client/shell/KWScreen.h"
#include "items/base/KWDrawAttribute.h"
#include "window/search/KWComboSearchCtrl.h"

namespace {

// The edit's empty-box text is drawn in the grey of a hint.
constexpr DWORD kDefaultTextColor = 0xFF999999u;

// An integer attribute: a number (as text or as a value), or four bytes.
bool ReadInt(IKWData* attributes, const char* key, int32_t* out) {
  // A key that is absent, of another kind or malformed gives false and leaves *out untouched, so
  // callers keep what they had.
  KWValue value;
  if (!attributes->GetValue(key, &value)) return false;
  // The low 32 bits are read as signed: 0xFFFFFFFF comes out as -1, which the n >= 0 tests in
  // ApplyAttributes then turn away.
  if (value.IsInteger()) {
    *out = static_cast<int32_t>(value.u);
    return true;
  }
  if (value.kind == KWDataKind::Buffer && value.buf && value.buf->GetSize() == sizeof(int32_t)) {
    std::memcpy(out, value.buf->GetData(), sizeof(int32_t));
    return true;
  }
  if (value.kind != KWDataKind::String) return false;
  const std::string text = value.s.ToUtf8();
  if (text.empty()) return false;
  int32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text has to be the number: "12" passes, while "12px" or " 12" fails because parsing
  // stops early or never starts.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = n;
  return true;
}

// A rectangle attribute: sixteen bytes (left, top, right, bottom), or the skin's "l,t,r,b".
bool ReadRect(IKWData* attributes, const char* key, PWRect* out) {
  KWValue value;
  if (!attributes->GetValue(key, &value)) return false;
  // A buffer of the wrong size fails here and is not tried as text.
  if (value.kind == KWDataKind::Buffer) {
    if (!value.buf || value.buf->GetSize() != 4 * sizeof(int32_t)) return false;
    int32_t v[4];
    std::memcpy(v, value.buf->GetData(), sizeof(v));
    *out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  return SUCCEEDED(Util::PW::GetRectAttribute(attributes, key, out));
}

// A double attribute: a number as a value or as text.
bool ReadDouble(IKWData* attributes, const char* key, double* out) {
  KWValue value;
  if (!attributes->GetValue(key, &value)) return false;
  if (value.kind == KWDataKind::Double) {
    *out = value.d;
    return true;
  }
  // As in ReadInt the 32 bits are taken as signed, so 0xFFFFFFFF gives -1.0 and not 4294967295.0.
  if (value.IsInteger()) {
    *out = static_cast<double>(static_cast<int32_t>(value.u));
    return true;
  }
  if (value.kind != KWDataKind::String) return false;
  const std::string text = value.s.ToUtf8();
  if (text.empty()) return false;
  double d = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = d;
  return true;
}

// Null stands for both a missing and an unusable attribute; ApplyAttributes then leaves the
// present drawing in place.
CKWComPtr<IPWDrawObject> ReadDraw(IKWData* attributes, const char* key) {
  CKWComPtr<IPWDrawObject> draw;
  if (FAILED(GetDrawAttribute(attributes, key, &draw))) return nullptr;
  return draw;
}

struct ButtonDrawKey {
  const char* key;
  DWORD mode;
  DWORD state;
};
// Ties each skin key to the button mode and state it draws; ApplyAttributes walks the table and
// hands each drawing it finds to SetButtonDraw.
constexpr ButtonDrawKey kButtonDraws[] = {
    {"buttonNormalDraw", kComboButtonDropDown, kComboStateNormal},
    {"buttonHighlightDraw", kComboButtonDropDown, kComboStateHighlight},
    {"buttonPushedDraw", kComboButtonDropDown, kComboStatePushed},
    {"buttonEditNormalDraw", kComboButtonErase, kComboStateNormal},
    {"buttonEditHighlightDraw", kComboButtonErase, kComboStateHighlight},
    {"buttonEditPushedDraw", kComboButtonErase, kComboStatePushed},
};

// Indexed by state number, so the order of the keys must match the kComboState values, or a
// background would be filed under the wrong state.
constexpr const char* kStateBkgKeys[kComboStateCount] = {"normalBkg", "highlightBkg", "pushedBkg"};

// The product is formed in 64 bits so that a large value cannot overflow before the division,
// which drops the fraction: 15 at 120 dpi is 1800 / 96 = 18.
int32_t Scale(int32_t value, int dpi) { return static_cast<int32_t>(static_cast<int64_t>(value) * dpi / 96); }

}  // namespace

// ---- attributes ----
HRESULT CKWComboSearchCtrl::SetAttributes(IKWData* attributes) {
  // The caller gets the frame's result, but a failure there does not stop the box from taking its
  // own attributes; only null attributes do.
  HRESULT hr = CKWFrameForwarder::SetAttributes(attributes);
  if (!attributes) return hr;
  // The frame took "text" as its own caption; the box's text is the edit's.
  if (attributes->HasField("text") && inner_) inner_->SetText(u"");
  ApplyAttributes(attributes);
  LayoutParts();
  return hr;
}

// Every key is optional, and one left out changes nothing. The style must come first: SetStyle
// makes the edit again with a default font, so a "textFont" or "numberOnly" applied before it
// would go to the edit that is being replaced.
void CKWComboSearchCtrl::ApplyAttributes(IKWData* attributes) {
  int32_t n = 0;
  // A negative number is stopped before the cast, which would make it a huge DWORD.
  if (ReadInt(attributes, "style", &n) && n >= 0) SetStyle(static_cast<DWORD>(n));
  for (DWORD s = 0; s < kComboStateCount; ++s)
    if (CKWComPtr<IPWDrawObject> bkg = ReadDraw(attributes, kStateBkgKeys[s])) SetStateBkg(s, bkg);
  PWRect rc{};
  if (ReadRect(attributes, "borderSize", &rc)) SetBorderSize(rc);
  if (ReadRect(attributes, "listBorderSize", &rc)) SetListBorder(rc);
  for (const ButtonDrawKey& b : kButtonDraws)
    if (CKWComPtr<IPWDrawObject> draw = ReadDraw(attributes, b.key)) SetButtonDraw(b.mode, b.state, draw);
  if (CKWComPtr<IPWDrawObject> draw = ReadDraw(attributes, "itemNormalBkg")) itemNormalBkg_ = draw;
  if (CKWComPtr<IPWDrawObject> draw = ReadDraw(attributes, "itemHighlightBkg")) itemHighlightBkg_ = draw;
  if (CKWComPtr<IPWDrawObject> draw = ReadDraw(attributes, "listBkg")) listBkg_ = draw;
  PWFont font;
  if (SUCCEEDED(Util::PW::GetFontAttribute(attributes, "textFont", &font))) SetEditFont(font.face.c_str(), font.size);
  if (attributes->HasField("text")) SetText(attributes->GetString("text").c_str());
  if (attributes->HasField("scrollviewConfig"))
    SetScrollViewConfig(attributes->GetString("scrollviewConfig").c_str());
  if (attributes->HasField("defaultText")) defaultText_ = attributes->GetString("defaultText");
  // The flag may come as a boolean or as the text "1"; the edit's frame is given it as text, "1"
  // or "0", under its own lower-case key.
  if (attributes->HasField("numberOnly") && edit_) {
    CKWComPtr<IKWData> editAttributes;
    Util::Data::CreateKWData(&editAttributes);
    editAttributes->SetString("numberonly", attributes->GetBool("numberOnly") ||
                                                    attributes->GetString("numberOnly") == CKWStringW(u"1")
                                                ? u"1"
                                                : u"0");
    EditFrame()->SetAttributes(editAttributes);
  }
  if (ReadInt(attributes, "listHeight", &n) && n >= 0) SetListHeight(static_cast<DWORD>(n));
  // Zero is allowed for the list's height but not for a row's, which SetItemHeight refuses as
  // well.
  if (ReadInt(attributes, "itemHeight", &n) && n > 0) SetItemHeight(static_cast<DWORD>(n));
  double factor = 0;
  if (ReadDouble(attributes, "multiple", &factor)) SetMultiple(factor);
}

// ---- style and states ----
HRESULT CKWComboSearchCtrl::SetStyle(DWORD style) {
  if (style > kComboStyleFull) return E_INVALIDARG;
  // Setting the same style again must stop here, or the edit would be remade and lose the font it
  // was given.
  if (style == style_) return S_OK;
  style_ = style;
  // The edit is made again for the style, in a text object's default font.
  if (edit_) {
    // The box's visibility is noted before the edit is replaced; a change to the inset style
    // leaves the flag as it was.
    if (style != kComboStyleInset) {
      BOOL visible = FALSE;
      IsVisible(&visible);
      flags_ = visible ? flags_ | kComboFlagVisibleAtEdit : flags_ & ~kComboFlagVisibleAtEdit;
    }
    MakeEdit();
    CKWComPtr<IPWTextObject> text;
    CKWStringW face;
    DWORD size = 0;
    // This text object is never shown: it is made only to be asked which font it has by default.
    if (SUCCEEDED(Util::PW::CreateObject(KW_IID(IPWTextObject), &text)) && text) {
      text->SetObjectText(u"A");
      if (SUCCEEDED(text->GetFont(&face, &size))) edit_->SetEditFont(face.c_str(), size);
    }
  }
  // The new edit has no place yet and does not know whether the box is enabled or hidden, so both
  // are passed on to it now.
  LayoutParts();
  FollowEnabled();
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetStyle(DWORD* style) {
  if (!style) return E_POINTER;
  *style = style_;
  return S_OK;
}

// state_ mirrors the state machine in states_, and the two must change together: Paint picks the
// background and the button's look by state_ alone.
HRESULT CKWComboSearchCtrl::SetState(DWORD state) {
  if (state >= kComboStateCount) return E_INVALIDARG;
  if (!states_) return E_FAIL;
  if (state == state_) return S_OK;
  states_->SetCurrentState(state);
  state_ = state;
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetState(DWORD* state) {
  if (!state) return E_POINTER;
  if (!states_) return E_FAIL;
  *state = state_;
  return S_OK;
}

// Feeds a message to the state machine and returns true only when the state really changed. Since
// now starts as state_, a query that leaves it unset counts as no change.
bool CKWComboSearchCtrl::Input(DWORD message) {
  if (!states_ || states_->Input(message) != S_OK) return false;
  DWORD now = state_;
  states_->GetCurrentState(&now);
  if (now == state_) return false;
  state_ = now;
  return true;
}

// Null is accepted and clears the background, as Paint skips a state that has none.
HRESULT CKWComboSearchCtrl::SetStateBkg(DWORD state, IPWDrawObject* background) {
  if (state >= kComboStateCount) return E_INVALIDARG;
  backgrounds_[state] = background;
  return S_OK;
}
// The caller receives its own reference and must release it; a state without a background gives
// S_OK and null.
HRESULT CKWComboSearchCtrl::GetStateBkg(DWORD state, IPWDrawObject** background) {
  if (!background) return E_POINTER;
  if (state >= kComboStateCount) return E_INVALIDARG;
  *background = CKWComPtr<IPWDrawObject>(backgrounds_[state]).Detach();
  return S_OK;
}

// A new drawing can change the button's natural size, and with it where the edit ends, so the
// parts are laid out again.
HRESULT CKWComboSearchCtrl::SetButtonDraw(DWORD mode, DWORD state, IPWDrawObject* draw) {
  HRESULT hr = buttonLook_.SetDraw(mode, state, draw);
  if (SUCCEEDED(hr)) LayoutParts();
  return hr;
}

HRESULT CKWComboSearchCtrl::SetBorderSize(PWRect border) {
  border_ = border;
  LayoutParts();
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetBorderSize(PWRect* border) {
  if (!border) return E_POINTER;
  *border = border_;
  return S_OK;
}

// This is an upper limit and not a fixed height; PlaceDropDown reads it the next time it places
// the list.
HRESULT CKWComboSearchCtrl::SetListHeight(DWORD height) {
  listHeight_ = height;
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetListHeight(DWORD* height) {
  if (!height) return E_POINTER;
  *height = listHeight_;
  return S_OK;
}
HRESULT CKWComboSearchCtrl::SetItemHeight(DWORD height) {
  // With rows of zero height PaintList would never move down from one entry to the next.
  if (height == 0) return E_INVALIDARG;
  itemHeight_ = height;
  if (list_) list_->SetRowHeight(height);
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetItemHeight(DWORD* height) {
  if (!height) return E_POINTER;
  *height = itemHeight_;
  return S_OK;
}

// ---- enabled and shown ----
void CKWComboSearchCtrl::FollowEnabled() {
  // The state is read back from the inner frame and not passed in, so the two setters below and
  // SetStyle can share this. The setters must therefore change the frame first.
  CKWComPtr<IPWFrame> edit = EditFrame();
  if (!edit || !inner_) return;
  BOOL enabled = TRUE, hidden = FALSE;
  inner_->IsEnabled(&enabled);
  inner_->IsHidden(&hidden);
  edit->SetEnabled(enabled);
  // The edit shows only while the box can take input.
  edit->SetHidden(hidden || !enabled ? TRUE : FALSE);
}
HRESULT CKWComboSearchCtrl::SetEnabled(BOOL enabled) {
  HRESULT hr = CKWFrameForwarder::SetEnabled(enabled);
  FollowEnabled();
  return hr;
}
HRESULT CKWComboSearchCtrl::SetHidden(BOOL hidden) {
  HRESULT hr = CKWFrameForwarder::SetHidden(hidden);
  FollowEnabled();
  // The open list goes away together with the box.
  if (hidden) ShowDropDown(FALSE);
  return hr;
}

// ---- layout ----
HRESULT CKWComboSearchCtrl::SetRect(PWRect rc) {
  HRESULT hr = CKWFrameForwarder::SetRect(rc);
  LayoutParts();
  return hr;
}
HRESULT CKWComboSearchCtrl::SetSize(int32_t cx, int32_t cy) {
  HRESULT hr = CKWFrameForwarder::SetSize(cx, cy);
  LayoutParts();
  return hr;
}
// Paint calls this to catch a size that changed without passing through SetRect or SetSize;
// laidOutFor_ holds the size of the last layout.
void CKWComboSearchCtrl::LayoutIfResized() {
  PWSize size{};
  if (SUCCEEDED(GetSize(&size)) && size != laidOutFor_) LayoutParts();
}

HRESULT CKWComboSearchCtrl::BeginUpdate() {
  HRESULT hr = CKWFrameForwarder::BeginUpdate();
  if (CKWComPtr<IPWFrame> list = ListFrame()) list->BeginUpdate();
  return hr;
}
HRESULT CKWComboSearchCtrl::EndUpdate() {
  // The list's bracket closes inside the frame's, the reverse of BeginUpdate. The layout has to
  // wait for the frame's own EndUpdate, because LayoutParts does nothing while the frame is in an
  // update.
  if (CKWComPtr<IPWFrame> list = ListFrame()) list->EndUpdate();
  HRESULT hr = CKWFrameForwarder::EndUpdate();
  LayoutParts();
  return hr;
}

int32_t CKWComboSearchCtrl::ScaleX(int32_t cx) const {
  int dpi = Util::Shell::kDefaultScreenDpi;
  Util::Shell::GetScreenDpi(&dpi, nullptr);
  return Scale(cx, dpi);
}
int32_t CKWComboSearchCtrl::ScaleY(int32_t cy) const {
  int dpi = Util::Shell::kDefaultScreenDpi;
  Util::Shell::GetScreenDpi(nullptr, &dpi);
  return Scale(cy, dpi);
}

void CKWComboSearchCtrl::LayoutParts() {
  BOOL inUpdate = FALSE;
  if (!inner_ || !edit_ || !button_) return;
  // Ending the bracket lays out again.
  if (SUCCEEDED(IsInUpdate(&inUpdate)) && inUpdate) return;
  PWRect client{};
  GetClientRect(&client);
  GetSize(&laidOutFor_);
  buttonRect_ = client;
  // The button keeps its natural width at the right edge and the edit gets the rest. In a client
  // area from 0 to 200, with a button 20 wide at 144 dpi and a left border of 2, the button spans
  // 170 to 200 and the edit 2 to 170.
  buttonRect_.left = client.right - ScaleX(buttonLook_.NaturalSize().cx);
  editRect_.left = client.left + border_.left;
  editRect_.right = buttonRect_.left;
  // The style decides only the vertical extent. For a client area from 0 to 24 with borders of 2,
  // the search style gives 3 to 23, the inset style 2 to 22, and the others ignore the borders and
  // take 0 to 24.
  switch (style_) {
    case kComboStyleSearch:
      editRect_.top = client.top + 1 + border_.top;
      editRect_.bottom = client.bottom + 1 - border_.bottom;
      break;
    case kComboStyleInset:
      editRect_.top = client.top + border_.top;
      editRect_.bottom = client.bottom - border_.bottom;
      break;
    default:
      editRect_.top = client.top;
      editRect_.bottom = client.bottom;
      break;
  }
  // The parts are placed in the client area, whose origin is the paddings' corner.
  auto inClient = [&](PWRect rc) {
    return PWRect{rc.left - client.left, rc.top - client.top, rc.right - client.left, rc.bottom - client.top};
  };
  PWRect editNow{}, buttonNow{};
  EditFrame()->GetRect(&editNow);
  button_.As<IPWFrame>()->GetRect(&buttonNow);
  if (editNow != editRect_) EditFrame()->SetRect(inClient(editRect_));
  if (buttonNow != buttonRect_) button_.As<IPWFrame>()->SetRect(inClient(buttonRect_));
  // An open list has to move along with the box.
  if (open_) PlaceDropDown();
}

HRESULT CKWComboSearchCtrl::GetDesiredSize(PWSize* size) {
  if (!size) return E_POINTER;
  // With side borders of 2 and a button of 20 by 22 at 144 dpi, the width is 4 + 30 + 100 = 134
  // and the height 33, which is the button's alone.
  const PWSize button = buttonLook_.NaturalSize();
  // The edit's own width of 100 beside the button.
  size->cx = border_.left + border_.right + ScaleX(button.cx) + 100;
  size->cy = ScaleY(button.cy);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::PlaceDropDown() {
  CKWComPtr<IPWFrame> list = ListFrame();
  if (!list) return S_OK;
  PWRect screen{};
  GetScreenRect(&screen);
  PWRect border{};
  if (list_) list_->GetListBorder(&border);
  const int32_t content = static_cast<int32_t>(items_.size() * itemHeight_) + border.top + border.bottom;
  // The list shrinks to its entries but never exceeds listHeight_; without entries it takes the
  // full limit. With a limit of 200, rows of 20 and borders of 1, three entries give 62 and twelve
  // give 200 instead of 242.
  const int32_t height = items_.empty() ? static_cast<int32_t>(listHeight_)
                                        : std::min(static_cast<int32_t>(listHeight_), content);
  // Headless there is no task bar: a full-screen window's client area and its caption take the
  // screen's whole height.
  int screenHeight = Util::Shell::kDefaultScreenHeight;
  Util::Shell::GetPrimaryScreenSize(nullptr, &screenHeight);
  int32_t top = screen.bottom;
  // The list opens upwards when it would pass the screen's bottom: for a box from 700 to 724 and a
  // list of 62, 786 exceeds 768, so it starts at 638.
  if (screen.bottom + height > screenHeight) top = screen.top - height;
  // The list is the control's child: its rectangle is kept relative to the control's client area.
  PWRect client{};
  GetClientRect(&client);
  // With paddings of 4 on the left and 2 on top, a list below a box 24 high gets x = -4 and y =
  // 22, which lines it up with the box's outer edge.
  const int32_t x = -client.left;
  const int32_t y = top - screen.top - client.top;
  return list->SetRect({x, y, x + screen.Width(), y + height});
}

// ---- painting ----
PWRect CKWComboSearchCtrl::ToWindow(PWRect rc) {
  // The offset is the window position of the control's point (0, 0): for a control at (50, 30),
  // the rectangle 0, 0, 200, 24 becomes 50, 30, 250, 54.
  PWPoint o{};
  Util::PW::FramePoint2WindowPoint(Me(), &o);
  return PWRect{rc.left + o.x, rc.top + o.y, rc.right + o.x, rc.bottom + o.y};
}

HRESULT CKWComboSearchCtrl::Paint(IPWCanvas* canvas) {
  if (!canvas) return E_POINTER;
  BOOL visible = FALSE;
  if (FAILED(IsVisible(&visible)) || !visible) return S_FALSE;
  // This has to come before any drawing, since the button and the hint are drawn at the rectangles
  // the layout leaves behind.
  LayoutIfResized();
  PWSize size{};
  GetSize(&size);
  CKWStringW name;
  GetName(&name);
  canvas->SetCurrentElement(name.c_str());
  // The order sets what covers what: the background lies under the frame's own painting, the
  // button and the hint come over it, and the open list goes on last, above them all.
  if (backgrounds_[state_]) backgrounds_[state_]->Draw(canvas, ToWindow({0, 0, size.cx, size.cy}));
  HRESULT hr = CKWFrameForwarder::Paint(canvas);
  // Any result but S_OK ends the painting, S_FALSE included.
  if (hr != S_OK) return hr;
  canvas->SetCurrentElement(u"SearchButton");
  buttonLook_.Draw(canvas, ToWindow(buttonRect_), state_);
  // The hint is only painted and never becomes the edit's text, so it goes as soon as there is
  // some.
  if (!defaultText_.IsEmpty() && IsEmptyText()) {
    canvas->SetCurrentElement(u"edit");
    canvas->DrawText(ToWindow(editRect_), defaultText_.c_str(), kDefaultTextColor);
  }
  if (open_) PaintList(canvas);
  return S_OK;
}

// The open list: its background, then a row per entry, the highlighted one in its own background.
void CKWComboSearchCtrl::PaintList(IPWCanvas* canvas) {
  CKWComPtr<IPWFrame> list = ListFrame();
  PWRect rc{};
  if (!list || FAILED(list->GetRect(&rc))) return;
  const PWRect outer = ToWindow(rc);
  canvas->SetCurrentElement(u"ComboBoxList");
  if (listBkg_) listBkg_->Draw(canvas, outer);
  // The entries fill what the list's border leaves.
  PWRect border{};
  if (list_) list_->GetListBorder(&border);
  const PWRect shown{outer.left + border.left, outer.top + border.top, outer.right - border.right,
                     outer.bottom - border.bottom};
  int32_t top = shown.top;
  DWORD first = 0;
  // Drawing starts at the entry scrolled to the top; entries above it take no space.
  if (list_) list_->GetTopIndex(&first);
  for (size_t i = first; i < items_.size(); ++i) {
    const CKWComPtr<IKWData>& item = items_[i];
    if (top >= shown.bottom) break;
    // The last row is cut at the list's edge: in a space of 50 with rows of 20, the third runs
    // from 40 to 50, and the loop then stops.
    const PWRect row{shown.left, top, shown.right, std::min(shown.bottom, top + static_cast<int32_t>(itemHeight_))};
    // Entries are compared by identity and not by text, so of two entries that read the same only
    // the hovered one is highlighted.
    const CKWComPtr<IPWDrawObject>& bkg = item == hover_ ? itemHighlightBkg_ : itemNormalBkg_;
    if (bkg) bkg->Draw(canvas, row);
    // An entry without a colour of its own is drawn in opaque black.
    canvas->DrawText(row, item->GetString("strText").c_str(), item->GetDWord("dwTextColor", 0xFF000000u));
    const CKWStringW extra = item->GetString("strItemExtraText");
    if (!extra.IsEmpty()) canvas->DrawText(row, extra.c_str(), item->GetDWord("dwTextColor", 0xFF000000u));
    top = row.bottom;
  }
}
