// The group manager with recording group logics and a recording group window: the logic map from
// the providers, what goes to the first logic and what to the item's type, the window notices
// only for the group it shows, the preview queue, the pending opens, the delayed notice, the
// delete-failed tip, and the class made through the module's exports.
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWMessageHooks.h"
#include "client/basalt/KWModuleObject.h"
#include "client/granite/KWContact.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "group/mgr/GroupCollectionMgr.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingGroupWndLogic.h"
#include "testing/module/RecordingTipsMgr.h"
#include "tests/group/test_group_helpers.h"

namespace {

inline constexpr DWORD kGroupA = 5;
inline constexpr DWORD kGroupB = 6;

// One recorded call. The logics of a test share one log, so type tells which of them was called;
// text holds the key or the cid of the operations that take one and is empty for the others.
struct LogicCall {
  DWORD type;
  std::string op;
  std::vector<DWORD> values;
  std::u16string text;
};

// A group logic that records its calls into a shared log and is its own provider.
class CFakeGroupLogic : public IKWGroupCollectionLogic, public IKWExtension, public IGroupLogicProvider,
                        public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupCollectionLogic)
    KW_INTERFACE_ENTRY(IKWExtension)
    KW_INTERFACE_ENTRY(IGroupLogicProvider)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  CFakeGroupLogic(DWORD type, std::shared_ptr<std::vector<LogicCall>> log) : type_(type), log_(std::move(log)) {}

  HRESULT GetExtension(REFIID riid, DWORD, DWORD, void** out) override {
    if (riid != KW_IID(IGroupLogicProvider) || !out) return E_NOTIMPL;
    *out = static_cast<IGroupLogicProvider*>(this);
    // The pointer handed out is counted, as COM asks of out parameters; the caller releases it.
    AddRefProvider();
    return S_OK;
  }
  HRESULT Invoke(DWORD* pdwType, IKWGroupCollectionLogic** ppLogic) override {
    *pdwType = type_;
    *ppLogic = static_cast<IKWGroupCollectionLogic*>(this);
    // The logic goes out with a reference of its own, which the manager has to release. The test
    // of the logic map measures exactly this one.
    AddRefProvider();
    return S_OK;
  }
  HRESULT AttachOuter(IUnknown*) override { return S_OK; }
  HRESULT GetOuter(IUnknown**) override { return E_NOTIMPL; }
  HRESULT PullList(BOOL bAsc, DWORD g, DWORD n, DWORD bit, CKWStringW k) override {
    return Rec("PullList", {static_cast<DWORD>(bAsc), g, n, bit}, k.str());
  }
  HRESULT CollectFromClient(IKWData*, IUnknown*) override { return Rec("CollectFromClient", {}); }
  HRESULT AddFromServer(DWORD g, IKWData*, DWORD p) override { return Rec("AddFromServer", {g, p}); }
  HRESULT UpdateFromServer(DWORD lid, IKWData*) override { return Rec("UpdateFromServer", {lid}); }
  HRESULT DeleteItem(DWORD lid) override { return Rec("DeleteItem", {lid}); }
  HRESULT FillSourceInfo(DWORD, IKWData*, IKWData**) override { return E_NOTIMPL; }
  HRESULT HandData(IKWData*, IKWData**) override { return E_NOTIMPL; }
  HRESULT DecodeServerHead(DWORD, IKWData*, IKWData**) override { return E_NOTIMPL; }
  HRESULT DecodeServerContent(IKWData*, IKWData**, IKWData*) override { return E_NOTIMPL; }
  HRESULT ReUpload(DWORD lid) override { return Rec("ReUpload", {lid}); }
  HRESULT DownloadItemPictures(DWORD lid) override { return Rec("DownloadItemPictures", {lid}); }
  HRESULT FetchSummary(CKWStringW cid) override { return Rec("FetchSummary", {}, cid.str()); }
  HRESULT FetchDetail(DWORD lid) override { return Rec("FetchDetail", {lid}); }
  HRESULT DownloadPreviewPictures(DWORD lid) override { return Rec("DownloadPreviewPictures", {lid}); }
  HRESULT DownloadToDownFiles(DWORD) override { return E_NOTIMPL; }
  HRESULT DownloadPictures(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT CollectToDownFiles(IKWData*, IKWArray*) override { return E_NOTIMPL; }
  HRESULT Reserved() override { return E_NOTIMPL; }

 private:
  // AddRef is inherited through several interfaces, so an unqualified call would be ambiguous; the
  // cast picks one, and they count the same object.
  void AddRefProvider() { static_cast<IKWExtension*>(this)->AddRef(); }
  // A recorded operation answers S_OK whatever it was given, so an S_FALSE or E_FAIL seen by a
  // test comes from the manager and not from a logic.
  HRESULT Rec(const char* op, std::vector<DWORD> values, std::u16string text = {}) {
    log_->push_back({type_, op, std::move(values), std::move(text)});
    return S_OK;
  }
  DWORD type_;
  std::shared_ptr<std::vector<LogicCall>> log_;
};

