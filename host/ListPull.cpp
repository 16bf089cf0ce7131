/*
 * Runs one job at a time with the calling thread as UI loop, prints how it went and returns the
 * outcome. Each job hands RunOnUiThread a first task; jobs whose end shows in the store add a test
 * that is asked as tasks run, while a pull or a download passes no test and has a listener quit
 * the loop. The collecting functions fill an item's data and go through CollectChatItem to
 * CollectAndWait, which finds the item by its new local id and then follows its status. Listeners
 * are registered inside the first task and unregistered once the loop has ended. Between calls
 * nothing is kept here: what lasts is in the store and in the given folder.
 */
#include "host/ListPull.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileUtil.h"
#include "client/basalt/KWTimer.h"
#include "client/granite/KWContact.h"
#include "client/relay/Relay.h"
#include "public/ITrovaryFileEvents.h"
#include "testing/demo/DemoChatFile.h"
#include "host/HostEvents.h"

namespace {

// How long the host waits for a pull before it gives up.

class CFunctionTask final : public Relay::Task {
 public:
  explicit CFunctionTask(std::function<void()> work) : work_(std::move(work)) {}
  void Run() override { work_(); }

 private:
  std::function<void()> work_;
};

// Hears the end of the pull and ends the wait of the main loop.
class CPullListener final : public CHostTrovaryEvents {
 public:
  explicit CPullListener(Relay::ThreadMessageLoop& loop) : loop_(loop) {}

  int result = 0;  // 1 success, 2 failure, 0 not ended
  bool noMore = false;
  size_t listed = 0;

  HRESULT OnUpdateListEvent(int eUpdate, IKWData* pData) override {
    result = eUpdate;
    noMore = pData && pData->GetBool("bNoMore");
    CKWComPtr<IKWArray> lids;
    // Without an `arrLids` array the count stays 0, so an update that lists nothing is reported as
    // 0 items.
    if (pData && SUCCEEDED(pData->GetArray("arrLids", &lids)) && lids) listed = lids->GetCount();
    // Quit comes last: PullServerList reads the three results as soon as the loop has returned.
    loop_.Quit();
    return S_OK;
  }
  HRESULT OnSyncServerDataEvent(IKWData* pParam) override {
    printf("sync started (%s)\n", pParam && pParam->GetDWord("bAsc") ? "newer items" : "older items");
    return S_OK;
  }

 private:
  Relay::ThreadMessageLoop& loop_;
};

// The wait's bound (timer 1) and, when asked for, a look at its end every so often (timer 2) for
// an end that no task of the loop brings (a signal).
class CWaitTimers final : public CHostObject<IKWTimerCallback> {
 public:
  CWaitTimers(Relay::ThreadMessageLoop& loop, const std::function<bool()>& done) : loop_(loop), done_(done) {}
  bool timedOut = false;
  // Both timers share this callback and are told apart by id. Only timer 1 sets `timedOut`, which
  // is how RunOnUiThread later knows a spent bound from any other end.
  HRESULT OnTimer(DWORD id) override {
    if (id == 1) {
      timedOut = true;
      loop_.Quit();
    } else if (done_ && done_()) {
      loop_.Quit();
    }
    return S_OK;
  }
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }

 private:
  Relay::ThreadMessageLoop& loop_;
  // Refers to the function kept inside CCheckedLoop, so that loop has to outlive this object;
  // RunOnUiThread declares the loop first and therefore destroys it last.
  const std::function<bool()>& done_;
};

// The UI loop as the module sees it: every task posted to it (the module's replies, timers and
// posted work, each a notice that something may have changed) is followed by a look at the
// wait's end, so the wait ends with the task that brings it.
class CCheckedLoop final : public Relay::MessageLoop {
 public:
  CCheckedLoop(Relay::ThreadMessageLoop& loop, std::function<bool()> done) : loop_(loop), done_(std::move(done)) {}
  // The wrapper takes the task over and goes into the real loop in its place. A task posted
  // straight to `loop_` would run as well, but without the look at the wait's end.
  bool PostTask(Relay::Task* task) override { return loop_.PostTask(new CCheckedTask(*this, task)); }
  bool IsCurrentThread() const override { return loop_.IsCurrentThread(); }
  const std::function<bool()>& Done() const { return done_; }

