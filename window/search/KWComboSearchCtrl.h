// The search box of the collection windows: the edit, the button at its right end (the drop-down
// arrow while the box is empty, the eraser once it holds text: releasing a press on it empties the
// box) and the drop-down list, whose entries the owner fills when it is about to open. What
// happens to it goes to its listeners as the element events of ComboSearchEvents.h.
#pragma once

#include <vector>

#include "client/pw/IPWWidgets.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWElementEventMap.h"
#include "window/search/ComboSearchEvents.h"
#include "window/search/IKWComboSearchCtrl.h"

class CKWComboSearchCtrl : public CKWFrameForwarder<IKWComboSearchCtrl, IPWFrame>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWComboSearchCtrl);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWComboSearchCtrl)
  KW_END_INTERFACE_MAP()

  CKWComboSearchCtrl();

  // ---- overrides ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;
  HRESULT SetText(const char16_t* text) override;
  HRESULT GetText(CKWStringW* text) override;
  HRESULT SetFocus() override;

  // ---- own operations ----
  HRESULT ClearList() override;
  HRESULT AddItem(IKWData* item) override;
  HRESULT RemoveItem(IKWData* item) override;
  HRESULT GetItemCount(DWORD* count) override;
  HRESULT GetItemAt(DWORD index, IKWData** item) override;
  HRESULT SelectItem(IKWData* item) override;
  HRESULT GetCurrentItem(IKWData** item) override;
  HRESULT SelectByIndex(DWORD index) override;
  HRESULT SelectByText(const char16_t* text) override;
  HRESULT ShowDropDown(BOOL open) override;
  HRESULT IsDroppedDown(BOOL* open) override;
  HRESULT GetButtonMode(DWORD* mode) override;

  // ---- handlers ----
  HRESULT OnEditTextChanged(PWEventArgs* args);
  HRESULT OnButtonClick(PWEventArgs* args);
  HRESULT OnListChoice(PWEventArgs* args);

 private:
  void Build();
  void FireOwn(DWORD id, IKWData* data);
  void OnKey(PWEventArgs* args);
  void MoveCurrent(bool down);
  void RefillShownList();
  int IndexOf(IKWData* item) const;
  IPWElement* Me();

  CKWComPtr<IPWEdit> edit_;
  CKWComPtr<IPWButton> button_;
  CKWComPtr<IPWPopupList> list_;
  std::vector<CKWComPtr<IKWData>> items_;
  CKWComPtr<IKWData> current_;
  DWORD buttonMode_ = kComboButtonDropDown;
  BOOL open_ = FALSE;
  CKWElementEventMap<CKWComboSearchCtrl> events_;
};
