// The combo box: an edit and a drop-down list below it.
#pragma once

#include "client/pw/PWElementImpl.h"

class CPWComboBox : public CPWElement, public IPWComboBox, public IPWElementEventSink {
 public:
  explicit CPWComboBox(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetEdit(IPWEdit** edit) override;
  HRESULT GetList(IPWPopupList** list) override;
  HRESULT ShowDropDown(BOOL show) override;
  HRESULT IsDroppedDown(BOOL* dropped) override;
  HRESULT SetCurSel(int32_t index) override;
  HRESULT GetCurSel(int32_t* index) override;
  // The list's choice.
  HRESULT OnElementEvent(DWORD id, IPWElement* sender, PWEventArgs* args) override;

 protected:
  void OnFirstCreate() override;
  void OnFinalDestroy() override;

 private:
  void Build();

  CKWComPtr<IPWFrame> edit_;
  CKWComPtr<IPWFrame> list_;
  int32_t curSel_ = -1;
  bool dropped_ = false;
};
