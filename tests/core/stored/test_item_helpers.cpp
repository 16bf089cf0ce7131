// The item helpers: new items from a chat context, pictures taken into the store and their
// PicInfos entries, download planning, the end of an unaccepted upload, the draft emptiness
// test, the voice file export, folder paging and the collection window's placement.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWHash.h"
#include "client/granite/KWContact.h"
#include "client/pixora/KWPicture.h"
#include "client/services/IKWConfigService.h"
#include "core/stored/ItemHelpers.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTimes.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"

namespace {

namespace fs = std::filesystem;

// The result can be passed straight into a call, as in NewItemDataFromChat(ItemType_Text,
// NewTree(), &item): the temporary holds its reference until that statement ends.
CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> t;
  Util::Data::CreateKWData(&t);
  return t;
}

CKWComPtr<IKWArray> NewArray() {
  CKWComPtr<IKWArray> a;
  Util::Data::CreateKWArray(&a);
  return a;
}

// Gives null for a null parent as well as for a missing key, so calls can be nested, as in
// Sub(At(array, 0), key), and a missing link shows up as a null at the end.
CKWComPtr<IKWData> Sub(IKWData* data, const char* key) {
  CKWComPtr<IKWData> sub;
  if (!data || FAILED(data->GetData(key, &sub))) sub = nullptr;
  return sub;
}

// The counterpart of Sub for arrays, with the same null result when the parent or the key is
// missing.
CKWComPtr<IKWArray> SubArray(IKWData* data, const char* key) {
  CKWComPtr<IKWArray> a;
  if (!data || FAILED(data->GetArray(key, &a))) a = nullptr;
  return a;
}

// Null if there is no array or the entry cannot be read as a data tree.
CKWComPtr<IKWData> At(IKWArray* array, size_t i) {
  CKWComPtr<IKWData> e;
  if (!array || FAILED(array->GetData(i, &e))) e = nullptr;
  return e;
}

// Copies the bytes out. An empty vector stands for a missing key as well as for an empty buffer,
// so tests that care about the difference ask HasField too.
std::vector<uint8_t> Bytes(IKWData* data, const char* key) {
  CKWComPtr<IKWBuffer> buf;
  if (!data || FAILED(data->GetBuffer(key, &buf)) || !buf) return {};
  return std::vector<uint8_t>(buf->GetData(), buf->GetData() + buf->GetSize());
}

// A file that cannot be opened reads as empty, so comparing it with real bytes fails without an
// exception.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the missing parent folders and replaces any earlier content. The stream is closed on
// return, so the code under test finds the whole file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A small real PNG of the given size.
std::vector<uint8_t> PngBytes(int width, int height) {
  KWBitmap b;
  b.width = width;
  b.height = height;
  // Four bytes for each pixel.
  b.pixels.assign(static_cast<size_t>(width * height * 4), 0);
  for (size_t i = 0; i < b.pixels.size(); i += 4) {
    // Gives the pixels varying content; the cast keeps the low eight bits, so i = 40 gives 280,
    // stored as 24. The fourth byte of each pixel is 255 throughout.
    b.pixels[i] = static_cast<uint8_t>(i * 7);
    b.pixels[i + 3] = 255;
  }
  std::vector<uint8_t> out;
  EXPECT_EQ(S_OK, KWPicture::EncodeToMemory(b, KWPictureFormat::Png, &out));
  return out;
}

// Computes the digest from the test's own bytes, to compare with the one the helpers store for the
// file.
std::vector<uint8_t> Md5Of(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> digest(16);
  Md5HashBuffer(digest.data(), bytes.data(), bytes.size());
  return digest;
}

std::string Utf8(const CKWStringW& s) { return s.ToUtf8(); }
// Turns an alias path such as "TrovaryImagePath:x.png" into the real path, since std::filesystem
// does not know the aliases.
std::string Plain(const CKWStringW& path) { return FS::ConvertToPureFile(path).ToUtf8(); }

// "TrovaryImagePath:" + a GUID's text + the suffix.
const char kGuid[] = R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})";
// The suffix is part of a regular expression, so its dot has to be written as "\\.". The whole
// path must match, and with an empty suffix nothing may follow the closing brace of the GUID.
bool IsStorePicPath(const CKWStringW& path, const std::string& suffix) {
  return std::regex_match(Utf8(path), std::regex(std::string("TrovaryImagePath:") + kGuid + suffix));
}

// Sets all three keys even when a text is empty. An empty real path stands for a picture that has
// no file yet.
CKWComPtr<IKWData> PicEntry(const char16_t* guid, const char16_t* realPath, const char16_t* name = u"") {
  CKWComPtr<IKWData> e = NewTree();
  e->SetString(ItemKey::strPicGuid, guid);
  e->SetString(ItemKey::PicRealPath, realPath);
  e->SetString(ItemKey::PicName, name);
  return e;
}

// Turns an array of entries into a list that can be compared in one step, order included. A null
// array gives the same empty list as one without entries.
std::vector<std::u16string> RealPaths(IKWArray* array) {
  std::vector<std::u16string> out;
  for (size_t i = 0; array && i < array->GetCount(); ++i)
    out.push_back(At(array, i)->GetString(ItemKey::PicRealPath).str());
  return out;
}

// Gives each test a client of its own and that client's store. Helpers that work on a local id
// find their record through the store, or through a RecordingTrovaryMgr that the test sets up
// itself.
class ItemHelpersTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    store_ = GetCollectDataCenter();
  }
  // Only builds the path of a source file, outside the store's picture folder; the test writes the
  // file if it wants one.
  std::string Src(const std::string& name) { return client().PathIn("src/" + name); }
  // Takes the type from the record, so dwItemType has to be set before the call. Returns the id
  // that the store wrote into the record.
  DWORD AddToStore(IKWData* record) {
    EXPECT_EQ(S_OK, store_->AddItemToDc(record->GetDWord(ItemKey::dwItemType), record, TRUE));
    return record->GetDWord(ItemKey::dwId);
  }

  // Borrowed from the data centre, not freed here.
  CKWCollectDataCenter* store_ = nullptr;
};

// ---- NewItemDataFromChat ----

