/*
 * Wraps the tree and array calls that answer by HRESULT, so that each result is an owning pointer.
 */
#include "core/records/ItemTrees.h"


namespace ItemTrees {

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> tree;
  if (FAILED(Util::Data::CreateKWData(&tree))) tree = nullptr;
  return tree;
}

CKWComPtr<IKWArray> NewArray() {
  CKWComPtr<IKWArray> array;
  if (FAILED(Util::Data::CreateKWArray(&array))) array = nullptr;
  return array;
}

CKWComPtr<IKWData> SubTree(IKWData* tree, const char* key) {
  CKWComPtr<IKWData> sub;
  // The null test must come before the read. Setting the pointer to null after a failure means
  // callers test the pointer alone and need no HRESULT.
  if (!tree || FAILED(tree->GetData(key, &sub))) sub = nullptr;
  return sub;
}

CKWComPtr<IKWArray> SubArray(IKWData* tree, const char* key) {
  CKWComPtr<IKWArray> array;
  if (!tree || FAILED(tree->GetArray(key, &array))) array = nullptr;
  return array;
}

CKWComPtr<IKWData> EntryAt(IKWArray* array, size_t index) {
  CKWComPtr<IKWData> entry;
  if (!array || FAILED(array->GetData(index, &entry))) entry = nullptr;
  return entry;
}

}  // namespace ItemTrees
