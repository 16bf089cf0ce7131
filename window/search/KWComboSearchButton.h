// The search box's button: an image per mode (the drop-down arrow, the eraser) and state, of
// which it draws the one of its current mode and the box's state.
#pragma once

#include <array>

#include "client/pw/PWSkinAttributes.h"
#include "window/search/ComboSearchEvents.h"

class CKWComboSearchButton {
 public:
  void SetMode(DWORD mode) { mode_ = mode == kComboButtonErase ? kComboButtonErase : kComboButtonDropDown; }
  DWORD Mode() const { return mode_; }
  HRESULT SetDraw(DWORD mode, DWORD state, IPWDrawObject* draw);
  // The size of the first image its mode has (normal, else highlight, else pushed); 0 x 0 without.
  PWSize NaturalSize() const;
  // A missing image draws nothing.
  void Draw(IPWCanvas* canvas, PWRect rc, DWORD state) const;

 private:
  DWORD mode_ = kComboButtonDropDown;
  std::array<std::array<CKWComPtr<IPWDrawObject>, kComboStateCount>, 2> draws_;
};
