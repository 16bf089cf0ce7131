// The delegate through which a window logic hears the client's account-status changes.
#pragma once

#include "client/services/IKWAccountStatus.h"
#include "core/async/KWDelegate.h"

using KWAccountStatusSlots = KWDelegateSlots<&IKWAccountStatusListener::OnAccountStatus>;

template <class Owner>
class CKWAccountStatusDelegate final : public CKWDelegate<IKWAccountStatusListener, KWAccountStatusSlots, Owner> {
 public:
  using CKWDelegate<IKWAccountStatusListener, KWAccountStatusSlots, Owner>::CKWDelegate;
  HRESULT OnAccountStatus(DWORD kind, DWORD account, IKWData* data) override {
    return this->template Call<0>(kind, account, data);
  }
};
