/*
 * Tests the registries of the platform core: services by id, class factories by class id, and
 * extension points that keep a list of entries in order. Small COM objects carry a number, which
 * tells a test which object an answer came from. A typical test registers an object at the core,
 * asks the core or an extension point for it, and calls through the pointer it gets back. Further
 * tests cover calls back into the core, registration from two threads, and the process-wide holder
 * of the installed core.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWLogic.h"
#include "client/com/KWClassFactory.h"
#include "testing/client/KWClientFixture.h"

namespace {

// The protected destructor stops users of the interface from deleting through it, so an object's
// life ends through Release alone.
struct ITestNumber : IUnknown {
  KW_DECLARE_IID("2F1C9A40-0D8B-4C55-8E21-7A0B3C4D5E01");
  virtual int Number() = 0;

 protected:
  ~ITestNumber() = default;
};

// CNumber does not answer this interface, which makes it the request that must fail in the tests
// below.
struct ITestOther : IUnknown {
  KW_DECLARE_IID("2F1C9A40-0D8B-4C55-8E21-7A0B3C4D5E02");
  virtual int Other() = 0;

 protected:
  ~ITestOther() = default;
};

// The tests need these ids to differ from one another. kClass doubles as the id of an extension
// point that was not registered.
constexpr GUID kPoint = KWGuidLiteral("2F1C9A40-0D8B-4C55-8E21-7A0B3C4D5E10");
constexpr GUID kService = KWGuidLiteral("2F1C9A40-0D8B-4C55-8E21-7A0B3C4D5E11");
constexpr GUID kClass = KWGuidLiteral("2F1C9A40-0D8B-4C55-8E21-7A0B3C4D5E12");
constexpr GUID kKind = KWGuidLiteral("2F1C9A40-0D8B-4C55-8E21-7A0B3C4D5E13");

// Answers ITestNumber only.
class CNumber : public ITestNumber, public CKWObjectRoot {
 public:
  explicit CNumber(int n) : n_(n) {}
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITestNumber)
  KW_END_INTERFACE_MAP()
  int Number() override { return n_; }

 private:
  int n_;
};

// Answers ITestNumber and ITestOther, so two different pointers name one object.
class CNumberAndOther : public ITestNumber, public ITestOther, public CKWObjectRoot {
 public:
  explicit CNumberAndOther(int n) : n_(n) {}
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(ITestNumber)
    KW_INTERFACE_ENTRY(ITestOther)
  KW_END_INTERFACE_MAP()
  int Number() override { return n_; }
  int Other() override { return -n_; }

 private:
  int n_;
};

// Decides for itself: hands out a separate number object for ITestNumber, though it does not
// answer ITestNumber through QueryInterface.
class CSelfDeciding : public IKWExtension, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtension)
  KW_END_INTERFACE_MAP()
  HRESULT GetExtension(REFIID riid, DWORD, DWORD, void** out) override {
    // Leaves the output untouched on refusal. The test that presets it and expects null therefore
    // depends on the point's entry clearing it.
    if (riid != KW_IID(ITestNumber)) return E_NOINTERFACE;
    // Builds a new object on each request. 77 cannot be confused with the small numbers the tests
    // register themselves.
    return CKWObject<CNumber>::CreateInstance(riid, out, 77);
  }
};

template <class T, class I = ITestNumber>
CKWComPtr<I> Make(int n) {
  CKWComPtr<I> p;
  EXPECT_EQ(S_OK, KWCreateObject<T>(&p, n));
  return p;
}

// The numbers the point's entries answer, in the order the point hands them out.
std::vector<int> Numbers(IKWCore* core) {
  std::vector<int> out;
  CKWComPtr<IKWExtensionPoint> point;
  if (FAILED(core->GetExtensionPoint(kPoint, &point))) return out;
  CKWComPtr<IKWArray> entries;
  EXPECT_EQ(S_OK, point->QueryExtensions(0, u"", &entries));
  EXPECT_EQ(point->GetExtensionCount(), entries->GetCount());
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWExtension> entry;
    EXPECT_EQ(S_OK, entries->GetInterface(i, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry)));
    CKWComPtr<ITestNumber> number;
    if (entry && SUCCEEDED(entry->GetExtension(KW_IID(ITestNumber), 0, 0, reinterpret_cast<void**>(&number))))
      out.push_back(number->Number());
  }
  return out;
}

using KWCoreRegistry = KWClientFixture;

TEST_F(KWCoreRegistry, ServiceIsQueriedForTheAskedInterface) {
  IKWCore* core = client().Core();
  CKWComPtr<ITestNumber> service = Make<CNumber>(5);
  ASSERT_EQ(S_OK, core->RegisterService(kService, service));

  CKWComPtr<ITestNumber> got;
  ASSERT_EQ(S_OK, core->GetService(kService, KW_IID(ITestNumber), reinterpret_cast<void**>(&got)));
  EXPECT_EQ(service.get(), got.get());

  // Outputs are preset to a non-null junk value, so a null afterwards proves that the failing call
  // wrote it.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, core->GetService(kService, KW_IID(ITestOther), &other));
  EXPECT_EQ(nullptr, other);

  // A second registration replaces the first.
  ASSERT_EQ(S_OK, core->RegisterService(kService, Make<CNumber>(6)));
  ASSERT_EQ(S_OK, core->GetService(kService, KW_IID(ITestNumber), reinterpret_cast<void**>(&got)));
  EXPECT_EQ(6, got->Number());

  EXPECT_EQ(S_OK, core->UnregisterService(kService));
  // S_FALSE still passes SUCCEEDED, so a caller that must know whether something was removed has
  // to compare with S_OK.
  EXPECT_EQ(S_FALSE, core->UnregisterService(kService));
  void* missing = reinterpret_cast<void*>(1);
  EXPECT_TRUE(FAILED(core->GetService(kService, KW_IID(ITestNumber), &missing)));
  EXPECT_EQ(nullptr, missing);
  EXPECT_EQ(E_INVALIDARG, core->RegisterService(kService, nullptr));
  EXPECT_EQ(E_POINTER, core->GetService(kService, KW_IID(ITestNumber), nullptr));
}

// Has the shape that a class entry expects of its creator function. The fixed 42 shows that the
// object came through the factory.
HRESULT CreateNumber42(REFIID riid, void** ppv) { return CKWObject<CNumber>::CreateInstance(riid, ppv, 42); }

TEST_F(KWCoreRegistry, ObjectFactoryCreatesByClassIdUntilUnregistered) {
  IKWCore* core = client().Core();
  // Declared ahead of the factory pointer and so destroyed after it; keep this order, since the
  // factory is created with this counter.
  KWObjectCounter counter;
  const KWClassEntry entry = {&kClass, "CNumber", &CreateNumber42};
  CKWComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, KWCreateClassFactory(entry, counter, &factory));
  ASSERT_EQ(S_OK, core->RegisterClassFactory(kClass, factory));

  CKWComPtr<ITestNumber> made;
  ASSERT_EQ(S_OK, core->CreateObject(kClass, KW_IID(ITestNumber), reinterpret_cast<void**>(&made)));
  EXPECT_EQ(42, made->Number());
  void* wrong = reinterpret_cast<void*>(1);
  // The class is found and just the interface is refused, which gives a different error from the
  // unknown class further down.
  EXPECT_EQ(E_NOINTERFACE, core->CreateObject(kClass, KW_IID(ITestOther), &wrong));
  EXPECT_EQ(nullptr, wrong);

  EXPECT_EQ(S_OK, core->UnregisterClassFactory(kClass));
  void* gone = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, core->CreateObject(kClass, KW_IID(ITestNumber), &gone));
  EXPECT_EQ(nullptr, gone);
  EXPECT_EQ(S_FALSE, core->UnregisterClassFactory(kClass));
  EXPECT_EQ(E_INVALIDARG, core->RegisterClassFactory(kClass, nullptr));
}

TEST_F(KWCoreRegistry, RootLogicIsBuiltInAndKeepsItsOuterUncounted) {
  IKWCore* core = client().Core();
  CKWComPtr<IKWLogic> logic;
  // No factory was registered for this class id, which is the interface's own id, so the core has
  // to know the class by itself.
  ASSERT_EQ(S_OK, core->CreateObject(KW_IID(IKWLogic), KW_IID(IKWLogic), reinterpret_cast<void**>(&logic)));

  // Alone, the logic is its own outermost object.
  CKWComPtr<IUnknown> outer;
  ASSERT_EQ(S_OK, logic->GetOuter(&outer));
  CKWComPtr<IUnknown> self;
  // COM promises one fixed IUnknown pointer per object, so identity is compared through this
  // interface.
  ASSERT_EQ(S_OK, logic->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&self)));
  EXPECT_EQ(self.get(), outer.get());

  CKWComPtr<ITestNumber> wrapper = Make<CNumber>(1);
  wrapper->AddRef();
  // Release returns the count that remains, so an AddRef and Release pair reads it without
  // changing it: with one holder it goes to 2 and back to 1.
  const ULONG before = wrapper->Release();
  ASSERT_EQ(S_OK, logic->AttachOuter(wrapper));
  wrapper->AddRef();
  // If the logic counted its outer while the outer held the logic, the two would keep each other
  // alive for good.
  EXPECT_EQ(before, wrapper->Release()) << "the inner logic must not hold its outer";

  ASSERT_EQ(S_OK, logic->GetOuter(&outer));
  EXPECT_EQ(static_cast<IUnknown*>(wrapper.get()), outer.get());
  wrapper->AddRef();
  EXPECT_EQ(before + 1, wrapper->Release()) << "GetOuter hands out a counted reference";
  outer.Release();

  // The wrapper was declared after the logic and dies first. Detaching it here keeps the logic
  // from being left with a dangling pointer.
  ASSERT_EQ(S_OK, logic->AttachOuter(nullptr));
  EXPECT_EQ(E_POINTER, logic->GetOuter(nullptr));
}

TEST_F(KWCoreRegistry, ExtensionPointExistsOnlyAfterARegistration) {
  IKWCore* core = client().Core();
  // A raw pointer is needed for the preset, because a smart pointer holding this junk value would
  // try to release it.
  IKWExtensionPoint* point = reinterpret_cast<IKWExtensionPoint*>(1);
  EXPECT_TRUE(FAILED(core->GetExtensionPoint(kPoint, &point)));
  EXPECT_EQ(nullptr, point);

  CKWComPtr<ITestNumber> one = Make<CNumber>(1);
  ASSERT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, one));
  ASSERT_EQ(S_OK, core->UnregisterExtension(kPoint, one));
  // Emptied again, the point still answers, with nothing in it.
  CKWComPtr<IKWExtensionPoint> emptied;
  ASSERT_EQ(S_OK, core->GetExtensionPoint(kPoint, &emptied));
  EXPECT_EQ(0u, emptied->GetExtensionCount());
  EXPECT_EQ(E_INVALIDARG, core->RegisterExtension(kPoint, kKind, 0, nullptr));
}

TEST_F(KWCoreRegistry, ExtensionsKeepOrderAndDuplicatesAndUnregisterTheEarliest) {
  IKWCore* core = client().Core();
  CKWComPtr<ITestNumber> one = Make<CNumberAndOther>(1);
  CKWComPtr<ITestNumber> two = Make<CNumber>(2);
  CKWComPtr<ITestNumber> three = Make<CNumber>(3);
  for (ITestNumber* p : {one.get(), two.get(), one.get(), three.get()})
    ASSERT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, p));
  EXPECT_EQ((std::vector<int>{1, 2, 1, 3}), Numbers(core));

  // Through another interface of the same object: the object's identity counts.
  CKWComPtr<ITestOther> oneAsOther = one.As<ITestOther>();
  ASSERT_EQ(S_OK, core->UnregisterExtension(kPoint, oneAsOther));
  // The list 1, 2, 1, 3 must lose its first 1. Removing the later one would leave 1, 2, 3 instead.
  EXPECT_EQ((std::vector<int>{2, 1, 3}), Numbers(core));
  ASSERT_EQ(S_OK, core->UnregisterExtension(kPoint, one));
  EXPECT_EQ((std::vector<int>{2, 3}), Numbers(core));
  EXPECT_EQ(S_FALSE, core->UnregisterExtension(kPoint, one));
  EXPECT_EQ(S_FALSE, core->UnregisterExtension(kClass, one)) << "a point never made";
}

TEST_F(KWCoreRegistry, EntryAnswersThroughTheObjectsOwnExtensionElseQueryInterface) {
  IKWCore* core = client().Core();
  CKWComPtr<ITestNumber> plain = Make<CNumber>(1);
  CKWComPtr<IKWExtension> deciding;
  ASSERT_EQ(S_OK, KWCreateObject<CSelfDeciding>(&deciding));
  ASSERT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, plain));
  ASSERT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, deciding));
  // The plain object has no GetExtension, so its 1 comes through QueryInterface. The other one
  // does not answer ITestNumber there, so 77 proves that its own GetExtension was asked.
  EXPECT_EQ((std::vector<int>{1, 77}), Numbers(core));

  // Asked for what neither offers, every entry says no and hands out nothing: callers skip it.
  CKWComPtr<IKWExtensionPoint> point;
  ASSERT_EQ(S_OK, core->GetExtensionPoint(kPoint, &point));
  CKWComPtr<IKWArray> entries;
  ASSERT_EQ(S_OK, point->QueryExtensions(0, u"OnEvent", &entries));
  ASSERT_EQ(2u, entries->GetCount());
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWExtension> entry;
    ASSERT_EQ(S_OK, entries->GetInterface(i, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry)));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, entry->GetExtension(KW_IID(ITestOther), 0, 0, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, entry->GetExtension(KW_IID(ITestNumber), 0, 0, nullptr));
  }
}

TEST_F(KWCoreRegistry, QueriedEntriesAreASnapshot) {
  IKWCore* core = client().Core();
  CKWComPtr<ITestNumber> one = Make<CNumber>(1);
  ASSERT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, one));
  CKWComPtr<IKWExtensionPoint> point;
  ASSERT_EQ(S_OK, core->GetExtensionPoint(kPoint, &point));
  CKWComPtr<IKWArray> before;
  ASSERT_EQ(S_OK, point->QueryExtensions(0, u"", &before));

  // Changes the point after the query: object 1 leaves and object 2 enters. The array fetched
  // before must still hold one entry that answers 1.
  ASSERT_EQ(S_OK, core->UnregisterExtension(kPoint, one));
  ASSERT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, Make<CNumber>(2)));
  ASSERT_EQ(1u, before->GetCount());
  CKWComPtr<IKWExtension> entry;
  ASSERT_EQ(S_OK, before->GetInterface(0, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry)));
  CKWComPtr<ITestNumber> number;
  ASSERT_EQ(S_OK, entry->GetExtension(KW_IID(ITestNumber), 0, 0, reinterpret_cast<void**>(&number)));
  EXPECT_EQ(1, number->Number()) << "the entry keeps its object after the unregistration";
}

// Calls the core back from inside a call out of the core and from its destructor; a core that
// held its lock while calling out would deadlock here.
class CReentrant : public IKWExtension, public CKWObjectRoot {
 public:
  // The core pointer is kept uncounted, since the core holds this object and a counted pointer
  // back would form a cycle. The core must therefore outlive the object, whose destructor still
  // uses it.
  explicit CReentrant(IKWCore* core) : core_(core) {}
  ~CReentrant() override {
    void* out = nullptr;
    core_->GetService(kService, KW_IID(IUnknown), &out);
  }
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtension)
  KW_END_INTERFACE_MAP()
  HRESULT GetExtension(REFIID riid, DWORD, DWORD, void** out) override {
    // Gives up the point's registration in the middle of a call made through it. The
    // QueryInterface below still needs a living object, so someone else, here the service
    // registration, must hold a reference.
    HRESULT hr = core_->UnregisterExtension(kPoint, static_cast<IKWExtension*>(this));
    if (FAILED(hr)) return hr;
    return QueryInterface(riid, out);
  }

 private:
  IKWCore* core_;
};

TEST_F(KWCoreRegistry, CallsOutWithoutHoldingTheLock) {
  IKWCore* core = client().Core();
  {
    // The block drops the test's own pointer, which leaves the object to the two registrations.
    CKWComPtr<IKWExtension> reentrant;
    ASSERT_EQ(S_OK, KWCreateObject<CReentrant>(&reentrant, core));
    ASSERT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, reentrant));
    ASSERT_EQ(S_OK, core->RegisterService(kService, reentrant));
  }
  CKWComPtr<IKWExtensionPoint> point;
  ASSERT_EQ(S_OK, core->GetExtensionPoint(kPoint, &point));
  CKWComPtr<IKWArray> entries;
  ASSERT_EQ(S_OK, point->QueryExtensions(0, u"", &entries));
  CKWComPtr<IKWExtension> entry;
  ASSERT_EQ(S_OK, entries->GetInterface(0, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry)));
  CKWComPtr<IKWExtension> answer;
  ASSERT_EQ(S_OK, entry->GetExtension(KW_IID(IKWExtension), 0, 0, reinterpret_cast<void**>(&answer)));
  // The object removed itself during the call above, and the point must already show that.
  EXPECT_EQ(0u, point->GetExtensionCount());
  // The array, the entry and the answer can each keep the object alive. All three have to go
  // before the service registration is the last holder, or the destructor would not run inside the
  // core's call.
  entries.Release();
  entry.Release();
  answer.Release();
  // The last reference goes inside UnregisterService; its destructor asks the core again.
  EXPECT_EQ(S_OK, core->UnregisterService(kService));
}

TEST_F(KWCoreRegistry, TwoThreadsRegisteringKeepEachThreadsOrder) {
  IKWCore* core = client().Core();
  constexpr int kPerThread = 200;
  // Each round adds an entry to the shared point and a service under an id of its own, then reads
  // the point while the other thread may be writing. The number of entries is not checked here,
  // because the other thread can change it at any moment.
  auto work = [core](int base) {
    for (int i = 0; i < kPerThread; ++i) {
      CKWComPtr<ITestNumber> n = Make<CNumber>(base + i);
      EXPECT_EQ(S_OK, core->RegisterExtension(kPoint, kKind, 0, n));
      GUID sid = kService;
      // Replacing the first part of the id gives 400 distinct services, 1000 to 1199 and 2000 to
      // 2199, so no registration replaces another.
      sid.Data1 = static_cast<uint32_t>(base + i);
      EXPECT_EQ(S_OK, core->RegisterService(sid, n));
      CKWComPtr<IKWExtensionPoint> point;
      EXPECT_EQ(S_OK, core->GetExtensionPoint(kPoint, &point));
      CKWComPtr<IKWArray> entries;
      EXPECT_EQ(S_OK, point->QueryExtensions(0, u"", &entries));
    }
  };
  std::thread a(work, 1000);
  std::thread b(work, 2000);
  a.join();
  b.join();

  std::vector<int> numbers = Numbers(core);
  ASSERT_EQ(2u * kPerThread, numbers.size());
  // The threads may interleave in whatever way they like, but the numbers of each one must rise by
  // 1. A list such as 1000, 2000, 2001, 1001 passes, while 1001 ahead of 1000 fails.
  int nextA = 1000, nextB = 2000;
  for (int n : numbers) {
    if (n < 2000)
      EXPECT_EQ(nextA++, n);
    else
      EXPECT_EQ(nextB++, n);
  }
  for (int base : {1000, 2000}) {
    GUID sid = kService;
    // Looks up the last service of each thread, 1199 and 2199, to show that registrations made
    // side by side were not lost.
    sid.Data1 = static_cast<uint32_t>(base + kPerThread - 1);
    CKWComPtr<ITestNumber> got;
    ASSERT_EQ(S_OK, core->GetService(sid, KW_IID(ITestNumber), reinterpret_cast<void**>(&got)));
    EXPECT_EQ(base + kPerThread - 1, got->Number());
  }
}

TEST_F(KWCoreRegistry, ProcessCoreHolderHandsOutTheInstalledCoreCounted) {
  CKWComPtr<IKWCore> got;
  ASSERT_EQ(S_OK, Util::Core::GetPlatformCore(&got));
  EXPECT_EQ(client().Core(), got.get());

  CKWComPtr<IKWCore> other;
  ASSERT_EQ(S_OK, KWCreatePlatformCore(&other));
  // The holder takes the new core in place of the fixture's, and the next query must hand out the
  // new one.
  Util::Core::SetPlatformCore(other);
  ASSERT_EQ(S_OK, Util::Core::GetPlatformCore(&got));
  EXPECT_EQ(other.get(), got.get());

  Util::Core::SetPlatformCore(nullptr);
  // With no core installed the query has to fail and also clear the output, so that a caller
  // cannot go on with an old pointer.
  IKWCore* none = reinterpret_cast<IKWCore*>(1);
  EXPECT_EQ(E_FAIL, Util::Core::GetPlatformCore(&none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(E_POINTER, Util::Core::GetPlatformCore(nullptr));
}

}  // namespace
