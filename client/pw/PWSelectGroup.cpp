/*
 * Tracks two independent selections: one of its children by index, and a current one among members
 * that need not be its children. Both tell the elements through OnGroupSelected and then raise the
 * same event. The group holds a reference to each member and listens for its destruction through a
 * watcher, so a destroyed member drops out of the map by itself.
 */
#include "client/pw/PWSelectGroup.h"

#include "client/pw/PWEventIds.h"

namespace {
// A separate counted object, so that an element can still hold the listener after the group has
// gone. Its pointer back to the group is not counted, which avoids a reference cycle; the group
// clears it in its destructor.
class CPWGroupWatcher : public IPWDestroyListener, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWDestroyListener)
  KW_END_INTERFACE_MAP()
  explicit CPWGroupWatcher(CPWSelectGroup* group) : group_(group) {}
  HRESULT OnElementGone(IPWElement* element) override {
    if (group_) group_->OnMemberGone(CPWElement::FromElement(element));
    return S_OK;
  }
  void Forget() { group_ = nullptr; }

 private:
  CPWSelectGroup* group_;
};
}  // namespace

CPWSelectGroup::CPWSelectGroup(DWORD kind) : CPWElement(kind) {
  KWCreateObject<CPWGroupWatcher>(&watcher_, this);
}

CPWSelectGroup::~CPWSelectGroup() {
  // From here on a notification finds no group and does nothing. The cores in the loop below are
  // still alive because the map holds their references.
  if (watcher_) static_cast<CPWGroupWatcher*>(watcher_.get())->Forget();
  for (auto& [core, holder] : members_) core->RemoveDestroyListener(watcher_);
}

HRESULT CPWSelectGroup::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWSelectGroup)) return PWGiveInterface<IPWSelectGroup>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

HRESULT CPWSelectGroup::SelectIndex(DWORD index) {
  if (index >= children_.size()) return E_INVALIDARG;
  if (selectedIndex_ == static_cast<int32_t>(index)) return S_FALSE;
  selectedIndex_ = static_cast<int32_t>(index);
  // Each child is told, not just the two that change, so their states agree with the index.
  for (size_t i = 0; i < children_.size(); ++i) children_[i].core->OnGroupSelected(i == index);
  RaiseSimple(kPWEventSelChanged, index);
  return S_OK;
}
HRESULT CPWSelectGroup::GetSelectedIndex(DWORD* index) {
  if (!index) return E_POINTER;
  // A negative index means that no child is selected.
  if (selectedIndex_ < 0) return E_FAIL;
  *index = static_cast<DWORD>(selectedIndex_);
  return S_OK;
}

HRESULT CPWSelectGroup::AddMember(IPWElement* member) {
  CPWElement* core = CPWElement::FromElement(member);
  // Without a watcher the group could not learn of a member's destruction, so nothing is accepted.
  if (!core || core->Destroyed() || !watcher_) return E_INVALIDARG;
  if (members_.count(core)) return S_FALSE;
  // Listened to on the core, which a wrapper reaches through GetFrameworkCore.
  core->AddDestroyListener(watcher_);
  // The key is the core, while the reference is held on the outer object that may wrap it.
  members_.emplace(core, core->Outer());
  return S_OK;
}

// The moved reference keeps the core alive to the end of the function, which the last two steps
// rely on. SetCurrent(nullptr) still has to tell it that it is unselected.
void CPWSelectGroup::Leave(Members::iterator it) {
  CPWElement* core = it->first;
  CKWComPtr<IUnknown> gone = std::move(it->second);  // let go after the list is consistent
  members_.erase(it);
  core->RemoveDestroyListener(watcher_);
  if (current_ == core) SetCurrent(nullptr);
}

HRESULT CPWSelectGroup::RemoveMember(IPWElement* member) {
  auto it = members_.find(CPWElement::FromElement(member));
  if (it == members_.end()) return S_FALSE;
  Leave(it);
  return S_OK;
}
HRESULT CPWSelectGroup::GetMemberCount(DWORD* count) {
  if (!count) return E_POINTER;
  *count = static_cast<DWORD>(members_.size());
  return S_OK;
}
HRESULT CPWSelectGroup::SetCurrent(IPWElement* member) {
  CPWElement* core = member ? CPWElement::FromElement(member) : nullptr;
  // Only a registered member can become current; null passes and clears the selection.
  if (member && (!core || !members_.count(core))) return E_INVALIDARG;
  if (core == current_) return S_FALSE;
  // The old member is unselected before the new one is selected, so two are never selected at once
  // by this call.
  if (current_) current_->OnGroupSelected(false);
  current_ = core;
  if (current_) current_->OnGroupSelected(true);
  // Carries 0, since a member has no index, unlike the event from SelectIndex.
  RaiseSimple(kPWEventSelChanged, 0);
  return S_OK;
}
HRESULT CPWSelectGroup::GetCurrent(IPWElement** member) {
  if (!member) return E_POINTER;
  *member = nullptr;
  // No current member is not an error: the caller gets S_FALSE and a null pointer.
  if (!current_) return S_FALSE;
  *member = current_->OuterElement().Detach();
  return S_OK;
}
void CPWSelectGroup::OnMemberGone(CPWElement* member) {
  auto it = members_.find(member);
  if (it == members_.end()) return;
  if (current_ == member) current_ = nullptr;  // gone: no event, nobody to tell it is unselected
  // As in Leave, the reference is dropped only after the entry is erased, so anything its release
  // sets off finds a consistent map.
  CKWComPtr<IUnknown> gone = std::move(it->second);
  members_.erase(it);
}
