// The pushed configuration as the extension manager reads it: a configuration handed down through
// the module context (tests hand their own) or else the module's pushed server configuration.
#pragma once

#include "hostui/extmgr/IExtServerConfig.h"

IExtServerConfig* ExtServerConfig();
