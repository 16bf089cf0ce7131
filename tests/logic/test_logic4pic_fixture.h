// What the picture-logic tests share: the picture class over the logic-class fixture, the
// loopback server's pictures, gallery records in the form the message serialiser gives them, and
// chat pictures that are real files.
#pragma once

#include <string>
#include <vector>

#include "logic/Logic4Pic.h"
#include "testing/module/RecordingCallbacks.h"
#include "tests/logic/logic_class_fixture.h"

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

using logictest::Plain;
using logictest::ReadFile;
using logictest::WriteFile;

class Logic4PicTest : public logictest::LogicClassTest {
 protected:
  Logic4PicTest() : LogicClassTest(CLogic4Pic::kCLSID) {}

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
    return ParsedRecord(c);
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
};

}  // namespace pictest
