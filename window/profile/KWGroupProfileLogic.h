// The group window's profile logic: the base profile logic for one group, which contributes the
// delete button to the header's bar as an extension of the group profile's point: the button is
// given only for an item the user may delete (its author, an administrator or the creator of the
// group), and its click deletes through the group manager after checking that right again. It
// follows group switches (UI event 39) for that check. SetCtrl's data: {dwGroupID}.
#pragma once

#include "client/com/KWGuid.h"
#include "hostui/extmgr/ExtDelegates.h"
#include "window/profile/KWProfileLogicWrapper.h"

inline constexpr GUID CLSID_KWGroupProfileLogic = KWGuidLiteral("5D3A7E21-8C4B-4F19-A6D2-1B7E9C0F3A52");
// The extension point of the group profile's button bar.
inline constexpr GUID KWGroupProfileBarPoint = KWGuidLiteral("5D3A7E21-8C4B-4F19-A6D2-1B7E9C0F3A60");
// The group delete button's id, the registration id of its extension.
inline constexpr DWORD kGroupProfileDeleteButtonId = 1;

class CKWGroupProfileLogic : public CKWProfileLogicWrapper<IKWGroupProfileLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = CLSID_KWGroupProfileLogic;
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupProfileLogic)
    KW_INTERFACE_ENTRY(IKWProfileLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWGroupProfileLogic();
  ~CKWGroupProfileLogic() override;

  HRESULT SetCtrl(IPWFrame* pCtrl, IKWData* pData) override;
  HRESULT SetGroupID(DWORD dwGroupID) override;
  HRESULT GetGroupID(DWORD* pdwGroupID) override;
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  // The extension sink's handlers: the delete button for an item, and its click.
  HRESULT OnBuildButton(DWORD id, DWORD value, IKWData* item, IKWData** attributes);
  HRESULT OnButtonCommand(DWORD id, DWORD command, IKWData* value, IKWData* item);

 protected:
  const GUID& BarPoint() const override { return KWGroupProfileBarPoint; }
  const char16_t* BarButtonName() const override { return u"CollectionBtn"; }

 private:
  DWORD groupId_ = 0;
  CKWComPtr<CKWDispatchSink3<CKWGroupProfileLogic>> sink_;
  bool registered_ = false;
};
