/*
 * Checks how named events are looked up and fired. Listeners register with the platform core under
 * an event interface; a fire call takes a text and a callback, cuts the event name out of the
 * text, asks the interface's extension point for its entries and runs the callback on each
 * listener found. Most tests use the fixture's core. Those that need an odd entry list put a core
 * in front of it that diverts one interface to a point they fill themselves, and the fixture's
 * core must be put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/basalt/KWTimer.h"
#include "core/base/KWCoreServices.h"
#include "core/async/KWEventDelegates.h"
#include "core/base/KWModuleObjects.h"
#include "core/base/KWNamedEvents.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingListeners.h"

namespace {

// Takes a reference and gives it back, because only Release reports the count once the probe
// itself is gone. An object held by a single pointer therefore gives 1. The pointer must not be
// null.
ULONG RefsOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// Listens through a 27-handler delegate, as the module's own UI objects do, and writes its tag
// into a shared order.
class OrderedListener {
 public:
  // The sink has to exist before a slot can be connected, and the slot is connected before the
  // core learns of the sink, so no event can reach a half-built listener. Slot 20 is the one
  // behind OnRefleshFolder.
  OrderedListener(std::vector<std::string>* order, std::string tag, HRESULT answer = S_OK)
      : order_(order), tag_(std::move(tag)), answer_(answer) {
    CreateDelegate27(sink_, this);
    ConnectHandlerSlot<20>(sink_, &OrderedListener::OnRefleshFolder);
    CoreRegisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(sink_.get()));
  }
  // Undoes the constructor step by step. Unregistering comes first so that the core stops handing
  // out the sink; the handlers are cut next, since the sink is a counted object and somebody may
  // still hold it after this listener is gone.
  ~OrderedListener() {
    CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(sink_.get()));
    DisconnectHandlers27(sink_);
    ReleaseDelegate(sink_);
  }
  HRESULT OnRefleshFolder(DWORD id) {
    // Tag and id are joined, so one vector shows both who was called and with what: tag "first"
    // and id 5 give "first:5".
    order_->push_back(tag_ + ":" + std::to_string(id));
    return answer_;
  }

 private:
  // Borrowed from the test, which must declare the vector before its listeners so that it outlives
  // them.
  std::vector<std::string>* order_;
  std::string tag_;
  HRESULT answer_;
  CKWComPtr<CKWDelegate27<OrderedListener>> sink_;
};

// An object registered under an event interface that it does not implement.
class NotAListener : public IKWTimerCallback, public CKWObjectRoot {
 public:
  // Only the timer interface is in the map, so asking this object for ITrovaryEvents fails even
  // though it can be registered under that id.
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()
  HRESULT OnTimer(DWORD) override { return S_OK; }
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }
};

// An extension point whose entry list the test writes; it records what it was asked.
class ScriptedPoint : public IKWExtensionPoint, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtensionPoint)
  KW_END_INTERFACE_MAP()

  HRESULT QueryExtensions(DWORD flags, const char16_t* name, IKWArray** out) override {
    // The query is noted before the answer is chosen, so a failed query is counted too. A null
    // name is kept as an empty string.
    asked.push_back({flags, name ? name : u""});
    // Without a list the caller gets a null array together with E_FAIL, which is how a test plays
    // a point that cannot answer.
    if (!entries) {
      *out = nullptr;
      return E_FAIL;
    }
    return entries.CopyTo(out);
  }
  size_t GetExtensionCount() override { return entries ? entries->GetCount() : 0; }

  struct Query {
    DWORD flags;
    std::u16string name;
  };
  std::vector<Query> asked;
  // Null until a test creates it; the test may put in values that are no listener entries at all.
  CKWComPtr<IKWArray> entries;
};

// The fixture's core, with the point of one interface replaced by a scripted one.
class ScriptedCore : public IKWCore, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCore)
  KW_END_INTERFACE_MAP()

  ScriptedCore(IKWCore* real, REFIID iid, IKWExtensionPoint* point) : real_(real), iid_(iid), point_(point) {}

  HRESULT CreateObject(REFCLSID c, REFIID r, void** o) override { return real_->CreateObject(c, r, o); }
  HRESULT RegisterClassFactory(REFCLSID c, IClassFactory* f) override {
    return real_->RegisterClassFactory(c, f);
  }
  HRESULT UnregisterClassFactory(REFCLSID c) override { return real_->UnregisterClassFactory(c); }
  HRESULT GetService(REFGUID s, REFIID r, void** o) override { return real_->GetService(s, r, o); }
  HRESULT RegisterService(REFGUID s, IUnknown* u) override { return real_->RegisterService(s, u); }
  HRESULT UnregisterService(REFGUID s) override { return real_->UnregisterService(s); }
  HRESULT GetExtensionPoint(REFIID p, IKWExtensionPoint** o) override {
    // Only the lookup of this one interface is diverted. Registering and unregistering still go to
    // the real core, so listeners that come or go while the script is in place change the real
    // point and not the scripted list.
    return p == iid_ ? point_.CopyTo(o) : real_->GetExtensionPoint(p, o);
  }
  HRESULT RegisterExtension(REFIID p, REFGUID k, DWORD f, IUnknown* u) override {
    return real_->RegisterExtension(p, k, f, u);
  }
  HRESULT UnregisterExtension(REFIID p, IUnknown* u) override { return real_->UnregisterExtension(p, u); }

 private:
  CKWComPtr<IKWCore> real_;
  // A copy, because the constructor is handed a reference.
  IID iid_;
  CKWComPtr<IKWExtensionPoint> point_;
};

// Adds the means to swap the platform core. The swap is process-wide, so each test that makes one
// calls RestoreCore before it checks its results.
class NamedEventsTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    client().WatchCounter("module objects", KWModuleObjects());
  }

  // Installs a core whose ITrovaryEvents point is `point`; undone by RestoreCore.
  void UseScriptedPoint(IKWExtensionPoint* point) {
    CKWComPtr<IKWCore> scripted;
    ASSERT_EQ(S_OK, KWCreateObject<ScriptedCore>(&scripted, client().Core(), KW_IID(ITrovaryEvents), point));
    Util::Core::SetPlatformCore(scripted);
  }
  // Also ends the state in which a test has set the platform core to null.
  void RestoreCore() { Util::Core::SetPlatformCore(client().Core()); }

  // The real point's entries, as the core lists them.
  CKWComPtr<IKWArray> RealEntries() {
    CKWComPtr<IKWExtensionPoint> point;
    CKWComPtr<IKWArray> entries;
    // If the core has no point for the interface, the result is a null array, not an empty one.
    if (CoreGetExtensionPoint(KW_IID(ITrovaryEvents), &point)) point->QueryExtensions(0, u"", &entries);
    return entries;
  }

  static void RaiseRefleshFolder(DWORD id) {
    // The text names the parameters, but only the part before the parenthesis is used for the
    // lookup; the id itself travels in the lambda.
    FireTrovaryEvent(u"OnRefleshFolder(dwFolderID)", [&](ITrovaryEvents* l) { l->OnRefleshFolder(id); });
  }
};

TEST(EventName, IsTheTextUpToTheFirstParenthesisCutToTheBuffer) {
  struct Case {
    std::u16string text;
    std::u16string name;
  };
  const std::u16string longName(600, u'x');
  // A text that starts with the parenthesis gives an empty name, and one without any is taken
  // whole. The 600 letters are cut to kEventNameSize - 1, which leaves room for the terminator.
  const Case cases[] = {
      {u"OnLoadDataEvent(eLoadData_Success, pData)", u"OnLoadDataEvent"},
      {u"OnReport(L\"0x80039F6\")", u"OnReport"},
      {u"UploadFinish", u"UploadFinish"},
      {u"(pData)", u""},
      {u"", u""},
      {longName + u"(x)", std::u16string(kEventNameSize - 1, u'x')},
  };
  for (const Case& c : cases) {
    // Left uninitialised on purpose of the check: reading it back as a string works only if the
    // function writes a terminator even for empty text.
    char16_t name[kEventNameSize];
    KWEventNameFromText(c.text.c_str(), name, kEventNameSize);
    EXPECT_EQ(c.name, std::u16string(name)) << KWToUtf8(c.text);
  }
}

TEST_F(NamedEventsTest, ListenersHearTheEventInRegistrationOrderWhateverTheyAnswer) {
  std::vector<std::string> order;
  {
    // The first listener answers with a failure, so the second entry in the result proves that
    // answers do not stop the round.
    OrderedListener first(&order, "first", E_FAIL);
    OrderedListener second(&order, "second");
    RaiseRefleshFolder(TROVARY::FOLDERID_UNFOLDED);
  }
  EXPECT_EQ((std::vector<std::string>{"first:0", "second:0"}), order);
}

TEST_F(NamedEventsTest, EachInterfaceReachesItsOwnListenersWithTheArguments) {
  KWRecordingListeners rec;
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("bAsc", 1);

  FireTrovaryEvent(u"OnLoadDataEvent(eLoadData_Success, pData)",
                   [&](ITrovaryEvents* l) { l->OnLoadDataEvent(eLoadData_Success, data); });
  FireTrovaryFileEvent(
      u"OnFileDownLoadEvent(dwLocalID,eFileDownLoad_Ing,eResult_Suc,dwDownloadSpeed,dwPercent)",
      [](ITrovaryFileEvents* l) { l->OnFileDownLoadEvent(9, eFileDownLoad_Ing, eResult_Suc, 512, 40); });
  FireReportEvent(u"OnReport(L\"0x80039F6\")", [](IKWReportListener* l) { l->OnReport(u"0x80039F6"); });

  const std::vector<KWRecordedEvent> events = rec.Events();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ("ITrovaryEvents", events[0].iface);
  EXPECT_EQ("OnLoadDataEvent", events[0].name);
  EXPECT_EQ(1, events[0].Number(0));
  // The same pointer arrives, so listeners share the sender's tree and do not get a copy.
  EXPECT_EQ(data.get(), events[0].Data(1));
  EXPECT_EQ("ITrovaryFileEvents", events[1].iface);
  // The enums arrive as numbers: 9 is the local id, 1 is eFileDownLoad_Ing, 0 is eResult_Suc, then
  // speed 512 and 40 percent.
  EXPECT_EQ((std::vector<int64_t>{9, 1, 0, 512, 40}),
            (std::vector<int64_t>{events[1].Number(0), events[1].Number(1), events[1].Number(2),
                                  events[1].Number(3), events[1].Number(4)}));
  EXPECT_EQ("OnReport", events[2].name);
  EXPECT_EQ(u"0x80039F6", events[2].Text(0));
}

TEST_F(NamedEventsTest, ListenerRegisteredTwiceHearsTheEventTwice) {
  KWRecordingListeners rec;
  // The core does not fold duplicates: one object registered twice is two entries, hence two calls
  // for one event.
  ASSERT_TRUE(rec.RegisterAgain(KW_IID(ITrovaryEvents)));
  RaiseRefleshFolder(42);
  EXPECT_EQ(2u, rec.Count("OnRefleshFolder"));
}

TEST_F(NamedEventsTest, EntryThatDoesNotOfferTheInterfaceIsSkippedAndLaterOnesAsked) {
  std::vector<std::string> order;
  OrderedListener first(&order, "first");
  CKWComPtr<IKWTimerCallback> stranger;
  KWCreateObject<NotAListener>(&stranger);
  // Registered between the two real listeners, so that a lookup which stopped here would lose
  // "last".
  ASSERT_TRUE(CoreRegisterExtension(KW_IID(ITrovaryEvents), stranger));
  OrderedListener last(&order, "last");

  std::vector<CKWComPtr<ITrovaryEvents>> listeners;
  GetTrovaryEventListeners(listeners, 0, u"OnRefleshFolder");
  EXPECT_EQ(2u, listeners.size());
  listeners.clear();
  RaiseRefleshFolder(5);
  EXPECT_EQ((std::vector<std::string>{"first:5", "last:5"}), order);
  // This object has no destructor that unregisters it, unlike the two listeners, so the test has
  // to do it.
  CoreUnregisterExtension(KW_IID(ITrovaryEvents), stranger);
}

TEST_F(NamedEventsTest, EntryThatCannotBeFetchedEndsTheLookupWithTheListenersFoundSoFar) {
  std::vector<std::string> order;
  OrderedListener first(&order, "first");
  OrderedListener second(&order, "second");
  CKWComPtr<IKWArray> real = RealEntries();
  ASSERT_EQ(2u, real->GetCount());

  // first, a value that is no entry, second.
  CKWComPtr<CKWObject<ScriptedPoint>> point;
  CKWObject<ScriptedPoint>::Create(&point);
  Util::Data::CreateKWArray(&point->entries);
  KWValue v;
  real->GetValue(0, &v);
  point->entries->Add(v);
  // A plain number cannot be fetched as an object. That ends the lookup, whereas an object lacking
  // the interface is merely skipped; "second" is therefore never reached.
  point->entries->AddDWord(7);
  real->GetValue(1, &v);
  point->entries->Add(v);

  UseScriptedPoint(point);
  RaiseRefleshFolder(TROVARY::FOLDERID_ALL);
  RestoreCore();
  // FOLDERID_ALL has all 32 bits set, which prints as 4294967295 because the id is an unsigned
  // DWORD.
  EXPECT_EQ((std::vector<std::string>{"first:4294967295"}), order);
  ASSERT_EQ(1u, point->asked.size());
  EXPECT_EQ(0u, point->asked[0].flags);
  EXPECT_EQ(u"OnRefleshFolder", point->asked[0].name);
}

TEST_F(NamedEventsTest, PointWithoutAnEntryListLeavesNoListeners) {
  CKWComPtr<CKWObject<ScriptedPoint>> point;
  CKWObject<ScriptedPoint>::Create(&point);
  UseScriptedPoint(point);
  std::vector<CKWComPtr<ITrovaryEvents>> listeners;
  GetTrovaryEventListeners(listeners, 0, u"OnRefleshFolder");
  RestoreCore();
  EXPECT_TRUE(listeners.empty());
  // The point was asked once, so the empty result comes from its failed answer and not from a
  // missing point.
  EXPECT_EQ(1u, point->asked.size());
}

TEST_F(NamedEventsTest, WithoutListenersNothingHappensAndNoReferenceIsLeft) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  const long live = KWClientObjects().live.load();
  struct Case {
    const char* name;
    bool core;
    bool pointOnceUsed;
  };
  // The order matters: the recorder in the last case leaves its point behind, so "no point" has to
  // run before it.
  for (const Case& c :
       {Case{"no core", false, false}, Case{"no point", true, false}, Case{"empty point", true, true}}) {
    if (c.pointOnceUsed) {
      KWRecordingListeners gone;  // registers, then unregisters: the point stays, empty
    }
    if (!c.core) Util::Core::SetPlatformCore(nullptr);
    int calls = 0;
    FireTrovaryEvent(u"OnSyncServerDataEvent(pParam)", [&](ITrovaryEvents* l) {
      ++calls;
      l->OnSyncServerDataEvent(data);
    });
    RestoreCore();
    EXPECT_EQ(0, calls) << c.name;
    // Only the local pointer still holds the tree, so a round without listeners keeps nothing.
    EXPECT_EQ(1u, RefsOf(data)) << c.name;
  }
  EXPECT_GE(KWClientObjects().live.load(), live);  // the point made by the recorder remains
}

TEST_F(NamedEventsTest, LookupClearsTheVectorItIsGiven) {
  KWRecordingListeners rec;
  std::vector<CKWComPtr<IKWReportListener>> listeners;
  GetReportListeners(listeners, 0, u"OnReport");
  ASSERT_EQ(1u, listeners.size());
  Util::Core::SetPlatformCore(nullptr);
  // The vector still holds one listener from the first call. With no core there is nothing to
  // find, and the old entry must go rather than pass for a result.
  GetReportListeners(listeners, 0, u"OnReport");
  RestoreCore();
  EXPECT_TRUE(listeners.empty());

  std::vector<CKWComPtr<ITrovaryFileEvents>> fileListeners;
  GetEventListeners(fileListeners, 0, u"OnItemDel");
  EXPECT_EQ(1u, fileListeners.size());
}

}  // namespace
