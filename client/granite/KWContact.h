// What the client knows of people, groups and discussions: the signed-in user's number, public
// names, group numbers and codes, group and discussion names and member show names.
//
// The client fills these from its servers; here an in-memory directory stands in, filled by the
// host or a test through the Directory setters. Every call is thread-safe. A name or number the
// directory does not know comes back empty or 0.
#pragma once

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

namespace Util {
namespace Contact {
// The signed-in user's own number; 0 before sign-in.
DWORD GetSelfUin();
void SetSelfUin(DWORD uin);

// The user's public name (nick); empty when unknown.
CKWStringW GetPublicName(DWORD uin);
// The user's online status as the client reports it (20 = offline, 10 = online); 0 when unknown.
DWORD GetStatus(DWORD uin);
inline constexpr DWORD kContactStatusOnline = 10;
inline constexpr DWORD kContactStatusOffline = 20;

namespace Head {
// The path of the user's head picture file; empty when unknown.
CKWStringW GetUserHeadFile(DWORD uin);
}  // namespace Head

namespace Directory {
void SetPublicName(DWORD uin, const char16_t* name);
void SetStatus(DWORD uin, DWORD status);
void SetUserHeadFile(DWORD uin, const char16_t* path);
// Forgets every user (the self number stays).
void Clear();
}  // namespace Directory
}  // namespace Contact

namespace Group {
// A group has two numbers: its uin (what the client's services take) and its code (what
// messages and items carry). 0 when the directory does not know the group.
DWORD GetGroupUinByCode(DWORD groupCode);
DWORD GetGroupCodeByUin(DWORD groupUin);
// The same conversions under their other names.
DWORD GetUinByCode(DWORD groupCode);
DWORD GetCodeByUin(DWORD groupUin);

// Names; empty when unknown.
CKWStringW GetGroupName(DWORD groupUin);
CKWStringW GetDiscussName(DWORD discussId);
// A member's name as the chat shows it (group card, else the nick the directory was given).
CKWStringW GetGroupMemShowName(DWORD groupUin, DWORD memberUin);
CKWStringW GetDiscussMemShowName(DWORD discussId, DWORD memberUin);

// Whether the user administers or created the group. E_FAIL (flags FALSE) when the group or
// the member is unknown; either out pointer may be null.
HRESULT GetIsUserAdminOrCreator(DWORD groupUin, DWORD userUin, BOOL* isAdmin, BOOL* isCreator);

namespace Directory {
// Adds or replaces a group (uin and code are both non-zero).
void AddGroup(DWORD groupUin, DWORD groupCode, const char16_t* name);
// Adds or replaces a member of a group that was added.
void SetGroupMember(DWORD groupUin, DWORD memberUin, const char16_t* showName, bool isAdmin = false,
                    bool isCreator = false);
void AddDiscuss(DWORD discussId, const char16_t* name);
void SetDiscussMember(DWORD discussId, DWORD memberUin, const char16_t* showName);
// Forgets every group and discussion.
void Clear();
}  // namespace Directory
}  // namespace Group
}  // namespace Util
