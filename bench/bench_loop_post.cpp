// How fast a task posted to a thread loop that waits for work gets run: each poster posts a
// task and waits (spinning) until the loop has run it, so every post wakes the loop's thread,
// as the local service's requests wake the UI loop. Beside it the bare form of the same queue
// (a mutex, a condition variable and a deque, woken under the lock), at 1, 4 and 16 posters.
//
//   bench_loop_post --benchmark_repetitions=5
//
// Ratio of interest: items_per_second of BM_ThreadLoop/x / BM_BareQueue/x.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "client/relay/Relay.h"

namespace {

constexpr int kPostsPerPoster = 2000;

class CountTask final : public Relay::Task {
 public:
  explicit CountTask(std::atomic<int>& ran) : ran_(ran) {}
  void Run() override { ran_.fetch_add(1, std::memory_order_release); }

 private:
  std::atomic<int>& ran_;
};

// The baseline: one thread taking tasks from a deque, woken while the poster holds the lock.
class BareQueue {
 public:
  BareQueue() : thread_([this] { Run(); }) {}
  ~BareQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      wake_.notify_one();
    }
    thread_.join();
  }
  void Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
        if (quit_) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  std::thread thread_;
};

// Every poster posts and waits for its task, kPostsPerPoster times.
void RunPosters(benchmark::State& state, const std::function<void(std::atomic<int>&)>& post) {
  const int posters = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int i = 0; i < posters; ++i)
      threads.emplace_back([&] {
        std::atomic<int> ran{0};
        for (int k = 1; k <= kPostsPerPoster; ++k) {
          post(ran);
          while (ran.load(std::memory_order_acquire) != k) std::this_thread::yield();
        }
      });
    for (std::thread& t : threads) t.join();
  }
  state.SetItemsProcessed(state.iterations() * posters * kPostsPerPoster);
}

void BM_BareQueue(benchmark::State& state) {
  BareQueue queue;
  RunPosters(state, [&](std::atomic<int>& ran) { queue.Post([&ran] { ran.fetch_add(1, std::memory_order_release); }); });
}

void BM_ThreadLoop(benchmark::State& state) {
  Relay::ThreadMessageLoop loop;
  loop.Start();
  RunPosters(state, [&](std::atomic<int>& ran) { loop.PostTask(new CountTask(ran)); });
  loop.Stop();
}

// Each cell's baseline right before it, so both see the same machine.
void Cells() {
  for (int64_t posters : {1, 4, 16}) {
    benchmark::RegisterBenchmark("BM_BareQueue", BM_BareQueue)->Arg(posters)->ArgName("posters")->UseRealTime();
    benchmark::RegisterBenchmark("BM_ThreadLoop", BM_ThreadLoop)->Arg(posters)->ArgName("posters")->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Cells();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