 private:
  class CCheckedTask final : public Relay::Task {
   public:
    CCheckedTask(CCheckedLoop& owner, Relay::Task* task) : owner_(owner), task_(task) {}
    // The wrapped task goes with its wrapper whether or not it ever ran.
    ~CCheckedTask() override { delete task_; }
    void Run() override {
      task_->Run();
      // An empty `done_` is skipped: such a wait is ended by a listener or by the bound.
      if (owner_.done_ && owner_.done_()) owner_.loop_.Quit();
    }
    void Clear() override { task_->Clear(); }

   private:
    CCheckedLoop& owner_;
    Relay::Task* task_;
  };

  Relay::ThreadMessageLoop& loop_;
  std::function<bool()> done_;
};

}  // namespace

bool RunOnUiThread(const std::function<void(Relay::ThreadMessageLoop&)>& start, std::function<bool()> done,
                   DWORD boundMs, DWORD pollMs) {
  // The loops come before everything that holds a reference to them, so they are destroyed after
  // the wrapper and the timers.
  Relay::ThreadMessageLoop mainLoop;
  Relay::ThreadMessageLoop logicLoop;
  CCheckedLoop checked(mainLoop, std::move(done));
  logicLoop.Start();
  // The module gets the wrapper, not `mainLoop`, as its UI loop; otherwise its replies would run
  // without `done` being asked after them.
  Util::Misc::SetAsyncMsgLoops(&checked, &logicLoop);
  // The pointer keeps the callback alive past the loop, since `timedOut` is read in the return
  // statement.
  CKWComPtr<CWaitTimers> timers(new CWaitTimers(mainLoop, checked.Done()));
  if (boundMs) KWTimer::SetTimeout(boundMs, timers, 1);
  if (pollMs) KWTimer::SetInterval(pollMs, timers, 2);
  // The first task also goes through the wrapper, so `done` is asked right after `start`; a job
  // that is already finished by then ends at once instead of waiting for another task. Capturing
  // by reference works because this function stays in the loop below while the task runs.
  checked.PostTask(new CFunctionTask([&start, &mainLoop] { start(mainLoop); }));
  mainLoop.RunOnCurrentThread();
  // Both ids are erased whether or not they were set and whichever way the loop ended, so that no
  // tick reaches a loop that is about to go.
  KWTimer::EraseTimerCallback(timers, 1);
  KWTimer::EraseTimerCallback(timers, 2);
  // What the module still posts goes with the loops.
  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  // The module has been cut off from both loops before they stop, so it no longer has them as the
  // place to post to.
  logicLoop.Stop();
  mainLoop.Stop();
  return !timers->timedOut;
}

bool PullServerList(IKWCore* core, ITrovaryMgr* manager) {
  // Filled by the first task, because the listener needs the loop and that exists only inside
  // RunOnUiThread. It is still null if that task never ran, hence the tests below.
  CKWComPtr<CPullListener> listener;
  CKWComPtr<ITrovaryMgr> mgr(manager);
  const bool ended = RunOnUiThread(
      [&](Relay::ThreadMessageLoop& loop) {
        listener = new CPullListener(loop);
        core->RegisterExtension(KW_IID(ITrovaryEvents), GUID_NULL, 0, static_cast<ITrovaryEvents*>(listener.get()));
        // Newer items; a store that has seen none takes the newest page instead.
        mgr->SyncServerData(1, 0xFFFFFFFFu, MakeSyncQuery(0xFFFFFFFFu, 0), CKWStringW());
      },
      nullptr);
  // The listener refers to a loop that ended with RunOnUiThread, so it is taken back before
  // anything else is done.
  if (listener)
    core->UnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(listener.get()));
  // A spent bound is reported apart from a failure the module announced: 60000 / 1000 prints as 60
  // s.
  if (!ended || !listener) {
    printf("list pull: no end within %u s\n", kUiWorkBoundMs / 1000);
    return false;
  }
  if (listener->result == 1)
    printf("list pull: done, %zu new or changed items%s\n", listener->listed,
           listener->noMore ? ", the server has no more" : "");
  else
    printf("list pull: failed\n");
  return listener->result == 1;
}

