// What the picture-logic tests share: the class made through the platform core with the
// module's class map, a real store, the loopback server with its pictures, a recording
// collection manager, gallery records in the form the message serialiser gives them, and chat
// pictures that are real files.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWModuleObject.h"
#include "client/granite/IKWMsgPack.h"
#include "client/services/IKWCallback.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/ItemRecord.h"
#include "core/KWCollectDataCenter.h"
#include "core/KWCoreServices.h"
#include "core/KWModuleObjects.h"
#include "logic/Logic4Pic.h"
#include "testing/RecordingListeners.h"
#include "testing/RecordingTrovaryMgr.h"
#include "tests/core/test_logic_base_helpers.h"
#include "tests/logic/module_classes.h"

namespace pictest {

// Add-picture usage reports by result (0, 1, 2, 3); content fetch results (0, 2).
inline constexpr char16_t kAddOk[] = u"0x8003A0F";
inline constexpr char16_t kAddServerFailure[] = u"0x8003A11";
inline constexpr char16_t kAddOtherFailure[] = u"0x8003A10";
inline constexpr char16_t kAddNotSent[] = u"0x8003C2D";
inline constexpr char16_t kContentOk[] = u"0x8003A03";
inline constexpr char16_t kContentFailed[] = u"0x8003A05";

// A picture of a gallery record.
struct ServerPic {
  std::string id;
  std::string name;
  std::string uri;
  uint32_t size = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// What a callback of a collect heard.
class CRecordingCollectCallback : public IKWCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWCallback)
  KW_END_INTERFACE_MAP()

  explicit CRecordingCollectCallback(std::shared_ptr<std::vector<int>> codes) : codes_(std::move(codes)) {}
  HRESULT Invoke(int nCode, IKWData*) override {
    codes_->push_back(nCode);
    return S_OK;
  }

 private:
  std::shared_ptr<std::vector<int>> codes_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string Plain(const CKWStringW& path) { return FS::ConvertToPureFile(path).ToUtf8(); }

class Logic4PicTest : public logictest::LogicBaseTest {
 protected:
  void SetUp() override {
    LogicBaseTest::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    // The logic object, its delegates and its inner object are all gone by the end.
    client().WatchCounter("module objects", KWModuleObjects());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core());
    store_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    events_ = std::make_unique<KWRecordingListeners>();
    ASSERT_TRUE(CoreCreateObject(CLogic4Pic::kCLSID, &logic_));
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

  CLogic4Pic& Pic() { return *static_cast<CLogic4Pic*>(logic_.get()); }

  // A picture the loopback server holds, at its own address.
  ServerPic HeldPic(const std::string& id, const std::string& bytes) {
    server_.PutPicture(id, bytes);
    return ServerPic{id, id + ".jpg", server_.PictureUrl(id), static_cast<uint32_t>(bytes.size()), 64, 48};
  }

  // A gallery entry of the server list, as the client's serialiser hands it to the logic.
  // `summary`: 0 no summary, 1 a summary without gallery, 2 a gallery without list, 3 the list.
  CKWComPtr<IKWData> GalleryRecord(const std::string& cid, const std::vector<ServerPic>& pics, int summary = 3) {
    nimbra::Collection c;
    c.set_cid(cid);
    c.set_type(3);
    c.set_sequence(1700000000500ull);
    c.set_modify_time(1700000001000ull);
    c.set_bid(1);
    c.set_category(1);
    c.mutable_author()->set_type(1);
    c.mutable_author()->set_num_id(20002);
    if (summary >= 1) c.mutable_summary()->mutable_text_summary()->set_brief("not a gallery");
    if (summary >= 2) c.mutable_summary()->mutable_gallery_summary();
    if (summary >= 3) {
      nimbra::PicRecordList* list = c.mutable_summary()->mutable_gallery_summary()->mutable_pic_list();
      for (const ServerPic& p : pics) {
        nimbra::PicRecord* r = list->add_item();
        r->set_pic_id(p.id);
        r->set_name(p.name);
        r->set_uri(p.uri);
        r->set_size(p.size);
        r->set_width(p.width);
        r->set_height(p.height);
        r->set_md5(std::string(16, char(0x5A)));
        r->set_type(4);
        r->mutable_owner()->set_type(1);
        r->mutable_owner()->set_num_id(20002);
      }
    }
    const std::string bytes = c.SerializeAsString();
    CKWComPtr<IKWMsgSchemaService> schema;
    CKWComPtr<IKWData> record;
    EXPECT_TRUE(GetMsgSchemaService(&schema));
    EXPECT_EQ(S_OK, schema->Parse("nimbra.Collection", reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(),
                                  &record));
    return record;
  }

