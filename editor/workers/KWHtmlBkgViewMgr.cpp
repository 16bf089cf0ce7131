/*
 * Keeps one hidden editor view and the logic that works on it, and passes the tasks' calls to that
 * logic. The first call that needs them makes both in Logic(); later calls reuse them until the
 * no-draft-task event or the destructor runs DestroyBkgView. SetItem has to come before a
 * ProcessHtml call, because it resets the logic and sets the local id that the image worker is
 * given.
 */
#include "editor/workers/KWHtmlBkgViewMgr.h"

#include "client/basalt/CFmtString.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/codes/LogLevels.h"
#include "core/ui/EditorPage.h"
#include "items/viewfactories/KWViewRecipes.h"

namespace {

constexpr size_t kNoDraftsTaskWhenCloseWndSlot = 6;
constexpr char16_t kBkgViewName[] = u"EmbedView";

}  // namespace

CKWHtmlBkgViewMgr* CKWHtmlBkgViewMgr::GetInstance() { return &CKWModuleContext::Singleton<CKWHtmlBkgViewMgr>(); }

bool CKWHtmlBkgViewMgr::Exists() { return CKWModuleContext::Find<CKWHtmlBkgViewMgr>() != nullptr; }

CKWHtmlBkgViewMgr::CKWHtmlBkgViewMgr() {
  CreateDelegate27(delegate_, this);
  ConnectHandlerSlot<kNoDraftsTaskWhenCloseWndSlot>(delegate_, &CKWHtmlBkgViewMgr::OnNoDraftsTaskWhenCloseWnd);
  if (delegate_) CoreRegisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(delegate_.get()));
}

CKWHtmlBkgViewMgr::~CKWHtmlBkgViewMgr() {
  // Unregistered before the delegate is released, so no event is sent to a manager being torn
  // down.
  if (delegate_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(delegate_.get()));
  ReleaseDelegate(delegate_);
  DestroyBkgView();
}

IKWHandEditDataLogic* CKWHtmlBkgViewMgr::Logic() {
  if (logic_) return logic_.get();
  CKWComPtr<IKWHandEditDataLogic> logic;
  CKWComPtr<IKWEmbedRichEditor> view;
  if (!CoreCreateObject(KW_IID(IKWHandEditDataLogic), &logic) || !logic) return nullptr;
  if (!KWViewRecipe::CreateEmbedView(&view) || !view) return nullptr;
  if (FAILED(view->OnCreate(nullptr, nullptr))) {
    // logic_ is still unset here, so a failed start keeps nothing and the next call tries again.
    view->Destroy();
    return nullptr;
  }
  view->SetName(kBkgViewName);
  view->SetAutoLayout(TRUE);
  view->ForwardHostFlag(1);
  CKWStringW address;
  GetEditorHtmlPath(address);
  CFmtString query;
  query.PropertyDWord(u"EMBED", 1);
  address += query.DoFormat(u"?embed=$EMBED$");
  view->SetPageURL(address.c_str());
  // View and logic are bound both ways: the logic finds the page through its context, and the page
  // hands its pictures to the logic as its handler.
  logic->SetContext(view);
  CKWComPtr<IKWBkgPageWorker> worker;
  logic->QueryInterface(KW_IID(IKWBkgPageWorker), reinterpret_cast<void**>(&worker));
  view->SetBkgHandler(worker.get());
  logic_ = logic;
  return logic_.get();
}

CKWComPtr<IKWEmbedRichEditor> CKWHtmlBkgViewMgr::GetBkgView() {
  if (!logic_) return nullptr;
  CKWComPtr<IUnknown> entity;
  CKWComPtr<IKWEmbedRichEditor> view;
  if (SUCCEEDED(logic_->GetContext(&entity)) && entity)
    entity->QueryInterface(KW_IID(IKWEmbedRichEditor), reinterpret_cast<void**>(&view));
  return view;
}

HRESULT CKWHtmlBkgViewMgr::SetItem(DWORD dwLocalID, const char16_t* cid) {
  IKWHandEditDataLogic* logic = Logic();
  return logic ? logic->SetQuery(dwLocalID, cid ? cid : u"") : E_FAIL;
}

HRESULT CKWHtmlBkgViewMgr::ProcessHtml(const char16_t* html, IKWCallback* callback) {
  IKWHandEditDataLogic* logic = Logic();
  return logic ? logic->ProcessHtml(html, callback) : E_FAIL;
}

HRESULT CKWHtmlBkgViewMgr::ProcessHtmlByURL(const char16_t* url, IKWCallback* callback) {
  IKWHandEditDataLogic* logic = Logic();
  return logic ? logic->ProcessHtmlByURL(url, callback) : E_FAIL;
}

HRESULT CKWHtmlBkgViewMgr::Cancel() {
  IKWHandEditDataLogic* logic = Logic();
  return logic ? logic->Cancel() : E_FAIL;
}

void CKWHtmlBkgViewMgr::DestroyBkgView() {
  if (!logic_) return;
  // The manager reaches the view only through the logic's context, so it is fetched before the
  // logic is released. The handler is then cleared ahead of Destroy, so the closing page has no
  // logic to call.
  CKWComPtr<IKWEmbedRichEditor> view = GetBkgView();
  logic_.Release();
  if (!view) return;
  view->SetBkgHandler(nullptr);
  view->Destroy();
}

HRESULT CKWHtmlBkgViewMgr::OnNoDraftsTaskWhenCloseWnd() {
  if (!logic_) return S_OK;
  DestroyBkgView();
  TROVARY_LOG(kLogProgress, u"CKWHtmlBkgViewMgr::OnNoDraftsTaskWhenCloseWnd!销毁BkgView..");
  return S_OK;
}
