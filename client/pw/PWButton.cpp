/*
 * Turns events into a button's look and effect: PrepareEvent keeps the mouse state by which
 * PaintContent picks a picture, and DefaultAction passes a click to the parent.
 */
#include "client/pw/PWButton.h"

#include "client/pw/PWExtensionBar.h"
#include "client/pw/PWSelectGroup.h"

void CPWButton::DefaultAction(PWEventArgs* args) {
  if (args->id != kPWEventClick) return;
  // With no parent both casts give null, so the click does nothing here.
  if (auto* group = dynamic_cast<CPWSelectGroup*>(parent_))
    group->SelectIndex(static_cast<DWORD>(parent_->IndexOf(this)));
  else if (auto* bar = dynamic_cast<CPWExtensionBar*>(parent_))
    bar->OnButtonClicked(this);
}

HRESULT CPWButton::SetStateTexture(DWORD state, IPWTexture* texture) {
  if (state >= kStates) return E_INVALIDARG;
  stateTextures_[state] = texture;
  return S_OK;
}

// The temporary pointer takes a reference and Detach hands it to the caller, who must release it.
HRESULT CPWButton::GetStateTexture(DWORD state, IPWTexture** texture) {
  if (!texture) return E_POINTER;
  if (state >= kStates) return E_INVALIDARG;
  *texture = CKWComPtr<IPWTexture>(stateTextures_[state]).Detach();
  return S_OK;
}

void CPWButton::PrepareEvent(PWEventArgs* args) {
  if (args->id == kPWEventMouseEnter || args->id == kPWEventMouseUp) mouseState_ = kPWButtonHover;
  else if (args->id == kPWEventMouseLeave) mouseState_ = kPWButtonNormal;
  else if (args->id == kPWEventMouseDown) mouseState_ = kPWButtonPressed;
}

void CPWButton::PaintContent(IPWCanvas* canvas, PWRect rc) {
  IPWTexture* texture = stateTextures_[mouseState_] ? stateTextures_[mouseState_].get() : stateTextures_[kPWButtonNormal].get();
  CKWStringW picture;
  if (texture && SUCCEEDED(texture->GetTexturePath(&picture)) && !picture.IsEmpty()) canvas->DrawPicture(rc, picture.c_str());
  // The base paints after the picture, so whatever it draws lands on top.
  CPWElement::PaintContent(canvas, rc);
}
