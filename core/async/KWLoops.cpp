#include "core/async/KWLoops.h"

namespace {

bool PostTo(bool (*post)(Relay::Task*), Relay::Task* task) {
  if (!task) return false;
  if (Util::Misc::IsInitAsyncMsgLoop()) {
    post(task);  // a loop owns it now, posted or refused
    return true;
  }
  // A task that no loop takes would otherwise leak, and with it the references it holds.
  task->Clear();
  delete task;
  return false;
}

}  // namespace

bool PostLogicTask(Relay::Task* task) {
  return PostTo(&Util::Misc::PostToLogicThreadLoop, task);
}

bool PostMainTask(Relay::Task* task) {
  return PostTo(&Util::Misc::PostToMainThreadLoop, task);
}
