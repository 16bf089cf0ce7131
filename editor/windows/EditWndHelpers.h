// What the two editor-window managers share: the caption of a window, its page and logic, the
// cut of a caption's title, the identity test of two window objects, and the handling of their
// windows' close events (the placement taken while a window is asked to close, kept when the
// last one has closed, and the closed window destroyed once its closing event is over).
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"
#include "client/pw/PWEventIds.h"
#include "editor/windows/IKWRichEditWnd.h"
#include "items/base/KWElementEventMap.h"

inline constexpr size_t kEditWndTitleChars = 30;

// The first 30 characters of a text that a caption's title falls back to.
CKWStringW EditWndTitleCut(const CKWStringW& text);
// The string table's format `formatKey` filled with ME (the user's public name) and TITLE.
CKWStringW EditWndCaption(const char16_t* formatKey, const CKWStringW& title);
// Binds the logic to the window's editor and loads the editor page (EMBED 0).
HRESULT InitWithEditorPage(IKWRichEditWnd* window, IKWRichEditorLogic* logic);
bool IsSameEditWnd(IUnknown* a, IUnknown* b);
// The closed window goes once the closing event has reached every listener.
void DestroyEditWndLater(IPWElement* window);

class CKWEditWndCloseWatch {
 public:
  // The owner's handler hears the window's close request and its closed event.
  template <class Owner>
  static void Advise(CKWElementEventMap<Owner>& events, IPWElement* window,
                     HRESULT (Owner::*handler)(DWORD, IPWElement*, PWEventArgs*)) {
    events.Advise(window, kPWEventCloseRequest, handler);
    events.Advise(window, kPWEventClosed, handler);
  }
  static void Unadvise(CKWElementEventMapBase& events, IPWElement* window);

  // True for the closed event of a window that answers `iid` (its subscriptions then end); a
  // close request of one only takes its placement while it still shows it.
  bool IsClosedEvent(CKWElementEventMapBase& events, DWORD eventId, IPWElement* sender, REFIID iid);
  // After the closed window left its manager: the placement is kept when it was the last one.
  void Finish(IPWElement* window, bool last);

 private:
  CKWComPtr<IKWData> closingPlacement_;
};
