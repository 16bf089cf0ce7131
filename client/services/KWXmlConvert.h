// The client's conversion of an XML text into a data tree: the tree stands for the document's
// root element; each attribute becomes a text under its name, each child element a tree appended
// to the array under the child's name (so repeated names keep their order).
#pragma once

#include "client/basalt/KWData.h"

namespace Util {
namespace Convert {
// E_INVALIDARG for a null text or out pointer; E_FAIL when the text is no well-formed XML or has
// no root element.
HRESULT ConvertXMLStrToTXData(const char16_t* xml, IKWData** out);
}  // namespace Convert
}  // namespace Util
