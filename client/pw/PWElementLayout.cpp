// The element core's geometry: update brackets, anchoring layout, measuring, painting into the
// recorded canvas (only what meets the viewports) and hit testing.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"

namespace {

struct AnchorFlags {
  bool left = false, top = false, right = false, bottom = false, hcenter = false, vcenter = false;
};

// The skin's words ("left|top|right") and the framework's own, in any case, joined ("TOPLEFT,
// RIGHT", "RIGHTCENTER": the right edge, centred across).
AnchorFlags ParseAnchor(const std::u16string& text) {
  // Flags only add up over the words, so "left|right" stretches across; a word that is not known
  // adds nothing and is no error.
  AnchorFlags f;
  size_t start = 0;
  // The bound is inclusive so that a start equal to the size still ends normally: the word is then
  // empty, and end + 1 passes the size.
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"|, ", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string word = text.substr(start, end - start);
    for (char16_t& c : word)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (word == u"fill") {
      f.left = f.top = f.right = f.bottom = true;
    } else if (word == u"center") {
      f.hcenter = f.vcenter = true;
    } else if (word == u"hcenter" || word == u"vcenter") {
      (word == u"hcenter" ? f.hcenter : f.vcenter) = true;
    } else {
      // A side, or two run together; "center" after a side centres along that side.
      struct Side {
        // Each name is paired with a pointer to its flag, so that one loop can match and set all
        // four sides.
        const char16_t* name;
        bool AnchorFlags::*flag;
      };
      static constexpr Side kSides[] = {{u"left", &AnchorFlags::left},
                                        {u"top", &AnchorFlags::top},
                                        {u"right", &AnchorFlags::right},
                                        {u"bottom", &AnchorFlags::bottom}};
      std::u16string_view rest(word);
      bool vertical = false, horizontal = false;
      bool known = !rest.empty();
      // Takes one side off the front per pass: "topleft" gives top, then left. A remainder that
      // matches nothing ends the loop but keeps the sides already found.
      while (!rest.empty() && known) {
        known = false;
        for (const Side& side : kSides) {
          const std::u16string_view name(side.name);
          if (rest.substr(0, name.size()) != name) continue;
          f.*side.flag = true;
          (side.flag == &AnchorFlags::left || side.flag == &AnchorFlags::right ? horizontal : vertical) = true;
          rest.remove_prefix(name.size());
          known = true;
          break;
        }
        // For "rightcenter" the side was horizontal, so the centring is vertical; "topcenter"
        // centres horizontally. After a corner such as "topleft" there is no free axis left, and
        // the value stored is false.
        if (!known && rest == u"center") {
          (horizontal ? f.vcenter : f.hcenter) = !(horizontal && vertical);
          rest = {};
          known = true;
        }
      }
    }
    start = end + 1;
  }
  return f;
}

// Places one axis: position and length inside a client length.
void PlaceAxis(bool nearSide, bool farSide, bool center, int32_t client, int32_t marginNear,
               int32_t marginFar, int32_t askedPos, int32_t askedLen, int32_t* pos, int32_t* len) {
  // The first case that fits wins, so a far side beats centring and centring beats a lone near
  // side. With client 200, margins 10 and 20 and asked length 50: stretched gives position 10,
  // length 170; far gives 130; centred gives 75 + 10 - 20 = 65. The asked position counts only in
  // the last case.
  if (nearSide && farSide) {
    *pos = marginNear;
    *len = std::max(0, client - marginNear - marginFar);
  } else if (farSide) {
    *len = askedLen;
    *pos = client - marginFar - askedLen;
  } else if (center) {
    *len = askedLen;
    *pos = (client - askedLen) / 2 + marginNear - marginFar;
  } else {
    *len = askedLen;
    *pos = marginNear + askedPos;
  }
}

}  // namespace

