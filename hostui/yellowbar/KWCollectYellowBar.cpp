/*
 * Builds a notification bar from an XTML template and runs it until it closes. Two paths end it: a
 * click on the close button, or a delay timer that starts a frame timer, which shrinks the bar
 * tick by tick. Both meet in CloseBar, which tells the listeners and destroys the bar, while
 * closed_ keeps later ticks and clicks out. CreateCollectYellowBar calls Create before
 * SetPromptText, because the text control is found only during Create.
 */
#include "hostui/yellowbar/KWCollectYellowBar.h"

#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "items/base/UiTimerIds.h"

namespace {

CKWStringW MiscPicture(const char16_t* file) {
  CKWStringW path = GetMiscResPath();
  path.str() += file;
  return path;
}

}  // namespace

CKWCollectYellowBar::CKWCollectYellowBar() : events_(this) {
  if (SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWCollectYellowBar::OnTimer);
}

CKWCollectYellowBar::~CKWCollectYellowBar() {
  // FinalDestroy cleans up the timers too, but a bar that goes without it must not leave a timer
  // aimed at a dead object.
  EraseTimers();
  if (timer_) {
    DisconnectHandlers1(timer_);
    ReleaseDelegate(timer_);
  }
}

HRESULT CKWCollectYellowBar::Create(IPWElement* parent, IKWData* init) {
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|YellowBar";
  if (!inner_ || FAILED(CreateElementByXtmlRoot(reference, inner_.get(), parent, nullptr, 0))) return E_FAIL;
  FindChildButton(this, u"close", &close_);
  FindChildStatic(this, u"prompt", &prompt_);
  if (close_) {
    CKWComPtr<IPWTexture> normal;
    CKWComPtr<IPWTexture> pressed;
    if (CreateTextureObject(&normal)) normal->LoadFromFile(MiscPicture(u"Trovary\\bubbleTip_close.png"));
    if (CreateTextureObject(&pressed)) pressed->LoadFromFile(MiscPicture(u"Trovary\\bubbleTip_close_d.png"));
    close_->SetStateTexture(kPWButtonNormal, normal);
    close_->SetStateTexture(kPWButtonHover, normal);
    close_->SetStateTexture(kPWButtonPressed, pressed);
    CKWComPtr<IPWElement> element = close_.As<IPWElement>();
    if (element) events_.Advise(element, kPWEventClick, &CKWCollectYellowBar::OnCloseClick);
  }
  SetBackground(MiscPicture(u"Trovary\\YellowBar_Bkg.gft"));
  // A bar that rolls up by itself shows no close button. CreateCollectYellowBar sets only
  // bAutoClose, so its bars wait the default 2000 ms.
  if (init && init->GetDWord("bAutoClose") != 0) {
    autoClose_ = 1;
    SetCloseButtonState(0);
    if (timer_) KWTimer::SetTimeout(init->GetDWord("nCloseTimeOut", kYellowBarDefaultTimeoutMs), timer_.get(),
                                    kUiTimerYellowBarDelay);
  }
  return S_OK;
}

HRESULT CKWCollectYellowBar::SetCloseButtonState(DWORD shown) {
  CKWComPtr<IPWFrame> button = close_.As<IPWFrame>();
  if (!button) return E_FAIL;
  return button->SetHidden(shown ? FALSE : TRUE);
}

HRESULT CKWCollectYellowBar::GetCloseButtonState(DWORD* shown) {
  CKWComPtr<IPWFrame> button = close_.As<IPWFrame>();
  if (!button || !shown) return E_FAIL;
  BOOL hidden = FALSE;
  button->IsHidden(&hidden);
  *shown = hidden ? 0 : 1;
  return S_OK;
}

HRESULT CKWCollectYellowBar::SetPromptText(const char16_t* text) {
  return prompt_ ? prompt_->SetStaticText(text) : E_FAIL;
}

