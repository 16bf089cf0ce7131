// The personal list's row menu: the folder entries (add to a folder while all folders are shown,
// move to another one otherwise) and the delete entry, and the batch operations they start.
#include <cstdlib>

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"
#include "public/IKWBatchLogic.h"
#include "public/ITrovaryEvents.h"
#include "public/ITrovaryMgr.h"
#include "window/main/KWCollectListViewLogic.h"

namespace {

constexpr char16_t kDeleteEntry[] = u"delete";
constexpr char16_t kFolderHeading[] = u"folders";
constexpr char16_t kCheckedTexture[] = u"Trovary\\menu_sel.png";
// OK and Cancel with the information icon.
constexpr DWORD kBatchDeletePromptStyle = 0x41;

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

CKWComPtr<IKWData> TitleData(const char16_t* key) {
  CKWComPtr<IKWData> title;
  if (SUCCEEDED(Util::Data::CreateKWData(&title)) && title) title->SetString("strTitle", Text(key).c_str());
  return title;
}

}  // namespace

HRESULT CKWCollectListViewLogic::OnRowClicked(PWEventArgs* args) {
  if (args && args->data) CKWDataReport::GetInstance()->ReportItemTypeAction(args->data->GetDWord("dwItemID"));
  return S_OK;
}

HRESULT CKWCollectListViewLogic::OnRowRightClicked(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  IKWData* data = args->data;
  ShowRowMenu(data->GetInt("nX"), data->GetInt("nY"), data->GetDWord("dwFolderID"));
  CKWDataReport::GetInstance()->ReportItemTypeAction(data->GetDWord("dwItemID"));
  return S_OK;
}

void CKWCollectListViewLogic::ShowRowMenu(int32_t x, int32_t y, DWORD folderId) {
  CKWComPtr<IPWPopupMenu> menu;
  if (!CreatePopupMenu(&menu) || !menu) return;
  menu->CreateMenuWindow(nullptr, nullptr);
  AddFolderEntries(menu, folderId);
  AddMenuEntry(menu, kDeleteEntry, Text(u"Trovary_MenuItem_Delete"), true, CKWStringW());
  DWORD count = 0;
  menu->GetItemElementCount(&count);
  if (count > 0) menu->ShowMenu(0, x, y);
}

void CKWCollectListViewLogic::AddFolderEntries(IPWPopupMenu* menu, DWORD itemFolder) {
  folderMenu_.clear();
  CKWComPtr<IKWArray> folders;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->GetFolderList(&folders);
  const DWORD shown = CurrentFolder();
  menuAddsTo_ = shown == TROVARY::FOLDERID_ALL;
  std::vector<std::pair<FolderEntry, bool>> entries;
  if (!menuAddsTo_ && shown != TROVARY::FOLDERID_UNFOLDED)
    entries.push_back({FolderEntry{TROVARY::FOLDERID_UNFOLDED, Text(u"Trovary_Folder_Default")}, false});
  for (size_t i = 0; folders && i < folders->GetCount(); ++i) {
    CKWComPtr<IKWData> folder;
    if (FAILED(folders->GetData(i, &folder)) || !folder) continue;
    const DWORD id = folder->GetDWord("dwFolderID");
    if (id == TROVARY::FOLDERID_ALL) continue;
    if (!menuAddsTo_ && (id == TROVARY::FOLDERID_UNFOLDED || id == shown)) continue;
    entries.push_back({FolderEntry{id, folder->GetString("strName")}, menuAddsTo_ && id == itemFolder});
  }
  if (entries.empty()) return;
  AddMenuEntry(menu, kFolderHeading, Text(menuAddsTo_ ? u"Trovary_Folder_Menu_AddTo" : u"Trovary_Folder_Menu_MoveTo"),
               false, CKWStringW());
  CKWStringW checked = GetMiscResPath();
  checked.str() += kCheckedTexture;
  for (size_t index = 0; index < entries.size(); ++index) {
    const auto& [entry, check] = entries[index];
    folderMenu_[static_cast<DWORD>(index)] = entry;
    AddMenuEntry(menu, CKWStringW::Formatted(u"%u", static_cast<unsigned>(index)).c_str(), entry.strFolder, true,
                 check ? checked : CKWStringW());
  }
}

