/*
 * Keeps users, groups and discussions in in-memory maps behind one mutex, which the lookups and
 * setters on those maps hold while they work. The setters in the two Directory namespaces fill the
 * maps, and the lookups read them back without adding records. A group or discussion has to be
 * added before its members, because the member setters ignore an unknown parent. The signed-in
 * number sits apart in an atomic. The mutex is not recursive, so code that holds it must not call
 * another function here that locks it.
 */
#include "client/granite/KWContact.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Relaxed order is enough because the number stands alone: no other data is published through it,
// and the maps have their own mutex.
std::atomic<DWORD> g_selfUin{0};

// Whichever user setter runs first creates the record, so the other fields may still hold their
// defaults, which read the same as an unknown user.
struct UserRec {
  std::u16string publicName;
  DWORD status = 0;
  std::u16string headFile;
};

struct MemberRec {
  std::u16string showName;
  bool isAdmin = false;
  bool isCreator = false;
};

struct GroupRec {
  DWORD code = 0;
  std::u16string name;
  std::map<DWORD, MemberRec> members;
};

struct DiscussRec {
  std::u16string name;
  std::map<DWORD, std::u16string> members;
};

// Between calls, each entry in groupUinByCode leads to a group that holds that same code. A group
// whose code is 0 has no entry there.
struct DirectoryTables {
  std::mutex mutex;
  std::map<DWORD, UserRec> users;
  std::map<DWORD, GroupRec> groups;          // by group uin
  std::map<DWORD, DWORD> groupUinByCode;  // code -> uin
  std::map<DWORD, DiscussRec> discusses;
};

// The local static is built once even if several threads make the first call together.
DirectoryTables& Dir() {
  static DirectoryTables* dir = new DirectoryTables;  // never destroyed: callers may run during exit
  return *dir;
}

// Maps null to an empty string, so a setter given null stores an empty name or path.
CKWStringW Text(const char16_t* s) { return CKWStringW(s ? s : u""); }

}  // namespace

namespace Util {
namespace Contact {

DWORD GetSelfUin() { return g_selfUin.load(std::memory_order_relaxed); }
void SetSelfUin(DWORD uin) { g_selfUin.store(uin, std::memory_order_relaxed); }

// The return value is built before the lock guard is destroyed, so the record cannot change while
// its name is read.
CKWStringW GetPublicName(DWORD uin) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.users.find(uin);
  return it == d.users.end() ? CKWStringW() : CKWStringW(it->second.publicName);
}

DWORD GetStatus(DWORD uin) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.users.find(uin);
  return it == d.users.end() ? 0 : it->second.status;
}

namespace Head {
CKWStringW GetUserHeadFile(DWORD uin) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.users.find(uin);
  return it == d.users.end() ? CKWStringW() : CKWStringW(it->second.headFile);
}
}  // namespace Head

namespace Directory {
void SetPublicName(DWORD uin, const char16_t* name) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.users[uin].publicName = Text(name).str();
}
void SetStatus(DWORD uin, DWORD status) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.users[uin].status = status;
}
void SetUserHeadFile(DWORD uin, const char16_t* path) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.users[uin].headFile = Text(path).str();
}
void Clear() {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.users.clear();
}
}  // namespace Directory
}  // namespace Contact

namespace Group {

DWORD GetGroupUinByCode(DWORD groupCode) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.groupUinByCode.find(groupCode);
  return it == d.groupUinByCode.end() ? 0 : it->second;
}

// Also 0 for a known group that has lost its code to another group; see AddGroup.
DWORD GetGroupCodeByUin(DWORD groupUin) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.groups.find(groupUin);
  return it == d.groups.end() ? 0 : it->second.code;
}

DWORD GetUinByCode(DWORD groupCode) { return GetGroupUinByCode(groupCode); }
DWORD GetCodeByUin(DWORD groupUin) { return GetGroupCodeByUin(groupUin); }

CKWStringW GetGroupName(DWORD groupUin) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.groups.find(groupUin);
  return it == d.groups.end() ? CKWStringW() : CKWStringW(it->second.name);
}

