/*
 * Keeps one tip window that is placed over the name of a hovered row. The static Show finds the
 * row's owner frame, attaches the tip to it, sets the text and then places and shows the window.
 * While attached, the tip listens for the owner's scroll event and detaches itself when it comes,
 * as it does for a null row or when its row goes away.
 */
#include "items/rows/KWItemNameTip.h"

#include "client/pw/PWEventIds.h"
#include "core/base/KWModuleContext.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"

namespace {
// The owner's event after which the tip no longer sits on its row.
constexpr DWORD kOwnerMovedEvent = kPWEventScroll;
}  // namespace

CKWItemNameTip::CKWItemNameTip() : events_(this) {}

CKWItemNameTip::~CKWItemNameTip() {
  // The handlers point at this object, so they go before its members do.
  events_.UnadviseAll();
  if (window_) window_->Destroy();
}

CKWItemNameTip* CKWItemNameTip::GetInstance() { return &CKWModuleContext::Singleton<CKWItemNameTip>(); }

bool CKWItemNameTip::Exists() { return CKWModuleContext::Find<CKWItemNameTip>() != nullptr; }

bool CKWItemNameTip::EnsureWindow() {
  if (window_ && text_) return true;
  // Window and text are checked separately: if an earlier call made the window but not the text,
  // only the text is made now.
  if (!window_ && (!CreateInnerWindow(&window_) || !window_)) return false;
  if (!text_) {
    if (!CreateStaticElement(&text_) || !text_) return false;
    CKWComPtr<IPWFrame> frame;
    text_->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame));
    frame->SetName(u"tipText");
    frame->SetMargins(PWRect{3, 1, 3, 1});
    frame->SetAnchor(u"left,top");
    frame->SetSize(1, 1);
    frame->SetAutoLayout(TRUE);
    window_->AddChild(frame);
  }
  return true;
}

HRESULT CKWItemNameTip::Show(IPWElement* owner) {
  if (!owner) {
    // The event is detached while owner_ still holds the element, and only then is the reference
    // dropped.
    if (owner_) events_.DetachElement(owner_);
    owner_.Release();
    row_ = nullptr;
    if (window_) {
      window_->SetOwnerWindow(0);
      window_->Hide();
    }
    return S_OK;
  }
  if (!EnsureWindow()) return E_FAIL;
  // Hovering another row of the same list keeps the subscription, so the scroll handler is not
  // registered twice. The window handle below is still read anew each time.
  if (owner_.get() != owner) {
    if (owner_) events_.DetachElement(owner_);
    owner_ = owner;
    events_.Advise(owner, kOwnerMovedEvent, &CKWItemNameTip::OnOwnerMoved);
  }
  DWORD hwnd = 0;
  CKWComPtr<IPWFrame> frame;
  owner->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame));
  if (frame) frame->GetHWND(&hwnd);
  window_->SetOwnerWindow(hwnd);
  return S_OK;
}

HRESULT CKWItemNameTip::SetText(const char16_t* text) {
  if (!window_ || !text_) return S_FALSE;
  return text_->SetStaticText(text ? text : u"");
}

HRESULT CKWItemNameTip::SetRect(PWRect screenRect) {
  if (!window_) return S_FALSE;
  window_->SetPlacement(screenRect);
  return window_->Show();
}

// The tip was placed at fixed screen coordinates, so after a scroll it would cover the wrong row.
HRESULT CKWItemNameTip::OnOwnerMoved(PWEventArgs*) { return Show(nullptr); }

void CKWItemNameTip::Show(IPWElement* row, const char16_t* text, PWRect nameRect) {
  if (!row) {
    // Find is used so that a mouse leaving a row does not create a tip just to hide it.
    if (CKWItemNameTip* tip = CKWModuleContext::Find<CKWItemNameTip>()) tip->Show(static_cast<IPWElement*>(nullptr));
    return;
  }
  IPWElement* owner = GetOwnerFrameElement(row);
  if (!owner) return;
  CKWItemNameTip* tip = GetInstance();
  // Attaching comes first because it creates the window; SetText and SetRect do nothing without
  // one. SetRect comes last because it also shows the window, by then with the new text.
  if (FAILED(tip->Show(owner))) return;
  tip->row_ = row;
  tip->SetText(text);
  CKWComPtr<IPWFrame> frame;
  row->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame));
  PWRect screen{};
  if (frame) frame->GetScreenRect(&screen);
  // Moves the rectangle from row to screen coordinates: a row at 200,300 and a name at 45,7 to
  // 120,22 give 245,307 to 320,322.
  tip->SetRect(PWRect{screen.left + nameRect.left, screen.top + nameRect.top, screen.left + nameRect.right,
                      screen.top + nameRect.bottom});
}

void CKWItemNameTip::ForgetOwner(IPWElement* row) {
  CKWItemNameTip* tip = CKWModuleContext::Find<CKWItemNameTip>();
  // Only the row the tip belongs to can take it down. The row is held without a reference and
  // matched by address, so it has to report here before it is destroyed.
  if (tip && row && tip->row_ == row) tip->Show(static_cast<IPWElement*>(nullptr));
}
