// Typed access to the module's section "TrovaryConfig" of the host's per-user configuration
// store, and the saved placement of the independent editor window. Nothing here commits: the
// configuration service keeps the values and writes them itself.
#pragma once

#include <vector>

#include "client/basalt/KWData.h"

inline constexpr char16_t kTrovaryConfigSection[] = u"TrovaryConfig";
inline constexpr char kEditorPlacementKey[] = "infEditor";

// Whether the configuration service has the section to read and write.
bool HasTrovaryConfig();
// TRUE when the service, the section and the call all succeeded.
BOOL ConfigGetDword(const char* key, DWORD* value);
BOOL ConfigSetDword(const char* key, DWORD value);
BOOL ConfigGetBool(const char* key, BOOL* value);
BOOL ConfigSetBool(const char* key, BOOL value);
// The texts of a stored string array, in order; other kinds of entry are skipped. Empty when the
// key, the section or the service is missing.
std::vector<CKWStringW> ConfigGetStrings(const char* key);

// Copies the placement ({bZoomed, nX, nY, nWidth, nHeight}) into the section's infEditor.
void SaveEditorPlacement(IKWData* placement);
// True with a copy of infEditor when it is stored and fits a screen of W x H pixels (or the
// window was maximised); false and null otherwise.
bool LoadEditorPlacement(IKWData** placement, int screenWidth, int screenHeight);
// The screen test of a stored placement.
bool IsEditorPlacementUsable(IKWData* placement, int screenWidth, int screenHeight);
