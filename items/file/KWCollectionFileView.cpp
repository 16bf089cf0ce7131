/*
 * Shows one file in detail and lets a single link start or cancel its download. OnCreate builds
 * the frame, fills it and passes the manager's current state to OnFileDownLoadEvent, the handler
 * that also takes the later events; it sets link, progress bar and status line, and keeps the
 * state in lastState_, by which the next click is decided. The item's stored Content carries the
 * paths: StartDownload writes the chosen target there, while the downloaded tip and Open read the
 * local path. localId_ selects both the stored item and the events this view accepts.
 */
#include "items/file/KWCollectionFileView.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/granite/KWContact.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWMessageBox.h"
#include "client/shell/KWShellOpen.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/codes/LogLevels.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/text/TextUtils.h"
#include "items/base/KWControlHelpers.h"
#include "items/file/KWFileJobs.h"
#include "items/file/KWFileSize.h"
#include "public/ITrovaryMgr.h"

namespace {
// Counted in characters: a name of 29 is shown whole, one of 30 is shortened. The tip on the name
// gives the full text.
constexpr int kViewNameMaxLength = 29;
constexpr DWORD kViewIconSize = 70;
// With this range the percent of a download event is the bar's position as it stands, without
// conversion.
constexpr DWORD kProgressRange = 100;
// InitDownLoadFile's second argument: the file itself.
constexpr DWORD kDownloadWholeFile = 0;

// The key is used in exactly this spelling for writing in StartDownload and for reading after a
// failed download; both must change together.
constexpr char kDownloadPathKey[] = "strDownloaFilePath";
// Holds the path without the "OSRoot:" alias; the code adds the alias for the existence checks and
// passes the bare path to the shell functions.
constexpr char kLocalPathKey[] = "strLocalFilePath";

constexpr char16_t kReportTag[] = u"FileCollection";
constexpr char16_t kDownloadTag[] = u"fileCollect";
constexpr char16_t kStateTag[] = u"FileCollect";

// Report ids of the view's three links.
constexpr char16_t kReportDownload[] = u"0X8004D24";
constexpr char16_t kReportOpen[] = u"0X8004D25";
constexpr char16_t kReportOpenFolder[] = u"0X8004D26";

void SendReport(const char16_t* id) {
  FireReportEvent(u"OnReport", [&](IKWReportListener* l) { l->OnReport(id); });
  TROVARY_LOG_TAG(kReportTag, kLogDetail, u"OnReport(%s)", id);
}

// A static that reads as a link: the hand cursor and the link style.
void MakeLink(IPWStatic* link) {
  CKWComPtr<IPWFrame> frame;
  if (!link || FAILED(link->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) || !frame) return;
  CKWComPtr<IKWData> look;
  if (FAILED(Util::Data::CreateKWData(&look)) || !look) return;
  look->SetString("cursor", u"hand");
  look->SetString("style", u"LinkStatic");
  frame->SetAttributes(look);
}

void SetElementTip(IUnknown* element, const CKWStringW& tip) {
  CKWComPtr<IPWFrame> frame;
  CKWComPtr<IKWData> attributes;
  if (!element || FAILED(element->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) || !frame ||
      FAILED(Util::Data::CreateKWData(&attributes)) || !attributes)
    return;
  attributes->SetString("tip", tip.c_str());
  frame->SetAttributes(attributes);
}

void SetHiddenOf(IUnknown* element, bool hidden) {
  CKWComPtr<IPWFrame> frame;
  if (element && SUCCEEDED(element->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) && frame)
    frame->SetHidden(hidden ? TRUE : FALSE);
}

// "Trovary_DownLoadNoEnoughSpace" naming the path's drive (up to its first ':', quoted); a path
// without a drive leaves the text as it is.
CKWStringW NoSpaceText(const CKWStringW& path) {
  const CKWStringW text = LoadFileText(u"Trovary_DownLoadNoEnoughSpace");
  // For "D:\docs\a.txt" the colon is at 1, Left(2) gives "D:", and DISK becomes that drive in
  // quotation marks.
  const int colon = path.Find(u':');
  if (colon < 0) return text;
  CFmtString fmt;
  fmt.PropertyString(u"DISK", (CKWStringW(u"\"") + path.Left(colon + 1) + u"\"").c_str());
  return fmt.DoFormat(text.c_str());
}
}  // namespace

