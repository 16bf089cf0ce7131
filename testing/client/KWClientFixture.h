// Stands the client up for one test: a fresh temp data folder, the user's own number, a
// platform core with the client's services, the virtual clock, manual main and logic loops, an empty string table and a
// capture of log lines. Tear-down pumps the loops, runs the dead queue, drops timers, takes the
// client down again and checks that no counted object was left alive.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "client/basalt/KWCore.h"
#include "client/basalt/KWLog.h"
#include "client/com/KWUnknown.h"
#include "client/relay/Relay.h"

class KWTestClient {
 public:
  // 2026-01-01 00:00:00 UTC, the virtual clock's start.
  static constexpr uint64_t kStartWallMs = 1767225600000ull;
  static constexpr DWORD kSelfUin = 10001;

  KWTestClient();
  // A client on a data folder that already exists (a restart of the host); the folder is left
  // in place at tear-down.
  explicit KWTestClient(const std::string& existingDataFolder);
  ~KWTestClient();
  KWTestClient(const KWTestClient&) = delete;
  KWTestClient& operator=(const KWTestClient&) = delete;

  const std::string& DataFolder() const { return dataFolder_; }
  // A path below the data folder.
  std::string PathIn(const std::string& relative) const;
  IKWCore* Core() const { return core_; }
  Relay::ManualMessageLoop& MainLoop() { return mainLoop_; }
  Relay::ManualMessageLoop& LogicLoop() { return logicLoop_; }

  // Pumps the logic and the main loop until neither has work; the number of tasks run.
  size_t RunLoopsUntilIdle();
  // Moves the virtual clock (firing due timers), then pumps the loops.
  void Advance(uint64_t ms);

  // Log lines captured so far (UTF-8 texts).
  std::vector<KWLogLine> LogLines() const;
  bool HasLogLine(const std::string& fragment) const;
  void ClearLog();

  // Sets a string-table text.
  void SetText(const char16_t* key, const char16_t* text);

  // Also checks this counter for leaks at tear-down (the module's own objects, say).
  void WatchCounter(const char* name, KWObjectCounter& counter);

  // Tears the client down now (the destructor does it otherwise); checks leaks.
  void TearDown();

 private:
  // The services a signed-in client offers: configuration store, face shortcuts, face manager,
  // operation-error reports, login keys, message serialiser.
  void RegisterClientServices();

  struct Watched {
    std::string name;
    KWObjectCounter* counter;
    long baseline;
  };

  std::string dataFolder_;
  CKWComPtr<IKWCore> core_;
  Relay::ManualMessageLoop mainLoop_;
  Relay::ManualMessageLoop logicLoop_;
  mutable std::mutex logMutex_;
  std::vector<KWLogLine> logLines_;
  std::vector<Watched> watched_;
  bool down_ = false;
  bool ownsFolder_ = true;

  void StandUp();
};

// gtest fixture holding one KWTestClient per test.
class KWClientFixture : public ::testing::Test {
 protected:
  void SetUp() override { client_ = std::make_unique<KWTestClient>(); }
  void TearDown() override {
    client_->TearDown();
    client_.reset();
  }
  KWTestClient& client() { return *client_; }

 private:
  std::unique_ptr<KWTestClient> client_;
};
