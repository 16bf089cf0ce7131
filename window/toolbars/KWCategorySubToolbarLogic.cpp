/*
 * Fills a category combo and turns a choice made in it into a category-changed event for the
 * window. The category travels inside each combo entry as user data: AddCategoryItem writes it and
 * CategoryOf reads it back, both when an entry is chosen and when one is looked up by value. Init
 * finds the combo, fills it and then subscribes to choices. Window events are offered to the
 * derived logic first and go to the wrapped logic when it declines them.
 */
#include "window/toolbars/KWCategorySubToolbarLogic.h"

#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "window/search/ComboSearchEvents.h"
#include "window/toolbars/KWBaseSubToolbarLogic.h"

namespace {

// The category an entry stands for, kCategoryNone when it cannot be read.
DWORD CategoryOf(IKWData* item) {
  CKWComPtr<IKWData> user;
  KWValue value;
  if (!item || FAILED(item->GetData("infUserData", &user)) || !user || !user->GetValue("dwSelCategory", &value) ||
      !value.IsInteger())
    return kCategoryNone;
  return static_cast<DWORD>(value.u);
}

}  // namespace

CKWCategorySubToolbarLogic::CKWCategorySubToolbarLogic(const KWSubToolbarProfile& profile)
    : profile_(profile), events_(this) {}

CKWCategorySubToolbarLogic::~CKWCategorySubToolbarLogic() {
  // Set only when a derived constructor managed to create its listener; it must run while this
  // object still exists, since the listener's slot points here.
  if (stopListening_) stopListening_();
  events_.UnadviseAll();
}

HRESULT CKWCategorySubToolbarLogic::Init(IPWFrame* frame, IKWData* data) {
  HRESULT hr = Forward(&IKWSubToolbarLogic::Init, frame, data);
  // A repeated Init drops the subscription to the earlier combo before looking for a new one.
  events_.UnadviseAll();
  frame_ = frame;
  combo_ = FindCategoryCombo(frame);
  if (!combo_) return hr;
  Fill();
  // Subscribed after the first entry was selected: filling announces nothing.
  events_.Advise(combo_.As<IPWElement>(), kComboSearchItemChosen, &CKWCategorySubToolbarLogic::OnCategorySelected);
  return hr;
}

void CKWCategorySubToolbarLogic::Fill() {
  // The open list shows as many entries as the window's profile asks for.
  DWORD itemHeight = 0;
  // An item height of 20 with listRows at 5 gives a list height of 100.
  if (SUCCEEDED(combo_->GetItemHeight(&itemHeight))) combo_->SetListHeight(itemHeight * profile_.listRows);
  combo_->BeginUpdate();
  for (size_t i = 0; i < profile_.count; ++i) AddCategoryItem(profile_.categories[i]);
  combo_->SelectByIndex(0);
  combo_->EndUpdate();
}

void CKWCategorySubToolbarLogic::AddCategoryItem(DWORD category) {
  CKWComPtr<IKWData> item, user;
  Util::Data::CreateKWData(&item);
  Util::Data::CreateKWData(&user);
  user->SetDWord("dwSelCategory", category);
  item->SetData("infUserData", user);
  item->SetString("strText", KWLoadString(CategoryTextKey(category), GetPlatformModuleName()).c_str());
  combo_->AddItem(item);
}

HRESULT CKWCategorySubToolbarLogic::OnCategorySelected(PWEventArgs* args) {
  CKWComPtr<IKWData> item;
  if (!args || !args->data || FAILED(args->data->GetData("infItem", &item)) || !item) return S_OK;
  CKWComPtr<IKWData> change;
  Util::Data::CreateKWData(&change);
  // Read before the event is fired, so that receivers get the category from before they react.
  change->SetDWord("dwOldCategory", CurrentCategory());
  change->SetDWord("dwSelCategory", CategoryOf(item));
  DWORD hwnd = 0;
  if (frame_) frame_->GetHWND(&hwnd);
  // Announced also when nothing changed: the receivers decide.
  CKWEventCenter::GetInstance()->Fire(hwnd, kUiCategoryChanged, 0, u"", change);
  return S_OK;
}

HRESULT CKWCategorySubToolbarLogic::SelectCategoryByValue(DWORD category) {
  DWORD count = 0;
  if (!combo_ || FAILED(combo_->GetItemCount(&count))) return E_FAIL;
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IKWData> item;
    // An entry without a readable category compares as kCategoryNone and does not stop the search.
    if (SUCCEEDED(combo_->GetItemAt(i, &item)) && CategoryOf(item) == category) return combo_->SelectByIndex(i);
  }
  return E_FAIL;
}

HRESULT CKWCategorySubToolbarLogic::OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) {
  if (OnOwnEvent(eventId, data)) return S_OK;
  // The wrapped logic is asked for its event interface on each call; if it has none, the event
  // ends here as a success.
  CKWComPtr<IKWEventHandler> inner = CKWComPtr<IUnknown>(static_cast<IUnknown*>(Inner())).As<IKWEventHandler>();
  return inner ? inner->OnEvent(eventId, p2, p3, data) : S_OK;
}
