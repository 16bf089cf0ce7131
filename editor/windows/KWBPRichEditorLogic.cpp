/*
 * Takes a page record in through LoadData and turns the edited page into a new record on commit.
 * LoadData checks the file paths, hands the page to the editor and keeps a clone in record_, from
 * which the commit and the reports read the source fields. MakeCommitData builds the new record,
 * HandDataDone offers a record to the collection manager along with commitAnswer_, and
 * OnCommitAnswer passes a stored note on to the commit service. A refusal travels back through
 * refused_, which HandEditData clears at the start and reads at the end.
 */
#include "editor/windows/KWBPRichEditorLogic.h"

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/KWContact.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "core/text/TempFolders.h"
#include "core/ui/Tips.h"
#include "editor/logics/KWDraftsCommitAccess.h"
#include "editor/workers/WebRichEditorGC.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char16_t kLocalFileUrl[] = u"vela://kwfile/";

}  // namespace

CKWBPRichEditorLogic::CKWBPRichEditorLogic() {
  KWCreateDelegate(editorEvents_, this);
  ConnectHandler(editorEvents_, &CKWBPRichEditorLogic::OnStartEditContent);
  RegisterListener<IKWRichEditorEvents>(editorEvents_);
  CreateSafeDelegate(commitAnswer_, this);
  ConnectSafeHandler(commitAnswer_, &CKWBPRichEditorLogic::OnCommitAnswer);
}

CKWBPRichEditorLogic::~CKWBPRichEditorLogic() {
  // pageFile_ holds nothing but results of TempFileOf, so a path outside the temporary folders
  // does not get here. The pictures are left alone; DiscardReplacePics hands those over.
  if (record_ && !pageFile_.IsEmpty()) FS::DeleteFileW(pageFile_.c_str());
  UnregisterListener<IKWRichEditorEvents>(editorEvents_);
  DisconnectSafeHandler(commitAnswer_);
  ReleaseSafeDelegate(commitAnswer_);
}

CKWStringW CKWBPRichEditorLogic::TempFileOf(const CKWStringW& path) {
  // Resolved first: the check and the page's address must name the same file.
  const CKWStringW plain = path.IsEmpty() ? CKWStringW() : FS::ConvertToPureFile(path.c_str());
  return !plain.IsEmpty() && IsInsideTempFolders(plain) ? plain : CKWStringW();
}

HRESULT CKWBPRichEditorLogic::LoadData(IKWData* item) {
  if (!item) return E_FAIL;
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (!editor) return S_OK;
  const CKWStringW title = item->GetString(ItemKey::strTitle);
  const CKWStringW named = item->GetString(ItemKey::strContentHtmlPath);
  pageFile_ = TempFileOf(named);
  if (pageFile_.IsEmpty() && !named.IsEmpty())
    TROVARY_LOG(kLogProgress, u"CKWBPRichEditorLogic::LoadData!页面文件不在临时目录,不加载[%s]", named.c_str());
  CKWComPtr<IKWArray> pictures;
  item->GetArray(ItemKey::arrayReplacePicList, &pictures);
  // A null array ends the loop at once. A path that TempFileOf turns down is skipped on its own,
  // so one such entry does not cost the others; the rest wait in replacePics_ for
  // DiscardReplacePics.
  for (size_t i = 0; pictures && i < pictures->GetCount(); ++i) {
    const CKWStringW picture = TempFileOf(pictures->GetString(i));
    CKWComPtr<IKWData> entry;
    if (picture.IsEmpty() || FAILED(Util::Data::CreateKWData(&entry)) || !entry) continue;
    entry->SetString("strPath", picture.c_str());
    replacePics_.push_back(entry);
  }
  if (pageFile_.IsEmpty()) {
    editor->LoadHTMLData(title.c_str(), u"", nullptr);
  } else {
    editor->LoadHTMLDataByURL(title.c_str(), (CKWStringW(kLocalFileUrl) + pageFile_).c_str(), nullptr);
  }
  // Cleared first, so that a failed clone does not leave the previous page's record in place.
  record_ = nullptr;
  item->Clone(&record_);
  CKWDataReport::GetInstance()->ReportBPCollectLoad(item->GetInt(ItemKey::nBPCollectType, 0));
  return S_OK;
}

// On success the caller receives the reference through Detach and must release it; on failure
// *record is left untouched. An empty title, text or HTML is not written at all, so its key stays
// absent.
HRESULT CKWBPRichEditorLogic::MakeCommitData(const char16_t* title, const char16_t* text, const char16_t* html,
                                             IKWArray* images, IKWData** record) {
  if (!record) return E_POINTER;
  CKWComPtr<IKWData> data;
  CKWComPtr<IKWData> drafts;
  if (FAILED(Util::Data::CreateKWData(&data)) || !data || FAILED(data->GetOrCreateData(ItemKey::Drafts, &drafts)) ||
      !drafts)
    return E_OUTOFMEMORY;
  data->SetDWord(ItemKey::dwAuthorUin, Util::Contact::GetSelfUin());
  data->SetDWord(ItemKey::dwChatFrameId, 0);
  data->SetInt(ItemKey::nChatType, 1);
  if (record_) {
    data->SetDWord(ItemKey::dwAppId, record_->GetDWord(ItemKey::dwAppId, 0));
    data->SetDWord(ItemKey::dwCategory, record_->GetDWord(ItemKey::dwCategory, 0));
    for (const char* key : {ItemKey::strSubTitle, ItemKey::strPublisher, ItemKey::strOriginalUri})
      data->SetString(key, record_->GetString(key));
  }
  // The title goes both on the record and into Drafts; text and HTML go into Drafts alone.
  if (title && *title) {
    data->SetString(ItemKey::strTitle, title);
    drafts->SetString(ItemKey::strTitle, title);
  }
  if (text && *text) drafts->SetString(ItemKey::strText, text);
  if (html && *html) drafts->SetString(ItemKey::strHtml, html);
  CKWComPtr<IKWArray> all;
  drafts->GetOrCreateArray(ItemKey::allImgList, &all);
  for (size_t i = 0; all && images && i < images->GetCount(); ++i) {
    CKWComPtr<IKWData> image;
    CKWComPtr<IKWData> entry;
    if (FAILED(images->GetData(i, &image)) || !image || FAILED(all->AddNewData(&entry)) || !entry) continue;
    const CKWStringW path = image->GetString("strPath");
    entry->SetString(ItemKey::PicName, path.c_str());
    entry->SetString(ItemKey::PicRealPath, FS::CombineQNC(u"OSRoot:", path.c_str()).c_str());
  }
  *record = data.Detach();
  return S_OK;
}

