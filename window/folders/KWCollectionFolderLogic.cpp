/*
 * Keeps a tree of folder rows in step with the collection. The constructor connects and registers
 * the collection's event handlers; Create later builds the control, its fixed rows and the rows of
 * the listed folders. Two maps, entry to folder and folder to entry, tie rows to folder ids and
 * must change together. Collection events can arrive before Create has run, so the handlers that
 * touch the tree test tree_ first. What the rest of the window needs to know goes out through
 * Fire, under the control's window handle.
 */
#include "window/folders/KWCollectionFolderLogic.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/ITrovaryMgr.h"
#include "window/folders/FolderCtrlEvents.h"

namespace {

// Expand buttons, full-row selection, no horizontal scrolling.
constexpr DWORD kTreeStyle = 0x9001;
constexpr char16_t kNewFolderPicture[] = u"Trovary\\folderAdd.png";

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// The format brings the brackets: "(%d)" with a count of 12 gives "(12)".
CKWStringW CountText(const char16_t* format, DWORD count) {
  CKWStringW text;
  text.Format(format, count);
  return text;
}

}  // namespace

CKWCollectionFolderLogic::CKWCollectionFolderLogic() {
  // All handlers are connected before the delegate is registered, so an event that comes right
  // after registration already finds them. The slot numbers must match the positions of the events
  // in the 27-slot delegate.
  CreateDelegate27(trovaryEvents_, this);
  ConnectHandlerSlot<20>(trovaryEvents_, &CKWCollectionFolderLogic::OnRefleshFolder);
  ConnectHandlerSlot<21>(trovaryEvents_, &CKWCollectionFolderLogic::OnRefleshFoldersInfo);
  ConnectHandlerSlot<22>(trovaryEvents_, &CKWCollectionFolderLogic::OnAddFolder);
  ConnectHandlerSlot<23>(trovaryEvents_, &CKWCollectionFolderLogic::OnModifyFolder);
  ConnectHandlerSlot<24>(trovaryEvents_, &CKWCollectionFolderLogic::OnDelFolder);
  ConnectHandlerSlot<25>(trovaryEvents_, &CKWCollectionFolderLogic::OnMoveToFolder);
  ConnectHandlerSlot<26>(trovaryEvents_, &CKWCollectionFolderLogic::OnMovements);
  // registered_ keeps the outcome, so the destructor withdraws only a registration that succeeded.
  if (trovaryEvents_)
    registered_ = CoreRegisterExtension(KW_IID(ITrovaryEvents), GUID_NULL, 0,
                                        static_cast<ITrovaryEvents*>(trovaryEvents_.get()));
}

CKWCollectionFolderLogic::~CKWCollectionFolderLogic() {
  // Unregistering comes first: the core must stop calling the delegate before its handlers are cut
  // and it is released.
  if (registered_) CoreUnregisterExtension(KW_IID(ITrovaryEvents), static_cast<ITrovaryEvents*>(trovaryEvents_.get()));
  DisconnectHandlers27(trovaryEvents_);
  ReleaseDelegate(trovaryEvents_);
  DisconnectHandlers1(menuSink_);
  ReleaseDelegate(menuSink_);
  // The element handlers point back at this object, so they are removed while the control is still
  // held.
  if (events_) events_->UnadviseAll();
  events_.reset();
  tree_ = nullptr;
  ctrl_ = nullptr;
}