class RecordingDelayedTarget : public IKWLogicCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWLogicCallback)
  KW_END_INTERFACE_MAP()
  explicit RecordingDelayedTarget(std::shared_ptr<std::vector<int>> log) : log_(std::move(log)) {}
  // Adds three numbers per notice: result, kind and the data's "n", or -1 without data. A notice
  // with n = 7 thus reads {0, 6, 7}, and a second notice would show as six numbers.
  HRESULT Invoke(int nResult, int nKind, IKWData* pData) override {
    log_->push_back(nResult);
    log_->push_back(nKind);
    log_->push_back(pData ? static_cast<int>(pData->GetDWord("n", 0)) : -1);
    return S_OK;
  }

 private:
  std::shared_ptr<std::vector<int>> log_;
};

class GroupMgrTest : public grouptest::GroupStoreFixture {
 protected:
  void SetUp() override {
    GroupStoreFixture::SetUp();
    FS::RemoveAllFileSystems();
    store_ = GetGroupDataCenter();
    log_ = std::make_shared<std::vector<LogicCall>>();
    // The window double stands before the manager exists; the manager is made later, by the first
    // call of Mgr(), so a test can still add logics or take the window away.
    window_ = std::make_unique<RecordingGroupWndLogic>();
    tips_.Install();
  }
  void TearDown() override {
    // The manager goes first: its Uninit runs while the providers, the window and the stores it
    // may still reach are there. Unregistering the logics before it would take them away under a
    // live manager.
    mgr_.reset();
    for (const CKWComPtr<IUnknown>& logic : registered_)
      client().Core()->UnregisterExtension(KW_IID(IGroupLogicProvider), logic);
    registered_.clear();
    logics_.clear();
    window_.reset();
    GroupStoreFixture::TearDown();
    FS::RemoveAllFileSystems();
  }
  // A fake logic of the type, registered as a provider.
  void AddLogic(DWORD type) {
    CKWComPtr<IKWGroupCollectionLogic> logic;
    // The order of the AddLogic calls matters, as the first provider of a type is the one used,
    // and they come before the first Mgr(), which takes the logics. logics_ keeps the same order
    // for tests that compare pointers.
    KWCreateObject<CFakeGroupLogic>(&logic, type, log_);
    CKWComPtr<IUnknown> unknown = logic.As<IUnknown>();
    client().Core()->RegisterExtension(KW_IID(IGroupLogicProvider), GUID_NULL, 0, unknown);
    registered_.push_back(unknown);
    logics_.push_back(logic);
  }
  struct MgrHolder {
    CKWComPtr<IGroupCollectionMgr> mgr;
    // The destructor's body runs before the member is released, so Uninit reaches a live object.
    // Resetting mgr_ is therefore enough to shut the manager down in order.
    ~MgrHolder() {
      if (mgr) mgr.As<IKWModuleObject>()->Uninit();
    }
  };
  // Makes and initialises the manager on first use and returns the same one afterwards. Some tests
  // call it just for that effect.
  IGroupCollectionMgr& Mgr() {
    if (!mgr_) {
      mgr_ = std::make_unique<MgrHolder>();
      CKWObject<CGroupCollectionMgr>* object = nullptr;
      CKWObject<CGroupCollectionMgr>::Create(&object);
      mgr_->mgr.Attach(static_cast<IGroupCollectionMgr*>(object));
      EXPECT_EQ(S_OK, mgr_->mgr.As<IKWModuleObject>()->Init());
    }
    return *mgr_->mgr;
  }
  // The cast is valid because Mgr() creates no other class. It opens the queue, timer and pending
  // counts that the interface does not offer.
  CGroupCollectionMgr& Object() { return *static_cast<CGroupCollectionMgr*>(&Mgr()); }
  std::vector<LogicCall> Calls(const std::string& op) const {
    std::vector<LogicCall> out;
    for (const LogicCall& c : *log_)
      if (c.op == op) out.push_back(c);
    return out;
  }
  DWORD StoreItem(DWORD type, const char16_t* cid) {
    // The item belongs to kGroupA whatever group the test's window shows; the type and the cid are
    // what the tests vary.
    CKWComPtr<IKWData> item = grouptest::NewGroupItem(kGroupA, type, 100);
    item->SetString(ItemKey::uuidId, cid);
    EXPECT_EQ(S_OK, store_->AddItemToDc(type, item));
    return item->GetDWord(ItemKey::dwId);
  }

