// The folder commands against the loopback collection server: the folder list and its change
// times, adding, renaming and deleting folders, moving items into a folder, the movements list
// and its chain of pages, requests that never went out, and the ends the failure path uses.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "tests/core/server/test_server_ops_helpers.h"

namespace {

using namespace serverops;

// In the folder lists checked below kUnfolded comes first and kAll last, with the custom folders
// between them.
constexpr DWORD kAll = TROVARY::FOLDERID_ALL;
constexpr DWORD kUnfolded = TROVARY::FOLDERID_UNFOLDED;
// The result of an id that the server's reply does not cover or whose request never went out; 0
// means done.
constexpr DWORD kNoAnswer = 0xFFFFFFFFu;

struct GroupInfo {
  uint32_t id;
  std::string name;
  uint32_t createTime;
  uint32_t modifyTime;
  uint32_t total;
};

// A folder-list reply; `list` null leaves customgroupinfo_list out.
KWCommandReply FolderList(uint32_t movements, uint32_t foldersChange, const std::vector<GroupInfo>* list,
                          std::optional<uint32_t> maxCount = std::nullopt,
                          std::optional<uint32_t> total = std::nullopt) {
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::GetCustomGroupMsgRsp_body* page = reply.body.mutable_getcustomgroupmsgrsp_body();
  // The two field names differ by two letters: modi_groupid_time is the time of item movements,
  // modi_group_time that of changes to the folders themselves. Mixing them up would make the wrong
  // half of the logic run.
  page->set_modi_groupid_time(movements);
  page->set_modi_group_time(foldersChange);
  // A pointer to an empty vector still creates the list, so the reply says there are no custom
  // folders. A null pointer leaves the field unset, and the stored folders are then kept.
  if (list) {
    nimbra::CustomGroupInfoList* infos = page->mutable_customgroupinfo_list();
    for (const GroupInfo& g : *list) {
      nimbra::CustomGroupInfo* info = infos->add_item();
      info->set_custom_group_id(g.id);
      info->set_name(g.name);
      info->set_create_time(g.createTime);
      info->set_modify_time(g.modifyTime);
      info->set_total_count(g.total);
    }
  }
  // Set only when given, so a test can send a reply without these fields instead of one with
  // zeros.
  if (maxCount) page->set_max_group_count(*maxCount);
  if (total) page->set_total_count(*total);
  return reply;
}

// Each command has its result list in a body of its own, so the caller passes the way to it. That
// call creates body and list even when results is empty, which makes an empty list differ from a
// missing body.
KWCommandReply ResultList(std::function<nimbra::UInt32List*(nimbra::RspMsg_body&)> list,
                          std::vector<uint32_t> results) {
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::UInt32List* out = list(reply.body);
  for (uint32_t r : results) out->add_item(r);
  return reply;
}
KWCommandReply DelFolderResults(std::vector<uint32_t> results) {
  return ResultList([](nimbra::RspMsg_body& b) { return b.mutable_delcustomgroupmsgrsp_body()->mutable_result_list(); },
                    std::move(results));
}
KWCommandReply MoveResults(std::vector<uint32_t> results) {
  return ResultList(
      [](nimbra::RspMsg_body& b) { return b.mutable_modcollectiongroupmsgrsp_body()->mutable_result_list(); },
      std::move(results));
}

struct Movement {
  std::string cid;
  uint32_t folder;
  uint32_t time;
};
// An entry says that the item with that server id went to a folder at a given time. With result 0
// the chain may go on to another page; 215000 marks the end of the list.
KWCommandReply MovementsPage(const std::vector<Movement>& entries, uint32_t result) {
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::GetCollectionGroupListMsgRsp_body* page = reply.body.mutable_getcollectiongrouplistmsgrsp_body();
  nimbra::CollectionGroupIdList* list = page->mutable_collectiongroupid_list();
  for (const Movement& m : entries) {
    nimbra::CollectionGroupId* e = list->add_item();
    e->set_cid(m.cid);
    e->set_custom_group_id(m.folder);
    e->set_modi_groupid_time(m.time);
  }
  page->set_result(result);
  return reply;
}

// Keeps the order of the array, so comparisons check the order too. A null array gives an empty
// result, and an entry that can't be read is left out, which shows as a shorter list.
std::vector<DWORD> FolderIds(IKWArray* folders) {
  std::vector<DWORD> ids;
  for (size_t i = 0; folders && i < folders->GetCount(); ++i) {
    CKWComPtr<IKWData> f;
    if (SUCCEEDED(folders->GetData(i, &f)) && f) ids.push_back(f->GetDWord("dwFolderID"));
  }
  return ids;
}

class ServerFoldersTest : public ServerOpsTest {
 protected:
  // The store hands out both times in one call, movements first and folder changes second; this
  // and the next helper each keep one of them.
  DWORD MovementsTime() {
    DWORD movements = 0;
    DWORD changes = 0;
    store_->GetChangeTimeStamps(&movements, &changes);
    return movements;
  }
  DWORD FoldersChangeTime() {
    DWORD movements = 0;
    DWORD changes = 0;
    store_->GetChangeTimeStamps(&movements, &changes);
    return changes;
  }
  DWORD Limit() {
    DWORD limit = 0;
    store_->GetFolderLimit(&limit);
    return limit;
  }
  // The ids are copied out before the first delete, so removing folders can't disturb the walk.
  // The two built-in folders stay.
  void DropCustomFolders() {
    CKWComPtr<IKWArray> folders;
    store_->GetFolderList(&folders);
    for (DWORD id : FolderIds(folders))
      if (id != kAll && id != kUnfolded) store_->DeleteFolder(id);
  }
};

TEST_F(ServerFoldersTest, NewerFolderListAddsRenamesAndDeletesFoldersAndKeepsTheLimit) {
  // Folder 5 is in the reply under a new name, 6 is missing from it and 7 is new, so one list
  // covers rename, delete and add.
  store_->AddOrUpdateFolder(5, u"Old five", 1, 1, 0);
  store_->AddOrUpdateFolder(6, u"Six", 1, 1, 0);
  const DWORD inSix = AddItem(u"cid-6", 6);
  // The reply's 200 is above this 100, which is what makes its list count as newer.
  store_->SetFoldersChangeTimeStamp(100);
  const std::vector<GroupInfo> list{{5, "Renamed", 10, 20, 3}, {7, "Seven", 30, 40, 2}};
  protocol_.QueueReply(TrovaryCmd::GetCustomGroup, FolderList(0, 200, &list, 80, 9));

  Logic().FetchFolders();
  ASSERT_TRUE(PumpAll());

  const std::vector<KWDecodedCommand> sent = Sent(TrovaryCmd::GetCustomGroup);
  ASSERT_EQ(1u, sent.size());
  // The request carries the stored times, so the server can tell what the client already has.
  EXPECT_EQ(100u, sent[0].body.reqmsg_body().getcustomgroupmsgreq_body().modi_group_time());
  EXPECT_EQ(0u, sent[0].body.reqmsg_body().getcustomgroupmsgreq_body().modi_groupid_time());

  EXPECT_EQ(CKWStringW(u"Renamed"), FolderName(5));
  EXPECT_EQ(3u, Total(5));
  EXPECT_EQ(CKWStringW(u"Seven"), FolderName(7));
  EXPECT_FALSE(HasFolder(6));
  // Deleting a folder does not delete its items: they fall back to the unfolded ones.
  EXPECT_EQ(kUnfolded, Folder(inSix));
  const std::vector<KWRecordedEvent> info = events_->Named("OnRefleshFoldersInfo");
  ASSERT_EQ(1u, info.size());
  EXPECT_EQ(0, info[0].Number(0));
  EXPECT_EQ((std::vector<DWORD>{kUnfolded, 5, 7, kAll}), FolderIds(info[0].Array(1)));
  EXPECT_EQ(200u, FoldersChangeTime());
  EXPECT_EQ(80u, Limit());
  // The total comes from the reply; the store itself holds a single item here.
  EXPECT_EQ(9u, Total(kAll));
  // The reply's movements time is 0, as in the request, so there are no movements to fetch.
  EXPECT_TRUE(Sent(TrovaryCmd::GetCollectionGroupList).empty());
  EXPECT_TRUE(Reported(u"0x8005459"));
}

TEST_F(ServerFoldersTest, ChangeTimesDecideWhatTheFolderListChanges) {
  const std::vector<GroupInfo> eight{{8, "Eight", 1, 2, 0}};
  const std::vector<GroupInfo> none;
  struct Case {
    const char* name;
    DWORD storedMovements, storedChanges;
    KWCommandReply reply;
    bool raised;                     // OnRefleshFoldersInfo(0, ...)
    std::vector<DWORD> customAfter;  // custom folders afterwards (5 is there before)
    DWORD changesAfter;
    bool fetchesMovements;
  };
  // Equal times, 50 and 200, mean that the list with folder 8 is ignored, though its limit of 70
  // is taken. When only the movements time grows, from 50 to 60, the list is applied and 8
  // replaces 5. Without a list the change time still moves from 100 to 300, but the folders stay
  // and no event is raised; an empty list deletes folder 5.
  const Case cases[] = {
      {"not newer", 50, 200, FolderList(50, 200, &eight, 70), false, {5}, 200, false},
      {"newer movements only", 50, 200, FolderList(60, 200, &eight), true, {8}, 200, true},
      {"no list", 0, 100, FolderList(0, 300, nullptr), false, {5}, 300, false},
      {"empty list", 0, 100, FolderList(0, 300, &none), true, {}, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left folder 8 or removed 5, so each case starts again with folder 5
    // alone.
    DropCustomFolders();
    store_->AddOrUpdateFolder(5, u"Five", 1, 1, 0);
    store_->SetMovementsTimeStamp(c.storedMovements);
    store_->SetFoldersChangeTimeStamp(c.storedChanges);
    // The first case alone sends a limit; the others must leave this 50 as it is.
    store_->SetFolderLimit(50);
    events_->Clear();
    const size_t movementsBefore = Sent(TrovaryCmd::GetCollectionGroupList).size();
    protocol_.QueueReply(TrovaryCmd::GetCustomGroup, c.reply);

    Logic().FetchFolders();
    ASSERT_TRUE(PumpAll());

    EXPECT_EQ(c.raised ? 1u : 0u, events_->Count("OnRefleshFoldersInfo"));
    CKWComPtr<IKWArray> folders;
    store_->GetFolderList(&folders);
    std::vector<DWORD> expected{kUnfolded};
    expected.insert(expected.end(), c.customAfter.begin(), c.customAfter.end());
    expected.push_back(kAll);
    EXPECT_EQ(expected, FolderIds(folders));
    EXPECT_EQ(c.changesAfter, FoldersChangeTime());
    // The std::string makes this compare the text; two char pointers would compare addresses.
    EXPECT_EQ(c.name == std::string("not newer") ? 70u : 50u, Limit());
    const std::vector<KWDecodedCommand> movements = Sent(TrovaryCmd::GetCollectionGroupList);
    ASSERT_EQ(movementsBefore + (c.fetchesMovements ? 1 : 0), movements.size());
    // The fetch starts at the stored 50, not at the reply's 60, which would skip the movements
    // made in between.
    if (c.fetchesMovements) {
      EXPECT_EQ(c.storedMovements,
                movements.back().body.reqmsg_body().getcollectiongrouplistmsgreq_body().start_time());
    }
  }
}

TEST_F(ServerFoldersTest, FolderListThatIsRefusedOrUnreadableChangesNothingAndSaysSo) {
  struct Case {
    const char* name;
    KWCommandReply reply;
    int code;
    std::vector<DWORD> opErrors;
  };
  // An accepted reply without a readable folder body ends with code 0, the same code as a success.
  // The null array in the event is what tells the two apart, so a listener can't go by the code
  // alone.
  const Case cases[] = {
      {"refused", KWCommandReply::Retcode(5), 5, {5, 5}},
      {"no folder body", KWCommandReply::Ok(), 0, {0}},
      {"body that does not parse", BrokenBody(TrovaryCmd::GetCustomGroup), 0, {0}},
  };
  store_->AddOrUpdateFolder(5, u"Five", 1, 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    // 12 is the op type of the folder list. Earlier cases leave their errors in the list, so only
    // the new tail is compared.
    const size_t opErrorsBefore = OpErrors(12).size();
    protocol_.QueueReply(TrovaryCmd::GetCustomGroup, c.reply);
    Logic().FetchFolders();
    ASSERT_TRUE(PumpAll());

    const std::vector<KWRecordedEvent> info = events_->Named("OnRefleshFoldersInfo");
    ASSERT_EQ(1u, info.size());
    EXPECT_EQ(c.code, info[0].Number(0));
    EXPECT_EQ(nullptr, info[0].Array(1));
    // A failed fetch must not be taken for an empty list, which would delete this folder.
    EXPECT_TRUE(HasFolder(5));
    EXPECT_EQ(u"0x800545A", DataReports().back());
    const std::vector<DWORD> opErrors = OpErrors(12);
    EXPECT_EQ(c.opErrors, std::vector<DWORD>(opErrors.begin() + opErrorsBefore, opErrors.end()));
    EXPECT_TRUE(client().HasLogLine("拉取分组列表失败，server返回错误码：" + std::to_string(c.code)));
  }
}

TEST_F(ServerFoldersTest, AddAndRenameGoToTheServerAndTheirRepliesUpdateTheStore) {
  // The reply brings only the new id and the create time. The name in the event and in the store
  // has to come from what was sent.
  KWCommandReply added = KWCommandReply::Ok();
  added.body.mutable_addcustomgroupmsgrsp_body()->set_custom_group_id(11);
  added.body.mutable_addcustomgroupmsgrsp_body()->set_create_time(100);
  protocol_.QueueReply(TrovaryCmd::AddCustomGroup, added);
  Logic().AddFolder(u"Trips");
  ASSERT_TRUE(PumpAll());

  const std::vector<KWDecodedCommand> adds = Sent(TrovaryCmd::AddCustomGroup);
  ASSERT_EQ(1u, adds.size());
  EXPECT_EQ("Trips", adds[0].body.reqmsg_body().addcustomgroupmsgreq_body().name());
  const std::vector<KWRecordedEvent> addEvents = events_->Named("OnAddFolder");
  ASSERT_EQ(1u, addEvents.size());
  EXPECT_EQ(0, addEvents[0].Number(0));
  EXPECT_EQ(CKWStringW(u"Trips"), addEvents[0].Data(1)->GetString("strName"));
  EXPECT_EQ(11u, addEvents[0].Data(1)->GetDWord("dwFolderID"));
  EXPECT_EQ(CKWStringW(u"Trips"), FolderName(11));
  EXPECT_TRUE(Reported(u"0x800545D"));

  // One item of the folder waits for its upload: a rename must not count it twice.
  AddItem(u"", 11);
  AddItem(u"cid-1", 11);
  ASSERT_EQ(2u, Total(11));
  KWCommandReply renamed = KWCommandReply::Ok();
  // A rename is answered with the modify time alone, so the other values of the folder must be
  // carried over from the store.
  renamed.body.mutable_modcustomgroupmsgrsp_body()->set_modify_time(150);
  protocol_.QueueReply(TrovaryCmd::ModCustomGroup, renamed);
  Logic().ModifyFolder(11, u"Journeys");
  ASSERT_TRUE(PumpAll());

  const std::vector<KWDecodedCommand> mods = Sent(TrovaryCmd::ModCustomGroup);
  ASSERT_EQ(1u, mods.size());
  EXPECT_EQ(11u, mods[0].body.reqmsg_body().modcustomgroupmsgreq_body().custom_group_id());
  EXPECT_EQ("Journeys", mods[0].body.reqmsg_body().modcustomgroupmsgreq_body().name());
  const std::vector<KWRecordedEvent> modEvents = events_->Named("OnModifyFolder");
  ASSERT_EQ(1u, modEvents.size());
  EXPECT_EQ(0, modEvents[0].Number(0));
  EXPECT_EQ(11u, modEvents[0].Data(1)->GetDWord("dwFolderID"));
  EXPECT_EQ(CKWStringW(u"Journeys"), modEvents[0].Data(1)->GetString("strName"));
  CKWComPtr<IKWData> info;
  ASSERT_EQ(S_OK, store_->GetFolderInfo(11, &info));
  EXPECT_EQ(CKWStringW(u"Journeys"), info->GetString("strName"));
  // The 100 is still the create time from the add; only the modify time became the 150 of the
  // rename.
  EXPECT_EQ(100u, info->GetDWord("dwCreateTime"));
  EXPECT_EQ(150u, info->GetDWord("dwModifyTime"));
  EXPECT_EQ(2u, info->GetDWord("dwTotal"));
  EXPECT_TRUE(Reported(u"0x8005461"));
}

TEST_F(ServerFoldersTest, AddOrRenameWithoutAUsableAnswerStoresNothing) {
  struct Case {
    const char* name;
    bool add;
    KWCommandReply reply;
    int code;
    const char16_t* report;
  };
  // An accepted reply without a usable body gives code 0 here as well. For an add the missing
  // dwFolderID shows the failure; for a rename the event looks like a success, and the difference
  // lies in the store and the data report.
  const Case cases[] = {
      {"add refused", true, KWCommandReply::Retcode(3), 3, u"0x800545E"},
      {"add without its body", true, KWCommandReply::Ok(), 0, u"0x800545E"},
      {"rename refused", false, KWCommandReply::Retcode(3), 3, u"0x8005462"},
      {"rename body that does not parse", false, BrokenBody(TrovaryCmd::ModCustomGroup), 0, u"0x8005462"},
  };
  store_->AddOrUpdateFolder(12, u"Twelve", 1, 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    protocol_.QueueReply(c.add ? TrovaryCmd::AddCustomGroup : TrovaryCmd::ModCustomGroup, c.reply);
    if (c.add)
      Logic().AddFolder(u"New");
    else
      Logic().ModifyFolder(12, u"Other");
    ASSERT_TRUE(PumpAll());

    const std::vector<KWRecordedEvent> raised = events_->Named(c.add ? "OnAddFolder" : "OnModifyFolder");
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(c.code, raised[0].Number(0));
    // A failed add has no id to give. A rename knows its folder from the request, so the id is
    // there even on failure.
    if (c.add)
      EXPECT_FALSE(raised[0].Data(1)->HasField("dwFolderID"));
    else
      EXPECT_EQ(12u, raised[0].Data(1)->GetDWord("dwFolderID"));
    EXPECT_EQ(CKWStringW(u"Twelve"), FolderName(12));
    EXPECT_EQ(c.report, DataReports().back());
  }
  CKWComPtr<IKWArray> folders;
  store_->GetFolderList(&folders);
  // Checked after all cases: neither failed add left a folder behind.
  EXPECT_EQ((std::vector<DWORD>{kUnfolded, 12, kAll}), FolderIds(folders));
}

TEST_F(ServerFoldersTest, FolderDeleteAppliesWhatTheServerDeletedAndFailsTheRest) {
  struct Case {
    const char* name;
    KWCommandReply reply;
    DWORD rspCode;
    std::vector<DWORD> results;  // for folders 21 and 22
    std::vector<DWORD> opErrors;
  };
  // Codes match folders by position: {0} deletes 21 and leaves 22 at kNoAnswer, while {9, 0} keeps
  // 21 and still deletes 22, so one refusal does not stop the rest. A refused request gives its
  // code 4 to both folders.
  const Case cases[] = {
      {"all deleted", DelFolderResults({0, 0}), 0, {0, 0}, {}},
      {"fewer results than ids", DelFolderResults({0}), 0, {0, kNoAnswer}, {500005}},
      {"one refused", DelFolderResults({9, 0}), 0, {9, 0}, {500005}},
      {"empty result list", DelFolderResults({}), 0, {kNoAnswer, kNoAnswer}, {500005}},
      {"body that does not parse", BrokenBody(TrovaryCmd::DelCustomGroup), 0, {kNoAnswer, kNoAnswer}, {500005}},
      {"refused", KWCommandReply::Retcode(4), 4, {4, 4}, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropCustomFolders();
    store_->AddOrUpdateFolder(21, u"A", 1, 1, 0);
    store_->AddOrUpdateFolder(22, u"B", 1, 1, 0);
    // Sits in folder 21, so its place afterwards shows whether that delete was applied.
    const DWORD item = AddItem(u"", 21);
    events_->Clear();
    const size_t opErrorsBefore = OpErrors(15).size();
    protocol_.QueueReply(TrovaryCmd::DelCustomGroup, c.reply);

    Logic().DelFolder(Lids({21, 22}));
    ASSERT_TRUE(PumpAll());

    const KWDecodedCommand sent = Sent(TrovaryCmd::DelCustomGroup).back();
    const auto& ids = sent.body.reqmsg_body().delcustomgroupmsgreq_body().custom_group_id_list().item();
    EXPECT_EQ((std::vector<uint32_t>{21, 22}), std::vector<uint32_t>(ids.begin(), ids.end()));
    const std::vector<KWRecordedEvent> done = events_->Named("OnDelFolder");
    ASSERT_EQ(1u, done.size());
    const bool all = c.results[0] == 0 && c.results[1] == 0;
    // Here 1 means that all went well and 0 that something failed, the reverse of the add and
    // rename events, where 0 is the success code.
    EXPECT_EQ(all ? 1 : 0, done[0].Number(0));
    EXPECT_EQ(c.rspCode, done[0].Data(1)->GetDWord("nRspCode", 0xBAD));
    EXPECT_EQ((ResultRecords{{21, c.results[0]}, {22, c.results[1]}}), RecordsOf(done[0].Data(1)));
    EXPECT_EQ(c.results[0] != 0, HasFolder(21));
    EXPECT_EQ(c.results[1] != 0, HasFolder(22));
    // The item moves to the unfolded ones only if folder 21 was really deleted; otherwise it
    // stays.
    EXPECT_EQ(c.results[0] == 0 ? kUnfolded : 21u, Folder(item));
    EXPECT_EQ(all ? u"0x8005465" : u"0x8005466", DataReports().back());
    const std::vector<DWORD> opErrors = OpErrors(15);
    EXPECT_EQ(c.opErrors, std::vector<DWORD>(opErrors.begin() + opErrorsBefore, opErrors.end()));
    store_->DeleteItem(item, TRUE, FALSE);
  }

  events_->Clear();
  const size_t sentBefore = Sent(TrovaryCmd::DelCustomGroup).size();
  // With no ids there is nothing to ask: the event comes within the call, reports success and
  // carries null instead of a data object, so a listener must check for that.
  Logic().DelFolder(Lids({}));
  const std::vector<KWRecordedEvent> done = events_->Named("OnDelFolder");
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(1, done[0].Number(0));
  EXPECT_EQ(nullptr, done[0].Data(1));
  EXPECT_EQ(0u, Logic().RunningRequestCount());
  EXPECT_EQ(sentBefore, Sent(TrovaryCmd::DelCustomGroup).size());
}

TEST_F(ServerFoldersTest, MoveSendsOnlyServerItemsAndAppliesWhatTheServerMoved) {
  struct Case {
    const char* name;
    KWCommandReply reply;
    DWORD rspCode;
    std::vector<DWORD> results;  // for the two server items
    std::vector<DWORD> opErrors;
  };
  const Case cases[] = {
      {"all moved", MoveResults({0, 0}), 0, {0, 0}, {}},
      {"fewer results than ids", MoveResults({0}), 0, {0, kNoAnswer}, {500005}},
      {"body that does not parse", BrokenBody(TrovaryCmd::ModCollectionGroup), 0, {kNoAnswer, kNoAnswer}, {500005}},
      {"refused", KWCommandReply::Retcode(6), 6, {6, 6}, {6, 6}},
  };
  store_->AddOrUpdateFolder(30, u"Target", 1, 1, 0);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Items of earlier cases stay in the store, so each case needs server ids of its own: the
    // first uses c1-1 to c1-3, the second c2-1 to c2-3. The single digit is enough for up to nine
    // cases.
    const std::u16string tag = std::u16string(u"c") + static_cast<char16_t>(u'0' + ++n);
    const DWORD local = AddItem();
    const DWORD first = AddItem((tag + u"-1").c_str());
    const DWORD second = AddItem((tag + u"-2").c_str());
    // Already in the target folder, so it needs no request although the server knows it.
    const DWORD already = AddItem((tag + u"-3").c_str(), 30);
    const DWORD unknown = 9999;
    events_->Clear();
    // Three cases log the same line with code 0; without clearing, a line from an earlier case
    // would satisfy the check at the end.
    client().ClearLog();
    const size_t opErrorsBefore = OpErrors(16).size();
    protocol_.QueueReply(TrovaryCmd::ModCollectionGroup, c.reply);

    Logic().MoveToFolder(Lids({local, first, already, second, unknown}), 30);
    EXPECT_EQ(30u, Folder(local));  // not on the server yet: moved at once
    ASSERT_TRUE(PumpAll());

    const KWDecodedCommand sent = Sent(TrovaryCmd::ModCollectionGroup).back();
    const nimbra::ModCollectionGroupMsgReq_body& req = sent.body.reqmsg_body().modcollectiongroupmsgreq_body();
    EXPECT_EQ(30u, req.custom_group_id());
    // Copying unit by unit is a valid conversion only because the tag is plain ASCII.
    const std::string utf8Tag(tag.begin(), tag.end());
    EXPECT_EQ((std::vector<std::string>{utf8Tag + "-1", utf8Tag + "-2"}),
              std::vector<std::string>(req.cid_list().item().begin(), req.cid_list().item().end()));
    const std::vector<KWRecordedEvent> done = events_->Named("OnMoveToFolder");
    ASSERT_EQ(1u, done.size());
    const bool all = c.results[0] == 0 && c.results[1] == 0;
    EXPECT_EQ(all ? 1 : 0, done[0].Number(0));
    EXPECT_EQ(c.rspCode, done[0].Data(1)->GetDWord("nRspCode", 0xBAD));
    EXPECT_EQ(30u, done[0].Data(1)->GetDWord("dwFolderID"));
    // Items settled without the server come first, in the order of the call, then those sent. The
    // unknown id counts as a success, and the local results stay 0 even when the request is
    // refused.
    EXPECT_EQ((ResultRecords{{local, 0}, {already, 0}, {unknown, 0}, {first, c.results[0]}, {second, c.results[1]}}),
              RecordsOf(done[0].Data(1)));
    // A server item changes folder only after its own 0; until then, and on failure, it stays
    // where it was.
    EXPECT_EQ(c.results[0] == 0 ? 30u : kUnfolded, Folder(first));
    EXPECT_EQ(c.results[1] == 0 ? 30u : kUnfolded, Folder(second));
    EXPECT_EQ(all ? u"0x8005469" : u"0x800546A", DataReports().back());
    const std::vector<DWORD> opErrors = OpErrors(16);
    EXPECT_EQ(c.opErrors, std::vector<DWORD>(opErrors.begin() + opErrorsBefore, opErrors.end()));
    EXPECT_TRUE(client().HasLogLine("移动收藏到分组回包:" + std::to_string(c.rspCode)));
  }
}

TEST_F(ServerFoldersTest, MoveOfItemsAllInPlaceSendsNothing) {
  store_->AddOrUpdateFolder(30, u"Target", 1, 1, 0);
  // The item is in folder 30 from the start, so the move has nothing to change or send and
  // succeeds within the call.
  const DWORD inPlace = AddItem(u"cid-1", 30);
  Logic().MoveToFolder(Lids({inPlace}), 30);
  EXPECT_EQ(0u, Logic().RunningRequestCount());
  const std::vector<KWRecordedEvent> done = events_->Named("OnMoveToFolder");
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(1, done[0].Number(0));
  EXPECT_EQ((ResultRecords{{inPlace, 0}}), RecordsOf(done[0].Data(1)));
}

TEST_F(ServerFoldersTest, MovementsChainStopsWhenAPageBringsNothingNew) {
  struct Case {
    const char* name;
    std::map<uint32_t, KWCommandReply> pages;  // by start time
    std::vector<uint32_t> starts;              // the start times asked for
    DWORD storedAfter;
  };
  // In the first case the page for 10 ends with time 60, so 60 is asked for next, and the empty
  // page stops the chain. In the second the entry's time is 10 again; going on would ask for the
  // same page forever. In the third, 215000 stops the chain, but its entry is still applied and 70
  // is stored.
  const Case cases[] = {
      {"an empty page ends it",
       {{10, MovementsPage({{"m-1", 40, 50}, {"m-2", 41, 60}}, 0)}, {60, MovementsPage({}, 0)}},
       {10, 60},
       60},
      {"a page whose time did not advance ends it", {{10, MovementsPage({{"m-1", 40, 10}}, 0)}}, {10}, 10},
      {"the end of the list ends it", {{10, MovementsPage({{"m-1", 40, 70}}, 215000)}}, {10}, 70},
  };
  store_->AddOrUpdateFolder(40, u"Forty", 1, 1, 0);
  store_->AddOrUpdateFolder(41, u"Forty-one", 1, 1, 0);
  const DWORD first = AddItem(u"m-1");
  const DWORD second = AddItem(u"m-2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both items go back to the unfolded ones, so finding the first in folder 40 later proves that
    // this case moved it.
    store_->MoveItemToFolder(first, kUnfolded, TRUE);
    store_->MoveItemToFolder(second, kUnfolded, TRUE);
    store_->SetMovementsTimeStamp(10);
    events_->Clear();
    const size_t before = Sent(TrovaryCmd::GetCollectionGroupList).size();
    // A page asked for twice ends the list, so that a chain that does not stop ends the test.
    auto pages = std::make_shared<std::map<uint32_t, KWCommandReply>>(c.pages);
    // The script removes pages as it serves them. The shared pointer lets the lambda change the
    // map, and the copy made for it leaves the case's own table untouched.
    protocol_.SetScript(TrovaryCmd::GetCollectionGroupList, [pages](const KWDecodedCommand& r) {
      auto it = pages->find(r.body.reqmsg_body().getcollectiongrouplistmsgreq_body().start_time());
      if (it == pages->end()) return MovementsPage({}, 215000);
      KWCommandReply page = it->second;
      pages->erase(it);
      return page;
    });

    // 0xFFFFFFFF asks for the stored time as the start, which is why the first request of each
    // case begins at 10.
    Logic().FetchMovements(0xFFFFFFFFu);
    ASSERT_TRUE(PumpAll());

    const std::vector<KWDecodedCommand> sent = Sent(TrovaryCmd::GetCollectionGroupList);
    std::vector<uint32_t> starts;
    for (size_t i = before; i < sent.size(); ++i) {
      const nimbra::GetCollectionGroupListMsgReq_body& req =
          sent[i].body.reqmsg_body().getcollectiongrouplistmsgreq_body();
      starts.push_back(req.start_time());
      EXPECT_EQ(0u, req.order_type());
      EXPECT_EQ(50u, req.page_size());
    }
    EXPECT_EQ(c.starts, starts);
    EXPECT_EQ(c.storedAfter, MovementsTime());
    const std::vector<KWRecordedEvent> moved = events_->Named("OnMovements");
    // One event is raised per page, the empty last page included: the first case asks for 10 and
    // 60 and gets two.
    ASSERT_EQ(c.starts.size(), moved.size());
    ASSERT_TRUE(moved[0].Array(0));
    CKWComPtr<IKWData> entry;
    ASSERT_EQ(S_OK, moved[0].Array(0)->GetData(0, &entry));
    // The server names the item by its server id; the event already carries the local one.
    EXPECT_EQ(first, entry->GetDWord("dwId"));
    EXPECT_EQ(40u, entry->GetDWord("dwFolderID"));
    EXPECT_EQ(40u, Folder(first));
  }
}

TEST_F(ServerFoldersTest, MovementsThatAreRefusedOrUnreadableRaiseTheFailureEvent) {
  struct Case {
    const char* name;
    KWCommandReply reply;
    std::vector<DWORD> opErrors;
  };
  // A refusal is reported twice with the server's own code; an accepted reply without the
  // movements body once, with 500000.
  const Case cases[] = {
      {"refused", KWCommandReply::Retcode(8), {8, 8}},
      {"no movements body", KWCommandReply::Ok(), {500000}},
  };
  store_->SetMovementsTimeStamp(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    const size_t opErrorsBefore = OpErrors(17).size();
    protocol_.QueueReply(TrovaryCmd::GetCollectionGroupList, c.reply);
    // A start time other than 0xFFFFFFFF is used as given, whatever the store holds.
    Logic().FetchMovements(33);
    ASSERT_TRUE(PumpAll());

    EXPECT_EQ(33u, Sent(TrovaryCmd::GetCollectionGroupList)
                       .back()
                       .body.reqmsg_body()
                       .getcollectiongrouplistmsgreq_body()
                       .start_time());
    const std::vector<KWRecordedEvent> moved = events_->Named("OnMovements");
    ASSERT_EQ(1u, moved.size());
    // The event has no code, so the null array is the only sign of failure; a page without entries
    // is not one.
    EXPECT_EQ(nullptr, moved[0].Array(0));
    // The time must not move on failure: the next fetch from the stored time then asks for the
    // same movements again.
    EXPECT_EQ(10u, MovementsTime());
    EXPECT_EQ(u"0x800546E", DataReports().back());
    const std::vector<DWORD> opErrors = OpErrors(17);
    EXPECT_EQ(c.opErrors, std::vector<DWORD>(opErrors.begin() + opErrorsBefore, opErrors.end()));
  }
}

TEST_F(ServerFoldersTest, RequestThatDoesNotGoOutRaisesItsFailureEvent) {
  store_->AddOrUpdateFolder(30, u"Target", 1, 1, 0);
  const DWORD synced = AddItem(u"cid-1");
  // Set like this, the command address keeps the requests below from starting, so each one takes
  // its failure path before the call returns.
  KWStringTable::Set(u"URL_Trovary_CMD", u"");
  struct Case {
    const char* name;
    std::function<void()> send;
    const char* event;
    DWORD opType;
    const char16_t* report;
    std::function<void(const KWRecordedEvent&)> check;
  };
  // The folder list, add and rename say with -1 that no server code exists. The folder delete and
  // the move use 0 for not complete and give kNoAnswer to each id. Folders 3 and 4 are not added
  // here, yet their commands still get as far as sending: neither the rename nor the delete is
  // dropped for an unknown folder.
  const Case cases[] = {
      {"folder list", [&] { Logic().FetchFolders(); }, "OnRefleshFoldersInfo", 12, u"0x800545C",
       [](const KWRecordedEvent& e) {
         EXPECT_EQ(-1, e.Number(0));
         EXPECT_EQ(nullptr, e.Array(1));
       }},
      {"add", [&] { Logic().AddFolder(u"X"); }, "OnAddFolder", 13, u"0x8005460",
       [](const KWRecordedEvent& e) {
         EXPECT_EQ(-1, e.Number(0));
         EXPECT_EQ(CKWStringW(u"X"), e.Data(1)->GetString("strName"));
       }},
      {"rename", [&] { Logic().ModifyFolder(3, u"Y"); }, "OnModifyFolder", 14, u"0x8005464",
       [](const KWRecordedEvent& e) {
         EXPECT_EQ(-1, e.Number(0));
         EXPECT_EQ(3u, e.Data(1)->GetDWord("dwFolderID"));
         EXPECT_EQ(CKWStringW(u"Y"), e.Data(1)->GetString("strName"));
       }},
      {"folder delete",
       [&] {
         Logic().DelFolder(Lids({3, 4}));
       },
       "OnDelFolder", 15, u"0x8005468",
       [](const KWRecordedEvent& e) {
         EXPECT_EQ(0, e.Number(0));
         // No reply came, so the field is left out instead of holding a code.
         EXPECT_FALSE(e.Data(1)->HasField("nRspCode"));
         EXPECT_EQ((ResultRecords{{3, kNoAnswer}, {4, kNoAnswer}}), RecordsOf(e.Data(1)));
       }},
      {"move", [&] { Logic().MoveToFolder(Lids({synced}), 30); }, "OnMoveToFolder", 16, u"0x800546C",
       [&](const KWRecordedEvent& e) {
         EXPECT_EQ(0, e.Number(0));
         EXPECT_EQ(30u, e.Data(1)->GetDWord("dwFolderID"));
         EXPECT_EQ((ResultRecords{{synced, kNoAnswer}}), RecordsOf(e.Data(1)));
         // A server item is not moved ahead of the answer, so there is nothing to take back.
         EXPECT_EQ(kUnfolded, Folder(synced));
       }},
      {"movements", [&] { Logic().FetchMovements(0xFFFFFFFFu); }, "OnMovements", 17, u"0x8005470",
       [](const KWRecordedEvent& e) { EXPECT_EQ(nullptr, e.Array(0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_->Clear();
    const size_t reportsBefore = OpReports().size();
    c.send();
    // Nothing stays in the request table after a failed start, so no completion can raise the
    // event a second time.
    EXPECT_EQ(0u, Logic().RunningRequestCount());
    const std::vector<KWRecordedEvent> raised = events_->Named(c.event);
    ASSERT_EQ(1u, raised.size());
    c.check(raised[0]);
    EXPECT_EQ(c.report, DataReports().back());
    const std::vector<KWOpReportRecord> reports = OpReports();
    // Exactly one op report per attempt, unlike a refused reply, which gives two.
    ASSERT_EQ(reportsBefore + 1, reports.size());
    ASSERT_TRUE(reports.back().decoded);
    EXPECT_EQ(c.opType, reports.back().decoded->GetByte("cOpType"));
    EXPECT_EQ(2u, reports.back().decoded->GetByte("cErrType"));
    EXPECT_EQ(500001u, reports.back().decoded->GetDWord("dwErrCode"));
  }
}

TEST_F(ServerFoldersTest, FailureEndsRaiseTheEventOfTheirCommandWithTheCode) {
  // What the failure path hands over: the sender's custom data and, for a move, its context.
  CKWComPtr<IKWData> addData;
  Util::Data::CreateKWData(&addData);
  addData->SetString("strName", u"N");
  CKWComPtr<IKWData> folderIds;
  Util::Data::CreateKWData(&folderIds);
  CKWComPtr<IKWArray> ids;
  folderIds->GetOrCreateArray("arrFolderID", &ids);
  ids->AddDWord(5);
  const DWORD synced = AddItem(u"cid-9");
  CKWComPtr<IKWData> moveData;
  Util::Data::CreateKWData(&moveData);
  // The move finds its items by server id in arrCid and takes the target folder from dwFolderID;
  // the context supplies the array of results gathered so far.
  moveData->SetDWord("dwFolderID", 30);
  CKWComPtr<IKWArray> cids;
  moveData->GetOrCreateArray("arrCid", &cids);
  cids->AddString(u"cid-9");
  RequestContext context = NewRequestContext();
  CKWComPtr<IKWArray> results;
  Util::Data::CreateKWArray(&results);
  // The array is empty, as for a move without local items; the failure step adds its records to
  // it.
  context->pData = results.get();

  // Each call gets a code of its own, so an event that carried another command's code would be
  // noticed.
  Logic().FailFetchFolders(1001);
  Logic().FailAddFolder(addData, 1002);
  Logic().FailModifyFolder(addData, 1003);
  // Two values go in: 1004 is reported once as nRspCode, kNoAnswer becomes the result of each
  // folder id.
  Logic().FailDelFolder(folderIds, 1004, kNoAnswer);
  Logic().FailMoveToFolder(context.get(), moveData, 1005, kNoAnswer);
  Logic().FailFetchMovements();

  // at(0) throws when the event is missing, which fails the test instead of reading past the end
  // of the list.
  EXPECT_EQ(1001, events_->Named("OnRefleshFoldersInfo").at(0).Number(0));
  const KWRecordedEvent add = events_->Named("OnAddFolder").at(0);
  EXPECT_EQ(1002, add.Number(0));
  // The add event carries a new object with the name copied into it, so the sender's custom data
  // stays as it was.
  EXPECT_NE(addData.get(), add.Data(1));
  EXPECT_EQ(CKWStringW(u"N"), add.Data(1)->GetString("strName"));
  const KWRecordedEvent mod = events_->Named("OnModifyFolder").at(0);
  EXPECT_EQ(1003, mod.Number(0));
  // The rename event, in contrast, passes on the very object it was given, so a change a listener
  // makes to it reaches the custom data too.
  EXPECT_EQ(addData.get(), mod.Data(1));
  const KWRecordedEvent del = events_->Named("OnDelFolder").at(0);
  EXPECT_EQ(0, del.Number(0));
  EXPECT_EQ(1004u, del.Data(1)->GetDWord("nRspCode"));
  EXPECT_EQ((ResultRecords{{5, kNoAnswer}}), RecordsOf(del.Data(1)));
  const KWRecordedEvent move = events_->Named("OnMoveToFolder").at(0);
  EXPECT_EQ(0, move.Number(0));
  EXPECT_EQ(1005u, move.Data(1)->GetDWord("nRspCode"));
  EXPECT_EQ((ResultRecords{{synced, kNoAnswer}}), RecordsOf(move.Data(1)));
  // The record went into the context's own array, not into a copy, so the caller sees it there as
  // well.
  EXPECT_EQ((ResultRecords{{synced, kNoAnswer}}), RecordsOf(results));
  EXPECT_EQ(nullptr, events_->Named("OnMovements").at(0).Array(0));
  // The context stays the caller's.
  EXPECT_EQ(results.get(), context->GetResults().get());
}

}  // namespace