// ---- update brackets ----
HRESULT CPWElement::BeginUpdate() {
  // Brackets nest; while one is open here or on an ancestor, RequestLayout only marks the
  // outermost one dirty.
  ++updateDepth_;
  return S_OK;
}
HRESULT CPWElement::PrepareUpdate() { return updateDepth_ > 0 ? S_OK : S_FALSE; }
HRESULT CPWElement::EndUpdate() {
  // An unmatched call is refused, so the depth cannot go below zero.
  if (updateDepth_ == 0) return S_FALSE;
  if (--updateDepth_ == 0 && layoutDirty_) {
    // Cleared first, then asked for again through RequestLayout and not Layout: an ancestor may
    // have opened a bracket meanwhile, and the pending layout must then pass to it.
    layoutDirty_ = false;
    RequestLayout();
  }
  return S_OK;
}
HRESULT CPWElement::IsInUpdate(BOOL* inUpdate) {
  return PWGive(inUpdate, updateDepth_ > 0 ? TRUE : FALSE);
}
HRESULT CPWElement::IsUpdating(BOOL* updating) { return IsInUpdate(updating); }

// A change anywhere lays out the whole tree from its root, because an element's size can affect
// its ancestors and siblings.
void CPWElement::RequestLayout() {
  CPWElement* bracket = nullptr;
  CPWElement* root = this;
  for (CPWElement* p = this; p; p = p->parent_) {
    // Overwritten on the way up, so the outermost open bracket is the one that remains.
    if (p->updateDepth_ > 0) bracket = p;
    root = p;
  }
  if (bracket) {
    bracket->layoutDirty_ = true;
    return;
  }
  root->Layout();
}

