/*
 * Reads and writes typed values in one section of the configuration service, and keeps the saved
 * editor window placement there. Each call opens the section afresh through OpenTrovarySection and
 * lets it go on return, so no state is held between calls. Reads pass through ReadInteger or an
 * array lookup. A loaded placement must also pass IsEditorPlacementUsable before a copy of it is
 * handed out.
 */
#include "core/base/ConfigAccess.h"

#include "client/services/IKWConfigService.h"
#include "core/base/KWCoreServices.h"

namespace {

constexpr int kEditorMinWidth = 628;
constexpr int kEditorMinHeight = 370;
// How much of the window must stay on the screen to be grabbed again.
constexpr int kEditorVisibleMargin = 107;

// Success needs both a good HRESULT and a non-null section, so callers can use the pointer without
// a further test.
bool OpenTrovarySection(IKWData** section) {
  CKWComPtr<IKWConfigService> config;
  if (!GetConfigService(&config) || !config) return false;
  return SUCCEEDED(config->OpenSection(kTrovaryConfigSection, section)) && *section;
}

// A read succeeds only for a stored value of the integer family; the caller keeps its default
// otherwise.
bool ReadInteger(const char* key, KWValue* value) {
  CKWComPtr<IKWData> section;
  if (!OpenTrovarySection(&section)) return false;
  return section->GetValue(key, value) && value->IsInteger();
}

}  // namespace

bool HasTrovaryConfig() {
  CKWComPtr<IKWData> section;
  return OpenTrovarySection(&section);
}

BOOL ConfigGetDword(const char* key, DWORD* value) {
  KWValue v;
  // The caller's value is written only after a successful read, so a default put there beforehand
  // survives a missing key or a value of another kind.
  if (!value || !ReadInteger(key, &v)) return FALSE;
  *value = static_cast<DWORD>(v.u);
  return TRUE;
}

BOOL ConfigSetDword(const char* key, DWORD value) {
  CKWComPtr<IKWData> section;
  if (!OpenTrovarySection(&section)) return FALSE;
  return SUCCEEDED(section->SetDWord(key, value)) ? TRUE : FALSE;
}

BOOL ConfigGetBool(const char* key, BOOL* value) {
  KWValue v;
  if (!value || !ReadInteger(key, &v)) return FALSE;
  *value = v.u != 0 ? TRUE : FALSE;
  return TRUE;
}

BOOL ConfigSetBool(const char* key, BOOL value) {
  CKWComPtr<IKWData> section;
  if (!OpenTrovarySection(&section)) return FALSE;
  // Any non-zero BOOL is stored as true: a value of 2 compares unequal to FALSE.
  return SUCCEEDED(section->SetBool(key, value != FALSE)) ? TRUE : FALSE;
}

std::vector<CKWStringW> ConfigGetStrings(const char* key) {
  std::vector<CKWStringW> texts;
  CKWComPtr<IKWData> section;
  CKWComPtr<IKWArray> stored;
  // The order matters: the section must be open before GetArray is called through it.
  if (!key || !OpenTrovarySection(&section) || FAILED(section->GetArray(key, &stored)) || !stored) return texts;
  for (size_t i = 0; i < stored->GetCount(); ++i)
    if (stored->GetKind(i) == KWDataKind::String) texts.push_back(stored->GetString(i));
  return texts;
}

void SaveEditorPlacement(IKWData* placement) {
  CKWComPtr<IKWData> section;
  if (!placement || !OpenTrovarySection(&section)) return;
  CKWComPtr<IKWData> stored;
  if (FAILED(section->GetOrCreateData(kEditorPlacementKey, &stored)) || !stored) return;
  stored->CopyFrom(placement);
}

bool IsEditorPlacementUsable(IKWData* placement, int screenWidth, int screenHeight) {
  if (!placement) return false;
  if (placement->GetBool("bZoomed", false)) return true;
  const int x = placement->GetInt("nX", 0);
  const int y = placement->GetInt("nY", 0);
  const int width = placement->GetInt("nWidth", 0);
  const int height = placement->GetInt("nHeight", 0);
  // Missing sizes read as 0 and fail the minimums. The position may lie partly off the screen:
  // with a width of 800 on a 1920 pixel screen, x may run from -692 to 1812, which leaves at least
  // 108 columns visible.
  return width <= screenWidth && height <= screenHeight && width >= kEditorMinWidth &&
         height >= kEditorMinHeight && x + width > kEditorVisibleMargin &&
         x + kEditorVisibleMargin < screenWidth && y + height > kEditorVisibleMargin &&
         y + kEditorVisibleMargin < screenHeight;
}

bool LoadEditorPlacement(IKWData** placement, int screenWidth, int screenHeight) {
  if (!placement) return false;
  *placement = nullptr;
  CKWComPtr<IKWData> section, stored;
  if (!OpenTrovarySection(&section) || FAILED(section->GetData(kEditorPlacementKey, &stored)) || !stored)
    return false;
  if (!IsEditorPlacementUsable(stored, screenWidth, screenHeight)) return false;
  // The caller gets a clone, not the section's own object.
  return SUCCEEDED(stored->Clone(placement)) && *placement;
}
