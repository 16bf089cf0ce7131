/*
 * Links the index of a system face, its code in kFaceCodes and its name in the string table. The
 * names are not cached: MatchSystemFaceAt, and TextHasFace through it, loads the list again for
 * each mark followed by a slash. MsgPackToText writes a system face as the mark and its shortcut
 * text, the form that MatchSystemFaceAt looks for. Its custom faces are looked up in the face
 * shortcut service, after EnsureFacesLoaded.
 */
#include "core/text/EmojiTables.h"

#include <iterator>

#include "client/basalt/KWStringTable.h"
#include "client/granite/KWFaceService.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"

namespace {

// The position is the face index and must follow the numbering of the FACE_TOOL_TIP strings, since
// names and codes are paired by index alone. A code has to fit a BYTE, the type in which a pack's
// face element gives it.
constexpr BYTE kFaceCodes[kSystemFaceCount] = {
    14,  1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  0,   15,  16,  96,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    38,  39,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 89,
    113, 114, 115, 60,  61,  46,  63,  64,  116, 66,  67,  53,  54,  55,  56,  57,  117, 59,  75,
    74,  69,  49,  76,  77,  78,  79,  118, 119, 120, 121, 122, 123, 124, 42,  85,  43,  41,  86,
    125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 136, 137, 138, 139, 140, 141, 142, 143, 144,
    145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163,
    164, 165, 166, 167, 168, 169, 170, 135, 17,  40,  44,  45,  58,  47,  48,  50,  51,  52,  68,
    70,  71,  72,  73,  80,  81,  82,  83,  84,  87,  88,  90,  91,  92,  93,  94,  95,  62,  65,
};
static_assert(std::size(kFaceCodes) == kSystemFaceCount);

CKWStringW FaceTipKey(DWORD index) { return CKWStringW::Formatted(u"FACE_TOOL_TIP%u", index); }

CKWStringW NumberText(DWORD n) { return CKWStringW::Formatted(u"%u", n); }

}  // namespace

// The value for an index outside the table lies beyond any BYTE code, so it cannot be mistaken for
// a face.
DWORD SystemFaceCode(int index) {
  return index >= 0 && index < kSystemFaceCount ? kFaceCodes[index] : 0xFFFFFFFFu;
}

// An empty name still keeps its place, so entry i belongs to face i and callers can use the same i
// for the code.
std::vector<CKWStringW> LoadSystemFaceNames() {
  std::vector<CKWStringW> names;
  names.reserve(kSystemFaceCount);
  const CKWStringW module = GetPlatformModuleName();
  for (int i = 0; i < kSystemFaceCount; ++i)
    names.push_back(KWLoadString(FaceTipKey(static_cast<DWORD>(i)), module));
  return names;
}

HRESULT MatchSystemFaceAt(const CKWStringW& text, int pos, int* length, DWORD* faceCode) {
  // Only the slash is tested, so the caller must know that the mark is at pos. Passing also means
  // that pos + 2 is at most the text length, so the size subtraction below cannot wrap.
  if (pos < 0 || pos + 1 >= text.GetLength() || text[pos + 1] != u'/') return E_FAIL;
  const std::u16string& s = text.str();
  const size_t nameStart = static_cast<size_t>(pos) + 2;
  const std::vector<CKWStringW> names = LoadSystemFaceNames();
  for (int i = 0; i < kSystemFaceCount; ++i) {
    const std::u16string& name = names[static_cast<size_t>(i)].str();
    // A face whose name the table lacks cannot be written in a text.
    if (name.empty() || s.size() - nameStart < name.size()) continue;
    if (s.compare(nameStart, name.size(), name) != 0) continue;
    if (length) *length = static_cast<int>(name.size()) + 2;
    if (faceCode) *faceCode = kFaceCodes[i];
    return S_OK;
  }
  return E_FAIL;
}

BOOL TextHasFace(const CKWStringW& text) {
  for (int pos = text.Find(kSystemFaceMark); pos >= 0; pos = text.Find(kSystemFaceMark, pos + 1))
    if (SUCCEEDED(MatchSystemFaceAt(text, pos, nullptr, nullptr))) return TRUE;
  return FALSE;
}

HRESULT GetFaceShortcutTextByKey(const CKWStringW& key, CKWStringW& text) {
  text.Empty();
  CKWComPtr<IKWFaceShortcutService> faces;
  if (!CoreGetService(SID_KWFaceShortcutService, &faces) || !faces) return E_FAIL;
  CKWComPtr<IKWData> info;
  if (FAILED(faces->GetFaceInfo(key, -1, &info)) || !info) return E_FAIL;
  // The default is above every index, so an info without dwFaceIndex takes the shortcut texts
  // below.
  const DWORD index = info->GetDWord("dwFaceIndex", 0xFFFFFFFFu);
  if (index < kSystemFaceCount) text = u"/" + KWLoadString(FaceTipKey(index), GetPlatformModuleName());
  if (text.IsEmpty()) text = info->GetString("strShortCutChinese");
  if (text.IsEmpty()) text = info->GetString("strShortCutPY");
  if (text.IsEmpty()) text = info->GetString("strShortcut");
  // S_OK says that the service knows the face; text can still be empty when the face has no
  // shortcut.
  return S_OK;
}

HRESULT GetFaceShortcutText(DWORD faceCode, CKWStringW& text) {
  return GetFaceShortcutTextByKey(NumberText(faceCode), text);
}

void EnsureFacesLoaded() {
  CKWComPtr<IKWFaceManagerService> manager;
  if (!CoreGetService(SID_KWFaceManagerService, &manager) || !manager) return;
  if (FAILED(manager->GetLoadState())) manager->LoadFaces();
}

namespace {

CKWStringW CustomFaceText(const CKWStringW& key) {
  // The key alone is the result when the service or the face info is missing.
  CKWStringW out = key;
  CKWComPtr<IKWFaceShortcutService> faces;
  if (!CoreGetService(SID_KWFaceShortcutService, &faces) || !faces) return out;
  CKWComPtr<IKWData> info;
  if (SUCCEEDED(faces->GetFaceInfo(key, -1, &info)) && info) out += info->GetString("strShortcut");
  return out;
}

}  // namespace

HRESULT MsgPackToText(IKWMsgPack* pack, CKWStringW& text) {
  text.Empty();
  if (!pack) return S_OK;
  DWORD count = 0;
  pack->GetElementCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    BYTE type = 0;
    pack->GetElementType(i, &type);
    if (type == KWMsgElement_Text) {
      CKWComPtr<IKWMsgTextElement> element;
      CKWStringW part;
      if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&element))) &&
          element && SUCCEEDED(element->GetText(&part)))
        text += part;
    } else if (type == KWMsgElement_Face) {
      CKWComPtr<IKWMsgFaceElement> element;
      BYTE code = 0;
      // A face that cannot be read is left out and the walk goes on with the next element.
      if (FAILED(pack->GetElement(i, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&element))) ||
          !element || FAILED(element->GetFaceIndex(&code)))
        continue;
      CKWStringW face;
      GetFaceShortcutText(code, face);
      text += kSystemFaceMark;
      text += face;
    } else if (type == KWMsgElement_Emoji) {
      CKWComPtr<IKWMsgEmojiElement> element;
      CKWStringW key;
      if (FAILED(pack->GetElement(i, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&element))) ||
          !element || FAILED(element->GetFaceId(&key)))
        continue;
      // Comes before the lookup, so that a user's face not loaded yet can still be found.
      EnsureFacesLoaded();
      text += CustomFaceText(key);
    }
  }
  return S_OK;
}
