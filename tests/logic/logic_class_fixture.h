// What the tests of the per-type logic classes share: the class under test made through the
// platform core with the module's class map and started, a real store, the loopback server, a
// recording collection manager and report listeners, readers of the store's items, the reports,
// the commands sent and the manager's refreshes, and the steps of the capacity read that comes
// before an upload into a full store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWModuleObject.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/IKWMsgPack.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleObjects.h"
#include "core/records/ShowNames.h"
#include "public/ITrovaryLogicProvider.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/module/LogicBaseTestHelpers.h"
#include "core/records/IKWRichText2WebFmtConvert.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/logic/suite_classes.h"

namespace logictest {

class LogicClassTest : public LogicBaseTest {
 protected:
  // The logic object under test is made from this class id in SetUp.
  explicit LogicClassTest(const CLSID& clsid) : clsid_(clsid) {}

  void SetUp() override {
    LogicBaseTest::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    // The logic object, its delegates and its inner object are all gone by the end.
    client().WatchCounter("module objects", KWModuleObjects());
    // The rich-text tests register a converter of their own where they want one.
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), LogicSuiteClasses(),
                                                    std::vector<CLSID>{KW_IID(IKWRichText2WebFmtConvert)});
    store_ = GetCollectDataCenter();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    events_ = std::make_unique<KWRecordingListeners>();
    BeforeCreate();
    if (HasFatalFailure()) return;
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
  // What a fixture arranges once the store and the manager are there, before the object is made.
  virtual void BeforeCreate() {}

  // The content type that the object's provider answers; the provider must hand out the object
  // itself.
  DWORD ProvidedType() {
    CKWComPtr<ITrovaryLogicProvider> provider;
    if (FAILED(logic_.As<IKWExtension>()->GetExtension(KW_IID(ITrovaryLogicProvider), 0, 0,
                                                       reinterpret_cast<void**>(&provider))) ||
        !provider)
      return 0xFFFFFFFFu;
    DWORD type = 0xFFFFFFFFu;
    IKWCollectionLogic* provided = nullptr;
    EXPECT_EQ(S_OK, provider->Invoke(&type, &provided));
    EXPECT_EQ(logic_.get(), provided);
    return type;
  }

  // A server record as the client's serialiser hands it to the logic.
  static CKWComPtr<IKWData> ParsedRecord(const nimbra::Collection& c) { return ParsedCollection(c); }

