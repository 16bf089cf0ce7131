// The host's frame-creation extension: listeners registered with the platform core under the
// event name "OnFrameCreateUI" create one of the client's own frames (a kind named by a host id)
// inside an element of the caller, from a parameter tree.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWGuid.h"
#include "client/pw/IPWElement.h"

struct IKWFrameCreateListener : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50060");
  virtual HRESULT OnFrameCreateUI(REFGUID frameKind, IPWElement* hostElement, IKWData* param) = 0;

 protected:
  ~IKWFrameCreateListener() = default;
};

namespace RichControl {
// The client's rich link card.
inline constexpr GUID g_richControl = KWGuidLiteral("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50061");
}  // namespace RichControl
