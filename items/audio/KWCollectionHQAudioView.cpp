/*
 * Shows a voice clip and turns two clicks into file jobs of the bound logic. Creation builds two
 * parts from layout resources, looks up their children and subscribes to the buttons. A click
 * passes result_ to the logic, whose outcome code comes back to OnLogicResult and sets both
 * buttons. RefreshSavedState sets them from the stored state instead, without a click.
 */
#include "items/audio/KWCollectionHQAudioView.h"

#include "client/pw/PWEventIds.h"
#include "core/codes/CallbackKinds.h"
#include "items/base/KWControlHelpers.h"

CKWCollectionHQAudioView::CKWCollectionHQAudioView() : events_(this) {
  CreateSafeDelegate(result_, this);
  ConnectSafeHandler(result_, &CKWCollectionHQAudioView::OnLogicResult);
}

CKWCollectionHQAudioView::~CKWCollectionHQAudioView() { ReleaseSafeDelegate(result_); }

HRESULT CKWCollectionHQAudioView::OnCreate(IKWData* attributes, IKWData* data) {
  // The base comes first, and its failure ends creation before any part is built.
  HRESULT hr = CKWCollectionViewWrapper::OnCreate(attributes, data);
  if (FAILED(hr)) return hr;
  IPWElement* self = static_cast<IPWElement*>(this);
  CKWStringW prefix = GetXtmlPathPrefix() + u"Misc\\";
  if (FAILED(CreateFrameByXtml((prefix + u"Trovary.xml|HQAudioRichObj").c_str(), &richObj_, self, nullptr)) ||
      !richObj_)
    return E_FAIL;
  if (FAILED(CreateFrameByXtml((prefix + u"Trovary.xml|HQAudioTipObj").c_str(), &tipObj_, self, nullptr)) ||
      !tipObj_)
    return E_FAIL;
  face_.Find(richObj_);
  // The buttons are optional, unlike the two parts: a layout without one still creates the view,
  // just without that click.
  FindChildStatic(richObj_, u"DownLoadButton", &downloadButton_);
  FindChildStatic(tipObj_, u"OpenFileFolderButton", &openFolderButton_);
  if (downloadButton_)
    events_.Advise(downloadButton_.As<IPWElement>(), kPWEventClick, &CKWCollectionHQAudioView::OnSaveAsClicked);
  if (openFolderButton_)
    events_.Advise(openFolderButton_.As<IPWElement>(), kPWEventClick, &CKWCollectionHQAudioView::OnOpenFolderClicked);
  return S_OK;
}

// After this the setters and button helpers change nothing, since each tests its released pointer.
// The base teardown comes last, once the handler and the subscriptions are gone.
HRESULT CKWCollectionHQAudioView::FinalDestroy() {
  richObj_.Release();
  tipObj_.Release();
  face_.Release();
  downloadButton_.Release();
  openFolderButton_.Release();
  // A result that arrives later reaches nothing.
  DisconnectSafeHandler(result_);
  events_.UnadviseAll();
  return CKWCollectionViewWrapper::FinalDestroy();
}

HRESULT CKWCollectionHQAudioView::SetImage(const char16_t* path) {
  face_.SetImage(path);
  return S_OK;
}

HRESULT CKWCollectionHQAudioView::SetTitle(const char16_t* text) {
  face_.SetTitle(text);
  return S_OK;
}

HRESULT CKWCollectionHQAudioView::SetSummary(const char16_t* text) {
  face_.SetSummary(text);
  return S_OK;
}

bool CKWCollectionHQAudioView::GetHQAudioLogic(CKWComPtr<IKWHQAudioLogic>& logic) {
  logic = nullptr;
  CKWComPtr<IUnknown> any;
  if (FAILED(GetLogic(&any)) || !any) return false;
  logic = any.As<IKWHQAudioLogic>();
  return logic != nullptr;
}

HRESULT CKWCollectionHQAudioView::RefreshSavedState() {
  CKWComPtr<IKWHQAudioLogic> logic;
  if (!GetHQAudioLogic(logic)) return E_FAIL;
  BOOL saved = FALSE;
  // A failed check leaves saved FALSE.
  logic->ValidateFile(&saved);
  SetDownloadEnabled(saved ? FALSE : TRUE);
  // A missing copy leaves the tip as it was; hiding it happens only in OnLogicResult.
  if (saved) ShowOpenFolderTip(TRUE);
  return S_OK;
}

void CKWCollectionHQAudioView::SetDownloadEnabled(BOOL enabled) {
  CKWComPtr<IPWFrame> button = downloadButton_.As<IPWFrame>();
  if (!button) return;
  BOOL now = FALSE;
  button->IsEnabled(&now);
  // Both sides are reduced to true or false first, because a BOOL may hold any nonzero value for
  // true. Nothing is set when the state already matches.
  if ((now != FALSE) != (enabled != FALSE)) button->SetEnabled(enabled);
}

void CKWCollectionHQAudioView::ShowOpenFolderTip(BOOL show) {
  if (!tipObj_) return;
  BOOL hidden = FALSE;
  tipObj_->IsHidden(&hidden);
  // The flags have opposite senses, so equal values mean a change is due: hidden TRUE with show
  // TRUE calls SetHidden(FALSE), while hidden FALSE with show TRUE does nothing.
  if ((hidden != FALSE) == (show != FALSE)) tipObj_->SetHidden(show ? FALSE : TRUE);
}

HRESULT CKWCollectionHQAudioView::OnSaveAsClicked(PWEventArgs* /*args*/) {
  CKWComPtr<IKWHQAudioLogic> logic;
  if (!GetHQAudioLogic(logic)) return E_FAIL;
  return logic->SaveAs(result_.get());
}

HRESULT CKWCollectionHQAudioView::OnOpenFolderClicked(PWEventArgs* /*args*/) {
  CKWComPtr<IKWHQAudioLogic> logic;
  if (!GetHQAudioLogic(logic)) return E_FAIL;
  return logic->OpenFolder(result_.get());
}

// Serves both buttons, as both clicks hand over the same delegate. Every code other than
// kViewJobSucceeded enables the download and hides the tip, which offers saving again after a
// folder could not be shown.
HRESULT CKWCollectionHQAudioView::OnLogicResult(int code, IKWData* /*param*/) {
  const BOOL done = code == kViewJobSucceeded ? TRUE : FALSE;
  SetDownloadEnabled(done ? FALSE : TRUE);
  ShowOpenFolderTip(done);
  return S_OK;
}
