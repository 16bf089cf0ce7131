// What the tests of the voice-clip and location logics share: the logic-class fixture with a
// manager whose capacity answer is the store's (10 of 100 used), files of the test's data
// folder, chat data and server records of the plain form, and the add replies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/com/KWGuid.h"
#include "tests/logic/logic_class_fixture.h"

namespace voicetest {

using namespace logictest;

class VoiceLocationLogicTest : public LogicClassTest {
 protected:
  using LogicClassTest::LogicClassTest;

  void BeforeCreate() override {
    AnswerCapacityFromStore();
    ASSERT_EQ(S_OK, store_->SetCapacity(10, 100));
  }

  // A file below the test's data folder; its plain path.
  CKWStringW WriteFile(const std::string& relative, const std::string& bytes) {
    const std::string path = client().PathIn(relative);
    const CKWStringW wide = CKWStringW::FromUtf8(path);
    FS::CreateDirectoryW(Util::FS::GetParentFolder(wide));
    CKWComPtr<IKWFile> file;
    EXPECT_TRUE(FS::CreateFileW(wide, FS::kFileWrite | FS::kFileCreate, &file));
    if (file) {
      file->Write(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
      file->Close();
    }
    return wide;
  }
  // The file's bytes; empty when it cannot be read.
  static std::string ReadFile(const CKWStringW& path) {
    CKWComPtr<IKWFile> file;
    CKWComPtr<IKWBuffer> bytes;
    if (!FS::CreateFileW(path, FS::kFileRead, &file) || !file || FAILED(file->ReadAll(&bytes)) || !bytes)
      return std::string();
    file->Close();
    return std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize());
  }
  // Whether the path names a file directly inside the folder mounted under `alias`.
  static bool IsFileIn(const CKWStringW& path, const char16_t* alias) {
    const std::string plain = FS::ConvertToPureFile(path).ToUtf8();
    const std::string folder = FS::GetFileSystemDirectory(alias).ToUtf8();
    return !folder.empty() && plain.size() > folder.size() + 1 && plain.compare(0, folder.size(), folder) == 0 &&
           plain[folder.size()] == '/' && plain.find('/', folder.size() + 1) == std::string::npos &&
           FS::IsFileExist(path);
  }
  // Whether the path's last name is a GUID's text followed by `suffix`.
  static bool IsGuidName(const CKWStringW& path, const std::string& suffix) {
    const std::string text = path.ToUtf8();
    const size_t cut = text.find_last_of("/:");
    const std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      return false;
    GUID guid{};
    return KWGuidFromString(name.substr(0, name.size() - suffix.size()), &guid);
  }
  static std::string Bytes(IKWBuffer* buffer) {
    return buffer ? std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetSize()) : std::string();
  }
  static std::string BufferAt(IKWData* tree, const char* key) {
    CKWComPtr<IKWBuffer> buffer;
    if (!tree || FAILED(tree->GetBuffer(key, &buffer))) return std::string();
    return Bytes(buffer);
  }

  // The chat source of client data: a contact's message.
  static CKWComPtr<IKWData> ChatData() {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetDWord(ItemKey::dwAuthorUin, 20002);
    d->SetInt(ItemKey::nChatType, 1);
    return d;
  }
  static CKWComPtr<IKWData> ServerRecord(const char16_t* cid, DWORD serverType, uint64_t modifyTime) {
    CKWComPtr<IKWData> record;
    Util::Data::CreateKWData(&record);
    record->SetString("cid", cid);
    record->SetDWord("type", serverType);
    record->SetTime64("modify_time", modifyTime);
    record->SetTime64("create_time", modifyTime);
    CKWComPtr<IKWData> author;
    record->GetOrCreateData("author", &author);
    author->SetDWord("type", 1);
    author->SetUin64("num_id", 20002);
    return record;
  }

  // The local id of the item the manager was last told was collected.
  DWORD LastCollectedLid() const {
    const std::vector<RecordingTrovaryMgr::Call> added = mgr_->Named("NotifyItemAdded");
    return added.empty() ? 0 : added.back().kind;
  }

  // Pumps until the item's upload has ended one way or the other.
  bool PumpUntilSettled(DWORD lid) {
    return loop_->PumpUntil([&] { return Status(lid) != ItemStatus_Uploading; });
  }

  static KWCommandReply Accepting(const std::string& cid, uint64_t collectTime, bool location = false) {
    KWCommandReply r = KWCommandReply::Ok();
    if (location) {
      r.body.mutable_addlocationcollectionmsgrsp_body()->set_cid(cid);
      r.body.mutable_addlocationcollectionmsgrsp_body()->set_collect_time(collectTime);
    } else {
      r.body.mutable_addaudiocollectionmsgrsp_body()->set_cid(cid);
      r.body.mutable_addaudiocollectionmsgrsp_body()->set_collect_time(collectTime);
    }
    return r;
  }
};

}  // namespace voicetest