CKWCollectionFileView::CKWCollectionFileView() : events_(this) {
  // The slot number decides which file event a handler gets: 2 is the download state, 3 the
  // thumbnail, 6 the question before closing. Registration comes last, when the three are
  // connected.
  CreateDelegate10(fileEvents_, this);
  ConnectHandlerSlot<2>(fileEvents_, &CKWCollectionFileView::OnFileDownLoadEvent);
  ConnectHandlerSlot<3>(fileEvents_, &CKWCollectionFileView::OnFileThumbnailsDownload);
  ConnectHandlerSlot<6>(fileEvents_, &CKWCollectionFileView::OnCheckMsgBoxMainWndClosed);
  if (fileEvents_) CoreRegisterExtension(KW_IID(ITrovaryFileEvents), fileEvents_.get());
}

CKWCollectionFileView::~CKWCollectionFileView() {
  // Unregistering needs the pointer, so it comes before ReleaseDelegate; the clicks in events_ are
  // given up last.
  if (fileEvents_) CoreUnregisterExtension(KW_IID(ITrovaryFileEvents), fileEvents_.get());
  DisconnectHandlers10(fileEvents_);
  ReleaseDelegate(fileEvents_);
  events_.UnadviseAll();
}

// ---- building ----

HRESULT CKWCollectionFileView::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  IPWElement* self = static_cast<IPWElement*>(this);
  const CKWStringW reference = GetXtmlPathPrefix() + u"Misc\\Trovary.xml|FileObj";
  // Nothing below can work without the frame, so creation fails here. A missing child is milder:
  // the code that uses it checks the pointer first.
  if (FAILED(CreateFrameByXtml(reference.c_str(), &content_, self, nullptr)) || !content_) return E_FAIL;
  FindChildStatic(content_, u"DownLoadButton", &link_);
  FindChildImage(content_, u"FileIcon", &icon_);
  FindChildStatic(content_, u"FileName", &name_);
  FindChildStatic(content_, u"FileSize", &size_);
  FindChildStatic(content_, u"FileDownloadTip", &status_);
  FindChildProgress(content_, u"Progress", &progress_);
  if (link_) {
    MakeLink(link_);
    SetLinkText(u"Trovary_FileDoDownLoad");
    events_.Advise(link_.As<IPWElement>(), kPWEventClick, &CKWCollectionFileView::OnLinkClicked);
  }
  if (progress_) {
    CKWComPtr<IPWFrame> bar = progress_.As<IPWFrame>();
    CKWComPtr<IKWData> pictures;
    bar->SetBackground((GetResPathPrefix() + u"\\Misc\\Trovary\\progressBack.png").c_str());
    if (SUCCEEDED(Util::Data::CreateKWData(&pictures)) && pictures) {
      pictures->SetString("barImage", (GetResPathPrefix() + u"\\Misc\\Trovary\\progressLine.png").c_str());
      bar->SetAttributes(pictures);
    }
    progress_->SetRange(kProgressRange);
    // The bar starts hidden and appears when a waiting or running download is reported.
    bar->SetHidden(TRUE);
  }
  // The view keeps its own data object and copies the fields in, so SetContent can later write to
  // it without touching the caller's object.
  Util::Data::CreateKWData(&viewData_);
  if (viewData_ && data) viewData_->CopyFrom(data);
  // Has to be set before the state is replayed below, since OnFileDownLoadEvent turns away an id
  // that differs from localId_.
  localId_ = data ? data->GetDWord(ItemKey::dwId) : 0;
  ShowFile(data);

  // The zeros stay in place when the manager is not there, and the handler is still called with
  // them.
  DWORD state = 0, percent = 0, speed = 0;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->QueryFileDownload(localId_, &state, &percent, &speed);
  // A download that began before this view was opened is shown by the same code as a live event.
  // lastState_ still has its initial value here, so a running download counts as newly started and
  // gets its cancel text and bar.
  OnFileDownLoadEvent(localId_, static_cast<int>(state), eResult_Suc, speed, percent);

  CKWComPtr<IKWData> item, content;
  // A file downloaded earlier gets its tip at once, provided that it is still at the stored path.
  // If the replayed state has already built the tip, the second call only shows it again.
  if (GetStoredContent(item, content) &&
      FS::IsFileExist(MakeOSRootPath(content->GetString(kLocalPathKey)).c_str()))
    ShowDownloadedTip();
  return S_OK;
}

