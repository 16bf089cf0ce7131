/*
 * Has the client's frame-creation listeners build a voice player in a host frame. Callers make a
 * request tree with MakeAudioPlayRequest and pass it with the host to RequestAudioPlayer, after
 * ClearAudioPlayFrame if an older player may be there. No result tells whether a listener built
 * one.
 */
#include "items/audio/KWAudioPlayRequest.h"

#include "client/com/KWGuid.h"
#include "core/base/KWNamedEvents.h"

namespace {
constexpr char kKeyFilePath[] = "strFilePath";
constexpr char kKeyCodec[] = "dwCodec";
}  // namespace

void GetFrameCreateListeners(std::vector<CKWComPtr<IKWFrameCreateSink>>& out, DWORD flags, const char16_t* name) {
  GetListenersOf(out, flags, name);
}

// Without a source the request is still made, with an empty path and codec 0. The result is null
// if the tree cannot be created.
CKWComPtr<IKWData> MakeAudioPlayRequest(IKWData* source, int32_t maxWidth) {
  CKWComPtr<IKWData> request;
  if (FAILED(Util::Data::CreateKWData(&request)) || !request) return request;
  request->SetGuid("guidMsgId", KWNewGuid());
  request->SetString(kKeyFilePath, source ? source->GetString(kKeyFilePath).c_str() : u"");
  request->SetDWord(kKeyCodec, source ? source->GetDWord(kKeyCodec, 0) : 0);
  request->SetBool("bIsAudioHasRead", true);
  request->SetBool("bTabStop", false);
  request->SetBool("bCollectionMenu", false);
  CKWComPtr<IKWData> info;
  request->GetOrCreateData("pInfoData", &info);
  if (info) {
    info->SetInt("nChatType", 0);
    // The row passes 158; the view passes 0, which leaves the key out.
    if (maxWidth > 0) info->SetInt("nFramePlay_maxWidth", maxWidth);
  }
  return request;
}

void ClearAudioPlayFrame(IPWFrame* host) {
  if (!host) return;
  DWORD count = 0;
  host->GetChildCount(&count);
  // Collected before any removal, because taking out child 0 could shift child 1 into its place
  // and the loop would miss it.
  std::vector<CKWComPtr<IPWFrame>> children;
  for (DWORD i = 0; i < count; ++i) {
    CKWComPtr<IPWFrame> child;
    if (SUCCEEDED(host->GetChild(i, &child)) && child) children.push_back(child);
  }
  for (const CKWComPtr<IPWFrame>& child : children) {
    child->Destroy();
    host->RemoveChild(child);
  }
}

void RequestAudioPlayer(IPWFrame* bracket, IPWElement* host, IKWData* request) {
  if (bracket) {
    bracket->PrepareUpdate();
    bracket->BeginUpdate();
  }
  char16_t name[kEventNameSize];
  // The event's name is derived from this exact text, so any edit to it would ask for a different
  // event.
  KWEventNameFromText(u"OnFrameCreateUI(TROVARY::AudioMsg::g_audioMsg, m_pAudioPlayFrm, pParam)", name,
                      kEventNameSize);
  std::vector<CKWComPtr<IKWFrameCreateSink>> sinks;
  GetFrameCreateListeners(sinks, 0, name);
  for (const CKWComPtr<IKWFrameCreateSink>& sink : sinks)
    sink->OnFrameCreateUI(TROVARY::AudioMsg::g_audioMsg, host, request);
  sinks.clear();
  if (bracket) bracket->EndUpdate();
}
