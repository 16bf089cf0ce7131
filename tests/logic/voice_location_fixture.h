// What the tests of the voice-clip and location logics share: the loopback collection server,
// the module's classes on the platform core, the local store, a recording manager whose capacity
// answer is the store's, report listeners, and one logic object of the class under test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/basalt/KWModuleObject.h"
#include "client/com/KWGuid.h"
#include "core/ItemRecord.h"
#include "core/KWCollectDataCenter.h"
#include "core/KWModuleObjects.h"
#include "module/public/ITrovaryLogicProvider.h"
#include "testing/RecordingListeners.h"
#include "testing/RecordingTrovaryMgr.h"
#include "tests/core/test_logic_base_helpers.h"
#include "tests/logic/module_classes.h"

namespace voicetest {

using namespace logictest;

class VoiceLocationLogicTest : public LogicBaseTest {
 protected:
  // The logic object under test is made from this class id in SetUp.
  explicit VoiceLocationLogicTest(const CLSID& clsid) : clsid_(clsid) {}

  void SetUp() override {
    LogicBaseTest::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    client().WatchCounter("module objects", KWModuleObjects());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core());
    store_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetHasFreeCapacityHook([this](BOOL* hasFree) { return store_->HasFreeCapacity(hasFree); });
    events_ = std::make_unique<KWRecordingListeners>();
    ASSERT_EQ(S_OK, store_->SetCapacity(10, 100));
    ASSERT_TRUE(CoreCreateObject(clsid_, &logic_));
    ASSERT_TRUE(logic_);
    ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Init());
  }
  void TearDown() override {
    if (logic_) logic_.As<IKWModuleObject>()->Uninit();
    logic_ = nullptr;
    events_.reset();
    mgr_.reset();
    classes_.reset();
    LogicBaseTest::TearDown();
    FS::RemoveAllFileSystems();
  }

  // The content type that the object's provider answers.
  DWORD ProvidedType() {
    CKWComPtr<ITrovaryLogicProvider> provider;
    if (FAILED(logic_.As<IKWExtension>()->GetExtension(KW_IID(ITrovaryLogicProvider), 0, 0,
                                                       reinterpret_cast<void**>(&provider))) ||
        !provider)
      return 0xFFFFFFFFu;
    DWORD type = 0xFFFFFFFFu;
    IKWCollectionLogic* provided = nullptr;
    provider->Invoke(&type, &provided);
    EXPECT_EQ(logic_.get(), provided);
    return type;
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
  static std::vector<std::u16string> Strings(IKWData* tree, const char* key) {
    std::vector<std::u16string> out;
    CKWComPtr<IKWArray> array;
    if (!tree || FAILED(tree->GetArray(key, &array)) || !array) return out;
    for (size_t i = 0; i < array->GetCount(); ++i) out.push_back(array->GetString(i).str());
    return out;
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

  CKWComPtr<IKWData> Item(DWORD lid) {
    CKWComPtr<IKWData> item;
    store_->GetItemData(lid, &item);
    return item;
  }
  DWORD Status(DWORD lid) { return ItemRecord::GetStatus(Item(lid)); }
  static CKWComPtr<IKWData> Sub(IKWData* tree, const char* key) {
    CKWComPtr<IKWData> sub;
    if (tree) tree->GetData(key, &sub);
    return sub;
  }
  // The local id of the item the manager was last told was collected.
  DWORD LastCollectedLid() const {
    const std::vector<RecordingTrovaryMgr::Call> added = mgr_->Named("NotifyItemAdded");
    return added.empty() ? 0 : added.back().kind;
  }

  size_t Reports(const char16_t* id) const {
    size_t n = 0;
    for (const KWRecordedEvent& e : events_->Named("OnReport"))
      if (e.Text(0) == id) ++n;
    return n;
  }
  std::vector<DWORD> CommandsSent() const {
    std::vector<DWORD> out;
    for (const KWDecodedCommand& c : protocol_.Commands()) out.push_back(c.Cmd());
    return out;
  }
  std::vector<DWORD> RefreshKinds(DWORD lid) const {
    std::vector<DWORD> out;
    for (const RecordingTrovaryMgr::Call& c : mgr_->Named("RefreshItem"))
      if (c.lid == lid) out.push_back(c.kind);
    return out;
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
  static KWCommandReply UserInfo(uint64_t used, uint64_t total) {
    KWCommandReply info = KWCommandReply::Ok();
    info.body.mutable_getcollectoruserinforsp_body()->set_used_space(used);
    info.body.mutable_getcollectoruserinforsp_body()->set_toatal_space(total);
    return info;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  CKWComPtr<IKWCollectionLogic> logic_;

 private:
  CLSID clsid_;
};

}  // namespace voicetest