namespace {

// Gives 0 for a null item, for one without a Status and for a status of 0 alike; CollectAndWait
// takes 0 as "nothing known yet" and goes on waiting.
DWORD StatusOf(IKWData* item) {
  CKWComPtr<IKWData> status;
  return item && SUCCEEDED(item->GetData("Status", &status)) && status ? status->GetDWord("dwStatus") : 0;
}

// The items the store adds from a point on, found without listing the store each time: local
// ids only grow, so the ids past the last one seen are looked up, a few ahead, since an item
// added and deleted meanwhile leaves its id unused.
class CNewItems {
 public:
  // `after` is the highest id already known, so the search begins one past it; 0, for an empty
  // store, begins at id 1.
  CNewItems(ITrovaryMgr* manager, DWORD after) : mgr_(manager), next_(after + 1) {}
  // Hands each item added since the last call to `seen`, oldest first.
  void ForEachNew(const std::function<void(IKWData*)>& seen) {
    // With `next_` at 11, id 11 unused and id 12 present, the loop misses at `ahead` 0 and hits at
    // 1. `next_` becomes 13 and the window starts again from there, so several new items are
    // handed over in one call. The loop ends after 16 misses in a row and leaves `next_` where it
    // was, so the same ids are tried again on the next call.
    for (DWORD ahead = 0; ahead < kIdsAhead; ++ahead) {
      CKWComPtr<IKWData> item;
      if (FAILED(mgr_->GetItem(next_ + ahead, &item)) || !item) continue;
      // Moved on before `seen` is called, so an item is handed over once.
      next_ += ahead + 1;
      // The largest DWORD wraps to 0 with the loop's `++ahead`, which restarts the window at the
      // new `next_`.
      ahead = static_cast<DWORD>(-1);
      seen(item);
    }
  }

 private:
  static constexpr DWORD kIdsAhead = 16;
  CKWComPtr<ITrovaryMgr> mgr_;
  DWORD next_;
};

// Takes the maximum over the whole list, so the order in which the store returns its items does
// not matter. An empty store and a failed listing both give 0.
DWORD HighestLocalId(ITrovaryMgr* manager) {
  CKWComPtr<IKWArray> items;
  DWORD highest = 0;
  if (FAILED(manager->GetAllItems(&items)) || !items) return 0;
  for (size_t i = 0, n = items->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(items->GetData(i, &item)) && item) highest = std::max(highest, item->GetDWord("dwId"));
  }
  return highest;
}

// The store's own guide note: the one note that was never sent.
bool IsGuideNote(IKWData* item) { return item->GetDWord("dwItemType") == 5 && item->GetString("uuidId").IsEmpty(); }

CKWComPtr<IKWData> GuideNote(ITrovaryMgr* manager) {
  CKWComPtr<IKWArray> items;
  if (FAILED(manager->GetAllItems(&items)) || !items) return nullptr;
  for (size_t i = 0, n = items->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> item;
    if (SUCCEEDED(items->GetData(i, &item)) && item && IsGuideNote(item)) return item;
  }
  return nullptr;
}

// What a chat hands over with an item: its author and chat, and the item's Content.
CKWComPtr<IKWData> ChatData(IKWData** content) {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetInt("nChatType", 1);
  data->SetDWord("dwAuthorUin", 10001);
  // `content` is the part of `data` that later goes to the store with it: callers fill it after
  // this returns and then pass on `data` alone.
  data->GetOrCreateData("Content", content);
  return data;
}

// A voice clip of `seconds` in the AMR-NB form the client records: the header, then 20 ms frames
// of mode 7 (1 + 31 bytes each), silent.
bool WriteAmrClip(const std::string& path, unsigned seconds) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string clip = "#!AMR\n";
  std::string frame(32, '\0');
  frame[0] = 0x3C;
  // At 20 ms a frame a second takes 50 frames: 7 s are 350 frames of 32 bytes, 11200 bytes, and
  // 11206 with the 6 bytes of the header.
  for (unsigned i = 0; i < seconds * 50; ++i) clip += frame;
  const bool ok = fwrite(clip.data(), 1, clip.size(), f) == clip.size();
  // fclose stands first so that the file is closed even after a short write; its own result counts
  // too, because buffered bytes may only fail to reach the disk there.
  return fclose(f) == 0 && ok;
}

}  // namespace

