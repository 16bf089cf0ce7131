/*
 * Creates the tip, prompt and guide windows, fills them with string-table texts and pictures, and
 * shows them. A window is created, built by OnCreate, given its contents and then run modally or
 * just shown; the result tip alone takes its contents before OnCreate. A modal window is destroyed
 * as soon as its run ends, while one shown without waiting is held in open_ until a later sweep
 * finds it closed. The delegates made by Init bring the mobile-client answers back to this object
 * until Uninit cuts them off.
 */
#include "hostui/tips/KWCollectionTipsMgr.h"

#include <algorithm>

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "hostui/tips/KWCapacityPromptBox.h"
#include "hostui/tips/KWCollectionBubbleTipsWnd.h"
#include "hostui/tips/KWCollectionGuideTipsWnd.h"
#include "hostui/tips/KWCollectionGuideTipsWndEx.h"
#include "hostui/tips/KWCollectionPopupPromptWnd.h"
#include "hostui/tips/KWCollectionResultWin.h"
#include "hostui/tips/KWCollectionTipsWndForVelaTab.h"
#include "public/ITrovaryMgr.h"

namespace {

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName()); }

CKWStringW GuidePicture(const char16_t* file) {
  CKWStringW path = GetMiscResPath();
  path.str() += u"Trovary\\";
  path.str() += file;
  return path;
}

// At the call sites the string is a temporary that lives until ShowResultTip returns, so the
// pointer stays valid for the whole modal run.
CKWStringW FailIcon() { return GetResPathPrefix() + u"Misc\\Trovary\\fail_icon.png"; }

// The window of an element handed in as a parent or owner, 0 when it has none.
DWORD HwndOf(IUnknown* element) {
  // An element without IPWFrame leaves 0, and the box or prompt then runs without an owner.
  CKWComPtr<IPWFrame> frame;
  DWORD hwnd = 0;
  if (element && SUCCEEDED(element->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) && frame)
    frame->GetHWND(&hwnd);
  return hwnd;
}

// Moves the window so that its top left corner is at (x, y), keeping its size.
void PlaceAt(IPWWindow* window, int x, int y) {
  PWSize size{};
  window->GetSize(&size);
  // PWRect holds edges, not a size: a 120 by 40 window placed at (440, 180) gets {440, 180, 560,
  // 220}.
  window->SetPlacement(PWRect{x, y, x + size.cx, y + size.cy});
}

}  // namespace

CKWCollectionTipsMgr& CKWCollectionTipsMgr::GetInstance() {
  return CKWModuleContext::Singleton<CKWCollectionTipsMgr>();
}

CKWCollectionTipsMgr::CKWCollectionTipsMgr() { CKWModuleContext::Provide<ICollectionTipsMgr>(this); }

// Withdrawn first, so that nobody fetches the manager from the context while it is being torn
// down. Windows left in open_ are destroyed here whether or not they have closed.
CKWCollectionTipsMgr::~CKWCollectionTipsMgr() {
  CKWModuleContext::Withdraw<ICollectionTipsMgr>(this);
  Uninit();
  for (auto& window : open_) window->Destroy();
  open_.clear();
}

// The delegates are made with the first mobile-state request: a manager at rest holds no module
// object, so it never keeps the module from unloading.
void CKWCollectionTipsMgr::Init() {
  // Init runs before a request and may be repeated; an existing state delegate ends it at once.
  if (stateDelegate_) return;
  if (SUCCEEDED(CreateSafeDelegate(stateDelegate_, this)))
    stateDelegate_->Connect(&CKWCollectionTipsMgr::OnMobileStateResult);
  if (SUCCEEDED(CreateSafeDelegate(pushDelegate_, this)))
    pushDelegate_->Connect(&CKWCollectionTipsMgr::OnMobilePushResult);
}

void CKWCollectionTipsMgr::Uninit() {
  // A late answer of the mobile-client service finds no handler.
  if (stateDelegate_) stateDelegate_->Disconnect();
  if (pushDelegate_) pushDelegate_->Disconnect();
  ReleaseDelegate(stateDelegate_);
  ReleaseDelegate(pushDelegate_);
}

// The entry in open_ holds the window after the caller's own pointer has gone. Sweeping first
// keeps closed windows from piling up.
void CKWCollectionTipsMgr::KeepOpen(IPWWindow* window) {
  DropClosed();
  open_.emplace_back(window);
}

void CKWCollectionTipsMgr::DropClosed() {
  // std::remove_if applies the test once to each entry, so Destroy runs once per closed window;
  // erase then drops the references.
  auto closed = [](const CKWComPtr<IPWWindow>& w) {
    BOOL done = FALSE;
    w->IsClosed(&done);
    if (done) w->Destroy();
    return done != FALSE;
  };
  open_.erase(std::remove_if(open_.begin(), open_.end(), closed), open_.end());
}

