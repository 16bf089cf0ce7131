/*
 * Exercises the layer that mounts folders under aliases, so that Store:sub/a.png names a file
 * below the folder behind Store:, together with the file operations and path helpers around it.
 * The fixture mounts a scratch folder as Store: and drops the mounts afterwards, since the alias
 * table is shared by the process. Many tests act through alias paths and then look at the disk
 * through std::filesystem or ReadBytes, so a wrong return value and a wrong effect are caught
 * separately. A path whose .. steps climb above its alias is refused rather than resolved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "testing/client/KWClientFixture.h"

namespace {

namespace stdfs = std::filesystem;

CKWStringW W(const std::string& utf8) { return CKWStringW::FromUtf8(utf8); }
std::string U(const CKWStringW& w) { return w.ToUtf8(); }

std::string ReadBytes(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a comparison with known content also
  // proves the file is there.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the next call can already read
  // the bytes. An existing file is replaced; a missing folder goes unreported.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every test starts and ends with only "OSRoot:" mounted, and "Store:" on <data>/store.
class FileSystemTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    FS::RemoveAllFileSystems();
    root_ = client().DataFolder();
    store_ = root_ + "/store";
    stdfs::create_directories(store_);
    ASSERT_EQ(S_OK, FS::AddFileSystem(1, W(store_), u"Store:", 0, 0, 1));
  }
  void TearDown() override {
    FS::RemoveAllFileSystems();
    // A hook may capture a test's locals by reference, so it must not outlive the test.
    Util::FS::SetDiskFreeSpaceHook(nullptr);
    KWClientFixture::TearDown();
  }

  // Parent of store_, so a climb such as Store:../secret.txt would land where a test can see it.
  std::string root_;
  std::string store_;
};

TEST_F(FileSystemTest, AliasesMountOnceAndAnswerWithoutRegardToCase) {
  EXPECT_TRUE(FS::IsFileSystemExist(u"Store:"));
  EXPECT_TRUE(FS::IsFileSystemExist(u"store"));
  EXPECT_EQ(store_, U(FS::GetFileSystemDirectory(u"STORE:")));
  // The same folder again, also spelt with backslashes and dots, is no change.
  EXPECT_EQ(S_FALSE, FS::AddFileSystem(1, W(root_ + "\\store\\.\\"), u"Store", 0, 0, 1));
  // Another folder does not take the alias over.
  EXPECT_EQ(KW_HR(0x800700B7u), FS::AddFileSystem(1, W(root_ + "/other"), u"Store:", 0, 0, 1));
  EXPECT_EQ(store_, U(FS::GetFileSystemDirectory(u"Store:")));

  // A folder may be given as an alias path too.
  EXPECT_EQ(S_OK, FS::AddFileSystem(1, u"Store:Image", u"StoreImagePath:", 0, 0, 1));
  EXPECT_EQ(store_ + "/Image", U(FS::GetFileSystemDirectory(u"StoreImagePath:")));

  // Refused here are aliases that are null, empty, a single letter, start with a digit or hold a
  // space, then type 2, and folders that are empty, relative, under an unknown alias or climbing
  // out of a known one. OSRoot: is reserved and answers E_ACCESSDENIED instead, also in lower case
  // without its colon.
  const struct {
    int type;
    const char16_t* folder;
    const char16_t* alias;
    HRESULT expected;
  } refused[] = {
      {1, u"/tmp", u"", E_INVALIDARG},          {1, u"/tmp", u"S:", E_INVALIDARG},
      {1, u"/tmp", u"9lives:", E_INVALIDARG},   {1, u"/tmp", u"has space:", E_INVALIDARG},
      {1, u"/tmp", nullptr, E_INVALIDARG},      {2, u"/tmp", u"Typed:", E_INVALIDARG},
      {1, u"relative/dir", u"Rel:", E_INVALIDARG}, {1, u"Unknown:dir", u"Via:", E_INVALIDARG},
      {1, u"Store:../up", u"Up:", E_INVALIDARG}, {1, u"", u"Empty:", E_INVALIDARG},
      {1, u"/tmp", u"OSRoot:", E_ACCESSDENIED}, {1, u"/tmp", u"osroot", E_ACCESSDENIED},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(r.expected, FS::AddFileSystem(r.type, r.folder, r.alias, 0, 0, 1))
        << U(CKWStringW(r.alias ? r.alias : u"(null)"));
  }
  EXPECT_FALSE(FS::IsFileSystemExist(u"Typed:"));

  EXPECT_TRUE(FS::RemoveFileSystem(u"StoreImagePath:"));
  EXPECT_FALSE(FS::RemoveFileSystem(u"StoreImagePath:"));
  EXPECT_FALSE(FS::IsFileSystemExist(u"StoreImagePath:"));
  EXPECT_TRUE(FS::GetFileSystemDirectory(u"StoreImagePath:").IsEmpty());
}

TEST_F(FileSystemTest, OSRootIsAlwaysMountedOnTheMachineRoot) {
  // OSRoot: is not dropped with the other mounts, and cannot be removed by name either.
  FS::RemoveAllFileSystems();
  EXPECT_TRUE(FS::IsFileSystemExist(u"OSRoot:"));
  EXPECT_FALSE(FS::RemoveFileSystem(u"OSRoot:"));
  EXPECT_EQ("/", U(FS::GetFileSystemDirectory(u"OSRoot")));
  const std::string file = root_ + "/plain.txt";
  WriteBytes(file, "x");
  EXPECT_TRUE(FS::IsFileExist(W("OSRoot:" + file)));
  EXPECT_TRUE(FS::IsDirectoryExist(W("OSRoot:" + root_)));
  EXPECT_EQ(file, U(FS::ConvertToPureFile(W("OSRoot:" + file))));
  EXPECT_EQ(file, U(FS::ConvertToPureFile(FS::CombineQNC(u"OSRoot:", W(file)))));
  // The name's leading slash survives, because below OSRoot: it is the start of the absolute path;
  // below Store: a leading slash is dropped, as \rooted\x shows in the next test.
  EXPECT_EQ("OSRoot:" + file, U(FS::CombineQNC(u"OSRoot:", W(file))));
}

TEST_F(FileSystemTest, CombineQNCJoinsNormalisesAndRefusesToClimbOut) {
  const struct {
    const char16_t* base;
    const char16_t* name;
    const char* expected;  // "" = refused
  } cases[] = {
      {u"Store:", u"a.png", "Store:a.png"},
      {u"Store:", u"sub\\b.png", "Store:sub/b.png"},
      {u"Store:sub", u"c.png", "Store:sub/c.png"},
      {u"Store:sub\\", u"..\\c.png", "Store:c.png"},
      {u"Store:", u"./a/./b//c", "Store:a/b/c"},
      {u"Store:", u"\\rooted\\x", "Store:rooted/x"},
      {u"Store:", u"a/../b", "Store:b"},
      {u"Store:", u"..", ""},
      {u"Store:", u"../x", ""},
      {u"Store:", u"..\\..\\etc\\passwd", ""},
      {u"Store:sub", u"../../x", ""},
      {u"Store:", u"a/../../x", ""},
      {u"Store:..", u"x", ""},
      {u"NotMounted:", u"x", "NotMounted:x"},
      {u"OSRoot:", u"/tmp/a", "OSRoot:/tmp/a"},
      {u"OSRoot:", u"\\tmp\\a", "OSRoot:/tmp/a"},
      {u"OSRoot:", u"/..", ""},
      {u"/plain/dir", u"f.txt", "/plain/dir/f.txt"},
      {u"/plain/dir/", u"\\f.txt", "/plain/dir/f.txt"},
      {u"\\plain\\dir", u"f.txt", "/plain/dir/f.txt"},
      {u"", u"f.txt", "f.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, U(FS::CombineQNC(c.base, c.name))) << U(CKWStringW(c.base)) << " + " << U(CKWStringW(c.name));
  }
}

TEST_F(FileSystemTest, PathsResolveToPlainFilesWithTheirType) {
  const struct {
    const char16_t* path;
    std::string plain;  // "" = does not resolve
    // 1 is the type Store: was mounted with, 0 covers OSRoot: and absolute plain paths, and -1
    // means the path does not resolve.
    int type;
  } cases[] = {
      {u"Store:a\\b.png", store_ + "/a/b.png", 1},
      {u"store:a/b.png", store_ + "/a/b.png", 1},
      {u"Store:", store_, 1},
      {u"Store:sub/../c", store_ + "/c", 1},
      {u"Store:../secret", "", -1},
      {u"Unknown:a", "", -1},
      {u"OSRoot:/tmp/x", "/tmp/x", 0},
      {u"OSRoot:\\tmp\\y", "/tmp/y", 0},
      {u"/abs\\p.txt", "/abs/p.txt", 0},
      {u"relative/p", "", -1},
      {u"C:\\Windows", "", -1},
      {u"", "", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, U(FS::ConvertToPureFile(c.path))) << U(CKWStringW(c.path));
    EXPECT_EQ(c.type, FS::GetFileSystemType(c.path)) << U(CKWStringW(c.path));
  }
  EXPECT_TRUE(FS::ConvertToPureFile(nullptr).IsEmpty());
  EXPECT_EQ(-1, FS::GetFileSystemType(nullptr));
}

TEST_F(FileSystemTest, SplitQNCGivesQualifierAndLastName) {
  const struct {
    const char16_t* path;
    BOOL ok;
    const char* qualifier;
    const char* name;
  } cases[] = {
      {u"Store:a.aac", TRUE, "Store:", "a.aac"},
      {u"Store:sub\\deep\\a.aac", TRUE, "Store:sub/deep/", "a.aac"},
      {u"Store:", TRUE, "Store:", ""},
      {u"OSRoot:/home/u/f.txt", TRUE, "OSRoot:/home/u/", "f.txt"},
      {u"/home/u/f.txt", FALSE, "", ""},
      {u"Store:../x", FALSE, "", ""},
  };
  for (const auto& c : cases) {
    // Filled beforehand so that a failed split has to clear both outputs to pass.
    CKWStringW q(u"stale"), n(u"stale");
    EXPECT_EQ(c.ok, FS::SplitQNC(c.path, q, n)) << U(CKWStringW(c.path));
    EXPECT_EQ(c.qualifier, U(q)) << U(CKWStringW(c.path));
    EXPECT_EQ(c.name, U(n)) << U(CKWStringW(c.path));
    if (c.ok) {
      // The two parts must join back to the normalised path: Store:sub\deep\a.aac splits into
      // Store:sub/deep/ and a.aac, which combine to Store:sub/deep/a.aac.
      EXPECT_EQ(U(FS::CombineQNC(c.path, u"")), U(FS::CombineQNC(q, n)));
    }
  }
}

TEST_F(FileSystemTest, NoOperationReachesOutsideTheAliasFolder) {
  // Lies in root_, exactly where Store:../secret.txt would point if the climb were followed.
  const std::string secret = root_ + "/secret.txt";
  WriteBytes(secret, "keep me");
  stdfs::create_directories(root_ + "/keepdir");
  WriteBytes(store_ + "/inside.txt", "inside");

  EXPECT_FALSE(FS::IsFileExist(u"Store:../secret.txt"));
  EXPECT_FALSE(FS::IsDirectoryExist(u"Store:.."));
  EXPECT_FALSE(FS::DeleteFileW(u"Store:..\\secret.txt"));
  EXPECT_EQ(FS::kErrorAccessDenied, FS::GetLastError());
  EXPECT_FALSE(FS::CopyFileW(u"Store:../secret.txt", u"Store:copy.txt", FALSE));
  EXPECT_FALSE(FS::CopyFileW(u"Store:inside.txt", u"Store:../secret.txt", FALSE));
  CKWComPtr<IKWFile> f;
  EXPECT_FALSE(FS::CreateFileW(u"Store:../secret.txt", FS::kFileCreate | FS::kFileReadWrite, &f));
  // sub/.. cancels out, so it is the second .. that leaves the alias; sub does not exist here.
  EXPECT_FALSE(FS::CreateFileW(u"Store:sub/../../secret.txt", FS::kFileRead, &f));
  EXPECT_EQ(nullptr, f.get());
  EXPECT_FALSE(FS::DeleteDirectory(u"Store:../keepdir"));
  EXPECT_FALSE(FS::DeleteDirectory(u"Store:.."));
  EXPECT_FALSE(FS::CreateDirectoryW(u"Store:../evil"));
  EXPECT_FALSE(FS::RenameDirectory(u"Store:../keepdir", u"Store:moved"));
  EXPECT_FALSE(FS::RenameDirectory(u"Store:", u"Store:../moved"));
  EXPECT_EQ(0u, Util::FS::GetDiskFreeSpaceForFile(u"Store:../x"));

  // Refusals alone prove little: the disk must show that nothing was changed, copied, created or
  // moved.
  EXPECT_EQ("keep me", ReadBytes(secret));
  EXPECT_TRUE(stdfs::is_directory(root_ + "/keepdir"));
  EXPECT_FALSE(stdfs::exists(root_ + "/evil"));
  EXPECT_FALSE(stdfs::exists(root_ + "/moved"));
  EXPECT_FALSE(stdfs::exists(store_ + "/copy.txt"));
  EXPECT_EQ("inside", ReadBytes(store_ + "/inside.txt"));
}

TEST_F(FileSystemTest, UnknownAliasFailsCleanly) {
  EXPECT_FALSE(FS::IsFileExist(u"Nowhere:a.txt"));
  EXPECT_FALSE(FS::CreateDirectoryW(u"Nowhere:dir"));
  EXPECT_EQ(FS::kErrorPathNotFound, FS::GetLastError());
  CKWComPtr<IKWFile> f;
  EXPECT_FALSE(FS::CreateFileW(u"Nowhere:a.txt", FS::kFileCreate | FS::kFileReadWrite, &f));
  EXPECT_FALSE(FS::DeleteDirectory(u"Nowhere:"));
  EXPECT_TRUE(FS::GetFileSystemDirectory(u"Nowhere:").IsEmpty());
}

TEST_F(FileSystemTest, FilesAreCreatedWrittenReadAndCopied) {
  EXPECT_TRUE(FS::CreateDirectoryW(u"Store:a\\b\\c"));
  EXPECT_TRUE(stdfs::is_directory(store_ + "/a/b/c"));
  // An existing folder counts as failure, so a caller that only wants it to exist must also accept
  // kErrorAlreadyExists.
  EXPECT_FALSE(FS::CreateDirectoryW(u"Store:a/b/c"));
  EXPECT_EQ(FS::kErrorAlreadyExists, FS::GetLastError());

  // The length is given because the literal holds a zero byte: 5 + 1 + 11 = 17. Without it the
  // string would end after the first word, and code that stops at a zero would go unnoticed.
  const std::string content("bytes\0with a zero", 17);
  {
    CKWComPtr<IKWFile> f;
    ASSERT_TRUE(FS::CreateFileW(u"Store:a\\b\\c\\f.bin", 0x1002, &f));
    DWORD written = 0;
    EXPECT_EQ(S_OK, f->Write(content.data(), static_cast<DWORD>(content.size()), &written));
    EXPECT_EQ(content.size(), written);
    EXPECT_EQ(S_OK, f->Close());
    EXPECT_EQ(E_UNEXPECTED, f->Write("x", 1, &written));
  }
  EXPECT_TRUE(FS::IsFileExist(u"Store:a/b/c/f.bin"));
  EXPECT_FALSE(FS::IsDirectoryExist(u"Store:a/b/c/f.bin"));
  EXPECT_FALSE(FS::IsFileExist(u"Store:a/b/c"));
  EXPECT_TRUE(FS::IsDirectoryExist(u"Store:a/b/c"));
  {
    CKWComPtr<IKWFile> f;
    ASSERT_TRUE(FS::CreateFileW(u"Store:a/b/c/f.bin", FS::kFileRead, &f));
    UINT64 size = 0;
    EXPECT_EQ(S_OK, f->GetSize(&size));
    EXPECT_EQ(content.size(), size);
    CKWComPtr<IKWBuffer> all;
    ASSERT_EQ(S_OK, f->ReadAll(&all));
    EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(all->GetData()), all->GetSize()));
    // Origin 2 counts from the end: 17 - 4 = 13. The read asks for 8 bytes, gets the 4 that are
    // left and still returns S_OK.
    EXPECT_EQ(S_OK, f->Seek(-4, 2, &size));
    char tail[8] = {};
    DWORD read = 0;
    EXPECT_EQ(S_OK, f->Read(tail, sizeof tail, &read));
    EXPECT_EQ("zero", std::string(tail, read));
    DWORD written = 0;
    EXPECT_EQ(E_FAIL, f->Write("x", 1, &written));  // opened for reading
  }
  CKWComPtr<IKWFile> none;
  EXPECT_FALSE(FS::CreateFileW(u"Store:missing.bin", FS::kFileRead, &none));
  EXPECT_EQ(FS::kErrorFileNotFound, FS::GetLastError());
  EXPECT_FALSE(FS::CreateFileW(u"Store:a", FS::kFileRead, &none));
  // Unlike CreateDirectoryW, creating a file does not create the folders above it.
  EXPECT_FALSE(FS::CreateFileW(u"Store:nofolder/x.bin", 0x1002, &none));
  EXPECT_FALSE(FS::CreateFileW(u"Store:x.bin", FS::kFileCreate, &none));
  EXPECT_FALSE(FS::CreateFileW(u"Store:x.bin", 0x4002, &none));
  EXPECT_EQ(nullptr, none.get());

  // Copies: a new target, a refused overwrite, an allowed one; the source stays.
  WriteBytes(store_ + "/other.bin", "old");
  EXPECT_TRUE(FS::CopyFileW(u"Store:a/b/c/f.bin", W("OSRoot:" + store_ + "/copy.bin"), FALSE));
  EXPECT_EQ(content, ReadBytes(store_ + "/copy.bin"));
  // TRUE as the last argument forbids replacing an existing target, FALSE allows it.
  EXPECT_FALSE(FS::CopyFileW(u"Store:a/b/c/f.bin", u"Store:other.bin", TRUE));
  EXPECT_EQ(FS::kErrorFileExists, FS::GetLastError());
  EXPECT_EQ("old", ReadBytes(store_ + "/other.bin"));
  EXPECT_TRUE(FS::CopyFileW(u"Store:a/b/c/f.bin", u"Store:other.bin", FALSE));
  EXPECT_EQ(content, ReadBytes(store_ + "/other.bin"));
  // Source and target are the same file; the copy must succeed without emptying it first.
  EXPECT_TRUE(FS::CopyFileW(u"Store:other.bin", u"Store:other.bin", FALSE));
  EXPECT_EQ(content, ReadBytes(store_ + "/other.bin"));
  EXPECT_FALSE(FS::CopyFileW(u"Store:missing.bin", u"Store:m2.bin", FALSE));
  EXPECT_EQ(FS::kErrorFileNotFound, FS::GetLastError());
  EXPECT_FALSE(FS::CopyFileW(u"Store:a", u"Store:dircopy", FALSE));
  EXPECT_FALSE(FS::CopyFileW(u"Store:other.bin", u"Store:nofolder/x.bin", FALSE));
  EXPECT_TRUE(stdfs::exists(store_ + "/a/b/c/f.bin"));
}

TEST_F(FileSystemTest, FilesAndFoldersAreDeletedAndMoved) {
  stdfs::create_directories(store_ + "/Old/Image/deep");
  WriteBytes(store_ + "/Old/ty3.db", "db");
  WriteBytes(store_ + "/Old/Image/deep/p.png", "png");

  // A folder is refused with access denied, while a name that is gone gives file not found.
  EXPECT_FALSE(FS::DeleteFileW(u"Store:Old"));
  EXPECT_EQ(FS::kErrorAccessDenied, FS::GetLastError());
  EXPECT_TRUE(FS::DeleteFileW(u"Store:Old\\ty3.db"));
  EXPECT_FALSE(stdfs::exists(store_ + "/Old/ty3.db"));
  EXPECT_FALSE(FS::DeleteFileW(u"Store:Old\\ty3.db"));
  EXPECT_EQ(FS::kErrorFileNotFound, FS::GetLastError());

  // Moved aside with everything in it, as an old store is.
  stdfs::create_directories(store_ + "/Taken");
  // Taken is empty, yet the move is refused; a plain POSIX rename would replace an empty folder.
  EXPECT_FALSE(FS::RenameDirectory(u"Store:Old", u"Store:Taken"));
  EXPECT_EQ(FS::kErrorAlreadyExists, FS::GetLastError());
  EXPECT_FALSE(FS::RenameDirectory(u"Store:Missing", u"Store:Elsewhere"));
  EXPECT_TRUE(FS::RenameDirectory(u"Store:Old", W("OSRoot:" + store_ + "/OldForDel")));
  EXPECT_FALSE(stdfs::exists(store_ + "/Old"));
  EXPECT_EQ("png", ReadBytes(store_ + "/OldForDel/Image/deep/p.png"));

  EXPECT_TRUE(FS::DeleteDirectory(u"Store:OldForDel"));
  EXPECT_FALSE(stdfs::exists(store_ + "/OldForDel"));
  EXPECT_FALSE(FS::DeleteDirectory(u"Store:OldForDel"));
  EXPECT_EQ(FS::kErrorPathNotFound, FS::GetLastError());
  WriteBytes(store_ + "/file.txt", "f");
  EXPECT_FALSE(FS::DeleteDirectory(u"Store:file.txt"));
  EXPECT_TRUE(stdfs::exists(store_ + "/file.txt"));

  // A link inside is removed as a link; what it points at stays.
  stdfs::create_directories(store_ + "/Linked");
  // The link may be made before its target; the target exists by the time of the deletion, so
  // following the link would delete keep.txt.
  stdfs::create_directory_symlink(root_ + "/outside", store_ + "/Linked/out");
  stdfs::create_directories(root_ + "/outside");
  WriteBytes(root_ + "/outside/keep.txt", "k");
  EXPECT_TRUE(FS::DeleteDirectory(u"Store:Linked"));
  EXPECT_EQ("k", ReadBytes(root_ + "/outside/keep.txt"));

  // Three spellings of the machine root; the refusal must come before any content is removed,
  // which the check on root_ samples.
  EXPECT_FALSE(FS::DeleteDirectory(u"OSRoot:/"));
  EXPECT_FALSE(FS::DeleteDirectory(u"OSRoot:"));
  EXPECT_FALSE(FS::DeleteDirectory(u"/"));
  EXPECT_TRUE(stdfs::exists(root_));
}

TEST_F(FileSystemTest, PathHelpersSplitNamesAndFolders) {
  const struct {
    const char16_t* path;
    // Text after the last dot of the last name, without the dot: gz for file.tar.gz, nothing for
    // /a.dir/file, whose dot is in a folder, or for a name ending in a dot.
    const char* suffix;
    // Backslashes come back as slashes, and a trailing slash is ignored: /a/b/ gives /a. The
    // parent stops at Store: or /, and a bare name has none. Drive paths are split here although
    // ConvertToPureFile does not resolve them.
    const char* parent;
  } cases[] = {
      {u"C:\\dir\\voice.aac", "aac", "C:/dir"},
      {u"/a/b/file.tar.gz", "gz", "/a/b"},
      {u"/a.dir/file", "", "/a.dir"},
      {u"Store:pic.png", "png", "Store:"},
      {u"Store:sub/pic", "", "Store:sub"},
      {u"OSRoot:/x.txt", "txt", "OSRoot:/"},
      {u"/top", "", "/"},
      {u"/a/b/", "", "/a"},
      {u"name.", "", ""},
      {u"bare", "", ""},
      {u"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.suffix, U(Util::FS::GetFileSuffix(c.path))) << U(CKWStringW(c.path));
    EXPECT_EQ(c.parent, U(Util::FS::GetParentFolder(c.path))) << U(CKWStringW(c.path));
  }
  EXPECT_TRUE(Util::FS::GetFileSuffix(nullptr).IsEmpty());
}

TEST_F(FileSystemTest, FreeSpaceIsAskedOfTheVolumeOrOfTheTestHook) {
  // A file that does not exist yet, in folders that do not exist either.
  EXPECT_GT(Util::FS::GetDiskFreeSpaceForFile(W(root_ + "/not/yet/file.bin")), 0u);
  EXPECT_GT(Util::FS::GetDiskFreeSpaceForFile(u"Store:new.bin"), 0u);
  EXPECT_EQ(0u, Util::FS::GetDiskFreeSpaceForFile(u"Nowhere:x"));

  std::vector<std::string> asked;
  // The hook replaces the query and is given the resolved plain path, not the alias form; its
  // return value is passed through unchanged.
  Util::FS::SetDiskFreeSpaceHook([&](const CKWStringW& plain) {
    asked.push_back(U(plain));
    return UINT64(12345);
  });
  EXPECT_EQ(12345u, Util::FS::GetDiskFreeSpaceForFile(u"Store:x\\y.bin"));
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ(store_ + "/x/y.bin", asked[0]);
}

TEST_F(FileSystemTest, UsersDataFolderLiesInTheDataFolderAndEndsWithASeparator) {
  const std::string users = U(Util::Sys::GetGlobalDataUsersDir());
  EXPECT_EQ(root_ + "/Users/", users);
  // The stores build "<users><uin>\Folder" and create it with every folder above.
  CKWStringW storeRoot = W(users) + u"10001\\Trovary";
  // The path mixes both separators; each must count, so that 10001 and Trovary become two levels
  // and not one name with a backslash in it.
  EXPECT_TRUE(FS::CreateDirectoryW(storeRoot));
  EXPECT_TRUE(stdfs::is_directory(root_ + "/Users/10001/Trovary"));
  EXPECT_EQ(S_OK, FS::AddFileSystem(1, storeRoot, u"Trovary:", 0, 0, 1));
  EXPECT_EQ(root_ + "/Users/10001/Trovary/ty3.db", U(FS::ConvertToPureFile(FS::CombineQNC(u"Trovary:", u"ty3.db"))));
}

TEST_F(FileSystemTest, AliasTableServesManyThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kAliases = 50;
  std::vector<std::thread> threads;
  // One slot per thread, so the counts need no lock; they are checked only after the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kAliases; ++i) {
        // Names differ per thread and round, such as T3_48, so S_OK is the only right answer to
        // each mount.
        const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
        const std::string folder = store_ + "/" + name;
        if (FS::AddFileSystem(1, W(folder), W(name + ":"), 0, 0, 1) != S_OK) ++failures[t];
        if (U(FS::ConvertToPureFile(W(name + ":f.txt"))) != folder + "/f.txt") ++failures[t];
        if (!FS::IsFileSystemExist(u"Store:")) ++failures[t];
        // Odd rounds remove their alias and even rounds leave it, so thread 3 ends with T3_48 but
        // without T3_49.
        if (i % 2 && !FS::RemoveFileSystem(W(name))) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, failures[t]) << "thread " << t;
  EXPECT_TRUE(FS::IsFileSystemExist(u"T3_48:"));
  EXPECT_FALSE(FS::IsFileSystemExist(u"T3_49:"));
}

}  // namespace
