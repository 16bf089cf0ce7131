// The combo box: an edit and a drop-down list below it.
#pragma once

#include "client/pw/PWElementImpl.h"

class CPWComboBox : public CPWElement, public IPWComboBox {
 public:
  explicit CPWComboBox(DWORD kind) : CPWElement(kind) {}
  ~CPWComboBox() override;
  DWORD AccessibleRole() const override { return kPWRoleComboBox; }
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetEdit(IPWEdit** edit) override;
  HRESULT GetList(IPWPopupList** list) override;
  HRESULT ShowDropDown(BOOL show) override;
  HRESULT IsDroppedDown(BOOL* dropped) override;
  HRESULT SetCurSel(int32_t index) override;
  HRESULT GetCurSel(int32_t* index) override;
  // The list's choice.
  void OnListChoice(DWORD index);

 protected:
  void OnFirstCreate() override;
  void OnFinalDestroy() override;

 private:
  void Build();

  CKWComPtr<IPWFrame> edit_;
  CKWComPtr<IPWFrame> list_;
  // Advised on the list; it points back here without a reference, so the box and its list hold
  // no ring between them.
  CKWComPtr<IPWElementEventSink> choiceSink_;
  int32_t curSel_ = -1;
  bool dropped_ = false;
};