bool StoreFileMissing() {
  // The user folder is joined without a separator, so it has to end in one itself. A stat that
  // fails for whatever reason counts as a missing file.
  const std::string store =
      Util::Sys::GetGlobalDataUsersDir().ToUtf8() + std::to_string(Util::Contact::GetSelfUin()) + "/Trovary/ty3.db";
  struct stat st;
  return stat(store.c_str(), &st) != 0;
}

bool WaitForGuideNote(ITrovaryMgr* manager) {
  CKWComPtr<ITrovaryMgr> mgr(manager);
  CKWComPtr<IKWData> guide;
  std::unique_ptr<CNewItems> added;
  // The store is listed once; then only the items it adds are looked at, as its tasks run.
  RunOnUiThread(
      [&](Relay::ThreadMessageLoop&) {
        // Listing comes first because the note may already be in. If it is, `added` stays null and
        // the test after this task ends the wait at once.
        guide = GuideNote(mgr);
        if (!guide) added = std::make_unique<CNewItems>(mgr, HighestLocalId(mgr));
      },
      [&] {
        // Once the note is found the search stops, so `guide` keeps the item that ended the wait.
        if (!guide && added)
          added->ForEachNew([&](IKWData* item) {
            if (IsGuideNote(item)) guide = item;
          });
        return guide != nullptr;
      });
  // The result of RunOnUiThread is not needed: `guide` is null exactly when no note was found.
  if (!guide) {
    printf("new store: its guide note did not come\n");
    return false;
  }
  printf("new store: its guide note is in (local id %u, never sent)\n", guide->GetDWord("dwId"));
  return true;
}

bool CollectChatItem(ITrovaryMgr* manager, DWORD type, IKWData* data, const std::string& what, DWORD* lid) {
  CKWComPtr<ITrovaryMgr> mgr(manager);
  return CollectAndWait(
      manager, type,
      [&] {
        // The outcome is not taken from this call but read from the store by CollectAndWait, so
        // the item always counts as handed over here.
        mgr->CollectItem(type, data, nullptr);
        return true;
      },
      what, lid);
}

bool CollectAndWait(ITrovaryMgr* manager, DWORD type, const std::function<bool()>& collect, const std::string& what,
                    DWORD* lid) {
  CKWComPtr<ITrovaryMgr> mgr(manager);
  CKWComPtr<IKWData> item;
  DWORD found = 0;
  std::unique_ptr<CNewItems> added;
  bool handed = true;
  // The newest item of the type added since the start.
  auto lookAtNew = [&] {
    if (added)
      added->ForEachNew([&](IKWData* fresh) {
        if (fresh->GetDWord("dwItemType") == type) found = fresh->GetDWord("dwId");
      });
    // Emptied first, so an item that can no longer be read shows as null and not as its earlier
    // state.
    item = nullptr;
    if (found) mgr->GetItem(found, &item);
  };
  const bool ended = RunOnUiThread(
      [&](Relay::ThreadMessageLoop& loop) {
        // The highest id is taken before `collect` runs, in the same task. Taken afterwards it
        // could already include the new item, which would then never be found.
        added = std::make_unique<CNewItems>(mgr, HighestLocalId(mgr));
        handed = collect();
        // Without an item there is nothing to wait for, so the loop ends now and not at the bound.
        if (!handed) loop.Quit();
      },
      [&] {
        // Sending (1) ends on the server (3) or failed (4, 8, 9).
        lookAtNew();
        // Say the highest id was 11 and a link arrives as 12. While its status is 0 or 1 the wait
        // goes on; at 3 it ends and the function returns true with `*lid` 12. Another value, such
        // as 4, ends the wait as well but returns false.
        const DWORD status = StatusOf(item);
        return status != 0 && status != 1;
      });
  // One more look, so that the printed status is the store's present one even when the bound ended
  // the wait.
  lookAtNew();
  if (!handed) {
    printf("collect %s: not handed over\n", what.c_str());
    return false;
  }
  // Tested after `handed`, since a refused hand-over also leaves no item but has a message of its
  // own. The text tells an item that is stored but unanswered from one that is not there.
  if (!ended || !item) {
    printf("collect %s: %s\n", what.c_str(), item ? "no answer from the server in time" : "not stored");
    return false;
  }
  const DWORD status = StatusOf(item);
  printf("collect %s: local id %u, server id %s, status %u%s\n", what.c_str(), item->GetDWord("dwId"),
         item->GetString("uuidId").ToUtf8().c_str(), status, status == 3 ? " (on the server)" : " (not sent)");
  // Written for each item whose wait ended, sent or not; the earlier returns leave the caller's
  // value untouched.
  if (lid) *lid = item->GetDWord("dwId");
  return status == 3;
}

