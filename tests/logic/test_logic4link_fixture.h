// What the link-logic tests share: the link class over the logic-class fixture, the loopback
// server's fast upload, uploads and pictures, chat links whose pictures are real files, and link
// records in the form the message serialiser gives them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/granite/KWContact.h"
#include "logic/Logic4Link.h"
#include "tests/logic/logic_class_fixture.h"

namespace linktest {

// Add-link usage reports by result (0, 1, 2, 3); content fetch results (0, 2).
inline constexpr char16_t kAddOk[] = u"0x8003A15";
inline constexpr char16_t kAddServerFailure[] = u"0x8003A17";
inline constexpr char16_t kAddOtherFailure[] = u"0x8003A16";
inline constexpr char16_t kAddNotSent[] = u"0x8003C2F";
inline constexpr char16_t kContentOk[] = u"0x8003A03";
inline constexpr char16_t kContentFailed[] = u"0x8003A05";

inline constexpr DWORD kFriend = 20002;

// The page fields of a collected link; unset ones are not in the client's Content.
struct LinkFields {
  std::optional<std::u16string> url;
  std::optional<std::u16string> title;
  std::optional<std::u16string> brief;
  std::optional<std::u16string> publisher;
  std::optional<std::u16string> resourceUrl;
  std::optional<int> linkType;
  bool onlyUrl = false;
};

// A picture of a link record.
struct ServerPic {
  std::string id;
  std::string uri;
  uint32_t width = 64;
  uint32_t height = 48;
};

// The link_summary of a server record; `summary` 0 no summary, 1 a summary without
// link_summary, 2 the link summary.
struct ServerLink {
  std::string cid;
  uint64_t modifyTime = 1700000005000ull;
  uint32_t bid = 1;
  uint32_t folder = 0;
  int summary = 2;
  std::string uri;
  std::string title;
  std::string brief;
  std::string publisher;
  std::string resourceUri;
  uint32_t type = 0;
  std::vector<ServerPic> pics;
  // The author: chat type, number, chat id, shown name.
  uint32_t authorType = 1;
  uint64_t authorUin = kFriend;
  uint64_t groupId = 0;
  std::string authorName = "friend";
};

using logictest::Plain;
using logictest::ReadFile;
using logictest::WriteFile;

class Logic4LinkTest : public logictest::LogicClassTest {
 protected:
  Logic4LinkTest() : LogicClassTest(CLogic4Link::kCLSID) {}

  void SetUp() override {
    LogicClassTest::SetUp();
    protocol_.SetScript(TrovaryCmd::FastUploadResource,
                        [this](const KWDecodedCommand& c) { return AnswerFastUpload(c); });
  }
  void BeforeCreate() override { Util::Contact::Directory::SetPublicName(kFriend, u"friend"); }
  void TearDown() override {
    LogicClassTest::TearDown();
    Util::Contact::Directory::Clear();
  }

  CLogic4Link& Link() { return *static_cast<CLogic4Link*>(logic_.get()); }

  // Every picture is new to the server: it names it and asks for its bytes.
  KWCommandReply AnswerFastUpload(const KWDecodedCommand& c) { return logictest::AnswerPicturesNew(c, server_); }

  // Chat data of a link from the friend's one-to-one chat; each picture a file in the test's
  // folder (a name starting with "missing" names no file).
  CKWComPtr<IKWData> ChatLink(const LinkFields& f, const std::vector<std::string>& pictures = {}) {
    CKWComPtr<IKWData> d;
    Util::Data::CreateKWData(&d);
    d->SetInt(ItemKey::nChatType, 1);
    d->SetDWord(ItemKey::dwAuthorUin, kFriend);
    d->SetDWord(ItemKey::dwChatFrameId, kFriend);
    CKWComPtr<IKWData> content;
    d->GetOrCreateData(ItemKey::Content, &content);
    if (f.url) content->SetString(ItemKey::strUrl, f.url->c_str());
    if (f.title) content->SetString(ItemKey::strTitle, f.title->c_str());
    if (f.brief) content->SetString(ItemKey::strBrief, f.brief->c_str());
    if (f.publisher) content->SetString(ItemKey::strPublisher, f.publisher->c_str());
    if (f.resourceUrl) content->SetString(ItemKey::strResourceUrl, f.resourceUrl->c_str());
    if (f.linkType) content->SetInt(ItemKey::nLinkType, *f.linkType);
    if (f.onlyUrl) content->SetBool(ItemKey::bIsOnlyUrl, true);
    if (!pictures.empty()) {
      CKWComPtr<IKWArray> pics;
      content->GetOrCreateArray(ItemKey::PicInfos, &pics);
      for (const std::string& name : pictures) {
        const std::string path = client().PathIn(name);
        if (name.rfind("missing", 0) != 0) WriteFile(path, "bytes of " + name);
        CKWComPtr<IKWData> entry;
        pics->AddNewData(&entry);
        entry->SetString(ItemKey::PicName, CKWStringW::FromUtf8(path));
      }
    }
    return d;
  }

  // A link entry of the server list, as the client's serialiser hands it to the logic.
  CKWComPtr<IKWData> LinkRecord(const ServerLink& s) {
    nimbra::Collection c;
    c.set_cid(s.cid);
    c.set_type(2);
    c.set_sequence(1700000000500ull);
    c.set_modify_time(s.modifyTime);
    c.set_bid(s.bid);
    c.set_category(1);
    c.set_custom_group_id(s.folder);
    c.mutable_author()->set_type(s.authorType);
    c.mutable_author()->set_num_id(s.authorUin);
    c.mutable_author()->set_group_id(s.groupId);
    c.mutable_author()->set_str_id(s.authorName);
    if (s.summary >= 1) c.mutable_summary();
    if (s.summary >= 2) {
      nimbra::LinkSummary* link = c.mutable_summary()->mutable_link_summary();
      link->set_uri(s.uri);
      link->set_title(s.title);
      link->set_brief(s.brief);
      link->set_publisher(s.publisher);
      link->set_resource_uri(s.resourceUri);
      link->set_type(s.type);
      nimbra::PicRecordList* list = link->mutable_pic_list();
      for (const ServerPic& p : s.pics) {
        nimbra::PicRecord* r = list->add_item();
        r->set_pic_id(p.id);
        r->set_name(p.id + ".jpg");
        r->set_uri(p.uri);
        r->set_width(p.width);
        r->set_height(p.height);
      }
    }
    return ParsedRecord(c);
  }
  // A picture the loopback server holds, at its own address.
  ServerPic HeldPic(const std::string& id) {
    server_.PutPicture(id, "bytes of " + id);
    return ServerPic{id, server_.PictureUrl(id)};
  }

  // The AddLink requests the server decoded so far.
  std::vector<nimbra::AddLinkCollectionMsgReq_body> AddLinks() const {
    std::vector<nimbra::AddLinkCollectionMsgReq_body> out;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == TrovaryCmd::AddLink) {
        EXPECT_EQ(30243, c.head.appid());
        EXPECT_TRUE(c.body.reqmsg_body().has_addlinkcollectionmsgreq_body());
        out.push_back(c.body.reqmsg_body().addlinkcollectionmsgreq_body());
      }
    return out;
  }
};

}  // namespace linktest
