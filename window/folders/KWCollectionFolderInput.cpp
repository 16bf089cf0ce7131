// The folder pane's answers to the user: choosing and creating folders, the folder menu with
// rename and delete, and drags and drops of items onto folders.
#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWMessageBox.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "core/text/TextUtils.h"
#include "core/text/Utf8Cut.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"
#include "public/IKWBatchLogic.h"
#include "public/ITrovaryMgr.h"
#include "window/folders/FolderCtrlEvents.h"
#include "window/folders/KWCollectionFolderLogic.h"

namespace {

// A folder name takes at most this many bytes in its UTF-8 form.
constexpr size_t kFolderNameBytes = 30;
// The command ids are positions in menuTexts_, because ShowFolderMenu uses the loop index as the
// id. Reordering those texts means changing these two constants as well.
constexpr DWORD kMenuRename = 0;
constexpr DWORD kMenuDelete = 1;
// OK and Cancel with the information icon.
constexpr DWORD kDeletePromptStyle = 0x41;

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// The input box over the owner; true and the entered name, cut to the folder-name limit, when
// the user confirms.
bool AskFolderName(DWORD ownerHwnd, const char16_t* title, const CKWStringW& preset, CKWStringW* name) {
  CKWComPtr<IPWInputBox> box;
  if (!CreateInnerObject(&box) || !box) return false;
  box->SetCaption(Text(title).c_str());
  box->SetPrompt(Text(u"Trovary_Folder_EditLabel").c_str());
  box->SetInputText(preset.c_str());
  int32_t answer = 0;
  box->DoModal(ownerHwnd, &answer);
  // Any other answer leaves *name unwritten and returns false, and the callers then drop the
  // action.
  if (answer != kPWAnswerOk) return false;
  CKWStringW typed;
  // The limit counts bytes, not characters: 30 ASCII letters fit, but only ten characters that
  // take three bytes each.
  box->GetInputText(&typed);
  *name = CutToUtf8Bytes(typed, kFolderNameBytes);
  return true;
}

}  // namespace

// Connected to double clicks and to expanding; it leaves the event's arguments untouched.
HRESULT CKWCollectionFolderLogic::OnNothing(PWEventArgs*) { return S_OK; }

// Only the user's own folders get a menu. The All, default and new-folder rows are ruled out by
// entry, since the first two also have the folder kind.
HRESULT CKWCollectionFolderLogic::OnRightButton(PWEventArgs* args) {
  if (!args) return S_OK;
  const DWORD entry = HitEntry(args->pt);
  if (!entry || entry == newEntry_ || entry == allEntry_ || entry == defaultEntry_) return S_OK;
  if (KindOf(entry) != kFolderEntryFolder) return S_OK;
  ShowFolderMenu(entry);
  return S_OK;
}