bool CollectLink(ITrovaryMgr* manager, const std::string& url) {
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWData> data = ChatData(&content);
  content->SetString("strUrl", CKWStringW::FromUtf8(url));
  content->SetDWord("bIsOnlyUrl", 1);
  return CollectChatItem(manager, 2, data, "link " + url);
}

bool CollectVoiceClip(ITrovaryMgr* manager, const std::string& folder) {
  constexpr unsigned kSeconds = 7;
  const std::string path = folder + "/demo-clip.amr";
  // The clip has to be complete on disk before the item is collected, because the item carries
  // only its path.
  if (!WriteAmrClip(path, kSeconds)) {
    printf("collect voice clip: cannot write %s\n", path.c_str());
    return false;
  }
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWData> data = ChatData(&content);
  content->SetString("strFilePath", CKWStringW::FromUtf8(path));
  // The stated length comes from the same constant as the written frames, so the two agree.
  content->SetDWord("dwAudioTime", kSeconds);
  content->SetDWord("dwCodec", 0);
  return CollectChatItem(manager, 6, data, "voice clip of 7 s");
}

namespace {

// Hears the end of one item's file download.
class CFileDownloadListener final : public CHostObject<ITrovaryFileEvents> {
 public:
  CFileDownloadListener(Relay::ThreadMessageLoop& loop, DWORD lid) : loop_(loop), lid_(lid) {}
  bool ended = false;
  int result = -1;

  HRESULT OnFileDownLoadEvent(DWORD lid, int state, int result, DWORD, DWORD) override {
    // Events of other items and earlier states of this one are ignored; the wait ends only on
    // completion, whose `result` then says whether it went well.
    if (lid == lid_ && state == eFileDownLoad_Complete) {
      ended = true;
      // The parameter hides the member of the same name, hence `this->`.
      this->result = result;
      loop_.Quit();
    }
    return S_OK;
  }
  HRESULT OnAioFileDownLoadComplete(DWORD, DWORD, DWORD) override { return S_OK; }
  HRESULT OnAioFileDownLoadProgress(DWORD, DWORD, DWORD, DWORD) override { return S_OK; }
  HRESULT OnFileThumbnailsDownload(DWORD, const char16_t*) override { return S_OK; }
  HRESULT OnMainWndClosed(BOOL, BOOL*) override { return S_OK; }
  HRESULT OnItemDel(DWORD) override { return S_OK; }
  HRESULT OnCheckMsgBoxMainWndClosed(DWORD, BOOL*) override { return S_OK; }
  HRESULT OnCallItemSelected(DWORD) override { return S_OK; }
  HRESULT OnBeNeedCancelFileDownLoad(BOOL*) override { return S_OK; }
  HRESULT ShowResultTip(BOOL, const char16_t*, int, int) override { return S_OK; }

 private:
  Relay::ThreadMessageLoop& loop_;
  DWORD lid_;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// Returns an empty string both for an empty file and for one that cannot be opened;
// CollectChatFile only compares the content, so it needs no separate error.
std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) bytes.append(buf, n);
  fclose(f);
  return bytes;
}

}  // namespace

