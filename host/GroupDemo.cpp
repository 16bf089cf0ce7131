/*
 * Runs a link through a group's collection and back: it is collected, saved on the server, pulled
 * with the lists and printed from the store. Two host objects carry the module's answers to the
 * waits. The window held in g_window learns how the collected item ended, and the listener gathers
 * pull results and loaded item ids by group. Each step starts its work in RunOnUiThread's first
 * callback and waits until the second sees the expected field change. InstallGroupWindow has to
 * come before RunGroupDemo, which fails without the window.
 */
#include "host/GroupDemo.h"

#include <cstdio>
#include <map>
#include <vector>

#include "client/granite/KWContact.h"
#include "client/relay/Relay.h"
#include "host/HostObject.h"
#include "host/ListPull.h"
#include "public/IGroupCollectionEvents.h"
#include "public/IKWGroupMainWndLogic.h"

namespace {

// A group goes by two numbers here: uin is the key in the contact directory and the chat frame's
// id, while code is the group id in calls to the group manager and in its events. Mixing them up
// would address no known group.
struct DemoGroup {
  DWORD uin;
  DWORD code;
  const char16_t* name;
};
constexpr DemoGroup kDemoGroups[] = {{7001, 300101, u"demo group A"}, {7002, 300102, u"demo group B"}};
constexpr DWORD kDemoUin = 10001;
constexpr DWORD kStatusSaved = 3;
// This value and those above it count as a failed end: a status of 4 or 6 ends the wait, while one
// below 4 leaves it running.
constexpr DWORD kStatusFailed = 4;
// GROUPCOLLECTION::ItemChangeKind as the window hears it.
constexpr DWORD kChangeStatus = 1;
constexpr DWORD kChangeSaved = 5;

// Gives 0 for a null item or one without a Status subtree, which the window reads as not decided
// yet.
DWORD StatusOf(IKWData* item) {
  CKWComPtr<IKWData> status;
  return item && SUCCEEDED(item->GetData("Status", &status)) && status ? status->GetDWord("dwStatus") : 0;
}

// The group window as far as the group manager sees it: it shows the first demo group and says
// what it is told about that group's items.
class CHostGroupWindow final : public CHostObject<IKWGroupMainWndLogic> {
 public:
  // Local id of the item last added to the list; 0 until there is one, and RefreshItem ignores
  // notices while it is 0.
  DWORD added = 0;
  // 0 while the outcome is open; CollectIntoGroup waits for it to change.
  DWORD finalStatus = 0;

  // Answers with the first group's code, the same group CollectIntoGroup collects into, so that
  // its item notices concern the group on show.
  HRESULT GetGroupId(DWORD* pdwGroupId) override {
    if (pdwGroupId) *pdwGroupId = kDemoGroups[0].code;
    return S_OK;
  }
  HRESULT SwitchGroup(IKWData*, BOOL* pbRemember) override {
    if (pbRemember) *pbRemember = FALSE;
    return S_OK;
  }
  HRESULT ConfirmDelete() override { return S_OK; }
  HRESULT GetTipPosition(int*, int*) override { return E_FAIL; }
  HRESULT SetHasOtherTypes(DWORD) override { return S_OK; }
  HRESULT ShowWelcome(DWORD) override { return S_OK; }
  HRESULT OnGroupNotice(DWORD, DWORD, IKWData*) override { return S_OK; }
  HRESULT RemoveItem(DWORD) override { return S_OK; }
  HRESULT OnListNotice(DWORD) override { return S_OK; }
  HRESULT OnGroupValue(DWORD) override { return S_OK; }
  HRESULT OnOtherGroupNotice(DWORD) override { return S_OK; }
  HRESULT OnValueNotice(DWORD) override { return S_OK; }
  HRESULT OnCategoryNotice(DWORD*) override { return S_OK; }
  HRESULT AddItem(DWORD dwLocalId, IKWData*, DWORD) override {
    printf("group window: item %u added to the list\n", dwLocalId);
    added = dwLocalId;
    return S_OK;
  }
  // Turns the notices about the added item into finalStatus. Kind 5 means saved and sets 3. Kind 1
  // counts only when the item's status is 4 or more, so a change to a lower status passes without
  // ending the wait. A null kind is taken as 0 and ignored.
  HRESULT RefreshItem(const DWORD* pdwKind, DWORD dwLocalId, IKWData* pItem) override {
    const DWORD kind = pdwKind ? *pdwKind : 0;
    if (dwLocalId != added || !added) return S_OK;
    if (kind == kChangeSaved) {
      printf("group window: item %u saved on the server as %s\n", dwLocalId,
             pItem ? pItem->GetString("uuidId").ToUtf8().c_str() : "?");
      finalStatus = kStatusSaved;
    } else if (kind == kChangeStatus && StatusOf(pItem) >= kStatusFailed) {
      printf("group window: item %u not saved (status %u)\n", dwLocalId, StatusOf(pItem));
      finalStatus = StatusOf(pItem);
    }
    return S_OK;
  }
};

// Hands out the one window it was given instead of making new ones, so the object the group
// manager gets from the core is the same one whose fields the host reads.
class CHostGroupWindowFactory final : public CHostObject<IClassFactory> {
 public:
  explicit CHostGroupWindowFactory(IKWGroupMainWndLogic* window) : window_(window) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return outer ? E_NOINTERFACE : window_->QueryInterface(riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  CKWComPtr<IKWGroupMainWndLogic> window_;
};

// Shared by InstallGroupWindow, CollectIntoGroup and RemoveGroupWindow; null means no window is
// installed.
CKWComPtr<CHostGroupWindow> g_window;

// Hears the ends of the group list pulls and of the store's page loads.
class CGroupListener final : public CHostObject<IGroupCollectionEvents> {
 public:
  std::map<DWORD, int> pulls;  // group -> eUpdate (1 done)
  // Group code to the local ids loaded for it. Ids from several events are appended until
  // PrintGroup erases the entry.
  std::map<DWORD, std::vector<DWORD>> loads;

