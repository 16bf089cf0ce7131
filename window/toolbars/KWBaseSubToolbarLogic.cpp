#include "window/toolbars/KWBaseSubToolbarLogic.h"

#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"

namespace {

// The filter of the rich-text items of category 2 shows every category: the combo follows.
constexpr DWORD kRichTextItemType = 5;
constexpr DWORD kRichTextAllCategory = 2;

}  // namespace

CKWComPtr<IKWComboSearchCtrl> FindCategoryCombo(IPWFrame* frame) {
  if (!frame) return nullptr;
  CKWComPtr<IPWElement> combo;
  FindChildElement(CKWComPtr<IPWFrame>(frame).As<IPWElement>(), u"CategoryCombo", &combo);
  return combo.As<IKWComboSearchCtrl>();
}

HRESULT CKWBaseSubToolbarLogic::Init(IPWFrame* frame, IKWData*) {
  frame_ = frame;
  combo_ = FindCategoryCombo(frame);
  return S_OK;
}

HRESULT CKWBaseSubToolbarLogic::GetCtrl(IPWFrame** frame) {
  if (!frame) return E_POINTER;
  *frame = nullptr;
  if (frame_) frame_.CopyTo(frame);
  return S_OK;
}

HRESULT CKWBaseSubToolbarLogic::OnEvent(DWORD eventId, DWORD, const char16_t*, IKWData* data) {
  if (eventId != kUiFilterChanged || !combo_ || !data) return S_OK;
  if (data->GetDWord("dwItemType") == kRichTextItemType && data->GetDWord("dwCategory") == kRichTextAllCategory)
    combo_->SelectByIndex(0);
  return S_OK;
}