  CGroupDataCenter* store_ = nullptr;
  std::shared_ptr<std::vector<LogicCall>> log_;
  std::vector<CKWComPtr<IKWGroupCollectionLogic>> logics_;
  std::vector<CKWComPtr<IUnknown>> registered_;
  std::unique_ptr<RecordingGroupWndLogic> window_;
  RecordingTipsMgr tips_;
  std::unique_ptr<MgrHolder> mgr_;
};

TEST_F(GroupMgrTest, FirstProviderOfATypeServesItAndTypelessOperationsGoToTheSmallestType) {
  AddLogic(2);
  AddLogic(2);
  AddLogic(6);
  EXPECT_EQ(S_OK, Mgr().CollectFromClient(2, nullptr, nullptr));
  const std::vector<LogicCall> collects = Calls("CollectFromClient");
  ASSERT_EQ(1u, collects.size());
  // Both logics of type 2 would record the same type, so the log cannot tell them apart; the
  // pointer shows that the first registered one serves.
  EXPECT_EQ(logics_[0].get(), Object().LogicOfType(2));
  // No provider gave type 9, which is answered with S_FALSE rather than with an error.
  EXPECT_EQ(S_FALSE, Mgr().CollectFromClient(9, nullptr, nullptr));

  Mgr().RepullItemPictures(7);
  Mgr().FetchItemSummary(u"g-c");
  // The window is given a group before the delete, which needs a window to go through.
  window_->Set().groupId = kGroupA;
  Mgr().DeleteItem(8, TRUE);
  Mgr().SyncServerData(kGroupA, TRUE, 20, 0x800, u"key");
  for (const char* op : {"DownloadItemPictures", "FetchSummary", "DeleteItem", "PullList"}) {
    SCOPED_TRACE(op);
    ASSERT_EQ(1u, Calls(op).size());
    // Types 2 and 6 are registered, and operations that name no type go to 2, the smallest.
    EXPECT_EQ(2u, Calls(op)[0].type);
  }
  // The arguments change places on the way: SyncServerData takes the group before the order flag,
  // PullList the flag first. (5, TRUE, 20, 0x800) therefore arrives as {1, 5, 20, 0x800}.
  EXPECT_EQ((std::vector<DWORD>{1, kGroupA, 20, 0x800}), Calls("PullList")[0].values);
  EXPECT_EQ(u"key", Calls("PullList")[0].text);
}

// The map owns the references the providers hand out: the logics live as long as the manager
// holds them, and go with it.
TEST_F(GroupMgrTest, LogicMapHoldsTheProvidersCountedLogicsAndReleasesThem) {
  AddLogic(2);
  // AddRef returns the new count, so a paired AddRef and Release reads it and leaves it as it was.
  // The three readings include the probe's own reference alike, which makes their differences
  // exact.
  const ULONG before = logics_[0]->AddRef();
  logics_[0]->Release();
  // Creating and initialising the manager is enough to fill the map; no operation has to be called
  // first.
  Mgr();
  const ULONG held = logics_[0]->AddRef();
  logics_[0]->Release();
  EXPECT_EQ(before + 1, held);
  mgr_.reset();
  const ULONG after = logics_[0]->AddRef();
  logics_[0]->Release();
  EXPECT_EQ(before, after);
}

