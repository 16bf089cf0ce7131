#include "client/relay/Relay.h"
#include "logic/LogicBase.h"

namespace {

class CKWDeleteTask final : public Relay::Task {
 public:
  explicit CKWDeleteTask(CKWObjectRoot* object) : object_(object) {}
  ~CKWDeleteTask() override { delete object_; }
  void Run() override {
    delete object_;
    object_ = nullptr;
  }

 private:
  CKWObjectRoot* object_;
};

}  // namespace

void KWDeleteOnMainLoop(CKWObjectRoot* self) {
  Relay::MessageLoop* main = Util::Misc::GetMainThreadLoop();
  if (!main || main->IsCurrentThread()) {
    delete self;
    return;
  }
  // A loop that refuses the task deletes it, and with it the object; so does a post that finds
  // the loop gone meanwhile.
  Util::Misc::PostToMainThreadLoop(new CKWDeleteTask(self));
}