CKWStringW GetDiscussName(DWORD discussId) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto it = d.discusses.find(discussId);
  return it == d.discusses.end() ? CKWStringW() : CKWStringW(it->second.name);
}

CKWStringW GetGroupMemShowName(DWORD groupUin, DWORD memberUin) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto g = d.groups.find(groupUin);
  if (g == d.groups.end()) return CKWStringW();
  auto m = g->second.members.find(memberUin);
  return m == g->second.members.end() ? CKWStringW() : CKWStringW(m->second.showName);
}

CKWStringW GetDiscussMemShowName(DWORD discussId, DWORD memberUin) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto g = d.discusses.find(discussId);
  if (g == d.discusses.end()) return CKWStringW();
  auto m = g->second.members.find(memberUin);
  return m == g->second.members.end() ? CKWStringW() : CKWStringW(m->second);
}

// S_OK only says that the member was found. An ordinary member gives S_OK with both flags FALSE,
// so callers have to read the flags.
HRESULT GetIsUserAdminOrCreator(DWORD groupUin, DWORD userUin, BOOL* isAdmin, BOOL* isCreator) {
  if (isAdmin) *isAdmin = FALSE;
  if (isCreator) *isCreator = FALSE;
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto g = d.groups.find(groupUin);
  if (g == d.groups.end()) return E_FAIL;
  auto m = g->second.members.find(userUin);
  if (m == g->second.members.end()) return E_FAIL;
  if (isAdmin) *isAdmin = m->second.isAdmin ? TRUE : FALSE;
  if (isCreator) *isCreator = m->second.isCreator ? TRUE : FALSE;
  return S_OK;
}

namespace Directory {

// Updates both directions under one lock. With group 100 under code 7, AddGroup(100, 9) drops 7
// and maps 9 to 100. A following AddGroup(200, 9) sets the code of group 100 to 0 and maps 9 to
// 200.
void AddGroup(DWORD groupUin, DWORD groupCode, const char16_t* name) {
  if (!groupUin || !groupCode) return;
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto old = d.groups.find(groupUin);
  // The old code has to go first, or it would still resolve to this group after a code change. An
  // old code of 0 is never a key, so erasing it does nothing.
  if (old != d.groups.end()) d.groupUinByCode.erase(old->second.code);
  // A code moved to another group no longer names the old one.
  auto byCode = d.groupUinByCode.find(groupCode);
  if (byCode != d.groupUinByCode.end() && byCode->second != groupUin) {
    auto other = d.groups.find(byCode->second);
    if (other != d.groups.end()) other->second.code = 0;
  }
  // An existing record is reused, so adding a group again changes its code and name but keeps its
  // members.
  GroupRec& g = d.groups[groupUin];
  g.code = groupCode;
  g.name = Text(name).str();
  d.groupUinByCode[groupCode] = groupUin;
}

void SetGroupMember(DWORD groupUin, DWORD memberUin, const char16_t* showName, bool isAdmin, bool isCreator) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto g = d.groups.find(groupUin);
  if (g == d.groups.end()) return;
  // Replaces the whole record: updating only the show name of an admin without passing the flag
  // again turns isAdmin off.
  g->second.members[memberUin] = MemberRec{Text(showName).str(), isAdmin, isCreator};
}

void AddDiscuss(DWORD discussId, const char16_t* name) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  d.discusses[discussId].name = Text(name).str();
}

void SetDiscussMember(DWORD discussId, DWORD memberUin, const char16_t* showName) {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  auto g = d.discusses.find(discussId);
  if (g == d.discusses.end()) return;
  g->second.members[memberUin] = Text(showName).str();
}

void Clear() {
  auto& d = Dir();
  std::lock_guard<std::mutex> lock(d.mutex);
  // Groups and the code index are emptied under the same lock, so no code can resolve to a group
  // that is gone.
  d.groups.clear();
  d.groupUinByCode.clear();
  d.discusses.clear();
}

}  // namespace Directory
}  // namespace Group
}  // namespace Util
