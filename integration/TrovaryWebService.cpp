/*
 * Answers local web requests about the module's port, the accounts, the client's version and its
 * running state, mostly with small JSON texts. Init connects the delegate to OnRequest,
 * GetExtension hands that delegate to the web service, and Uninit cuts the connection although
 * others may still hold the delegate. OnRequest compares the start of the URL with one path after
 * another, and each branch replies through SendReply. The outcome travels in an ErrorCode header
 * line, while the HTTP status stays OK. A request for the port also asks the collection manager to
 * start its HTTP server.
 */
#include "integration/TrovaryWebService.h"

#include <json/json.h>

#include "client/basalt/KWDataSerializer.h"
#include "client/basalt/KWJson.h"
#include "client/granite/KWContact.h"
#include "client/granite/KWVersion.h"
#include "core/base/KWCoreServices.h"
#include "core/text/UrlUtils.h"
#include "integration/HttpServiceCodes.h"
#include "integration/PluginText.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char kPortPath[] = "/ty_open_server_port";
constexpr char kUinsPath[] = "/ty_get_uins";
constexpr char kVersionPath[] = "/ty_get_vela_version";
constexpr char kRunningPath[] = "ty_get_is_vela_runing";
constexpr DWORD kVersionMajorFactor = 100;

// Compares only the beginning, ignoring case, so a query may follow: "/TY_GET_UINS?a=1" matches
// kUinsPath. The casts to unsigned char are needed because tolower is undefined for negative char
// values.
bool StartsWithNoCase(const std::string& url, const char* path) {
  const size_t n = std::strlen(path);
  if (url.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != std::tolower(static_cast<unsigned char>(path[i])))
      return false;
  return true;
}

// The lookup's result is not checked; `value` starts empty and stays so unless the lookup fills
// it.
std::string QueryText(const std::string& url, const char16_t* name) {
  CKWStringW value;
  GetUrlQueryValue(CKWStringW::FromUtf8(url), name, value);
  return value.ToUtf8();
}

}  // namespace

CTrovaryWebService::CTrovaryWebService() { KWCreateDelegate(m_callback, this); }

CTrovaryWebService::~CTrovaryWebService() {
  if (m_callback) {
    // Disconnected before the release, because a holder of another reference could otherwise still
    // call into this destroyed object.
    DisconnectHandlers1(m_callback);
    ReleaseDelegate(m_callback);
  }
}

HRESULT CTrovaryWebService::Init() {
  if (m_callback) ConnectHandler(m_callback, &CTrovaryWebService::OnRequest);
  return S_OK;
}

HRESULT CTrovaryWebService::Uninit() {
  if (m_callback) DisconnectHandlers1(m_callback);
  return S_OK;
}

// `out` is cleared before the id is checked, so a refused request leaves null behind. On success
// the caller gets a reference of its own and has to release it.
HRESULT CTrovaryWebService::GetExtension(REFIID riid, DWORD, DWORD, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (riid != KW_IID(IKWWebServiceCallback)) return E_NOINTERFACE;
  if (!m_callback) return E_FAIL;
  *out = static_cast<IKWWebServiceCallback*>(m_callback.get());
  m_callback->AddRef();
  return S_OK;
}

// Fills in the reply on the request object and sends it last. E_FAIL means the reply service was
// not found; otherwise the result is that of Send.
HRESULT CTrovaryWebService::SendReply(IKWWebRequest* request, DWORD errorCode, const std::string& body) {
  if (!request) return E_POINTER;
  CKWComPtr<IKWArray> lines;
  Util::Data::CreateKWArray(&lines);
  if (lines) {
    lines->Add(KWValue::FromString(CKWStringW::FromUtf8("ErrorCode: " + std::to_string(errorCode))));
    lines->Add(KWValue::FromString(CKWStringW::FromUtf8("FromUin:" + std::to_string(Util::Contact::GetSelfUin()))));
  }
  request->SetHeaderLines(lines.get());
  // The same status for errors too: a caller has to read ErrorCode to tell them apart.
  request->SetStatusCode(HttpService::kStatusOk);
  request->SetStatusText("OK");
  CKWComPtr<IKWBuffer> buffer;
  // Cuts the body at its first zero byte: "ab\0cd" is sent as "ab". Without one, find gives npos
  // and substr keeps the whole text.
  const std::string text = body.substr(0, body.find('\0'));
  Util::Data::CreateKWBuffer(text.data(), text.size(), &buffer);
  request->SetBody(buffer.get());
  request->SetContentType("Application/javascript");
  CKWComPtr<IKWWebReplyService> reply;
  if (!CoreGetService(KW_IID(IKWWebReplyService), &reply) || !reply) return E_FAIL;
  return reply->Send(request);
}

