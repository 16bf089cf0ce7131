/*
 * Binds the category combo to the personal collection: the manager tells which category is shown
 * now, while requests from other modules and the create-note event both end in
 * SelectCategoryByValue.
 */
#include "window/toolbars/KWCollectSubToolbarLogic.h"

#include "core/base/KWCoreServices.h"
#include "items/base/UiEventIds.h"
#include "public/ITrovaryMgr.h"

namespace {
constexpr size_t kSelectCategorySlot = 27;
}  // namespace

CKWCollectSubToolbarLogic::CKWCollectSubToolbarLogic() : CKWCategorySubToolbarLogic(PersonalSubToolbarProfile()) {
  ListenForCategoryRequests<kSelectCategorySlot, CKWDelegate27>(KW_IID(ITrovaryEvents));
}

DWORD CKWCollectSubToolbarLogic::CurrentCategory() {
  CKWComPtr<ITrovaryMgr> mgr;
  DWORD category = kCategoryNone;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->GetSelectedCategory(&category))) return kCategoryNone;
  return category;
}

bool CKWCollectSubToolbarLogic::OnOwnEvent(DWORD eventId, IKWData* data) {
  if (eventId != kUiCreateNote) return false;
  // The result is dropped: the event counts as taken even when no entry has that category.
  if (data) SelectCategoryByValue(data->GetDWord("dwCategory"));
  return true;
}
