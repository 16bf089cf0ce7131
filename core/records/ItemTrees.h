// Small reads and makers of data trees that the core's requests, the item helpers and the logic
// classes share: a sub-tree, an array, an array's entry, a new tree or array. Each answers null where there is none (a null tree or array included), so
// that reads can be chained.
#pragma once

#include "client/basalt/KWData.h"

namespace ItemTrees {

CKWComPtr<IKWData> NewTree();
CKWComPtr<IKWArray> NewArray();
CKWComPtr<IKWData> SubTree(IKWData* tree, const char* key);
CKWComPtr<IKWArray> SubArray(IKWData* tree, const char* key);
CKWComPtr<IKWData> EntryAt(IKWArray* array, size_t index);

}  // namespace ItemTrees