TEST_F(ItemHelpersTest, NewItemFromChatReadsContextWithDefaultsAndStartsUnsynced) {
  // The group has two numbers. Its member is registered under 700001, while the chat context names
  // the group by 5005, so finding "Bob in team" means going from one number to the other.
  Util::Contact::Directory::SetPublicName(2001, u"Alice");
  Util::Group::Directory::AddGroup(700001, 5005, u"Team");
  Util::Group::Directory::SetGroupMember(700001, 3003, u"Bob in team");
  // The flags say which keys are put into the context. The value columns are also the expected
  // results, so where a flag is false they hold the default: chat type -1, category 1, app id
  // 30243 and folder 0.
  struct Case {
    const char* name;
    bool author, frame, chatType, category, appId, folder;
    DWORD authorUin, frameId;
    int nChatType;
    DWORD dwCategory, dwAppId, dwFolderId;
    const char16_t* shownName;
  };
  const Case kCases[] = {
      {"empty context", false, false, false, false, false, false, 0, 0, -1, 1, 30243, 0, u""},
      {"contact chat", true, true, true, false, false, false, 2001, 2001, 1, 1, 30243, 0, u"Alice"},
      {"group chat, all keys", true, true, true, true, true, true, 3003, 5005, 2, 5, 77, 9, u"Bob in team"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> ctx = NewTree();
    if (c.author) ctx->SetDWord(ItemKey::dwAuthorUin, c.authorUin);
    if (c.frame) ctx->SetDWord(ItemKey::dwChatFrameId, c.frameId);
    if (c.chatType) ctx->SetInt(ItemKey::nChatType, c.nChatType);
    if (c.category) ctx->SetDWord(ItemKey::dwCategory, c.dwCategory);
    if (c.appId) ctx->SetDWord(ItemKey::dwAppId, c.dwAppId);
    if (c.folder) ctx->SetDWord(ItemKey::dwFolderId, c.dwFolderId);
    // Taken just before the call and compared for equality, which works because client time moves
    // only when the test advances it.
    const uint64_t now = static_cast<uint64_t>(GetRegulatedNowMs());

    CKWComPtr<IKWData> item;
    ASSERT_EQ(S_OK, NewItemDataFromChat(ItemType_Pic, ctx, &item));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->HasField(ItemKey::uuidId));
    // The fallback given to a getter differs from the expected value here and below, so a field
    // that is missing cannot pass as an empty or zero one.
    EXPECT_EQ(u"", item->GetString(ItemKey::uuidId, u"x"));
    EXPECT_EQ(ItemType_Pic, item->GetDWord(ItemKey::dwItemType));
    EXPECT_EQ(c.authorUin, item->GetDWord(ItemKey::dwAuthorUin, 99));
    EXPECT_EQ(c.shownName, item->GetString(ItemKey::strAuthorUin, u"x"));
    EXPECT_EQ(c.nChatType, item->GetInt(ItemKey::nChatType, 99));
    EXPECT_EQ(KWDataKind::Int, item->GetKind(ItemKey::nChatType));
    EXPECT_EQ(c.frameId, item->GetDWord(ItemKey::dwChatFrameId, 99));
    EXPECT_EQ(now, item->GetTime64(ItemKey::u64LocalTime));
    EXPECT_EQ(KWDataKind::Time64, item->GetKind(ItemKey::u64ServerTime));
    EXPECT_TRUE(ItemRecord::IsNeverSynced(item));
    EXPECT_EQ(1u, item->GetDWord(ItemKey::dwBid));
    EXPECT_EQ(c.dwCategory, item->GetDWord(ItemKey::dwCategory));
    EXPECT_EQ(c.dwAppId, item->GetDWord(ItemKey::dwAppId));
    EXPECT_EQ(c.dwFolderId, item->GetDWord(ItemKey::dwFolderId, 99));
    EXPECT_EQ(0u, item->GetDWord(ItemKey::dwAutoReUploadCount, 99));
    EXPECT_EQ(ItemStatus_Uploading, ItemRecord::GetStatus(item));
  }
}

TEST_F(ItemHelpersTest, NewItemFromChatTakesTheClockAndRefusesAMissingContext) {
  client().Advance(5000);
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, NewItemDataFromChat(ItemType_Text, NewTree(), &item));
  // The local time follows the client's clock: its start value plus the 5000 ms advanced above.
  EXPECT_EQ(KWTestClient::kStartWallMs + 5000, item->GetTime64(ItemKey::u64LocalTime));

  // Starts as a real tree to show that a refused call also clears the output.
  CKWComPtr<IKWData> none = NewTree();
  EXPECT_EQ(E_FAIL, NewItemDataFromChat(ItemType_Text, nullptr, &none));
  EXPECT_FALSE(none);
}

// ---- NewStoreImagePath ----

