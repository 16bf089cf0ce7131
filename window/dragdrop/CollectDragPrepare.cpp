/*
 * Makes the two objects a drag needs and loads the caller's bytes into the data object. The bytes
 * travel in a movable global memory block that changes owner once the data object accepts it.
 */
#include "window/dragdrop/CollectDragPrepare.h"

#include <cstring>

#include "client/shell/KWGlobalMemory.h"
#include "window/dragdrop/CollectDropDataObj.h"
#include "window/dragdrop/CollectDropSource.h"

BOOL PrepareCollectDrag(IKWDropSource** source, IKWDataObject** data, DWORD size, const void* buffer) {
  if (source) {
    *source = nullptr;
    CCollectDropSource::CreateInstance(source);
  }
  if (data) {
    *data = nullptr;
    CCollectDropDataObj::CreateInstance(data);
  }
  if (size == 0 || !buffer || !data || !*data) return FALSE;
  HGLOBAL block = Shell::Global::Alloc(kGMEM_MOVEABLE | kGMEM_ZEROINIT, size);
  if (!block) return FALSE;
  void* p = Shell::Global::Lock(block);
  if (!p) {
    Shell::Global::Free(block);
    return FALSE;
  }
  std::memcpy(p, buffer, size);
  Shell::Global::Unlock(block);
  KWFormatEtc format = CollectDragFormatEtc();
  KWStgMedium medium;
  medium.tymed = kTYMED_HGLOBAL;
  medium.hGlobal = block;
  // TRUE passes the block's ownership along with the data, so it is freed here only when SetData
  // refuses it.
  if (FAILED((*data)->SetData(&format, &medium, TRUE))) {
    Shell::Global::Free(block);
    return FALSE;
  }
  return TRUE;
}
