// A collection window logic for tests of the collection manager: it records every call with its
// main arguments and answers what the test set. While it lives it is the class the platform core
// makes under KW_IID(IKWCollectMainWndLogic) (every creation hands out the same object), so a
// manager made afterwards holds it.
//
// OnItemUpdated is answered as the window does: while the window exists, the UI events of the
// kind are fired (1 -> 13, 2 -> 14, 3 -> 15, 4 -> 14 then 15, 5 -> 12, others none) and recorded
// in Fired(). The window exists from the start; SetWindowExists(false) closes it, and ShowWnd
// makes it again (bCreated 1) or just shows it (bCreated 0).
//
// Trees and arrays passed in are kept with a reference: destroy the recorder (or Clear it) before
// the client fixture checks for leaks, and after the manager that holds the logic.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "public/IKWCollectMainWndLogic.h"

class RecordingMainWndLogic {
 public:
  struct Call {
    std::string op;  // the operation's name, e.g. "ConfirmDelete"
    DWORD a = 0;     // the first 32-bit argument (a local id, a kind, a flag)
    DWORD b = 0;     // the second one
    DWORD c = 0;     // the third one
    std::u16string text;         // the string argument
    CKWComPtr<IUnknown> object;  // the tree or array argument, counted
    CKWComPtr<IKWData> Data() const { return object.As<IKWData>(); }
    CKWComPtr<IKWArray> Array() const { return object.As<IKWArray>(); }
  };

  // One UI event as the window fires it on its key: p2 the local id, p3 the item's server id.
  struct FiredEvent {
    DWORD eventId = 0;
    DWORD lid = 0;
    std::u16string cid;
    CKWComPtr<IKWData> item;
  };

  // The scripted answers and what was recorded, shared with the object.
  struct State;

  RecordingMainWndLogic();
  ~RecordingMainWndLogic();
  RecordingMainWndLogic(const RecordingMainWndLogic&) = delete;
  RecordingMainWndLogic& operator=(const RecordingMainWndLogic&) = delete;

  IKWCollectMainWndLogic* Logic() const { return logic_.get(); }
  // How many times the platform core made it.
  size_t CreatedCount() const;

  std::vector<Call> Calls() const;
  std::vector<Call> Named(const std::string& op) const;
  size_t Count(const std::string& op) const;
  // Operation names in call order.
  std::vector<std::string> Ops() const;
  std::vector<FiredEvent> Fired() const;
  std::vector<DWORD> FiredIds() const;
  void Clear();

  // Answers: ConfirmDelete / ConfirmDeleteOnIndependentWnd (default S_OK), the window centre
  // (default {640, 360}; E_FAIL while the window does not exist), IsShown (default TRUE), the
  // list's keyword, folder and category.
  void SetConfirmDelete(HRESULT hr);
  void SetConfirmDeleteOnIndependentWnd(HRESULT hr);
  void SetWindowExists(bool exists);
  void SetWndCenter(int x, int y);
  void SetShown(BOOL shown);
  void SetSearchKeyword(const char16_t* keyword);
  void SetSelectedFolder(DWORD folderId);
  void SetSelectedCategory(DWORD category);

 private:
  std::shared_ptr<State> state_;
  CKWComPtr<IKWCollectMainWndLogic> logic_;
  CKWComPtr<IClassFactory> factory_;
  bool registered_ = false;
};
