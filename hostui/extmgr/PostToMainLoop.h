// Posts a call of a plain function with two 32-bit arguments to the client's UI loop, so that it
// runs after the caller has returned to the client; without a UI loop it runs at once.
#pragma once

#include <cstdint>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

using PostedFunction = void (*)(DWORD, DWORD);

void PostToMainLoop(PostedFunction function, const DWORD values[2], uint64_t delay);
// The task name logged at the start of a posted call: the function's address as text.
CKWStringW PostedCallName(const void* function);