// A click on a folder row is only reported here; telling the window about the chosen folder is
// left to OnSelChanged. A click on the new-folder row starts the creation and is marked handled.
HRESULT CKWCollectionFolderLogic::OnLeftClick(PWEventArgs* args) {
  if (!args) return S_OK;
  const DWORD entry = HitEntry(args->pt);
  if (!entry) return S_OK;
  const DWORD kind = KindOf(entry);
  if (kind == kFolderEntryFolder) {
    DWORD folderId = 0;
    if (FolderOf(entry, &folderId)) CKWDataReport::GetInstance()->ReportSelectFolder(folderId);
  } else if (kind == kFolderEntryNewFolder) {
    NewFolder();
    CKWDataReport::GetInstance()->ReportNewFolderCmd();
    args->handled = TRUE;
  }
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::OnSelChanged(PWEventArgs* args) {
  if (!args) return S_OK;
  const DWORD entry = args->param;
  const DWORD kind = KindOf(entry);
  if (kind != kFolderEntryFolder) {
    // The new-folder row has kind 2 and so answers 1, while a folder row answers 0 below.
    args->result = static_cast<int64_t>(kind) - 1;
    return S_OK;
  }
  DWORD folderId = 0;
  if (FolderOf(entry, &folderId)) {
    CKWComPtr<IKWData> data;
    if (SUCCEEDED(Util::Data::CreateKWData(&data)) && data) {
      data->SetDWord("dwSrvFID", folderId);
      // Despite the event's name, this goes out whenever a folder row becomes selected, carrying
      // that folder's id.
      Fire(kUiFolderCreated, data);
    }
  }
  args->result = 0;
  return S_OK;
}

// A target needs a folder id, which the new-folder row lacks. With folder 5 selected, the row of
// folder 7 accepts a drop and the row of folder 5 refuses it.
bool CKWCollectionFolderLogic::AcceptsDrop(DWORD entry) {
  DWORD target = 0, shown = 0;
  if (!FolderOf(entry, &target) || target == TROVARY::FOLDERID_ALL) return false;
  if (!FolderOf(SelectedEntry(), &shown)) return false;
  return target != shown;
}

HRESULT CKWCollectionFolderLogic::OnDragOver(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  // bAllow is written only to permit the drop; on a refusal it keeps the value the sender gave it.
  if (AcceptsDrop(args->data->GetDWord("dwLocFID"))) args->data->SetBool("bAllow", true);
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::OnDrop(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  const DWORD entry = args->data->GetDWord("dwLocFID");
  DWORD folderId = 0;
  // The drop asks what the drag-over asked: never into All, never into the folder shown.
  if (AcceptsDrop(entry) && FolderOf(entry, &folderId)) {
    CKWComPtr<IKWArray> ids;
    CKWComPtr<IKWBatchMoveLogic> move;
    if (SUCCEEDED(args->data->GetArray("dwIDs", &ids)) && ids && CoreCreateObject(KW_IID(IKWBatchMoveLogic), &move) &&
        move)
      move->Start(RootFrame(), folderId, ids, nullptr);
  }
  CKWDataReport::GetInstance()->ReportDropOnFolder();
  return S_OK;
}

void CKWCollectionFolderLogic::ShowFolderMenu(DWORD entry) {
  CKWComPtr<IPWPopupMenu> menu;
  if (!CreatePopupMenu(&menu) || !menu) return;
  // The sink is made for the first menu and reused by later ones; the destructor releases it.
  if (!menuSink_ && SUCCEEDED(KWCreateDelegate(menuSink_, this)))
    ConnectHandler(menuSink_, &CKWCollectionFolderLogic::OnMenuCommand);
  for (size_t i = 0; i < menuTexts_.size(); ++i) menu->AppendMenuItem(static_cast<DWORD>(i), menuTexts_[i].c_str(), 0);
  menu->SetMenuSink(menuSink_.get());
  // Must be set before the menu is shown, because OnMenuCommand learns from it which row the
  // command is for.
  menuEntry_ = entry;
  menu->TrackPopup(Util::PW::GetCursorPos(), Hwnd());
}

HRESULT CKWCollectionFolderLogic::OnMenuCommand(DWORD id, IPWElement*, PWEventArgs* args) {
  if (id != kPWEventMenuCommand || !args) return S_OK;
  // The entry is taken and cleared before any box opens, so it serves one command; a further
  // command without a new menu finds 0 and does nothing.
  const DWORD entry = menuEntry_;
  menuEntry_ = 0;
  if (!entry) return S_OK;
  if (args->param == kMenuRename) Rename(entry);
  if (args->param == kMenuDelete) Delete(entry);
  return S_OK;
}

// No row is inserted here. The manager is asked to add the folder, and the row appears when
// OnAddFolder or a list refresh brings it in.
void CKWCollectionFolderLogic::NewFolder() {
  CKWStringW name;
  if (!AskFolderName(RootHwnd(), u"Trovary_Folder_NewAdd", CKWStringW(), &name)) return;
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->AddFolder(name);
  CKWDataReport::GetInstance()->ReportAddFolder();
}

// False for a row without a folder, in which case the text is not read.
bool CKWCollectionFolderLogic::FolderAndText(DWORD entry, DWORD* folderId, CKWStringW* text) {
  if (!FolderOf(entry, folderId)) return false;
  tree_->GetTreeItemText(entry, text);
  return true;
}

void CKWCollectionFolderLogic::Rename(DWORD entry) {
  DWORD folderId = 0;
  CKWStringW current;
  if (!FolderAndText(entry, &folderId, &current)) return;
  CKWStringW name;
  // The folder id was read before the box opened, so the rename still reaches the right folder if
  // the tree's rows change meanwhile.
  if (!AskFolderName(RootHwnd(), u"Trovary_Folder_Rename", current, &name)) return;
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->ModifyFolder(folderId, name);
  CKWDataReport::GetInstance()->ReportRenameFolder();
}

void CKWCollectionFolderLogic::Delete(DWORD entry) {
  DWORD folderId = 0;
  CKWStringW name;
  if (!FolderAndText(entry, &folderId, &name)) return;
  // The box reads its text as markup: a name with < & or " must show as typed.
  CKWStringW escaped;
  EscapeXml(name, escaped);
  CFmtString fmt;
  fmt.PropertyString(u"FOLDER", escaped.c_str());
  CKWComPtr<IPWMsgBox> box;
  if (!CreateMsgBoxEx(&box) || !box) return;
  box->SetCaption(Text(u"Trovary_Folder_DelFolder").c_str());
  // The FOLDER property puts the escaped name into the loaded prompt text.
  box->SetMessage(fmt.DoFormat(Text(u"Trovary_Folder_DelFolder_Prompt").c_str()).c_str());
  box->SetBoxStyle(kDeletePromptStyle);
  int32_t answer = 0;
  box->DoModal(RootHwnd(), &answer);
  if (answer != kPWAnswerOk) return;
  // DelFolder takes a list, so the single id is wrapped in an array. The row stays until
  // OnDelFolder reports the outcome.
  CKWComPtr<IKWArray> ids;
  if (FAILED(Util::Data::CreateKWArray(&ids)) || !ids) return;
  ids->AddDWord(folderId);
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->DelFolder(ids);
  CKWDataReport::GetInstance()->ReportDeleteFolder();
}
