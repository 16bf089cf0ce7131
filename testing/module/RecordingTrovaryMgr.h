// A collection manager for tests of code that calls the manager: it records every call with its
// main arguments and answers S_OK; GetItem answers from the items the test gave it, else from the
// local store once that has been built (as the real manager does), and so do the folder reads. It registers itself with the process's platform
// core as the ITrovaryMgr service for as long as it lives.
//
// Items given to it are kept with a reference: destroy the recorder (or ForgetItems) before the
// client fixture checks for leaks, e.g. by keeping it local to the test body.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "public/ITrovaryMgr.h"

class RecordingTrovaryMgr {
 public:
  struct Call {
    std::string op;  // the operation's name, e.g. "RefreshItem"
    DWORD lid = 0;   // the first 32-bit argument (a local id, or a type code)
    DWORD kind = 0;  // the second one (RefreshItem's kind, AddFromServer's flag)
    std::u16string text;          // the first string argument
    CKWComPtr<IUnknown> object;   // the first tree or array argument, counted
    CKWComPtr<IKWData> Data() const { return object.As<IKWData>(); }
    CKWComPtr<IKWArray> Array() const { return object.As<IKWArray>(); }
  };

  // Runs on AddFromServer after the call was recorded, outside the recorder's lock; its answer
  // is the call's. A test stores the record with it, as the type's logic would.
  using AddFromServerHook = std::function<HRESULT(DWORD dwType, IKWData* pServerRecord, DWORD dwParam)>;
  // Runs on HasFreeCapacity after the call was recorded, outside the recorder's lock; it sets
  // the flag (or not) and its answer is the call's.
  using HasFreeCapacityHook = std::function<HRESULT(BOOL* pbHasFree)>;
  // Runs on CollectItem after the call was recorded, outside the recorder's lock; its answer is
  // the call's. A test hands the item to a type's logic with it, as the manager would.
  using CollectItemHook = std::function<HRESULT(DWORD dwType, IKWData* pClientData, IKWCallback* pCallback)>;
  // Runs on DeleteItems (folder id 0) and MoveToFolder after the call was recorded, outside the
  // recorder's lock; its answer is the call's. A test raises the result event with it, as the
  // logic would.
  using ItemsHook = std::function<HRESULT(IKWArray* pLocalIds, DWORD dwFolderId)>;
  // Runs on OnUITaskComplete and SaveDraft after the call was recorded, outside the recorder's
  // lock; its answer is the call's. A test answers the callback with it, as the logic would.
  using TaskCompleteHook = std::function<HRESULT(IKWData* pTaskData, IKWCallback* pCallback)>;
  using SaveDraftHook = std::function<HRESULT(DWORD dwLocalId, IKWData* pDraftData, IKWCallback* pCallback)>;

  // What the recorder and the manager object share.
  struct State {
    mutable std::mutex mutex;
    std::vector<Call> calls;
    std::map<DWORD, CKWComPtr<IKWData>> items;
    bool readStore = true;
    bool forwardLoads = false;
    AddFromServerHook addFromServer;
    HasFreeCapacityHook hasFreeCapacity;
    CollectItemHook collectItem;
    CollectItemHook draftsHandled;
    ItemsHook deleteItems;
    ItemsHook moveToFolder;
    bool hasSelectedFolder = false;
    DWORD selectedFolder = 0;
    TaskCompleteHook taskComplete;
    SaveDraftHook saveDraft;
    std::map<DWORD, DWORD> reUploadCounts;
    std::optional<std::vector<DWORD>> itemsToSync;       // what GetItemsToSync answers, once set
    std::optional<std::vector<DWORD>> unsyncedDrafts;    // what GetUnsyncedDraftLids answers, once set
    HRESULT httpServerResult = S_OK;
    DWORD httpServerPort = 0;  // 0: the port argument is left as it was
    bool mainWndShown = false;
    bool mainWndOpen = false;
    std::u16string htmlFile;   // what GetItemHtmlFile and GetPlazaDetailUrl answer
    std::vector<std::u16string> relatedFiles;  // the names IsRelatedFile answers TRUE for
    bool answerCategory = false;  // GetSelectedCategory leaves its out place alone otherwise
    DWORD selectedCategory = 0;
    HRESULT deleteItemResult = S_OK;  // what DeleteItem and DeleteItemOnIndependentWnd answer
  };

