// Room in a data tree (KWData.h) for a reader that knows how many values it will add: a tree or
// array grown one value at a time keeps up to half its room unused.
#pragma once

#include <cstddef>

#include "client/basalt/KWData.h"

namespace Util {
namespace Data {
// Room for `count` entries (elements) in all; nothing for a null or foreign tree (array).
void ReserveKWData(IKWData* data, size_t count);
void ReserveKWArray(IKWArray* arr, size_t count);
}  // namespace Data
}  // namespace Util
