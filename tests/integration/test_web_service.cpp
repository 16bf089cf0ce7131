// The module's paths of the client's web service: the port (starting the service), the
// accounts that may log in on the web, the version, and the answers to unknown paths.
#include <gtest/gtest.h>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWData.h"
#include "client/granite/KWVersion.h"
#include "client/services/IKWWebService.h"
#include "core/base/KWModuleObjects.h"
#include "integration/TrovaryWebService.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace {

// Runs the service object against a recording reply service: a test asks for a URL through the
// callback and reads the reply back from the request.
class WebServicePaths : public KWClientFixture {
 protected:
  // The reply service is on the core before the object is created and initialised, and the
  // callback is fetched only after Init.
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_EQ(S_OK, CreateRecordingReplyService(S_OK, &reply_));
    client().Core()->RegisterService(KW_IID(IKWWebReplyService), reply_);
    ASSERT_EQ(S_OK, (CKWObject<CTrovaryWebService, KWModuleCounterTag>::CreateInstance(
                        KW_IID(IKWExtension), reinterpret_cast<void**>(&service_))));
    service_.As<IKWModuleObject>()->Init();
    ASSERT_EQ(S_OK, service_->GetExtension(KW_IID(IKWWebServiceCallback), 0, 0, reinterpret_cast<void**>(&callback_)));
  }
  // Runs even when an assertion in SetUp failed, hence the check of service_. The callback is let
  // go first, and Uninit comes while the object is still held.
  void TearDown() override {
    callback_.Release();
    if (service_) service_.As<IKWModuleObject>()->Uninit();
    service_.Release();
    client().Core()->UnregisterService(KW_IID(IKWWebReplyService));
    client().Core()->UnregisterService(KW_IID(IKWAccountListService));
    reply_.Release();
    KWClientFixture::TearDown();
  }
  // Expects each URL to be reported as handled, unknown paths included; those differ only in the
  // error code of the reply.
  KWWebReply Ask(const std::string& url, HRESULT* result = nullptr) {
    CKWComPtr<IKWWebRequest> request;
    CreateWebRequest(url, &request);
    BOOL handled = FALSE;
    const HRESULT hr = callback_->OnRequest(request, &handled);
    if (result) *result = hr;
    EXPECT_TRUE(handled);
    return ReadWebReply(request);
  }
  // `allow` and `keys` are set apart from each other so that a test can break one condition of web
  // login at a time.
  static CKWComPtr<IKWData> Account(DWORD uin, const char16_t* nick, DWORD face, BYTE allow, bool keys) {
    CKWComPtr<IKWData> a;
    Util::Data::CreateKWData(&a);
    a->SetDWord("dwSSO_Account_dwAccountUin", uin);
    a->SetString("strSSO_Account_strNickName", nick);
    a->SetDWord("wSSO_Account_wFaceIndex", face);
    a->SetByte("cAllow_GATEPASS", allow);
    if (keys) {
      a->SetBytes("bufST_GATEPASS", "st", 2);
      a->SetBytes("bufGTKey_GATEPASS", "gt", 2);
    }
    return a;
  }
  // Registers the list under the array name "arrAccounts". Tests that never call this run with no
  // account service, which is a case of its own; TearDown unregisters it either way.
  void OfferAccounts(std::initializer_list<CKWComPtr<IKWData>> accounts) {
    CKWComPtr<IKWData> tree;
    Util::Data::CreateKWData(&tree);
    CKWComPtr<IKWArray> list;
    tree->GetOrCreateArray("arrAccounts", &list);
    for (const auto& a : accounts) list->Add(KWValue::FromData(a.get()));
    CKWComPtr<IKWAccountListService> service;
    CreateAccountListService(tree, &service);
    client().Core()->RegisterService(KW_IID(IKWAccountListService), service);
  }

  CKWComPtr<IKWWebReplyService> reply_;
  CKWComPtr<IKWExtension> service_;
  CKWComPtr<IKWWebServiceCallback> callback_;
};

