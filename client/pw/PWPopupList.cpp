#include "client/pw/PWPopupList.h"

#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"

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
