/*
 * Drives a batch delete or move from the first chunk to the closing of the progress window. Start
 * queues the ids and calls Advance, which sends chunks; OnResult takes answered ids out of
 * inFlight_ and calls Advance again once the chunk is complete. With nothing left, Finish closes
 * the window or shows the failure, and OnRetry queues the failed ids again. The constructor
 * registers for the result events and Start unregisters at its end, so one object serves one run.
 */
#include "window/batch/KWBatchRun.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"
#include "public/ITrovaryMgr.h"

const KWBatchProfile kBatchDeleteProfile = {false, u"Trovary_BatchDeleting", u"Trovary_BatchDeletePartialSuc",
                                            u"Trovary_BatchDeleteFail", u"Trovary_Ok"};
const KWBatchProfile kBatchMoveProfile = {true, u"Trovary_Folder_BatchMoveing", u"Trovary_Folder_BatchMovePartialSuc",
                                          u"Trovary_Folder_BatchMoveFail", u"TrOvary_Ok"};

namespace {

constexpr size_t kDeleteSlot = 14;  // OnDelCollectionResultEvent
constexpr size_t kMoveSlot = 25;    // OnMoveToFolder
constexpr char16_t kFailureIcon[] = u"systheme:MessageBox\\sysmessagebox_inforFile.png";

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

}  // namespace

// The profile is kept by reference and must outlive the run, as the two constants above do. Only
// the slot of its own operation is connected, so a delete run does not take move results.
CKWBatchRun::CKWBatchRun(const KWBatchProfile& profile) : profile_(profile) {
  CreateSafeDelegate(retry_, this);
  ConnectSafeHandler(retry_, &CKWBatchRun::OnRetry);
  CreateSafeDelegate(cancel_, this);
  ConnectSafeHandler(cancel_, &CKWBatchRun::OnCancel);
  CreateDelegate27(events_, this);
  if (profile_.move)
    ConnectHandlerSlot<kMoveSlot>(events_, &CKWBatchRun::OnResult);
  else
    ConnectHandlerSlot<kDeleteSlot>(events_, &CKWBatchRun::OnResult);
  if (events_)
    registered_ = CoreRegisterExtension(KW_IID(ITrovaryEvents), GUID_NULL, 0, static_cast<ITrovaryEvents*>(events_.get()));
}

CKWBatchRun::~CKWBatchRun() {
  StopListening();
  DisconnectSafeHandler(retry_);
  DisconnectSafeHandler(cancel_);
  ReleaseSafeDelegate(retry_);
  ReleaseSafeDelegate(cancel_);
  ReleaseDelegate(events_);
  if (window_) window_->Destroy();
}

void CKWBatchRun::SetTargetFolder(DWORD folderId) { folderId_ = folderId; }

HRESULT CKWBatchRun::Start(IPWFrame* parent, IKWArray* ids, IKWData* title) {
  const size_t count = ids ? ids->GetCount() : 0;
  if (count == 0) return E_FAIL;
  if (!CreateInnerObject(&window_) || !window_) return E_FAIL;
  window_->OnCreate(nullptr, nullptr);
  window_->SetProgressRange(0, static_cast<DWORD>(count));
  // The window finds a handler by the caption shown, so these must be the same loaded texts that
  // ShowFailure and ShowWorking put on the button.
  window_->SetButtonHandler(Text(u"Trovary_Retry").c_str(), retry_.get());
  window_->SetButtonHandler(Text(u"Trovary_Cancel").c_str(), cancel_.get());
  if (title) window_->SetTitle(title->GetString("strTitle").c_str());
  if (profile_.move) folderName_ = FolderName();

  done_ = 0;
  total_ = static_cast<DWORD>(count);
  title_ = title;
  for (size_t i = 0; i < count; ++i) pending_.push_back(ids->GetDWord(i));

  // Chunks go out before the modal loop starts. If all results come back inside the calls and none
  // failed, Finish has already set closed_ and RunModal is skipped.
  Advance();
  if (!closed_) {
    DWORD owner = 0;
    if (parent) parent->GetHWND(&owner);
    window_->RunModal(owner, 0);
  }
  // The window has closed: a chunk still on its way is not looked at, and none follows it.
  StopListening();
  pending_.clear();
  inFlight_.clear();
  return S_OK;
}

void CKWBatchRun::Advance() {
  if (sending_ || closed_) return;
  // With 23 ids the chunks hold 10, 10 and 3. A chunk fully answered inside SendChunk leaves
  // inFlight_ empty and the next one follows; otherwise the loop ends and OnResult resumes it.
  while (inFlight_.empty()) {
    if (pending_.empty()) {
      Finish();
      return;
    }
    CKWComPtr<IKWArray> chunk;
    Util::Data::CreateKWArray(&chunk);
    if (!chunk) return;
    while (!pending_.empty() && chunk->GetCount() < kBatchChunkSize) {
      chunk->AddDWord(pending_.front());
      inFlight_.insert(pending_.front());
      pending_.pop_front();
    }
    // Results may come back inside the call; they are counted, and this loop goes on.
    sending_ = true;
    const HRESULT hr = SendChunk(chunk);
    sending_ = false;
    // After a cancel during the send, neither the failure nor the working state may be shown.
    if (closed_) return;
    if (FAILED(hr)) {
      FailUnsent();
      Finish();
      return;
    }
  }
  ShowWorking();
}

