// The workers that make a page's pictures local files, and the logic that runs them over the
// hidden background page before a draft is uploaded. Objects are made through the platform core
// by the id of the interface they implement.
#pragma once

#include "client/basalt/KWString.h"
#include "client/pw/PWVariant.h"
#include "client/services/IKWCallback.h"
#include "public/IKWUiLogic.h"

// A worker that does its work inside the call.
struct IKWHtmlWorkerSync : IKWLogic {
  KW_DECLARE_IID("5D2A7C10-8B3E-4F61-A9C4-1E6B0D7F2A01");
  virtual HRESULT SetLocalID(DWORD dwLocalID) = 0;
  // S_OK; nothing is written for a null out pointer.
  virtual HRESULT GetLocalID(DWORD* dwLocalID) = 0;
  virtual HRESULT Process(const PWVariant& in, CKWStringW* out) = 0;

 protected:
  ~IKWHtmlWorkerSync() = default;
};

// A worker that answers later through a callback: -2 done, -3 cancelled.
struct IKWHtmlWorkerAsync : IKWLogic {
  KW_DECLARE_IID("5D2A7C10-8B3E-4F61-A9C4-1E6B0D7F2A02");
  virtual HRESULT SetLocalID(DWORD dwLocalID) = 0;
  virtual HRESULT GetLocalID(DWORD* dwLocalID) = 0;
  virtual HRESULT CancelProcess() = 0;
  // `view` is the editor whose page functions the worker may call.
  virtual HRESULT Process(IUnknown* view, const PWVariant& in, IKWCallback* callback) = 0;

 protected:
  ~IKWHtmlWorkerAsync() = default;
};

// Writes the visible page's inline and cached pictures to temporary files at once and answers
// the page's JSON with their paths.
struct IKWImageExtractWorker : IKWHtmlWorkerSync {
  KW_DECLARE_IID("5D2A7C10-8B3E-4F61-A9C4-1E6B0D7F2A03");

 protected:
  ~IKWImageExtractWorker() = default;
};

// Makes every picture of the background page a temporary file: inline data and local files on
// the logic loop, web pictures one at a time from the page's cache.
struct IKWImageReplaceWorker : IKWHtmlWorkerAsync {
  KW_DECLARE_IID("5D2A7C10-8B3E-4F61-A9C4-1E6B0D7F2A04");
  // The page's cache answer for a picture asked of it: its URL and its bytes in Base64.
  virtual HRESULT OnRawDataOfCacheImg(const CKWStringW& url, const CKWStringA& data) = 0;

 protected:
  ~IKWImageReplaceWorker() = default;
};

// The logic of the hidden background page: loads a draft's HTML, has its pictures made local and
// answers the task with the final HTML. Its item is the logic base's query (value: local id,
// text: server id); its entity the background editor view.
struct IKWHandEditDataLogic : IKWItemQueryUiLogic {
  KW_DECLARE_IID("5D2A7C10-8B3E-4F61-A9C4-1E6B0D7F2A05");
  virtual HRESULT Cancel() = 0;
  virtual HRESULT GetCanceled(BOOL* canceled) = 0;
  virtual HRESULT HandBkgImages(const PWVariant& images) = 0;
  virtual HRESULT HandRawDataOfCacheImg(const PWVariant& data) = 0;
  // The callback hears -2 (with the result tree, or none when there was nothing to do) or -3.
  virtual HRESULT ProcessHtml(const char16_t* html, IKWCallback* callback) = 0;
  virtual HRESULT ProcessHtmlByURL(const char16_t* url, IKWCallback* callback) = 0;

 protected:
  ~IKWHandEditDataLogic() = default;
};
