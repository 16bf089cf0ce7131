// The module's local service for the browser plug-in, as the host uses it: collecting a link
// through it with a real HTTP request, and keeping it running for a plug-in or curl.
#pragma once

#include <string>

#include "public/ITrovaryMgr.h"

// The host of the collector page the service accepts and sends form posts to: `host` when
// given, else the host of the collection server's base address, else "localhost".
void SetUpCollectorHost(const std::string& host, const std::string& serverBase);
// Starts the service, POSTs the link command for `url` to it as the plug-in does and waits
// until the link is on the server.
bool CollectLinkThroughService(ITrovaryMgr* manager, const std::string& url);
// Starts the service, prints its port, the collector origin and its temporary folders, and
// keeps it running until SIGINT or SIGTERM.
bool RunLocalService(ITrovaryMgr* manager);
