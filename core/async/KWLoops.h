// Posting work to the client's logic (worker) loop and main (UI) loop. The loop owns a posted task
// and runs it once. Without a loop (the client's loops not set up, or the accessor answering
// null) the task is dropped: it never runs and is cleared and deleted at once; the caller is not
// told, so it must not wait for the work.
#pragma once

#include "client/relay/Relay.h"

void PostLogicTask(Relay::Task* task);
void PostMainTask(Relay::Task* task);
