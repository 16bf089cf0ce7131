// The window: a top-level or popup element with a 32-bit handle, placement on the screen, show
// states, activation, the closing request and the modal run on the test clock.
#pragma once

#include "client/pw/PWElementImpl.h"

// Runs what waits on the manual loops (the test's logic and UI loops); the number of tasks run.
size_t PWPumpManualLoops();

class CPWWindow : public CPWElement, public IPWWindowExt {
 public:
  explicit CPWWindow(DWORD kind);
  ~CPWWindow() override;
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;

  HRESULT Popup(DWORD ownerHwnd, PWPoint screenPt) override;
  HRESULT SetOwnerWindow(DWORD ownerHwnd) override;
  HRESULT GetOwnerWindow(DWORD* ownerHwnd) override;
  HRESULT SetTopMost(BOOL topMost) override;
  HRESULT SetAlpha(BYTE alpha) override;
  HRESULT SetTitle(const char16_t* title) override;
  HRESULT GetTitle(CKWStringW* title) override;
  HRESULT CenterWindow(DWORD ownerHwnd) override;
  HRESULT SetPlacement(PWRect screenRect) override;
  HRESULT GetPlacement(PWRect* screenRect) override;
  HRESULT Show() override;
  HRESULT Hide() override;
  HRESULT Restore() override;
  HRESULT Maximize() override;
  HRESULT Minimize() override;
  HRESULT GetShowState(DWORD* state) override;
  HRESULT Close(DWORD code) override;
  HRESULT CloseImmediately(DWORD code) override;
  HRESULT IsClosed(BOOL* closed) override;
  HRESULT RunModal(DWORD ownerHwnd, DWORD flags) override;
  HRESULT EndModal(DWORD code) override;
  HRESULT IsModal(BOOL* modal) override;
  HRESULT Activate() override;
  HRESULT IsActive(BOOL* active) override;
  HRESULT SetLayeredAlpha(BYTE alpha) override;
  HRESULT GetLayeredAlpha(BYTE* alpha) override;

  DWORD WindowHandle() const override { return hwnd_; }

 protected:
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override;
  void OnFinalDestroy() override;
  PWPoint TopOrigin() const override { return screenPos_; }
  CPWElement* TopOwner() const override;
  void OnAskedPosChanged() override { screenPos_ = askedPos_; }

 private:
  HRESULT FinishClose(DWORD code);
  HRESULT RequestClose(DWORD code, bool immediate);
  void SetShowState(DWORD state, DWORD eventId);
  // This window stops being the active one (hidden, closed, gone).
  void Deactivate();

  DWORD hwnd_ = 0;
  std::u16string title_;
  PWPoint screenPos_{};
  DWORD showState_ = 0;
  PWRect restoreRect_{};
  bool closed_ = false;
  int modalDepth_ = 0;
  DWORD modalCode_ = 0;
  bool modalEnded_ = false;
  DWORD ownerHwnd_ = 0;
  BOOL topMost_ = FALSE;
  BYTE alpha_ = 255;
};
