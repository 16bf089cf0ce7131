// The scroll view: its children scrolled up by a position, painted only where they meet the
// viewport, with a vertical bar that follows the content's extent.
#pragma once

#include "client/pw/PWElementImpl.h"

class CPWScrollView : public CPWElement, public IPWScrollView {
 public:
  explicit CPWScrollView(DWORD kind);
  ~CPWScrollView() override;
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT SetScrollPos(int32_t pos) override;
  HRESULT GetScrollPos(int32_t* pos) override;
  HRESULT GetScrollRange(int32_t* range) override;
  HRESULT GetScrollBar(IPWScrollBar** bar) override;
  HRESULT Layout() override;
  int32_t ChildScrollOffset() const override { return scrollPos_; }
  bool ClipsChildren() const override { return true; }

 protected:
  void OnFirstCreate() override;
  void OnFinalDestroy() override;
  void DefaultAction(PWEventArgs* args) override;

 private:
  // The children's extent below the top of the client area.
  int32_t Extent() const;
  void SyncBar();
  void DropBar();

  int32_t scrollPos_ = 0;
  int32_t extent_ = -1;
  CKWComPtr<IPWFrame> bar_;
  bool syncing_ = false;
};
