// The group collections in the host: the demo user's two groups in the client's contacts, a
// stand-in of the group window that shows the first group and says what it is told, a link
// collected into the first group's collection, both groups' lists pulled from the server and
// each group's stored items printed apart.
#pragma once

#include <string>

#include "client/basalt/KWCore.h"
#include "public/IGroupCollectionMgr.h"

// The demo user is a member of both groups.
void AddDemoGroups();
// The group window the group manager makes through the platform core, from now until
// RemoveGroupWindow.
bool InstallGroupWindow(IKWCore* core);
void RemoveGroupWindow(IKWCore* core);
// Collects `url` into the first group, waits until the server has it, pulls both groups' lists
// and prints each group's items; false when a step failed or did not end in time.
bool RunGroupDemo(IKWCore* core, IGroupCollectionMgr* manager, const std::string& url);
