// The signed-in user's value-added signature: the 32-byte token that the client puts into the
// addresses of its web pages so that they know the user. The client keeps it with the login keys.
// A secret: callers never log it, nor an address that carries it.
#pragma once

#include "client/basalt/KWString.h"

namespace Util {
namespace Misc {
// The login key that holds the signature.
inline constexpr char kValueAddedSignKeyName[] = "ValueAddedSign32";

// The signature as text; empty when the user has none (or there is no login-key service).
CKWStringW Get32ByteValueAddedSign();
}  // namespace Misc
}  // namespace Util
