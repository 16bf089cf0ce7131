/*
 * Keeps a list of texts with data, scrolls it by whole rows and closes pop-up lists when a press
 * lands elsewhere. Lists marked by SetPopup enter a shared registry of raw pointers, which
 * PWPressOutsidePopups walks; a list leaves it when it is unmarked, finally destroyed or deleted.
 * The first shown row is moved through SetTop, which holds it in range, while ClearList puts it
 * straight back to 0.
 */
#include "client/pw/PWPopupList.h"

#include <algorithm>
#include <vector>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"

namespace {

std::vector<CPWPopupList*>& Popups() {
  static std::vector<CPWPopupList*> popups;
  return popups;
}

void Forget(CPWPopupList* list) {
  auto& popups = Popups();
  popups.erase(std::remove(popups.begin(), popups.end(), list), popups.end());
}

}  // namespace

CPWPopupList::~CPWPopupList() { Forget(this); }
void CPWPopupList::OnFinalDestroy() { Forget(this); }

HRESULT CPWPopupList::SetPopup(BOOL popup) {
  popup_ = popup != FALSE;
  // Forgetting first keeps a list from standing in the registry twice when SetPopup(TRUE) is
  // called again.
  Forget(this);
  if (popup_) Popups().push_back(this);
  return S_OK;
}
HRESULT CPWPopupList::IsPopup(BOOL* popup) { return PWGive(popup, popup_ ? TRUE : FALSE); }

void PWPressOutsidePopups(CPWElement* pressed, PWPoint pt) {
  if (Popups().empty() || !pressed) return;
  PWRect at{};
  pressed->GetScreenRect(&at);
  const PWPoint screen{at.left + pt.x, at.top + pt.y};
  // The frames are held by counted pointers in a copy, because a handler raised below may call
  // SetPopup or drop a list, which would change the registry during the walk.
  std::vector<CKWComPtr<IPWFrame>> lists;
  for (CPWPopupList* list : Popups()) lists.push_back(list->OuterFrame());
  for (const CKWComPtr<IPWFrame>& list : lists) {
    BOOL visible = FALSE;
    PWRect rc{};
    if (FAILED(list->IsVisible(&visible)) || !visible || FAILED(list->GetScreenRect(&rc)) || rc.Contains(screen)) continue;
    CKWComPtr<IKWData> data;
    if (FAILED(Util::Data::CreateKWData(&data)) || !data) continue;
    data->SetInt("nX", screen.x);
    data->SetInt("nY", screen.y);
    PWEventArgs args;
    args.id = kPWEventPopupPressOutside;
    args.pt = screen;
    args.data = data;
    list->RaiseEvent(&args);
    // The handler answers through the data object it was given: bCancelHide set there keeps the
    // list shown.
    if (!data->GetBool("bCancelHide")) list->SetHidden(TRUE);
  }
}

HRESULT CPWPopupList::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWPopupList)) return PWGiveInterface<IPWPopupList>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}
HRESULT CPWPopupList::AddListItem(const char16_t* text, DWORD data) {
  items_.emplace_back(text ? text : u"", data);
  return S_OK;
}
HRESULT CPWPopupList::ClearList() {
  items_.clear();
  chosenIndex_ = -1;
  top_ = 0;
  return S_OK;
}
HRESULT CPWPopupList::GetListCount(DWORD* count) { return PWGive(count, static_cast<DWORD>(items_.size())); }
HRESULT CPWPopupList::GetListItem(DWORD index, CKWStringW* text, DWORD* data) {
  if (index >= items_.size()) return E_INVALIDARG;
  if (text) *text = CKWStringW(items_[index].first);
  if (data) *data = items_[index].second;
  return S_OK;
}
HRESULT CPWPopupList::ChooseListItem(DWORD index) {
  if (index >= items_.size()) return E_INVALIDARG;
  chosenIndex_ = static_cast<int32_t>(index);
  PWEventArgs args;
  args.id = kPWEventListItemChosen;
  args.param = index;
  return RaiseEvent(&args);
}
HRESULT CPWPopupList::GetChosenIndex(int32_t* index) { return PWGive(index, chosenIndex_); }

DWORD CPWPopupList::RowsShown() const {
  const int32_t height = rect_.bottom - rect_.top - border_.top - border_.bottom;
  // A height of 105 with borders of 2 and 3 leaves 100, which is 5 rows of 20. The division needs
  // rowHeight_ above 0, so SetRowHeight refuses 0.
  return std::max<DWORD>(1, height > 0 ? static_cast<DWORD>(height) / rowHeight_ : 1);
}
void CPWPopupList::SetTop(int64_t top) {
  // With 12 items and 5 rows the last allowed top is 7; with 3 items it is 0. Signed 64-bit sums
  // let callers pass a top below 0, which unsigned ones would turn into a huge number.
  const int64_t last = std::max<int64_t>(0, static_cast<int64_t>(items_.size()) - RowsShown());
  top_ = static_cast<DWORD>(std::clamp<int64_t>(top, 0, last));
}
HRESULT CPWPopupList::SetRowHeight(DWORD height) {
  if (height == 0) return E_INVALIDARG;
  rowHeight_ = height;
  SetTop(top_);
  return S_OK;
}
HRESULT CPWPopupList::GetTopIndex(DWORD* index) {
  // The list's height may have changed since the top was set, so the top is clamped again before
  // it is read.
  SetTop(top_);
  return PWGive(index, top_);
}
HRESULT CPWPopupList::EnsureVisible(DWORD index) {
  if (index >= items_.size()) return E_INVALIDARG;
  const DWORD rows = RowsShown();
  // Scrolls no further than needed: with 5 rows shown from 0, row 9 gives 9 - 5 + 1 = 5 and
  // becomes the last shown row.
  if (index < top_) SetTop(index);
  else if (index >= top_ + rows) SetTop(static_cast<int64_t>(index) - rows + 1);
  return S_OK;
}
HRESULT CPWPopupList::SetListBorder(PWRect border) {
  border_ = border;
  SetTop(top_);
  return S_OK;
}
HRESULT CPWPopupList::GetListBorder(PWRect* border) { return PWGive(border, border_); }
HRESULT CPWPopupList::SetScrollViewConfig(const char16_t* config) {
  scrollViewConfig_ = CKWStringW(config ? config : u"");
  return S_OK;
}
HRESULT CPWPopupList::GetScrollViewConfig(CKWStringW* config) { return PWGive(config, scrollViewConfig_); }
HRESULT CPWPopupList::SetMultiple(double factor) {
  multiple_ = factor;
  return S_OK;
}
HRESULT CPWPopupList::GetMultiple(double* factor) { return PWGive(factor, multiple_); }

void CPWPopupList::DefaultAction(PWEventArgs* args) {
  if (args->id != kPWEventWheel || !args->wheel) return;
  SetTop(static_cast<int64_t>(top_) - args->wheel / kPWWheelDelta);
  args->handled = TRUE;
}
