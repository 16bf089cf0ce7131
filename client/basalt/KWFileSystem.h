// The client's file system with path aliases.
//
// A path is either a plain path of the machine, which must be absolute ("/home/u/a.png"), or an
// alias path: a mounted alias name, a colon, and a path relative to the folder mounted under it
// ("TrovaryImagePath:a.png", "Trovary:Html/x.html"). "OSRoot:" is always mounted on the machine's
// root, so "OSRoot:" followed by an absolute path names that path. '\' and '/' are both separators
// everywhere; the paths handed out use '/'.
//
// Alias names are a letter followed by letters, digits or '_' (two characters at least), compared
// without regard to ASCII case. The relative part of an alias path is normalised ("." and empty
// segments dropped, ".." takes one segment back); a ".." that would climb out of the alias's folder
// makes the whole path invalid, and every function below fails on it as on an unknown alias. Paths
// that the module builds from names a server sent therefore stay inside the folder they were
// combined under. Plain paths are the caller's own and are taken as they are.
//
// The alias table is process-wide and thread-safe. An alias stays mounted until it is removed.
// A failing call leaves a Windows error code for FS::GetLastError on the calling thread.
#pragma once

#include "client/basalt/KWFile.h"
#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

namespace FS {

// File-system types: plain paths and "OSRoot:" are the machine's own; a folder mounted under an
// alias is of the type it was mounted with.
constexpr int kFileSystemMachine = 0;
constexpr int kFileSystemFolder = 1;

// The error codes FS::GetLastError gives.
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorPathNotFound = 3;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorFileExists = 80;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInvalidName = 123;
constexpr DWORD kErrorDirNotEmpty = 145;
constexpr DWORD kErrorAlreadyExists = 183;
constexpr DWORD kErrorGeneric = 31;  // a failure of the OS call itself

// Mounts `folder` (a plain absolute path or an alias path; it need not exist yet) under `alias`
// ("Name:" or "Name"). Only type 1 (a folder) is served; the last three arguments are accepted and
// not used. S_OK when mounted; S_FALSE when the alias already names that folder; E_INVALIDARG for
// a bad name, folder or type; E_ACCESSDENIED for "OSRoot"; 0x800700B7 (already exists) when the
// alias names another folder, which stays mounted.
HRESULT AddFileSystem(int type, const char16_t* folder, const char16_t* alias, DWORD reserved1 = 0,
                      DWORD reserved2 = 0, BOOL reserved3 = TRUE);
// Unmounts an alias; FALSE when it is not mounted (and for "OSRoot").
BOOL RemoveFileSystem(const char16_t* alias);
// Unmounts every alias but "OSRoot:" (a test starting afresh).
void RemoveAllFileSystems();
BOOL IsFileSystemExist(const char16_t* alias);
// The folder mounted under the alias (plain path, no trailing separator but for "/"); empty when
// the alias is not mounted.
CKWStringW GetFileSystemDirectory(const char16_t* alias);
// kFileSystemMachine for a plain absolute path and for "OSRoot:" paths, the mounted type of an
// alias path, -1 for an unknown alias, an escaping path, a relative plain path or an empty one.
int GetFileSystemType(const char16_t* path);

// Joins a name under an alias ("Alias:" or "Alias:sub") or a plain folder. Under an alias the
// result is normalised and empty when the name climbs out of the alias's folder; leading
// separators of the name do not leave it either ("Trovary:" + "/x" is "Trovary:x"). Under
// "OSRoot:" the relative part keeps its leading '/', so that CombineQNC("OSRoot:", "/a") equals
// "OSRoot:" + "/a". The alias need not be mounted.
CKWStringW CombineQNC(const char16_t* base, const char16_t* name);
// Splits an alias path into its qualifier (the alias and the folders below it, ending with ':' or
// '/') and its last name, so that CombineQNC(qualifier, name) gives the path back. FALSE, with
// both outs emptied, for a path without alias or an escaping one.
BOOL SplitQNC(const char16_t* path, CKWStringW& qualifier, CKWStringW& name);
// The plain path of a path: an alias path resolved through its mounted folder, a plain absolute
// path as it is (with '/'). Empty for an unknown alias, an escaping path or a relative plain path.
CKWStringW ConvertToPureFile(const char16_t* path);

BOOL IsFileExist(const char16_t* path);
BOOL IsDirectoryExist(const char16_t* path);
// Copies a file; with failIfExists an existing target is an error, else it is replaced. The
// target's folder must exist.
BOOL CopyFileW(const char16_t* source, const char16_t* target, BOOL failIfExists);
// Deletes a file (not a folder); kErrorFileNotFound when there is none.
BOOL DeleteFileW(const char16_t* path);
// Moves a folder with everything in it to a name that does not exist yet.
BOOL RenameDirectory(const char16_t* from, const char16_t* to);
// Deletes a folder with everything in it. The machine's root is refused.
BOOL DeleteDirectory(const char16_t* path);
// Creates the folder and any missing folder above it. TRUE only when this call created it;
// FALSE with kErrorAlreadyExists when it was there already.
BOOL CreateDirectoryW(const char16_t* path);
// Opens a file (modes in KWFile.h: kFileRead for reading an existing file, kFileCreate |
// kFileReadWrite = 0x1002 to create or empty one for writing). The folder must exist.
BOOL CreateFileW(const char16_t* path, DWORD mode, IKWFile** file);

// The error of the latest failed call on this thread.
DWORD GetLastError();

}  // namespace FS
