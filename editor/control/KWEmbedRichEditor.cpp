/*
 * Links the inner editor's page, which also holds a background document, to the worker that
 * handles its results. Page scripts call back through three functions registered on the inner web
 * view at creation: one marks the background document ready, the other two carry results to the
 * bound worker. Content given before readiness waits in bkgPending_ and goes out with the ready
 * notice, provided a worker is bound and not cancelled; content given later is sent at once, with
 * no look at the worker. So bind the worker before the notice can arrive.
 */
#include "editor/control/KWEmbedRichEditor.h"

#include "core/base/KWCoreLog.h"
#include "core/codes/LogLevels.h"

namespace {
CKWComPtr<IPWWebView> ViewOf(IBaseRichEditor* editor) {
  CKWComPtr<IPWElement> web;
  if (editor) editor->GetWebView(&web);
  return web ? web.As<IPWWebView>() : nullptr;
}
bool IsOneString(const PWVariant* args, DWORD count) { return count == 1 && args && args[0].vt == kPWVtBstr; }
}  // namespace

HRESULT CKWEmbedRichEditor::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWRichEditorForwarder::OnCreate(attributes, data);
  if (FAILED(hr)) return hr;
  CKWComPtr<IPWWebView> view = ViewOf(this);
  // Creation still succeeds without a web view, but no page function is registered, so bkgReady_
  // stays false and background content only waits.
  if (!view) return hr;
  registrar_.RegisterFunc(view, u"NotifyBkgLoadComplete", [this](IPWWebView* v, const PWVariant*, DWORD, PWVariant*) {
    if (!FromInnerView(v)) return S_OK;
    bkgReady_ = true;
    if (WorkerActive() && !bkgPending_.IsEmpty()) SendBkg();
    if (worker_) TROVARY_LOG(kLogProgress, u"CKWEmbedRichEditor::OnNotifyBkgLoadComplete!webkit加载完成...");
    return S_OK;
  });
  registrar_.RegisterFunc(view, u"NotifyBkgHandImages", [this](IPWWebView* v, const PWVariant* a, DWORD c, PWVariant*) {
    if (!FromInnerView(v) || !IsOneString(a, c) || !WorkerActive()) return S_OK;
    DWORD localId = HandToWorker(&IKWBkgPageWorker::HandBkgImages, a[0]);
    TROVARY_LOG(kLogProgress, u"CKWEmbedRichEditor::OnNotifyBkgHandImages!开始处理非网络图片[dwLocalID=%d]", localId);
    return S_OK;
  });
  // Cached pictures of a cancelled worker still reach it.
  registrar_.RegisterFunc(view, u"NotifyRawDataOfCacheImg",
                          [this](IPWWebView* v, const PWVariant* a, DWORD c, PWVariant*) {
    if (!FromInnerView(v) || !IsOneString(a, c) || !worker_) return S_OK;
    DWORD localId = HandToWorker(&IKWBkgPageWorker::HandRawDataOfCacheImg, a[0]);
    TROVARY_LOG(kLogProgress, u"CKWEmbedRichEditor::OnNotifyRawDataOfCacheImg!开始处理网络图片[dwLocalID=%d]", localId);
    return S_OK;
  });
  return hr;
}

HRESULT CKWEmbedRichEditor::FinalDestroy() {
  // Comes first because the registered lambdas capture this and use worker_.
  registrar_.Clear();
  worker_.Release();
  return CKWRichEditorForwarder::FinalDestroy();
}

bool CKWEmbedRichEditor::FromInnerView(IPWWebView* view) {
  CKWComPtr<IPWWebView> own = ViewOf(this);
  return own && own.get() == view;
}

bool CKWEmbedRichEditor::WorkerActive() {
  if (!worker_) return false;
  // Starts as FALSE, so a worker that fails to answer without writing a value counts as active.
  BOOL canceled = FALSE;
  worker_->GetCanceled(&canceled);
  return !canceled;
}

DWORD CKWEmbedRichEditor::HandToWorker(HRESULT (IKWBkgPageWorker::*op)(const PWVariant&), const PWVariant& value) {
  // The local reference keeps the worker alive should the call lead to SetBkgHandler or
  // FinalDestroy dropping worker_, as GetLocalID still follows.
  CKWComPtr<IKWBkgPageWorker> worker = worker_;
  (worker.get()->*op)(PWVariant(value));
  DWORD localId = 0;
  worker->GetLocalID(&localId);
  return localId;
}

HRESULT CKWEmbedRichEditor::SendBkg() {
  return CallScriptNoReply(bkgMode_ == 0 ? u"VLoadBkgHTMLData" : u"VLoadBkgHTMLDataByURL", 1, &bkgPending_, nullptr);
}

HRESULT CKWEmbedRichEditor::SetBkgHandler(IKWBkgPageWorker* worker) {
  if (worker_.get() != worker) worker_ = worker;
  return S_OK;
}

HRESULT CKWEmbedRichEditor::LoadBkg(int mode, const char16_t* content, const char16_t* waitLog) {
  // Stored even when sent at once, because SendBkg reads only the fields. A second load before
  // readiness replaces the first, so only the latest content is sent.
  bkgPending_ = CKWStringW(content);
  bkgMode_ = mode;
  if (bkgReady_) return SendBkg();
  TROVARY_LOG(kLogProgress, waitLog);
  return S_OK;
}

HRESULT CKWEmbedRichEditor::LoadBkgHTMLData(const char16_t* html) {
  return LoadBkg(0, html, u"CKWEmbedRichEditor::LoadBkgHTMLData!加载webkit...");
}

HRESULT CKWEmbedRichEditor::LoadBkgHTMLDataByURL(const char16_t* url) {
  return LoadBkg(1, url, u"CKWEmbedRichEditor::LoadBkgHTMLDataByURL!加载webkit...");
}