HRESULT CTrovaryWebService::OnRequest(IKWWebRequest* request, BOOL* handled) {
  // Set before any check, so even a null request or an unknown path counts as handled.
  if (handled) *handled = TRUE;
  if (!request) return E_POINTER;
  CKWStringA urlText;
  request->GetUrl(&urlText);
  const std::string url = urlText.c_str();
  if (StartsWithNoCase(url, kPortPath)) {
    const std::string uinText = QueryText(url, u"uin");
    DWORD uin = 0;
    // The comma operator makes LeadingNumber write `uin` before GetServerPortForUin reads it. An
    // empty parameter skips both and gives port 0, which is answered with kNoPort and {"port":0}.
    const DWORD port = uinText.empty() ? 0
                       : (PluginText::LeadingNumber(CKWStringW::FromUtf8(uinText), &uin), GetServerPortForUin(uin));
    return SendReply(request, port ? WebServiceError::kNone : WebServiceError::kNoPort,
                     "{\"port\":" + std::to_string(port) + "}");
  }
  if (StartsWithNoCase(url, kUinsPath)) {
    std::string json;
    if (FAILED(GetWebLoginAccountsJson(json))) return SendReply(request, WebServiceError::kNoAccounts, "");
    return SendReply(request, WebServiceError::kNone, json);
  }
  if (StartsWithNoCase(url, kVersionPath)) {
    // Major 9 and minor 7 give 907. The two parts stay distinct only while minor is below 100, and
    // the sum has to fit 16 bits to survive the cast.
    const uint16_t version = static_cast<uint16_t>(Version::GetMajorVer() * kVersionMajorFactor + Version::GetMinorVer());
    // The result of sending is dropped here and in the branches below, while the port and account
    // branches return it.
    SendReply(request, WebServiceError::kNone, "{\"version\":" + std::to_string(version) + "}");
    return S_OK;
  }
  if (StartsWithNoCase(url, kRunningPath)) {
    // Other accounts' clients cannot be reached from here: none is running as far as we know.
    SendReply(request, WebServiceError::kNone, "{\"isRunnig\":0}");
    return S_OK;
  }
  SendReply(request, WebServiceError::kUnknownPath, "");
  return S_OK;
}

// Every failure comes out as 0, which OnRequest reports as kNoPort.
DWORD CTrovaryWebService::GetServerPortForUin(DWORD uin) {
  // Only this account's module is reachable; another account's port is unknown.
  if (uin != Util::Contact::GetSelfUin()) return 0;
  CKWComPtr<ITrovaryMgr> mgr;
  DWORD port = 0;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->StartHttpServer(&port))) return 0;
  return port;
}

// Unpacks the account list from a serialized buffer and keeps the accounts that qualify. `json` is
// written only on success.
HRESULT CTrovaryWebService::GetWebLoginAccountsJson(std::string& json) {
  CKWComPtr<IKWAccountListService> accounts;
  CKWComPtr<IKWBuffer> packed;
  if (!CoreGetService(KW_IID(IKWAccountListService), &accounts) || !accounts ||
      FAILED(accounts->GetPackedAccounts(&packed)) || !packed || packed->GetSize() == 0)
    return E_FAIL;
  CKWComPtr<IKWData> tree;
  CKWComPtr<IKWArray> list;
  if (FAILED(KWDeserializeData(packed->GetData(), packed->GetSize(), &tree)) || !tree ||
      FAILED(tree->GetArray("arrAccounts", &list)) || !list)
    return E_FAIL;
  // The first append turns this null into an array. If no account qualifies it stays null and is
  // written as such, not as an empty array.
  Json::Value out(Json::nullValue);
  for (size_t i = 0; i < list->GetCount(); ++i) {
    CKWComPtr<IKWData> account;
    if (FAILED(list->GetData(i, &account)) || !account) continue;
    if (account->GetByte("cAllow_GATEPASS") == 0) continue;
    CKWComPtr<IKWBuffer> st, gt;
    account->GetBuffer("bufST_GATEPASS", &st);
    account->GetBuffer("bufGTKey_GATEPASS", &gt);
    // Both buffers must be present and filled for the account to be listed, but neither goes into
    // the entry.
    if (!st || !gt || st->GetSize() == 0 || gt->GetSize() == 0) continue;
    Json::Value entry(Json::objectValue);
    // The number goes out as text and face_index as a number, as in "uin":"10001","face_index":5.
    entry["uin"] = std::to_string(account->GetDWord("dwSSO_Account_dwAccountUin"));
    entry["nickname"] = account->GetString("strSSO_Account_strNickName").ToUtf8();
    entry["face_index"] = static_cast<Json::UInt>(account->GetDWord("wSSO_Account_wFaceIndex"));
    out.append(entry);
  }
  json = KWJson::Write(out);
  return S_OK;
}
