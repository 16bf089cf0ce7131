// The extension bar kind (IPWExtensionBar.h): filled with the extensions' buttons when it is
// created, side by side from the left; a click of one reaches the extension that gave it.
#pragma once

#include <vector>

#include "client/pw/IPWExtensionBar.h"
#include "client/pw/PWElementImpl.h"
#include "client/services/IKWChatExtensions.h"

class CPWExtensionBar : public CPWElement, public IPWExtensionBar {
 public:
  explicit CPWExtensionBar(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT SetExtensionPoint(REFGUID point) override;
  HRESULT SetItemData(IKWData* item) override;

  // A button of this bar was clicked.
  void OnButtonClicked(CPWElement* button);

 protected:
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override;
  void OnFirstCreate() override;
  void OnFinalDestroy() override;

 private:
  struct Contribution {
    CPWElement* button = nullptr;  // a child of the bar, kept alive by the tree
    DWORD id = 0;
    CKWComPtr<IKWExtensionCallback> callback;
  };
  void Fill();

  GUID point_{};
  CKWComPtr<IKWData> item_;
  std::u16string buttonName_;
  std::vector<Contribution> contributions_;
};
