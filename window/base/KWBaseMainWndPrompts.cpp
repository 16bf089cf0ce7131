// The window logic base's dialogues with the user: the two delete prompts, the close request
// while files download, the notice that downloads stopped when the account went offline, and
// the settings menu.
#include "client/basalt/KWStringTable.h"
#include "client/granite/KWContact.h"
#include "client/granite/KWOpenUrl.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWNamedEvents.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiTimerIds.h"
#include "window/base/KWBaseMainWndLogic.h"

namespace {

constexpr char kDelItemNoPromptKey[] = "bDelItemNoPrompt";
// The category bits under which the list shows file items: everything, or files.
constexpr DWORD kCategoryAll = 0;
constexpr DWORD kCategoryFile = 32;
// Message-box styles: the extended box with its check box, and Yes/No with the information icon.
constexpr DWORD kDeletePromptStyle = 0x49;
constexpr DWORD kYesNoInfoStyle = MB_YESNO | MB_ICONINFORMATION;
// The menu items' offset from the settings button.
constexpr int32_t kMenuOffsetX = -10;
constexpr int32_t kMenuOffsetY = -1;

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName()); }

struct SettingMenuRow {
  const char16_t* name;
  const char16_t* textKey;
  const char16_t* urlKey;
  HRESULT (CKWDataReport::*report)();
};
constexpr SettingMenuRow kSettingMenu[] = {
    {u"WebAsst", u"Trovary_CollectionWnd_SettingWebAsst", u"URL_SettingMenu_WebAsst",
     &CKWDataReport::ReportSettingMenuWebAsst},
    {u"OlAsst", u"Trovary_CollectionWnd_SettingOlAsst", u"URL_SettingMenu_OlAsst",
     &CKWDataReport::ReportSettingMenuOlAsst},
    {u"Help", u"Trovary_CollectionWnd_SettingHelp", u"URL_SettingMenu_Help", &CKWDataReport::ReportSettingMenuHelp},
};

}  // namespace