void CKWCollectListViewLogic::AddMenuEntry(IPWPopupMenu* menu, const char16_t* name, const CKWStringW& text,
                                           bool enabled, const CKWStringW& texture) {
  CKWComPtr<IPWFrame> item;
  if (FAILED(menu->CreateMenuItem(&item)) || !item) return;
  item->SetName(name);
  item->SetText(text.c_str());
  item->SetEnabled(enabled ? TRUE : FALSE);
  if (!texture.IsEmpty()) item->SetBackground(texture.c_str());
  if (events_) events_->Advise(item.As<IPWElement>(), kPWEventMenuCommand, &CKWCollectListViewLogic::OnMenuCommand);
  menu->AppendItem(item);
}

HRESULT CKWCollectListViewLogic::OnMenuCommand(PWEventArgs* args) {
  if (!args || !args->data) return S_OK;
  const CKWStringW name = args->data->GetString("name");
  if (name.str() == kDeleteEntry) {
    DeleteSelected();
    return S_OK;
  }
  if (name.IsEmpty() || name.str() == kFolderHeading) return S_OK;
  char* end = nullptr;
  const std::string digits = name.ToUtf8();
  const unsigned long index = std::strtoul(digits.c_str(), &end, 10);
  if (end && *end == '\0') MoveSelected(static_cast<DWORD>(index));
  return S_OK;
}

void CKWCollectListViewLogic::DeleteSelected() {
  CKWComPtr<IKWCollectionListView> list = ListControl();
  if (!list) return;
  CKWComPtr<IKWArray> ids;
  list->GetSelectedIds(&ids);
  const size_t count = ids ? ids->GetCount() : 0;
  if (count == 1) {
    Fire(kUiDeleteSelected, ids->GetDWord(0), u"", nullptr);
  } else if (count > 1) {
    CKWComPtr<IPWFrame> root;
    ListFrame()->GetRootFrame(&root);
    DWORD owner = 0;
    if (root) root->GetHWND(&owner);
    CKWComPtr<IPWMsgBox> box;
    int32_t answer = 0;
    if (CreateMsgBoxEx(&box) && box) {
      box->SetCaption(Text(u"Trovary_BatchDelete_Title").c_str());
      box->SetMessage(Text(u"Trovary_BatchDelete_Prompt").c_str());
      box->SetBoxStyle(kBatchDeletePromptStyle);
      box->DoModal(owner, &answer);
    }
    CKWComPtr<IKWBatchDeleteLogic> batch;
    if (answer == kPWAnswerOk && CoreCreateObject(KW_IID(IKWBatchDeleteLogic), &batch) && batch)
      batch->Start(root, ids, TitleData(u"Trovary_Del_ProgressTitle"));
  }
  CKWDataReport::GetInstance()->ReportDeleteFromList();
}

void CKWCollectListViewLogic::MoveSelected(DWORD index) {
  auto it = folderMenu_.find(index);
  CKWComPtr<IKWCollectionListView> list = ListControl();
  if (it == folderMenu_.end() || !list) return;
  const DWORD target = it->second.dwSrvFID;
  CKWComPtr<IKWArray> ids;
  list->GetSelectedIds(&ids);
  CKWComPtr<IPWFrame> root;
  ListFrame()->GetRootFrame(&root);
  CKWComPtr<IKWBatchMoveLogic> batch;
  if (ids && ids->GetCount() > 0 && CoreCreateObject(KW_IID(IKWBatchMoveLogic), &batch) && batch)
    batch->Start(root, target, ids,
                 TitleData(menuAddsTo_ ? u"Trovary_Add_ProgressTitle" : u"Trovary_Move_ProgressTitle"));
  if (menuAddsTo_)
    CKWDataReport::GetInstance()->ReportMoveToNewFolderMenu();
  else
    CKWDataReport::GetInstance()->ReportMoveToFolderMenu();
}
