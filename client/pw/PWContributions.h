// What the framework's bars and menus read from one extension point of the platform core: each
// registered IKWExtensionCallback with the id it was registered with, in registration order.
#pragma once

#include <vector>

#include "client/basalt/KWCore.h"
#include "client/services/IKWChatExtensions.h"

struct PWContribution {
  DWORD id = 0;
  CKWComPtr<IKWExtensionCallback> callback;
};

// None when there is no platform core or nothing was ever registered at the point.
std::vector<PWContribution> PWContributionsAt(REFGUID point);