// ---- geometry ----
HRESULT CPWElement::SetRect(PWRect rc) {
  // Only the request is stored; rect_ follows at the next layout, so inside an open bracket
  // GetRect still answers the old place.
  askedPos_ = {rc.left, rc.top};
  askedSize_ = {rc.Width(), rc.Height()};
  // Must come before the layout, which asks TopOrigin for the position of a top element.
  OnAskedPosChanged();
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetRect(PWRect* rc) {
  return PWGive(rc, rect_);
}
HRESULT CPWElement::SetPos(int32_t x, int32_t y) {
  askedPos_ = {x, y};
  OnAskedPosChanged();
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::SetSize(int32_t cx, int32_t cy) {
  askedSize_ = {std::max(0, cx), std::max(0, cy)};
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetSize(PWSize* size) {
  return PWGive(size, PWSize{rect_.Width(), rect_.Height()});
}
HRESULT CPWElement::GetClientRect(PWRect* rc) {
  // The result is in the element's own coordinates. When the paddings exceed the size the area
  // becomes empty, not inverted: width 10 with paddings 8 and 8 gives left 8 and right 8.
  if (!rc) return E_POINTER;
  *rc = {paddings_.left, paddings_.top, std::max(paddings_.left, rect_.Width() - paddings_.right),
         std::max(paddings_.top, rect_.Height() - paddings_.bottom)};
  return S_OK;
}
HRESULT CPWElement::GetScreenRect(PWRect* rc) {
  if (!rc) return E_POINTER;
  // Only the root's rect_ holds a screen position; the others are relative to their parents. A
  // root at (100, 50) and an offset of (10, 20) give (110, 70).
  CPWElement* root = this;
  while (root->parent_) root = root->parent_;
  PWPoint o = OffsetInWindow();
  int32_t x = root->rect_.left + o.x;
  int32_t y = root->rect_.top + o.y;
  *rc = {x, y, x + rect_.Width(), y + rect_.Height()};
  return S_OK;
}
HRESULT CPWElement::SetMargins(PWRect margins) {
  margins_ = margins;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetMargins(PWRect* margins) {
  return PWGive(margins, margins_);
}
HRESULT CPWElement::SetPaddings(PWRect paddings) {
  paddings_ = paddings;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetPaddings(PWRect* paddings) {
  return PWGive(paddings, paddings_);
}
HRESULT CPWElement::SetAnchor(const char16_t* anchor) {
  // Null is accepted here because a string may not be built from a null pointer.
  anchor_ = anchor ? anchor : u"";
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetAnchor(CKWStringW* anchor) {
  return PWGive(anchor, anchor_);
}
HRESULT CPWElement::SetSplitLimits(int32_t minSize, int32_t maxSize) {
  // A maximum of zero or less means no upper limit. A positive one must not lie below the minimum,
  // which the std::clamp in PlaceChild relies on.
  if (minSize < 0 || (maxSize > 0 && maxSize < minSize)) return E_INVALIDARG;
  splitMin_ = minSize;
  splitMax_ = maxSize;
  RequestLayout();
  return S_OK;
}
HRESULT CPWElement::GetSplitLimits(int32_t* minSize, int32_t* maxSize) {
  if (!minSize || !maxSize) return E_POINTER;
  *minSize = splitMin_;
  *maxSize = splitMax_;
  return S_OK;
}
HRESULT CPWElement::SetAutoLayout(BOOL autoLayout) {
  autoLayout_ = autoLayout != FALSE;
  RequestLayout();
  return S_OK;
}

// Reads the children's rect_, so they must be laid out before: Layout calls this after
// LayoutChildren, and PlaceChild only for a child without children.
PWSize CPWElement::MeasureContent() const {
  PWSize s{};
  const std::u16string measured = MeasuredText();
  const std::u16string* text = &measured;
  if (!text->empty()) {
    // The width is that of the longest line, counted in UTF-16 units: "ab\ncde" has 2 lines and a
    // longest of 3, so it measures 3 * kPWCharWidth by 2 * kPWLineHeight.
    int32_t lines = 1, longest = 0, current = 0;
    for (char16_t c : *text) {
      if (c == u'\n') {
        ++lines;
        current = 0;
      } else {
        longest = std::max(longest, ++current);
      }
    }
    s = {longest * kPWCharWidth, lines * kPWLineHeight};
  }
  for (const Child& c : children_) {
    if (c.core->hidden_) continue;
    // The child's right edge already includes the left padding and margin, so only the far ones
    // are added: an edge at 50, margin 2 and padding 4 need a width of 56.
    s.cx = std::max(s.cx, c.core->rect_.right + c.core->margins_.right + paddings_.right);
    s.cy = std::max(s.cy, c.core->rect_.bottom + c.core->margins_.bottom + paddings_.bottom);
  }
  return s;
}

HRESULT CPWElement::GetDesiredSize(PWSize* size) {
  return PWGive(size, MeasureContent());
}

void CPWElement::PlaceChild(CPWElement* child, const PWRect& client) {
  AnchorFlags a = ParseAnchor(child->anchor_);
  PWSize wanted = child->askedSize_;
  // A container's children are not placed yet at this point, so it is not measured here; it takes
  // its height later, in its own Layout.
  if (child->autoLayout_ && child->children_.empty()) wanted = child->MeasureContent();
  int32_t x = 0, y = 0, w = 0, h = 0;
  PlaceAxis(a.left, a.right, a.hcenter, client.Width(), child->margins_.left, child->margins_.right,
            child->askedPos_.x, wanted.cx, &x, &w);
  PlaceAxis(a.top, a.bottom, a.vcenter, client.Height(), child->margins_.top, child->margins_.bottom,
            child->askedPos_.y, wanted.cy, &y, &h);
  // The split limits bound the width alone, also outside a split layout; the height has none.
  if (child->splitMax_ > 0) w = std::clamp(w, child->splitMin_, child->splitMax_);
  else w = std::max(w, child->splitMin_);
  // PlaceAxis counts from the client area's corner; adding that corner turns the result into
  // parent coordinates.
  child->rect_ = {client.left + x, client.top + y, client.left + x + w, client.top + y + h};
}

// Side by side, left to right, each as high as the client area: every child keeps the width it
// asked for (within its limits) but the last one anchored left and right, which takes the rest.
// When the rest is less than that one's least width, the children before it that have a least
// width of their own give up room, the nearest first, down to it.
void CPWElement::PlaceSplitChildren(const PWRect& client) {
  std::vector<CPWElement*> shown;
  CPWElement* filler = nullptr;
  for (Child& c : children_) {
    if (c.core->hidden_) {
      // A hidden child takes no room in the row, but still gets a rectangle by its anchor.
      PlaceChild(c.core, client);
      continue;
    }
    shown.push_back(c.core);
    const AnchorFlags a = ParseAnchor(c.core->anchor_);
    // Each later match replaces the one before; a child passed over this way is treated as one of
    // fixed width.
    if (a.left && a.right) filler = c.core;
  }
  std::vector<int32_t> widths(shown.size(), 0);
  int32_t rest = client.Width();
  size_t fillerAt = shown.size();
  for (size_t i = 0; i < shown.size(); ++i) {
    CPWElement* c = shown[i];
    // Margins are taken off for the filler too, so rest ends as the width left for the filler
    // itself.
    rest -= c->margins_.left + c->margins_.right;
    if (c == filler) {
      fillerAt = i;
      continue;
    }
    int32_t w = std::max(c->askedSize_.cx, c->splitMin_);
    if (c->splitMax_ > 0) w = std::min(w, c->splitMax_);
    widths[i] = w;
    rest -= w;
  }
  if (filler) {
    // Walks left from the filler, and children after it give nothing. With client 300, a neighbour
    // asking 200 with minimum 100 and a filler minimum of 150, rest is 100; the neighbour gives
    // min(50, 100) = 50 and both end at 150.
    for (size_t i = fillerAt; rest < filler->splitMin_ && i-- > 0;) {
      // A child without a minimum of its own keeps its full width: it has named no width it may
      // shrink to.
      if (shown[i]->splitMin_ <= 0) continue;
      const int32_t give = std::min(filler->splitMin_ - rest, widths[i] - shown[i]->splitMin_);
      if (give <= 0) continue;
      widths[i] -= give;
      rest += give;
    }
    // The filler is not raised to its minimum: if the neighbours had too little to give, it takes
    // what is left, down to zero.
    widths[fillerAt] = filler->splitMax_ > 0 ? std::min(std::max(rest, 0), filler->splitMax_) : std::max(rest, 0);
  }
  int32_t x = client.left;
  for (size_t i = 0; i < shown.size(); ++i) {
    CPWElement* c = shown[i];
    x += c->margins_.left;
    c->rect_ = {x, client.top + c->margins_.top, x + widths[i],
                std::max(client.top + c->margins_.top, client.bottom - c->margins_.bottom)};
    x += widths[i] + c->margins_.right;
  }
}

// Needs this element's own rect_ to be set already, since the client area is derived from it; each
// child is placed first and then lays out its own children in turn.
void CPWElement::LayoutChildren() {
  PWRect client{};
  GetClientRect(&client);
  // A split places all children in one go, as their widths depend on each other; the loop below
  // then only lays out their insides.
  if (childLayout_ == ChildLayout::kSplit) PlaceSplitChildren(client);
  for (Child& c : children_) {
    if (childLayout_ == ChildLayout::kFill) {
      const PWRect& m = c.core->margins_;
      c.core->rect_ = {client.left + m.left, client.top + m.top, std::max(client.left + m.left, client.right - m.right),
                       std::max(client.top + m.top, client.bottom - m.bottom)};
    } else if (childLayout_ == ChildLayout::kAnchors) {
      PlaceChild(c.core, client);
    }
    c.core->Layout();
    // Read after the child's Layout, which may have changed its height to fit its content.
    c.top = c.core->rect_.top;
    c.bottom = c.core->rect_.bottom;
  }
  childrenInOrder_ = true;
  for (size_t i = 1; i < children_.size() && childrenInOrder_; ++i) {
    const Child& a = children_[i - 1];
    const Child& b = children_[i];
    // Both edges must rise for the searches in PaintRange to hold: rows 0-50 followed by 10-30
    // have rising tops but falling bottoms, so they do not count as ordered.
    childrenInOrder_ = a.top <= b.top && a.bottom <= b.bottom;
  }
}

HRESULT CPWElement::Layout() {
  // A root has no parent to place it, so it takes its rectangle from TopOrigin and the asked size;
  // any other element keeps the one its parent just gave it.
  if (!parent_) {
    PWPoint origin = TopOrigin();
    rect_ = {origin.x, origin.y, origin.x + askedSize_.cx, origin.y + askedSize_.cy};
  }
  ++layoutCount_;
  PWSize before{rect_.Width(), rect_.Height()};
  LayoutChildren();
  if (autoLayout_ && !children_.empty()) {
    // A container that takes its height from its children.
    PWSize content = MeasureContent();
    // Only the height follows the content; the top and the width stay as placed.
    rect_.bottom = rect_.top + content.cy;
    // A height taken outside the parent's layout may break the order the parent saw.
    if (parent_ && before.cy != rect_.Height()) parent_->childrenInOrder_ = false;
  }
  if (before.cx != rect_.Width() || before.cy != rect_.Height()) RaiseSimple(kPWEventSizeChanged, 0);
  return S_OK;
}

// ---- painting and hit testing ----
void CPWElement::PaintContent(IPWCanvas* canvas, PWRect rc) {
  if (!text_.empty()) canvas->DrawText(rc, text_.c_str(), textColor_);
}

PWRect CPWElement::WindowRect() {
  PWPoint o = OffsetInWindow();
  return PWRect{o.x, o.y, o.x + rect_.Width(), o.y + rect_.Height()};
}

bool CPWElement::InViewports(const PWRect& rc) {
  // Starts at the parent, since an element's own clipping concerns its children and not itself.
  for (CPWElement* p = parent_; p; p = p->parent_) {
    if (!p->ClipsChildren()) continue;
    // Viewports scroll vertically: what matters is whether the rows meet.
    const PWRect view = p->WindowRect();
    // An empty rectangle would fail the bottom test on the view's top edge, hence the second
    // condition: with a view of 10 to 50, an empty one at 10 meets it and one at 50 does not.
    const bool meets = rc.top < view.bottom && (rc.bottom > view.top || (rc.Height() == 0 && rc.top >= view.top));
    if (!meets) return false;
  }
  return true;
}

std::pair<size_t, size_t> CPWElement::PaintRange() {
  // Below this many children a walk costs no more than the search.
  constexpr size_t kSearchFrom = 64;
  const size_t n = children_.size();
  // Without the order a binary search would give wrong ends, so all children are offered, and
  // Paint itself turns away those out of view.
  if (!childrenInOrder_ || n < kSearchFrom) return {0, n};
  // The band of window rows that every viewport above the children lets through.
  bool clipped = false;
  int32_t bandTop = 0, bandBottom = 0;
  // Begins at this element, unlike InViewports, because its own viewport clips the children being
  // searched.
  for (CPWElement* p = this; p; p = p->parent_) {
    if (!p->ClipsChildren()) continue;
    const PWRect view = p->WindowRect();
    // The viewports are intersected: 0 to 100 within 40 to 200 leaves 40 to 100.
    bandTop = clipped ? std::max(bandTop, view.top) : view.top;
    bandBottom = clipped ? std::min(bandBottom, view.bottom) : view.bottom;
    clipped = true;
  }
  if (!clipped) return {0, n};
  // Turns a child's row into a window row: with this element at 50 and scrolled by 30, a child
  // whose top is 100 shows at 120.
  const int32_t origin = OffsetInWindow().y - ChildScrollOffset();
  // A child meets the band as Paint tests it: its rows meet, or it is empty at or below its top.
  auto reachesBand = [&](const Child& c) { return origin + c.bottom > bandTop || origin + c.top >= bandTop; };
  auto belowBand = [&](const Child& c) { return origin + c.top >= bandBottom; };
  // With origin 0, a band of 100 to 200 and rows 20 high, child 4 ends at 100 and is passed over,
  // so first is 5; child 10 starts at 200 and is the end, which gives {5, 10}.
  const auto first = std::partition_point(children_.begin(), children_.end(), [&](const Child& c) { return !reachesBand(c); });
  // Searching from first keeps the end from falling before the start.
  const auto last = std::partition_point(first, children_.end(), [&](const Child& c) { return !belowBand(c); });
  return {static_cast<size_t>(first - children_.begin()), static_cast<size_t>(last - children_.begin())};
}

void CPWElement::PaintChildren(IPWCanvas* canvas) {
  const auto [first, last] = PaintRange();
  // The children to paint are held first (a paint may change the tree); a view's worth of them
  // is held on the stack, so that a paint asks the heap for nothing.
  constexpr size_t kHeldInPlace = 16;
  std::array<CKWComPtr<IPWFrame>, kHeldInPlace> inPlace;
  std::vector<CKWComPtr<IPWFrame>> more;
  const size_t count = last - first;
  if (count > kHeldInPlace) more.resize(count);
  // One pointer serves both stores, so the loops need not know which is in use; neither store may
  // be resized after this.
  CKWComPtr<IPWFrame>* held = count > kHeldInPlace ? more.data() : inPlace.data();
  // This loop finishes before any child paints, as it is the only one that indexes children_.
  for (size_t i = 0; i < count; ++i)
    children_[first + i].holder->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&held[i]));
  // An entry stays null when the child's outermost object did not hand out a frame, and is
  // skipped.
  for (size_t i = 0; i < count; ++i)
    if (held[i]) held[i]->Paint(canvas);
}

HRESULT CPWElement::Paint(IPWCanvas* canvas) {
  if (!canvas) return E_POINTER;
  if (hidden_ || destroyed_) return S_FALSE;
  PWRect rc = WindowRect();
  // What lies outside a viewport is neither painted nor told of a paint.
  if (!InViewports(rc)) return S_FALSE;
  // Keeps the element alive while paint handlers run, since one of them may release it.
  CKWComPtr<IUnknown> keep = Outer();
  // The paint event hands its handlers the canvas and the element's rectangle to draw into.
  canvas->SetCurrentElement(name_.c_str());
  PWEventArgs paint;
  paint.id = kPWEventPaint;
  paint.canvas = canvas;
  paint.rect = rc;
  CKWComPtr<IPWElement> me = OuterElement();
  // Handlers draw first; background, content and children then go over what they drew, in that
  // order.
  OuterFrame()->OnEvent(me, &paint);
  // Asked again because a handler may have hidden or destroyed the element.
  if (destroyed_ || hidden_) return S_FALSE;
  // Set once more, as a handler may have made another element current on the canvas.
  canvas->SetCurrentElement(name_.c_str());
  if (!background_.empty()) canvas->DrawPicture(rc, background_.c_str());
  if (borderColor_) canvas->FillRect(rc, borderColor_);
  PaintContent(canvas, rc);
  PaintChildren(canvas);
  return S_OK;
}

HRESULT CPWElement::HitTest(PWPoint pt, IPWElement** element) {
  if (!element) return E_POINTER;
  // The point is in this element's own coordinates, and the right and bottom edges lie outside. A
  // miss here also rules out the children, even where one reaches beyond this rectangle.
  if (hidden_ || pt.x < 0 || pt.y < 0 || pt.x >= rect_.Width() || pt.y >= rect_.Height()) return E_FAIL;
  int32_t scroll = ChildScrollOffset();
  // Goes backwards because later children are painted over earlier ones. The first hit ends the
  // search with the innermost element; when no child is hit, this element answers, with a
  // reference that passes to the caller.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CPWElement* c = it->core;
    // Scrolling is added here where painting subtracts it: y 10 with a scroll of 30 over a child
    // whose top is 35 gives 5 inside that child.
    PWPoint local{pt.x - c->rect_.left, pt.y + scroll - c->rect_.top};
    if (SUCCEEDED(c->HitTest(local, element))) return S_OK;
  }
  *element = OuterElement().Detach();
  return S_OK;
}

