// What every per-type logic class is made of: the logic base (its server commands and transfers),
// the module-object and extension interfaces through which the host starts it and the collection
// manager finds it, the personal logic interface forwarded to an inner default object, and the
// provider that tells the manager the class's content type.
//
//   class CLogic4Foo : public CKWLogicClass<CLogic4Foo, 7> { ... };
//
// The group logic classes are made the same way on the group family (its network base, logic
// interface, forwarding and provider): the Family parameter names them.
//
// A class overrides the logic operations its type needs, and ConnectOwnHandlers /
// DisconnectOwnHandlers for the handlers of its own members (bound in Init, removed in Uninit).
//
// The logic objects live on the UI thread, but the logic loop may hold and release references;
// the count is atomic and a last release off the UI thread hands the deletion to the UI loop.
#pragma once

#include <type_traits>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWModuleObject.h"
#include "client/relay/Relay.h"
#include "core/server/CollectLogicBase.h"
#include "core/async/KWDelegate1x2.h"
#include "logic/CollectionLogicForwarding.h"
#include "logic/LogicBase.h"
#include "public/ITrovaryLogicProvider.h"

// The personal family: the personal logic base, logic interface and provider. The provider hands
// out its logic without a reference (the personal manager counts its own).
struct KWPersonalLogicFamily {
  using NetBase = CKWCollectLogicBase;
  using Logic = IKWCollectionLogic;
  using Provider = ITrovaryLogicProvider;
  template <class I>
  using Forwarding = CKWCollectionLogicForwarding<I>;
  static constexpr bool kProviderCounts = false;
};

template <class Derived, DWORD kType, class I = IKWCollectionLogic, class Family = KWPersonalLogicFamily>
class CKWLogicClass : public Family::NetBase,
                      public IKWExtension,
                      public IKWModuleObject,
                      public Family::template Forwarding<I>,
                      public CKWObjectRoot {
  using FamilyLogic = typename Family::Logic;
  using FamilyProvider = typename Family::Provider;

 public:
  static constexpr DWORD kLogicType = kType;
  using ProviderDelegate = CKWDelegate1x2<FamilyProvider, CKWLogicClass>;

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtension)
    KW_INTERFACE_ENTRY(IKWModuleObject)
    KW_INTERFACE_ENTRY(I)
    if constexpr (!std::is_same_v<I, FamilyLogic>) {
      KW_INTERFACE_ENTRY(FamilyLogic)
    }
    KW_INTERFACE_ENTRY(IKWLogic)
    if constexpr (requires { Derived::kLogicIID; }) {
      if (riid_ == Derived::kLogicIID) {
        *ppv_ = static_cast<I*>(this);
        AddRefSelf();
        return S_OK;
      }
    }
  KW_END_INTERFACE_MAP()

  CKWLogicClass() {
    // The object's own count: its posted tasks never delete it; COM references do.
    this->AddTaskRef();
    CreateDelegate1x2(provider_, this);
  }
  ~CKWLogicClass() override { ReleaseDelegate(provider_); }
  CKWLogicClass(const CKWLogicClass&) = delete;
  CKWLogicClass& operator=(const CKWLogicClass&) = delete;

  // ---- IKWModuleObject ----
  HRESULT Init() override {
    ConnectHandler(provider_, &CKWLogicClass::GetLogicType);
    ConnectOwnHandlers();
    return S_OK;
  }
  HRESULT Uninit() override {
    DisconnectHandlers1(provider_);
    DisconnectOwnHandlers();
    return S_OK;
  }

  // ---- IKWExtension ----
  HRESULT GetExtension(REFIID riid, DWORD, DWORD, void** out) override {
    if (riid != KW_IID(FamilyProvider) || !out) return E_NOTIMPL;
    if (!provider_) return E_FAIL;
    *out = static_cast<FamilyProvider*>(provider_.get());
    provider_->AddRef();
    return S_OK;
  }

  // The provider's handler: the class's code and the outermost object's logic interface; with
  // the query's reference in the families whose manager adopts it, else without one (the host
  // keeps the object alive while the manager uses it).
  HRESULT GetLogicType(DWORD* pdwType, FamilyLogic** ppLogic) {
    if (pdwType) *pdwType = kType;
    if (ppLogic) {
      *ppLogic = nullptr;
      CKWComPtr<IUnknown> outer;
      if (SUCCEEDED(this->GetOuter(&outer)) && outer) {
        CKWComPtr<FamilyLogic> logic = outer.template As<FamilyLogic>();
        if constexpr (Family::kProviderCounts)
          *ppLogic = logic.Detach();
        else
          *ppLogic = logic.get();
      }
    }
    return S_OK;
  }

  // Called by the object's final release instead of a plain delete.
  void KWFinalRelease(CKWObjectRoot* self) { KWDeleteOnMainLoop(self); }

  // A class that sends no command of its own leaves every reply to the core's table.
  BOOL OnCollectionCmdReply(DWORD, PendingRequest*, IKWData*, int32_t, IKWBuffer*, IKWData*) override {
    return FALSE;
  }

 protected:
  virtual void ConnectOwnHandlers() {}
  virtual void DisconnectOwnHandlers() {}

  ProviderDelegate* Provider() const { return provider_.get(); }
  // The outermost object's logic interface, through which the class reaches its own overrides
  // (this object's when there is no outer).
  CKWComPtr<FamilyLogic> Self() {
    CKWComPtr<IUnknown> outer;
    if (SUCCEEDED(this->GetOuter(&outer)) && outer)
      if (CKWComPtr<FamilyLogic> logic = outer.template As<FamilyLogic>()) return logic;
    return CKWComPtr<FamilyLogic>(static_cast<FamilyLogic*>(this));
  }

 private:
  void AddRefSelf() { static_cast<IKWExtension*>(this)->AddRef(); }

  CKWComPtr<ProviderDelegate> provider_;
};
