/*
 * Connects a web page with the client: AttachWindow stores the window and web element and
 * registers two script functions on the view, whose lambdas lead back to this object. One checks
 * the page's arguments and opens a dialog through the dialog service, the other answers with the
 * signature if the page's address is allowed. Refused requests return S_OK and have no other
 * effect than a log line or an empty answer.
 */
#include "window/webpage/KWCollectionWebkitLogic.h"

#include "client/pw/IPWWebView.h"
#include "client/services/KWValueAddedSign.h"
#include "client/shell/KWScreen.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWModuleContext.h"
#include "core/text/FollowableUrl.h"
#include "public/IKWWebDialogService.h"
#include "window/webpage/KWClientKeyOrigins.h"

namespace {

// Brings a page's size into 0 to limit: with a limit of 1920, 5000 becomes 1920 and -1 becomes 0.
int32_t Clamp(int32_t value, int32_t limit) { return value < 0 ? 0 : (value > limit ? limit : value); }

}  // namespace

CKWCollectionWebkitLogic::~CKWCollectionWebkitLogic() {
  hwnd_ = 0;
  // The registered lambdas hold a bare this, so they are cleared before the members they use are
  // gone.
  registrar_.Clear();
  web_ = nullptr;
}

HRESULT CKWCollectionWebkitLogic::AttachWindow(DWORD hwnd, IPWElement* web) {
  hwnd_ = hwnd;
  if (web_.get() != web) web_ = web;
  CKWComPtr<IPWWebView> view;
  if (web) web->QueryInterface(KW_IID(IPWWebView), reinterpret_cast<void**>(&view));
  // A null element, or one that is no web view, is still stored and reported by GetWindow; it just
  // gets no script functions.
  if (!view) return S_OK;
  registrar_.RegisterFunc(view, u"fullScreenDialog",
                          [this](IPWWebView* v, const PWVariant* args, DWORD count, PWVariant*) {
                            return OnOpenFullScreenDialog(v, args, count);
                          });
  registrar_.RegisterFunc(view, u"VelaGetClientKey", [this](IPWWebView* v, const PWVariant*, DWORD, PWVariant* answer) {
    return OnVelaGetClientKey(v, answer);
  });
  return S_OK;
}

HRESULT CKWCollectionWebkitLogic::GetWindow(DWORD* hwnd, IPWElement** web) {
  // The element is handed out with a reference of its own, which the caller releases; it is null
  // before a window is attached.
  if (!hwnd || !web) return E_FAIL;
  *hwnd = hwnd_;
  *web = CKWComPtr<IPWElement>(web_).Detach();
  return S_OK;
}

// A page may open only a web address, and never a dialog larger than the screen.
HRESULT CKWCollectionWebkitLogic::OnOpenFullScreenDialog(IPWWebView* view, const PWVariant* args, DWORD count) {
  if (!view) return E_FAIL;
  // Count and types are checked before any value is read, because bstrVal and intVal are only
  // meaningful for the matching type. The page must pass exactly an address, a width and a height,
  // in that order.
  if (count != 3 || !args || args[0].vt != kPWVtBstr || args[1].vt != kPWVtI4 || args[2].vt != kPWVtI4) {
    TROVARY_LOG(kLogDetail, u"CKWCollectionWebkitLogic::OnOpenFullScreenDialog! error args[arg_num=%d]", count);
    return S_OK;
  }
  const CKWStringW url = args[0].bstrVal;
  if (!IsWebUrl(url)) {
    TROVARY_LOG(kLogDetail, u"CKWCollectionWebkitLogic::OnOpenFullScreenDialog!not a web address, refused");
    return S_OK;
  }
  int screenWidth = 0, screenHeight = 0;
  Util::Shell::GetPrimaryScreenSize(&screenWidth, &screenHeight);
  const int32_t width = Clamp(args[1].intVal, screenWidth);
  const int32_t height = Clamp(args[2].intVal, screenHeight);
  CKWComPtr<IKWData> params;
  if (FAILED(Util::Data::CreateKWData(&params)) || !params) return E_OUTOFMEMORY;
  params->SetInt("nWebPageWidth", width);
  params->SetInt("nWebPageHeight", height);
  IKWWebDialogService* service = CKWModuleContext::Service<IKWWebDialogService>();
  // The service is looked up at each call and may be absent, in which case no dialog opens.
  if (!service) return E_FAIL;
  service->OpenWebDialog(1, 0, url.c_str(), params);
  TROVARY_LOG(kLogDetail, u"CKWCollectionWebkitLogic::OnOpenFullScreenDialog![url=%s,width=%d,height=%d]", url.c_str(),
              width, height);
  return S_OK;
}

// The page's address is read at the time of the call: a page that navigated elsewhere since the
// functions were registered gets nothing.
HRESULT CKWCollectionWebkitLogic::OnVelaGetClientKey(IPWWebView* view, PWVariant* answer) {
  if (!answer) return S_OK;
  *answer = PWVariant::String(u"");
  CKWStringW url;
  // The empty string set above stays the answer when there is no view, its address can't be read
  // or the address is not allowed, so the page sees no difference between these cases.
  if (!view || FAILED(view->GetUrl(&url)) || !CKWClientKeyOrigins::Get().Allows(url)) return S_OK;
  *answer = PWVariant::String(Util::Misc::Get32ByteValueAddedSign().str());
  return S_OK;
}
