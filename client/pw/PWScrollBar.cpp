/*
 * Keeps a position between the minimum and the maximum less one page, and reports its moves.
 * SetBarPos, StepBy and PageBy all go through MoveTo, which clamps, stores, raises the events and
 * calls the follower last. Changing the limits also clamps the position, but without events or a
 * call to the follower.
 */
#include "client/pw/PWScrollBar.h"

#include <algorithm>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"

HRESULT CPWScrollBar::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWScrollBar)) return PWGiveInterface<IPWScrollBar>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

bool CPWScrollBar::ApplyKindAttribute(const std::string& key, const std::u16string& value) {
  int32_t v = 0;
  if (key == "range" && PWParseInts(value, &v, 1)) {
    SetBarRange(v);
    return true;
  }
  if (key == "step" && PWParseInts(value, &v, 1)) {
    SetStep(v);
    return true;
  }
  return false;
}

int32_t CPWScrollBar::Clamp(int32_t pos) const {
  // With 0 to 500 and a page of 200 the last position is 300. A page larger than the range would
  // put the upper bound below the lower one, which std::clamp does not allow, so the inner max
  // raises it to the minimum.
  return std::clamp(pos, min_, std::max(min_, max_ - page_));
}

HRESULT CPWScrollBar::MoveTo(int32_t pos) {
  pos = Clamp(pos);
  if (pos == pos_) return S_FALSE;
  // Stored before the events, so a handler that reads the bar sees the new position.
  pos_ = pos;
  RaiseSimple(kPWEventBarPosChanged, static_cast<DWORD>(pos_));
  if (pos_ == min_) RaiseSimple(kPWEventBarAtTop, static_cast<DWORD>(pos_));
  if (pos_ == std::max(min_, max_ - page_)) RaiseSimple(kPWEventBarAtBottom, static_cast<DWORD>(pos_));
  if (follower_) follower_(pos_);
  return S_OK;
}

// The page becomes 0, so the position can reach `range` itself; a negative range counts as 0.
HRESULT CPWScrollBar::SetBarRange(int32_t range) { return SetBarInfo(0, std::max(0, range), 0); }
HRESULT CPWScrollBar::SetBarPos(int32_t pos) {
  // The result is dropped: an unchanged position gives S_OK here, but S_FALSE from StepBy and
  // PageBy.
  MoveTo(pos);
  return S_OK;
}
HRESULT CPWScrollBar::GetBarPos(int32_t* pos) { return PWGive(pos, pos_); }
HRESULT CPWScrollBar::SetBarInfo(int32_t minimum, int32_t maximum, int32_t page) {
  // Checked before any field is written, so a refused call leaves the bar as it was.
  if (maximum < minimum || page < 0) return E_INVALIDARG;
  min_ = minimum;
  max_ = maximum;
  page_ = page;
  pos_ = Clamp(pos_);
  return S_OK;
}
HRESULT CPWScrollBar::GetBarInfo(int32_t* minimum, int32_t* maximum, int32_t* page) {
  if (!minimum || !maximum || !page) return E_POINTER;
  *minimum = min_;
  *maximum = max_;
  *page = page_;
  return S_OK;
}
HRESULT CPWScrollBar::SetStep(int32_t step) {
  if (step <= 0) return E_INVALIDARG;
  step_ = step;
  return S_OK;
}
HRESULT CPWScrollBar::GetStep(int32_t* step) { return PWGive(step, step_); }
HRESULT CPWScrollBar::StepBy(int32_t steps) { return MoveTo(pos_ + steps * step_); }
// With no page set, a page counts as one unit, so the call still moves.
HRESULT CPWScrollBar::PageBy(int32_t pages) { return MoveTo(pos_ + pages * std::max(1, page_)); }
