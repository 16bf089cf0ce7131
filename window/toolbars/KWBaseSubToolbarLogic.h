// The sub-toolbar's shared part: it finds the category combo in its frame, steers the combo's
// list from the keyboard (Up and Down move a highlight, Enter, Tab and Esc choose it) and returns
// the combo to its first entry (all items) when the list's filter turns to the rich-text items of
// category 2. The window's sub-toolbar logics wrap it.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWElementEventMap.h"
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

  ~CKWBaseSubToolbarLogic() override;

  HRESULT Init(IPWFrame* frame, IKWData* data) override;
  HRESULT GetCtrl(IPWFrame** frame) override;
  HRESULT SetGroupID(DWORD) override { return E_NOTIMPL; }
  HRESULT GetGroupID(DWORD*) override { return E_NOTIMPL; }
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  // The combo's key presses, through `keys_`.
  HRESULT OnComboMessage(DWORD elementId, PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3);

 private:
  void Detach();
  // Chooses the highlighted entry, if any, and ends the navigation.
  void ChooseRemembered();
  void MoveRemembered(bool down);

  CKWComPtr<IPWFrame> frame_;
  CKWComPtr<IKWComboSearchCtrl> combo_;
  // The entry the keyboard highlights, from the first Up or Down to the next Tab, Enter or Esc.
  CKWComPtr<IKWData> remembered_;
  CKWElementEventMapEx<CKWBaseSubToolbarLogic> keys_{this};
};

// The sub-toolbar's category combo below a frame, or null.
CKWComPtr<IKWComboSearchCtrl> FindCategoryCombo(IPWFrame* frame);
