/*
 * Makes a window for a page record and holds it in windows_ until it closes or the manager goes.
 * OpenEditWnd has CreateBPEditWnd build the window with its editor and logic, then loads the
 * record, shows the window and lists it. The window handle doubles as the timer id, so OnTimer can
 * check the list before it prompts, and both ways out of the list erase the timer under that
 * handle. OnWndEvent takes a closed window out and lets the close watch finish it.
 */
#include "editor/windows/KWBPRichEditWndMgr.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWResources.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "editor/windows/EditWndHelpers.h"
#include "editor/windows/EditWndPlacement.h"
#include "items/base/KWControlHelpers.h"

namespace {

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

}  // namespace

CKWBPRichEditWndMgr* CKWBPRichEditWndMgr::GetInstance() {
  return &CKWModuleContext::Singleton<CKWBPRichEditWndMgr>();
}

CKWBPRichEditWndMgr::CKWBPRichEditWndMgr() {
  CreateTimerDelegate(timer_, this);
  ConnectHandler(timer_, &CKWBPRichEditWndMgr::OnTimer);
}

CKWBPRichEditWndMgr::~CKWBPRichEditWndMgr() {
  // Unadvised before the Destroy calls below, so that closing these windows does not come back
  // through OnWndEvent.
  events_.UnadviseAll();
  // Windows still open at shutdown go with the manager: each holds its editor and logic.
  std::vector<CKWComPtr<IKWBPRichEditWnd>> open;
  open.swap(windows_);
  for (const auto& window : open) {
    DWORD hwnd = 0;
    // The handle is read and its timer erased while the window still exists; after Destroy there
    // may be no handle to ask for.
    if (timer_ && SUCCEEDED(window->GetHWND(&hwnd)) && hwnd) KWTimer::EraseTimerCallback(timer_, hwnd);
    window->Destroy();
  }
  if (timer_) timer_->DisconnectAll();
  ReleaseDelegate(timer_);
}

// The fallbacks run in order and stop at the first text found: an empty title with the sub-title
// "News" gives "News". A null record, or one with none of the three, gets the string table's
// Trovary_No_Title.
CKWStringW CKWBPRichEditWndMgr::TitleOf(IKWData* record) {
  CKWStringW title;
  if (record) {
    title = record->GetString(ItemKey::strTitle);
    if (title.IsEmpty()) title = record->GetString(ItemKey::strSubTitle);
    if (title.IsEmpty()) title = EditWndTitleCut(record->GetString(ItemKey::strBrief));
  }
  if (title.IsEmpty()) title = Text(u"Trovary_No_Title");
  return title;
}

CKWComPtr<IKWBPRichEditWnd> CKWBPRichEditWndMgr::Window(size_t index) const {
  return index < windows_.size() ? windows_[index] : CKWComPtr<IKWBPRichEditWnd>();
}

void CKWBPRichEditWndMgr::OpenEditWnd(IKWData* record) {
  if (!record) return;
  CKWComPtr<IKWBPRichEditWnd> window = CreateBPEditWnd(record);
  if (!window) return;
  window->LoadData(record);
  ShowEditWndWithPlacement(window);
  windows_.push_back(window);
  CKWDataReport::GetInstance()->ReportEditWndOpenFromMain();
}

