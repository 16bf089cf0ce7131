// The writer of the drag payload of collected items: the buffer goes into a fresh data object of
// the list's own, beside the list's drop source.
#pragma once

#include "items/base/CollectDragBuffer.h"

// A fresh drop source and data object for a drag (either out place may be null); the data
// object gets a copy of the buffer. FALSE when the buffer is empty, no data object was handed
// out or memory runs out.
BOOL PrepareCollectDrag(IKWDropSource** source, IKWDataObject** data, DWORD size, const void* buffer);
