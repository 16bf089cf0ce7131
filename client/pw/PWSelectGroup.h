// The selection group: its child buttons by index, and members of any kind with one current
// member or none.
#pragma once

#include <unordered_map>

#include "client/pw/PWElementImpl.h"

class CPWSelectGroup : public CPWElement, public IPWSelectGroup {
 public:
  explicit CPWSelectGroup(DWORD kind);
  ~CPWSelectGroup() override;
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT SelectIndex(DWORD index) override;
  HRESULT GetSelectedIndex(DWORD* index) override;
  HRESULT AddMember(IPWElement* member) override;
  HRESULT RemoveMember(IPWElement* member) override;
  HRESULT GetMemberCount(DWORD* count) override;
  HRESULT SetCurrent(IPWElement* member) override;
  HRESULT GetCurrent(IPWElement** member) override;

  // A member was destroyed: it leaves.
  void OnMemberGone(CPWElement* member);

 private:
  // Each member's core to its outermost object: members stay while they belong. Keyed by the core,
  // so that joining, leaving and the current member's check cost the same in a group of 100k rows.
  using Members = std::unordered_map<CPWElement*, CKWComPtr<IUnknown>>;
  void Leave(Members::iterator it);

  Members members_;
  CPWElement* current_ = nullptr;
  int32_t selectedIndex_ = -1;
  // Told of members that are destroyed; it points back here without a reference, so members
  // do not keep the group.
  CKWComPtr<IPWDestroyListener> watcher_;
};
