#include "window/search/KWComboSearchCtrl.h"

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWGive.h"
#include "items/base/KWControlHelpers.h"

namespace {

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

// The framework messages that move the look: the pointer entering and leaving, a press and its
// release.
constexpr DWORD kStateInputs[][3] = {
    {kComboStateNormal, kComboStateHighlight, kPWEventMouseEnter},
    {kComboStateHighlight, kComboStateNormal, kPWEventMouseLeave},
    {kComboStateHighlight, kComboStatePushed, kPWEventMouseDown},
    {kComboStatePushed, kComboStateNormal, kPWEventMouseUp},
};

}  // namespace

CKWComboSearchCtrl::CKWComboSearchCtrl() : events_(this) {
  Util::PW::CreateObject(KW_IID(IPWPanel), KW_IID(IPWFrame), reinterpret_cast<void**>(&inner_));
  if (inner_) SetOuter(Me());
}

IPWElement* CKWComboSearchCtrl::Me() { return static_cast<IPWElement*>(static_cast<IKWComboSearchCtrl*>(this)); }

HRESULT CKWComboSearchCtrl::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWFrameForwarder::OnCreate(attributes, data);
  Build();
  return edit_ && button_ && list_ && states_ ? hr : E_FAIL;
}

void CKWComboSearchCtrl::Build() {
  if (edit_ || !inner_) return;
  CKWComPtr<IPWFrame> me(static_cast<IPWFrame*>(static_cast<IKWComboSearchCtrl*>(this)));
  MakeEdit();
  button_ = MakeChild<IPWButton>(me, u"SearchButton");
  // The keyboard reaches the box through its edit; its button is the pointer's.
  if (CKWComPtr<IPWElement> button = button_.As<IPWElement>()) Util::PW::SetTabStop(button, FALSE);
  list_ = MakeChild<IPWPopupList>(me, u"ComboBoxList");
  if (CKWComPtr<IPWFrame> list = ListFrame()) list->SetHidden(TRUE);
  if (list_) {
    list_->SetPopup(TRUE);
    list_->SetRowHeight(itemHeight_);
  }
  if (SUCCEEDED(Util::PW::CreateObject(KW_IID(IPWStateObject), &states_)) && states_) {
    for (DWORD s = 0; s < kComboStateCount; ++s) states_->AddState(s);
    for (const auto& t : kStateInputs) states_->AddTransition(t[0], t[1], t[2]);
    states_->SetCurrentState(kComboStateNormal);
  }
  if (CKWComPtr<IPWElement> list = list_.As<IPWElement>()) {
    events_.Advise(list, kPWEventListItemChosen, &CKWComboSearchCtrl::OnListChoice);
    events_.Advise(list, kPWEventMouseMove, &CKWComboSearchCtrl::OnListPointer);
    events_.Advise(list, kPWEventMouseEnter, &CKWComboSearchCtrl::OnListPointer);
    events_.Advise(list, kPWEventMouseDown, &CKWComboSearchCtrl::OnListPress);
    events_.Advise(list, kPWEventPopupPressOutside, &CKWComboSearchCtrl::OnListPressOutside);
    events_.Advise(list, kPWEventHidden, &CKWComboSearchCtrl::OnListHidden);
  }
  FollowEnabled();
}

void CKWComboSearchCtrl::MakeEdit() {
  CKWComPtr<IPWFrame> me(static_cast<IPWFrame*>(static_cast<IKWComboSearchCtrl*>(this)));
  CKWStringW text;
  BOOL focused = FALSE;
  CKWComPtr<IPWElement> old = edit_.As<IPWElement>();
  if (old) {
    GetText(&text);
    EditFrame()->HasFocus(&focused);
    events_.DetachElement(old);
    me->RemoveChild(EditFrame());
    EditFrame()->Destroy();
    edit_ = nullptr;
  }
  CKWComPtr<IPWFrame> frame;
  if (FAILED(Util::PW::CreateObject(KW_IID(IPWEdit), &frame)) || !frame) return;
  frame->OnCreate(nullptr, nullptr);
  frame->SetName(u"edit");
  // The edit is the box's first part, before its button and list.
  me->InsertChild(frame, 0);
  edit_ = frame.As<IPWEdit>();
  // A new edit keeps what the box held: its text changes nothing the box reports.
  if (!text.IsEmpty()) edit_->SetEditText(text.c_str());
  CKWComPtr<IPWElement> edit = frame.As<IPWElement>();
  events_.Advise(edit, kPWEventTextChanged, &CKWComboSearchCtrl::OnEditTextChanged);
  events_.Advise(edit, kPWEventFocus, &CKWComboSearchCtrl::OnEditFocus);
  events_.Advise(edit, kPWEventBlur, &CKWComboSearchCtrl::OnEditBlur);
  if (focused) frame->SetFocus();
}

