// The guide that the client opens from its own tab: it offers the mobile client for download.
#pragma once

#include "hostui/tips/KWTipWindowBase.h"

struct IKWCollectionTipsWndForVelaTab : IPWWindow {
  KW_DECLARE_IID("9C4B2A10-6E3D-4F5A-8B7C-1D2E3F405106");

 protected:
  ~IKWCollectionTipsWndForVelaTab() = default;
};

class CKWCollectionTipsWndForVelaTab
    : public CKWTipWindowBase<IKWCollectionTipsWndForVelaTab, CKWCollectionTipsWndForVelaTab>,
      public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionTipsWndForVelaTab);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionTipsWndForVelaTab)
  KW_END_INTERFACE_MAP()

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;

  HRESULT OnButtonClick(PWEventArgs* args);
};

// Sends a report id text to the report listeners.
void FireTipReport(const char16_t* reportId);
