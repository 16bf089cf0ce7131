// The client's signature and the collection service's own pages: the host sets the service's
// address in the module's configuration before the module starts, as the client would, and a
// page of the demo server then asks the module's web page view for the signature.
#pragma once

#include <string>

#include "client/basalt/KWCore.h"

// Writes "https://<host:port of the server>" as the only allowed address ("arrClientKeyOrigins"
// of "TrovaryConfig"); the check requires https, so an http server's own pages stay refused.
bool SetClientKeyOrigin(IKWCore* core, const std::string& serverBase);

// Pages at the server's http address and at the allowed https one ask for the signature through
// the module's web page view; prints whether each got it (never the signature itself).
bool AskClientKeyAsPages(IKWCore* core, const std::string& serverBase);