HRESULT CKWCollectYellowBar::GetPromptText(CKWStringW* text) {
  if (!text) return E_POINTER;
  return prompt_ ? prompt_->GetStaticText(text) : E_FAIL;
}

HRESULT CKWCollectYellowBar::GetAutoClose(DWORD* autoClose) {
  if (!autoClose) return E_POINTER;
  *autoClose = autoClose_;
  return S_OK;
}

HRESULT CKWCollectYellowBar::FinalDestroy() {
  EraseTimers();
  closed_ = true;
  close_ = nullptr;
  prompt_ = nullptr;
  if (timer_) DisconnectHandlers1(timer_);
  events_.UnadviseAll();
  return CKWControlBase::FinalDestroy();
}

HRESULT CKWCollectYellowBar::OnTimer(DWORD timerId) {
  if (closed_) return S_OK;
  // The delay only starts the roll-up; from then on the work is done by the 10 ms frame ticks.
  if (timerId == kUiTimerYellowBarDelay) {
    if (timer_) KWTimer::SetInterval(kYellowBarFrameMs, timer_.get(), kUiTimerYellowBarRollUp);
  } else if (timerId == kUiTimerYellowBarRollUp) {
    PWRect rc{};
    GetRect(&rc);
    // The height is tested before the move, so the tick that brings it to zero still sets that
    // rectangle and the next one closes the bar.
    if (rc.bottom - rc.top <= 0) {
      CloseBar(1);
      return S_OK;
    }
    // The bottom edge moves up, never past the top edge.
    const int32_t bottom = rc.bottom - kYellowBarStepPx * static_cast<int32_t>(step_);
    rc.bottom = bottom < rc.top ? rc.top : bottom;
    // Each tick moves 5 px further than the last: a 30 px bar goes to 25, 15 and 0, and the fourth
    // tick closes it.
    ++step_;
    SetRect(rc);
  }
  return S_OK;
}

HRESULT CKWCollectYellowBar::OnCloseClick(PWEventArgs*) {
  if (!closed_) CloseBar(0);
  return S_OK;
}

void CKWCollectYellowBar::CloseBar(DWORD autoClosed) {
  // Set before anyone is told, so that a listener whose work leads back to OnTimer or OnCloseClick
  // cannot cause a second report.
  closed_ = true;
  EraseTimers();
  // A listener may drop the last outside reference; this one keeps the object alive until Destroy
  // has returned.
  CKWComPtr<IUnknown> keep(static_cast<IPWElement*>(this));
  CKWComPtr<IKWData> data;
  if (SUCCEEDED(Util::Data::CreateKWData(&data))) data->SetDWord("bAutoClose", autoClosed);
  // Those subscribed to the bar hear it first, then its owner.
  PWEventArgs own;
  own.id = kYellowBarClosedEvent;
  own.data = data;
  CKWComPtr<IPWElement> me(static_cast<IPWElement*>(this));
  OnEvent(me, &own);
  BOOL handled = FALSE;
  FireOwnerEvent(kYellowBarClosedEvent, static_cast<IPWElement*>(this), nullptr, data, &handled);
  Destroy();
}

void CKWCollectYellowBar::EraseTimers() {
  if (!timer_) return;
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerYellowBarDelay);
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerYellowBarRollUp);
}

HRESULT CreateCollectYellowBar(IPWElement* parent, const char16_t* text, DWORD autoClose, IKWCollectYellowBar** bar) {
  CKWComPtr<IKWCollectYellowBar> made;
  if (!CoreCreateObject(KW_IID(IKWCollectYellowBar), &made) || !made) return E_FAIL;
  CKWComPtr<IKWData> init;
  if (autoClose && SUCCEEDED(Util::Data::CreateKWData(&init))) init->SetDWord("bAutoClose", autoClose);
  made->Create(parent, init);
  made->SetPromptText(text);
  // Detach passes this reference on, so the caller has to release it.
  if (bar) *bar = made.Detach();
  return S_OK;
}
