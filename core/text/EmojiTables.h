// The host's 171 system faces (names from the string table, codes from the table below) and the
// lookups built on them. In a message text a system face is 0x14, "/" and the face's name.
#pragma once

#include <vector>

#include "client/basalt/KWString.h"
#include "client/granite/IKWMsgPack.h"

inline constexpr int kSystemFaceCount = 171;
inline constexpr char16_t kSystemFaceMark = 0x14;

// The face code of face i (0..170), the number message packs and the face service use.
DWORD SystemFaceCode(int index);
// The names of faces 0..170 as the string table gives them now ("FACE_TOOL_TIP<i>").
std::vector<CKWStringW> LoadSystemFaceNames();

// The face right after the 0x14 at `pos`: the lowest face index whose name follows "/" wins.
// `length` counts the 0x14, the "/" and the name. E_FAIL when there is none.
HRESULT MatchSystemFaceAt(const CKWStringW& text, int pos, int* length, DWORD* faceCode);
BOOL TextHasFace(const CKWStringW& text);

// The display text of a face known to the face shortcut service: "/" and the tooltip name for
// a system face, else its first non-empty shortcut text. E_FAIL (text empty) for a face the
// service does not know, or without the service.
HRESULT GetFaceShortcutTextByKey(const CKWStringW& key, CKWStringW& text);
HRESULT GetFaceShortcutText(DWORD faceCode, CKWStringW& text);

// The plain text of a message pack: texts, system faces as 0x14 and their display text,
// custom faces as their key and shortcut.
HRESULT MsgPackToText(IKWMsgPack* pack, CKWStringW& text);

// Lets the face manager load the user's faces when it has not yet.
void EnsureFacesLoaded();