// Clearing the flag lets the user try again after a refusal. If the manager answers S_FALSE,
// HandDataDone sets refused_, and the result is E_FAIL even when the base reports success.
HRESULT CKWBPRichEditorLogic::HandEditData() {
  refused_ = false;
  const HRESULT hr = CKWRichEditorLogicWrapper::HandEditData();
  // The base commits whatever HandDataDone made of the record; a refused note is no commit.
  return FAILED(hr) ? hr : (refused_ ? E_FAIL : S_OK);
}

HRESULT CKWBPRichEditorLogic::HandDataDone(IKWData* record, const Json::Value&) {
  CKWComPtr<ITrovaryMgr> mgr;
  // S_FALSE: no logic took the note, and no answer will come.
  const HRESULT handled =
      GetTrovaryMgr(&mgr) && mgr ? mgr->OnDraftsHandled(ItemType_RichText, record, commitAnswer_.get()) : E_FAIL;
  // Compared with S_OK and not tested with FAILED, because S_FALSE passes as success there. The
  // test below reads the flag and not this value, since OnCommitAnswer may have set it during the
  // call.
  if (handled != S_OK) refused_ = true;
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (refused_) {
    // The window stays open with its page (and the page file with this logic): the user may try
    // again, and learns why the window did not close.
    TROVARY_LOG(kLogProgress, u"CKWBPRichEditorLogic::HandDataDone!草稿未被收下, 窗口保持打开[hr=%d]", handled);
    DWORD hwnd = 0;
    if (editor) editor->GetHWND(&hwnd);
    const CKWStringW module = GetPlatformModuleName();
    Util::Misc::MessageBoxEx2(hwnd, KWLoadString(u"Trovary_BPCollection_SaveFailed", module.c_str()).c_str(),
                              KWLoadString(u"Trovary_Collection_Tips", module.c_str()).c_str(), kRefusedPromptStyle,
                              nullptr, nullptr);
    return E_FAIL;
  }
  // The note has been taken by now; a missing editor costs the tip and leaves refused_ false.
  if (!editor) return E_FAIL;
  PWRect rc{};
  editor->GetScreenRect(&rc);
  // The tip is placed at the editor's centre on the screen: left 100, right 500, top 40 and bottom
  // 240 give 300, 140.
  Tips::ShowFirstUseTips(static_cast<DWORD>((rc.left + rc.right) / 2), static_cast<DWORD>((rc.top + rc.bottom) / 2));
  return S_OK;
}

// Codes other than dropped and stored are ignored, as is a stored answer without data. The id is
// read from the answer, as MakeCommitData puts none on the record.
HRESULT CKWBPRichEditorLogic::OnCommitAnswer(int code, IKWData* data) {
  if (code == kCallbackDropped) refused_ = true;
  if (code != kCallbackStored || !data) return S_OK;
  CKWComPtr<IKWData> drafts;
  data->GetData(ItemKey::Drafts, &drafts);
  CKWComPtr<IKWDraftsCommitService> service;
  if (GetDraftsCommitService(&service)) service->CommitDraftsNow(data->GetDWord(ItemKey::dwId, 0), drafts);
  return S_OK;
}

HRESULT CKWBPRichEditorLogic::ReportCommit(BOOL) {
  return CKWDataReport::GetInstance()->ReportFromBrowser(record_ ? record_->GetInt(ItemKey::nFromBrowser, 0) : 0);
}

HRESULT CKWBPRichEditorLogic::DiscardReplacePics() {
  // Handed over once: the clean-up owns the files from now on.
  if (!replacePics_.empty()) CWebRichEditorGC::GetInstance()->AddFiles(replacePics_);
  replacePics_.clear();
  return S_OK;
}

// The sender is compared with this logic's own editor, because the listener is not tied to one
// editor when it is registered. Later edits, and edits before a record is loaded, are not
// reported.
HRESULT CKWBPRichEditorLogic::OnStartEditContent(IBaseRichEditor* editor, BOOL firstEdit) {
  CKWComPtr<IBaseRichEditor> own = Editor();
  if (!KWIsSameObject(editor, own) || !record_ || !firstEdit) return S_OK;
  CKWDataReport::GetInstance()->ReportBPCollectType(record_->GetInt(ItemKey::nBPCollectType, 0));
  return S_OK;
}