size_t CKWCollectionTipsMgr::OpenWindowCount() {
  DropClosed();
  return open_.size();
}

// Runs modally, so the caller gets control back only after the tip has closed. The setters must
// precede OnCreate, which writes the kept icon and text into the parts.
void CKWCollectionTipsMgr::ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text) {
  CKWComPtr<IKWCollectionResultWin> win;
  if (!CoreCreateObject(KW_IID(IKWCollectionResultWin), &win) || !win) return;
  win->SetIconPath(iconPath);
  win->SetTipText(text);
  if (FAILED(win->OnCreate(nullptr, nullptr))) {
    win->Destroy();
    return;
  }
  PWSize size{};
  win->GetSize(&size);
  // Centres the tip on the point: a width of 120 at x = 500 puts the left edge at 440.
  PlaceAt(win, x - size.cx / 2, y - size.cy / 2);
  if (FAILED(win->RunModal(0, 0))) FireTipReport(u"0X8005679");
  win->Destroy();
}

HRESULT CKWCollectionTipsMgr::ShowPicTooBigTip(int x, int y) {
  ShowResultTip(x, y, FailIcon(), Text(u"Trovary_PicTooBig"));
  return S_OK;
}

HRESULT CKWCollectionTipsMgr::ShowMultiPicNumLimitTip(int x, int y) {
  CFmtString fmt;
  fmt.PropertyDWord(u"NUM", kPicCountLimit);
  ShowResultTip(x, y, FailIcon(), fmt.DoFormat(Text(u"Trovary_MutiPicNumLimt")));
  return S_OK;
}

int CKWCollectionTipsMgr::ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) {
  CFmtString fmt;
  // LIMIT carries the allowed 10 here and NUM the actual count, whereas in the other two limit
  // texts NUM is the limit.
  fmt.PropertyDWord(u"LIMIT", kPicCountLimit);
  fmt.PropertyDWord(u"NUM", picCount);
  return Util::Misc::MessageBoxExW(HwndOf(parentWnd), fmt.DoFormat(Text(u"Trovary_MultiPicTooBig")),
                                   Text(u"Trovary_SizeLimit_Caption"), kMultiPicTooBigStyle);
}

int CKWCollectionTipsMgr::ShowNumLimitMsgBox() {
  CFmtString fmt;
  fmt.PropertyDWord(u"NUM", kPicCountLimit);
  return Util::Misc::MessageBoxExW(0, fmt.DoFormat(Text(u"Trovary_NumLimit_Text")), Text(u"Trovary_NumLimit_Caption"),
                                   kNumLimitStyle);
}

// The prompt is requested only while the main window is shown; S_OK comes back either way.
HRESULT CKWCollectionTipsMgr::ShowCapacityExceedTip(IUnknown* parentWnd, UINT64, UINT64 capacity) {
  CKWComPtr<ITrovaryMgr> mgr;
  BOOL shown = FALSE;
  if (!GetTrovaryMgr(&mgr) || !mgr || FAILED(mgr->IsMainWndShown(&shown)) || !shown) return S_OK;
  CFmtString fmt;
  fmt.PropertyString(u"TOTAL", FormatCapacityText(capacity));
  CKWCapacityPromptBox::GetInstance().Request(parentWnd, fmt.DoFormat(Text(u"Trovary_CapacityExceed_Prompt2")),
                                              Text(u"Trovary_Tip"));
  return S_OK;
}

// The contents are set after OnCreate, since these setters write straight into the parts it finds.
// The call returns once the prompt has closed.
HRESULT CKWCollectionTipsMgr::ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) {
  CKWComPtr<IKWCollectionPopupPromptWnd> win;
  if (!CoreCreateObject(KW_IID(IKWCollectionPopupPromptWnd), &win) || !win) return S_OK;
  if (SUCCEEDED(win->OnCreate(nullptr, nullptr))) {
    win->SetPromptIcon(iconPath);
    win->SetPromptText(text);
    win->RunModal(HwndOf(parentWnd), 1);
  }
  win->Destroy();
  return S_OK;
}

// The point is the window's top left corner whichever arrow is asked for: 2 puts the arrow at the
// top right, other values at the top left. A bubble that cannot be built answers 0, like one
// closed without a press.
DWORD CKWCollectionTipsMgr::ShowBubbleTip(int x, int y, DWORD arrow, DWORD modalOwnerHwnd, IUnknown*,
                                          const char16_t* picture, const char16_t* title, const char16_t* summary,
                                          const char16_t* buttonText, BOOL bModal) {
  CKWComPtr<IKWCollectionBubbleTipsWnd> win;
  if (!CoreCreateObject(KW_IID(IKWCollectionBubbleTipsWnd), &win) || !win) return 0;
  win->SetArrowStyle(arrow == 2 ? kBubbleArrowTopRight : kBubbleArrowTopLeft);
  if (FAILED(win->OnCreate(nullptr, nullptr))) {
    win->Destroy();
    return 0;
  }
  win->SetPicture(picture);
  win->SetBubbleTitle(title);
  win->SetSummary(summary);
  win->SetButtonText(buttonText);
  PlaceAt(win, x, y);
  win->SetFocus();
  if (!bModal) {
    win->Show();
    // Without this entry the reference in win would be gone at the return, with the window still
    // on screen.
    KeepOpen(win);
    return 0;
  }
  DWORD answer = 0;
  win->RunForAnswer(modalOwnerHwnd, 0, &answer);
  win->Destroy();
  return answer;
}

