// Posting work to the client's logic (worker) loop and main (UI) loop. The loop owns a posted task
// and runs it once. Without a loop (the client's loops not set up, or the accessor answering
// null) the task is dropped: it never runs and is cleared and deleted at once, and the post
// answers false, so that a caller waiting for the work can end it.
#pragma once

#include "client/relay/Relay.h"

bool PostLogicTask(Relay::Task* task);
bool PostMainTask(Relay::Task* task);
