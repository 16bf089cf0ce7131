#include "host/WindowRows.h"

#include <cstdio>
#include <string>
#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/IPWWindow.h"
#include "client/pw/PWFramework.h"
#include "host/HostEvents.h"
#include "host/ListPull.h"
#include "public/IKWCollectionItem.h"

namespace {

// The module's personal window: the one that holds the item list.
CKWComPtr<IPWElement> FindListOfOpenWindow(CKWComPtr<IPWWindow>& window) {
  for (DWORD hwnd : Util::PW::GetWindowHandles()) {
    CKWComPtr<IPWWindow> w;
    if (FAILED(Util::PW::FindWindowByHandle(hwnd, &w)) || !w) continue;
    CKWComPtr<IPWElement> list;
    if (SUCCEEDED(w.As<IPWFrame>()->FindChild(u"CollectionListView", &list)) && list) {
      window = w;
      return list;
    }
  }
  return nullptr;
}

// The row's status mark: the picture shown at its right and the tip written on it.
constexpr char16_t kStatusIconName[] = u"statusIcon";

// The first text the row shows, depth first; the status mark's tip is not the row's title.
std::u16string ShownText(IPWFrame* frame) {
  BOOL hidden = FALSE;
  frame->IsHidden(&hidden);
  if (hidden) return std::u16string();
  CKWStringW name;
  if (SUCCEEDED(frame->GetName(&name)) && name.str() == kStatusIconName) return std::u16string();
  CKWStringW text;
  if (SUCCEEDED(frame->GetText(&text)) && !text.IsEmpty()) return text.str();
  DWORD count = 0;
  frame->GetChildCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> child;
    if (FAILED(frame->GetChild(i, &child)) || !child) continue;
    std::u16string found = ShownText(child);
    if (!found.empty()) return found;
  }
  return std::u16string();
}

// The status as the row shows it: no mark once the item is on the server, the sending animation
// while it goes, the failure picture with its tip when it did not get there.
std::string StatusShown(IPWFrame* row) {
  CKWComPtr<IPWElement> element;
  CKWComPtr<IPWFrame> icon;
  BOOL visible = FALSE;
  if (FAILED(row->FindChild(kStatusIconName, &element)) || !(icon = element.As<IPWFrame>()) ||
      FAILED(icon->IsVisible(&visible)) || !visible)
    return "synced";
  CKWStringW picture;
  if (CKWComPtr<IPWImage> image = icon.As<IPWImage>()) image->GetImage(&picture);
  if (!picture.EndsWith(u"Fail.png")) return "sending";
  CKWStringW tip;
  icon->GetText(&tip);
  return tip.IsEmpty() ? "failed" : "failed: " + tip.ToUtf8();
}

// The rows below the frame, in child order; a row's own children are its content.
void CollectRows(IPWFrame* frame, std::vector<std::string>& rows) {
  DWORD count = 0;
  frame->GetChildCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> child;
    if (FAILED(frame->GetChild(i, &child)) || !child) continue;
    CKWComPtr<IKWCollectionItem> row = child.As<IKWCollectionItem>();
    if (!row) {
      CollectRows(child, rows);
      continue;
    }
    DWORD type = 0;
    row->GetItemType(&type);
    char head[64];
    snprintf(head, sizeof(head), "  %-8s  ", HostTypeName(type));
    rows.push_back(head + OneLine(CKWStringW(ShownText(child))) + " | " + StatusShown(child));
  }
}

// The profile header over the content pane: its shown texts, in the header's order.
std::string ProfileOf(IPWWindow* window) {
  CKWComPtr<IPWElement> area;
  if (FAILED(CKWComPtr<IPWWindow>(window).As<IPWFrame>()->FindChild(u"ProfileArea", &area)) || !area) return "";
  std::string shown;
  for (const char16_t* name : {u"collectionPrefix", u"collectionSourceLink", u"collectionSourceNormal", u"collectionTime"}) {
    CKWComPtr<IPWElement> element;
    CKWComPtr<IPWFrame> frame;
    if (FAILED(area.As<IPWFrame>()->FindChild(name, &element)) || !(frame = element.As<IPWFrame>())) continue;
    const std::string text = CKWStringW(ShownText(frame)).ToUtf8();
    if (text.empty()) continue;
    if (!shown.empty()) shown += ' ';
    shown += text;
  }
  return shown;
}

std::vector<std::string> RowsOf(IPWElement* list) {
  std::vector<std::string> rows;
  if (CKWComPtr<IPWFrame> frame = CKWComPtr<IPWElement>(list).As<IPWFrame>()) CollectRows(frame, rows);
  return rows;
}

// Hears the store's pages for the window: its list holds their rows once such a task is done.
class CPageListener final : public CHostTrovaryEvents {
 public:
  size_t loads = 0;
  HRESULT OnLoadDataEvent(int, IKWData*) override {
    ++loads;
    return S_OK;
  }
};

}  // namespace

bool PrintWindowRows(IKWCore* core, ITrovaryMgr* manager) {
  CKWComPtr<ITrovaryMgr> mgr(manager);
  CKWComPtr<IPWWindow> window;
  CKWComPtr<CPageListener> pages(new CPageListener);
  std::vector<std::string> rows;
  std::string profile;
  core->RegisterExtension(KW_IID(ITrovaryEvents), GUID_NULL, 0, static_cast<ITrovaryEvents*>(pages.get()));
  const bool settled = RunOnUiThread([&](Relay::ThreadMessageLoop&) { mgr->ShowMainWnd(); },
                                     [&] {
                                       // The window asks the store for its first page when it opens.
                                       if (pages->loads == 0) return false;
                                       CKWComPtr<IPWElement> list = FindListOfOpenWindow(window);
                                       if (!list) return false;
                                       rows = RowsOf(list);
                                       profile = ProfileOf(window);
                                       window->Close(0);
                                       window.As<IPWFrame>()->Destroy();
                                       return true;
                                     });
  core->UnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(pages.get()));
  if (!settled || !window) {
    printf("collection window: did not open\n");
    return false;
  }
  printf("collection window: %zu rows shown\n", rows.size());
  for (const std::string& row : rows) printf("%s\n", row.c_str());
  printf("profile of the chosen row: %s\n", profile.empty() ? "(none)" : profile.c_str());
  return true;
}
