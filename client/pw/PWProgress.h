// The progress bar: a position within a range, painted as the done part.
#pragma once

#include <algorithm>

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWGive.h"

class CPWProgress : public CPWElement, public IPWProgress {
 public:
  explicit CPWProgress(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == KW_IID(IPWProgress)) return PWGiveInterface<IPWProgress>(this, ppv);
    return CPWElement::InternalQueryInterface(riid, ppv);
  }
  HRESULT SetRange(DWORD range) override {
    range_ = range;
    // A smaller range pulls the position down with it: at 80 of 100, SetRange(50) leaves 50.
    pos_ = std::min(pos_, range_);
    return S_OK;
  }
  HRESULT GetRange(DWORD* range) override { return PWGive(range, range_); }
  HRESULT SetProgressPos(DWORD pos) override {
    pos_ = std::min(pos, range_);
    return S_OK;
  }
  HRESULT GetProgressPos(DWORD* pos) override { return PWGive(pos, pos_); }

 protected:
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override {
    int32_t v = 0;
    if (key == "range" && PWParseInts(value, &v, 1)) {
      range_ = static_cast<DWORD>(std::max(0, v));
      return true;
    }
    if (key == "value" && PWParseInts(value, &v, 1)) {
      // Negative numbers become 0 before the cast, since -5 as a DWORD would be huge and std::min
      // would then show a full bar.
      pos_ = std::min(range_, static_cast<DWORD>(std::max(0, v)));
      return true;
    }
    return false;
  }
  void PaintContent(IPWCanvas* canvas, PWRect rc) override {
    PWRect done = rc;
    // The product is taken in 64 bits so that a large position cannot overflow it. A width of 200
    // at 30 of 120 paints 50; a range of 0 paints no width instead of dividing by it.
    done.right = rc.left + (range_ ? static_cast<int32_t>(static_cast<int64_t>(rc.Width()) * pos_ / range_) : 0);
    canvas->FillRect(done, textColor_);
  }

 private:
  DWORD range_ = 100;
  DWORD pos_ = 0;
};