  HRESULT CloseGroupCollectWnd() override { return S_OK; }
  HRESULT DestroyGroupCollectWnd() override { return S_OK; }
  HRESULT SelectCollectionCategory(DWORD) override { return S_OK; }
  HRESULT OnSyncServerDataEvent(DWORD dwGroupID, IKWData*) override {
    printf("group %u: list pull started\n", dwGroupID);
    return S_OK;
  }
  HRESULT OnUpdateListEvent(DWORD dwGroupID, int eUpdate, IKWData*) override {
    pulls[dwGroupID] = eUpdate;
    return S_OK;
  }
  HRESULT OnLoadDataEvent(DWORD dwGroupID, int, IKWData* pData) override {
    // Indexing makes the group's entry even when the event brings no ids. PrintGroup waits for the
    // entry to exist, so an empty store ends the wait with zero items instead of looking like a
    // load that never came.
    std::vector<DWORD>& lids = loads[dwGroupID];
    CKWComPtr<IKWArray> array;
    if (pData && SUCCEEDED(pData->GetArray("arrLids", &array)) && array)
      for (size_t i = 0; i < array->GetCount(); ++i) lids.push_back(array->GetDWord(i));
    return S_OK;
  }
  HRESULT OnDelCollectionResultEvent(DWORD, int, IKWData*) override { return S_OK; }
};

bool CollectIntoGroup(IGroupCollectionMgr* manager, const std::string& url) {
  const DemoGroup& group = kDemoGroups[0];
  CKWComPtr<IGroupCollectionMgr> mgr(manager);
  CKWComPtr<CHostGroupWindow> window = g_window;
  if (!window) return false;
  // Both fields are reset before collecting; an outcome left from an earlier run would otherwise
  // end the wait at once.
  window->added = 0;
  window->finalStatus = 0;
  const bool ended = RunOnUiThread(
      [&](Relay::ThreadMessageLoop&) {
        CKWComPtr<IKWData> data;
        CKWComPtr<IKWData> content;
        Util::Data::CreateKWData(&data);
        data->SetInt("nChatType", 2);
        data->SetDWord("dwAuthorUin", kDemoUin);
        data->SetDWord("dwChatFrameId", group.uin);
        data->SetDWord("dwGroupId", group.code);
        data->GetOrCreateData("Content", &content);
        content->SetString("strUrl", CKWStringW::FromUtf8(url));
        content->SetString("strTitle", u"A link for the group");
        const HRESULT hr = mgr->CollectFromClient(2, data, nullptr);
        // The result is only printed. Whether the link was saved is decided by what the window
        // hears afterwards.
        printf("group %u: collect a link %s: 0x%08X\n", group.code, url.c_str(), static_cast<unsigned>(hr));
      },
      [&] { return window->finalStatus != 0; });
  if (!ended || window->finalStatus != kStatusSaved) {
    printf("group %u: the link did not reach the server\n", group.code);
    return false;
  }
  return true;
}

// Requests both lists together and waits until two groups have reported. The map is keyed by
// group, so a repeated event for one group does not count twice. Any eUpdate value ends a group's
// wait, but only 1 passes: if 300101 reports 1 and 300102 another value, the wait ends and the
// result is false.
bool PullGroups(IKWCore* core, IGroupCollectionMgr* manager, CGroupListener* listener) {
  CKWComPtr<IGroupCollectionMgr> mgr(manager);
  const bool ended = RunOnUiThread(
      [&](Relay::ThreadMessageLoop&) {
        for (const DemoGroup& group : kDemoGroups) mgr->SyncServerData(group.code, TRUE, 0xFFFFFFFFu, 0, u"");
      },
      [&] { return listener->pulls.size() == sizeof(kDemoGroups) / sizeof(kDemoGroups[0]); });
  bool ok = ended;
  for (const DemoGroup& group : kDemoGroups) {
    auto it = listener->pulls.find(group.code);
    const bool done = it != listener->pulls.end() && it->second == 1;
    printf("group %u: list pull %s\n", group.code, done ? "done" : "failed");
    ok = ok && done;
  }
  return ok;
}

bool PrintGroup(IGroupCollectionMgr* manager, CGroupListener* listener, const DemoGroup& group) {
  CKWComPtr<IGroupCollectionMgr> mgr(manager);
  // Ids from earlier loads are dropped, so the wait ends on a new load event and no item is
  // printed twice.
  listener->loads.erase(group.code);
  const bool ended = RunOnUiThread([&](Relay::ThreadMessageLoop&) { mgr->LoadData(group.code, 0, u""); },
                                   [&] { return listener->loads.count(group.code) > 0; });
  if (!ended) {
    printf("group %u: the store's page did not load\n", group.code);
    return false;
  }
  const std::vector<DWORD>& lids = listener->loads[group.code];
  printf("group %u (%s): %zu stored items\n", group.code, CKWStringW(group.name).ToUtf8().c_str(), lids.size());
  for (DWORD lid : lids) {
    CKWComPtr<IKWData> item;
    // An item that cannot be fetched is skipped, though the count printed above includes it.
    if (FAILED(mgr->GetItem(lid, &item)) || !item) continue;
    CKWComPtr<IKWData> summary;
    item->GetData("Summary", &summary);
    // The Summary's title is preferred; the item's own title is used only when there is no
    // Summary, not when the Summary's title is empty.
    const CKWStringW title = summary ? summary->GetString("strTitle") : item->GetString("strTitle");
    printf("  %u  %-14s  %-6s  status %u  %s\n", lid, item->GetString("uuidId").ToUtf8().c_str(),
           HostTypeName(item->GetDWord("dwItemType")), StatusOf(item), OneLine(title).c_str());
  }
  return true;
}

}  // namespace

void AddDemoGroups() {
  for (const DemoGroup& group : kDemoGroups) {
    Util::Group::Directory::AddGroup(group.uin, group.code, group.name);
    Util::Group::Directory::SetGroupMember(group.uin, kDemoUin, u"demo user");
    printf("member of group %u (code %u, %s)\n", group.uin, group.code, CKWStringW(group.name).ToUtf8().c_str());
  }
}

bool InstallGroupWindow(IKWCore* core) {
  // The host keeps its own reference beside the factory's, so the window's fields stay readable
  // whatever the group manager releases.
  g_window = new CHostGroupWindow;
  CKWComPtr<IClassFactory> factory(new CHostGroupWindowFactory(g_window.get()));
  return SUCCEEDED(core->RegisterClassFactory(KW_IID(IKWGroupMainWndLogic), factory));
}

// The factory is withdrawn first so that no further request reaches it; after this
// CollectIntoGroup returns false.
void RemoveGroupWindow(IKWCore* core) {
  core->UnregisterClassFactory(KW_IID(IKWGroupMainWndLogic));
  g_window = nullptr;
}

bool RunGroupDemo(IKWCore* core, IGroupCollectionMgr* manager, const std::string& url) {
  if (!manager) return false;
  // Returning here means the pull runs only once the server has the link.
  if (!CollectIntoGroup(manager, url)) return false;
  CKWComPtr<CGroupListener> listener(new CGroupListener);
  // The listener is new for each run, so its pull results start empty. No return lies between here
  // and the unregistering, so it is removed even when a step fails.
  core->RegisterExtension(KW_IID(IGroupCollectionEvents), GUID_NULL, 0,
                          static_cast<IGroupCollectionEvents*>(listener.get()));
  bool ok = PullGroups(core, manager, listener.get());
  // PrintGroup stands before ok in the &&, so every group is printed even after an earlier
  // failure.
  for (const DemoGroup& group : kDemoGroups) ok = PrintGroup(manager, listener.get(), group) && ok;
  core->UnregisterExtension(KW_IID(IGroupCollectionEvents), static_cast<IGroupCollectionEvents*>(listener.get()));
  return ok;
}
