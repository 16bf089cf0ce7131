// The host's UI thread at work: a list pull and collected items through the collection manager,
// each run on the main loop until it ends, and the store's items printed afterwards.
#pragma once

#include <functional>
#include <string>

#include "client/basalt/KWCore.h"
#include "client/relay/Relay.h"
#include "public/ITrovaryMgr.h"

// How long a piece of work on the UI thread may take before the host gives up.
inline constexpr DWORD kUiWorkBoundMs = 60000;

// The host thread becomes the UI thread for one piece of work: the client's loops are installed,
// `start` runs as the first task and the main loop runs until it is quit (by the work's end, by
// `done` answering true, or by the bound; 0: no bound). `done` is asked after every task of the
// main loop, since the module's notices all come as its tasks; an end that no task brings (a
// signal) is looked for every `pollMs` (0: never). False when the bound ran out.
bool RunOnUiThread(const std::function<void(Relay::ThreadMessageLoop&)>& start, std::function<bool()> done,
                   DWORD boundMs = kUiWorkBoundMs, DWORD pollMs = 0);

// Pulls the server's list into the store (newer items when the store has seen some, else the
// newest page) and waits for the end; false when it failed or did not end within the bound.
bool PullServerList(IKWCore* core, ITrovaryMgr* manager);
// Whether the signed-in user's store file is still to be made (the module makes it when it starts).
bool StoreFileMissing();
// A new store adds its own guide note shortly after it is made (on the UI thread's timer); waits
// until it is in and says so, so that what the window shows next does not depend on how long the
// pull took. False when it did not come within the bound.
bool WaitForGuideNote(ITrovaryMgr* manager);
// Collects an item as the chat hands it over and waits until it is on the server (true) or
// failed: a link of only an address, a 7 s voice clip written into `folder`, a place.
bool CollectChatItem(ITrovaryMgr* manager, DWORD type, IKWData* data, const std::string& what,
                     DWORD* lid = nullptr);
// The same wait after `collect` (run on the UI thread) has handed an item of the type over.
bool CollectAndWait(ITrovaryMgr* manager, DWORD type, const std::function<bool()>& collect, const std::string& what,
                    DWORD* lid = nullptr);
bool CollectLink(ITrovaryMgr* manager, const std::string& url);
bool CollectVoiceClip(ITrovaryMgr* manager, const std::string& folder);
bool CollectPlace(ITrovaryMgr* manager);
// Collects a chat text with a picture (written into `folder`): it becomes a note.
bool CollectChatNote(ITrovaryMgr* manager, const std::string& folder);
// Collects the demo chat's file (written into `folder` as the host's copy), downloads it back
// into `folder`/downloads and compares the two.
bool CollectChatFile(IKWCore* core, ITrovaryMgr* manager, const std::string& folder);
// One line per stored item: local id, server id, type, title or summary, status.
void PrintStoredItems(ITrovaryMgr* manager);
