/*
 * Hands each caller the same counter, built on the first call.
 */
#include "client/com/KWUnknown.h"

KWObjectCounter& KWClientObjects() {
  static KWObjectCounter counter;
  return counter;
}
