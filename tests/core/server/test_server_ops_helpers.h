// What the tests of the server deletes and folder commands share: a logic object that leaves
// every reply to the core's table and counts completions, a fixture with the loopback server,
// a fresh local store, the recording manager and listeners, and small readers of the store and
// of the event trees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/module/RecordingListeners.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "testing/module/CountingLogicHelpers.h"
#include "tests/core/store/test_store_helpers.h"

namespace serverops {

// {dwID, dwResult} of a result record array.
using ResultRecords = std::vector<std::pair<DWORD, DWORD>>;

inline ResultRecords RecordsOf(IKWArray* results) {
  ResultRecords out;
  for (size_t i = 0; results && i < results->GetCount(); ++i) {
    CKWComPtr<IKWData> r;
    if (SUCCEEDED(results->GetData(i, &r)) && r) out.emplace_back(r->GetDWord("dwID"), r->GetDWord("dwResult"));
  }
  return out;
}

inline ResultRecords RecordsOf(IKWData* oprResult) {
  CKWComPtr<IKWArray> results;
  if (!oprResult || FAILED(oprResult->GetArray("arrResult", &results))) return {};
  return RecordsOf(results);
}

class ServerOpsTest : public logictest::CountingLogicTest {
 protected:
  void SetUp() override {
    CountingLogicTest::SetUp();
    client().SetText(u"Trovary_Folder_All", u"All items");
    client().SetText(u"Trovary_Folder_Default", u"Not filed");
  }

  logictest::CCountingLogic& Logic() { return *logic_; }

  // Pumps until `count` more requests of the logic object have completed and none is running.
  bool PumpCompletions(size_t count) {
    const size_t target = logic_->completions + count;
    return loop_->PumpUntil([&] { return logic_->completions >= target; });
  }
  // Pumps until every request of the logic object has completed.
  bool PumpAll() {
    return loop_->PumpUntil([&] { return logic_->RunningRequestCount() == 0; });
  }

  // A stored text item: with a server id it is synchronised (status 3), else a local one.
  DWORD AddItem(const char16_t* cid = u"", DWORD folder = TROVARY::FOLDERID_UNFOLDED,
                DWORD status = ItemStatus_Synced) {
    CKWComPtr<IKWData> record = storetest::NewRecord(ItemType_Text);
    record->SetString(ItemKey::uuidId, cid);
    record->SetDWord(ItemKey::dwFolderId, folder);
    storetest::SetStatus(record, status);
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_Text, record, TRUE));
    return record->GetDWord(ItemKey::dwId);
  }
  bool Stored(DWORD lid) {
    CKWComPtr<IKWData> item;
    return SUCCEEDED(store_->GetItemData(lid, &item)) && item;
  }
  DWORD Status(DWORD lid) {
    CKWComPtr<IKWData> item;
    if (FAILED(store_->GetItemData(lid, &item)) || !item) return 0xBAD;
    return storetest::StatusOf(item);
  }
  DWORD Folder(DWORD lid) {
    DWORD folder = 0xBAD;
    store_->GetItemFolder(lid, &folder);
    return folder;
  }
  DWORD Total(DWORD folder) {
    DWORD total = 0xBAD;
    store_->GetFolderTotal(folder, &total);
    return total;
  }
  bool HasFolder(DWORD folder) { return Total(folder) != 0xBAD; }
  CKWStringW FolderName(DWORD folder) {
    CKWComPtr<IKWData> info;
    if (FAILED(store_->GetFolderInfo(folder, &info)) || !info) return CKWStringW(u"<none>");
    return info->GetString("strName");
  }
  static CKWComPtr<IKWArray> Lids(std::initializer_list<DWORD> lids) {
    CKWComPtr<IKWArray> array;
    Util::Data::CreateKWArray(&array);
    for (DWORD lid : lids) array->AddDWord(lid);
    return array;
  }

  // The commands of `cmd` the server received.
  std::vector<KWDecodedCommand> Sent(uint32_t cmd) const {
    std::vector<KWDecodedCommand> out;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == cmd) out.push_back(c);
    return out;
  }
  // Data report ids sent so far, in order.
  std::vector<std::u16string> DataReports() const {
    std::vector<std::u16string> ids;
    for (const KWRecordedEvent& e : events_->Named("OnReport")) ids.push_back(e.Text(0));
    return ids;
  }
  bool Reported(const char16_t* id) const {
    for (const std::u16string& r : DataReports())
      if (r == id) return true;
    return false;
  }
  // The error codes of the operation-error reports of `opType`, in order.
  std::vector<DWORD> OpErrors(DWORD opType) {
    std::vector<DWORD> codes;
    for (const KWOpReportRecord& r : OpReports())
      if (r.decoded && r.decoded->GetByte("cOpType") == opType) codes.push_back(r.decoded->GetDWord("dwErrCode"));
    return codes;
  }

  // A reply whose head is fine (cmd, retcode 0) and whose body is not a body message.
  static KWCommandReply BrokenBody(uint32_t cmd) {
    nimbra::MsgHead head;
    head.set_cmd(cmd);
    head.set_retcode(0);
    return KWCommandReply::Raw(KWCollectionProtocol::Frame(head.SerializeAsString(), std::string("\xff\xff\xff", 3)));
  }
};

}  // namespace serverops
