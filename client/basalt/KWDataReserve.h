// For readers that build data trees (KWData.h) of their own: room for the values they will add (a
// tree or array grown one value at a time keeps up to half its room unused), and adding values
// they made themselves.
#pragma once

#include <cstddef>

#include "client/basalt/KWData.h"

namespace Util {
namespace Data {
// Room for `count` entries (elements) in all; nothing for a null or foreign tree (array).
void ReserveKWData(IKWData* data, size_t count);
void ReserveKWArray(IKWArray* arr, size_t count);
// For a reader that fills a tree (an array) it has just made and not handed out yet: nothing
// holds that container, so no value can make it hold itself, and the value goes in without the
// walk that checks it (a parser would pay it at every level for everything below, a page of
// records once per record). Otherwise as SetValue (Add); a foreign tree (array) gets SetValue
// (Add) itself.
HRESULT SetNewKWValue(IKWData* data, const char* key, const KWValue& v);
HRESULT AddNewKWValue(IKWArray* arr, const KWValue& v);
}  // namespace Data
}  // namespace Util
