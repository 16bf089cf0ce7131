/*
 * Moves a highlight through the category combo by keyboard and turns it into a choice only when
 * the navigation ends. The highlight lives in remembered_, apart from the combo's current entry.
 * Init finds the combo and attaches the key handler, and may run again because Detach drops the
 * former one first. Without a combo, keys and filter events are ignored.
 */
#include "window/toolbars/KWBaseSubToolbarLogic.h"

#include "client/pw/PWEventIds.h"
#include "core/codes/ItemTypes.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"
#include "window/search/ComboSearchEvents.h"

namespace {

// The filter of the rich-text items of category 2 shows every category: the combo follows.
constexpr DWORD kRichTextAllCategory = 2;

}  // namespace

CKWComPtr<IKWComboSearchCtrl> FindCategoryCombo(IPWFrame* frame) {
  if (!frame) return nullptr;
  CKWComPtr<IPWElement> combo;
  FindChildElement(CKWComPtr<IPWFrame>(frame).As<IPWElement>(), u"CategoryCombo", &combo);
  // A missing child, or one that is not such a combo, gives null.
  return combo.As<IKWComboSearchCtrl>();
}

CKWBaseSubToolbarLogic::~CKWBaseSubToolbarLogic() { Detach(); }

void CKWBaseSubToolbarLogic::Detach() {
  keys_.DetachAll();
  combo_ = nullptr;
  remembered_ = nullptr;
}

HRESULT CKWBaseSubToolbarLogic::Init(IPWFrame* frame, IKWData*) {
  Detach();
  frame_ = frame;
  combo_ = FindCategoryCombo(frame);
  DWORD comboId = 0;
  // The handler is filed under the combo's element id, so both the id and the attachment are
  // needed. If either fails, Init still returns S_OK and only the keyboard is lost.
  if (combo_ && SUCCEEDED(combo_->GetElementId(&comboId)) && SUCCEEDED(keys_.Attach(combo_.As<IPWElement>())))
    keys_.AddHandler2(comboId, kPWEventKeyDown, &CKWBaseSubToolbarLogic::OnComboMessage);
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
  if (data->GetDWord("dwItemType") == ItemType_RichText && data->GetDWord("dwCategory") == kRichTextAllCategory)
    combo_->SelectByIndex(0);
  return S_OK;
}

// ---- the keyboard ----
HRESULT CKWBaseSubToolbarLogic::OnComboMessage(DWORD, PWEventArgs* message, DWORD, DWORD, DWORD) {
  if (!combo_ || !message) return S_OK;
  const DWORD key = message->key;
  // The combo leaves these to the navigation here.
  if (IsComboBoxKey(key)) message->handled = TRUE;
  BOOL open = FALSE;
  combo_->IsDroppedDown(&open);
  switch (key) {
    case kPWKeyTab:
      // On a closed list Tab chooses nothing.
      if (open) ChooseRemembered();
      break;
    case kPWKeyReturn:
      if (open) {
        ChooseRemembered();
      } else {
        combo_->SetState(kComboStatePushed);
        // Enter on a closed list opens it with the current entry as the highlight, so a second
        // Enter chooses that same entry. The old highlight is dropped first, so a failed call
        // cannot leave it behind.
        remembered_ = nullptr;
        combo_->GetCurrentItem(&remembered_);
      }
      break;
    // Works on a closed list too: with no highlight it only sets the normal state.
    case kPWKeyEscape: ChooseRemembered(); break;
    case kPWKeyUp:
    case kPWKeyDown:
      combo_->SetState(kComboStatePushed);
      MoveRemembered(key == kPWKeyDown);
      break;
    default: break;
  }
  return S_OK;
}

void CKWBaseSubToolbarLogic::ChooseRemembered() {
  // Taken out before the combo is called, so the navigation is already over when the selection is
  // made.
  CKWComPtr<IKWData> chosen = remembered_;
  remembered_ = nullptr;
  combo_->SetState(kComboStateNormal);
  // Without a highlight the category shown stays chosen: choosing none would leave the combo
  // with no current entry, from which the arrows find nothing to move on from.
  if (chosen) combo_->SelectItem(chosen);
}

void CKWBaseSubToolbarLogic::MoveRemembered(bool down) {
  // The first arrow press starts from the current entry.
  if (!remembered_) combo_->GetCurrentItem(&remembered_);
  DWORD count = 0;
  combo_->GetItemCount(&count);
  int at = -1;
  // Entries are matched by pointer, so the combo has to return the same object for an entry each
  // time. With no match at stays -1 and nothing moves.
  for (DWORD i = 0; i < count && at < 0; ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(combo_->GetItemAt(i, &item)) && item == remembered_) at = static_cast<int>(i);
  }
  if (at < 0) return;
  const int next = at + (down ? 1 : -1);
  CKWComPtr<IKWData> item;
  // The ends do not wrap: Up from entry 0 gives -1 and is refused here, while Down from the last
  // entry relies on GetItemAt to fail or give no item.
  if (next < 0 || FAILED(combo_->GetItemAt(static_cast<DWORD>(next), &item)) || !item) return;
  // Only the hover moves; the category stays as it is until ChooseRemembered.
  combo_->SetHoverItem(item);
  remembered_ = item;
}
