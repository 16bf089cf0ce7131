/*
 * Shows the progress window and turns clicks on its button into handler calls. OnCreate builds the
 * frame and looks up the picture, text, button and bar, so it has to run before the setters can
 * reach them; a part that is not found stays null and its setters skip it. A new picture or text
 * goes through LayoutText, which places the text again. OnButtonClick picks the handler by the
 * caption shown at that moment.
 */
#include "window/batch/KWCollectionProgressWnd.h"

#include "client/pw/PWEventIds.h"

namespace {

constexpr char16_t kPart[] = u"Misc\\Trovary.xml|ProgressWnd";
// The text beside the picture, and the room the centred text leaves at the window's sides.
constexpr PWRect kTextBesideIcon{7, 0, 28, 0};
constexpr int32_t kCentredTextInset = 72;

CKWComPtr<IPWFrame> FrameOf(IUnknown* part) {
  CKWComPtr<IPWFrame> frame;
  if (part) part->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame));
  return frame;
}

}  // namespace

HRESULT CKWCollectionProgressWnd::OnCreate(IKWData* attributes, IKWData* data) {
  CKWWindowBase::OnCreate(attributes, data);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += kPart;
  if (FAILED(CreateFromXtml(reference, nullptr, nullptr))) return E_FAIL;
  FindChildImage(this, u"tipIcon", &icon_);
  FindChildStatic(this, u"tipStatic", &text_);
  FindChildButton(this, u"button", &button_);
  FindChildProgress(this, u"progress", &progress_);
  CKWComPtr<IPWElement> button = button_.As<IPWElement>();
  if (button) {
    events_ = std::make_unique<CKWElementEventMap<CKWCollectionProgressWnd>>(this);
    events_->Advise(button, kPWEventClick, &CKWCollectionProgressWnd::OnButtonClick);
  }
  return S_OK;
}

// Events are unadvised before the button is let go, and clearing handlers_ drops the window's hold
// on the callbacks.
HRESULT CKWCollectionProgressWnd::FinalDestroy() {
  if (events_) events_->UnadviseAll();
  icon_ = nullptr;
  text_ = nullptr;
  button_ = nullptr;
  progress_ = nullptr;
  handlers_.clear();
  return CKWWindowBase::FinalDestroy();
}

HRESULT CKWCollectionProgressWnd::SetTipIcon(const char16_t* path) {
  const bool shown = path && *path;
  if (icon_) icon_->SetImage(shown ? path : u"");
  if (CKWComPtr<IPWFrame> frame = FrameOf(icon_)) frame->SetHidden(shown ? FALSE : TRUE);
  layoutPending_ = true;
  LayoutText();
  return S_OK;
}

HRESULT CKWCollectionProgressWnd::GetTipIcon(CKWStringW* path) {
  if (!path) return E_POINTER;
  return icon_ ? icon_->GetImage(path) : E_FAIL;
}

HRESULT CKWCollectionProgressWnd::SetTipText(const char16_t* text) {
  if (text_) text_->SetStaticText(text ? text : u"");
  layoutPending_ = true;
  LayoutText();
  return S_OK;
}

HRESULT CKWCollectionProgressWnd::GetTipText(CKWStringW* text) {
  if (!text) return E_POINTER;
  return text_ ? text_->GetStaticText(text) : E_FAIL;
}

HRESULT CKWCollectionProgressWnd::SetProgressPos(DWORD pos) {
  // The bar itself runs from 0, so the minimum is taken off here and added back in GetProgressPos:
  // with a range of 5 to 25 the bar spans 20, and position 8 is stored as 3. A position below the
  // minimum becomes 0.
  if (progress_) progress_->SetProgressPos(pos > rangeMin_ ? pos - rangeMin_ : 0);
  return S_OK;
}

HRESULT CKWCollectionProgressWnd::GetProgressPos(DWORD* pos) {
  if (!pos) return E_POINTER;
  // Without a bar the call succeeds and leaves *pos as it was, so the caller has to initialise it.
  if (!progress_) return S_OK;
  DWORD at = 0;
  progress_->GetProgressPos(&at);
  *pos = at + rangeMin_;
  return S_OK;
}

HRESULT CKWCollectionProgressWnd::SetProgressRange(DWORD min, DWORD max) {
  if (!progress_) return S_OK;
  rangeMin_ = min;
  return progress_->SetRange(max > min ? max - min : 0);
}

HRESULT CKWCollectionProgressWnd::GetProgressRange(DWORD* min, DWORD* max) {
  if (!min || !max) return E_POINTER;
  if (!progress_) return S_OK;
  DWORD range = 0;
  progress_->GetRange(&range);
  *min = rangeMin_;
  *max = rangeMin_ + range;
  return S_OK;
}

HRESULT CKWCollectionProgressWnd::SetButtonText(const char16_t* text) {
  if (!button_) return S_OK;
  CKWStringW current;
  button_->GetCaption(&current);
  const std::u16string wanted = text ? text : u"";
  if (current.str() != wanted) button_->SetCaption(wanted.c_str());
  return S_OK;
}

HRESULT CKWCollectionProgressWnd::GetButtonText(CKWStringW* text) {
  if (!text) return E_POINTER;
  return button_ ? button_->GetCaption(text) : E_FAIL;
}

HRESULT CKWCollectionProgressWnd::SetButtonHandler(const char16_t* text, IKWCallback* handler) {
  if (!text) return E_INVALIDARG;
  // Registering the same text again replaces its handler; a null handler makes the click just
  // close the window.
  handlers_[text] = handler;
  return S_OK;
}

HRESULT CKWCollectionProgressWnd::OnButtonClick(PWEventArgs* args) {
  if (args) args->handled = TRUE;
  CKWStringW caption;
  if (button_) button_->GetCaption(&caption);
  // Stays TRUE without a handler, without an answer tree, or when the handler writes no bClose.
  BOOL close = TRUE;
  auto it = handlers_.find(caption.str());
  if (it != handlers_.end() && it->second) {
    // Held across the call: the handler may register another one under the same text.
    CKWComPtr<IKWCallback> handler = it->second;
    CKWComPtr<IKWData> answer;
    Util::Data::CreateKWData(&answer);
    handler->Invoke(kProgressButtonCode, answer);
    if (answer) close = answer->GetBool("bClose", TRUE);
  }
  if (close) Close(kPWAnswerOk);
  return S_OK;
}

void CKWCollectionProgressWnd::LayoutText() {
  if (!layoutPending_) return;
  // Cleared first, so a LayoutText call made from within Layout() returns at once unless a new
  // text or picture was set.
  layoutPending_ = false;
  CKWComPtr<IPWFrame> text = FrameOf(text_);
  if (!text) return;
  // Starts as TRUE so that a missing picture centres the text just as a hidden one does.
  BOOL hidden = TRUE;
  if (CKWComPtr<IPWFrame> icon = FrameOf(icon_)) icon->IsHidden(&hidden);
  if (!hidden) {
    text->SetMargins(kTextBesideIcon);
    text->SetAnchor(u"left,vcenter,right");
  } else {
    PWSize window{};
    GetSize(&window);
    PWSize size{};
    text->GetSize(&size);
    text->SetMargins(PWRect{0, 0, 0, 0});
    text->SetAnchor(u"hcenter,vcenter");
    // A window 300 wide gives the text 228; one of 72 or less gives 0 instead of a negative width.
    // The height is kept.
    text->SetSize(window.cx > kCentredTextInset ? window.cx - kCentredTextInset : 0, size.cy);
  }
  Layout();
}
