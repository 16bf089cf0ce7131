// The personal and group profile logics' own parts: the personal delete button, and the group
// delete button contributed to the bar as an extension.
#include "client/basalt/KWStringTable.h"
#include "client/pw/IPWExtensionBar.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreServices.h"
#include "core/reports/DataReport.h"
#include "core/stored/GroupItemRights.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/IGroupCollectionMgr.h"
#include "window/profile/KWCollectProfileLogic.h"
#include "window/profile/KWGroupProfileLogic.h"

bool CKWCollectProfileLogic::OnExtArea(IPWFrame* area) {
  // SetCtrl comes here on each call that has an area; keeping the first button means one button
  // and one click subscription, however often it runs.
  if (button_) return true;
  button_ = KWMakeProfileDeleteButton(area);
  if (!button_) return false;
  events_.Advise(button_.As<IPWElement>(), kPWEventClick, &CKWCollectProfileLogic::OnDeleteClick);
  return true;
}

const GUID& CKWCollectProfileLogic::BarPoint() const { return KWExtBarPoint::TrovaryProfile; }

// Id and uuid are read from the wrapped logic at the click, so the event names the item shown now.
// Nothing is deleted here: the event goes to the control's window for its listeners to act on.
HRESULT CKWCollectProfileLogic::OnDeleteClick(PWEventArgs*) {
  DWORD id = 0;
  GetItemId(&id);
  CKWStringW uuid;
  GetUuid(&uuid);
  CKWEventCenter::GetInstance()->Fire(CtrlHwnd(), kUiDeleteSelected, id, uuid.c_str(), nullptr);
  CKWDataReport::GetInstance()->ReportDeleteFromProfile();
  return S_OK;
}

CKWGroupProfileLogic::CKWGroupProfileLogic() {
  // Slot 0 asks for a button and slot 2 reports its command; slot 1 gets no handler.
  CreateDispatchSink3(sink_, this);
  ConnectHandlerSlot<0>(sink_, &CKWGroupProfileLogic::OnBuildButton);
  ConnectHandlerSlot<2>(sink_, &CKWGroupProfileLogic::OnButtonCommand);
}

CKWGroupProfileLogic::~CKWGroupProfileLogic() {
  // The sink is unregistered while it still exists, then cut off from this object, and released
  // last.
  if (registered_) CoreUnregisterExtension(KWGroupProfileBarPoint, sink_.get());
  DisconnectHandlers3(sink_);
  ReleaseDelegate(sink_);
}

HRESULT CKWGroupProfileLogic::SetCtrl(IPWFrame* pCtrl, IKWData* pData) {
  if (!pData) return E_FAIL;
  // When the wrapper finds no header area, the group id is not taken and no extension is
  // registered.
  const HRESULT hr = CKWProfileLogicWrapper::SetCtrl(pCtrl, pData);
  if (FAILED(hr)) return hr;
  // The id is stored before the registration because OnBuildButton checks the delete right against
  // it. The flag keeps a repeated SetCtrl from registering twice.
  SetGroupID(pData->GetDWord("dwGroupID"));
  if (!registered_ && sink_)
    registered_ = CoreRegisterExtension(KWGroupProfileBarPoint, KWGroupProfileBarPoint, kGroupProfileDeleteButtonId,
                                        static_cast<IKWExtensionCallback*>(sink_.get()));
  return S_OK;
}

HRESULT CKWGroupProfileLogic::SetGroupID(DWORD dwGroupID) {
  groupId_ = dwGroupID;
  return S_OK;
}

HRESULT CKWGroupProfileLogic::GetGroupID(DWORD* pdwGroupID) {
  if (!pdwGroupID) return E_POINTER;
  *pdwGroupID = groupId_;
  return S_OK;
}

HRESULT CKWGroupProfileLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  // A group switch ends here and is not passed to the wrapped logic. The bar on show is not
  // rebuilt, so its button can outlast the right it was built for.
  if (eventId == kUiGroupChanged) {
    if (data && data->GetDWord("dwNewGroupID") != groupId_) SetGroupID(data->GetDWord("dwNewGroupID"));
    return S_OK;
  }
  return CKWProfileLogicWrapper::OnEvent(eventId, p2, p3, data);
}

HRESULT CKWGroupProfileLogic::OnBuildButton(DWORD id, DWORD, IKWData* item, IKWData** attributes) {
  if (!item) return E_FAIL;
  // A foreign id, a missing out-pointer or a missing right answers S_OK with the out-pointer
  // untouched, so no button is given.
  if (id != kGroupProfileDeleteButtonId || !attributes || !CanDeleteGroupItem(groupId_, item->GetDWord(ItemKey::dwId)))
    return S_OK;
  CKWComPtr<IKWData> button;
  CKWComPtr<IKWBuffer> size;
  if (FAILED(Util::Data::CreateKWData(&button)) || !button || FAILED(Util::Data::CreateKWBuffer(&size)) || !size)
    return S_OK;
  // The size travels as a raw buffer of two 32-bit values, width then height, 8 bytes in all; 26 x
  // 22 fits the 22 high bar.
  const uint32_t extent[2] = {26, 22};
  size->SetData(extent, sizeof(extent));
  button->SetBuffer("size", size);
  button->SetString("toolTip", KWLoadString(u"Trovary_Del", GetPlatformModuleName().c_str()));
  CKWStringW texture = GetMiscResPath();
  texture.str() += u"Trovary\\DelBtn.png";
  button->SetString("texture", texture);
  button->SetString("textimagerelation", u"TIR_ImageBeforeText");
  *attributes = button.Detach();
  return S_OK;
}

// The right is checked again: the button may still show from before the right was lost.
HRESULT CKWGroupProfileLogic::OnButtonCommand(DWORD id, DWORD command, IKWData*, IKWData* item) {
  if (!item) return E_FAIL;
  if (id != kGroupProfileDeleteButtonId || command != 0) return S_OK;
  const DWORD lid = item->GetDWord(ItemKey::dwId);
  if (!CanDeleteGroupItem(groupId_, lid)) {
    TROVARY_LOG(kLogProgress, u"CKWGroupProfileLogic::OnDelete!delete refused[groupid=%d,id=%u]", groupId_, lid);
    return S_OK;
  }
  CKWComPtr<IGroupCollectionMgr> mgr;
  if (GetGroupCollectionMgr(&mgr) && mgr) mgr->DeleteItem(lid, FALSE);
  CKWDataReport::GetInstance()->ReportDeleteFromProfile();
  return S_OK;
}