TEST_F(GroupMgrTest, ItemOperationsGoToTheStoredTypesLogicAndOtherTypesToTheKeeper) {
  AddLogic(0);
  AddLogic(2);
  const DWORD link = StoreItem(2, u"g-1");
  const DWORD odd = StoreItem(9, u"g-2");
  // The first argument is 0 and a type-0 logic is registered, yet the call must reach type 2: the
  // type stored with the item decides, not the argument.
  EXPECT_EQ(S_OK, Mgr().ReUploadItem(0, link));
  EXPECT_EQ(S_OK, Mgr().FetchItemDetail(0, link));
  // The item exists but its type has no logic. These operations do not fall back to type 0, unlike
  // the add from the server below, as the single ReUpload record confirms.
  EXPECT_EQ(S_FALSE, Mgr().ReUploadItem(0, odd));
  EXPECT_EQ(S_FALSE, Mgr().FetchItemDetail(0, odd));
  EXPECT_EQ(2u, Calls("ReUpload").at(0).type);
  EXPECT_EQ(1u, Calls("ReUpload").size());

  // A server item of a type without logic: the type-0 logic keeps it, the window is told.
  EXPECT_EQ(S_FALSE, Mgr().AddFromServer(kGroupA, 9, nullptr, 0));
  ASSERT_EQ(1u, Calls("AddFromServer").size());
  EXPECT_EQ(0u, Calls("AddFromServer")[0].type);
  ASSERT_EQ(1u, window_->Named("SetHasOtherTypes").size());
  EXPECT_EQ(1u, window_->Named("SetHasOtherTypes")[0].values[0]);
  EXPECT_EQ(S_OK, Mgr().AddFromServer(kGroupA, 2, nullptr, 0));
  EXPECT_EQ(2u, Calls("AddFromServer")[1].type);
}

TEST_F(GroupMgrTest, WindowNoticesReachTheWindowOnlyForTheGroupItShows) {
  AddLogic(2);
  // The window shows B, so the six notices for A that follow must leave its log empty. A notice
  // passed on without the check would change a list that belongs to another group.
  window_->Set().groupId = kGroupB;
  Mgr().RemoveItemFromGroupWindow(kGroupA, 3);
  Mgr().ForwardListNotice(kGroupA, 1);
  Mgr().NotifyItemAdded(kGroupA, 2, 3, nullptr);
  Mgr().NotifyItemChanged(kGroupA, 3, 1);
  Mgr().ForwardGroupValue(kGroupA, 1);
  Mgr().ForwardToGroupWindow(kGroupA, 1, 2, nullptr);
  EXPECT_TRUE(window_->Calls().empty());
  // This one works the other way round: it reaches the window because the group is not the one
  // shown.
  Mgr().NotifyOtherGroupWindow(kGroupA, 4);
  EXPECT_EQ((std::vector<std::string>{"OnOtherGroupNotice"}), window_->Ops());

  window_->Clear();
  const DWORD lid = StoreItem(2, u"g-1");
  // For the group on show the other-group notice must stay silent, which is why the list of
  // operations below starts with RemoveItem.
  Mgr().NotifyOtherGroupWindow(kGroupB, 4);
  Mgr().RemoveItemFromGroupWindow(kGroupB, lid);
  Mgr().NotifyItemAdded(kGroupB, 2, lid, nullptr);
  Mgr().NotifyItemChanged(kGroupB, lid, 5);
  // No item has this id. The window is still told to refresh, but without data, so it has to
  // accept a null item; the second refresh checks this.
  Mgr().NotifyItemChanged(kGroupB, 0xFFFFFF, 1);
  EXPECT_EQ((std::vector<std::string>{"RemoveItem", "AddItem", "RefreshItem", "RefreshItem"}), window_->Ops());
  const std::vector<RecordingGroupWndLogic::Call> refreshes = window_->Named("RefreshItem");
  // The window gets the kind before the item id, the reverse of the order in NotifyItemChanged.
  EXPECT_EQ((std::vector<DWORD>{5, lid}), refreshes[0].values);
  EXPECT_TRUE(refreshes[0].data);
  EXPECT_FALSE(refreshes[1].data);
  DWORD shown = 0;
  Mgr().GetWindowGroupId(&shown);
  EXPECT_EQ(kGroupB, shown);
  window_->Set().category = 0x800;
  DWORD category = 0;
  Mgr().NotifyCategoryChange(&category);
  EXPECT_EQ(0x800u, category);
}

