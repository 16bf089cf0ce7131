// Private link between the clock and the timer service (not for the module).
#pragma once

#include <cstdint>

namespace KWTimerQueue {
// Fires the earliest timer whose deadline is at or before `limitTick`, first moving the virtual
// clock to that deadline. False when no timer is due by then.
bool FireNextVirtual(uint64_t limitTick);
// The clock switched kind: the timer thread looks again at what it waits for.
void ClockChanged();
}  // namespace KWTimerQueue

namespace KWClockInternal {
// Moves the virtual tick count forward to `tick` (never back).
void MoveVirtualTickTo(uint64_t tick);
}  // namespace KWClockInternal