HRESULT CKWBaseMainWndLogic::ConfirmDelete() {
  // Without the section the choice cannot be kept, so the box asks without the check box.
  const bool canRemember = HasTrovaryConfig();
  BOOL noPrompt = FALSE;
  if (canRemember && ConfigGetBool(kDelItemNoPromptKey, &noPrompt) && noPrompt) return S_OK;
  CKWComPtr<IKWData> params;
  Util::Data::CreateKWData(&params);
  if (params) {
    params->SetString("buttonText_1", Text(u"Trovary_Ok").c_str());
    params->SetString("buttonText_2", Text(u"Trovary_Cancel").c_str());
    if (canRemember) params->SetString("checkButtonText", Text(u"Trovary_MsgBox_CheckBox").c_str());
    params->SetDWord("bottomLeftType", 1);
  }
  CKWComPtr<IKWData> result;
  const int answer = Util::Misc::MessageBoxEx2(RootHwnd(), Text(u"Trovary_MsgBox_DeleteCollection").c_str(),
                                               Text(u"Trovary_Tip").c_str(), kDeletePromptStyle, params, &result);
  if (answer != kMsgBoxEx2FirstButton) return E_FAIL;
  if (canRemember && result && result->GetBool("bCheckButtonRetVal")) ConfigSetBool(kDelItemNoPromptKey, TRUE);
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::ConfirmDeleteOnIndependentWnd() {
  const int answer = Util::Misc::MessageBoxExW(RootHwnd(), Text(u"Trovary_MsgBox_DeleteCollection_OnIndependentWnd").c_str(),
                                               Text(u"Trovary_Tip").c_str(), kYesNoInfoStyle);
  return answer == IDYES ? S_OK : E_FAIL;
}

HRESULT CKWBaseMainWndLogic::OnCloseRequest(PWEventArgs* args) {
  if (!args) return S_OK;
  // The client is exiting: the window goes, downloads or not, and nobody is asked.
  if (args->immediate) {
    if (CKWComPtr<IKWMainWndLogic> outer = OuterWnd()) outer->OnCloseWnd(0);
    return S_OK;
  }
  DWORD category = kCategoryAll;
  if (list_) list_->GetCategory(&category);
  const BOOL fileItemsShown = (category == kCategoryAll || category == kCategoryFile) ? TRUE : FALSE;
  BOOL closed = TRUE;
  FireTrovaryFileEvent(u"OnMainWndClosed(bFileItemShow, pbClosed)",
                       [&](ITrovaryFileEvents* l) { l->OnMainWndClosed(fileItemsShown, &closed); });
  bool veto = false;
  if (!closed) {
    // With file items shown their views asked the user themselves; otherwise the window asks.
    if (fileItemsShown) {
      veto = true;
    } else if (Util::Misc::MessageBoxExW(RootHwnd(), Text(u"Trovary_CloseFileDownload").c_str(),
                                         Text(u"Trovary_WariningTip").c_str(), kYesNoInfoStyle) == IDYES) {
      BOOL cancel = FALSE;
      FireTrovaryFileEvent(u"OnBeNeedCancelFileDownLoad(pbNeed)",
                           [&](ITrovaryFileEvents* l) { l->OnBeNeedCancelFileDownLoad(&cancel); });
    } else {
      veto = true;
    }
  }
  if (veto) {
    args->result = kPWCloseRefused;
    args->handled = TRUE;
    return S_OK;
  }
  if (CKWComPtr<IKWMainWndLogic> outer = OuterWnd()) outer->OnCloseWnd(0);
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::OnAccountStatus(DWORD kind, DWORD account, IKWData* data) {
  if (kind != kKWAccountStatusChanged || account != Util::Contact::GetSelfUin() || !data ||
      data->GetDWord("wStatus") != kKWAccountStatusOffline)
    return S_OK;
  CKWComPtr<IKWNetworkCheckService> network;
  BOOL available = FALSE;
  if (CoreGetService(SID_KWNetworkCheckService, &network) && network && SUCCEEDED(network->IsNetworkAvailable(&available)) &&
      available)
    return S_OK;
  BOOL cancelled = FALSE;
  FireTrovaryFileEvent(u"OnBeNeedCancelFileDownLoad(pbNeed)",
                       [&](ITrovaryFileEvents* l) { l->OnBeNeedCancelFileDownLoad(&cancelled); });
  // The box waits for the status change to be over.
  if (cancelled && offlineNotice_) KWTimer::SetTimeout(0, offlineNotice_.get(), kUiTimerOfflineNotice);
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::OnOfflineNotice(DWORD) {
  Util::Misc::MessageBoxExW(RootHwnd(), Text(u"Trovary_Download_StatusOffLine").c_str(), Text(u"Trovary_WariningTip").c_str(),
                            MB_ICONINFORMATION);
  return S_OK;
}

void CKWBaseMainWndLogic::BuildSettingMenu() {
  if (!CreatePopupMenu(&menu_) || !menu_) return;
  menu_->CreateMenuWindow(settingBtn_, nullptr);
  for (const SettingMenuRow& row : kSettingMenu) {
    CKWComPtr<IPWFrame> item;
    if (FAILED(menu_->CreateMenuItem(&item)) || !item) continue;
    item->SetName(row.name);
    item->SetText(Text(row.textKey).c_str());
    if (CKWComPtr<IPWElement> element = item.As<IPWElement>())
      events_.Advise(element, kPWEventMenuCommand, &CKWBaseMainWndLogic::OnMenuCommand);
    menu_->AppendItem(item);
  }
}

HRESULT CKWBaseMainWndLogic::OnSettingClick(PWEventArgs*) {
  if (!settingBtn_) return S_OK;
  if (!menu_) BuildSettingMenu();
  if (!menu_) return S_OK;
  PWRect rc{};
  if (CKWComPtr<IPWFrame> button = settingBtn_.As<IPWFrame>()) button->GetScreenRect(&rc);
  menu_->ShowMenu(0, rc.left + kMenuOffsetX, rc.bottom + kMenuOffsetY);
  return S_OK;
}

HRESULT CKWBaseMainWndLogic::OnMenuCommand(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  const CKWStringW name = args->data->GetString("name");
  for (const SettingMenuRow& row : kSettingMenu) {
    if (name.str() != row.name) continue;
    // The addresses are the client's own texts, not outside input.
    const CKWStringW url = Text(row.urlKey);
    (CKWDataReport::GetInstance()->*row.report)();
    if (!url.IsEmpty()) Util::URL::OpenUrlInIM(url.c_str());
    break;
  }
  return S_OK;
}
