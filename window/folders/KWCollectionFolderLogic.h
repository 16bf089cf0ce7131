// The folder pane's logic: All at the root, Default, the store's folders and the new-folder entry
// under it; the folder events of the collection keep the entries in step, and the tree's clicks,
// menu, drags and drops become folder requests, batch moves and the window's UI events.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/async/KWEventDelegates.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWElementEventMap.h"
#include "public/ITrovaryMgr.h"
#include "window/folders/IKWCollectionFolderLogic.h"

class CKWCollectionFolderLogic : public IKWCollectionFolderLogic, public IKWEventHandler, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionFolderLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectionFolderLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  CKWCollectionFolderLogic();
  ~CKWCollectionFolderLogic();

  HRESULT Create(IPWFrame* pParent, IKWData* pParam) override;
  HRESULT GetTreeCtrl(IKWQCollectFolderCtrl** ppCtrl) override;
  // UI event 38: the new-folder entry's screen rectangle, by value.
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  // ---- the collection's folder events ----
  HRESULT OnRefleshFoldersInfo(int nRspCode, IKWArray* folders);
  HRESULT OnAddFolder(int nRspCode, IKWData* data);
  HRESULT OnModifyFolder(int nRspCode, IKWData* data);
  HRESULT OnDelFolder(int bDone, IKWData* result);
  HRESULT OnMoveToFolder(int bDone, IKWData* result);
  HRESULT OnMovements(IKWArray* movements);
  HRESULT OnRefleshFolder(DWORD folderId);

 private:
  // ---- the tree's element events (KWCollectionFolderInput.cpp) ----
  HRESULT OnRightButton(PWEventArgs* args);
  HRESULT OnLeftClick(PWEventArgs* args);
  HRESULT OnNothing(PWEventArgs* args);
  HRESULT OnSelChanged(PWEventArgs* args);
  HRESULT OnDrop(PWEventArgs* args);
  HRESULT OnDragOver(PWEventArgs* args);
  HRESULT OnMenuCommand(DWORD id, IPWElement* sender, PWEventArgs* args);
  void ShowFolderMenu(DWORD entry);
  void NewFolder();
  void Rename(DWORD entry);
  void Delete(DWORD entry);
  // Items may be dropped on an entry with a folder id other than All and the folder shown.
  bool AcceptsDrop(DWORD entry);

  // ---- entries ----
  void AddEntry(DWORD folderId, const CKWStringW& name, DWORD count);
  void RemoveEntry(DWORD folderId);
  // The store's name and count of a folder; false when the store does not hold it.
  bool ReadFolder(DWORD folderId, CKWStringW* name, DWORD* count);
  bool FolderOf(DWORD entry, DWORD* folderId) const;
  // The entry's folder id and shown name; false for an entry without a folder.
  bool FolderAndText(DWORD entry, DWORD* folderId, CKWStringW* text);
  DWORD EntryOf(DWORD folderId) const;
  DWORD KindOf(DWORD entry);
  DWORD HitEntry(PWPoint pt);
  DWORD SelectedEntry();
  void SelectDefault();
  DWORD Hwnd();
  void Fire(DWORD eventId, IKWData* data);
  DWORD RootHwnd();
  CKWComPtr<IPWFrame> RootFrame();
  static CKWComPtr<ITrovaryMgr> Mgr();

  std::unique_ptr<CKWElementEventMap<CKWCollectionFolderLogic>> events_;
  CKWComPtr<CKWElementEventSinkDelegate<CKWCollectionFolderLogic>> menuSink_;
  CKWComPtr<CKWDelegate27<CKWCollectionFolderLogic>> trovaryEvents_;
  bool registered_ = false;
  DWORD allEntry_ = 0;
  DWORD defaultEntry_ = 0;
  DWORD newEntry_ = 0;
  std::map<DWORD, DWORD> entryToFolder_;
  std::map<DWORD, DWORD> folderToEntry_;
  std::vector<CKWStringW> menuTexts_;
  // The entry the open folder menu was shown for.
  DWORD menuEntry_ = 0;
  CKWComPtr<IKWQCollectFolderCtrl> ctrl_;
  CKWComPtr<IPWTreeCtrl> tree_;
};
