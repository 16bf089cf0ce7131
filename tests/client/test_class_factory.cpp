/*
 * Exercises a map of class entries and the class objects made from it. Two creators differ just in
 * the number their objects return, so a test can tell which entry answered. Local module counters
 * track class objects and server locks, while a separate static counter tracks the objects that
 * the factories create. The tests compare these counts after refusals to show that nothing stays
 * alive.
 */
#include <gtest/gtest.h>

#include "client/com/KWClassFactory.h"
#include "testing/client/KWClientFixture.h"

namespace {

struct ITestThing : IUnknown {
  KW_DECLARE_IID("3A7E5B10-6C2D-4F80-9B31-2C4D5E6F7A01");
  virtual int Value() = 0;

 protected:
  // Protected and not virtual: nobody can delete through the interface, so lifetime has to go
  // through Release.
  ~ITestThing() = default;
};

constexpr CLSID kThing = KWGuidLiteral("3A7E5B10-6C2D-4F80-9B31-2C4D5E6F7A10");
constexpr CLSID kOtherThing = KWGuidLiteral("3A7E5B10-6C2D-4F80-9B31-2C4D5E6F7A11");
constexpr CLSID kUnknownClass = KWGuidLiteral("3A7E5B10-6C2D-4F80-9B31-2C4D5E6F7A12");

// The local static is shared by all tests of this program, so a test compares against a value read
// earlier instead of assuming 0.
KWObjectCounter& ThingCounter() {
  static KWObjectCounter counter;
  return counter;
}
struct CThingCounterTag {
  static KWObjectCounter& Counter() { return ThingCounter(); }
};

// N tells the classes apart at run time: kThing is mapped to 1 and kOtherThing to 2.
template <int N>
class CThing : public ITestThing, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITestThing)
  KW_END_INTERFACE_MAP()
  int Value() override { return N; }
};

template <int N>
HRESULT CreateThing(REFIID riid, void** ppv) {
  return CKWObject<CThing<N>, CThingCounterTag>::CreateInstance(riid, ppv);
}

const KWClassEntry kMap[] = {
    {&kThing, "CThing", &CreateThing<1>},
    {&kOtherThing, "COtherThing", &CreateThing<2>},
};

using KWClassFactoryTest = KWClientFixture;

TEST_F(KWClassFactoryTest, MapHandsOutTheClassObjectOfTheAskedClass) {
  KWObjectCounter module;
  for (const KWClassEntry& e : kMap) {
    CKWComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, KWGetClassObjectFromMap(kMap, 2, module, *e.clsid, KW_IID(IClassFactory),
                                            reinterpret_cast<void**>(&factory)));
    CKWComPtr<ITestThing> thing;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, KW_IID(ITestThing), reinterpret_cast<void**>(&thing)));
    EXPECT_EQ(e.clsid == &kThing ? 1 : 2, thing->Value());
  }
  // Starting from a non-null value shows that the failing call itself clears the output.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            KWGetClassObjectFromMap(kMap, 2, module, kUnknownClass, KW_IID(IClassFactory), &out));
  EXPECT_EQ(nullptr, out);
  // The count bounds the map.
  out = reinterpret_cast<void*>(1);
  // A count of 1 covers kMap[0] alone, so kOtherThing at index 1 is not found although the array
  // holds it.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            KWGetClassObjectFromMap(kMap, 1, module, kOtherThing, KW_IID(IClassFactory), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_NOINTERFACE, KWGetClassObjectFromMap(kMap, 2, module, kThing, KW_IID(ITestThing), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, module.live.load()) << "a refused class object must not stay alive";
}

TEST_F(KWClassFactoryTest, ClassObjectAndLocksCountInTheModuleCounter) {
  KWObjectCounter module;
  CKWComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, KWCreateClassFactory(kMap[0], module, &factory));
  EXPECT_EQ(1, module.live.load());

  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(2, module.locks.load());
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  // After two locks and two unlocks the count is 0; the third unlock is refused and leaves it
  // there instead of going to -1.
  EXPECT_EQ(E_UNEXPECTED, factory->LockServer(FALSE)) << "an unbalanced unlock";
  EXPECT_EQ(0, module.locks.load());

  factory.Release();
  EXPECT_EQ(0, module.live.load());
}

TEST_F(KWClassFactoryTest, CreateInstanceRefusesAggregationAndUnknownInterfaces) {
  KWObjectCounter module;
  CKWComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, KWCreateClassFactory(kMap[0], module, &factory));
  const long alive = ThingCounter().live.load();

  void* out = reinterpret_cast<void*>(1);
  // A non-null outer object is what gets refused; the factory merely serves as one that is at
  // hand.
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(factory, KW_IID(ITestThing), &out));
  EXPECT_EQ(nullptr, out);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, KW_IID(IClassFactory), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(alive, ThingCounter().live.load()) << "the refused object must be gone again";
  EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, KW_IID(ITestThing), nullptr));

  const KWClassEntry noCreate = {&kThing, "CThing", nullptr};
  // The creator is checked up front, and the preset pointer must come back null.
  IClassFactory* none = reinterpret_cast<IClassFactory*>(1);
  EXPECT_EQ(E_INVALIDARG, KWCreateClassFactory(noCreate, module, &none));
  EXPECT_EQ(nullptr, none);
}

}  // namespace
