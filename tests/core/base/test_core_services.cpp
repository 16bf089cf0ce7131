/*
 * Checks the helpers that reach the platform core: getters for services, creation of objects,
 * registration of extensions, resource paths and buffer access. The getters are put into one table
 * so that the failure cases run the same way over each of them. Failure comes in two forms, no
 * core at all or a core without the service, and both must return false with a null pointer. The
 * core is shared state, so a test that takes it away sets it back at the end.
 */
#include <gtest/gtest.h>

#include <functional>

#include "client/basalt/KWLogic.h"
#include "client/services/IKWConfigService.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "public/IGroupCollectionMgr.h"
#include "public/ITrovaryMgr.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingGroupMgr.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace {

using FakeGroupMgr = KWRecordingGroupMgr;

// Each getter as a call that reports its answer and whether the out pointer came back set.
struct Getter {
  const char* name;
  GUID sid;
  std::function<bool(bool* gotPointer)> call;
};

// Wraps a typed getter so that getters for different interfaces fit one table. The holder lives
// inside the lambda, so a reference that was obtained is released before the call returns.
template <class I>
std::function<bool(bool*)> Call(bool (*getter)(I**)) {
  return [getter](bool* gotPointer) {
    CKWComPtr<I> p;
    const bool ok = getter(&p);
    *gotPointer = p != nullptr;
    return ok;
  };
}

// The first two are registered under their interface ids, the other three under separate service
// ids; the sid is what the tests hand to UnregisterService.
std::vector<Getter> AllGetters() {
  return {
      {"GetTrovaryMgr", KW_IID(ITrovaryMgr), Call(&GetTrovaryMgr)},
      {"GetGroupCollectionMgr", KW_IID(IGroupCollectionMgr), Call(&GetGroupCollectionMgr)},
      {"GetMsgSchemaService", SID_KWMsgSchemaService, Call(&GetMsgSchemaService)},
      {"GetConfigService", SID_KWConfigService, Call(&GetConfigService)},
      {"GetLoginKeyService", SID_KWLoginKeyService, Call(&GetLoginKeyService)},
  };
}

class CoreServicesTest : public KWClientFixture {};

TEST_F(CoreServicesTest, EveryCallWithoutPlatformCoreFailsWithNullOut) {
  Util::Core::SetPlatformCore(nullptr);
  for (const Getter& g : AllGetters()) {
    bool got = true;
    EXPECT_FALSE(g.call(&got)) << g.name;
    EXPECT_FALSE(got) << g.name;
  }
  IKWExtensionPoint* point = reinterpret_cast<IKWExtensionPoint*>(this);  // junk that must be cleared
  EXPECT_FALSE(CoreGetExtensionPoint(KW_IID(ITrovaryMgr), &point));
  EXPECT_EQ(nullptr, point);
  // Also starts as a non-null pointer, so a call that fails without clearing its output is caught.
  void* obj = this;
  EXPECT_FALSE(CoreCreateObject(KW_IID(IKWLogic), KW_IID(IKWLogic), &obj));
  EXPECT_EQ(nullptr, obj);
  RecordingTrovaryMgr recorder;
  CKWComPtr<ITrovaryMgr> mgr = recorder.Mgr();
  EXPECT_FALSE(CoreRegisterExtension(KW_IID(ITrovaryMgr), mgr));
  EXPECT_FALSE(CoreUnregisterExtension(KW_IID(ITrovaryMgr), mgr));
  // The fixture's client still exists, so its core is made reachable again before the test ends.
  Util::Core::SetPlatformCore(client().Core());
}

TEST_F(CoreServicesTest, ServiceThatIsNotRegisteredFails) {
  // The results are ignored, since an entry that was not registered to begin with suits this test
  // as well.
  for (const Getter& g : AllGetters()) client().Core()->UnregisterService(g.sid);
  for (const Getter& g : AllGetters()) {
    bool got = true;
    EXPECT_FALSE(g.call(&got)) << g.name;
    EXPECT_FALSE(got) << g.name;
  }
}

