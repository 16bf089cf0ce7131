// A per-type logic for tests of the collection manager: it records every call of the personal
// logic interface (and, when asked, of the file logic's download interface) and answers what the
// test set (S_OK by default). While it lives it is registered with the process's platform core as
// an extension of KW_IID(ITrovaryLogicProvider), as every logic class is, and its provider
// answers the content type code it was made with and its logic interface (no reference).
//
// Make the fakes before the manager's Init (that is when the manager reads the providers) and
// destroy them after the manager; trees and arrays passed in are kept with a reference until then
// (or Clear). The objects count as client objects, so a reference the manager kept shows up in
// the fixture's leak check.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"
#include "public/IKWLogic4File.h"

class FakeCollectionLogic {
 public:
  struct Options {
    bool fileInterface = false;    // also answers IKWLogic4File
    bool nullLogic = false;        // the provider answers a null logic
    bool refuseProvider = false;   // the extension refuses to hand out its provider
  };

  struct Call {
    std::string op;  // the operation's name, e.g. "PullList"
    DWORD a = 0;     // 32-bit arguments in order (local ids, flags, sizes, folder ids, bits)
    DWORD b = 0;
    DWORD c = 0;
    DWORD d = 0;
    std::u16string text;          // the string argument
    CKWComPtr<IUnknown> object;   // the first tree or array argument, counted
    const void* callback = nullptr;  // the callback argument, as passed
    CKWComPtr<IKWData> Data() const { return object.As<IKWData>(); }
    CKWComPtr<IKWArray> Array() const { return object.As<IKWArray>(); }
  };

  // Runs on AddFromServer after the call was recorded; its answer is the call's.
  using AddFromServerHook = std::function<HRESULT(IKWData* pServerRecord, DWORD dwParam)>;

  struct State;

  explicit FakeCollectionLogic(DWORD type);
  FakeCollectionLogic(DWORD type, Options options);
  ~FakeCollectionLogic();
  FakeCollectionLogic(const FakeCollectionLogic&) = delete;
  FakeCollectionLogic& operator=(const FakeCollectionLogic&) = delete;

  DWORD Type() const { return type_; }
  IKWCollectionLogic* Logic() const;
  bool IsRegistered() const { return registered_; }

  std::vector<Call> Calls() const;
  std::vector<Call> Named(const std::string& op) const;
  size_t Count(const std::string& op) const;
  std::vector<std::string> Ops() const;
  void Clear();

  // What the operation of that name answers from now on.
  void SetResult(const std::string& op, HRESULT hr);
  void SetAddFromServerHook(AddFromServerHook hook);
  // What QueryDownloadState writes, and the cookie DownloadCollectionFile hands out.
  void SetDownloadState(DWORD state, DWORD percent, DWORD speed);
  void SetDownloadCookie(DWORD cookie);

 private:
  DWORD type_;
  std::shared_ptr<State> state_;
  CKWComPtr<IUnknown> object_;
  bool registered_ = false;
};