TEST_F(GroupMgrTest, DeleteNeedsTheWindowAndItsConfirmation) {
  AddLogic(2);
  // The window refuses the confirmation in both calls. With FALSE its E_FAIL is returned and
  // nothing is deleted; with TRUE the question is skipped and the delete goes through.
  window_->Set().confirmDelete = E_FAIL;
  EXPECT_EQ(E_FAIL, Mgr().DeleteItem(4, FALSE));
  EXPECT_TRUE(Calls("DeleteItem").empty());
  EXPECT_EQ(S_OK, Mgr().DeleteItem(4, TRUE));
  EXPECT_EQ(1u, Calls("DeleteItem").size());
}

TEST_F(GroupMgrTest, TwelveQueuedPreviewsTakeTwoTicksAndTheTimerStopsAtTheThird) {
  AddLogic(2);
  CKWComPtr<IKWArray> cids;
  Util::Data::CreateKWArray(&cids);
  for (int i = 0; i < 12; ++i) {
    // The cids run from g-pa to g-pl. Their items are stored because the queue is given cids while
    // the logic is asked by item id, which the store has to supply.
    const std::u16string cid = u"g-p" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    StoreItem(2, cid.c_str());
    cids->AddString(cid.c_str());
  }
  // A null list is accepted but must not start the timer, which would have nothing to do.
  EXPECT_EQ(S_OK, Mgr().QueuePreviewDownloads(nullptr));
  EXPECT_FALSE(Object().IsPreviewTimerSet());
  ASSERT_EQ(S_OK, Mgr().QueuePreviewDownloads(cids));
  EXPECT_TRUE(Object().IsPreviewTimerSet());
  client().Advance(kPreviewTimerIntervalMs);
  // One tick takes at most ten: 12 queued give 10, then 2. The second tick leaves the timer set,
  // and the third finds nothing and stops it.
  EXPECT_EQ(10u, Calls("DownloadPreviewPictures").size());
  client().Advance(kPreviewTimerIntervalMs);
  EXPECT_EQ(12u, Calls("DownloadPreviewPictures").size());
  EXPECT_TRUE(Object().IsPreviewTimerSet());
  client().Advance(kPreviewTimerIntervalMs);
  EXPECT_FALSE(Object().IsPreviewTimerSet());
  EXPECT_EQ(0u, Object().PreviewQueueCount());
}

