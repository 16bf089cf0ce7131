// The item of a UI task: a local id and a server id, at the bottom of every task's wrapping.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "editor/uitasks/IKWUITask.h"

class CKWItemQuery : public CKWForwardingLogic<IKWItemQuery, IKWLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWItemQuery);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWItemQuery)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT GetItemId(DWORD* pdwLocalID) override;
  HRESULT GetCid(CKWStringW* pstrCid) override;
  HRESULT SetItem(DWORD dwLocalID, const char16_t* cid) override;

 private:
  DWORD dwItemId_ = 0;
  CKWStringW cid_;
};
