#include "window/search/KWComboSearchCtrl.h"

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWControlHelpers.h"

namespace {

constexpr DWORD kKeyEnter = 13;
constexpr DWORD kKeyUp = 38;
constexpr DWORD kKeyDown = 40;
constexpr DWORD kKeyEsc = 27;

template <class I>
CKWComPtr<I> MakeChild(IPWFrame* parent, const char16_t* name) {
  CKWComPtr<IPWFrame> frame;
  if (FAILED(Util::PW::CreateObject(KW_IID(I), &frame)) || !frame) return nullptr;
  frame->OnCreate(nullptr, nullptr);
  frame->SetName(name);
  parent->AddChild(frame);
  return frame.As<I>();
}

CKWStringW TextOf(IKWData* item) { return item ? item->GetString("strText") : CKWStringW(); }

bool NotInEdit(IKWData* item) {
  CKWComPtr<IKWData> user;
  return item && SUCCEEDED(item->GetData("infUserData", &user)) && user && user->GetBool("bNotInEdit");
}

}  // namespace

CKWComboSearchCtrl::CKWComboSearchCtrl() : events_(this) {
  Util::PW::CreateObject(KW_IID(IPWPanel), KW_IID(IPWFrame), reinterpret_cast<void**>(&inner_));
  if (inner_) SetOuter(Me());
}

IPWElement* CKWComboSearchCtrl::Me() { return static_cast<IPWElement*>(static_cast<IKWComboSearchCtrl*>(this)); }

HRESULT CKWComboSearchCtrl::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWFrameForwarder::OnCreate(attributes, data);
  Build();
  return edit_ && button_ && list_ ? hr : E_FAIL;
}

void CKWComboSearchCtrl::Build() {
  if (edit_ || !inner_) return;
  CKWComPtr<IPWFrame> me(static_cast<IPWFrame*>(static_cast<IKWComboSearchCtrl*>(this)));
  edit_ = MakeChild<IPWEdit>(me, u"edit");
  button_ = MakeChild<IPWButton>(me, u"SearchButton");
  list_ = MakeChild<IPWPopupList>(me, u"ComboBoxList");
  if (CKWComPtr<IPWFrame> list = list_.As<IPWFrame>()) list->SetHidden(TRUE);
  if (edit_) events_.Advise(edit_.As<IPWElement>(), kPWEventTextChanged, &CKWComboSearchCtrl::OnEditTextChanged);
  if (button_) events_.Advise(button_.As<IPWElement>(), kPWEventClick, &CKWComboSearchCtrl::OnButtonClick);
  if (list_) events_.Advise(list_.As<IPWElement>(), kPWEventListItemChosen, &CKWComboSearchCtrl::OnListChoice);
}

HRESULT CKWComboSearchCtrl::FinalDestroy() {
  events_.UnadviseAll();
  edit_ = nullptr;
  button_ = nullptr;
  list_ = nullptr;
  items_.clear();
  current_ = nullptr;
  return CKWFrameForwarder::FinalDestroy();
}

// ---- the edit ----
HRESULT CKWComboSearchCtrl::SetText(const char16_t* text) {
  return edit_ ? edit_->SetEditText(text ? text : u"") : S_OK;
}
HRESULT CKWComboSearchCtrl::GetText(CKWStringW* text) {
  if (!text) return E_POINTER;
  if (!edit_) {
    *text = CKWStringW();
    return S_OK;
  }
  return edit_->GetEditText(text);
}
HRESULT CKWComboSearchCtrl::SetFocus() {
  if (CKWComPtr<IPWFrame> edit = edit_.As<IPWFrame>()) return edit->SetFocus();
  return CKWFrameForwarder::SetFocus();
}

HRESULT CKWComboSearchCtrl::OnEditTextChanged(PWEventArgs*) {
  CKWStringW text;
  GetText(&text);
  buttonMode_ = text.IsEmpty() ? kComboButtonDropDown : kComboButtonErase;
  current_ = nullptr;
  FireOwn(kComboSearchTextChanged, nullptr);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::OnButtonClick(PWEventArgs* args) {
  if (args) args->handled = TRUE;
  if (buttonMode_ == kComboButtonErase) return SetText(u"");
  BOOL open = open_;
  return ShowDropDown(open ? FALSE : TRUE);
}

// ---- events ----
void CKWComboSearchCtrl::FireOwn(DWORD id, IKWData* data) {
  PWEventArgs own;
  own.id = id;
  own.data = data;
  CKWComPtr<IPWElement> me(Me());
  CKWFrameForwarder::OnEvent(me, &own);
}

HRESULT CKWComboSearchCtrl::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (!args) return E_POINTER;
  CKWComPtr<IPWElement> edit = edit_.As<IPWElement>();
  const bool fromBox = sender == Me() || (edit && sender == edit.get());
  if (fromBox && args->id == kPWEventKeyDown) {
    OnKey(args);
    return S_OK;
  }
  // A click into the text area opens the drop-down.
  if (edit && sender == edit.get() && args->id == kPWEventClick) {
    ShowDropDown(TRUE);
    return S_OK;
  }
  return CKWFrameForwarder::OnEvent(sender, args);
}

