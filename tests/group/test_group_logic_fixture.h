// What the group logic tests share: a group logic class made through the platform core with the
// module's class map and started, on the group network fixture (the loopback server, the group
// store, the recording group manager); the server's fast upload and add replies; chat data of
// links and voice clips; list records as the message serialiser gives them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/basalt/KWModuleObject.h"
#include "client/granite/KWContact.h"
#include "client/services/IKWMsgSchemaService.h"
#include "core/base/KWModuleObjects.h"
#include "core/store/KWCollectDataCenter.h"
#include "public/IKWGroupCollectionLogic.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/group/suite_classes.h"
#include "tests/group/test_group_net_helpers.h"

namespace grouplogictest {

using groupnettest::kGroup;
using logictest::Plain;
using logictest::ReadFile;
using logictest::WriteFile;
inline constexpr DWORD kFriend = 20002;

class GroupLogicTest : public groupnettest::GroupNetTest {
 protected:
  explicit GroupLogicTest(const CLSID& clsid) : clsid_(clsid) {}
  void SetUp() override {
    GroupNetTest::SetUp();
    // The logic under test sends for itself.
    net_.reset();
    Util::Contact::Directory::SetPublicName(kFriend, u"friend");
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), GroupSuiteClasses());
    protocol_.SetScript(20010, [this](const KWDecodedCommand& c) { return logictest::AnswerPicturesNew(c, server_); });
    // The object, its delegates and its inner object are all gone by the end. The stores live on
    // until the client goes: the personal one is made now, as the picture helpers reach it.
    GetCollectDataCenter();
    liveBefore_ = KWModuleObjects().live.load();
    ASSERT_TRUE(CoreCreateObject(clsid_, &logic_));
    ASSERT_TRUE(logic_);
    ASSERT_EQ(S_OK, logic_.As<IKWModuleObject>()->Init());
  }
  void TearDown() override {
    if (logic_) logic_.As<IKWModuleObject>()->Uninit();
    logic_ = nullptr;
    client().RunLoopsUntilIdle();
    EXPECT_EQ(liveBefore_, KWModuleObjects().live.load()) << "group logic objects leaked";
    classes_.reset();
    Util::Contact::Directory::Clear();
    GroupNetTest::TearDown();
  }

  static KWCommandReply LinkAccepted(const std::string& cid, uint64_t time = 1700000009000ull) {
    KWCommandReply reply = KWCommandReply::Ok();
    reply.body.mutable_group_addlinkcollectionmsgrsp_body()->set_cid(cid);
    reply.body.mutable_group_addlinkcollectionmsgrsp_body()->set_collect_time(time);
    return reply;
  }
  static KWCommandReply AudioAccepted(const std::string& cid, uint64_t time = 1700000009000ull) {
    KWCommandReply reply = KWCommandReply::Ok();
    reply.body.mutable_group_addaudiocollectionmsgrsp_body()->set_cid(cid);
    reply.body.mutable_group_addaudiocollectionmsgrsp_body()->set_collect_time(time);
    return reply;
  }

  // Chat data from the friend in the group; `content` under Content when given.
  CKWComPtr<IKWData> ChatData(IKWData* content) {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetInt(ItemKey::nChatType, 2);
    d->SetDWord(ItemKey::dwAuthorUin, kFriend);
    d->SetDWord(ItemKey::dwChatFrameId, kGroup);
    d->SetDWord(ItemKey::dwGroupId, kGroup);
    if (content) d->SetData(ItemKey::Content, content);
    return d;
  }
  // A link's content with one picture file per name in the test's folder.
  CKWComPtr<IKWData> LinkContent(const char16_t* url, const char16_t* title, const std::vector<std::string>& pictures) {
    CKWComPtr<IKWData> content;
    Util::Data::CreateKWData(&content);
    content->SetString(ItemKey::strUrl, url);
    if (title) content->SetString(ItemKey::strTitle, title);
    if (!pictures.empty()) {
      CKWComPtr<IKWArray> pics;
      content->GetOrCreateArray(ItemKey::PicInfos, &pics);
      for (const std::string& name : pictures) {
        const std::string path = client().PathIn(name);
        WriteFile(path, "bytes of " + name);
        CKWComPtr<IKWData> entry;
        pics->AddNewData(&entry);
        entry->SetString(ItemKey::PicName, CKWStringW::FromUtf8(path));
      }
    }
    return content;
  }
  // A record of the server list as the client's serialiser hands it to a logic.
  static CKWComPtr<IKWData> Parsed(const nimbra::Collection& c) { return logictest::ParsedCollection(c); }
  static nimbra::Collection Record(const std::string& cid, uint32_t type) {
    nimbra::Collection c;
    c.set_cid(cid);
    c.set_type(type);
    c.set_sequence(1700000000500ull);
    c.set_modify_time(1700000005000ull);
    c.set_bid(1);
    c.set_category(1);
    c.mutable_author()->set_type(2);
    c.mutable_author()->set_num_id(kFriend);
    c.mutable_author()->set_group_id(kGroup);
    c.mutable_author()->set_str_id("friend");
    return c;
  }

  std::vector<DWORD> ChangeKinds(DWORD lid) {
    std::vector<DWORD> kinds;
    for (const KWGroupMgrCall& c : Mgr().Named("NotifyItemChanged"))
      if (c.values.size() == 3 && c.values[1] == lid) kinds.push_back(c.values[2]);
    return kinds;
  }
  DWORD Status(DWORD lid) {
    CKWComPtr<IKWData> item = Item(lid);
    CKWComPtr<IKWData> status;
    if (!item || FAILED(item->GetData(ItemKey::Status, &status)) || !status) return 0;
    return status->GetDWord(ItemKey::dwStatus, 0);
  }
  DWORD LastAddedLid() {
    const std::vector<KWGroupMgrCall> added = Mgr().Named("NotifyItemAdded");
    return added.empty() ? 0 : added.back().values[2];
  }

  CLSID clsid_;
  long liveBefore_ = 0;
  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IKWGroupCollectionLogic> logic_;
};

}  // namespace grouplogictest
