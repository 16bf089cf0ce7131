// The script object "Trovary": its name, the lookup by name, and method 1 answering the local
// service's port.
#include <gtest/gtest.h>

#include "core/base/KWCoreServices.h"
#include "hostui/script/KWTrovaryObject.h"
#include "tests/hostui/hostui_fixture.h"

namespace {

// Each test makes its own script object through Make and reaches the object's other interfaces
// from it with As. The port answer comes from the recording mgr_, so no real service is needed.
class TrovaryObjectTest : public HostUiFixture {
 protected:
  // EXPECT_TRUE stands here because a gtest ASSERT_ macro cannot be used in a function that
  // returns a value. A failed creation therefore hands back an empty pointer, which the caller has
  // to check.
  CKWComPtr<IPWNamedObjectLookup> Make() {
    CKWComPtr<IPWNamedObjectLookup> lookup;
    EXPECT_TRUE(CoreCreateObject(KW_CLSID(CKWTrovaryObject), &lookup));
    return lookup;
  }
};

TEST_F(TrovaryObjectTest, ExecuteOneAnswersTheLocalServicesPort) {
  mgr_->SetHttpServerAnswer(S_OK, 13620);
  CKWComPtr<IPWScriptObject> script = Make().As<IPWScriptObject>();
  ASSERT_TRUE(script);
  PWVariant out;
  ASSERT_EQ(S_OK, script->Execute(kTrovaryMethodGetPort, nullptr, nullptr, nullptr, nullptr, &out));
  EXPECT_EQ(out.vt, kPWVtI4);
  EXPECT_EQ(out.intVal, 13620);
  EXPECT_EQ(mgr_->Count("StartHttpServer"), 1u);

  // Method 2 answers S_OK yet writes no result, so the return code alone does not tell a caller
  // that a value came back. The preset string shows that nothing was overwritten.
  PWVariant untouched = PWVariant::String(u"as it was");
  EXPECT_EQ(S_OK, script->Execute(2, nullptr, nullptr, nullptr, nullptr, &untouched));
  EXPECT_EQ(untouched.bstrVal.str(), u"as it was");
  EXPECT_EQ(E_POINTER, script->Execute(1, nullptr, nullptr, nullptr, nullptr, nullptr));

  // out still holds 13620 from the first call, so the 0 read below must have been written by the
  // failed start.
  mgr_->SetHttpServerAnswer(E_FAIL, 0);
  script->Execute(kTrovaryMethodGetPort, nullptr, nullptr, nullptr, nullptr, &out);
  EXPECT_EQ(out.intVal, 0);
}

TEST_F(TrovaryObjectTest, ItAnswersToItsNameInAnyCase) {
  CKWComPtr<IPWNamedObjectLookup> lookup = Make();
  for (const char16_t* name : {u"Trovary", u"trovary", u"TROVARY"}) {
    CKWComPtr<IUnknown> got;
    ASSERT_EQ(S_OK, lookup->GetNamedObject(name, 0, &got));
    EXPECT_TRUE(got.As<IPWScriptObject>());
  }
  // An unknown name is S_OK with an empty pointer: callers must test the pointer, not the HRESULT.
  CKWComPtr<IUnknown> none;
  EXPECT_EQ(S_OK, lookup->GetNamedObject(u"Other", 0, &none));
  EXPECT_FALSE(none);
  EXPECT_EQ(E_POINTER, lookup->GetNamedObject(u"Trovary", 0, nullptr));

  PWVariant name;
  lookup.As<IPWScriptObject>()->GetName(&name);
  EXPECT_EQ(name.bstrVal.str(), u"Trovary");

  CKWComPtr<IKWExtension> ext = lookup.As<IKWExtension>();
  CKWComPtr<IPWScriptObject> viaExt;
  EXPECT_EQ(S_OK, ext->GetExtension(KW_IID(IPWScriptObject), 0, 0, reinterpret_cast<void**>(&viaExt)));
  EXPECT_TRUE(viaExt);
  void* other = nullptr;
  EXPECT_EQ(E_FAIL, ext->GetExtension(KW_IID(IKWData), 0, 0, &other));
}

}  // namespace
