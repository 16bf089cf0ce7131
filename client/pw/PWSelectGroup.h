// The selection group: its child buttons by index, and members of any kind with one current
// member or none.
#pragma once

#include <vector>

#include "client/pw/PWElementImpl.h"

class CPWSelectGroup : public CPWElement, public IPWSelectGroup, public IPWDestroyListener {
 public:
  explicit CPWSelectGroup(DWORD kind) : CPWElement(kind) {}
  ~CPWSelectGroup() override;
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT SelectIndex(DWORD index) override;
  HRESULT GetSelectedIndex(DWORD* index) override;
  HRESULT AddMember(IPWElement* member) override;
  HRESULT RemoveMember(IPWElement* member) override;
  HRESULT GetMemberCount(DWORD* count) override;
  HRESULT SetCurrent(IPWElement* member) override;
  HRESULT GetCurrent(IPWElement** member) override;
  HRESULT OnElementGone(IPWElement* element) override;

 private:
  // Members by their framework object (held without a reference).
  std::vector<CPWElement*> members_;
  CPWElement* current_ = nullptr;
  int32_t selectedIndex_ = -1;
};
