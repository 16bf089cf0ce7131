#include "window/toolbars/KWCollectSubToolbarLogic.h"

#include "core/base/KWCoreServices.h"
#include "items/base/UiEventIds.h"
#include "public/ITrovaryMgr.h"

namespace {
constexpr size_t kSelectCategorySlot = 27;
}  // namespace

CKWCollectSubToolbarLogic::CKWCollectSubToolbarLogic() : CKWCategorySubToolbarLogic(PersonalSubToolbarProfile()) {
  if (SUCCEEDED(CreateDelegate27(trovaryEvents_, this))) {
    ConnectHandlerSlot<kSelectCategorySlot>(trovaryEvents_, &CKWCollectSubToolbarLogic::SelectCategoryByValue);
    CoreRegisterExtension(KW_IID(ITrovaryEvents), trovaryEvents_.get());
  }
}

CKWCollectSubToolbarLogic::~CKWCollectSubToolbarLogic() {
  if (trovaryEvents_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), trovaryEvents_.get());
  DisconnectHandlers27(trovaryEvents_);
  ReleaseDelegate(trovaryEvents_);
}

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
