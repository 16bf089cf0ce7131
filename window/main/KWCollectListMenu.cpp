// The personal list's row menu: its two contributions, the folder sub-menu (add to a folder while
// all folders are shown, move to another one otherwise) and the delete entry, and the batch
// operations they start.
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

constexpr char16_t kCheckedTexture[] = u"Trovary\\menu_sel.png";
// OK and Cancel with the information icon.
constexpr DWORD kBatchDeletePromptStyle = 0x41;

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// Null when the data object cannot be created; the batch operations are then started with a null
// title.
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
  const DWORD id = data->GetDWord("dwItemID");
  rowMenu_.Show(data->GetInt("nX"), data->GetInt("nY"), id, data->GetDWord("dwFolderID"));
  CKWDataReport::GetInstance()->ReportItemTypeAction(id);
  return S_OK;
}

// An unknown contribution, or an entry that could not be built, still answers S_OK but with a null
// *entry, so the caller must check it. Detach hands the reference over to the caller.
HRESULT CKWCollectListViewLogic::BuildRowMenuEntry(DWORD contribution, IKWData* context, IKWData** entry) {
  if (!context || !entry) return E_FAIL;
  CKWComPtr<IKWData> made;
  if (contribution == kCollectRowMenuDeleteId)
    made = RowMenuDeleteEntry();
  else if (contribution == kCollectRowMenuFoldersId)
    made = FolderSubMenuEntry(context->GetDWord("dwFolderId"));
  *entry = made.Detach();
  return S_OK;
}

// The folders the selection can go to: all but the item's own one while all folders are shown
// (add to), all but the shown one (and Default first) in a folder view (move to).
CKWComPtr<IKWData> CKWCollectListViewLogic::FolderSubMenuEntry(DWORD itemFolder) {
  // Cleared before anything can fail, so a choice can never resolve to a folder of an earlier
  // menu.
  folderMenu_.clear();
  CKWComPtr<IKWArray> folders;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->GetFolderList(&folders);
  const DWORD shown = CurrentFolder();
  // Kept as a member because MoveSelected later picks its progress title and its report by the
  // mode this menu was built in.
  menuAddsTo_ = shown == TROVARY::FOLDERID_ALL;
  std::vector<std::pair<FolderEntry, bool>> entries;
  // In a folder view Default is put in by hand to come first, and the loop skips it so that it is
  // not listed twice. While Default itself is shown, both places leave it out.
  if (!menuAddsTo_ && shown != TROVARY::FOLDERID_UNFOLDED)
    entries.push_back({FolderEntry{TROVARY::FOLDERID_UNFOLDED, Text(u"Trovary_Folder_Default")}, false});
  for (size_t i = 0; folders && i < folders->GetCount(); ++i) {
    CKWComPtr<IKWData> folder;
    if (FAILED(folders->GetData(i, &folder)) || !folder) continue;
    const DWORD id = folder->GetDWord("dwFolderID");
    if (id == TROVARY::FOLDERID_ALL) continue;
    if (!menuAddsTo_ && (id == TROVARY::FOLDERID_UNFOLDED || id == shown)) continue;
    // While all folders are shown, the item's own folder stays in the list and carries the check
    // mark; in a folder view nothing is checked.
    entries.push_back({FolderEntry{id, folder->GetString("strName")}, menuAddsTo_ && id == itemFolder});
  }
  CKWComPtr<IKWData> entry;
  CKWComPtr<IKWData> subMenu;
  CKWComPtr<IKWData> children;
  // With no folder to offer the answer is null rather than an empty sub-menu. The nested nodes are
  // created inside the entry, so returning the entry alone is enough.
  if (entries.empty() || FAILED(Util::Data::CreateKWData(&entry)) || !entry ||
      FAILED(entry->GetOrCreateData("subMenu", &subMenu)) || !subMenu ||
      FAILED(subMenu->GetOrCreateData("children", &children)) || !children)
    return nullptr;
  entry->SetString("text", Text(menuAddsTo_ ? u"Trovary_Folder_Menu_AddTo" : u"Trovary_Folder_Menu_MoveTo").c_str());
  CKWStringW checked = GetMiscResPath();
  checked.str() += kCheckedTexture;
  // The position serves both as the child's name and as the key in folderMenu_, which is how a
  // chosen child finds its folder again. With folder 7 shown and folders 5, 7 and 9 in the list,
  // the children are "0" for Default, "1" for 5 and "2" for 9.
  for (size_t index = 0; index < entries.size(); ++index) {
    const auto& [folder, check] = entries[index];
    folderMenu_[static_cast<DWORD>(index)] = folder;
    const std::string name = CKWStringW::Formatted(u"%u", static_cast<unsigned>(index)).ToUtf8();
    CKWComPtr<IKWData> child;
    CKWComPtr<IKWData> properties;
    // A child that cannot be built is skipped without renumbering, so the later names still match
    // their keys.
    if (FAILED(children->GetOrCreateData(name.c_str(), &child)) || !child ||
        FAILED(child->GetOrCreateData("properties", &properties)) || !properties)
      continue;
    properties->SetString("text", folder.strFolder.c_str());
    if (check) properties->SetString("texture", checked.c_str());
  }
  return entry;
}

// The delete entry needs no chosen child. For the folder sub-menu the child's name is parsed back
// into the index given by FolderSubMenuEntry.
HRESULT CKWCollectListViewLogic::RunRowMenuCommand(DWORD contribution, IKWData* chosen, IKWData*) {
  if (contribution == kCollectRowMenuDeleteId) {
    DeleteSelected();
    return S_OK;
  }
  if (contribution != kCollectRowMenuFoldersId || !chosen) return S_OK;
  const std::string digits = chosen->GetString("name").ToUtf8();
  // strtoul turns an empty string into 0 with the end pointer on the terminator, which would pass
  // the check below and pick the first folder.
  if (digits.empty()) return S_OK;
  char* end = nullptr;
  const unsigned long index = std::strtoul(digits.c_str(), &end, 10);
  // Only a name that is a number to its last character counts: "2" goes on, "2x" is ignored.
  if (end && *end == '\0') MoveSelected(static_cast<DWORD>(index));
  return S_OK;
}

// A single row is passed on as a kUiDeleteSelected event, while several rows are confirmed here
// first and then go to the batch logic.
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
    // The owner stays 0 when there is no root frame, and the prompt is then opened without an
    // owner window.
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
  // Reports the use of the command, not its outcome: it is also sent after a cancelled prompt or
  // with nothing selected.
  CKWDataReport::GetInstance()->ReportDeleteFromList();
}

// Serves both adding and moving, since both start the same batch with a target folder and differ
// only in title and report. An index that is not in folderMenu_ does nothing and reports nothing.
void CKWCollectListViewLogic::MoveSelected(DWORD index) {
  auto it = folderMenu_.find(index);
  CKWComPtr<IKWCollectionListView> list = ListControl();
  if (it == folderMenu_.end() || !list) return;
  // Copied out of the map entry, so the calls below no longer depend on folderMenu_ staying as it
  // is.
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