  RecordingTrovaryMgr();
  ~RecordingTrovaryMgr();
  RecordingTrovaryMgr(const RecordingTrovaryMgr&) = delete;
  RecordingTrovaryMgr& operator=(const RecordingTrovaryMgr&) = delete;

  ITrovaryMgr* Mgr() const { return mgr_.get(); }
  bool IsRegistered() const { return registered_; }
  // Takes the recorder off the platform core (false) or puts it back (true).
  void SetRegistered(bool registered);

  std::vector<Call> Calls() const;
  std::vector<Call> Named(const std::string& op) const;
  size_t Count(const std::string& op) const;
  void Clear();

  // GetItem answers `item` itself (not a copy) for `lid`, ahead of the store.
  void SetItem(DWORD lid, IKWData* item);
  void ForgetItems();
  // With false GetItem answers only the items given here.
  void SetReadStore(bool read);
  // With true LoadData and LoadMore also start the local store's loads, and GetDraftLids answers
  // from the store, as the manager does.
  void SetForwardLoads(bool forward);
  // Null takes the hook away again (AddFromServer then only records and answers S_OK).
  void SetAddFromServerHook(AddFromServerHook hook);
  // What GetSelectedCategory writes from now on.
  void SetSelectedCategory(DWORD category);
  // Null takes the hook away again (HasFreeCapacity then leaves the flag and answers S_OK).
  void SetHasFreeCapacityHook(HasFreeCapacityHook hook);
  // Null takes the hook away again (CollectItem then only records and answers S_OK).
  void SetCollectItemHook(CollectItemHook hook);
  // The same for OnDraftsHandled: a test answers the callback with it, as the logic would.
  void SetDraftsHandledHook(CollectItemHook hook);
  // Null takes the hook away again (the call then only records and answers S_OK).
  void SetDeleteItemsHook(ItemsHook hook);
  void SetMoveToFolderHook(ItemsHook hook);
  // What GetSelectedFolder writes from now on (nothing until this is called).
  void SetSelectedFolder(DWORD folderId);
  void SetTaskCompleteHook(TaskCompleteHook hook);
  void SetSaveDraftHook(SaveDraftHook hook);
  // GetReUploadCount answers the count SetReUploadCount (or this) stored; 0 before.
  void SetReUploadCountAnswer(DWORD lid, DWORD count);
  DWORD ReUploadCountOf(DWORD lid) const;
  // The local ids GetItemsToSync and GetUnsyncedDraftLids answer from now on.
  void SetItemsToSync(std::vector<DWORD> lids);
  void SetUnsyncedDraftLids(std::vector<DWORD> lids);
  // What IsMainWndShown answers from now on.
  void SetMainWndShown(bool shown);
  // What IsMainWndOpen answers from now on.
  void SetMainWndOpen(bool open);
  // What StartHttpServer answers from now on: the result, and the port it writes on success.
  void SetHttpServerAnswer(HRESULT result, DWORD port);
  // The path GetItemHtmlFile answers (and the address GetPlazaDetailUrl answers) from now on.
  void SetHtmlFileAnswer(const std::u16string& path);
  // IsRelatedFile answers TRUE for this name from now on (for any item).
  void AddRelatedFile(const std::u16string& name);
  // What DeleteItem and DeleteItemOnIndependentWnd answer from now on (a declined prompt: E_FAIL).
  void SetDeleteItemAnswer(HRESULT result);

 private:
  std::shared_ptr<State> state_;
  CKWComPtr<ITrovaryMgr> mgr_;
  bool registered_ = false;
};
