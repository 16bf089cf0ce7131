// The logic callback is a public interface of the module; the core reaches it here too.
#pragma once

#include "module/public/IKWLogicCallback.h"
