// The client's face services: the face shortcut service (face data by key text) and the face
// manager (loads the user's faces). Both are small tables that the host or a test fills; they
// are registered in the platform core under the ids below.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWFaceShortcutService : IUnknown {
  KW_DECLARE_IID("5E8C2D31-9F40-4B76-8C23-7D1E6F5A4B01");
  // The face known under `key` (a system face by its decimal code, a custom face by its key).
  // `hint` is -1 for a lookup by key alone. Hands out a copy of the face's tree: dwFaceIndex
  // (below 171 for the system faces), strShortCutChinese, strShortCutPY, strShortcut and
  // strFileorg (the custom face's picture file). E_FAIL (null) for an unknown key.
  virtual HRESULT GetFaceInfo(const char16_t* key, int hint, IKWData** out) = 0;
  // Adds or replaces a face; the tree is copied. E_INVALIDARG for an empty key or a null tree.
  virtual HRESULT SetFaceInfo(const char16_t* key, IKWData* info) = 0;
  virtual HRESULT RemoveFace(const char16_t* key) = 0;
  virtual void Clear() = 0;

 protected:
  ~IKWFaceShortcutService() = default;
};

struct IKWFaceManagerService : IUnknown {
  KW_DECLARE_IID("5E8C2D31-9F40-4B76-8C23-7D1E6F5A4B02");
  // S_OK once the faces are loaded, E_FAIL before.
  virtual HRESULT GetLoadState() = 0;
  // Loads the faces (here: marks them loaded) and counts the call.
  virtual HRESULT LoadFaces() = 0;
  virtual DWORD GetLoadCount() = 0;
  // Sets the loaded state without counting (a test starts "not loaded").
  virtual void SetLoaded(bool loaded) = 0;

 protected:
  ~IKWFaceManagerService() = default;
};

inline constexpr GUID SID_KWFaceShortcutService = KWGuidLiteral("5E8C2D31-9F40-4B76-8C23-7D1E6F5A4B10");
inline constexpr GUID SID_KWFaceManagerService = KWGuidLiteral("5E8C2D31-9F40-4B76-8C23-7D1E6F5A4B11");

// New services (not registered; the host or the fixture registers them).
HRESULT KWCreateFaceShortcutService(IKWFaceShortcutService** out);
// A face manager that starts "not loaded".
HRESULT KWCreateFaceManagerService(IKWFaceManagerService** out);