TEST_F(ItemHelpersTest, NewStoreImagePathIsAFreshGuidWithTheSourceSuffix) {
  // The suffix is what follows the last dot of the file name, with its case kept. In
  // "/tmp/dir.d/noext" the only dot belongs to a folder, so there is none. Backslash paths work as
  // well.
  const struct {
    const char16_t* source;
    const char* suffix;
  } kCases[] = {
      {u"/tmp/chat/photo.png", "\\.png"},
      {u"C:\\pics\\scan.JPG", "\\.JPG"},
      {u"/tmp/noext", ""},
      {u"/tmp/dir.d/noext", ""},
      {u"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Utf8(c.source));
    CKWStringW first, second;
    EXPECT_EQ(S_OK, NewStoreImagePath(c.source, first));
    // The same source asked for twice must give two different names. Only a name is made; the file
    // itself does not exist yet.
    EXPECT_EQ(S_OK, NewStoreImagePath(c.source, second));
    EXPECT_TRUE(IsStorePicPath(first, c.suffix)) << Utf8(first);
    EXPECT_NE(first, second);
    EXPECT_FALSE(FS::IsFileExist(first));
  }
}

// ---- HandEntryPic2UIPicData ----

TEST_F(ItemHelpersTest, PictureTakenInIsCopiedIntoThePictureFolderWithItsFileData) {
  // Width 12 and height 7 appear nowhere in the entry below, so the helper has to read them from
  // the picture file.
  const std::vector<uint8_t> png = PngBytes(12, 7);
  WriteFile(Src("chat.png"), png);
  WriteFile(Src("chat_noext"), png);
  // Goes through the same steps with and without a suffix; without one the stored name ends at the
  // GUID.
  for (const char* name : {"chat.png", "chat_noext"}) {
    SCOPED_TRACE(name);
    const std::string suffix = std::string(name) == "chat.png" ? "\\.png" : "";
    CKWComPtr<IKWData> richEdit = NewTree();
    richEdit->SetString(ItemKey::PicName, CKWStringW::FromUtf8(Src(name)));
    richEdit->SetByte(ChatPicKey::Type, 2);
    richEdit->SetString(ChatPicKey::Tip, u"tip");
    const GUID imageGuid = KWNewGuid();
    richEdit->SetGuid(ItemKey::ImageGuid, imageGuid);

    CKWComPtr<IKWData> pic;
    // Starts with an old value, to show that the call replaces it.
    CKWStringW stored = u"stale";
    // The last argument is FALSE, which asks for a copy, so the source file has to survive.
    ASSERT_EQ(S_OK, HandEntryPic2UIPicData(2, 5005, richEdit, &pic, stored, FALSE));
    ASSERT_TRUE(pic);
    EXPECT_TRUE(IsStorePicPath(stored, suffix)) << Utf8(stored);
    EXPECT_EQ(png, ReadFile(Plain(stored)));
    // The stored file lies directly in the picture folder, not in a folder below it.
    EXPECT_EQ(fs::path(Plain(u"TrovaryImagePath:")), fs::path(Plain(stored)).parent_path());
    EXPECT_TRUE(fs::exists(Src(name))) << "a chat's file stays where it is";

    // Both the name and the real path of the new entry point to the stored copy, no longer to the
    // source.
    EXPECT_EQ(stored, pic->GetString(ItemKey::PicName));
    EXPECT_EQ(stored, pic->GetString(ItemKey::PicRealPath));
    EXPECT_EQ(KWDataKind::Bool, pic->GetKind(ItemKey::bAtServer));
    EXPECT_FALSE(pic->GetBool(ItemKey::bAtServer, true));
    EXPECT_EQ(u"tip", pic->GetString(ChatPicKey::Tip));
    EXPECT_EQ(imageGuid, pic->GetGuid(ItemKey::ImageGuid));
    EXPECT_EQ(u"", richEdit->GetString(ItemKey::PicRealPath)) << "the caller's entry is left alone";

    CKWComPtr<IKWData> custom = Sub(pic, ItemKey::CustomeData);
    ASSERT_TRUE(custom);
    EXPECT_EQ(12u, custom->GetDWord(ItemKey::dwPicWidth));
    EXPECT_EQ(7u, custom->GetDWord(ItemKey::dwPicHeight));
    EXPECT_EQ(png.size(), custom->GetDWord(ItemKey::dwPicSize));
    EXPECT_EQ(Md5Of(png), Bytes(custom, ItemKey::bufPicMd5));
    EXPECT_EQ(stored, custom->GetString(ItemKey::strPicName));
    // The entry has no chat-server data, so the source kind is 1.
    EXPECT_EQ(1u, custom->GetDWord(ItemKey::dwSrcType));
    // The entry's Type byte 2 goes into the picture's own data as a DWORD.
    EXPECT_EQ(2u, custom->GetDWord(ItemKey::NBRichEdit_ImageType, 99));
    EXPECT_EQ(5005u, custom->GetDWord(ItemKey::dwAuthorUin));
    EXPECT_EQ(2u, custom->GetDWord(ItemKey::dwAuthorType));
  }
}

TEST_F(ItemHelpersTest, EditorPictureIsMovedIntoThePictureFolder) {
  const std::vector<uint8_t> png = PngBytes(3, 4);
  // Lies in the temporary image folder, the one place from which a picture is moved rather than
  // copied.
  const std::string temp = Plain(u"TrovaryTempImagePath:editor.png");
  ASSERT_FALSE(temp.empty());
  WriteFile(temp, png);
  CKWComPtr<IKWData> richEdit = NewTree();
  richEdit->SetString(ItemKey::PicName, u"TrovaryTempImagePath:editor.png");

  CKWComPtr<IKWData> pic;
  CKWStringW stored;
  ASSERT_EQ(S_OK, HandEntryPic2UIPicData(1, 2001, richEdit, &pic, stored, TRUE));
  EXPECT_TRUE(IsStorePicPath(stored, "\\.png"));
  // With TRUE as the last argument the temporary file is gone afterwards, and its bytes are found
  // under the new name.
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(png, ReadFile(Plain(stored)));
  CKWComPtr<IKWData> custom = Sub(pic, ItemKey::CustomeData);
  EXPECT_EQ(3u, custom->GetDWord(ItemKey::dwPicWidth));
  EXPECT_EQ(0xFFu, custom->GetDWord(ItemKey::NBRichEdit_ImageType)) << "no Type: 0xFF";
  EXPECT_EQ(Md5Of(png), Bytes(custom, ItemKey::bufPicMd5));
}

// A page can name any file of the machine; only the editors' own temporary pictures are moved.
TEST_F(ItemHelpersTest, PictureFromOutsideTheTemporaryImageFolderIsCopiedNotMoved) {
  const std::vector<uint8_t> png = PngBytes(2, 3);
  struct Case {
    const char* name;
    std::string file;   // plain path written
    CKWStringW named;   // the path the entry names
  };
  // The first case names a path plainly outside. The other two begin like the temporary folder,
  // once as an alias and once as a real path, and leave it again through "..". Comparing only the
  // start of the path would take them for temporary pictures, so the dots have to be resolved
  // first.
  const Case kCases[] = {
      {"the user's own file", Src("own.png"), CKWStringW::FromUtf8(Src("own.png"))},
      {"a temporary alias path climbing out", Src("../own2.png"), u"TrovaryTempImagePath:../../own2.png"},
      {"the temporary image folder, dotted out again", Plain(u"TrovaryTempImagePath:") + "/../own3.png",
       CKWStringW::FromUtf8(Plain(u"TrovaryTempImagePath:") + "/../own3.png")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.file, png);
    CKWComPtr<IKWData> richEdit = NewTree();
    richEdit->SetString(ItemKey::PicName, c.named);
    CKWComPtr<IKWData> pic;
    CKWStringW stored;
    // The result is left open: the helper may refuse such a path or copy the picture. In both
    // cases the original must still be there with its bytes, and if the call succeeded the stored
    // copy must equal it.
    const HRESULT hr = HandEntryPic2UIPicData(1, 2001, richEdit, &pic, stored, TRUE);
    EXPECT_TRUE(fs::exists(c.file));
    EXPECT_EQ(png, ReadFile(c.file));
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(png, ReadFile(Plain(stored)));
    }
  }
}

