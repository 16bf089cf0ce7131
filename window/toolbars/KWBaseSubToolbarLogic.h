// The sub-toolbar's shared part: it finds the category combo in its frame and returns the combo
// to its first entry (all items) when the list's filter turns to the rich-text items of
// category 2. The window's sub-toolbar logics wrap it.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "window/search/IKWComboSearchCtrl.h"
#include "window/toolbars/IKWSubToolbarLogic.h"

class CKWBaseSubToolbarLogic : public CKWForwardingLogic<IKWSubToolbarLogic, IKWLogic>,
                               public IKWEventHandler,
                               public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWSubToolbarLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWSubToolbarLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  HRESULT Init(IPWFrame* frame, IKWData* data) override;
  HRESULT GetCtrl(IPWFrame** frame) override;
  HRESULT SetGroupID(DWORD) override { return E_NOTIMPL; }
  HRESULT GetGroupID(DWORD*) override { return E_NOTIMPL; }
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

 private:
  CKWComPtr<IPWFrame> frame_;
  CKWComPtr<IKWComboSearchCtrl> combo_;
};

// The sub-toolbar's category combo below a frame, or null.
CKWComPtr<IKWComboSearchCtrl> FindCategoryCombo(IPWFrame* frame);
