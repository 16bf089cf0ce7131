// The logic of high-quality audio clips (content type 7): the twin of the voice-clip logic
// (LogicVoiceShared.h holds the steps of both), without the client's codec value. A clip is sent
// as AddHQAudio (20019); the server may head its answer with either add command, and both are
// taken here. Clips from the server are stored as ".aac" files, and their items carry an empty
// Summary.
#pragma once

#include "logic/LogicVoiceShared.h"
#include "client/com/KWGuid.h"

class CLogic4HQAudio : public CKWVoiceClipLogic<CLogic4HQAudio, kHQVoiceClip> {
 public:
  KW_DECLARE_CLSID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1170");
  static constexpr GUID kLogicIID = KWGuidLiteral("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1171");
};