bool CollectChatFile(IKWCore* core, ITrovaryMgr* manager, const std::string& folder) {
  // The host's own copy of the file its chat sent; the server holds the same.
  const std::string bytes = demo::ChatFileBytes();
  const std::string original = folder + "/" + demo::kChatFileName;
  if (!WriteFile(original, bytes)) {
    printf("collect file: cannot write %s\n", original.c_str());
    return false;
  }
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWData> data = ChatData(&content);
  content->SetDWord("dwFromUin", 10001);
  // The key ends in two spaces, and they are part of the string that is looked up.
  content->SetString("bsFid  ", CKWStringW::FromUtf8(demo::kChatFileId));
  content->SetString("strFileName", CKWStringW::FromUtf8(demo::kChatFileName));
  content->SetTime64("size", bytes.size());
  content->SetDWord("fileSrcType", 3);
  content->SetDWord("bid", 1);
  // Filled by the collecting call and used only when that succeeded; it names the item for the
  // download.
  DWORD lid = 0;
  if (!CollectChatItem(manager, 4, data, std::string("file ") + demo::kChatFileName, &lid)) return false;

  // Back to the user's disk, into a folder of its own.
  const std::string downloads = folder + "/downloads";
  const std::string target = downloads + "/" + demo::kChatFileName;
  // The result is not looked at, because a folder left from an earlier run makes mkdir fail and is
  // just as good.
  mkdir(downloads.c_str(), 0755);
  CKWComPtr<IKWData> item;
  CKWComPtr<IKWData> stored;
  if (FAILED(manager->GetItem(lid, &item)) || !item || FAILED(item->GetData("Content", &stored)) || !stored) {
    printf("download file: the item is gone\n");
    return false;
  }
  // The target is set on the stored Content before the download is started in the first task
  // below.
  stored->SetString("strDownloaFilePath", CKWStringW::FromUtf8(target));
  CKWComPtr<CFileDownloadListener> listener;
  CKWComPtr<ITrovaryMgr> mgr(manager);
  const bool ended = RunOnUiThread(
      [&](Relay::ThreadMessageLoop& loop) {
        listener = new CFileDownloadListener(loop, lid);
        core->RegisterExtension(KW_IID(ITrovaryFileEvents), GUID_NULL, 0,
                                static_cast<ITrovaryFileEvents*>(listener.get()));
        mgr->InitDownLoadFile(lid, 0);
      },
      nullptr);
  if (listener)
    core->UnregisterExtension(KW_IID(ITrovaryFileEvents), static_cast<ITrovaryFileEvents*>(listener.get()));
  // The loop may have ended without a completion for this item, so `listener->ended` is asked
  // besides the bound. Only a spent bound prints "no end in time"; the rest is "failed".
  if (!ended || !listener || !listener->ended || listener->result != eResult_Suc) {
    printf("download file: %s\n", ended ? "failed" : "no end in time");
    return false;
  }
  const std::string back = ReadFile(target);
  // Compares every byte with the copy made in memory at the start, not with the file on disk.
  const bool same = back == bytes;
  printf("download file: %s, %zu bytes, %s the collected one\n", target.c_str(), back.size(),
         same ? "equal to" : "DIFFERENT from");
  return same;
}

bool CollectChatNote(ITrovaryMgr* manager, const std::string& folder) {
  // A 1x1 picture, as a chat message would carry one.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
      0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05,
      0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
      0x60, 0x82};
  const std::string picture = folder + "/chat-picture.png";
  // The length is given because the picture contains zero bytes, at which a string made from the
  // bare pointer would stop.
  if (!WriteFile(picture, std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng)))) {
    printf("collect note: cannot write %s\n", picture.c_str());
    return false;
  }
  const CKWStringW text = u"look at this picture";
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWData> data = ChatData(&content);
  data->SetString("strTitle", u"a note from the chat");
  content->SetString("Text", text);
  content->SetDWord("IsHasFace", 0);
  // The chat message's sections: the text, then its picture (the first of PicInfos).
  CKWComPtr<IKWArray> sections;
  content->GetOrCreateArray("RichMedias", &sections);
  CKWComPtr<IKWData> textSection;
  sections->AddNewData(&textSection);
  textSection->SetDWord("RichMediaType", 1);
  CKWComPtr<IKWData> textContent;
  textSection->GetOrCreateData("Content", &textContent);
  textContent->SetString("strContent", text);
  textContent->SetDWord("IsHasFace", 0);
  CKWComPtr<IKWData> pictureSection;
  sections->AddNewData(&pictureSection);
  pictureSection->SetDWord("RichMediaType", 3);
  // For a picture section Content is a number, its index in PicInfos, where the text section has
  // an object. The 0 here belongs to the entry added first below, so a second picture would need
  // 1.
  pictureSection->SetDWord("Content", 0);
  CKWComPtr<IKWArray> pictures;
  content->GetOrCreateArray("PicInfos", &pictures);
  CKWComPtr<IKWData> entry;
  pictures->AddNewData(&entry);
  entry->SetString("PicName", CKWStringW::FromUtf8(picture));
  return CollectChatItem(manager, 5, data, "note of a chat text with a picture");
}