HRESULT CKWCollectionFileView::FinalDestroy() {
  // The view stays registered for file events until its destructor. Once these pointers are empty,
  // a download event ends at the control check and a thumbnail event finds no icon to set.
  content_.Release();
  link_.Release();
  progress_.Release();
  icon_.Release();
  name_.Release();
  size_.Release();
  status_.Release();
  tipIcon_.Release();
  tipText_.Release();
  openLink_.Release();
  openFolderLink_.Release();
  tip_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}

HRESULT CKWCollectionFileView::SetContent(IKWData* itemData) {
  // viewData_ comes from OnCreate, so a call before that fails.
  if (!viewData_) return E_FAIL;
  if (itemData)
    for (size_t i = 0; i < itemData->GetCount(); ++i) {
      // Fields are merged key by key: a key that the item has overwrites the view's, one that it
      // lacks keeps its old value. Name, size and localId_ are separate members and do not follow.
      const std::string key = itemData->GetKeyAt(i);
      Util::Data::CopyKWDataField(itemData, viewData_, key.c_str());
    }
  return S_OK;
}

void CKWCollectionFileView::ShowFile(IKWData* itemData) {
  // Without data the view shows an empty name and size 0 instead of keeping older values.
  fileName_ = itemData ? itemData->GetString("name") : CKWStringW();
  // Kept as a number beside its text because StartDownload compares it with the free disk space.
  fileSize_ = itemData ? itemData->GetUin64("size") : 0;
  FormatFileSize(sizeText_, fileSize_);
  if (icon_) {
    // The icon by file name is set first and stays when the file is no picture or its thumbnail is
    // not on disk.
    icon_->SetImage(Util::Misc::File::GetFileIconInIM(fileName_.c_str(), kViewIconSize).c_str());
    const CKWStringW thumbnail = itemData ? itemData->GetString("FileThumbnailPath") : CKWStringW();
    if (Util::Misc::File::GetFileType(fileName_.c_str()) == Util::Misc::File::kClientFilePicture &&
        !thumbnail.IsEmpty() && FS::IsFileExist(MakeOSRootPath(thumbnail).c_str()))
      icon_->SetImage(MakeOSRootPath(thumbnail).c_str());
  }
  if (name_) {
    CKWStringW shown = fileName_;
    if (fileName_.GetLength() > kViewNameMaxLength) ShortenFileName(shown, fileName_, kViewNameMaxLength);
    name_->SetStaticText(shown.c_str());
    SetElementTip(name_, fileName_);
  }
  if (size_) size_->SetStaticText(sizeText_.c_str());
}

// ---- what is shown ----

void CKWCollectionFileView::SetLinkText(const char16_t* key) {
  if (link_) link_->SetStaticText(LoadFileText(key).c_str());
}

void CKWCollectionFileView::ShowProgress(bool show) {
  SetHiddenOf(progress_, !show);
  SetHiddenOf(status_, !show);
}

// Sends the view a download event of its own, with its own id so that it passes the check. Besides
// resetting link and bar this puts lastState_ back to free, so the next click starts a download
// instead of cancelling one.
void CKWCollectionFileView::ShowIdle() { OnFileDownLoadEvent(localId_, eFileDownLoad_Free, eResult_Suc, 0, 0); }

int CKWCollectionFileView::MessageBox(const CKWStringW& text, DWORD style) {
  return ShowFileWarning(WindowOf(static_cast<IPWElement*>(this)), text, style);
}

void CKWCollectionFileView::ShowNoSpaceBox(const CKWStringW& path) {
  MessageBox(NoSpaceText(path), MB_ICONINFORMATION | MB_OK);
}

