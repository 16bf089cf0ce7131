/*
 * Builds a whole client in process for a test and takes it down again in a fixed order. StandUp
 * records the object count, resets process-wide state, then creates the core, its services and the
 * two loops that the test pumps by hand. Because clock, string table, log sink, core and loops are
 * global, only one such client can be up at a time. TearDown undoes all of it and compares the
 * object counts last.
 */
#include "testing/client/KWClientFixture.h"

#include <stdlib.h>

#include <filesystem>

#include "client/basalt/KWClock.h"
#include "client/com/KWEnvironment.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/basalt/KWStringTable.h"
#include "client/basalt/KWTimer.h"
#include "client/granite/KWContact.h"
#include "client/granite/KWFaceService.h"
#include "client/services/IKWConfigService.h"
#include "client/services/IKWLoginKeyService.h"
#include "client/services/IKWMsgSchemaService.h"
#include "client/services/IKWOpReportService.h"

namespace {

// An unset or empty TMPDIR falls back to /tmp. Gives an empty string when the folder cannot be
// made.
std::string MakeTempFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/trovary-test.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated buffer.
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return std::string();
  return std::string(buf.data());
}

}  // namespace

KWTestClient::KWTestClient() {
  dataFolder_ = MakeTempFolder();
  EXPECT_FALSE(dataFolder_.empty()) << "no temp folder";
  StandUp();
}

KWTestClient::KWTestClient(const std::string& existingDataFolder) : dataFolder_(existingDataFolder), ownsFolder_(false) {
  StandUp();
}

void KWTestClient::StandUp() {
  // Taken before the core and services exist, so that everything created from here on must be gone
  // again at tear-down.
  watched_.push_back({"client objects", &KWClientObjects(), KWClientObjects().live.load()});
  KWClientEnv::SetDataFolder(dataFolder_);
  // Aliases and the free-space hook are process-wide: a test starts with none mounted.
  FS::RemoveAllFileSystems();
  Util::FS::SetDiskFreeSpaceHook(nullptr);
  Util::Contact::SetSelfUin(kSelfUin);

  KWClock::UseVirtualClock(kStartWallMs);
  KWClock::SetTimeZoneOffsetMinutes(0);
  KWClock::SetServerOffsetMs(0);

  KWStringTable::Clear();
  // The sink holds a raw pointer to this client, so TearDown must remove it before the client
  // dies.
  KWLogSink::SetSink([this](const KWLogLine& line) {
    std::lock_guard<std::mutex> lock(logMutex_);
    logLines_.push_back(line);
  });

  EXPECT_EQ(S_OK, KWCreatePlatformCore(&core_));
  Util::Core::SetPlatformCore(core_);
  RegisterClientServices();
  Util::Misc::SetAsyncMsgLoops(&mainLoop_, &logicLoop_);
}

void KWTestClient::RegisterClientServices() {
  CKWComPtr<IKWConfigService> config;
  EXPECT_EQ(S_OK, KWCreateConfigService(&config));
  core_->RegisterService(SID_KWConfigService, config);
  CKWComPtr<IKWFaceShortcutService> shortcuts;
  EXPECT_EQ(S_OK, KWCreateFaceShortcutService(&shortcuts));
  core_->RegisterService(SID_KWFaceShortcutService, shortcuts);
  CKWComPtr<IKWFaceManagerService> faces;
  EXPECT_EQ(S_OK, KWCreateFaceManagerService(&faces));
  core_->RegisterService(SID_KWFaceManagerService, faces);
  CKWComPtr<IKWOpReportService> opReports;
  EXPECT_EQ(S_OK, KWCreateOpReportService(&opReports));
  core_->RegisterService(SID_KWOpReportService, opReports);
  CKWComPtr<IKWLoginKeyService> loginKeys;
  EXPECT_EQ(S_OK, KWCreateLoginKeyService(&loginKeys));
  core_->RegisterService(SID_KWLoginKeyService, loginKeys);
  CKWComPtr<IKWMsgSchemaService> schema;
  EXPECT_EQ(S_OK, KWCreateMsgSchemaService(&schema));
  core_->RegisterService(SID_KWMsgSchemaService, schema);
}

KWTestClient::~KWTestClient() { TearDown(); }

std::string KWTestClient::PathIn(const std::string& relative) const { return dataFolder_ + "/" + relative; }

// A task in one loop may post to the other, so passes repeat until one runs nothing and both
// queues are empty. With passes that run 3, 1 and 0 tasks the result is 4.
size_t KWTestClient::RunLoopsUntilIdle() {
  size_t total = 0;
  for (;;) {
    size_t n = logicLoop_.RunUntilIdle() + mainLoop_.RunUntilIdle();
    total += n;
    if (n == 0 && logicLoop_.PendingCount() == 0 && mainLoop_.PendingCount() == 0) return total;
  }
}

void KWTestClient::Advance(uint64_t ms) {
  KWClock::Advance(ms);
  RunLoopsUntilIdle();
}

std::vector<KWLogLine> KWTestClient::LogLines() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return logLines_;
}

bool KWTestClient::HasLogLine(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(logMutex_);
  for (const KWLogLine& l : logLines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

void KWTestClient::ClearLog() {
  std::lock_guard<std::mutex> lock(logMutex_);
  logLines_.clear();
}

void KWTestClient::SetText(const char16_t* key, const char16_t* text) { KWStringTable::Set(key, text); }

// The count at this moment is the baseline: with 3 objects alive now, tear-down expects exactly 3.
// Call it before creating the objects to be checked.
void KWTestClient::WatchCounter(const char* name, KWObjectCounter& counter) {
  watched_.push_back({name, &counter, counter.live.load()});
}

void KWTestClient::TearDown() {
  if (down_) return;
  // Set before the work, so the destructor's call after an explicit tear-down returns at once.
  down_ = true;

  // What the module left for the loops runs first, then the singletons go, as at shutdown.
  RunLoopsUntilIdle();
  // The dead queue may post new tasks, hence the second pumping; this has to happen while the core
  // and the loops are still in place.
  Util::Misc::RunDeadQueue();
  RunLoopsUntilIdle();
  KWTimer::EraseAll();

  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  logicLoop_.Shutdown();
  mainLoop_.Shutdown();

  Util::Core::SetPlatformCore(nullptr);
  core_.Release();

  // Removed only after the core is released, so lines logged during the shutdown are still
  // captured.
  KWLogSink::SetSink(nullptr);
  KWStringTable::Clear();
  KWClock::UseRealClock();
  Util::Contact::SetSelfUin(0);
  Util::Contact::Directory::Clear();
  Util::Group::Directory::Clear();
  KWClientEnv::SetDataFolder(std::string());
  FS::RemoveAllFileSystems();
  Util::FS::SetDiskFreeSpaceHook(nullptr);

  // Runs after the client's own references are dropped. A counted object that the test itself
  // still holds here is reported as a leak.
  for (const Watched& w : watched_)
    EXPECT_EQ(w.baseline, w.counter->live.load()) << w.name << " leaked";

  // Setting TROVARY_KEEP_TEMP to any value, even an empty one, keeps the folder for inspection.
  // The error_code overload reports a failed removal without throwing, which matters when the
  // destructor runs this.
  if (ownsFolder_ && !dataFolder_.empty() && !getenv("TROVARY_KEEP_TEMP")) {
    std::error_code ec;
    std::filesystem::remove_all(dataFolder_, ec);
  }
}
