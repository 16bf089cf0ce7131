#include "core/async/KWLoops.h"

namespace {

void PostTo(Relay::MessageLoop* (*getLoop)(), Relay::Task* task) {
  if (!task) return;
  Relay::MessageLoop* loop = Util::Misc::IsInitAsyncMsgLoop() ? getLoop() : nullptr;
  if (loop) {
    loop->PostTask(task);  // the loop owns it now, posted or refused
    return;
  }
  // A task that no loop takes would otherwise leak, and with it the references it holds.
  task->Clear();
  delete task;
}

}  // namespace

void PostLogicTask(Relay::Task* task) { PostTo(&Util::Misc::GetLogicThreadLoop, task); }

void PostMainTask(Relay::Task* task) { PostTo(&Util::Misc::GetMainThreadLoop, task); }