HRESULT CKWComboSearchCtrl::FinalDestroy() {
  events_.UnadviseAll();
  edit_ = nullptr;
  button_ = nullptr;
  list_ = nullptr;
  states_ = nullptr;
  items_.clear();
  current_ = nullptr;
  hover_ = nullptr;
  backgrounds_ = {};
  listBkg_ = itemNormalBkg_ = itemHighlightBkg_ = nullptr;
  buttonLook_ = CKWComboSearchButton();
  return CKWFrameForwarder::FinalDestroy();
}

// ---- the edit ----
HRESULT CKWComboSearchCtrl::SetEditFont(const char16_t* face, DWORD size) {
  return edit_ ? edit_->SetEditFont(face, size) : S_OK;
}
HRESULT CKWComboSearchCtrl::GetEditFont(CKWStringW* face, DWORD* size) {
  if (!face || !size) return E_POINTER;
  return edit_ ? edit_->GetEditFont(face, size) : E_FAIL;
}
HRESULT CKWComboSearchCtrl::SetEncoding(const char16_t* name) {
  const CKWStringW wanted(name ? name : u"");
  // Any other name is the legacy code page's.
  const char16_t* edit = wanted == CKWStringW(u"UTF16") ? u"UTF16" : wanted == CKWStringW(u"UTF8") ? u"UTF8" : u"GBK";
  return edit_ ? edit_->SetEncoding(edit) : S_OK;
}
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
bool CKWComboSearchCtrl::IsEmptyText() {
  CKWStringW text;
  GetText(&text);
  return text.IsEmpty();
}
HRESULT CKWComboSearchCtrl::SetFocus() {
  if (CKWComPtr<IPWFrame> edit = EditFrame()) return edit->SetFocus();
  return CKWFrameForwarder::SetFocus();
}
HRESULT CKWComboSearchCtrl::GetAccessibleName(CKWStringW* name) { return GetText(name); }
HRESULT CKWComboSearchCtrl::GetAccessibleRole(DWORD* role) {
  if (!role) return E_POINTER;
  *role = kPWRoleComboBox;
  return S_OK;
}

