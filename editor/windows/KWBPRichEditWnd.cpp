/*
 * Runs the editor window for a collected page, from its Complete and Cancel buttons to the
 * decision whether it may close. The buttons only record a close mode and call Close; the decision
 * falls in OnEvent, when the window's own close request arrives. There the content is committed,
 * discarded or asked about, and a refused commit or a dismissed prompt keeps the window open. A
 * forced close, sent through the public request, skips all of this.
 */
#include "editor/windows/KWBPRichEditWnd.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"

namespace {

constexpr char16_t kButtonGroupPart[] = u"Misc\\Trovary.xml|RichEditBtnGroup";

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// Kinds 3 and 5 have their own prompt; any other value, such as 0, gets the general one.
const char16_t* PromptKeyOf(DWORD kind) {
  switch (kind) {
    case kBPCollectKindPlugin:
      return u"Trovary_BPCollection_Prompt";
    case kBPCollectKindPhone:
      return u"Trovary_OLCollection_Prompt";
    default:
      return u"Trovary_NewCollection_Prompt";
  }
}

}  // namespace

CKWBPRichEditWnd::CKWBPRichEditWnd() {
  KWCreateDelegate(closeRequest_, this);
  ConnectHandler(closeRequest_, &CKWBPRichEditWnd::ForceClose);
  // Registered from construction on, so the public request reaches each of these windows without a
  // manager passing it along.
  RegisterListener<IKWBPRichEditWndCloseRequest>(closeRequest_);
}

CKWBPRichEditWnd::~CKWBPRichEditWnd() { DropCloseListener(); }

// Called from FinalDestroy and from the destructor, so a window that never went through
// FinalDestroy leaves the listener list too.
void CKWBPRichEditWnd::DropCloseListener() { UnregisterListener<IKWBPRichEditWndCloseRequest>(closeRequest_); }

HRESULT CKWBPRichEditWnd::OnCreate(IKWData* attributes, IKWData* data) {
  if (FAILED(Base::OnCreate(attributes, data))) return E_FAIL;
  CKWComPtr<IPWPanel> panel;
  FindChildPanel(this, u"Panel", &panel);
  CKWComPtr<IPWPanel> group;
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += kButtonGroupPart;
  // The buttons come from this group, so it must be created inside the panel before they are
  // looked up below.
  if (!panel || FAILED(CreatePanelByXtml(reference.c_str(), &group, panel.As<IPWElement>(), nullptr)) || !group)
    return E_FAIL;
  FindChildFrame(this, u"CompleteBtn", &completeBtn_);
  CKWComPtr<IPWButton> cancel;
  FindChildButton(this, u"CancelBtn", &cancel);
  if (cancel) events_.Advise(cancel.As<IPWElement>(), kPWEventClick, &CKWBPRichEditWnd::OnCancelClick);
  if (completeBtn_) events_.Advise(completeBtn_.As<IPWElement>(), kPWEventClick, &CKWBPRichEditWnd::OnCompleteClick);
  // Sets the button's first state at once instead of waiting for the editor's first report.
  UpdateCompleteBtn();
  return S_OK;
}

HRESULT CKWBPRichEditWnd::FinalDestroy() {
  completeBtn_ = nullptr;
  // The click handlers point at this object, so they end before the base takes the window down.
  events_.UnadviseAll();
  DropCloseListener();
  return Base::FinalDestroy();
}

HRESULT CKWBPRichEditWnd::SetCollectType(DWORD kind) {
  collectKind_ = kind;
  return S_OK;
}

// Both reports count: a text that shrinks back within the limit while the editor is empty
// must not enable Complete, nor content arriving while the text is too long.
void CKWBPRichEditWnd::UpdateCompleteBtn() {
  BOOL hasContent = FALSE;
  HasContent(&hasContent);
  if (completeBtn_) completeBtn_->SetEnabled(hasContent && !exceeded_ ? TRUE : FALSE);
}

HRESULT CKWBPRichEditWnd::OnExceedLimitLenText(int) {
  UpdateCompleteBtn();
  return S_OK;
}

HRESULT CKWBPRichEditWnd::OnHasEditContentChange(BOOL) {
  UpdateCompleteBtn();
  return S_OK;
}

