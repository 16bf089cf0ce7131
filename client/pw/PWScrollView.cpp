/*
 * Scrolls its children by one position and keeps a separate bar in step with it. The view's own
 * position is the one that counts: the wheel and the bar's follower both end in SetScrollPos,
 * which clamps, copies the result to the bar and raises the event. Layout measures the content
 * again, since a new extent changes both the range and the bar.
 */
#include "client/pw/PWScrollView.h"

#include <algorithm>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWKinds.h"
#include "client/pw/PWScrollBar.h"

CPWScrollView::CPWScrollView(DWORD kind) : CPWElement(kind) {}
CPWScrollView::~CPWScrollView() { DropBar(); }

// Runs from OnFinalDestroy and again from the destructor; the null check makes the second call do
// nothing. The follower is removed first because it captures the view, and a caller of
// GetScrollBar may hold the bar longer than the view lives.
void CPWScrollView::DropBar() {
  if (!bar_) return;
  static_cast<CPWScrollBar*>(CPWElement::FromElement(bar_))->SetFollower(nullptr);
  bar_->Destroy();
  bar_ = nullptr;
}

HRESULT CPWScrollView::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWScrollView)) return PWGiveInterface<IPWScrollView>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

void CPWScrollView::OnFirstCreate() {
  // The bar belongs to the view but is no child: the content's layout and extent stay its own.
  if (FAILED(PWCreateElementOfKind(kPWKindScrollBar, &bar_)) || !bar_) return;
  bar_->SetName(u"ScrollBar");
  // The bar's moves scroll the view.
  static_cast<CPWScrollBar*>(CPWElement::FromElement(bar_))->SetFollower([this](int32_t pos) {
    // Moves reported while SyncBar is writing to the bar are ignored, so an update of the view
    // cannot start another one.
    if (!syncing_) SetScrollPos(pos);
  });
  SyncBar();
}

void CPWScrollView::OnFinalDestroy() { DropBar(); }

HRESULT CPWScrollView::GetScrollBar(IPWScrollBar** bar) {
  if (!bar) return E_POINTER;
  // Creates the bar on demand if there is none yet.
  if (!bar_) OnFirstCreate();
  if (!bar_) return E_FAIL;
  return bar_->QueryInterface(KW_IID(IPWScrollBar), reinterpret_cast<void**>(bar));
}

// Hidden children do not count. Frames ending at 120 with a margin of 10 and at 200 with none,
// plus a bottom padding of 8, give 208.
int32_t CPWScrollView::Extent() const {
  int32_t bottom = 0;
  for (const Child& c : children_)
    if (!c.core->HiddenSelf()) bottom = std::max(bottom, c.core->FrameRect().bottom + c.core->MarginRect().bottom);
  return bottom + paddings_.bottom;
}

HRESULT CPWScrollView::GetScrollRange(int32_t* range) {
  if (!range) return E_POINTER;
  *range = std::max(0, Extent() - rect_.Height());
  return S_OK;
}

void CPWScrollView::SyncBar() {
  if (!bar_) return;
  auto* bar = static_cast<CPWScrollBar*>(CPWElement::FromElement(bar_));
  const int32_t extent = Extent();
  // The bar's last position is its maximum less the page, which matches the view's range: extent
  // 500 and height 200 give 300. Content shorter than the view gives a maximum equal to the page,
  // so 0 is the only position.
  bar->SetBarInfo(0, std::max(extent, rect_.Height()), rect_.Height());
  bar->SetPosQuietly(scrollPos_);
}

HRESULT CPWScrollView::Layout() {
  // The base lays out the children first, as the extent is read from their frames.
  HRESULT hr = CPWElement::Layout();
  const int32_t extent = Extent();
  int32_t range = std::max(0, extent - rect_.Height());
  // Content that shrank pulls the position back, without a scroll event.
  if (scrollPos_ > range) scrollPos_ = range;
  SyncBar();
  if (extent != extent_) {
    // Stored before the event, so a handler that lays out again does not raise it twice for one
    // extent. The initial -1 makes the first layout raise it even for an extent of 0.
    extent_ = extent;
    RaiseSimple(kPWEventExtentChanged, static_cast<DWORD>(extent));
  }
  return hr;
}

HRESULT CPWScrollView::SetScrollPos(int32_t pos) {
  int32_t range = 0;
  GetScrollRange(&range);
  pos = std::clamp(pos, 0, range);
  if (pos == scrollPos_) return S_FALSE;
  scrollPos_ = pos;
  syncing_ = true;
  SyncBar();
  syncing_ = false;
  RaiseSimple(kPWEventScroll, static_cast<DWORD>(pos));
  return S_OK;
}
HRESULT CPWScrollView::GetScrollPos(int32_t* pos) { return PWGive(pos, scrollPos_); }

void CPWScrollView::DefaultAction(PWEventArgs* args) {
  if (args->id == kPWEventWheel && args->wheel) {
    // A positive wheel value scrolls towards the top. The division comes first and is in integers,
    // so whole multiples of kPWWheelDelta count.
    SetScrollPos(scrollPos_ - args->wheel / kPWWheelDelta * kPWWheelStep);
    args->handled = TRUE;
  }
}