HRESULT CKWCollectionFolderLogic::Create(IPWFrame* pParent, IKWData* pParam) {
  // A second call keeps the existing tree. ctrl_ is set only once the control has also given its
  // tree interface, so a call that failed earlier can be tried again.
  if (ctrl_) return S_OK;
  CKWComPtr<IKWQCollectFolderCtrl> ctrl;
  if (!CreateInnerObject(&ctrl) || !ctrl) return S_OK;
  tree_ = ctrl.As<IPWTreeCtrl>();
  if (!tree_) return S_OK;
  ctrl_ = ctrl;
  if (pParent) pParent->AddChild(ctrl_);
  ctrl_->OnCreate(nullptr, pParam);
  ctrl_->SetName(u"treeCtrl");
  CKWComPtr<IKWData> skin;
  if (SUCCEEDED(Util::Data::CreateKWData(&skin))) {
    skin->SetString("class", u"CollectFolderCtrl");
    ctrl_->SetAttributes(skin);
  }
  ctrl_->SetStyle(kTreeStyle);

  CKWComPtr<IPWElement> element = ctrl_.As<IPWElement>();
  // The handlers go in before the rows are made and All is selected, so a selection change raised
  // by that step reaches OnSelChanged.
  events_ = std::make_unique<CKWElementEventMap<CKWCollectionFolderLogic>>(this);
  events_->Advise(element, kPWEventRightClick, &CKWCollectionFolderLogic::OnRightButton);
  events_->Advise(element, kPWEventClick, &CKWCollectionFolderLogic::OnLeftClick);
  events_->Advise(element, kPWEventDoubleClick, &CKWCollectionFolderLogic::OnNothing);
  events_->Advise(element, kPWEventTreeExpand, &CKWCollectionFolderLogic::OnNothing);
  events_->Advise(element, kPWEventTreeSelChanged, &CKWCollectionFolderLogic::OnSelChanged);
  events_->Advise(element, kFolderCtrlDrop, &CKWCollectionFolderLogic::OnDrop);
  events_->Advise(element, kFolderCtrlDragOverQuery, &CKWCollectionFolderLogic::OnDragOver);

  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  DWORD total = 0;
  if (mgr) mgr->GetFolderTotal(TROVARY::FOLDERID_ALL, &total);
  // All is the one top-level row; the others are inserted as its children.
  tree_->InsertTreeItem(kPWTreeRoot, Text(u"Trovary_Folder_All").c_str(), 0, &allEntry_);
  entryToFolder_[allEntry_] = TROVARY::FOLDERID_ALL;
  folderToEntry_[TROVARY::FOLDERID_ALL] = allEntry_;
  ctrl_->SetItemCountText(allEntry_, CountText(u"(%d)", total).c_str());

  total = 0;
  if (mgr) mgr->GetFolderTotal(TROVARY::FOLDERID_UNFOLDED, &total);
  // The default row comes first under All and the new-folder row after it; AddEntry later places
  // folders between the two.
  tree_->InsertTreeItemAfter(allEntry_, kPWTreeFirst, Text(u"Trovary_Folder_Default").c_str(), 0, &defaultEntry_);
  entryToFolder_[defaultEntry_] = TROVARY::FOLDERID_UNFOLDED;
  folderToEntry_[TROVARY::FOLDERID_UNFOLDED] = defaultEntry_;
  ctrl_->SetItemCountText(defaultEntry_, CountText(u"(%d)", total).c_str());

  // This row is left out of both maps, so FolderOf fails for it and every action that needs a
  // folder id passes it by.
  tree_->InsertTreeItemAfter(allEntry_, defaultEntry_, Text(u"Trovary_Folder_NewAdd").c_str(), 0, &newEntry_);
  ctrl_->SetItemKind(newEntry_, kFolderEntryNewFolder);
  CKWStringW picture = GetMiscResPath();
  picture.str() += kNewFolderPicture;
  tree_->SetTreeItemPictures(newEntry_, picture.c_str(), picture.c_str());

  CKWComPtr<IKWArray> folders;
  if (mgr) mgr->GetFolderList(&folders);
  // Without a manager the list stays null and the loop never runs, which is why the body uses mgr
  // without a test.
  for (size_t i = 0; folders && i < folders->GetCount(); ++i) {
    CKWComPtr<IKWData> folder;
    if (FAILED(folders->GetData(i, &folder)) || !folder) continue;
    const DWORD id = folder->GetDWord("dwFolderID");
    // These two already have their fixed rows; adding them again would give one folder two rows
    // and overwrite its map entry.
    if (id == TROVARY::FOLDERID_ALL || id == TROVARY::FOLDERID_UNFOLDED) continue;
    DWORD count = 0;
    mgr->GetFolderTotal(id, &count);
    AddEntry(id, folder->GetString("strName"), count);
  }
  tree_->ExpandTreeItem(allEntry_, TRUE);
  tree_->SelectTreeItem(allEntry_);
  // Rename first, Delete second: the order the menu command ids rely on.
  menuTexts_ = {Text(u"Trovary_Folder_Menu_Rename"), Text(u"Trovary_Folder_DelFolder")};
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::GetTreeCtrl(IKWQCollectFolderCtrl** ppCtrl) {
  if (!ppCtrl) return E_POINTER;
  *ppCtrl = CKWComPtr<IKWQCollectFolderCtrl>(ctrl_).Detach();
  return S_OK;
}

// Answers the guide event by writing the new-folder row's screen rectangle into the firer's own
// data. When the row or its rectangle is not available, the data stays untouched.
HRESULT CKWCollectionFolderLogic::OnEvent(DWORD eventId, DWORD, const char16_t*, IKWData* data) {
  if (eventId != kUiShowFolderGuide || !data || !tree_ || !newEntry_) return S_OK;
  PWRect rc{};
  if (FAILED(tree_->GetTreeItemRect(newEntry_, FALSE, &rc))) return S_OK;
  PWPoint topLeft{rc.left, rc.top};
  PWPoint bottomRight{rc.right, rc.bottom};
  CKWComPtr<IPWElement> element = ctrl_.As<IPWElement>();
  // The corners go from the control's coordinates to the window's, and the window's screen origin
  // is added below: a window at 300 and a corner at 12 give 312.
  Util::PW::FramePoint2WindowPoint(element, &topLeft);
  Util::PW::FramePoint2WindowPoint(element, &bottomRight);
  CKWComPtr<IPWWindow> window;
  PWRect screen{};
  if (SUCCEEDED(Util::PW::FindWindowByHandle(Hwnd(), &window)) && window) window->GetScreenRect(&screen);
  // By value: the firer reads four numbers, no address crosses the event.
  data->SetInt("nLeft", screen.left + topLeft.x);
  data->SetInt("nTop", screen.top + topLeft.y);
  data->SetInt("nRight", screen.left + bottomRight.x);
  data->SetInt("nBottom", screen.top + bottomRight.y);
  return S_OK;
}

// ---- the collection's folder events ----
HRESULT CKWCollectionFolderLogic::OnRefleshFoldersInfo(int nRspCode, IKWArray* folders) {
  if (nRspCode != 0 || !folders || !tree_) return S_OK;
  // Taken before any row changes, to tell later whether a removed row was the selected one.
  DWORD remembered = SelectedEntry();
  for (size_t i = 0; i < folders->GetCount(); ++i) {
    CKWComPtr<IKWData> record;
    if (FAILED(folders->GetData(i, &record)) || !record) continue;
    const DWORD id = record->GetDWord("dwFolderID");
    CKWStringW name;
    DWORD count = 0;
    // The record supplies only the id; name and count are read from the manager, so they are its
    // current values.
    if (!ReadFolder(id, &name, &count)) continue;
    const DWORD entry = EntryOf(id);
    if (!entry) {
      AddEntry(id, name, count);
    } else {
      tree_->SetTreeItemText(entry, name.c_str());
      ctrl_->SetItemCountText(entry, CountText(u"(%u)", count).c_str());
    }
  }
  // The ids are collected first because RemoveEntry erases from the map being walked, which would
  // invalidate the loop's iterator.
  std::vector<DWORD> gone;
  for (const auto& [entry, id] : entryToFolder_) {
    CKWStringW name;
    DWORD count = 0;
    if (!ReadFolder(id, &name, &count)) gone.push_back(id);
  }
  if (gone.empty()) return S_OK;
  // The early return stands above this line, so each BeginUpdate meets its EndUpdate.
  ctrl_->BeginUpdate();
  bool selectionGone = false;
  for (DWORD id : gone) {
    // Compared before the removal, since EntryOf answers 0 once the row is gone.
    if (EntryOf(id) == remembered) selectionGone = true;
    RemoveEntry(id);
  }
  if (selectionGone) SelectDefault();
  ctrl_->EndUpdate();
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::OnAddFolder(int nRspCode, IKWData* data) {
  if (nRspCode != 0 || !data || !tree_) return S_OK;
  const DWORD id = data->GetDWord("dwFolderID");
  CKWStringW name;
  DWORD count = 0;
  if (!ReadFolder(id, &name, &count)) return S_OK;
  // A folder already shown (the list's refresh came first) keeps its one entry.
  if (const DWORD entry = EntryOf(id)) {
    tree_->SetTreeItemText(entry, name.c_str());
    ctrl_->SetItemCountText(entry, CountText(u"(%u)", count).c_str());
    return S_OK;
  }
  AddEntry(id, name, count);
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::OnModifyFolder(int nRspCode, IKWData* data) {
  if (nRspCode != 0 || !data || !tree_) return S_OK;
  // The new name comes from the event itself; the count text is left alone, and a folder without a
  // row is ignored.
  if (const DWORD entry = EntryOf(data->GetDWord("dwFolderID")))
    tree_->SetTreeItemText(entry, data->GetString("strName").c_str());
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::OnDelFolder(int bDone, IKWData* result) {
  // Here nonzero means done, unlike nRspCode above, where 0 is success. Each result then has its
  // own dwResult, with 0 for a folder really deleted.
  if (!bDone || !result || !tree_) return S_OK;
  DWORD shown = TROVARY::FOLDERID_ALL;
  if (CKWComPtr<ITrovaryMgr> mgr = Mgr()) mgr->GetSelectedFolder(&shown);
  CKWComPtr<IKWArray> results;
  if (FAILED(result->GetArray("arrResult", &results)) || !results) return S_OK;
  bool shownGone = false;
  for (size_t i = 0; i < results->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(results->GetData(i, &entry)) || !entry || entry->GetDWord("dwResult") != 0) continue;
    const DWORD id = entry->GetDWord("dwID");
    if (id == shown) shownGone = true;
    RemoveEntry(id);
  }
  // The selection moves once, after all removals, and only when the manager's selected folder was
  // among them.
  if (shownGone) SelectDefault();
  return S_OK;
}

// Passes on the target folder and the ids that moved. With results 0, 5 and 0 for items 7, 8 and
// 9, the event lists 7 and 9; it is fired even when no item succeeded.
HRESULT CKWCollectionFolderLogic::OnMoveToFolder(int bDone, IKWData* result) {
  if (!bDone || !result) return S_OK;
  CKWComPtr<IKWData> moved;
  if (FAILED(Util::Data::CreateKWData(&moved)) || !moved) return S_OK;
  moved->SetDWord("dwSrvFID", result->GetDWord("dwFolderID"));
  CKWComPtr<IKWArray> done;
  moved->GetOrCreateArray("arrMoveSucItemIDs", &done);
  CKWComPtr<IKWArray> results;
  if (SUCCEEDED(result->GetArray("arrResult", &results)) && results) {
    for (size_t i = 0; i < results->GetCount(); ++i) {
      CKWComPtr<IKWData> entry;
      if (SUCCEEDED(results->GetData(i, &entry)) && entry && entry->GetDWord("dwResult") == 0)
        done->AddDWord(entry->GetDWord("dwID"));
    }
  }
  Fire(kUiMoveResult, moved);
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::OnMovements(IKWArray* movements) {
  // An empty list fires nothing, so receivers of this event get at least one movement.
  if (!movements || movements->GetCount() == 0) return S_OK;
  CKWComPtr<IKWData> data;
  if (FAILED(Util::Data::CreateKWData(&data)) || !data) return S_OK;
  data->SetArray("arrMovement", movements);
  Fire(kUiItemsMoved, data);
  return S_OK;
}

HRESULT CKWCollectionFolderLogic::OnRefleshFolder(DWORD folderId) {
  CKWStringW name;
  DWORD count = 0;
  if (!tree_ || !ReadFolder(folderId, &name, &count)) return S_OK;
  const DWORD entry = EntryOf(folderId);
  // Only an existing row is refreshed; new rows come from OnAddFolder and OnRefleshFoldersInfo.
  if (!entry) return S_OK;
  tree_->SetTreeItemText(entry, name.c_str());
  ctrl_->SetItemCountText(entry, CountText(u"(%u)", count).c_str());
  return S_OK;
}

// ---- entries ----
void CKWCollectionFolderLogic::AddEntry(DWORD folderId, const CKWStringW& name, DWORD count) {
  DWORD before = 0;
  // A new row goes after the one just above the new-folder row, which keeps that row last. From
  // default, new the first folder A gives default, A, new, and the next one, B, gives default, A,
  // B, new.
  tree_->GetPrevSiblingItem(newEntry_, &before);
  DWORD entry = 0;
  // When the insertion fails neither map is touched, so no folder id points at a missing row.
  if (FAILED(tree_->InsertTreeItemAfter(allEntry_, before ? before : kPWTreeFirst, name.c_str(), 0, &entry)) || !entry)
    return;
  entryToFolder_[entry] = folderId;
  folderToEntry_[folderId] = entry;
  ctrl_->SetItemCountText(entry, CountText(u"(%u)", count).c_str());
}

void CKWCollectionFolderLogic::RemoveEntry(DWORD folderId) {
  auto it = folderToEntry_.find(folderId);
  if (it == folderToEntry_.end()) return;
  // The entry is copied out because it is still needed for the tree and the other map before the
  // iterator is erased.
  const DWORD entry = it->second;
  tree_->DeleteTreeItem(entry);
  entryToFolder_.erase(entry);
  folderToEntry_.erase(it);
}

// False means there is no manager or it has no such folder, and the outputs stay unwritten.
// OnRefleshFoldersInfo uses this answer to find rows to remove.
bool CKWCollectionFolderLogic::ReadFolder(DWORD folderId, CKWStringW* name, DWORD* count) {
  CKWComPtr<ITrovaryMgr> mgr = Mgr();
  CKWComPtr<IKWData> info;
  if (mgr) mgr->GetFolderInfo(folderId, &info);
  if (!info) return false;
  *name = info->GetString("strName");
  *count = 0;
  mgr->GetFolderTotal(folderId, count);
  return true;
}

bool CKWCollectionFolderLogic::FolderOf(DWORD entry, DWORD* folderId) const {
  auto it = entryToFolder_.find(entry);
  if (it == entryToFolder_.end()) return false;
  *folderId = it->second;
  return true;
}

// 0 stands for "no row", and callers test for it before they touch the tree.
DWORD CKWCollectionFolderLogic::EntryOf(DWORD folderId) const {
  auto it = folderToEntry_.find(folderId);
  return it == folderToEntry_.end() ? 0 : it->second;
}

DWORD CKWCollectionFolderLogic::KindOf(DWORD entry) {
  // Starts as a folder, so an entry the control gives no kind for is treated as one.
  DWORD kind = kFolderEntryFolder;
  if (ctrl_) ctrl_->GetItemKind(entry, &kind);
  return kind;
}

// Gives 0 when there is no tree or the hit test names no row; the click handlers take that as
// nothing hit.
DWORD CKWCollectionFolderLogic::HitEntry(PWPoint pt) {
  DWORD flags = 0, entry = 0;
  if (tree_) tree_->HitTestTree(pt, &flags, &entry);
  return entry;
}

DWORD CKWCollectionFolderLogic::SelectedEntry() {
  DWORD selected = 0;
  if (tree_) tree_->GetSelectedTreeItem(&selected);
  // With nothing selected the default row stands in, so a drop onto the default folder is then
  // refused as a drop into the folder shown.
  return selected ? selected : defaultEntry_;
}

void CKWCollectionFolderLogic::SelectDefault() {
  if (tree_ && defaultEntry_) tree_->SelectTreeItem(defaultEntry_);
}

DWORD CKWCollectionFolderLogic::Hwnd() {
  DWORD hwnd = 0;
  if (ctrl_) ctrl_->GetHWND(&hwnd);
  return hwnd;
}

// Events are sent under the control's window handle, which is 0 until Create has made the control.
void CKWCollectionFolderLogic::Fire(DWORD eventId, IKWData* data) {
  CKWEventCenter::GetInstance()->Fire(Hwnd(), eventId, 0, u"", data);
}

CKWComPtr<IPWFrame> CKWCollectionFolderLogic::RootFrame() {
  CKWComPtr<IPWFrame> root;
  if (ctrl_) ctrl_->GetRootFrame(&root);
  return root;
}

CKWComPtr<ITrovaryMgr> CKWCollectionFolderLogic::Mgr() {
  CKWComPtr<ITrovaryMgr> mgr;
  // The pointer is cleared on failure, so callers need only test it for null.
  if (!GetTrovaryMgr(&mgr)) mgr = nullptr;
  return mgr;
}

// The handle of the frame at the top of the control's tree, used as owner of the input and message
// boxes; 0 when there is no such frame.
DWORD CKWCollectionFolderLogic::RootHwnd() {
  DWORD hwnd = 0;
  if (CKWComPtr<IPWFrame> root = RootFrame()) root->GetHWND(&hwnd);
  return hwnd;
}
