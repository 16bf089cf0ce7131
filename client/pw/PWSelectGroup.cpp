#include "client/pw/PWSelectGroup.h"

#include <algorithm>

#include "client/pw/PWEventIds.h"

CPWSelectGroup::~CPWSelectGroup() {
  // The members outlive the group: they forget it.
  for (CPWElement* m : members_) m->RemoveDestroyListener(this);
}

HRESULT CPWSelectGroup::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWSelectGroup)) return PWGiveInterface<IPWSelectGroup>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

HRESULT CPWSelectGroup::SelectIndex(DWORD index) {
  if (index >= children_.size()) return E_INVALIDARG;
  if (selectedIndex_ == static_cast<int32_t>(index)) return S_FALSE;
  selectedIndex_ = static_cast<int32_t>(index);
  for (size_t i = 0; i < children_.size(); ++i) children_[i].core->OnGroupSelected(i == index);
  RaiseSimple(kPWEventSelChanged, index);
  return S_OK;
}
HRESULT CPWSelectGroup::GetSelectedIndex(DWORD* index) {
  if (!index) return E_POINTER;
  if (selectedIndex_ < 0) return E_FAIL;
  *index = static_cast<DWORD>(selectedIndex_);
  return S_OK;
}

HRESULT CPWSelectGroup::AddMember(IPWElement* member) {
  CPWElement* core = CPWElement::FromElement(member);
  if (!core || core->Destroyed()) return E_INVALIDARG;
  if (std::find(members_.begin(), members_.end(), core) != members_.end()) return S_FALSE;
  // Listened to on the core, which forwards GetFrameworkCore but not the listener.
  core->AddDestroyListener(this);
  members_.push_back(core);
  return S_OK;
}
HRESULT CPWSelectGroup::RemoveMember(IPWElement* member) {
  CPWElement* core = CPWElement::FromElement(member);
  auto it = std::find(members_.begin(), members_.end(), core);
  if (!core || it == members_.end()) return S_FALSE;
  members_.erase(it);
  core->RemoveDestroyListener(this);
  if (current_ == core) SetCurrent(nullptr);
  return S_OK;
}
HRESULT CPWSelectGroup::GetMemberCount(DWORD* count) {
  if (!count) return E_POINTER;
  *count = static_cast<DWORD>(members_.size());
  return S_OK;
}
HRESULT CPWSelectGroup::SetCurrent(IPWElement* member) {
  CPWElement* core = member ? CPWElement::FromElement(member) : nullptr;
  if (member && (!core || std::find(members_.begin(), members_.end(), core) == members_.end()))
    return E_INVALIDARG;
  if (core == current_) return S_FALSE;
  if (current_) current_->OnGroupSelected(false);
  current_ = core;
  if (current_) current_->OnGroupSelected(true);
  RaiseSimple(kPWEventSelChanged, 0);
  return S_OK;
}
HRESULT CPWSelectGroup::GetCurrent(IPWElement** member) {
  if (!member) return E_POINTER;
  *member = nullptr;
  if (!current_) return S_FALSE;
  *member = current_->OuterElement().Detach();
  return S_OK;
}
HRESULT CPWSelectGroup::OnElementGone(IPWElement* element) {
  CPWElement* core = CPWElement::FromElement(element);
  std::erase(members_, core);
  if (current_ == core) current_ = nullptr;
  return S_OK;
}