TEST_F(ItemHelpersTest, ReceivedPictureSourceKindAndAuthorFollowTheChatServersData) {
  WriteFile(Src("recv.png"), PngBytes(2, 2));
  struct Case {
    const char* name;
    int chatType;
    const char* serverPath;  // null: no such key
    const char* resId;
    bool hasFileId;
    DWORD fileId;
    DWORD sender;
    DWORD srcType;
    DWORD author;
  };
  // A server path, a resource id or a file id makes the picture a received one, with source kind 4
  // for chat type 2, 3 for type 1 and 5 for type 3. Empty ids together with file id 0xFFFFFFFF
  // count as no data and leave kind 1, as does chat type -1. The sender replaces the given author
  // 5005 only in a contact chat, and only when it is set.
  const Case kCases[] = {
      {"group picture with a server path", 2, "/grp/abc", nullptr, false, 0, 0, 4, 5005},
      {"group picture without chat-server data", 2, nullptr, nullptr, false, 0, 0, 1, 5005},
      {"group picture with empty ids and no file id", 2, "", "", true, 0xFFFFFFFF, 0, 1, 5005},
      {"group picture with a file id", 2, nullptr, nullptr, true, 7, 0, 4, 5005},
      {"contact picture from the other side", 1, nullptr, "res-1", false, 0, 4242, 3, 4242},
      {"contact picture without sender", 1, nullptr, "res-1", false, 0, 0, 3, 5005},
      {"group sender does not count as author", 2, "/g", nullptr, false, 0, 4242, 4, 5005},
      {"discussion picture", 3, nullptr, "res-2", false, 0, 0, 5, 5005},
      {"no chat kind", -1, "/x", nullptr, false, 0, 0, 1, 5005},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> richEdit = NewTree();
    richEdit->SetString(ItemKey::PicName, CKWStringW::FromUtf8(Src("recv.png")));
    richEdit->SetByte(ChatPicKey::Type, 3);
    CKWComPtr<IKWData> chat;
    richEdit->GetOrCreateData(ItemKey::CustomeData, &chat);
    chat->SetString(ChatPicKey::strPicInfoFileName, u"server-name.png");
    chat->SetDWord(ChatPicKey::dwPicInfoFileSize, 99999);
    // A null in the table leaves the key out, while an empty string stores an empty value. The
    // checks below expect the result to have the field in the second case too.
    if (c.serverPath) chat->SetBytes(ChatPicKey::bufPicInfoServerPath, c.serverPath, strlen(c.serverPath));
    if (c.resId) chat->SetBytes(ChatPicKey::bufPicResId, c.resId, strlen(c.resId));
    if (c.hasFileId) chat->SetDWord(ChatPicKey::dwFileID, c.fileId);
    if (c.sender) chat->SetDWord(ChatPicKey::dwSenderUin, c.sender);

    CKWComPtr<IKWData> pic;
    CKWStringW stored;
    ASSERT_EQ(S_OK, HandEntryPic2UIPicData(c.chatType, 5005, richEdit, &pic, stored, FALSE));
    CKWComPtr<IKWData> custom = Sub(pic, ItemKey::CustomeData);
    ASSERT_TRUE(custom);
    EXPECT_EQ(c.srcType, custom->GetDWord(ItemKey::dwSrcType));
    EXPECT_EQ(c.author, custom->GetDWord(ItemKey::dwAuthorUin));
    EXPECT_EQ(static_cast<DWORD>(c.chatType), custom->GetDWord(ItemKey::dwAuthorType));
    EXPECT_FALSE(custom->HasField(ItemKey::NBRichEdit_ImageType));
    // The chat's name and size give way to the stored file's.
    EXPECT_EQ(stored, custom->GetString(ItemKey::strPicName));
    EXPECT_EQ(fs::file_size(Plain(stored)), custom->GetDWord(ItemKey::dwPicSize));
    EXPECT_EQ(c.serverPath != nullptr, custom->HasField(ItemKey::bufPicServerPath));
    if (c.serverPath) {
      const std::vector<uint8_t> path = Bytes(custom, ItemKey::bufPicServerPath);
      EXPECT_EQ(std::string(c.serverPath), std::string(path.begin(), path.end()));
    }
    EXPECT_EQ(c.resId != nullptr, custom->HasField(ItemKey::bufPicResId));
    EXPECT_EQ(c.hasFileId, custom->HasField(ItemKey::dwFileId));
    if (c.hasFileId) {
      EXPECT_EQ(c.fileId, custom->GetDWord(ItemKey::dwFileId));
    }
    // The sender is used only to choose the author; the chat's own key is not carried over.
    EXPECT_FALSE(custom->HasField(ChatPicKey::dwSenderUin));
  }
}

TEST_F(ItemHelpersTest, PictureThatCannotBeStoredGivesNoEntryAndIsLogged) {
  struct Case {
    const char* name;
    BOOL move;
    std::string missing;  // named as a plain path
    const char* logged;
  };
  const Case kCases[] = {
      {"copy", FALSE, Src("gone.png"), "HandEntryPic2UIPicData时，AddFileIntoDc失败：src="},
      {"move", TRUE, Plain(u"TrovaryTempImagePath:gone.png"), "HandEntryPic2UIPicData时，MoveFileExW失败：src="},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case must write its own line, so what the case before it logged is removed.
    client().ClearLog();
    CKWComPtr<IKWData> richEdit = NewTree();
    richEdit->SetString(ItemKey::PicName, CKWStringW::FromUtf8(c.missing));
    // Both outputs start filled, and a failure has to clear both of them.
    CKWComPtr<IKWData> pic = NewTree();
    CKWStringW stored = u"stale";
    EXPECT_EQ(E_FAIL, HandEntryPic2UIPicData(1, 1, richEdit, &pic, stored, c.move));
    EXPECT_FALSE(pic);
    EXPECT_TRUE(stored.IsEmpty());
    // The text differs between copying and moving, and the path that could not be read follows it
    // directly.
    EXPECT_TRUE(client().HasLogLine(std::string(c.logged) + c.missing));
  }
  CKWComPtr<IKWData> pic;
  CKWStringW stored;
  EXPECT_EQ(E_FAIL, HandEntryPic2UIPicData(1, 1, nullptr, &pic, stored, FALSE));
  // None of the failed calls may leave a file behind in the picture folder.
  EXPECT_TRUE(fs::is_empty(Plain(u"TrovaryImagePath:")));
}

// ---- AssignStorePathsToPics and CopyPicFilesByGuid ----

TEST_F(ItemHelpersTest, AssignedStorePathsGoToCopiesAndMakeNoFiles) {
  CKWComPtr<IKWArray> pics = NewArray();
  // This entry has no CustomeData and gets its suffix from the name "server/a.gif". The second one
  // also has a name inside its CustomeData, which has to follow the new path.
  CKWComPtr<IKWData> plain = PicEntry(u"g1", u"", u"server/a.gif");
  CKWComPtr<IKWData> withData = PicEntry(u"g2", u"", u"b.jpg");
  CKWComPtr<IKWData> custom;
  withData->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strPicName, u"b.jpg");
  pics->AddData(plain);
  pics->AddData(withData);

  CKWComPtr<IKWArray> out;
  ASSERT_EQ(S_OK, AssignStorePathsToPics(pics, &out));
  ASSERT_EQ(2u, out->GetCount());
  CKWComPtr<IKWData> a = At(out, 0), b = At(out, 1);
  EXPECT_TRUE(IsStorePicPath(a->GetString(ItemKey::PicRealPath), "\\.gif"));
  // The new path does not cause an empty CustomeData to be added.
  EXPECT_FALSE(a->HasField(ItemKey::CustomeData));
  EXPECT_TRUE(IsStorePicPath(b->GetString(ItemKey::PicRealPath), "\\.jpg"));
  // The real path and the name in CustomeData must be the same new path.
  EXPECT_EQ(b->GetString(ItemKey::PicRealPath), Sub(b, ItemKey::CustomeData)->GetString(ItemKey::strPicName));
  EXPECT_EQ(u"g2", b->GetString(ItemKey::strPicGuid));
  // The entries passed in stay as they were, and so does the nested CustomeData of the second. The
  // copies therefore have to be deep ones.
  EXPECT_EQ(u"", plain->GetString(ItemKey::PicRealPath));
  EXPECT_EQ(u"b.jpg", custom->GetString(ItemKey::strPicName));
  EXPECT_TRUE(fs::is_empty(Plain(u"TrovaryImagePath:")));

  CKWComPtr<IKWArray> none;
  EXPECT_EQ(E_FAIL, AssignStorePathsToPics(nullptr, &none));
  EXPECT_FALSE(none);
}

