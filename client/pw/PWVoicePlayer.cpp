/*
 * Answers a request for the audio message UI by adding a frame to the host that carries the file
 * path as its text, and keeps a copy of the request's parameters.
 */
#include "client/pw/IPWFrameCreate.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"

HRESULT CPWVoicePlayerHost::OnFrameCreateUI(REFGUID kind, IPWElement* host, IKWData* params) {
  if (kind != TROVARY::AudioMsg::g_audioMsg) return S_FALSE;
  if (!host || !params) return E_INVALIDARG;
  CKWComPtr<IKWData> copy;
  if (FAILED(params->Clone(&copy)) || !copy) return E_OUTOFMEMORY;
  // The copy is recorded before the frame is built, so it stays in requests_ even when a later
  // step returns E_FAIL.
  requests_.push_back(copy);
  CKWComPtr<IPWFrame> frame;
  host->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame));
  CKWComPtr<IPWFrame> player;
  if (!frame || FAILED(Util::PW::CreateObject(KW_IID(IPWFrame), &player)) || !player) return E_FAIL;
  player->SetName(u"VoicePlayer");
  player->SetText(params->GetString("strFilePath").c_str());
  return frame->AddChild(player);
}
