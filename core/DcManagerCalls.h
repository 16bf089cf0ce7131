// The collection manager's operations that the personal store's timers call: the retry passes
// (re-upload, re-pull pictures, re-fetch a summary) and the guide item of a new store. The
// manager hands each call to the logic object of the item's type. It installs itself when it
// starts and removes itself (null) before it goes; while none is installed the passes do nothing
// and their ids stay in their sets.
//
// UI thread only, like the timers.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

struct IDcManagerCalls {
  virtual HRESULT ReUpload(DWORD dwLocalID) = 0;
  virtual HRESULT DownloadItemPictures(DWORD dwLocalID) = 0;
  // By the item's server id.
  virtual HRESULT FetchSummary(const CKWStringW& strCid) = 0;
  virtual HRESULT AddGuideItem() = 0;

 protected:
  ~IDcManagerCalls() = default;
};

void SetDcManagerCalls(IDcManagerCalls* calls);
// The installed manager, or null.
IDcManagerCalls* GetDcManagerCalls();