CKWComPtr<IKWBPRichEditWnd> CKWBPRichEditWndMgr::CreateBPEditWnd(IKWData* record) {
  CKWComPtr<IKWBPRichEditWnd> window;
  if (FAILED(Util::PW::CreateObject(KW_IID(IKWBPRichEditWnd), &window)) || !window) return nullptr;
  CKWComPtr<IPWElement> element = window.As<IPWElement>();
  // Undoes a half-built window. The close watch comes off first, because the window is not in
  // windows_ yet and its closing needs no handling.
  auto fail = [&]() -> CKWComPtr<IKWBPRichEditWnd> {
    CKWEditWndCloseWatch::Unadvise(events_, element);
    window->Destroy();
    return nullptr;
  };
  CKWEditWndCloseWatch::Advise(events_, element, &CKWBPRichEditWndMgr::OnWndEvent);
  if (FAILED(window->OnCreate(nullptr, nullptr))) return fail();
  CKWComPtr<IPWElement> host;
  // The base window's OnCreate gives the editor this name, so the lookup works only after OnCreate
  // has succeeded.
  FindChildElement(element, u"WebRichViewHost", &host);
  CKWComPtr<IKWWebRichEditor> editor = host ? host.As<IKWWebRichEditor>() : CKWComPtr<IKWWebRichEditor>();
  CKWComPtr<IKWBPRichEditorLogic> logic;
  if (!editor || !CoreCreateObject(KW_IID(IKWBPRichEditorLogic), &logic) || !logic) return fail();
  InitWithEditorPage(window, logic);
  const DWORD kind = record->GetDWord(ItemKey::dwCategory, 0);
  window->SetCollectType(kind);
  const char16_t* captionKey = u"Trovary_BPCollection_Title";
  if (kind == kBPCollectKindPhone) {
    captionKey = u"Trovary_MPCollection_Title";
    editor->SetAutoScaleImage(TRUE);
    CKWDataReport::GetInstance()->ReportBPEditWndOpen();
  } else {
    // OnCreate has switched image scaling on, so the other kinds have to switch it off explicitly.
    editor->SetAutoScaleImage(FALSE);
  }
  window->SetTitle(EditWndCaption(captionKey, TitleOf(record)).c_str());
  DWORD hwnd = 0;
  // The timer starts for a page with at least one attachment, and needs the created window because
  // its handle is the id.
  if (record->GetDWord(ItemKey::dwAttachmnetNumber, 0) > 0 && timer_ && SUCCEEDED(window->GetHWND(&hwnd)) && hwnd)
    KWTimer::SetTimeout(kAttachmentPromptDelayMs, timer_, hwnd);
  return window;
}

bool CKWBPRichEditWndMgr::IsOpenWindow(DWORD hwnd) const {
  for (const auto& window : windows_) {
    DWORD own = 0;
    if (window && SUCCEEDED(window->GetHWND(&own)) && own == hwnd) return true;
  }
  return false;
}

HRESULT CKWBPRichEditWndMgr::OnTimer(DWORD hwnd) {
  // The handle is all the timer knows: its window may have closed meanwhile.
  if (!IsOpenWindow(hwnd)) return S_OK;
  if (!HasTrovaryConfig()) return S_OK;
  DWORD noPrompt = 0;
  if (ConfigGetDword(kAttachmentNoPromptKey, &noPrompt) && noPrompt) return S_OK;
  CKWComPtr<IKWData> params;
  Util::Data::CreateKWData(&params);
  if (params) {
    params->SetString("checkButtonText", Text(u"Trovary_MsgBox_CheckBox").c_str());
    params->SetDWord("bottomLeftType", 1);
  }
  CKWComPtr<IKWData> result;
  const int answer = Util::Misc::MessageBoxEx2(hwnd, Text(u"Trovary_MsgBox_AttuchmnetCollection").c_str(),
                                               Text(u"Trovary_Tip").c_str(), kAttachmentPromptStyle, params, &result);
  // The tick counts only together with the OK answer; a prompt left in another way leaves the
  // setting as it was.
  if (answer == kPWAnswerOk && result && result->GetBool("bCheckButtonRetVal")) ConfigSetDword(kAttachmentNoPromptKey, 1);
  return S_OK;
}

HRESULT CKWBPRichEditWndMgr::OnWndEvent(DWORD eventId, IPWElement* sender, PWEventArgs*) {
  if (!closeWatch_.IsClosedEvent(events_, eventId, sender, KW_IID(IKWBPRichEditWnd))) return S_OK;
  // Held for the whole handler: the list's entry may be the window's last reference.
  CKWComPtr<IPWFrame> window;
  sender->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&window));
  DWORD hwnd = 0;
  // A handle can be given to a later window, so a pending timer must not outlive this one.
  if (timer_ && SUCCEEDED(window->GetHWND(&hwnd)) && hwnd) KWTimer::EraseTimerCallback(timer_, hwnd);
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (IsSameEditWnd(*it, window)) {
      windows_.erase(it);
      break;
    }
  }
  // The entry is erased before this call, so closing the first of two windows passes false and
  // closing the second passes true.
  closeWatch_.Finish(sender, windows_.empty());
  return S_OK;
}