bool CollectPlace(ITrovaryMgr* manager) {
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWData> data = ChatData(&content);
  content->SetString("strPathAbs", u"Harbour Lighthouse");
  content->SetString("strPathDetail", u"1 Quay Road");
  content->SetDouble("ddLatitude", 59.9127);
  content->SetDouble("ddLongitude", 10.7461);
  content->SetDouble("ddAltitude", 0);
  content->SetString("strNote", u"meet here");
  // Type 8 is the place in HostTypeName's table, so PrintStoredItems shows it as "location".
  return CollectChatItem(manager, 8, data, "place \"Harbour Lighthouse\"");
}

void PrintStoredItems(ITrovaryMgr* manager) {
  // Page by page, as the window's list reads the store: newest first.
  std::vector<std::string> rows;
  // Rows are collected before anything is printed, since the heading gives their number.
  CKWComPtr<IKWArray> page;
  HRESULT hr = manager->LoadDataSync(&page, 0xFFFFFFFFu, 0, CKWStringW());
  // Ends on a failed call, a missing page or an empty one, so a failure halfway still prints the
  // rows read so far.
  while (SUCCEEDED(hr) && page && page->GetCount() > 0) {
    for (size_t i = 0, n = page->GetCount(); i < n; ++i) {
      CKWComPtr<IKWData> item;
      if (FAILED(page->GetData(i, &item)) || !item) continue;
      CKWComPtr<IKWData> summary;
      item->GetData("Summary", &summary);
      // The first text that is not empty wins: the item's title, the summary's abstract, the
      // summary's title, and then what the type offers. A voice clip of 7 s without any of these
      // shows as "7 s", a file as its name.
      CKWStringW text = item->GetString("strTitle");
      if (text.IsEmpty() && summary) text = summary->GetString("strAbstract");
      if (text.IsEmpty() && summary) text = summary->GetString("strTitle");
      if (text.IsEmpty() && item->GetDWord("dwItemType") == 0) text = u"(kept whole for a newer client)";
      CKWComPtr<IKWData> content;
      if (text.IsEmpty() && (item->GetDWord("dwItemType") == 6 || item->GetDWord("dwItemType") == 7) &&
          SUCCEEDED(item->GetData("Content", &content)) && content)
        text = CKWStringW::Formatted(u"%u s", content->GetDWord("dwAudioTime"));
      // `content` is still empty here for a file, because the voice test above fails on the type
      // before it reads Content.
      if (text.IsEmpty() && item->GetDWord("dwItemType") == 4 && SUCCEEDED(item->GetData("Content", &content)) &&
          content)
        text = content->GetString("strFileName");
      CKWComPtr<IKWData> status;
      item->GetData("Status", &status);
      char head[160];
      snprintf(head, sizeof(head), "  %6u  %-14s  %-8s  status %u  ", item->GetDWord("dwId"),
               item->GetString("uuidId").ToUtf8().c_str(), HostTypeName(item->GetDWord("dwItemType")),
               status ? status->GetDWord("dwStatus") : 0);
      rows.push_back(head + OneLine(text));
    }
    // The old page is let go before the same pointer receives the next one.
    page.Release();
    hr = manager->LoadMoreSync(&page);
  }
  printf("store: %zu items, newest first (local id, server id, type, status, title or summary)\n", rows.size());
  for (const std::string& row : rows) printf("%s\n", row.c_str());
}
