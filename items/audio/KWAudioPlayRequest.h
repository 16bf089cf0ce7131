// The voice player of the voice row and view: the client builds it inside a host frame of ours
// when its frame-creation listeners are asked, with a request tree naming the voice file.
#pragma once

#include <vector>

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "client/pw/IPWFrameCreate.h"

// The row's player is at most this wide; the view sets no limit.
inline constexpr int32_t kAudioRowPlayerMaxWidth = 158;

// The listeners the client registered for a frame-creation event, in the core's order.
void GetFrameCreateListeners(std::vector<CKWComPtr<IKWFrameCreateSink>>& out, DWORD flags, const char16_t* name);

// A new request for the voice of `source` (strFilePath, dwCodec); with maxWidth > 0 the player's
// width limit goes with it.
CKWComPtr<IKWData> MakeAudioPlayRequest(IKWData* source, int32_t maxWidth);

// Takes away the player of an earlier request: every child of the host destroys itself.
void ClearAudioPlayFrame(IPWFrame* host);

// Asks every listener for a player in `host`, inside an update bracket of `bracket`.
void RequestAudioPlayer(IPWFrame* bracket, IPWElement* host, IKWData* request);