TEST_F(ItemHelpersTest, PicturesKeptByGuidSplitTheTargetInOrder) {
  struct Case {
    const char* name;
    std::vector<std::u16string> sourceGuids;
    std::vector<std::u16string> targetGuids;  // target entries' PicRealPath is "p<index>"
    std::vector<std::u16string> matched;      // PicRealPaths
    std::vector<std::u16string> rest;
  };
  // For each source id in turn, the targets with that id are taken in their own order. Source B, A
  // against targets A, B, C gives p1, then p0, and leaves p2. A target is taken once at most, so a
  // repeated source id adds nothing, and what remains keeps its order.
  const Case kCases[] = {
      {"two targets of one source id", {u"A"}, {u"A", u"B", u"A"}, {u"p0", u"p2"}, {u"p1"}},
      {"matched in source order", {u"B", u"A"}, {u"A", u"B", u"C"}, {u"p1", u"p0"}, {u"p2"}},
      {"empty ids match each other", {u""}, {u"", u"X", u""}, {u"p0", u"p2"}, {u"p1"}},
      {"no source", {}, {u"A", u"B"}, {}, {u"p0", u"p1"}},
      {"a source id seen twice matches once", {u"A", u"A"}, {u"A"}, {u"p0"}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWArray> source = NewArray(), target = NewArray();
    for (const auto& g : c.sourceGuids) source->AddData(PicEntry(g.c_str(), u"src"));
    for (size_t i = 0; i < c.targetGuids.size(); ++i)
      target->AddData(PicEntry(c.targetGuids[i].c_str(), CKWStringW::Formatted(u"p%zu", i)));
    CKWComPtr<IKWArray> matched, rest;
    ASSERT_EQ(S_OK, CopyPicFilesByGuid(source, target, FALSE, &matched, &rest));
    EXPECT_EQ(c.matched, RealPaths(matched));
    EXPECT_EQ(c.rest, RealPaths(rest));
    // The split leaves the target array itself with all its entries.
    EXPECT_EQ(c.targetGuids.size(), target->GetCount());
  }
  CKWComPtr<IKWArray> matched, rest;
  // Null arrays count as empty ones, and both result arrays are still created.
  ASSERT_EQ(S_OK, CopyPicFilesByGuid(nullptr, nullptr, TRUE, &matched, &rest));
  EXPECT_EQ(0u, matched->GetCount());
  EXPECT_EQ(0u, rest->GetCount());
}

TEST_F(ItemHelpersTest, KeptPicturesAreCopiedToNewStoreFilesAndFailedCopiesAreDropped) {
  const std::vector<uint8_t> png = PngBytes(2, 3);
  WriteFile(Src("old1.png"), png);
  CKWComPtr<IKWArray> source = NewArray(), target = NewArray();
  source->AddData(PicEntry(u"A", u""));
  CKWComPtr<IKWData> present = PicEntry(u"A", CKWStringW::FromUtf8(Src("old1.png")));
  // old2.png was not written, so copying it must fail. The entry has the same id as the good one,
  // which keeps the failed copy apart from a missing match.
  CKWComPtr<IKWData> missing = PicEntry(u"A", CKWStringW::FromUtf8(Src("old2.png")));
  target->AddData(present);
  target->AddData(missing);
  target->AddData(PicEntry(u"B", u"other"));

  CKWComPtr<IKWArray> matched, rest;
  ASSERT_EQ(S_OK, CopyPicFilesByGuid(source, target, TRUE, &matched, &rest));
  // Of the two entries with id A only the one whose file could be copied is left. The failed one
  // does not appear in the rest either.
  ASSERT_EQ(1u, matched->GetCount());
  const CKWStringW copied = At(matched, 0)->GetString(ItemKey::PicRealPath);
  EXPECT_TRUE(IsStorePicPath(copied, "\\.png"));
  EXPECT_EQ(png, ReadFile(Plain(copied)));
  EXPECT_TRUE(fs::exists(Src("old1.png")));
  // Entries that did not match keep their old path, and their files are not copied.
  EXPECT_EQ(std::vector<std::u16string>{u"other"}, RealPaths(rest));
}

// ---- FindItemPicByRealPath ----

TEST_F(ItemHelpersTest, ItemPictureIsFoundByItsRealPathThroughTheManager) {
  RecordingTrovaryMgr mgr;
  // The helper gets the item from the registered manager, so without the registration each lookup
  // below would come back empty for the wrong reason.
  ASSERT_TRUE(mgr.IsRegistered());
  CKWComPtr<IKWData> item = NewTree();
  CKWComPtr<IKWData> content;
  item->GetOrCreateData(ItemKey::Content, &content);
  CKWComPtr<IKWArray> pics;
  content->GetOrCreateArray(ItemKey::PicInfos, &pics);
  // The second and third entries share a path, to show that the first match is the one returned.
  pics->AddData(PicEntry(u"g0", u"/p/a.png"));
  pics->AddData(PicEntry(u"g1", u"/p/b.png"));
  pics->AddData(PicEntry(u"g2", u"/p/b.png"));
  mgr.SetItem(7, item);
  // Item 8 is known but has no content, while item 9 is not known at all. Both count as no such
  // picture.
  mgr.SetItem(8, NewTree());

  // Not finding a picture is no error: the result is S_OK with a null entry. Only an empty path
  // gives E_FAIL.
  const struct {
    DWORD lid;
    const char16_t* path;
    HRESULT hr;
    const char16_t* guid;  // null: no entry
  } kCases[] = {
      {7, u"/p/b.png", S_OK, u"g1"},   {7, u"/p/a.png", S_OK, u"g0"},   {7, u"/p/c.png", S_OK, nullptr},
      {8, u"/p/a.png", S_OK, nullptr}, {9, u"/p/a.png", S_OK, nullptr}, {7, u"", E_FAIL, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Utf8(c.path) + " in " + std::to_string(c.lid));
    // Starts filled, so a null afterwards shows that the call cleared it.
    CKWComPtr<IKWData> entry = NewTree();
    EXPECT_EQ(c.hr, FindItemPicByRealPath(c.lid, c.path, &entry));
    if (c.guid) {
      ASSERT_TRUE(entry);
      EXPECT_EQ(c.guid, entry->GetString(ItemKey::strPicGuid));
    } else {
      EXPECT_FALSE(entry);
    }
  }
}

// ---- BuildPicDownloadList and PrepareItemPicDownloads ----

TEST_F(ItemHelpersTest, DownloadListPlansEachPictureAndLeavesRealPathsForTheArrival) {
  CKWComPtr<IKWArray> pics = NewArray();
  // Already has a path in the store, and the plan must keep it. The entry after it has none and
  // gets a new name with the suffix of strPicName, and the third, without CustomeData, gets a new
  // name without a suffix and an empty address.
  CKWComPtr<IKWData> known = PicEntry(u"g0", u"TrovaryImagePath:known.png");
  CKWComPtr<IKWData> custom;
  known->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strUrl, u"http://pics/0");
  custom->SetDWord(ItemKey::dwSrcType, 4);
  const BYTE md5[16] = {1, 2, 3};
  custom->SetBytes(ItemKey::bufPicMd5, md5, sizeof md5);
  CKWComPtr<IKWData> fresh = PicEntry(u"g1", u"");
  fresh->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strUrl, u"http://pics/1");
  custom->SetString(ItemKey::strPicName, u"server/name.jpg");
  pics->AddData(known);
  pics->AddData(fresh);
  pics->AddData(PicEntry(u"g2", u""));  // no CustomeData

  CKWComPtr<IKWArray> related = NewArray(), toDown = NewArray();
  // The final 2 is the size asked for. It goes into each planned download as dwSize and into each
  // picture entry as dwDownloadSize.
  ASSERT_EQ(S_OK, BuildPicDownloadList(pics, related, toDown, 2));
  EXPECT_EQ(0u, related->GetCount()) << "the store keeps no copies by MD5";
  ASSERT_EQ(3u, toDown->GetCount());
  // The picture type is the entry's dwSrcType, or 0 where there is none.
  const struct {
    const char16_t* url;
    const char* pathPattern;  // null: exact "TrovaryImagePath:known.png"
    DWORD picType;
  } kExpected[] = {{u"http://pics/0", nullptr, 4}, {u"http://pics/1", "\\.jpg", 0}, {u"", "", 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CKWComPtr<IKWData> d = At(toDown, i);
    EXPECT_EQ(kExpected[i].url, d->GetString(ItemKey::strUrl, u"x"));
    const CKWStringW path = d->GetString(ItemKey::strLocalPathToSave);
    if (kExpected[i].pathPattern) {
      EXPECT_TRUE(IsStorePicPath(path, kExpected[i].pathPattern)) << Utf8(path);
    } else {
      EXPECT_EQ(u"TrovaryImagePath:known.png", path);
    }
    EXPECT_EQ(2u, d->GetDWord(ItemKey::dwSize, 99));
    EXPECT_EQ(kExpected[i].picType, d->GetDWord(ItemKey::dwPicType, 99));
    EXPECT_EQ(2u, At(pics, i)->GetDWord(ItemKey::dwDownloadSize, 99));
  }
  // The planned path is found only in strLocalPathToSave. The entry that had no real path still
  // has none, because nothing has been downloaded yet.
  EXPECT_EQ(u"TrovaryImagePath:known.png", known->GetString(ItemKey::PicRealPath));
  EXPECT_EQ(u"", fresh->GetString(ItemKey::PicRealPath));
  EXPECT_TRUE(fs::is_empty(Plain(u"TrovaryImagePath:")));
}