HRESULT CKWCollectionTipsMgr::ShowGuideTipsWnd(const KWGuideContents& guide) {
  CKWComPtr<IKWCollectionGuideTipsWnd> win;
  if (!CoreCreateObject(KW_IID(IKWCollectionGuideTipsWnd), &win) || !win) return S_OK;
  if (FAILED(win->OnCreate(nullptr, nullptr))) {
    win->Destroy();
    return S_OK;
  }
  win->SetKind(guide.kind);
  win->SetIcon(GuidePicture(guide.icon));
  win->SetPicture(GuidePicture(guide.picture));
  win->SetMainText(Text(guide.mainText));
  // In a plain guide this field is a string-table key and not a file name, so it goes through Text
  // and not GuidePicture.
  win->SetSubText(Text(guide.summaryIcon));
  win->SetButtonText(Text(guide.button));
  win->SetPictureOffsets(guide.pictureOffsets);
  win->CenterWindow(0);
  win->Show();
  KeepOpen(win);
  return S_OK;
}

// Both modes fill the window alike; the owner matters only to the modal run, and a window shown
// without waiting answers 0 at once.
DWORD CKWCollectionTipsMgr::ShowGuideTipsWndEx(const KWGuideContents& guide, DWORD ownerHwnd, BOOL bModal) {
  CKWComPtr<IKWCollectionGuideTipsWndEx> win;
  if (!CoreCreateObject(KW_IID(IKWCollectionGuideTipsWndEx), &win) || !win) return 0;
  if (FAILED(win->OnCreate(nullptr, nullptr))) {
    win->Destroy();
    return 0;
  }
  win->SetKind(guide.kind);
  win->SetIcon(GuidePicture(guide.icon));
  win->SetPicture(GuidePicture(guide.picture));
  win->SetMainText(Text(guide.mainText));
  win->SetSummaryIcon(GuidePicture(guide.summaryIcon));
  win->SetSummaryMainText(Text(guide.summaryMain));
  win->SetSummarySubText(Text(guide.summarySub));
  win->SetButtonText(Text(guide.button));
  win->SetPictureOffsets(guide.pictureOffsets);
  win->SetSummaryOffsets(guide.summaryOffsets);
  win->CenterWindow(0);
  if (!bModal) {
    win->Show();
    KeepOpen(win);
    return 0;
  }
  DWORD answer = 0;
  win->RunForAnswer(ownerHwnd, 0, &answer);
  win->Destroy();
  return answer;
}

// Picks the largest unit that the size exceeds. The loop ends one step past that unit, so divisor
// and index are stepped back after it: 5242880 exceeds 1024 and 1048576, stops at 1073741824 with
// index 2, and ends as 5.00 and M. The comparison is strict, so exactly 1048576 gives 1024.00 and
// k.
void CapacityNumberAndUnit(UINT64 bytes, CKWStringW* number, CKWStringW* unit) {
  UINT64 divisor = 1024;
  int index = 0;
  // The cap of 3 keeps G as the top unit, so 2048 G is shown as such.
  while (bytes > divisor && index < 3) {
    divisor *= 1024;
    ++index;
  }
  divisor /= 1024;
  if (index > 0) --index;
  // Up to 1024 bytes the loop does not run and the division leaves 1; raising it to 1024 shows 500
  // bytes as 0.49 k.
  if (divisor < 1024) divisor = 1024;
  static constexpr char16_t kUnits[] = {u'k', u'M', u'G'};
  // Either output may be null when the caller wants only the other.
  if (number) *number = CKWStringW::Formatted(u"%.2lf", static_cast<double>(bytes) / static_cast<double>(divisor));
  if (unit) *unit = CKWStringW(std::u16string(1, kUnits[index < 3 ? index : 2]));
}

CKWStringW FormatCapacityText(UINT64 bytes) {
  CKWStringW number;
  CKWStringW unit;
  CapacityNumberAndUnit(bytes, &number, &unit);
  CFmtString fmt;
  fmt.PropertyString(u"NUMBER", number);
  fmt.PropertyString(u"UNIT", unit);
  return fmt.DoFormat(Text(u"Trovary_CapacityExceed_Prompt3"));
}
