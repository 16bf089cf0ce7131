/*
 * Looks after the window's panes: it paints the list panel's edge lines, sets least widths for the
 * split panels and offers a guide to the splitters until one has been dragged. Both set-up calls
 * find their frames by skin name and pass over those that are missing. Later work arrives through
 * paint events, drag events and a timer, and Clear cuts these three ties and drops the frame
 * references. The owner calls Clear when the root is destroyed, and the destructor runs it again.
 */
#include "window/main/KWCollectMainWndPanes.h"

#include "client/pw/PWBubbleTipMgr.h"
#include "client/pw/PWEventIds.h"
#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiTimerIds.h"
#include "window/main/KWMainWndAreas.h"

namespace {

constexpr const char16_t* kSplitterNames[] = {u"Splitter1", u"Splitter2"};

void LimitSplitPanel(IPWFrame* root, const char16_t* name, int32_t leastWidth) {
  CKWComPtr<IPWFrame> panel = MainWndChildFrame(root, name);
  // A frame that is not a panel is left without limits.
  if (panel && panel.As<IPWPanel>()) panel->SetSplitLimits(leastWidth, 0);
}

}  // namespace

CKWCollectMainWndPanes::CKWCollectMainWndPanes() {
  if (SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWCollectMainWndPanes::OnTimer);
}

CKWCollectMainWndPanes::~CKWCollectMainWndPanes() {
  // Clear erases the timeout through timer_, so it has to run before the delegate is released.
  Clear();
  if (timer_) {
    DisconnectHandlers1(timer_);
    ReleaseDelegate(timer_);
  }
}

void CKWCollectMainWndPanes::Clear() {
  // The delegate itself is kept here and released in the destructor; just its pending timeout is
  // cancelled.
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSplitGuide);
  events_.UnadviseAll();
  paints_.DetachAll();
  for (CKWComPtr<IPWElement>& splitter : splitters_) splitter = nullptr;
  line_ = nullptr;
  root_ = nullptr;
}

// ---- the list panel's line ----
void CKWCollectMainWndPanes::SetUpListLine(IPWFrame* root) {
  root_ = root;
  CKWComPtr<IPWFrame> panel = MainWndChildFrame(root, u"ListViewPanel");
  if (!panel) return;
  CKWComPtr<IPWTexture> line;
  if (!CreateTextureObject(&line) || !line) return;
  line->LoadFromFile((GetMiscResPath() + u"Trovary\\vline.gft").c_str());
  if (CKWComPtr<IPWPanel> asPanel = panel.As<IPWPanel>()) asPanel->SetTexture(line);
  // Kept for the paint handler, which asks the texture for its path at each paint and draws
  // nothing while this is null.
  line_ = line;
  CKWComPtr<IPWElement> element = panel.As<IPWElement>();
  DWORD id = 0;
  element->GetElementId(&id);
  // The handler is registered under the panel's own element id.
  if (SUCCEEDED(paints_.Attach(element))) paints_.AddHandler(id, kPWEventPaint, &CKWCollectMainWndPanes::OnListPanelPaint);
}

// One pixel of line at each edge of the panel: the right one, then the left one.
HRESULT CKWCollectMainWndPanes::OnListPanelPaint(PWEventArgs* message, DWORD, DWORD, DWORD) {
  if (!message || !message->canvas || !line_) return S_OK;
  CKWStringW path;
  line_->GetTexturePath(&path);
  PWRect right = message->rect;
  // For a panel from 0 to 300 the right strip covers 299 to 300 and the left one 0 to 1.
  right.left = right.right - 1;
  message->canvas->DrawPicture(right, path.c_str());
  PWRect left = message->rect;
  left.right = left.left + 1;
  message->canvas->DrawPicture(left, path.c_str());
  return S_OK;
}

// ---- the split panels and the splitter guide ----
void CKWCollectMainWndPanes::SetUpSplitters(IPWFrame* root) {
  root_ = root;
  // The limits come before the early return below, so they also hold for users who have already
  // dragged a splitter.
  LimitSplitPanel(root, u"MainPanel", kMainPanelLeastWidth);
  LimitSplitPanel(root, u"ContentPanel", kContentPanelLeastWidth);
  BOOL dragged = FALSE;
  // Without the section the guide is still offered; the drag cannot be remembered then.
  if (ConfigGetBool("bAlreadyDragSplit", &dragged) && dragged) return;
  // The guide waits for the multi-selection tip. That tip's timer starts while the list is
  // attached, earlier in the same window creation, so a tip first shown now brings the guide at a
  // later opening.
  BOOL multiSelShown = FALSE;
  if (ConfigGetBool("bShowMultiSelTips", &multiSelShown) && multiSelShown && timer_)
    KWTimer::SetTimeout(kSplitGuideDelayMs, timer_.get(), kUiTimerSplitGuide);
  // Drags are watched even when no guide was scheduled, so an early drag already rules out later
  // guides.
  for (size_t i = 0; i < std::size(kSplitterNames); ++i) {
    CKWComPtr<IPWFrame> splitter = MainWndChildFrame(root, kSplitterNames[i]);
    if (!splitter) continue;
    splitters_[i] = splitter.As<IPWElement>();
    events_.Advise(splitters_[i], kPWEventDragBegin, &CKWCollectMainWndPanes::OnSplitterDrag);
  }
}

HRESULT CKWCollectMainWndPanes::OnTimer(DWORD timerId) {
  if (timerId == kUiTimerSplitGuide) ShowSplitGuide();
  return S_OK;
}

void CKWCollectMainWndPanes::ShowSplitGuide() {
  // Looked up again when the timer fires, which is after set-up has returned; the bubble points at
  // the middle of the first splitter.
  CKWComPtr<IPWFrame> splitter = MainWndChildFrame(root_, u"Splitter1");
  if (!splitter) return;
  PWRect rc{};
  splitter->GetScreenRect(&rc);
  BubbleTipMgr2::PopupGuideBubbleTip(u"CollectSplitTips", root_, nullptr, nullptr,
                                     {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

// The first drag of either splitter ends the guide for good.
HRESULT CKWCollectMainWndPanes::OnSplitterDrag(PWEventArgs*) {
  ConfigSetBool("bAlreadyDragSplit", TRUE);
  CKWComPtr<IKWConfigService> config;
  // The section is committed at once, so the flag does not have to wait for a later save.
  if (GetConfigService(&config) && config) config->CommitSection(kTrovaryConfigSection);
  // Both splitters are released, whichever one was dragged, since one drag is enough to settle the
  // flag.
  for (CKWComPtr<IPWElement>& splitter : splitters_) {
    if (splitter) events_.Unadvise(splitter, kPWEventDragBegin);
    splitter = nullptr;
  }
  return S_OK;
}
