/*
 * Shows one file of the list as a panel with icon, name and size, and replaces a picture's icon
 * with its thumbnail. SetFileData fills the panel; when the thumbnail is not on disk it sets a
 * timer, OnTimer then asks the manager for the download, and OnThumbnailDownloaded puts the
 * arrived picture in. localId_ ties these steps together, so a result for another file is turned
 * away. ReleaseChildren drops the panel but keeps fileData_, from which Refresh fills a rebuilt
 * panel.
 */
#include "items/file/KWCollectionFileItem.h"

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWTimer.h"
#include "client/shell/KWShellOpen.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/LogLevels.h"
#include "core/text/TextUtils.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiTimerIds.h"
#include "items/file/KWFileJobs.h"
#include "items/file/KWFileSize.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"
#include "public/ITrovaryMgr.h"

namespace {
// Longer names are shortened around "...".
constexpr int kRowNameMaxLength = 23;
constexpr DWORD kRowIconSize = 50;
constexpr char16_t kThumbnailLogTag[] = u"FileCOllection";
// InitDownLoadFile's second argument: the thumbnail only.
constexpr DWORD kDownloadThumbnail = 1;
}  // namespace

CKWCollectionFileItem::CKWCollectionFileItem() {
  CreateDelegate10(fileEvents_, this);
  ConnectHandlerSlot<3>(fileEvents_, &CKWCollectionFileItem::OnThumbnailDownloaded);
  // Registered only after slot 3 is connected, so that an event cannot reach the delegate before
  // its handler is there.
  if (fileEvents_) CoreRegisterExtension(KW_IID(ITrovaryFileEvents), fileEvents_.get());
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWCollectionFileItem::OnTimer);
}

CKWCollectionFileItem::~CKWCollectionFileItem() {
  // Unregistering and stopping the timer come before the disconnecting, while both delegates are
  // still held; the calls need their pointers.
  if (fileEvents_) CoreUnregisterExtension(KW_IID(ITrovaryFileEvents), fileEvents_.get());
  StopTimer();
  DisconnectHandlers10(fileEvents_);
  DisconnectHandlers1(timer_);
  ReleaseDelegate(fileEvents_);
  ReleaseDelegate(timer_);
}

void CKWCollectionFileItem::StopTimer() {
  // The timer service holds the delegate while the timer is set; a row that goes asks nothing.
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerFileThumbnail);
}

HRESULT CKWCollectionFileItem::OnCreate(IKWData* attributes, IKWData* data) {
  HRESULT hr = CKWControlBase::OnCreate(attributes, data);
  if (FAILED(hr)) return hr;
  return BuildPanel();
}

HRESULT CKWCollectionFileItem::BuildPanel() {
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"FileItemPanel", ItemPanelMargins(), panel_)))
    return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildStatic(panel, u"FileName", &nameStatic_);
  FindChildStatic(panel, u"FileSize", &sizeStatic_);
  FindChildImage(panel, u"Image", &image_);
  return S_OK;
}

HRESULT CKWCollectionFileItem::FinalDestroy() {
  StopTimer();
  nameStatic_.Release();
  sizeStatic_.Release();
  image_.Release();
  // ReleaseChildren keeps this data for a later Refresh; here the row ends, so it goes too.
  fileData_.Release();
  return CKWPanelBracketItem::FinalDestroy();
}

HRESULT CKWCollectionFileItem::ReleaseChildren() {
  // Without a panel the call ends here and the base's ReleaseChildren does not run.
  if (!panel_) return E_FAIL;
  nameStatic_.Release();
  sizeStatic_.Release();
  image_.Release();
  DropItemPanel(this, panel_);
  return CKWPanelBracketItem::ReleaseChildren();
}