  // The gallery stored as the list pull stores it; its local id.
  DWORD StoreGallery(const std::string& cid, const std::vector<ServerPic>& pics) {
    EXPECT_EQ(S_OK, logic_->AddFromServer(GalleryRecord(cid, pics), 0));
    DWORD lid = 0;
    EXPECT_EQ(S_OK, store_->GetLidByCid(CKWStringW::FromUtf8(cid), &lid));
    return lid;
  }

  // Chat data of a received picture whose file is in the test's folder.
  CKWComPtr<IKWData> ChatPicture(const std::string& fileName, const std::string& bytes) {
    const std::string path = client().PathIn(fileName);
    WriteFile(path, bytes);
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetInt(ItemKey::nChatType, 1);
    d->SetDWord(ItemKey::dwAuthorUin, 20002);
    d->SetDWord(ItemKey::dwChatFrameId, 20002);
    CKWComPtr<IKWData> entry;
    d->GetOrCreateData(ItemKey::Content, &entry);
    entry->SetString(ItemKey::PicName, CKWStringW::FromUtf8(path));
    entry->SetString("Tip", u"a picture");
    return d;
  }

  // A chat picture in the store as an item that the server does not have yet.
  DWORD StoreChatPicture(const std::string& fileName, const std::string& bytes) {
    CKWComPtr<IKWData> item;
    EXPECT_EQ(S_OK, logic_->HandData(ChatPicture(fileName, bytes), &item));
    if (!item) return 0;
    ItemRecord::SetStatus(item, ItemStatus_UploadFailed);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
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
  static CKWComPtr<IKWArray> Arr(IKWData* tree, const char* key) {
    CKWComPtr<IKWArray> array;
    if (tree) tree->GetArray(key, &array);
    return array;
  }
  static CKWComPtr<IKWData> At(IKWArray* array, size_t index) {
    CKWComPtr<IKWData> entry;
    if (array) array->GetData(index, &entry);
    return entry;
  }
  // Content.PicInfos (or Summary.PicInfos) of a tree.
  static CKWComPtr<IKWArray> Pics(IKWData* item, const char* part) { return Arr(Sub(item, part), ItemKey::PicInfos); }
  static CKWComPtr<IKWMsgPack> PackOf(IKWData* content) {
    CKWComPtr<IKWMsgPack> pack;
    if (!content ||
        FAILED(content->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))))
      pack = nullptr;
    return pack;
  }
  // The file paths of the message pack's pictures, in order.
  static std::vector<std::u16string> PackPaths(IKWData* content) {
    std::vector<std::u16string> out;
    CKWComPtr<IKWMsgPack> pack = PackOf(content);
    DWORD count = 0;
    if (pack) pack->GetElementCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IKWMsgPicElement> pic;
      CKWStringW path;
      if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic))) && pic)
        pic->GetFilePath(&path);
      out.push_back(path.str());
    }
    return out;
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
  bool Refreshed(DWORD lid, DWORD kind) const {
    for (DWORD k : RefreshKinds(lid))
      if (k == kind) return true;
    return false;
  }
  // The picture GETs so far, by path.
  std::vector<std::string> PictureGets() const {
    std::vector<std::string> out;
    for (const KWServerRequest& r : server_.Requests())
      if (r.method == "GET" && r.path.rfind(KWLoopbackServer::kPicturePrefix, 0) == 0) out.push_back(r.path);
    return out;
  }
  void AnswerCapacity(BOOL hasFree) {
    mgr_->SetHasFreeCapacityHook([hasFree](BOOL* out) {
      *out = hasFree;
      return S_OK;
    });
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  CKWComPtr<IKWCollectionLogic> logic_;
};

}  // namespace pictest
