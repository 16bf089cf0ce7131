/*
 * Builds names and paths from a new GUID, the platform's module name and the host's contact data,
 * taking at most a suffix from the caller's source name.
 */
#include "core/FileNames.h"

#include "client/com/KWGuid.h"
#include "client/granite/KWContact.h"
#include "core/KWResources.h"

namespace {

CKWStringW SafeSuffix(const CKWStringW& source) {
  const std::u16string& s = source.str();
  const size_t slash = s.find_last_of(u"/\\");
  const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = s.rfind(u'.');
  // A dot before the last separator belongs to a folder: in C:\a.b\pic the name starts at 7 and
  // the dot is at 4, so there is no suffix.
  if (dot == std::u16string::npos || dot < nameStart) return CKWStringW();
  std::u16string suffix;
  for (char16_t c : s.substr(dot + 1))
    if (c != u':') suffix += c;
  return CKWStringW(std::move(suffix));
}

}  // namespace

HRESULT MakeGuidFileName(const CKWStringW& source, CKWStringW& name) {
  name = CKWStringW(KWGuidToString(KWNewGuid()));
  const CKWStringW suffix = SafeSuffix(source);
  if (!suffix.IsEmpty()) name += u"." + suffix;
  return S_OK;
}

void GetMiscPathPrefix(CKWStringW& prefix) { prefix = GetPlatformModuleName() + u"misc:"; }

void GetUserHeadPath(CKWStringW& path, int chatType, DWORD chatFrameId, DWORD uin) {
  path = Util::Contact::Head::GetUserHeadFile(uin);
}