// The client asks by the group's uin, the window by its code: an open that waits is kept under
// the code, whichever way it began.
TEST_F(GroupMgrTest, OpenThatArrivesBeforeTheWindowCanShowItWaitsUnderTheGroupCode) {
  Util::Group::Directory::AddGroup(70001, kGroupA, u"group a");
  // Makes the window double ask for the open to be remembered, as a window does that cannot show
  // the group yet.
  window_->Set().rememberOpen = TRUE;
  CKWComPtr<IKWExtension> extension;
  ASSERT_EQ(S_OK, Mgr().QueryInterface(KW_IID(IKWExtension), reinterpret_cast<void**>(&extension)));
  CKWComPtr<IKWMessageHandler> handler;
  ASSERT_EQ(S_OK, extension->GetExtension(KW_IID(IKWMessageHandler), 0, 0, reinterpret_cast<void**>(&handler)));
  void* other = nullptr;
  EXPECT_EQ(E_NOTIMPL, extension->GetExtension(KW_IID(IGroupLogicProvider), 0, 0, &other));
  BOOL handled = FALSE;
  // The message carries the uin 70001, which the directory maps to code 5; the window must be
  // switched to 5.
  handler->OnMessage(70001, kMsgOpenGroupCollection, 0, &handled);
  EXPECT_TRUE(handled);
  ASSERT_EQ(1u, window_->Named("SwitchGroup").size());
  EXPECT_EQ(kGroupA, window_->Named("SwitchGroup")[0].values[0]);
  BOOL pending = FALSE;
  // The null pointer fails without using up the waiting open, as the next call still finds it.
  EXPECT_EQ(E_FAIL, Mgr().TakePendingOpen(kGroupA, nullptr));
  EXPECT_EQ(S_OK, Mgr().TakePendingOpen(kGroupA, &pending));
  EXPECT_TRUE(pending);
  // Taking an open removes it, so a second call answers S_OK with FALSE and the window does not
  // open twice.
  EXPECT_EQ(S_OK, Mgr().TakePendingOpen(kGroupA, &pending));
  EXPECT_FALSE(pending);

  // The dispatch found nobody to open it (no window yet): the observer keeps the uin's code.
  CKWComPtr<IKWExtensionPoint> point;
  ASSERT_TRUE(CoreGetExtensionPoint(KW_IID(IKWMessageObserver), &point));
  CKWComPtr<IKWArray> observers;
  ASSERT_EQ(S_OK, point->QueryExtensions(0, nullptr, &observers));
  ASSERT_EQ(1u, observers->GetCount());
  CKWComPtr<IKWExtension> entry;
  ASSERT_EQ(S_OK, observers->GetInterface(0, KW_IID(IKWExtension), reinterpret_cast<void**>(&entry)));
  CKWComPtr<IKWMessageObserver> observer;
  ASSERT_EQ(S_OK, entry->GetExtension(KW_IID(IKWMessageObserver), 0, 0, reinterpret_cast<void**>(&observer)));
  // Three reports that must keep nothing: a message with a result of S_OK, a different message,
  // and a uin that the directory does not know and so has no code.
  observer->OnMessageNotHandled(70001, 0, kMsgOpenGroupCollection, FALSE, S_OK);
  observer->OnMessageNotHandled(70001, 0, 0x1234, FALSE, E_FAIL);
  observer->OnMessageNotHandled(99999, 0, kMsgOpenGroupCollection, FALSE, E_FAIL);
  EXPECT_EQ(0u, Object().PendingOpenCount());
  observer->OnMessageNotHandled(70001, 0, kMsgOpenGroupCollection, FALSE, E_FAIL);
  // Asked by the uin, the manager finds nothing, though the open came with that uin; asked by the
  // code just after, it does. The key is the code alone.
  EXPECT_EQ(S_OK, Mgr().TakePendingOpen(70001, &pending));
  EXPECT_FALSE(pending);
  EXPECT_EQ(S_OK, Mgr().TakePendingOpen(kGroupA, &pending));
  EXPECT_TRUE(pending);

  // Closing the window forgets the opens still waiting.
  Mgr().OpenGroupCollection(kGroupB);
  EXPECT_EQ(1u, Object().PendingOpenCount());
  FireEvent<IGroupCollectionEvents>(u"CloseGroupCollectWnd()",
                                    [](IGroupCollectionEvents* l) { l->CloseGroupCollectWnd(); });
  EXPECT_EQ(0u, Object().PendingOpenCount());
  // The directory is reached through static calls and not held by the fixture, so its entry is
  // removed here lest a later test find it.
  Util::Group::Directory::Clear();
}

TEST_F(GroupMgrTest, DelayedNoticeReachesItsTargetTwoSecondsLater) {
  auto log = std::make_shared<std::vector<int>>();
  CKWComPtr<IKWLogicCallback> target;
  KWCreateObject<RecordingDelayedTarget>(&target, log);
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("n", 7);
  // A missing target is accepted and dropped: S_OK comes back, and the wait below must pass
  // without touching a null pointer.
  EXPECT_EQ(S_OK, Mgr().PostDelayedNotify(0, nullptr, data));
  EXPECT_EQ(S_OK, Mgr().PostDelayedNotify(0, target, data));
  // The test gives up its reference while the notice is pending, so the manager has to keep the
  // target alive until the delay has passed.
  target = nullptr;
  // One millisecond short of the delay nothing may have arrived, and the next one brings the
  // notice; both sides of the limit are checked.
  client().Advance(kDelayedNotifyMs - 1);
  EXPECT_TRUE(log->empty());
  client().Advance(1);
  EXPECT_EQ((std::vector<int>{0, 6, 7}), *log);
}

