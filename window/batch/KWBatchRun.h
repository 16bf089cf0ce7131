// The engine of the batch delete and the batch move: the ids go to the collection manager ten at
// a time, the result events are counted against the ids sent, the failed ones are offered for
// one retry, and the progress window shows each state. The two logics differ only in their
// profile: the manager call, the report, the result event and the texts.
#pragma once

#include <deque>
#include <set>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"
#include "core/async/KWEventDelegates.h"
#include "core/async/KWSafeDelegate.h"
#include "window/batch/IKWCollectionProgressWnd.h"

struct KWBatchProfile {
  bool move;  // MoveToFolder with the target folder, else DeleteItems
  const char16_t* workingText;
  const char16_t* partialText;
  const char16_t* finalText;
  const char16_t* okText;
};

extern const KWBatchProfile kBatchDeleteProfile;
extern const KWBatchProfile kBatchMoveProfile;

inline constexpr size_t kBatchChunkSize = 10;

class CKWBatchRun {
 public:
  explicit CKWBatchRun(const KWBatchProfile& profile);
  ~CKWBatchRun();
  CKWBatchRun(const CKWBatchRun&) = delete;
  CKWBatchRun& operator=(const CKWBatchRun&) = delete;

  // The move's target, named before Start.
  void SetTargetFolder(DWORD folderId);
  // Runs the window modally until it closes; E_FAIL for a missing or empty id array.
  HRESULT Start(IPWFrame* parent, IKWArray* ids, IKWData* title);

  HRESULT OnResult(int flag, IKWData* result);
  HRESULT OnRetry(int code, IKWData* click);
  HRESULT OnCancel(int code, IKWData* click);

 private:
  // Sends chunks until one waits for its results, or the queue is empty or refused; then shows
  // the working state or the end. Calls made while a send is under way leave it to that send.
  void Advance();
  // A refused chunk: its unanswered ids and every queued one failed.
  void FailUnsent();
  HRESULT SendChunk(IKWArray* chunk);
  void Finish();
  void ShowWorking();
  void ShowFailure(const CKWStringW& text, const char16_t* button, bool keepPosition);
  void Close();
  void StopListening();
  CKWStringW FolderName() const;

  const KWBatchProfile& profile_;
  CKWComPtr<CKWSafeDelegate<CKWBatchRun>> retry_;
  CKWComPtr<CKWSafeDelegate<CKWBatchRun>> cancel_;
  CKWComPtr<CKWDelegate27<CKWBatchRun>> events_;
  bool registered_ = false;
  DWORD retries_ = 0;
  DWORD done_ = 0;
  DWORD total_ = 0;
  CKWComPtr<IKWData> title_;
  std::deque<DWORD> pending_;
  // The ids of the chunk on its way whose results have not come back.
  std::multiset<DWORD> inFlight_;
  std::vector<DWORD> failed_;
  DWORD folderId_ = 0;
  CKWStringW folderName_;
  bool sending_ = false;
  bool closed_ = false;
  CKWComPtr<IKWCollectionProgressWnd> window_;
};
