// The personal window's profile logic: the base profile logic with a fixed delete button, whose
// click asks the window to delete the shown item (UI event 4; the drafts manager asks first),
// beside the bar that other client modules fill for the item.
#pragma once

#include "client/com/KWGuid.h"
#include "items/base/KWElementEventMap.h"
#include "window/profile/KWProfileLogicWrapper.h"

inline constexpr GUID CLSID_KWCollectProfileLogic = KWGuidLiteral("5D3A7E21-8C4B-4F19-A6D2-1B7E9C0F3A51");

class CKWCollectProfileLogic : public CKWProfileLogicWrapper<IKWProfileLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = CLSID_KWCollectProfileLogic;
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWProfileLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  ~CKWCollectProfileLogic() override { events_.UnadviseAll(); }

  HRESULT OnDeleteClick(PWEventArgs* args);

 protected:
  bool OnExtArea(IPWFrame* area) override;
  const GUID& BarPoint() const override;

 private:
  CKWComPtr<IPWFrame> button_;
  CKWElementEventMap<CKWCollectProfileLogic> events_{this};
};

// Makes the header's delete button ("CollectionBtn", 26 x 22 at the right of the area).
CKWComPtr<IPWFrame> KWMakeProfileDeleteButton(IPWFrame* area);
