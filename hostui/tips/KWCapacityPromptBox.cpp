/*
 * Gathers prompt requests behind a timer and shows one modal box for them. Request stores the
 * latest parent and texts and restarts the timer; OnTimer then updates the open box or opens a new
 * one.
 */
#include "hostui/tips/KWCapacityPromptBox.h"

#include "items/base/KWControlHelpers.h"
#include "items/base/UiTimerIds.h"

CKWCapacityPromptBox& CKWCapacityPromptBox::GetInstance() {
  return CKWModuleContext::Singleton<CKWCapacityPromptBox>();
}

CKWCapacityPromptBox::CKWCapacityPromptBox() = default;

CKWCapacityPromptBox::~CKWCapacityPromptBox() {
  if (!timer_) return;
  // The pending callback goes first, so that it cannot reach this object once the delegate is
  // taken apart.
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerCapacityPrompt);
  DisconnectHandlers1(timer_);
  ReleaseDelegate(timer_);
}

void CKWCapacityPromptBox::Request(IUnknown* parent, const CKWStringW& text, const CKWStringW& caption) {
  // A parent that is null or no IPWFrame leaves this null, and OnTimer then opens no new box.
  parent_ = nullptr;
  if (parent) parent->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&parent_));
  text_ = text;
  caption_ = caption;
  if (!timer_ && SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWCapacityPromptBox::OnTimer);
  if (timer_) KWTimer::SetTimeout(kCapacityPromptGatherMs, timer_.get(), kUiTimerCapacityPrompt);
}

HRESULT CKWCapacityPromptBox::OnTimer(DWORD timerId) {
  if (timerId != kUiTimerCapacityPrompt) return S_OK;
  if (box_) {
    // The open box takes the new texts and is laid out and brought up again for them.
    box_->SetMessage(text_);
    box_->SetCaption(caption_);
    box_->CenterWindow(boxOwner_);
    box_->Show();
    return S_OK;
  }
  DWORD ownerHwnd = 0;
  BOOL valid = FALSE;
  // The parent may have closed during the wait, so it is checked only now.
  if (!parent_ || FAILED(parent_->IsValid(&valid)) || !valid || FAILED(parent_->GetHWND(&ownerHwnd)) || !ownerHwnd) {
    parent_ = nullptr;
    return S_OK;
  }
  boxOwner_ = ownerHwnd;
  CKWComPtr<IPWMsgBox> box;
  if (!CreateMsgBoxEx(&box) || !box) return S_OK;
  box->SetCaption(caption_);
  box->SetMessage(text_);
  box->SetBoxStyle(kCapacityPromptStyle);
  // Set before DoModal, which returns only after the box closes; a timer firing meanwhile finds
  // the open box here.
  box_ = box;
  int32_t answer = 0;
  box->DoModal(ownerHwnd, &answer);
  // The box has closed: the next prompt may open.
  box_ = nullptr;
  return S_OK;
}
