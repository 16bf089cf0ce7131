/*
 * Keeps an icon path and a text until OnCreate writes them into the built window, so a setter
 * called later changes nothing on screen.
 */
#include "hostui/tips/KWCollectionResultWin.h"

HRESULT CKWCollectionResultWin::SetIconPath(const char16_t* path) {
  icon_ = path;
  return S_OK;
}

HRESULT CKWCollectionResultWin::SetTipText(const char16_t* text) {
  text_ = text;
  return S_OK;
}

HRESULT CKWCollectionResultWin::OnCreate(IKWData* attributes, IKWData* data) {
  CKWTipWindowBase::OnCreate(attributes, data);
  if (FAILED(BuildPart(u"CollectionResultWnd"))) return E_FAIL;
  CKWComPtr<IPWImage> icon;
  CKWComPtr<IPWStatic> text;
  if (FindChildImage(this, u"resultIcon", &icon)) icon->SetImage(icon_);
  if (FindChildStatic(this, u"resultText", &text)) text->SetStaticText(text_);
  StartCloseTimer(kResultTipLifeMs);
  return S_OK;
}

// Without a measured panel the base size stands. A panel 110 wide gives 120, which the manager
// uses both to centre and to place the window.
HRESULT CKWCollectionResultWin::GetSize(PWSize* size) {
  if (!size) return E_POINTER;
  HRESULT hr = CKWTipWindowBase::GetSize(size);
  if (FAILED(hr)) return hr;
  CKWComPtr<IPWFrame> stack;
  PWSize measured{};
  if (FindChildFrame(this, u"ResultWinStackPanel", &stack) && SUCCEEDED(stack->GetDesiredSize(&measured)))
    size->cx = measured.cx + 10;
  return S_OK;
}
