// The logic of voice clips (content type 6): a clip collected from a chat is copied into the
// store's Audio folder and sent with its bytes as AddAudio (20006); clips from the server arrive
// as list records and, on demand, with their bytes (the content request), stored as ".amr" files.
// The steps are those of the high-quality clips (LogicVoiceShared.h), with the clip's codec kept.
#pragma once

#include "logic/LogicVoiceShared.h"
#include "client/com/KWGuid.h"

class CLogic4Audio : public CKWVoiceClipLogic<CLogic4Audio, kVoiceClip> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1160");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1161");
};
