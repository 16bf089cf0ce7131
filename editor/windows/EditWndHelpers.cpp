/*
 * Builds captions, loads the editor page and carries a window's closing through to its
 * destruction. On a close request the watch remembers the window's placement; on the closed event
 * it ends both subscriptions and answers true, which is the owner's cue to call Finish. Finish
 * saves the remembered placement if that window was the last one, then posts a main task that
 * destroys the window.
 */
#include "editor/windows/EditWndHelpers.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/KWContact.h"
#include "core/async/KWLoops.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWResources.h"
#include "core/ui/EditorPage.h"
#include "editor/windows/EditWndPlacement.h"

namespace {

// Holds a counted reference, so the window outlives the wait until the task runs; Clear lets go of
// it without destroying the window.
class CDestroyWindowTask final : public Relay::Task {
 public:
  explicit CDestroyWindowTask(IPWElement* window) {
    if (window) window->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&window_));
  }
  void Run() override {
    if (window_) window_->Destroy();
    window_ = nullptr;
  }
  void Clear() override { window_ = nullptr; }

 private:
  CKWComPtr<IPWFrame> window_;
};

}  // namespace

CKWStringW EditWndTitleCut(const CKWStringW& text) {
  // A text of 31 characters loses its last one; a text of exactly 30 passes unchanged.
  return text.GetLength() > static_cast<int>(kEditWndTitleChars) ? text.Left(static_cast<int>(kEditWndTitleChars))
                                                                   : text;
}

CKWStringW EditWndCaption(const char16_t* formatKey, const CKWStringW& title) {
  CFmtString fmt;
  fmt.PropertyString(u"ME", Util::Contact::GetPublicName(Util::Contact::GetSelfUin()).c_str());
  fmt.PropertyString(u"TITLE", title.c_str());
  return fmt.DoFormat(KWLoadString(formatKey, GetPlatformModuleName().c_str()).c_str());
}

HRESULT InitWithEditorPage(IKWRichEditWnd* window, IKWRichEditorLogic* logic) {
  if (!window) return E_FAIL;
  CKWStringW address;
  GetEditorHtmlPath(address);
  address += u"?embed=0";
  return window->Init(address.c_str(), logic);
}

bool IsSameEditWnd(IUnknown* a, IUnknown* b) { return KWIsSameObject(a, b); }

void DestroyEditWndLater(IPWElement* window) {
  if (window) PostMainTask(new CDestroyWindowTask(window));
}

void CKWEditWndCloseWatch::Unadvise(CKWElementEventMapBase& events, IPWElement* window) {
  events.Unadvise(window, kPWEventCloseRequest);
  events.Unadvise(window, kPWEventClosed);
}

bool CKWEditWndCloseWatch::IsClosedEvent(CKWElementEventMapBase& events, DWORD eventId, IPWElement* sender,
                                         REFIID iid) {
  if (!sender) return false;
  CKWComPtr<IPWWindow> own;
  CKWComPtr<IUnknown> answers;
  // The iid only serves as a filter: a window that does not answer it yields false and leaves the
  // remembered placement untouched.
  sender->QueryInterface(iid, reinterpret_cast<void**>(&answers));
  if (answers) sender->QueryInterface(KW_IID(IPWWindow), reinterpret_cast<void**>(&own));
  if (!own) return false;
  if (eventId == kPWEventCloseRequest) {
    // If the close is then refused, this record simply stays until the next request overwrites it.
    closingPlacement_ = EditWndPlacementOf(own);
    return false;
  }
  if (eventId != kPWEventClosed) return false;
  Unadvise(events, sender);
  return true;
}

void CKWEditWndCloseWatch::Finish(IPWElement* window, bool last) {
  CKWComPtr<IKWData> placement = closingPlacement_;
  // Cleared so that a later Finish without a new close request cannot save this window's record
  // again.
  closingPlacement_ = nullptr;
  if (last && placement) SaveEditorPlacement(placement);
  DestroyEditWndLater(window);
}
