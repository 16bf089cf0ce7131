// The module's paths of the client's local web service, which the browser plug-in asks before
// it talks to the module: the signed-in accounts that may log in on the web, the client's
// version, whether a client runs, and the port of the module's local HTTP service.
#pragma once

#include <string>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWModuleObject.h"
#include "client/com/KWGuid.h"
#include "client/services/IKWWebService.h"
#include "core/async/KWDelegate.h"

using KWWebServiceCallbackSlots = KWDelegateSlots<&IKWWebServiceCallback::OnRequest>;

template <class Owner>
class CKWWebServiceDelegate final : public CKWDelegate<IKWWebServiceCallback, KWWebServiceCallbackSlots, Owner> {
  using Base = CKWDelegate<IKWWebServiceCallback, KWWebServiceCallbackSlots, Owner>;

 public:
  using Base::Base;
  HRESULT OnRequest(IKWWebRequest* request, BOOL* handled) override { return this->template Call<0>(request, handled); }
};

class CTrovaryWebService : public IKWExtension, public IKWModuleObject, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1400");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWExtension)
    KW_INTERFACE_ENTRY(IKWModuleObject)
  KW_END_INTERFACE_MAP()

  CTrovaryWebService();
  ~CTrovaryWebService() override;

  HRESULT Init() override;
  HRESULT Uninit() override;
  HRESULT GetExtension(REFIID riid, DWORD reserved1, DWORD reserved2, void** out) override;

  HRESULT OnRequest(IKWWebRequest* request, BOOL* handled);
  HRESULT SendReply(IKWWebRequest* request, DWORD errorCode, const std::string& body);

  // The port of the account's module service (0 when none), and the accounts that may log in
  // on the web, as the reply's JSON text.
  static DWORD GetServerPortForUin(DWORD uin);
  static HRESULT GetWebLoginAccountsJson(std::string& json);

 private:
  CKWComPtr<CKWWebServiceDelegate<CTrovaryWebService>> m_callback;
};
