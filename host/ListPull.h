// The host's UI thread at work: a list pull through the collection manager, run on the main loop
// until the module announces its end, and the store's items printed afterwards.
#pragma once

#include "client/basalt/KWCore.h"
#include "module/public/ITrovaryMgr.h"

// The client's two loops: the main loop runs on the host thread while the host waits, the logic
// loop on a thread of its own. Installed for the object's life.
class CHostLoops;

// Pulls the server's list into the store (newer items when the store has seen some, else the
// newest page) and waits for the end; false when it failed or did not end within the bound.
bool PullServerList(IKWCore* core, ITrovaryMgr* manager);
// One line per stored item: local id, server id, type, title or summary, status.
void PrintStoredItems(ITrovaryMgr* manager);