TEST_F(ItemHelpersTest, ItemDownloadsTakeSummaryUrlsFromContentAndPlanContentPictures) {
  CKWComPtr<IKWData> item = NewTree();
  CKWComPtr<IKWData> summary, content, custom;
  item->GetOrCreateData(ItemKey::Summary, &summary);
  item->GetOrCreateData(ItemKey::Content, &content);
  CKWComPtr<IKWArray> summaryPics, contentPics;
  summary->GetOrCreateArray(ItemKey::PicInfos, &summaryPics);
  content->GetOrCreateArray(ItemKey::PicInfos, &contentPics);
  // Summary pictures are matched to content pictures by name. "b" occurs twice in the content, and
  // the first of the two supplies the address; "zz" does not occur, and its entry stays as it is.
  summaryPics->AddData(PicEntry(u"", u"", u"b"));
  summaryPics->AddData(PicEntry(u"", u"", u"zz"));
  const struct {
    const char16_t* name;
    const char16_t* url;
  } kContent[] = {{u"a", u"http://x/a/0"}, {u"b", u"http://x/b/1"}, {u"b", u"http://x/b/2"}};
  for (const auto& c : kContent) {
    CKWComPtr<IKWData> pic = PicEntry(u"", u"", c.name);
    pic->GetOrCreateData(ItemKey::CustomeData, &custom);
    custom->SetString(ItemKey::strUrl, c.url);
    contentPics->AddData(pic);
  }

  ASSERT_EQ(S_OK, PrepareItemPicDownloads(item));
  EXPECT_EQ(u"http://x/b/1", Sub(At(summaryPics, 0), ItemKey::CustomeData)->GetString(ItemKey::strUrl));
  EXPECT_FALSE(At(summaryPics, 1)->HasField(ItemKey::CustomeData)) << "no content picture of that name";
  CKWComPtr<IKWArray> related = SubArray(item, ItemKey::RelatedFiles);
  CKWComPtr<IKWArray> toDown = SubArray(item, ItemKey::ToDownFiles);
  ASSERT_TRUE(related);
  ASSERT_TRUE(toDown);
  EXPECT_EQ(0u, related->GetCount());
  // One download for each of the three content pictures, in their order. The two summary pictures
  // are not planned separately.
  ASSERT_EQ(3u, toDown->GetCount());
  EXPECT_EQ(u"http://x/a/0", At(toDown, 0)->GetString(ItemKey::strUrl));
  // Planned with size 0, both in the download and in the content entry.
  EXPECT_EQ(0u, At(toDown, 2)->GetDWord(ItemKey::dwSize, 99));
  EXPECT_EQ(0u, At(contentPics, 0)->GetDWord(ItemKey::dwDownloadSize, 99));
}

TEST_F(ItemHelpersTest, ItemDownloadsNeedBothPictureArrays) {
  // Summary and Content both exist in each round, but the one named here has no picture array. The
  // item must then stay exactly as it was.
  for (const char* missing : {ItemKey::Summary, ItemKey::Content}) {
    SCOPED_TRACE(missing);
    CKWComPtr<IKWData> item = NewTree();
    CKWComPtr<IKWData> summary, content;
    item->GetOrCreateData(ItemKey::Summary, &summary);
    item->GetOrCreateData(ItemKey::Content, &content);
    summary->SetString(ItemKey::strTitle, u"t");
    CKWComPtr<IKWArray> pics;
    (std::string(missing) == ItemKey::Summary ? content : summary)
        ->GetOrCreateArray(ItemKey::PicInfos, &pics);
    pics->AddData(PicEntry(u"", u"", u"a"));
    // A separate copy, so that the comparison covers each field of the item and not only the two
    // arrays.
    CKWComPtr<IKWData> before;
    item->Clone(&before);
    ASSERT_EQ(S_OK, PrepareItemPicDownloads(item));
    EXPECT_TRUE(Util::Data::Equal(before, item));
    EXPECT_FALSE(item->HasField(ItemKey::RelatedFiles));
    EXPECT_FALSE(item->HasField(ItemKey::ToDownFiles));
  }
  EXPECT_EQ(S_OK, PrepareItemPicDownloads(nullptr));
}

// ---- UploadFinish ----