// Turns a state and its result into what the view shows. An event for another file, or one without
// the needed controls, returns E_NOTIMPL and leaves lastState_ alone. The failure branches tell
// the user, go back through ShowIdle and return at once, so that the failed state is not recorded
// over the free one. A pair that fits no branch changes nothing on screen but is still recorded at
// the end.
HRESULT CKWCollectionFileView::OnFileDownLoadEvent(DWORD dwLocalID, int state, int result, DWORD speed,
                                                   DWORD percent) {
  if (dwLocalID != localId_) return E_NOTIMPL;
  if (!link_ || !progress_ || !status_) {
    TROVARY_LOG_TAG(kStateTag, kLogDetail, u"收藏页面control为空");
    return E_NOTIMPL;
  }
  // This pair means that the disk had no room. The path the user chose is read back from the store
  // to name the drive in the message.
  if (state == eFileDownLoad_Complete && result == eResult_Failed_Local) {
    CKWComPtr<IKWData> item, content;
    // Without stored content there is no path to name, so neither the box nor the idle state
    // follows.
    if (!GetStoredContent(item, content)) {
      TROVARY_LOG_TAG(kStateTag, kLogDetail, u"找不到文件ITEM对应LocalId数据");
      return E_FAIL;
    }
    ShowNoSpaceBox(content->GetString(kDownloadPathKey));
    TROVARY_LOG_TAG(kStateTag, kLogDetail, u" 用户磁盘空间不足，弹msgbox");
    ShowIdle();
    return S_OK;
  }
  if (state == eFileDownLoad_Free) {
    SetLinkText(u"Trovary_FileDoDownLoad");
    ShowProgress(false);
  } else if (state == eFileDownLoad_Ing && result == eResult_Suc) {
    // Link text and visibility change only on entering this state; later events of the same
    // download just move the bar and renew the speed.
    if (lastState_ != eFileDownLoad_Ing) {
      SetLinkText(u"Trovary_FileDownLoadCancel");
      ShowProgress(true);
    }
    SetHiddenOf(progress_, false);
    progress_->SetProgressPos(percent);
    // The speed goes through the same formatter as file sizes, and the text-table entry puts it in
    // place of SPEED.
    CKWStringW speedText;
    FormatFileSize(speedText, speed);
    CFmtString fmt;
    fmt.PropertyString(u"SPEED", speedText.c_str());
    status_->SetStaticText(fmt.DoFormat(LoadFileText(u"Trovary_FileDownLoading").c_str()).c_str());
    TROVARY_LOG_TAG(kStateTag, kLogDetail, u"下载速度:%d,下载进度：%d", speed, percent);
  } else if ((state == eFileDownLoad_Ing || state == eFileDownLoad_Complete) && result == eResult_Failed) {
    MessageBox(LoadFileText(u"Trovary_DownLoadError"), MB_ICONINFORMATION | MB_OK);
    ShowIdle();
    return S_OK;
  } else if (state == eFileDownLoad_Waite) {
    SetLinkText(u"Trovary_FileDownLoadCancel");
    ShowProgress(true);
    status_->SetStaticText(LoadFileText(u"Trovary_FileWaite").c_str());
  } else if (state == eFileDownLoad_Complete && result == eResult_Suc) {
    // The link offers the download again, since a finished file may be saved once more; opening it
    // is left to the tip.
    SetLinkText(u"Trovary_FileDoDownLoad");
    ShowProgress(false);
    ShowDownloadedTip();
  }
  // Recorded after the branches, because the running branch compares against the state of the
  // previous event.
  lastState_ = state;
  lastResult_ = result;
  return S_OK;
}

HRESULT CKWCollectionFileView::OnFileThumbnailsDownload(DWORD dwLocalID, const char16_t* path) {
  if (dwLocalID != localId_) return E_NOTIMPL;
  const CKWStringW full = MakeOSRootPath(CKWStringW(path ? path : u""));
  // A path that is empty or not on disk leaves the present icon in place, and the event still
  // counts as handled.
  if (icon_ && FS::IsFileExist(full.c_str())) icon_->SetImage(full.c_str());
  return S_OK;
}

HRESULT CKWCollectionFileView::OnCheckMsgBoxMainWndClosed(DWORD dwLocalID, BOOL* close) {
  if (dwLocalID != localId_) return E_NOTIMPL;
  const int answer = MessageBox(LoadFileText(u"Trovary_CloseFileDownload"), MB_ICONINFORMATION | MB_YESNO);
  // Only a yes allows closing; any other answer gives FALSE. The question is asked even when the
  // caller passes no place for the answer.
  if (close) *close = answer == IDYES ? TRUE : FALSE;
  return S_OK;
}

// ---- the downloaded tip ----