HRESULT CKWCollectionFileItem::Refresh() {
  BOOL inUpdate = FALSE;
  IsInUpdate(&inUpdate);
  // A row already inside an update is left as it is, and the caller still gets S_OK.
  if (inUpdate) return S_OK;
  // True only when the panel was missing and has just been built; a row that kept its panel is not
  // filled again.
  const bool rebuilt = !panel_ && SUCCEEDED(BuildPanel());
  PrepareUpdate();
  BeginUpdate();
  CKWPanelBracketItem::Refresh();
  if (rebuilt && fileData_) {
    // SetFileData assigns its argument to fileData_, so a second reference holds the data while
    // the member is replaced by itself.
    CKWComPtr<IKWData> kept = fileData_;
    SetFileData(kept);
  }
  EndUpdate();
  return S_OK;
}

void CKWCollectionFileItem::ShowPicture(const CKWStringW& path) {
  if (image_) image_->SetImage(path.c_str());
}

HRESULT CKWCollectionFileItem::SetFileData(IKWData* itemData) {
  // Null is no error and clears nothing: the row goes on showing the previous file.
  if (!itemData) return S_OK;
  fileData_ = itemData;
  localId_ = itemData->GetDWord("dwId");
  fileName_ = itemData->GetString("name");
  FormatFileSize(sizeText_, itemData->GetUin64("size"));
  // The icon chosen by file name comes first, so a picture has something to show until its
  // thumbnail is found or arrives.
  if (image_) image_->SetImage(Util::Misc::File::GetFileIconInIM(fileName_.c_str(), kRowIconSize).c_str());
  if (nameStatic_) {
    CKWStringW shown = fileName_;
    // A name of 23 characters is shown whole, one of 24 is shortened; fileName_ keeps the full
    // name for GetDescriptionText.
    if (fileName_.GetLength() > kRowNameMaxLength) ShortenFileName(shown, fileName_, kRowNameMaxLength);
    nameStatic_->SetStaticText(shown.c_str());
  }
  if (sizeStatic_) sizeStatic_->SetStaticText(sizeText_.c_str());
  if (Util::Misc::File::GetFileType(fileName_.c_str()) == Util::Misc::File::kClientFilePicture) {
    const CKWStringW thumbnail = itemData->GetString("FileThumbnailPath");
    if (!thumbnail.IsEmpty() && FS::IsFileExist(MakeOSRootPath(thumbnail).c_str()))
      ShowPicture(MakeOSRootPath(thumbnail));
    else if (timer_)
      KWTimer::SetTimeout(kFileThumbnailDelayMs, timer_.get(), kUiTimerFileThumbnail);
  }
  return S_OK;
}

HRESULT CKWCollectionFileItem::OnTimer(DWORD timerId) {
  if (timerId != kUiTimerFileThumbnail) return S_OK;
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return S_OK;
  mgr->InitDownLoadFile(localId_, kDownloadThumbnail);
  TROVARY_LOG_TAG(kThumbnailLogTag, kLogDetail, u"localID:%d吊起下载缩略图", localId_);
  return S_OK;
}

HRESULT CKWCollectionFileItem::OnThumbnailDownloaded(DWORD dwLocalID, const char16_t* path) {
  // The event carries the id of the file it is about; E_NOTIMPL tells the sender that this row did
  // not handle it.
  if (dwLocalID != localId_) return E_NOTIMPL;
  const CKWStringW full = MakeOSRootPath(CKWStringW(path ? path : u""));
  if (FS::IsFileExist(full.c_str()) && image_) ShowPicture(full);
  return S_OK;
}

HRESULT CKWCollectionFileItem::GetDescriptionText(CKWStringW* text) {
  if (!text) return E_POINTER;
  *text = fileName_;
  return S_OK;
}

HRESULT CKWCollectionFileItem::CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) {
  // The base measures first, because ApplyPanelHeight then adjusts the size it left.
  HRESULT hr = CKWPanelBracketItem::CalcSize(widthLimit, heightLimit, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kRowPanelExtraHeight, size);
  return S_OK;
}