void CKWComboSearchCtrl::OnKey(PWEventArgs* args) {
  CKWComPtr<IKWData> key;
  Util::Data::CreateKWData(&key);
  key->SetDWord("dwKey", args->key);
  FireOwn(kComboSearchKey, key);
  switch (args->key) {
    case kKeyEnter:
      args->handled = TRUE;
      if (open_) {
        ShowDropDown(FALSE);
        CKWComPtr<IKWData> current = current_;
        SelectItem(current);
      } else {
        ShowDropDown(TRUE);
        current_ = nullptr;
      }
      break;
    case kKeyUp:
    case kKeyDown:
      args->handled = TRUE;
      ShowDropDown(TRUE);
      MoveCurrent(args->key == kKeyDown);
      break;
    case kKeyEsc:
    default: break;
  }
}

void CKWComboSearchCtrl::MoveCurrent(bool down) {
  if (items_.empty()) return;
  const int at = IndexOf(current_);
  int next = at < 0 ? (down ? 0 : static_cast<int>(items_.size()) - 1) : at + (down ? 1 : -1);
  if (next < 0 || next >= static_cast<int>(items_.size())) return;
  current_ = items_[next];
}

// ---- the list ----
int CKWComboSearchCtrl::IndexOf(IKWData* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

void CKWComboSearchCtrl::RefillShownList() {
  if (!list_) return;
  list_->ClearList();
  for (size_t i = 0; i < items_.size(); ++i) list_->AddListItem(TextOf(items_[i]).c_str(), static_cast<DWORD>(i));
}

HRESULT CKWComboSearchCtrl::ClearList() {
  BeginUpdate();
  SelectItem(nullptr);
  items_.clear();
  RefillShownList();
  EndUpdate();
  return S_OK;
}

HRESULT CKWComboSearchCtrl::AddItem(IKWData* item) {
  if (!item) return E_INVALIDARG;
  items_.emplace_back(item);
  if (list_) list_->AddListItem(TextOf(item).c_str(), static_cast<DWORD>(items_.size() - 1));
  return S_OK;
}

HRESULT CKWComboSearchCtrl::RemoveItem(IKWData* item) {
  const int at = IndexOf(item);
  if (at < 0) return E_FAIL;
  CKWComPtr<IKWData> notice;
  Util::Data::CreateKWData(&notice);
  notice->SetInterface("pItem", item);
  notice->SetBool("bCancel", false);
  FireOwn(kComboSearchItemRemoving, notice);
  if (notice->GetBool("bCancel")) return S_FALSE;
  if (current_.get() == item) SelectItem(nullptr);
  CKWComPtr<IKWData> keep(item);
  items_.erase(items_.begin() + IndexOf(item));
  RefillShownList();
  FireOwn(kComboSearchItemRemoved, notice);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::GetItemCount(DWORD* count) {
  if (!count) return E_POINTER;
  *count = static_cast<DWORD>(items_.size());
  return S_OK;
}

HRESULT CKWComboSearchCtrl::GetItemAt(DWORD index, IKWData** item) {
  if (!item) return E_POINTER;
  if (index >= items_.size()) return E_FAIL;
  items_[index].CopyTo(item);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::SelectItem(IKWData* item) {
  CKWComPtr<IUnknown> keep(static_cast<IKWComboSearchCtrl*>(this));
  CKWComPtr<IKWData> chosen(item);
  // Setting the text first: its change notice drops the current entry, which is set after it.
  if (item && !NotInEdit(item)) SetText(TextOf(item).c_str());
  current_ = chosen;
  if (edit_) edit_->SetSel(0, -1);
  if (CKWComPtr<IPWFrame> edit = edit_.As<IPWFrame>()) edit->SetFocus();
  CKWComPtr<IKWData> notice;
  Util::Data::CreateKWData(&notice);
  if (chosen) notice->SetData("infItem", chosen);
  FireOwn(kComboSearchItemChosen, notice);
  if (notice->GetBool("bHideList")) ShowDropDown(FALSE);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::GetCurrentItem(IKWData** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  if (!current_) return S_FALSE;
  current_.CopyTo(item);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::SelectByIndex(DWORD index) {
  if (index >= items_.size()) return E_FAIL;
  CKWComPtr<IKWData> item = items_[index];
  return SelectItem(item);
}

HRESULT CKWComboSearchCtrl::SelectByText(const char16_t* text) {
  const CKWStringW wanted(text ? text : u"");
  for (size_t i = 0; i < items_.size(); ++i)
    if (TextOf(items_[i]) == wanted) return SelectByIndex(static_cast<DWORD>(i));
  return E_FAIL;
}

HRESULT CKWComboSearchCtrl::OnListChoice(PWEventArgs* args) {
  if (!args || args->param >= items_.size()) return S_OK;
  CKWComPtr<IKWData> item = items_[args->param];
  current_ = item;
  ShowDropDown(FALSE);
  return SelectItem(item);
}

HRESULT CKWComboSearchCtrl::ShowDropDown(BOOL open) {
  CKWComPtr<IPWFrame> list = list_.As<IPWFrame>();
  if (!open) {
    if (open_ && list) list->SetHidden(TRUE);
    open_ = FALSE;
    return S_OK;
  }
  if (open_) return S_OK;
  FireOwn(kComboSearchDropDown, nullptr);
  if (items_.empty()) return S_FALSE;
  open_ = TRUE;
  if (list) list->SetHidden(FALSE);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::IsDroppedDown(BOOL* open) {
  if (!open) return E_POINTER;
  *open = open_;
  return S_OK;
}

HRESULT CKWComboSearchCtrl::GetButtonMode(DWORD* mode) {
  if (!mode) return E_POINTER;
  *mode = buttonMode_;
  return S_OK;
}
