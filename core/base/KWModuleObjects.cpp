/*
 * Keeps one counter for the module, constructed on the first call.
 */
#include "core/base/KWModuleObjects.h"

KWObjectCounter& KWModuleObjects() {
  static KWObjectCounter counter;
  return counter;
}
