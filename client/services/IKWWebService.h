// The client's local web service, which the browser plug-in asks first: a module extends it with
// a callback that answers the paths it knows, fills the host's request object with the reply and
// hands it to the reply service. The account-list service tells which accounts are signed in.
#pragma once

#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"

// One request of the web service, and the reply that is filled into it.
struct IKWWebRequest : IUnknown {
  KW_DECLARE_IID("5E2B7C10-4A61-4D3E-8F20-9B1C3D4E5A01");
  virtual HRESULT GetUrl(CKWStringA* url) = 0;
  // Whole header lines, without line ends.
  virtual HRESULT SetHeaderLines(IKWArray* lines) = 0;
  virtual HRESULT SetStatusCode(DWORD code) = 0;
  virtual HRESULT SetStatusText(const char* text) = 0;
  virtual HRESULT SetBody(IKWBuffer* body) = 0;
  virtual HRESULT SetContentType(const char* type) = 0;

 protected:
  ~IKWWebRequest() = default;
};

// The callback a module hands the web service (through IKWExtension::GetExtension).
struct IKWWebServiceCallback : IUnknown {
  KW_DECLARE_IID("5E2B7C10-4A61-4D3E-8F20-9B1C3D4E5A02");
  virtual HRESULT OnRequest(IKWWebRequest* request, BOOL* handled) = 0;

 protected:
  ~IKWWebServiceCallback() = default;
};

// Sends a filled request's reply to the asking browser. Its service id is its interface id.
struct IKWWebReplyService : IUnknown {
  KW_DECLARE_IID("5E2B7C10-4A61-4D3E-8F20-9B1C3D4E5A03");
  virtual HRESULT Send(IKWWebRequest* request) = 0;

 protected:
  ~IKWWebReplyService() = default;
};

// The signed-in accounts: a buffer of packed account trees (KWSerializeData of a tree whose
// "arrAccounts" array holds one tree per account). Its service id is its interface id.
struct IKWAccountListService : IUnknown {
  KW_DECLARE_IID("5E2B7C10-4A61-4D3E-8F20-9B1C3D4E5A04");
  virtual HRESULT GetPackedAccounts(IKWBuffer** packed) = 0;

 protected:
  ~IKWAccountListService() = default;
};

// The host's own objects: a request of a URL, whose filled reply can be read back, a reply
// service that keeps what it sent, and an account list from a given tree.
struct KWWebReply {
  DWORD statusCode = 0;
  std::string statusText;
  std::string contentType;
  std::vector<std::string> headerLines;
  std::string body;
};
HRESULT CreateWebRequest(const std::string& url, IKWWebRequest** out);
// The reply filled into a request made by CreateWebRequest.
KWWebReply ReadWebReply(IKWWebRequest* request);
// A reply service that records each request it sends and answers `result`.
HRESULT CreateRecordingReplyService(HRESULT result, IKWWebReplyService** out);
size_t RecordedReplyCount(IKWWebReplyService* service);
HRESULT CreateAccountListService(IKWData* accounts, IKWAccountListService** out);