HRESULT CKWBPRichEditWnd::OnCancelClick(PWEventArgs*) {
  if (closing_) return S_OK;
  // Set before Close, because the handling of the close request reads the mode to choose its
  // report and its path.
  closeMode_ = kCloseCancel;
  Close(0);
  return S_OK;
}

HRESULT CKWBPRichEditWnd::OnCompleteClick(PWEventArgs*) {
  if (closing_) return S_OK;
  closeMode_ = kCloseComplete;
  Close(0);
  return S_OK;
}

HRESULT CKWBPRichEditWnd::ForceClose() {
  // Must come before Close: the close request then returns true before any look at the content, so
  // there is no prompt and no commit. Button clicks are ignored from here on.
  closing_ = true;
  Close(0);
  return S_OK;
}

HRESULT CKWBPRichEditWnd::OnEvent(IPWElement* sender, PWEventArgs* args) {
  if (args && args->id == kPWEventCloseRequest && sender == static_cast<IPWElement*>(this)) {
    // Holds the object for the length of the close handling, which may show a prompt and wait for
    // an answer.
    CKWComPtr<IUnknown> keep(static_cast<IPWElement*>(this));
    if (!HandleCloseRequest()) {
      args->result = kPWCloseRefused;
      args->handled = TRUE;
      return S_OK;
    }
  }
  return Base::OnEvent(sender, args);
}

void CKWBPRichEditWnd::ReportClose() {
  CKWDataReport* report = CKWDataReport::GetInstance();
  switch (closeMode_) {
    case kCloseComplete:
      report->ReportBPEditWndClose0();
      // A completed page of kind 5 sends two reports, the general one and its own.
      if (collectKind_ == kBPCollectKindPhone) report->ReportBPEditWndCloseType5();
      break;
    case kCloseCancel:
      report->ReportBPEditWndClose1();
      break;
    default:
      report->ReportBPEditWndClose2();
      break;
  }
}

bool CKWBPRichEditWnd::HandleCloseRequest() {
  ReportClose();
  if (closing_) return true;
  CKWComPtr<IKWRichEditorLogic> logic;
  GetLogic(&logic);
  CKWComPtr<IKWBPRichEditorLogic> own = logic ? logic.As<IKWBPRichEditorLogic>() : CKWComPtr<IKWBPRichEditorLogic>();
  BOOL hasContent = FALSE;
  HasContent(&hasContent);
  // An empty editor closes without a prompt in every mode, Complete included; only the page's
  // picture files are handed to the clean-up.
  if (!hasContent) {
    if (own) own->DiscardReplacePics();
    return true;
  }
  if (closeMode_ == kCloseComplete) return Commit(logic);
  // Cancel arrives here as well when there is content: the click alone discards nothing, the
  // answer decides.
  switch (AskSave()) {
    case kAnswerSave:
      return Commit(logic);
    case kAnswerDiscard:
      if (own) own->DiscardReplacePics();
      return true;
    case kAnswerClosed:
      // The click is forgotten along with the prompt; otherwise a later close by other means would
      // still be reported as a Cancel.
      closeMode_ = kCloseOther;
      return false;
    default:
      return true;
  }
}

bool CKWBPRichEditWnd::Commit(IKWRichEditorLogic* logic) {
  // Without a logic there is nothing to hand over, so the close goes ahead.
  if (!logic || SUCCEEDED(logic->HandEditData())) return true;
  // Closing now would delete the page file with the logic: the collected page would be lost.
  TROVARY_LOG(kLogProgress, u"CKWBPRichEditWnd::Commit!提交被拒绝, 窗口保持打开");
  // Were the mode left at Complete, the next close by other means would skip the prompt and go
  // straight to another commit.
  closeMode_ = kCloseOther;
  return false;
}

int CKWBPRichEditWnd::AskSave() {
  CKWComPtr<IKWData> params;
  Util::Data::CreateKWData(&params);
  if (params) {
    params->SetString("buttonText_1", Text(u"Trovary_Collection_Save").c_str());
    params->SetString("buttonText_2", Text(u"Trovary_Collection_NoSave").c_str());
  }
  DWORD hwnd = 0;
  GetHWND(&hwnd);
  return Util::Misc::MessageBoxEx2(hwnd, Text(PromptKeyOf(collectKind_)).c_str(),
                                   Text(u"Trovary_Collection_Tips").c_str(), kSavePromptStyle, params, nullptr);
}
