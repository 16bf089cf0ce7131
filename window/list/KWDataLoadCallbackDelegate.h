// The load callback an owner hands to a data provider: OnLoadSrv calls handler 0, OnLoadLocal
// handler 1. The owner releases it (ReleaseDelegate) before it goes; a provider that still holds
// it then gets E_UNEXPECTED.
#pragma once

#include "core/async/KWDelegate.h"
#include "public/IKWDataProvider.h"

using KWDataLoadCallbackSlots = KWDelegateSlots<&IKWDataLoadCallback::OnLoadSrv, &IKWDataLoadCallback::OnLoadLocal>;

template <class Owner>
class CKWDataLoadCallbackDelegate final : public CKWDelegate<IKWDataLoadCallback, KWDataLoadCallbackSlots, Owner> {
  using Base = CKWDelegate<IKWDataLoadCallback, KWDataLoadCallbackSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnLoadSrv(int nCode, BOOL bAsc, IKWData* pData) override { return this->template Call<0>(nCode, bAsc, pData); }
  HRESULT OnLoadLocal(int nCode, BOOL bReload, IKWData* pData) override {
    return this->template Call<1>(nCode, bReload, pData);
  }
};
