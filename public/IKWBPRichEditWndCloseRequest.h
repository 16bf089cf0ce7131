// The request by which another part of the client closes every editor window of a page from the
// browser plug-in at once, without asking the user whether to save: every such window listens
// as an extension of the platform core under KW_IID(IKWBPRichEditWndCloseRequest), and the
// sender calls OnForceClose on each listener the extension point lists.
#pragma once

#include "client/com/KWUnknown.h"

struct IKWBPRichEditWndCloseRequest : IUnknown {
  KW_DECLARE_IID("3F6B2A10-7C4D-4E8A-9B21-5D0C8E7F4A05");
  virtual HRESULT OnForceClose() = 0;

 protected:
  ~IKWBPRichEditWndCloseRequest() = default;
};