TEST_F(CoreServicesTest, ManagersAreFoundUnderTheirInterfaceIds) {
  RecordingTrovaryMgr recorder;
  CKWComPtr<ITrovaryMgr> mgr = recorder.Mgr();
  CKWComPtr<IGroupCollectionMgr> group;
  ASSERT_EQ(S_OK, KWCreateObject<FakeGroupMgr>(&group));
  ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(ITrovaryMgr), mgr));
  ASSERT_EQ(S_OK, client().Core()->RegisterService(KW_IID(IGroupCollectionMgr), group));

  CKWComPtr<ITrovaryMgr> gotMgr;
  CKWComPtr<IGroupCollectionMgr> gotGroup;
  EXPECT_TRUE(GetTrovaryMgr(&gotMgr));
  EXPECT_TRUE(GetGroupCollectionMgr(&gotGroup));
  // Compares addresses: the getter must return the registered object itself.
  EXPECT_EQ(mgr.get(), gotMgr.get());
  EXPECT_EQ(group.get(), gotGroup.get());

  // Withdrawn while the recorder and the holders are still alive, because the recorder is a local
  // of this test.
  client().Core()->UnregisterService(KW_IID(ITrovaryMgr));
  client().Core()->UnregisterService(KW_IID(IGroupCollectionMgr));
}

TEST_F(CoreServicesTest, ClientServiceIsFoundUnderItsServiceId) {
  CKWComPtr<IKWConfigService> registered;
  ASSERT_EQ(S_OK, client().Core()->GetService(SID_KWConfigService, KW_IID(IKWConfigService),
                                              reinterpret_cast<void**>(&registered)));
  CKWComPtr<IKWConfigService> config;
  EXPECT_TRUE(GetConfigService(&config));
  EXPECT_EQ(registered.get(), config.get());
}

TEST_F(CoreServicesTest, ObjectsAndExtensionsGoThroughTheCore) {
  CKWComPtr<IKWLogic> logic;
  EXPECT_TRUE(CoreCreateObject(KW_IID(IKWLogic), &logic));
  EXPECT_TRUE(logic != nullptr);
  CKWComPtr<IKWLogic> none;
  // Nothing can be created under the id of the manager interface, so the call fails and the holder
  // stays empty.
  EXPECT_FALSE(CoreCreateObject(KW_IID(ITrovaryMgr), &none));
  EXPECT_TRUE(none == nullptr);

  RecordingTrovaryMgr recorder;
  CKWComPtr<ITrovaryMgr> mgr = recorder.Mgr();
  EXPECT_TRUE(CoreRegisterExtension(KW_IID(ITrovaryMgr), mgr));
  CKWComPtr<IKWExtensionPoint> point;
  ASSERT_TRUE(CoreGetExtensionPoint(KW_IID(ITrovaryMgr), &point));
  // The count goes from 1 after registering to 0 after unregistering, read through the same
  // extension point.
  EXPECT_EQ(1u, point->GetExtensionCount());
  EXPECT_TRUE(CoreUnregisterExtension(KW_IID(ITrovaryMgr), mgr));
  EXPECT_EQ(0u, point->GetExtensionCount());
}

// Uses no fixture, as these paths are available without a client.
TEST(CoreResources, PathsArePrefixedWithThePlatformModule) {
  EXPECT_EQ(u"platform", GetPlatformModuleName());
  EXPECT_EQ(u"platformres:", GetResPathPrefix());
  EXPECT_EQ(u"platformres:Misc\\", GetMiscResPath());
}

TEST_F(CoreServicesTest, BufferAccessorsOnEmptyAndFilledHolders) {
  CKWComPtr<IKWBuffer> empty;
  // A holder without a buffer is valid input and gives a null pointer with size 0.
  EXPECT_EQ(nullptr, GetBufferData(empty));
  EXPECT_EQ(0u, GetBufferSize(empty));

  const BYTE bytes[] = {1, 2, 3, 4, 5};
  CKWComPtr<IKWBuffer> buf;
  ASSERT_EQ(S_OK, Util::Data::CreateKWBuffer(bytes, sizeof(bytes), &buf));
  // The same address shows that the accessor hands out the buffer's own memory and no copy, so it
  // is good only as long as the buffer is.
  EXPECT_EQ(buf->GetData(), GetBufferData(buf));
  EXPECT_EQ(sizeof(bytes), GetBufferSize(buf));
  EXPECT_EQ(0, memcmp(bytes, GetBufferData(buf), sizeof(bytes)));
}

}  // namespace
