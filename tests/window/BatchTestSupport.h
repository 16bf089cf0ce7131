// What the batch, folder and personal list logic tests share besides the list logics' support:
// the module's texts loaded from the string table file, tasks posted to the UI loop as the modal
// runs pump it, the result events the collection logic raises, and the progress window that a
// batch shows.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWFramework.h"
#include "client/relay/Relay.h"
#include "core/base/KWNamedEvents.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"
#include "tests/window/ListLogicSupport.h"
#include "window/batch/IKWCollectionProgressWnd.h"

inline bool LoadModuleStrings() {
  return KWStringTable::LoadFile(KWModuleSkinFolder() + "/../strings/Trovary.txt");
}

class KWFunctionTask : public Relay::Task {
 public:
  explicit KWFunctionTask(std::function<void()> f) : f_(std::move(f)) {}
  void Run() override { f_(); }

 private:
  std::function<void()> f_;
};

inline void PostToUi(Relay::ManualMessageLoop& loop, std::function<void()> f) {
  loop.PostTask(new KWFunctionTask(std::move(f)));
}

inline std::vector<DWORD> IdsOf(IKWArray* ids) {
  std::vector<DWORD> out;
  for (size_t i = 0; ids && i < ids->GetCount(); ++i) out.push_back(ids->GetDWord(i));
  return out;
}

// {dwFolderID when moving, arrResult: [{dwID, dwResult: 1 for a failing id, else 0}]}.
inline CKWComPtr<IKWData> ResultTree(const std::vector<DWORD>& ids, const std::set<DWORD>& failing,
                                     const DWORD* folder = nullptr) {
  CKWComPtr<IKWData> opr;
  Util::Data::CreateKWData(&opr);
  if (folder) opr->SetDWord("dwFolderID", *folder);
  CKWComPtr<IKWArray> results;
  opr->GetOrCreateArray("arrResult", &results);
  for (DWORD id : ids) {
    CKWComPtr<IKWData> entry;
    results->AddNewData(&entry);
    entry->SetDWord("dwID", id);
    entry->SetDWord("dwResult", failing.count(id) ? 1 : 0);
  }
  return opr;
}

inline void RaiseDeleteResult(const std::vector<DWORD>& ids, const std::set<DWORD>& failing) {
  CKWComPtr<IKWData> opr = ResultTree(ids, failing);
  FireTrovaryEvent(u"OnDelCollectionResultEvent(bAllDone, pOprResult)",
                   [&](ITrovaryEvents* l) { l->OnDelCollectionResultEvent(failing.empty() ? 1 : 0, opr); });
}

inline void RaiseMoveResult(DWORD folder, const std::vector<DWORD>& ids, const std::set<DWORD>& failing) {
  CKWComPtr<IKWData> opr = ResultTree(ids, failing, &folder);
  FireTrovaryEvent(u"OnMoveToFolder(bAllDone, pOprResult)", [&](ITrovaryEvents* l) { l->OnMoveToFolder(1, opr); });
}

// The newest window, when it is a progress window.
inline CKWComPtr<IKWCollectionProgressWnd> OpenProgressWindow() {
  std::vector<DWORD> handles = Util::PW::GetWindowHandles();
  CKWComPtr<IPWWindow> window;
  if (handles.empty() || FAILED(Util::PW::FindWindowByHandle(handles.back(), &window)) || !window) return nullptr;
  // The handle's window is the module's wrapper.
  CKWComPtr<IKWCollectionProgressWnd> progress = window.As<IKWCollectionProgressWnd>();
  BOOL closed = TRUE;
  if (progress) progress->IsClosed(&closed);
  return closed ? nullptr : progress;
}

// What the progress window shows at one moment.
struct ProgressShown {
  std::u16string text;
  std::u16string button;
  DWORD pos = 0;
  std::u16string icon;
  bool operator==(const ProgressShown&) const = default;
};

inline ProgressShown ReadProgress() {
  ProgressShown shown;
  CKWComPtr<IKWCollectionProgressWnd> window = OpenProgressWindow();
  if (!window) return {u"<closed>", u"", 0, u""};
  CKWStringW text, button, icon;
  window->GetTipText(&text);
  window->GetButtonText(&button);
  window->GetTipIcon(&icon);
  window->GetProgressPos(&shown.pos);
  shown.text = text.str();
  shown.button = button.str();
  shown.icon = icon.str();
  return shown;
}

// The user clicks the progress window's button.
inline bool ClickProgressButton() {
  CKWComPtr<IKWCollectionProgressWnd> window = OpenProgressWindow();
  if (!window) return false;
  PWDriver driver(window.As<IPWElement>());
  return driver.Click(u"button");
}
