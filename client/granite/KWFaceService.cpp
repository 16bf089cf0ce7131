/*
 * Implements two independent services, each guarding its own state with its own mutex. The
 * shortcut service maps key text to data trees and clones a tree both when it is stored and when
 * it is handed out. The manager keeps only a loaded flag and a count of load calls.
 */
#include "client/granite/KWFaceService.h"

#include <map>
#include <mutex>
#include <string>

namespace {

class CKWFaceShortcutService : public IKWFaceShortcutService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWFaceShortcutService)
  KW_END_INTERFACE_MAP()

  HRESULT GetFaceInfo(const char16_t* key, int hint, IKWData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!key) return E_FAIL;
    CKWComPtr<IKWData> info;
    {
      // The lock covers only the lookup. info holds its own reference, so the tree stays alive
      // during the clone even if another thread removes the face.
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = faces_.find(key);
      if (it == faces_.end()) return E_FAIL;
      info = it->second;
    }
    // A copy, so a caller's writes never change the table.
    return info->Clone(out);
  }

  HRESULT SetFaceInfo(const char16_t* key, IKWData* info) override {
    if (!key || !*key || !info) return E_INVALIDARG;
    // Cloning comes before the table is touched, so a failed copy leaves the former face in place.
    CKWComPtr<IKWData> copy;
    HRESULT hr = info->Clone(&copy);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    faces_[key] = copy;
    return S_OK;
  }

  HRESULT RemoveFace(const char16_t* key) override {
    if (!key) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    // S_FALSE passes SUCCEEDED, so a caller who needs to know whether the key existed must compare
    // with S_OK.
    return faces_.erase(key) ? S_OK : S_FALSE;
  }

  void Clear() override {
    // Declared before the lock and therefore destroyed after it: the trees are released once the
    // mutex is free.
    std::map<std::u16string, CKWComPtr<IKWData>> old;
    std::lock_guard<std::mutex> lock(mutex_);
    old.swap(faces_);
  }

 private:
  std::mutex mutex_;
  std::map<std::u16string, CKWComPtr<IKWData>> faces_;
};

class CKWFaceManagerService : public IKWFaceManagerService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWFaceManagerService)
  KW_END_INTERFACE_MAP()

  HRESULT GetLoadState() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return loaded_ ? S_OK : E_FAIL;
  }
  HRESULT LoadFaces() override {
    std::lock_guard<std::mutex> lock(mutex_);
    loaded_ = true;
    // Repeated calls count too, even when the faces are already loaded.
    ++loads_;
    return S_OK;
  }
  DWORD GetLoadCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return loads_;
  }
  void SetLoaded(bool loaded) override {
    std::lock_guard<std::mutex> lock(mutex_);
    loaded_ = loaded;
  }

 private:
  std::mutex mutex_;
  bool loaded_ = false;
  DWORD loads_ = 0;
};

}  // namespace

HRESULT KWCreateFaceShortcutService(IKWFaceShortcutService** out) {
  return KWCreateObject<CKWFaceShortcutService>(out);
}

HRESULT KWCreateFaceManagerService(IKWFaceManagerService** out) {
  return KWCreateObject<CKWFaceManagerService>(out);
}
