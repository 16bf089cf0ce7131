// The menu builder (IPWMenuBuilder.h): asks the contributions of its extension point for their
// entries, appends them to a popup menu, and reports a chosen one to the contribution that gave
// it. The menu's items hold the builder (it is their event sink); it holds no item.
#pragma once

#include <string>
#include <vector>

#include "client/pw/IPWElement.h"
#include "client/pw/IPWMenuBuilder.h"
#include "client/pw/PWContributions.h"

class CPWMenuBuilder : public IPWMenuBuilder, public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMenuBuilder)
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()

  HRESULT SetExtensionPoint(REFGUID point) override;
  HRESULT SetContext(IKWData* context) override;
  HRESULT Build(IPWPopupMenu* menu, DWORD* added) override;

  HRESULT OnElementEvent(DWORD id, IPWElement* sender, PWEventArgs* args) override;

 private:
  // A menu item that is a command: whose contribution it reports to, under which name.
  struct Choice {
    IPWElement* item = nullptr;
    size_t contribution = 0;
    std::u16string name;
  };
  // An item of the menu for the entry's properties, named; null when it cannot be made.
  CKWComPtr<IPWFrame> MakeItem(IPWPopupMenu* menu, IKWData* properties, const std::u16string& name);
  void AddChoice(IPWFrame* item, size_t contribution, const std::u16string& name);
  bool AddEntry(IPWPopupMenu* menu, IKWData* entry, size_t contribution);

  GUID point_{};
  CKWComPtr<IKWData> context_;
  std::vector<PWContribution> contributions_;
  std::vector<Choice> choices_;
};
