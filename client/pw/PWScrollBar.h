// The scroll bar: minimum, maximum, page, step and a position kept inside them.
#pragma once

#include <functional>

#include "client/pw/PWElementImpl.h"

class CPWScrollBar : public CPWElement, public IPWScrollBar {
 public:
  explicit CPWScrollBar(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT SetBarRange(int32_t range) override;
  HRESULT SetBarPos(int32_t pos) override;
  HRESULT GetBarPos(int32_t* pos) override;
  HRESULT SetBarInfo(int32_t minimum, int32_t maximum, int32_t page) override;
  HRESULT GetBarInfo(int32_t* minimum, int32_t* maximum, int32_t* page) override;
  HRESULT SetStep(int32_t step) override;
  HRESULT GetStep(int32_t* step) override;
  HRESULT StepBy(int32_t steps) override;
  HRESULT PageBy(int32_t pages) override;

  // The position set without events (the owner of the bar follows its own content).
  void SetPosQuietly(int32_t pos) { pos_ = Clamp(pos); }
  // Told of every move after the bar's events (the view the bar scrolls); empty: nobody.
  void SetFollower(std::function<void(int32_t)> follower) { follower_ = std::move(follower); }

 protected:
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override;

 private:
  int32_t Clamp(int32_t pos) const;
  HRESULT MoveTo(int32_t pos);

  int32_t min_ = 0;
  int32_t max_ = 0;
  int32_t page_ = 0;
  int32_t step_ = 1;
  int32_t pos_ = 0;
  std::function<void(int32_t)> follower_;
};