  // ---- The store's items and their trees ----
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
  static std::vector<std::u16string> Strings(IKWArray* array) {
    std::vector<std::u16string> out;
    for (size_t i = 0, n = array ? array->GetCount() : 0; i < n; ++i) out.push_back(array->GetString(i).str());
    return out;
  }
  static std::vector<std::u16string> Strings(IKWData* tree, const char* key) { return Strings(Arr(tree, key)); }
  static CKWComPtr<IKWMsgPack> PackOf(IKWData* content) {
    CKWComPtr<IKWMsgPack> pack;
    if (!content ||
        FAILED(content->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))))
      pack = nullptr;
    return pack;
  }

  // ---- What the object did ----
  CKWCollectLogicBase& Base() { return *dynamic_cast<CKWCollectLogicBase*>(logic_.get()); }
  // No request of the object waits or runs any more.
  bool Idle() { return Base().PendingRequestCount() == 0 && Base().RunningRequestCount() == 0; }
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
  // The commands sent after the first `before`.
  std::vector<DWORD> CommandsSince(size_t before) const {
    std::vector<DWORD> sent = CommandsSent();
    sent.erase(sent.begin(), sent.begin() + static_cast<long>(std::min(before, sent.size())));
    return sent;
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
  // The item's title and source lines are those of a one-to-one chat with the contact.
  static void ExpectChatSourceLines(IKWData* item, DWORD contactUin) {
    CKWStringW title;
    CKWStringW source;
    GetAuthorShowName(title, 1, 0, contactUin);
    GetSourceShowName(source, 1, 0, contactUin);
    EXPECT_EQ(title, item->GetString(ItemKey::strTitle));
    EXPECT_EQ(source, item->GetString(ItemKey::strSrc));
  }
  // The client data went to the manager once, as a note (type 5) of the chat category.
  void ExpectHandedOnAsNote(IKWData* data) {
    const std::vector<RecordingTrovaryMgr::Call> collected = mgr_->Named("CollectItem");
    ASSERT_EQ(1u, collected.size());
    EXPECT_EQ(DWORD(ItemType_RichText), collected[0].lid);
    EXPECT_EQ(data, collected[0].Data().get());
    EXPECT_EQ(1u, data->GetDWord(ItemKey::dwCategory));
  }

  // ---- The add reply ----
  // A reply to an item's add command and what it leaves: the status, the add-result report and
  // the operation-error code (none: no operation-error report).
  struct AddReplyCase {
    const char* what;
    std::function<KWCommandReply()> reply;
    DWORD status;
    const char16_t* report;
    std::optional<DWORD> opErrCode;
  };
  // The operation-error report of a refused add, when `code` is given: one more record since
  // `before`, of operation 1 (add), server kind 0, the code and the type's description; else no
  // new record.
  void ExpectAddRefusalReport(size_t before, const std::optional<DWORD>& code, const char16_t* desc) {
    const std::vector<KWOpReportRecord> reports = OpReports();
    ASSERT_EQ(before + (code ? 1 : 0), reports.size());
    if (!code) return;
    ASSERT_TRUE(reports.back().decoded);
    EXPECT_EQ(1u, reports.back().decoded->GetByte("cOpType"));
    EXPECT_EQ(0u, reports.back().decoded->GetByte("cErrType"));
    EXPECT_EQ(*code, reports.back().decoded->GetDWord("dwErrCode"));
    EXPECT_EQ(CKWStringW(desc), reports.back().decoded->GetString("sErrDesc"));
  }

  // ---- The capacity ----
  void AnswerCapacity(BOOL hasFree) {
    mgr_->SetHasFreeCapacityHook([hasFree](BOOL* out) {
      *out = hasFree;
      return S_OK;
    });
  }
  void AnswerCapacityFromStore() {
    mgr_->SetHasFreeCapacityHook([this](BOOL* hasFree) { return store_->HasFreeCapacity(hasFree); });
  }
  static KWCommandReply UserInfo(uint64_t used, uint64_t total) {
    KWCommandReply info = KWCommandReply::Ok();
    info.body.mutable_getcollectoruserinforsp_body()->set_used_space(used);
    info.body.mutable_getcollectoruserinforsp_body()->set_toatal_space(total);
    return info;
  }
  // An upload into a full store: the user information, when it goes out, tells the used space.
  struct CapacityCase {
    const char* what;
    std::optional<uint64_t> usedAfter;  // none: the user information does not go out
    DWORD status;
    std::vector<DWORD> commands;
  };
  // Room after all (the add follows), still full, and a user information that cannot go out.
  static std::vector<CapacityCase> CapacityCases(DWORD addCmd) {
    return {
        {"room after all", 10, ItemStatus_Synced, {TrovaryCmd::GetCollectorUserInfo, addCmd}},
        {"still full", 100, ItemStatus_StorageFull, {TrovaryCmd::GetCollectorUserInfo}},
        {"user information not sent", std::nullopt, ItemStatus_StorageFull, {}},
    };
  }
  // The store is full; the user information answers `usedAfter` of 100, or cannot go out.
  void FillStoreFor(const CapacityCase& c) {
    ASSERT_EQ(S_OK, store_->SetCapacity(100, 100));
    if (c.usedAfter)
      protocol_.QueueReply(TrovaryCmd::GetCollectorUserInfo, UserInfo(*c.usedAfter, 100));
    else
      KWStringTable::Set(u"URL_Trovary_CMD", u"");
  }

  // Pumps until the held upload has ended (sent and answered, or given up as full) and nothing
  // runs any more; then the case's status and the commands sent since `commandsBefore`.
  void ExpectCapacityOutcome(const CapacityCase& c, DWORD lid, size_t commandsBefore) {
    ASSERT_TRUE(loop_->PumpUntil([&] {
      const DWORD s = Status(lid);
      return (s == ItemStatus_Synced || s == ItemStatus_StorageFull) && Idle();
    }));
    EXPECT_EQ(c.status, Status(lid));
    EXPECT_EQ(c.commands, CommandsSince(commandsBefore));
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWCollectDataCenter* store_ = nullptr;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<KWRecordingListeners> events_;
  CKWComPtr<IKWCollectionLogic> logic_;

 private:
  CLSID clsid_;
};

}  // namespace logictest
