#include "core/async/KWLoops.h"

namespace {

bool PostTo(Relay::MessageLoop* (*getLoop)(), Relay::Task* task) {
  if (!task) return false;
  Relay::MessageLoop* loop = Util::Misc::IsInitAsyncMsgLoop() ? getLoop() : nullptr;
  if (loop) {
    loop->PostTask(task);  // the loop owns it now, posted or refused
    return true;
  }
  // A task that no loop takes would otherwise leak, and with it the references it holds.
  task->Clear();
  delete task;
  return false;
}

}  // namespace

bool PostLogicTask(Relay::Task* task) { return PostTo(&Util::Misc::GetLogicThreadLoop, task); }

bool PostMainTask(Relay::Task* task) { return PostTo(&Util::Misc::GetMainThreadLoop, task); }
