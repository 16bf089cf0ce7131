/*
 * Checks a wrapper that answers some operations itself and forwards the rest to an inner object
 * made by the core. The inner object is told about its wrapper through AttachOuter and can call
 * back through it, so an override in the wrapper also takes effect for code that runs inside. The
 * link back is not counted, which avoids a cycle but means it has to be cut when the wrapper goes.
 * The tests cover the normal path, a missing inner object, and an inner object that outlives its
 * wrapper.
 */
#include <gtest/gtest.h>

#include "client/com/KWClassFactory.h"
#include "core/base/KWForwardingLogic.h"
#include "testing/client/KWClientFixture.h"

namespace {

// A logic interface below the root one, with a default object that the core makes.
struct ITestLogic : IKWLogic {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4BF001");
  // Overridden by the wrapping class.
  virtual HRESULT GetName(const char16_t** out) = 0;
  // Implemented by the default object, which asks the outermost object for the name.
  virtual HRESULT Describe(const char16_t** out) = 0;

 protected:
  ~ITestLogic() = default;
};

// The object that the core makes for ITestLogic; it works alone or behind a wrapper, depending on
// whether AttachOuter was called.
class CDefaultTestLogic : public ITestLogic, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITestLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT AttachOuter(IUnknown* outer) override {
    outer_ = outer;
    return S_OK;
  }
  // Without an outer object it names itself as the outermost. Either way a reference is added,
  // which the caller has to release.
  HRESULT GetOuter(IUnknown** out) override {
    *out = outer_ ? outer_ : static_cast<ITestLogic*>(this);
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT GetName(const char16_t** out) override {
    *out = u"default";
    return S_OK;
  }
  HRESULT Describe(const char16_t** out) override {
    CKWComPtr<IUnknown> outer;
    GetOuter(&outer);
    // Asks the outermost object and not itself, so with CNamedLogic around it the name is "named"
    // and not "default". The outer object may lack the interface, hence the check below.
    CKWComPtr<ITestLogic> logic = outer.As<ITestLogic>();
    return logic ? logic->GetName(out) : E_NOINTERFACE;
  }

 private:
  IUnknown* outer_ = nullptr;  // not counted: the outer owns this object
};

HRESULT CreateDefaultTestLogic(REFIID riid, void** ppv) {
  return CKWObject<CDefaultTestLogic>::CreateInstance(riid, ppv);
}

// Overrides GetName and passes Describe on, which is the mix needed to see the inner object call
// back out.
class CNamedLogic : public CKWForwardingLogic<ITestLogic>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITestLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT GetName(const char16_t** out) override {
    *out = u"named";
    return S_OK;
  }
  HRESULT Describe(const char16_t** out) override { return Forward(&ITestLogic::Describe, out); }
  // Makes the inherited Inner() reachable for the tests; no reference is added for the caller.
  ITestLogic* InnerObject() const { return Inner(); }
};

class CRootOnlyLogic : public CKWForwardingLogic<IKWLogic>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()
  IKWLogic* InnerObject() const { return Inner(); }
};

class ForwardingLogicTest : public KWClientFixture {
 protected:
  void RegisterDefaultTestLogic() {
    // Static, so that the entry stays valid after this function returns, for as long as the
    // factory may use it.
    static const KWClassEntry entry = {&KW_IID(ITestLogic), "CDefaultTestLogic", &CreateDefaultTestLogic};
    CKWComPtr<IClassFactory> factory;
    // A failing ASSERT here leaves only this helper; the test that called it goes on.
    ASSERT_EQ(S_OK, KWCreateClassFactory(entry, KWClientObjects(), &factory));
    ASSERT_EQ(S_OK, client().Core()->RegisterClassFactory(KW_IID(ITestLogic), factory));
  }
};

TEST_F(ForwardingLogicTest, RootLogicKnowsTheWrapperAsItsOuterObject) {
  CKWComPtr<CKWObject<CRootOnlyLogic>> logic;
  ASSERT_EQ(S_OK, CKWObject<CRootOnlyLogic>::Create(&logic));
  ASSERT_NE(nullptr, logic->InnerObject());

  CKWComPtr<IUnknown> outer;
  ASSERT_EQ(S_OK, logic->GetOuter(&outer));
  CKWComPtr<IUnknown> self;
  // In COM two pointers mean the same object when their IUnknown pointers are equal, so the
  // wrapper is asked for its own before comparing.
  logic->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&self));
  EXPECT_EQ(self.get(), outer.get());
}

TEST_F(ForwardingLogicTest, DefaultObjectReachesTheOverrideThroughTheOuterObject) {
  RegisterDefaultTestLogic();
  CKWComPtr<CKWObject<CNamedLogic>> logic;
  ASSERT_EQ(S_OK, CKWObject<CNamedLogic>::Create(&logic));
  const char16_t* text = nullptr;
  // The call goes from the wrapper to the default object, from there through GetOuter back to the
  // wrapper, and ends in CNamedLogic::GetName.
  ASSERT_EQ(S_OK, logic->Describe(&text));
  EXPECT_EQ(std::u16string(u"named"), text);
  client().Core()->UnregisterClassFactory(KW_IID(ITestLogic));
}

TEST_F(ForwardingLogicTest, WithoutInnerObjectEveryForwardedOperationFails) {
  // No factory for the interface: the core makes nothing.
  CKWComPtr<CKWObject<CNamedLogic>> logic;
  // Creation succeeds even though no inner object could be made; the lack shows only in the
  // forwarded calls, which return E_FAIL.
  ASSERT_EQ(S_OK, CKWObject<CNamedLogic>::Create(&logic));
  EXPECT_EQ(nullptr, logic->InnerObject());
  const char16_t* text = nullptr;
  EXPECT_EQ(E_FAIL, logic->Describe(&text));
  EXPECT_EQ(E_FAIL, logic->AttachOuter(nullptr));
  CKWComPtr<IUnknown> outer;
  EXPECT_EQ(E_FAIL, logic->GetOuter(&outer));
  EXPECT_EQ(S_OK, logic->GetName(&text)) << "its own operations still answer";

  // Nor without a platform core at all.
  Util::Core::SetPlatformCore(nullptr);
  CKWComPtr<CKWObject<CRootOnlyLogic>> root;
  ASSERT_EQ(S_OK, CKWObject<CRootOnlyLogic>::Create(&root));
  EXPECT_EQ(E_FAIL, root->GetOuter(&outer));
  Util::Core::SetPlatformCore(client().Core());
}

TEST_F(ForwardingLogicTest, InnerObjectKeptAfterTheWrapperWentNoLongerPointsAtIt) {
  CKWComPtr<IKWLogic> inner;
  {
    CKWComPtr<CKWObject<CRootOnlyLogic>> logic;
    ASSERT_EQ(S_OK, CKWObject<CRootOnlyLogic>::Create(&logic));
    // Takes its own reference, so the inner object stays when the wrapper is destroyed at the end
    // of the scope.
    inner = logic->InnerObject();
  }
  CKWComPtr<IUnknown> outer;
  ASSERT_EQ(S_OK, inner->GetOuter(&outer));
  CKWComPtr<IUnknown> innerSelf;
  inner->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&innerSelf));
  // It names itself again. Had the uncounted pointer been left in place, GetOuter would have
  // touched a destroyed wrapper.
  EXPECT_EQ(innerSelf.get(), outer.get());
}

}  // namespace
