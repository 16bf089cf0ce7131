/*
 * Tests the module's class map and its count of live objects with the module code linked into the
 * test program. One test finds the default logic in the real map and creates it. Another takes a
 * small class of its own through KWGetClassObjectFromMap and watches TrovaryCanUnloadNow while a
 * factory, an object and a server lock come and go. The last one checks the path the module
 * reports for itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <limits.h>
#include <stdlib.h>

#include "module/ClassMap.h"
#include "public/IKWCollectionLogic.h"
#include "module/TrovaryModule.h"
#include "testing/client/KWClientFixture.h"

namespace {

struct ITestModuleThing : IUnknown {
  KW_DECLARE_IID("6DAB8E40-9F50-4CB3-8E64-5F7081920301");
  virtual int Value() = 0;

 protected:
  // Protected and not virtual, so deleting through the interface pointer does not compile;
  // lifetime goes through Release.
  ~ITestModuleThing() = default;
};

class CModuleThing : public ITestModuleThing, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("6DAB8E40-9F50-4CB3-8E64-5F7081920310");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITestModuleThing)
  KW_END_INTERFACE_MAP()
  int Value() override { return 9; }
};

constexpr KWClassEntry kMap[] = {KW_CLASS_ENTRY(CModuleThing)};

using TrovaryClassMapTest = KWClientFixture;

TEST_F(TrovaryClassMapTest, ModuleMapServesTheDefaultLogicUnderTheLogicInterfaceId) {
  client().WatchCounter("module objects", KWModuleObjects());
  size_t count = 0;
  const KWClassEntry* map = TrovaryClassMap(&count);
  const KWClassEntry* base = nullptr;
  // Searched by name, so the test does not depend on the order of the map.
  for (size_t i = 0; i < count; ++i)
    if (std::string(map[i].className) == "CLogicBase") base = &map[i];
  ASSERT_NE(nullptr, base);
  // The entry is filed under the interface's id and not under a class id of its own.
  EXPECT_EQ(KW_IID(IKWCollectionLogic), *base->clsid);
  CKWComPtr<IKWCollectionLogic> logic;
  ASSERT_EQ(S_OK, base->create(KW_IID(IKWCollectionLogic), reinterpret_cast<void**>(&logic)));
}

TEST_F(TrovaryClassMapTest, ClassEntryNamesTheClassAndCountsItsObjectsInTheModule) {
  client().WatchCounter("module objects", KWModuleObjects());
  EXPECT_STREQ("CModuleThing", kMap[0].className);
  EXPECT_EQ(KW_CLSID(CModuleThing), *kMap[0].clsid);
  // The count has to start at zero, or the S_FALSE answers below would prove nothing.
  ASSERT_EQ(S_OK, TrovaryCanUnloadNow());

  CKWComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, KWGetClassObjectFromMap(kMap, 1, KWModuleObjects(), KW_CLSID(CModuleThing),
                                          KW_IID(IClassFactory), reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(S_FALSE, TrovaryCanUnloadNow()) << "a class object is out";
  CKWComPtr<ITestModuleThing> thing;
  ASSERT_EQ(S_OK,
            factory->CreateInstance(nullptr, KW_IID(ITestModuleThing), reinterpret_cast<void**>(&thing)));
  EXPECT_EQ(9, thing->Value());
  factory->LockServer(TRUE);
  // With the factory gone, the object and the lock remain; once the object goes too, the lock
  // alone has to hold the module.
  factory.Release();
  EXPECT_EQ(S_FALSE, TrovaryCanUnloadNow()) << "an object is alive";
  thing.Release();
  EXPECT_EQ(S_FALSE, TrovaryCanUnloadNow()) << "the server is locked";

  // The lock outlives the factory that took it, so a second class object is fetched to undo it.
  ASSERT_EQ(S_OK, KWGetClassObjectFromMap(kMap, 1, KWModuleObjects(), KW_CLSID(CModuleThing),
                                          KW_IID(IClassFactory), reinterpret_cast<void**>(&factory)));
  factory->LockServer(FALSE);
  factory.Release();
  EXPECT_EQ(S_OK, TrovaryCanUnloadNow());
}

TEST(TrovaryModuleTest, ModulePathIsTheAbsolutePathOfTheBinaryHoldingTheCode) {
  // Linked in statically here, the module's code lives in the test program itself.
  char self[PATH_MAX];
  // /proc/self/exe is a link to the running program, and realpath follows it to the absolute path.
  ASSERT_NE(nullptr, realpath("/proc/self/exe", self));
  EXPECT_EQ(std::string(self), TrovaryModulePath());
}

}  // namespace