TEST_F(ItemHelpersTest, UploadFinishSetsTheStatusOnlyForAnUnchangedItem) {
  struct Case {
    const char* name;
    DWORD itemType;
    bool drafts;
    const char16_t* uuid;
    DWORD statusBefore;
    uint64_t baseDelta;  // base time = the item's local time - baseDelta
    DWORD statusAfter;
    bool notified;
    bool event;
  };
  const Case kCases[] = {
      {"text item", ItemType_Text, false, u"", 1, 0, 4, true, false},
      {"text item on the server", ItemType_Text, false, u"cid-1", 3, 0, 4, true, false},
      {"text item, base time differs", ItemType_Text, false, u"", 1, 5, 4, true, false},
      {"new note unchanged", ItemType_RichText, true, u"", 5, 0, 4, true, true},
      {"note on the server unchanged", ItemType_RichText, true, u"cid-2", 5, 0, 6, true, true},
      {"note edited while uploading", ItemType_RichText, true, u"cid-3", 5, 5, 5, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the counts below belong to that case alone.
    KWRecordingListeners listeners;
    RecordingTrovaryMgr mgr;
    CKWComPtr<IKWData> record = NewTree();
    record->SetDWord(ItemKey::dwItemType, c.itemType);
    record->SetString(ItemKey::uuidId, c.uuid);
    record->SetTime64(ItemKey::u64LocalTime, 50000);
    record->SetTime64(ItemKey::u64ServerTime, 40000);
    ItemRecord::SetStatus(record, c.statusBefore);
    if (c.drafts) {
      CKWComPtr<IKWData> drafts;
      record->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strText, u"draft");
    }
    const DWORD lid = AddToStore(record);

    // A delta of 5 makes the base time 49995 against a local time of 50000, which is how an edit
    // during the upload looks.
    EXPECT_EQ(S_OK, UploadFinish(lid, 50000 - c.baseDelta));
    CKWComPtr<IKWData> stored;
    ASSERT_EQ(S_OK, store_->GetItemData(lid, &stored));
    EXPECT_EQ(c.statusAfter, ItemRecord::GetStatus(stored));
    EXPECT_EQ(c.uuid, stored->GetString(ItemKey::uuidId));
    // Only the status may change: the server id and both times are to stay as they were.
    EXPECT_EQ(40000u, stored->GetTime64(ItemKey::u64ServerTime));
    EXPECT_EQ(50000u, stored->GetTime64(ItemKey::u64LocalTime));
    const auto notes = mgr.Named("RefreshItem");
    ASSERT_EQ(c.notified ? 1u : 0u, notes.size());
    if (c.notified) {
      EXPECT_EQ(lid, notes[0].lid);
      EXPECT_EQ(1u, notes[0].kind);
    }
    const auto events = listeners.Named("UploadFinish");
    ASSERT_EQ(c.event ? 1u : 0u, events.size());
    if (c.event) {
      EXPECT_EQ(lid, events[0].Number(0));
    }
  }
}

TEST_F(ItemHelpersTest, UploadFinishOfAnItemThatLeftTheStoreOnlyRaisesTheEvent) {
  KWRecordingListeners listeners;
  RecordingTrovaryMgr mgr;
  EXPECT_EQ(S_OK, UploadFinish(4711, 123));
  // An id that is not in the store still raises the event, so listeners learn that the upload has
  // ended. There is nothing to refresh, and the manager gets no call.
  ASSERT_EQ(1u, listeners.Count("UploadFinish"));
  EXPECT_EQ(4711, listeners.Named("UploadFinish")[0].Number(0));
  EXPECT_TRUE(mgr.Calls().empty());
}

// ---- IsDraftEmpty ----

TEST_F(ItemHelpersTest, DraftIsEmptyOnlyForANoteWithoutTextTitleOrPictures) {
  RecordingTrovaryMgr mgr;
  struct Case {
    const char* name;
    bool hasContentType;
    DWORD contentType;
    bool drafts;
    int images;  // -1: no allImgList
    const char16_t* text;
    const char16_t* title;
    BOOL empty;
  };
  // Only content types 1 and 2 can count as empty. Type 3, a missing type and a missing draft all
  // answer not empty. An image list without entries is the same as no list, whereas one picture,
  // one text or one title is enough to make the draft count.
  const Case kCases[] = {
      {"plain-text note", true, 1, true, -1, u"", u"", TRUE},
      {"zipped note, empty image list", true, 2, true, 0, u"", u"", TRUE},
      {"section note", true, 3, true, -1, u"", u"", FALSE},
      {"no content type", false, 0, true, -1, u"", u"", FALSE},
      {"no drafts", true, 1, false, -1, u"", u"", FALSE},
      {"a picture", true, 1, true, 1, u"", u"", FALSE},
      {"a text", true, 1, true, -1, u"t", u"", FALSE},
      {"a title", true, 2, true, -1, u"", u"T", FALSE},
  };
  DWORD lid = 100;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> item = NewTree();
    if (c.hasContentType) item->SetDWord(ItemKey::dwContentType, c.contentType);
    if (c.drafts) {
      CKWComPtr<IKWData> drafts;
      item->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strText, c.text);
      drafts->SetString(ItemKey::strTitle, c.title);
      if (c.images >= 0) {
        CKWComPtr<IKWArray> images;
        drafts->GetOrCreateArray(ItemKey::allImgList, &images);
        for (int i = 0; i < c.images; ++i) images->AddData(PicEntry(u"", u"/a.png", u"a.png"));
      }
    }
    // Each case gets an id of its own, so no case can see the item of the one before.
    mgr.SetItem(++lid, item);
    EXPECT_EQ(c.empty, IsDraftEmpty(lid));
  }
  // An item the manager does not know counts as not empty.
  EXPECT_FALSE(IsDraftEmpty(9999));
}

// Without a manager the item cannot be read, and the answer is the same as for an unknown id.
TEST_F(ItemHelpersTest, DraftTestWithoutManagerAnswersNotEmpty) { EXPECT_FALSE(IsDraftEmpty(1)); }

// ---- SaveAudioFile ----