// If the second chunk of 23 ids is refused unanswered, its 10 ids and the 3 queued ones fail, and
// done_ goes from 10 to 23. Ids answered before the refusal have left inFlight_ and are not
// counted twice.
void CKWBatchRun::FailUnsent() {
  for (DWORD id : inFlight_) failed_.push_back(id);
  for (DWORD id : pending_) failed_.push_back(id);
  done_ += static_cast<DWORD>(inFlight_.size() + pending_.size());
  inFlight_.clear();
  pending_.clear();
}

HRESULT CKWBatchRun::SendChunk(IKWArray* chunk) {
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return E_FAIL;
  const BOOL many = chunk->GetCount() > 1 ? TRUE : FALSE;
  if (profile_.move) {
    CKWDataReport::GetInstance()->ReportMoveItems(many);
    return mgr->MoveToFolder(chunk, folderId_);
  }
  CKWDataReport::GetInstance()->ReportDeleteItems(many);
  return mgr->DeleteItems(chunk);
}

HRESULT CKWBatchRun::OnResult(int, IKWData* result) {
  CKWComPtr<IKWArray> results;
  if (!result || FAILED(result->GetArray("arrResult", &results)) || !results) return S_OK;
  bool counted = false;
  for (size_t i = 0; i < results->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(results->GetData(i, &entry)) || !entry) continue;
    const DWORD id = entry->GetDWord("dwID");
    // Results of ids this batch did not send (another batch, a single delete) are not ours.
    auto it = inFlight_.find(id);
    if (it == inFlight_.end()) continue;
    // Erasing by iterator removes one occurrence; erasing by id would drop both copies of an id
    // sent twice, and its second result would go uncounted.
    inFlight_.erase(it);
    counted = true;
    ++done_;
    if (entry->GetDWord("dwResult") != 0) failed_.push_back(id);
  }
  // Without the counted test, a foreign result arriving while the failure is shown, when inFlight_
  // is empty, would run Finish again.
  if (counted && inFlight_.empty()) Advance();
  return S_OK;
}

HRESULT CKWBatchRun::OnRetry(int, IKWData* click) {
  const DWORD again = static_cast<DWORD>(failed_.size());
  for (DWORD id : failed_) pending_.push_back(id);
  failed_.clear();
  ++retries_;
  // Falls back to the ids that succeeded: 23 in total with 4 failed gives 19. The comparison keeps
  // the unsigned subtraction from wrapping.
  done_ = total_ > again ? total_ - again : 0;
  Advance();
  if (click) click->SetBool("bClose", false);
  return S_OK;
}

HRESULT CKWBatchRun::OnCancel(int, IKWData* click) {
  Close();
  if (click) click->SetBool("bClose", false);
  return S_OK;
}

void CKWBatchRun::Finish() {
  if (failed_.empty()) {
    Close();
    return;
  }
  CFmtString fmt;
  // Retry is offered only while retries_ is 0. After that the okText button appears, for which
  // Start registers no handler, so a click simply closes the window.
  if (retries_ == 0) {
    fmt.PropertyDWord(u"FAILNUM", static_cast<DWORD>(failed_.size()));
    ShowFailure(fmt.DoFormat(Text(profile_.partialText).c_str()), u"Trovary_Retry", false);
  } else {
    ShowFailure(Text(profile_.finalText), profile_.okText, true);
  }
}

void CKWBatchRun::ShowWorking() {
  if (!window_) return;
  CFmtString fmt;
  fmt.PropertyDWord(u"CUR", done_);
  fmt.PropertyDWord(u"TOTAL", total_);
  if (profile_.move) fmt.PropertyString(u"FOLDER", folderName_.c_str());
  window_->SetProgressPos(done_);
  window_->SetTipIcon(u"");
  window_->SetTipText(fmt.DoFormat(Text(profile_.workingText).c_str()).c_str());
  window_->SetButtonText(Text(u"Trovary_Cancel").c_str());
}

void CKWBatchRun::ShowFailure(const CKWStringW& text, const char16_t* button, bool keepPosition) {
  if (!window_) return;
  if (!keepPosition) window_->SetProgressPos(done_);
  window_->SetTipIcon(kFailureIcon);
  window_->SetTipText(text.c_str());
  window_->SetButtonText(Text(button).c_str());
}

void CKWBatchRun::Close() {
  closed_ = true;
  if (window_) window_->Close(kPWAnswerOk);
}

void CKWBatchRun::StopListening() {
  if (registered_ && events_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(events_.get()));
  registered_ = false;
  DisconnectHandlers27(events_);
}

// Gives an empty name when the folder's info cannot be had.
CKWStringW CKWBatchRun::FolderName() const {
  if (folderId_ == TROVARY::FOLDERID_ALL) return Text(u"Trovary_Folder_All");
  if (folderId_ == TROVARY::FOLDERID_UNFOLDED) return Text(u"Trovary_Folder_Default");
  CKWComPtr<ITrovaryMgr> mgr;
  CKWComPtr<IKWData> info;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->GetFolderInfo(folderId_, &info);
  return info ? info->GetString("strName") : CKWStringW();
}
