/*
 * Ties the category combo to one group. Init lets the base set up the combo and then takes the
 * group id from the window's data; a group-changed event replaces the id, and the group manager's
 * requests select an entry. Changing the id only stores it and leaves the combo's selection alone.
 */
#include "window/toolbars/KWGroupSubToolbarLogic.h"

#include "core/base/KWCoreServices.h"
#include "items/base/UiEventIds.h"
#include "public/IGroupCollectionMgr.h"

namespace {
constexpr size_t kSelectCategorySlot = 2;
}  // namespace

CKWGroupSubToolbarLogic::CKWGroupSubToolbarLogic() : CKWCategorySubToolbarLogic(GroupSubToolbarProfile()) {
  ListenForCategoryRequests<kSelectCategorySlot, CKWDelegate7>(KW_IID(IGroupCollectionEvents));
}

HRESULT CKWGroupSubToolbarLogic::Init(IPWFrame* frame, IKWData* data) {
  if (!data) return E_FAIL;
  HRESULT hr = CKWCategorySubToolbarLogic::Init(frame, data);
  SetGroupID(data->GetDWord("dwGroupID"));
  return hr;
}

HRESULT CKWGroupSubToolbarLogic::SetGroupID(DWORD groupId) {
  groupId_ = groupId;
  return S_OK;
}

HRESULT CKWGroupSubToolbarLogic::GetGroupID(DWORD* groupId) {
  if (!groupId) return E_POINTER;
  *groupId = groupId_;
  return S_OK;
}

DWORD CKWGroupSubToolbarLogic::CurrentCategory() {
  CKWComPtr<IGroupCollectionMgr> mgr;
  DWORD category = kCategoryNone;
  if (!GetGroupCollectionMgr(&mgr) || !mgr || FAILED(mgr->NotifyCategoryChange(&category))) return kCategoryNone;
  return category;
}

bool CKWGroupSubToolbarLogic::OnOwnEvent(DWORD eventId, IKWData* data) {
  if (eventId != kUiGroupChanged) return false;
  if (data) {
    const DWORD newGroup = data->GetDWord("dwNewGroupID");
    if (newGroup != groupId_) SetGroupID(newGroup);
  }
  // Taken even without data or when the group is the same, so the base logic does not hear of
  // group changes.
  return true;
}