TEST_F(ItemHelpersTest, VoiceClipIsWrittenToTheChosenFile) {
  // Contains a zero byte, so the file is complete only if it is written by length and not as a
  // text.
  const std::vector<uint8_t> clip = {'#', '!', 'A', 'M', 'R', '\n', 0, 1, 2, 3};
  struct Case {
    const char* name;
    DWORD itemType;
    bool hasBytes;
    std::vector<uint8_t> bytes;
    BOOL written;
  };
  // Only a voice item with at least one byte is written. In the other cases the call answers FALSE
  // and must not leave an empty file either.
  const Case kCases[] = {
      {"voice clip", ItemType_Audio, true, clip, TRUE},
      {"high-quality audio", ItemType_HQAudio, true, clip, FALSE},
      {"voice without bytes", ItemType_Audio, false, {}, FALSE},
      {"voice with an empty buffer", ItemType_Audio, true, {}, FALSE},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> record = NewTree();
    record->SetDWord(ItemKey::dwItemType, c.itemType);
    CKWComPtr<IKWData> content;
    record->GetOrCreateData(ItemKey::Content, &content);
    // Without this call the key is missing; with no bytes the key is there but its buffer is
    // empty. Both have to be refused.
    if (c.hasBytes) content->SetBytes(ItemKey::bufAudioContent, c.bytes.data(), c.bytes.size());
    const DWORD lid = AddToStore(record);
    const std::string path = client().PathIn("out" + std::to_string(++n) + ".amr");
    EXPECT_EQ(c.written, SaveAudioFile(lid, CKWStringW::FromUtf8(path)));
    EXPECT_EQ(c.written != FALSE, fs::exists(path));
    if (c.written) {
      EXPECT_EQ(c.bytes, ReadFile(path));
    }
  }
  EXPECT_FALSE(SaveAudioFile(9999, CKWStringW::FromUtf8(client().PathIn("none.amr"))));
  EXPECT_FALSE(fs::exists(client().PathIn("none.amr")));
}

TEST_F(ItemHelpersTest, VoiceClipReplacesALongerFile) {
  const std::string path = client().PathIn("clip.amr");
  // The file holds 100 bytes before and exactly 3 afterwards, so the old content must be cut off
  // and not just overwritten at the start.
  WriteFile(path, std::vector<uint8_t>(100, 'x'));
  CKWComPtr<IKWData> record = NewTree();
  record->SetDWord(ItemKey::dwItemType, ItemType_Audio);
  CKWComPtr<IKWData> content;
  record->GetOrCreateData(ItemKey::Content, &content);
  content->SetBytes(ItemKey::bufAudioContent, "abc", 3);
  EXPECT_TRUE(SaveAudioFile(AddToStore(record), CKWStringW::FromUtf8(path)));
  EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), ReadFile(path));
}

// ---- FolderHasMoreItems ----

TEST_F(ItemHelpersTest, FolderHasMoreWhileFewerItemsAreLoadedThanItHolds) {
  // The folder is announced with a total of 2 before any of its items is in the store, which the
  // next check confirms.
  ASSERT_EQ(S_OK, store_->AddOrUpdateFolder(7, u"Work", 1, 1, 2));
  DWORD total = 0;
  ASSERT_EQ(S_OK, store_->GetFolderTotal(7, &total));
  ASSERT_EQ(2u, total);
  for (int loaded = 0; loaded <= 2; ++loaded) {
    SCOPED_TRACE(loaded);
    if (loaded > 0) {
      CKWComPtr<IKWData> record = NewTree();
      record->SetDWord(ItemKey::dwItemType, ItemType_Text);
      record->SetDWord(ItemKey::dwFolderId, 7);
      // Passed with FALSE, unlike the adds in the other tests. The total must stay at 2 here: with
      // 0 or 1 items loaded there are more to come, with 2 there are not.
      ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, record, FALSE));
    }
    EXPECT_EQ(loaded < 2 ? TRUE : FALSE, FolderHasMoreItems(7));
  }
  // A folder that the store does not know has nothing more to load.
  EXPECT_FALSE(FolderHasMoreItems(12345));
}

// ---- Window placement ----

TEST_F(ItemHelpersTest, MainWindowPlacementRoundTripsThroughTheConfiguration) {
  CKWComPtr<IKWData> loaded = NewTree();
  // Nothing has been saved yet, so the call answers FALSE and clears the tree it was given.
  EXPECT_FALSE(LoadMainWndPlacement(&loaded));
  EXPECT_FALSE(loaded);

  CKWComPtr<IKWData> first = NewTree();
  // Negative, as for a window partly off the left edge; the sign has to survive the round trip.
  first->SetInt("nX", -20);
  first->SetInt("nY", 30);
  first->SetInt("nWidth", 900);
  first->SetInt("nHeight", 600);
  first->SetBool("bZoomed", true);
  first->SetInt("nListViewWidth", 250);
  first->SetInt("nFolderCtlWidth", 120);
  SaveMainWndPlacement(first);
  ASSERT_TRUE(LoadMainWndPlacement(&loaded));
  EXPECT_TRUE(Util::Data::Equal(first, loaded));
  // Changes the loaded tree only. Loading again must still give -20.
  loaded->SetInt("nX", 1);
  CKWComPtr<IKWData> again;
  ASSERT_TRUE(LoadMainWndPlacement(&again));
  EXPECT_EQ(-20, again->GetInt("nX")) << "a copy is handed out";

  // Holds just one field, so equality below shows that saving replaces the whole placement and
  // keeps none of the first one's other fields.
  CKWComPtr<IKWData> second = NewTree();
  second->SetInt("nX", 5);
  SaveMainWndPlacement(second);
  ASSERT_TRUE(LoadMainWndPlacement(&again));
  EXPECT_TRUE(Util::Data::Equal(second, again));

  // Kept where the window's other settings are, beside the editor's placement.
  CKWComPtr<IKWConfigService> config;
  ASSERT_TRUE(GetConfigService(&config));
  CKWComPtr<IKWData> section;
  ASSERT_EQ(S_OK, config->OpenSection(u"TrovaryConfig", &section));
  // Reads the section directly, to fix the key under which the placement is kept, and to show that
  // saving it does not create the editor's key.
  EXPECT_TRUE(Util::Data::Equal(second, Sub(section, "infMainWnd")));
  EXPECT_FALSE(section->HasField("infEditor"));
}

// ---- RemoveStringFromArray ----

TEST_F(ItemHelpersTest, RemoveStringDropsEveryEqualEntry) {
  const struct {
    std::vector<std::u16string> before;
    std::u16string value;
    std::vector<std::u16string> after;
  } kCases[] = {
      {{u"a", u"b", u"a", u"a"}, u"a", {u"b"}},
      {{u"a", u"b"}, u"c", {u"a", u"b"}},
      {{u"A", u"a"}, u"a", {u"A"}},
      {{}, u"a", {}},
  };
  for (const auto& c : kCases) {
    CKWComPtr<IKWArray> array = NewArray();
    for (const auto& s : c.before) array->AddString(s.c_str());
    // A number at the end of each array, to show that entries which are not strings are passed
    // over.
    array->AddDWord(7);
    EXPECT_EQ(S_OK, RemoveStringFromArray(array, c.value.c_str()));
    std::vector<std::u16string> after;
    // Stops before the number at the end. Writing the test as i + 1 < count avoids subtracting
    // from an unsigned count, which would wrap round if the array were empty.
    for (size_t i = 0; i + 1 < array->GetCount(); ++i) after.push_back(array->GetString(i).str());
    EXPECT_EQ(c.after, after);
    EXPECT_EQ(7u, array->GetDWord(array->GetCount() - 1)) << "other kinds stay";
  }
  EXPECT_EQ(S_OK, RemoveStringFromArray(nullptr, u"a"));
}

}  // namespace