HRESULT CKWComboSearchCtrl::OnEditTextChanged(PWEventArgs*) {
  buttonLook_.SetMode(IsEmptyText() ? kComboButtonDropDown : kComboButtonErase);
  current_ = nullptr;
  // The button's width follows its images, which differ by mode.
  LayoutParts();
  FireOwn(kComboSearchTextChanged, nullptr);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::OnEditFocus(PWEventArgs*) {
  FireOwn(kComboSearchFocus, nullptr);
  return S_OK;
}
HRESULT CKWComboSearchCtrl::OnEditBlur(PWEventArgs*) {
  FireOwn(kComboSearchBlur, nullptr);
  ShowDropDown(FALSE);
  return S_OK;
}

// ---- events ----
void CKWComboSearchCtrl::FireOwn(DWORD id, IKWData* data) {
  PWEventArgs own;
  own.id = id;
  own.data = data;
  CKWComPtr<IPWElement> me(Me());
  CKWFrameForwarder::OnEvent(me, &own);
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
  item->SetBool("bItemErase", itemErase_);
  item->SetString("strEraseButtonName", itemEraseName_.c_str());
  item->SetString("strItemExtraText", itemExtraText_.c_str());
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
  if (hover_.get() == item) hover_ = nullptr;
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
  hover_ = chosen;
  if (edit_) edit_->SetSel(0, -1);
  if (CKWComPtr<IPWFrame> edit = EditFrame()) edit->SetFocus();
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

HRESULT CKWComboSearchCtrl::GetCurrentIndex(int32_t* index) {
  if (!index) return E_POINTER;
  *index = IndexOf(current_);
  return S_OK;
}

HRESULT CKWComboSearchCtrl::SetFlags(DWORD flags) {
  flags_ = flags;
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetFlags(DWORD* flags) { return PWGive(flags, flags_); }

HRESULT CKWComboSearchCtrl::SetItemErase(BOOL erase) {
  itemErase_ = erase != FALSE;
  for (const CKWComPtr<IKWData>& item : items_) item->SetBool("bItemErase", itemErase_);
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetItemErase(BOOL* erase) { return PWGive(erase, itemErase_ ? TRUE : FALSE); }
HRESULT CKWComboSearchCtrl::SetItemEraseName(const char16_t* name) {
  itemEraseName_ = CKWStringW(name ? name : u"");
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetItemEraseName(CKWStringW* name) { return PWGive(name, itemEraseName_); }
HRESULT CKWComboSearchCtrl::SetItemExtraText(const char16_t* text) {
  itemExtraText_ = CKWStringW(text ? text : u"");
  for (const CKWComPtr<IKWData>& item : items_) item->SetString("strItemExtraText", itemExtraText_.c_str());
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetItemExtraText(CKWStringW* text) { return PWGive(text, itemExtraText_); }

// The list keeps these itself; without a list they are nothing.
HRESULT CKWComboSearchCtrl::SetListBorder(PWRect border) {
  if (list_) list_->SetListBorder(border);
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetListBorder(PWRect* border) {
  return list_ ? list_->GetListBorder(border) : PWGive(border, PWRect{});
}
HRESULT CKWComboSearchCtrl::SetScrollViewConfig(const char16_t* config) {
  if (list_) list_->SetScrollViewConfig(config);
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetScrollViewConfig(CKWStringW* config) {
  return list_ ? list_->GetScrollViewConfig(config) : PWGive(config, CKWStringW());
}
HRESULT CKWComboSearchCtrl::SetMultiple(double factor) {
  if (list_) list_->SetMultiple(factor);
  return S_OK;
}
HRESULT CKWComboSearchCtrl::GetMultiple(double* factor) {
  return list_ ? list_->GetMultiple(factor) : PWGive(factor, 0.0);
}

HRESULT CKWComboSearchCtrl::SetHoverItem(IKWData* item) {
  if (item && IndexOf(item) < 0) return E_INVALIDARG;
  hover_ = item;
  return S_OK;
}

HRESULT CKWComboSearchCtrl::GetHoverItem(IKWData** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  if (!hover_) return S_FALSE;
  hover_.CopyTo(item);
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
  CKWComPtr<IPWFrame> list = ListFrame();
  if (!open) {
    if (open_ && list) list->SetHidden(TRUE);
    open_ = FALSE;
    return S_OK;
  }
  if (open_) return S_OK;
  FireOwn(kComboSearchDropDown, nullptr);
  if (items_.empty()) return S_FALSE;
  // The entry shown in the box is the one highlighted when the list opens.
  hover_ = current_;
  open_ = TRUE;
  PlaceDropDown();
  if (list) list->SetHidden(FALSE);
  ScrollIntoView(IndexOf(current_));
  return S_OK;
}

void CKWComboSearchCtrl::ScrollIntoView(int index) {
  CKWComPtr<IPWFrame> list = ListFrame();
  if (!list || index < 0) return;
  // One redraw for the scroll, when it is done.
  list->BeginUpdate();
  list_->EnsureVisible(static_cast<DWORD>(index));
  list->EndUpdate();
}

HRESULT CKWComboSearchCtrl::IsDroppedDown(BOOL* open) {
  if (!open) return E_POINTER;
  *open = open_;
  return S_OK;
}

HRESULT CKWComboSearchCtrl::GetButtonMode(DWORD* mode) {
  if (!mode) return E_POINTER;
  *mode = buttonLook_.Mode();
  return S_OK;
}