TEST_F(GroupMgrTest, AGroupsStorageAlwaysHasRoomAndItsUserInformationAnswersTwoSecondsLater) {
  BOOL free = FALSE;
  EXPECT_EQ(S_OK, Mgr().HasFreeCapacity(kGroupA, &free));
  EXPECT_TRUE(free);
  EXPECT_EQ(E_POINTER, Mgr().HasFreeCapacity(kGroupA, nullptr));
  EXPECT_EQ(S_OK, Mgr().ShowCapacityExceedTip());
  auto log = std::make_shared<std::vector<int>>();
  CKWComPtr<IKWLogicCallback> target;
  KWCreateObject<RecordingDelayedTarget>(&target, log);
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetDWord("n", 3);
  EXPECT_EQ(S_OK, Mgr().FetchUserInfo(kGroupA, nullptr, nullptr));
  // The answer takes the same delay and the same kind 6 as PostDelayedNotify, and hands back the
  // data given to the call, here n = 3.
  EXPECT_EQ(S_OK, Mgr().FetchUserInfo(kGroupA, target, data));
  client().Advance(kDelayedNotifyMs - 1);
  EXPECT_TRUE(log->empty());
  client().Advance(1);
  EXPECT_EQ((std::vector<int>{0, 6, 3}), *log);
}

TEST_F(GroupMgrTest, FailedDeleteShowsTheTipAtTheWindowsPlaceAndASuccessShowsNone) {
  // Called just to create the manager, which has to exist and listen before the events are fired.
  Mgr();
  auto fire = [](int result) {
    FireEvent<IGroupCollectionEvents>(u"OnDelCollectionResultEvent(dwGroupID,0, pOprResult)",
                                      [&](IGroupCollectionEvents* l) { l->OnDelCollectionResultEvent(kGroupA, result, nullptr); });
  };
  // A result of 1 is the success and 0 the failure, so a test for nonzero as an error would turn
  // the two round.
  fire(1);
  EXPECT_TRUE(tips_.Calls().empty());
  fire(0);
  ASSERT_EQ(1u, tips_.Calls().size());
  EXPECT_EQ(10, tips_.Calls()[0].x);
  EXPECT_EQ(20, tips_.Calls()[0].y);
  EXPECT_NE(std::u16string::npos, tips_.Calls()[0].icon.find(u"Misc\\Trovary\\fail_icon.png"));
  // Without a position from the window no tip is shown, so the count stays at the one from before.
  window_->Set().tipPosition = E_FAIL;
  fire(0);
  EXPECT_EQ(1u, tips_.Calls().size());
}

TEST_F(GroupMgrTest, WithoutLogicsOrWindowTheOperationsDoNothing) {
  window_.reset();
  EXPECT_EQ(S_OK, Mgr().RepullItemPictures(1));
  EXPECT_EQ(S_OK, Mgr().SyncServerData(kGroupA, FALSE, 0, 0, nullptr));
  EXPECT_EQ(S_FALSE, Mgr().AddFromServer(kGroupA, 2, nullptr, 0));
  // Even with the confirmation skipped, a delete without a window fails.
  EXPECT_EQ(E_FAIL, Mgr().DeleteItem(1, TRUE));
  EXPECT_EQ(E_FAIL, Mgr().OpenGroupCollection(kGroupA));
  // The value 77 shows that the call leaves the variable alone when no window exists. It still
  // answers S_OK, so callers must set the variable beforehand.
  DWORD shown = 77;
  EXPECT_EQ(S_OK, Mgr().GetWindowGroupId(&shown));
  EXPECT_EQ(77u, shown);
  BOOL enabled = FALSE;
  EXPECT_EQ(S_OK, Mgr().IsGroupEnabled(kGroupA, &enabled));
  EXPECT_TRUE(enabled);
}

}  // namespace
