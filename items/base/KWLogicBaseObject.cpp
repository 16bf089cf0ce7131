/*
 * Clears out first, then asks the platform core for the object by interface id.
 */
#include "items/base/KWLogicBaseObject.h"

#include "core/base/KWCoreServices.h"

BOOL CreateLogicBaseObject(IKWItemQueryUiLogic** out) {
  if (!out) return FALSE;
  *out = nullptr;
  return CoreCreateObject(KW_IID(IKWItemQueryUiLogic), out) ? TRUE : FALSE;
}