TEST_F(WebServicePaths, ThePortPathStartsTheServiceForTheOwnAccountOnly) {
  RecordingTrovaryMgr mgr;
  mgr.SetHttpServerAnswer(S_OK, 13999);
  const KWWebReply own = Ask("/ty_open_server_port?uin=10001");
  EXPECT_EQ(own.statusCode, 200u);
  EXPECT_EQ(own.statusText, "OK");
  EXPECT_EQ(own.contentType, "Application/javascript");
  EXPECT_EQ(own.headerLines, (std::vector<std::string>{"ErrorCode: 0", "FromUin:10001"}));
  EXPECT_EQ(own.body, R"({"port":13999})");
  // Counted before the refused requests below, so it shows that one accepted request starts the
  // server once.
  EXPECT_EQ(mgr.Count("StartHttpServer"), 1u);

  // Another account, an empty uin and no uin at all get port 0. The upper-case path answers with
  // code 3, not the 1 of an unknown path, so it was recognised regardless of case.
  for (const char* url : {"/ty_open_server_port?uin=20002", "/ty_open_server_port?uin=", "/TY_OPEN_SERVER_PORT"}) {
    SCOPED_TRACE(url);
    const KWWebReply other = Ask(url);
    EXPECT_EQ(other.body, R"({"port":0})");
    EXPECT_EQ(other.headerLines[0], "ErrorCode: 3");
  }
  // When the server cannot be started, even the own account gets port 0.
  mgr.SetHttpServerAnswer(E_FAIL, 0);
  EXPECT_EQ(Ask("/ty_open_server_port?uin=10001").body, R"({"port":0})");
}

TEST_F(WebServicePaths, TheAccountsPathListsOnlyAccountsWithWebLoginKeys) {
  EXPECT_EQ(Ask("/ty_get_uins").headerLines[0], "ErrorCode: 4") << "no account list";
  // Two of the four drop out: 20002 has no keys and 30003 has its allow byte at 0. The rest keep
  // their order.
  OfferAccounts({Account(10001, u"Me", 3, 1, true), Account(20002, u"NoKeys", 1, 1, false),
                 Account(30003, u"Refused", 1, 0, true), Account(40004, u"Zoë", 7, 1, true)});
  // Capitals, a longer name and a query still reach the accounts path, so it is matched by its
  // beginning and without regard to case.
  const KWWebReply reply = Ask("/TY_GET_UINS_more?x=1");
  EXPECT_EQ(reply.headerLines[0], "ErrorCode: 0");
  // The face index is a number but the uin a string, and the nickname is UTF-8: ë becomes the
  // bytes C3 AB.
  EXPECT_EQ(reply.body, "[{\"face_index\":3,\"nickname\":\"Me\",\"uin\":\"10001\"},"
                        "{\"face_index\":7,\"nickname\":\"Zo\xC3\xAB\",\"uin\":\"40004\"}]");
  // "st" is the key value that Account() stores; it must not leak into the reply.
  EXPECT_EQ(reply.body.find("st"), std::string::npos);
}

TEST_F(WebServicePaths, NoAccountLeftGivesNull) {
  // With every account filtered out the body is the JSON word null, not an empty array.
  OfferAccounts({Account(20002, u"NoKeys", 1, 1, false)});
  EXPECT_EQ(Ask("/ty_get_uins").body, "null");
}

TEST_F(WebServicePaths, VersionRunningAndUnknownPaths) {
  // Major and minor become one number: 3 and 7 would give 307.
  const unsigned version = Version::GetMajorVer() * 100u + Version::GetMinorVer();
  EXPECT_EQ(Ask("/ty_get_vela_version").body, "{\"version\":" + std::to_string(version) + "}");
  // The path is spelled this way in the protocol, as is the key in its answer. It is asked without
  // a leading slash; below, with a slash and no uin, it counts as unknown.
  EXPECT_EQ(Ask("ty_get_is_vela_runing?uin=20002").body, R"({"isRunnig":0})");
  const KWWebReply unknown = Ask("/ty_get_is_vela_runing");
  EXPECT_EQ(unknown.headerLines, (std::vector<std::string>{"ErrorCode: 1", "FromUin:10001"}));
  EXPECT_EQ(unknown.body, "");
  EXPECT_EQ(Ask("/nothing").headerLines[0], "ErrorCode: 1");
  // Four requests, four replies: unknown paths are answered too, exactly once.
  EXPECT_EQ(RecordedReplyCount(reply_), 4u);
}

TEST_F(WebServicePaths, GetExtensionAnswersOnlyTheCallback) {
  void* out = nullptr;
  EXPECT_EQ(E_INVALIDARG, service_->GetExtension(KW_IID(IKWWebServiceCallback), 0, 0, nullptr));
  EXPECT_EQ(E_NOINTERFACE, service_->GetExtension(KW_IID(IKWWebReplyService), 0, 0, &out));
  // The callback is still held here, so it must stay callable after Uninit and answer E_NOTIMPL.
  // TearDown calls Uninit again, so a second call has to be harmless.
  service_.As<IKWModuleObject>()->Uninit();
  CKWComPtr<IKWWebRequest> request;
  CreateWebRequest("/ty_get_vela_version", &request);
  BOOL handled = FALSE;
  EXPECT_EQ(E_NOTIMPL, callback_->OnRequest(request, &handled)) << "reaches nothing after Uninit";
}

}  // namespace
