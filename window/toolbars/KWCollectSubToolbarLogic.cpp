#include "window/toolbars/KWCollectSubToolbarLogic.h"

#include "core/base/KWCoreServices.h"
#include "items/base/UiEventIds.h"
#include "public/ITrovaryMgr.h"

CKWCollectSubToolbarLogic::CKWCollectSubToolbarLogic() : CKWCategorySubToolbarLogic(PersonalSubToolbarProfile()) {}

DWORD CKWCollectSubToolbarLogic::CurrentCategory() {
  CKWComPtr<ITrovaryMgr> mgr;
  DWORD category = kCategoryNone;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->GetSelectedCategory(&category))) return kCategoryNone;
  return category;
}

bool CKWCollectSubToolbarLogic::OnOwnEvent(DWORD eventId, IKWData* data) {
  if (eventId != kUiCreateNote) return false;
  if (data) SelectCategoryByValue(data->GetDWord("dwCategory"));
  return true;
}