void CKWCollectionFileView::ShowDownloadedTip() {
  CKWComPtr<IKWData> item, content;
  // Open empties the stored path when the file is gone, so from then on no tip appears until a
  // path is stored again.
  if (!GetStoredContent(item, content) || content->GetString(kLocalPathKey).IsEmpty()) return;
  if (tip_) {
    tip_->SetHidden(FALSE);
    // The tip is built once and reused. HideDownloadedTip takes the click handlers off, and this
    // flag makes sure they are put back once: without it, showing a visible tip again would advise
    // the links twice.
    if (!tipLinksAdvised_) {
      if (openLink_) events_.Advise(openLink_.As<IPWElement>(), kPWEventClick, &CKWCollectionFileView::OnOpenClicked);
      if (openFolderLink_)
        events_.Advise(openFolderLink_.As<IPWElement>(), kPWEventClick, &CKWCollectionFileView::OnOpenFolderClicked);
      tipLinksAdvised_ = true;
    }
    return;
  }
  const CKWStringW reference = GetXtmlPathPrefix() + u"Misc\\Trovary.xml|FileDownTipObj";
  if (FAILED(CreateFrameByXtml(reference.c_str(), &tip_, static_cast<IPWElement*>(this), nullptr)) || !tip_) return;
  FindChildImage(tip_, u"StatusIcon", &tipIcon_);
  FindChildStatic(tip_, u"StatusStatic", &tipText_);
  FindChildStatic(tip_, u"OpenFileButton", &openLink_);
  FindChildStatic(tip_, u"OpenFileFolderButton", &openFolderLink_);
  if (tipText_) tipText_->SetStaticText(LoadFileText(u"Trovary_FileDownloaded").c_str());
  if (tipIcon_) tipIcon_->SetImage((GetResPathPrefix() + u"AppFramework\\Misc\\Bluebar\\BlueBar001.png").c_str());
  if (openLink_) {
    openLink_->SetStaticText(LoadFileText(u"Trovary_FileOpen").c_str());
    MakeLink(openLink_);
    events_.Advise(openLink_.As<IPWElement>(), kPWEventClick, &CKWCollectionFileView::OnOpenClicked);
  }
  if (openFolderLink_) {
    openFolderLink_->SetStaticText(LoadFileText(u"Trovary_FileFolderOpen").c_str());
    MakeLink(openFolderLink_);
    events_.Advise(openFolderLink_.As<IPWElement>(), kPWEventClick, &CKWCollectionFileView::OnOpenFolderClicked);
  }
  // A new tip has its links advised just above, so the next call must not do it again.
  tipLinksAdvised_ = true;
}

void CKWCollectionFileView::HideDownloadedTip() {
  if (!tip_) return;
  // The frame and its children are kept, only hidden, so the next ShowDownloadedTip need not load
  // them again. Clearing the flag is what makes that call advise the links anew.
  tip_->SetHidden(TRUE);
  if (openLink_) events_.Unadvise(openLink_.As<IPWElement>(), kPWEventClick);
  if (openFolderLink_) events_.Unadvise(openFolderLink_.As<IPWElement>(), kPWEventClick);
  tipLinksAdvised_ = false;
}

// ---- the links ----

HRESULT CKWCollectionFileView::OnLinkClicked(PWEventArgs* /*args*/) {
  // The same link has two meanings, chosen by the last recorded state: free or complete starts a
  // download, running or waiting cancels it. Cancelling changes nothing on screen here; the
  // display follows the file events.
  if (lastState_ == eFileDownLoad_Free || lastState_ == eFileDownLoad_Complete) {
    SendReport(kReportDownload);
    StartDownload();
  } else if (lastState_ == eFileDownLoad_Ing || lastState_ == eFileDownLoad_Waite) {
    CKWComPtr<ITrovaryMgr> mgr;
    if (GetTrovaryMgr(&mgr) && mgr) mgr->CancelFileDownload(localId_);
  }
  return S_OK;
}

HRESULT CKWCollectionFileView::OnOpenClicked(PWEventArgs* /*args*/) {
  SendReport(kReportOpen);
  Open(false);
  return S_OK;
}

HRESULT CKWCollectionFileView::OnOpenFolderClicked(PWEventArgs* /*args*/) {
  SendReport(kReportOpenFolder);
  Open(true);
  return S_OK;
}

bool CKWCollectionFileView::IsUserOffline() {
  return Util::Contact::GetStatus(Util::Contact::GetSelfUin()) == Util::Contact::kContactStatusOffline;
}

