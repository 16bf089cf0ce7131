// The group window's profile logic: the base profile logic for one group, whose delete button
// shows only for an item the user may delete (its author, an administrator or the creator of the
// group) and deletes through the group manager after checking that right again. It follows
// group switches (UI event 39) for that check. SetCtrl's data: {dwGroupID}.
#pragma once

#include "client/com/KWGuid.h"
#include "window/profile/KWProfileLogicWrapper.h"

inline constexpr GUID CLSID_KWGroupProfileLogic = KWGuidLiteral("5D3A7E21-8C4B-4F19-A6D2-1B7E9C0F3A52");

class CKWGroupProfileLogic : public CKWProfileLogicWrapper<IKWGroupProfileLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = CLSID_KWGroupProfileLogic;
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupProfileLogic)
    KW_INTERFACE_ENTRY(IKWProfileLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  HRESULT SetCtrl(IPWFrame* pCtrl, IKWData* pData) override;
  HRESULT SetGroupID(DWORD dwGroupID) override;
  HRESULT GetGroupID(DWORD* pdwGroupID) override;
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

 protected:
  void OnDelete(DWORD id, const CKWStringW& uuid) override;

 private:
  DWORD groupId_ = 0;
};
