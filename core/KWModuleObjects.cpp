/*
 * Holds one object counter for the module, constructed on first call.
 */
#include "core/KWModuleObjects.h"

KWObjectCounter& KWModuleObjects() {
  static KWObjectCounter counter;
  return counter;
}