bool CKWCollectionFileView::GetStoredContent(CKWComPtr<IKWData>& item, CKWComPtr<IKWData>& content) {
  CKWCollectDataCenter* store = GetCollectDataCenter();
  // On true both pointers are set. On false the item may be set while its content is not, so
  // callers test the result or the content before using them.
  if (!store || FAILED(store->GetItemData(localId_, &item)) || !item) return false;
  return SUCCEEDED(item->GetData(ItemKey::Content, &content)) && content;
}

void CKWCollectionFileView::StartDownload() {
  // The checks run from cheap to final: online, a path chosen, item still stored, enough room,
  // online again. Nothing is written to the store until they have all passed.
  if (IsUserOffline()) {
    MessageBox(LoadFileText(u"Trovary_DownLoadOfflineError"), MB_ICONINFORMATION | MB_OK);
    TROVARY_LOG_TAG(kDownloadTag, kLogDetail, u"用户当前不在线，取消下载");
    return;
  }
  const CKWStringW path =
      AskSaveFilePath(WindowOf(static_cast<IPWElement*>(this)), fileName_, GetFileExtension(fileName_.c_str()));
  if (path.IsEmpty()) {
    TROVARY_LOG_TAG(kDownloadTag, kLogDetail, u"文件保存路径为空，取消下载");
    return;
  }
  CKWComPtr<IKWData> item, content;
  if (!GetStoredContent(item, content)) {
    TROVARY_LOG_TAG(kDownloadTag, kLogDetail, u"找不到文件ITEM对应LocalId数据，取消下载");
    return;
  }
  // Equal is not enough: the file needs room beside what it fills.
  if (Util::FS::GetDiskFreeSpaceForFile(path.c_str()) <= fileSize_) {
    // With a file of 1000 bytes, 1000 free bytes end here and 1001 go on.
    const CKWStringW text = NoSpaceText(path);
    MessageBox(text, MB_ICONINFORMATION | MB_OK);
    TROVARY_LOG_TAG(kDownloadTag, kLogDetail, u"%s 用户磁盘空间不足，取消下载", text.c_str());
    return;
  }
  // The save dialog may have stayed open for long, so the status from before it can be out of
  // date.
  if (IsUserOffline()) {
    MessageBox(LoadFileText(u"Trovary_DownLoadOfflineError"), MB_ICONINFORMATION | MB_OK);
    TROVARY_LOG_TAG(kDownloadTag, kLogDetail, u"用户当前不在线，取消下载");
    return;
  }
  // Stored before the download is started, because the out-of-space message reads the path back
  // from here. The changed content goes into the item and the item into the store; both steps are
  // needed for the change to be kept.
  content->SetString(kDownloadPathKey, path.c_str());
  item->SetData(ItemKey::Content, content);
  GetCollectDataCenter()->SetItemData(localId_, item);
  CKWComPtr<ITrovaryMgr> mgr;
  // The link and bar are not touched here: they change when the first event of the download
  // arrives.
  if (viewData_ && GetTrovaryMgr(&mgr) && mgr) mgr->InitDownLoadFile(localId_, kDownloadWholeFile);
}

void CKWCollectionFileView::Open(bool folder) {
  CKWComPtr<IKWData> item, content;
  const bool found = GetStoredContent(item, content);
  const CKWStringW localPath = found ? content->GetString(kLocalPathKey) : CKWStringW();
  // The file may have been moved or deleted since its download, so it is looked up at every click
  // and not taken from the visible tip.
  if (found && FS::IsFileExist(MakeOSRootPath(localPath).c_str())) {
    if (!folder)
      Util::Misc::File::OpenFileInIM(localPath.c_str());
    else
      ShowFileInFolder(localPath);
    return;
  }
  MessageBox(LoadFileText(u"Trovary_FileFolderOpenError"), MB_ICONINFORMATION | MB_OK);
  // The content is empty when the item was not found; then there is no path to clear, and only the
  // display is reset below.
  if (content) {
    content->SetString(kLocalPathKey, u"");
    item->SetData(ItemKey::Content, content);
    GetCollectDataCenter()->SetItemData(localId_, item);
  }
  // The idle state resets link and bar but does not touch the tip, which has to be hidden
  // separately.
  ShowIdle();
  HideDownloadedTip();
  TROVARY_LOG_TAG(kDownloadTag, kLogDetail, u"文件打开找不到LocalID的数据");
}
