// The client's frame-creation extension: listeners registered with the platform core under this
// interface id (event "OnFrameCreateUI") build one of the client's own frames inside a host
// element of a module, configured by a parameter tree. The voice player is one such kind.
#pragma once

#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "client/pw/IPWElement.h"
#include "client/pw/PWFrameCreate.h"

namespace TROVARY {
namespace AudioMsg {
// The frame kind of the client's voice-message player.
inline constexpr GUID g_audioMsg = KWGuidLiteral("2C6A8E14-73B9-4F05-9D21-8A4B6C0E1F37");
}  // namespace AudioMsg
}  // namespace TROVARY

// One listener interface serves every frame kind (the rich link card, the voice player).
using IKWFrameCreateSink = IKWFrameCreateListener;

// The client's voice player: for a request of the voice kind it puts a player frame (named
// "VoicePlayer", its text the request's strFilePath) into the host element and keeps a copy of
// the request. Other kinds are left alone (S_FALSE).
class CPWVoicePlayerHost : public IKWFrameCreateSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWFrameCreateSink)
  KW_END_INTERFACE_MAP()

  HRESULT OnFrameCreateUI(REFGUID kind, IPWElement* host, IKWData* params) override;

  // Copies of the requests received, in order.
  const std::vector<CKWComPtr<IKWData>>& Requests() const { return requests_; }

 private:
  std::vector<CKWComPtr<IKWData>> requests_;
};
