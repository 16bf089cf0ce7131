// What the tests of a note's way into the collection share (collecting, drafts, the transfer
// steps and the editor's upload task): a converter from message packs to HTML registered with the
// platform core, picture files in the test's folder, a server that takes every picture, and the
// requests the server decoded.
#pragma once

#include "editor/convert/KWRichText2WebFmtConvert.h"
#include "core/base/KWClassEntries.h"

#include <atomic>
#include <string>
#include <vector>

#include "client/basalt/KWStringTable.h"
#include "client/com/KWClassFactory.h"
#include "core/records/IKWRichText2WebFmtConvert.h"
#include "core/base/KWCoreServices.h"
#include "core/records/RichMediaShared.h"
#include "testing/module/RecordingCallbacks.h"
#include "tests/logic/logic4richtext_fixture.h"

namespace richtexttest {

// The converter the rich editor will provide, as a recorder: text elements as their text, system
// faces as "[face N]", pictures as <img src="plain path">. It counts its calls.
class CRecordingConverter : public IKWRichText2WebFmtConvert, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWRichText2WebFmtConvert)
  KW_END_INTERFACE_MAP()

  static std::atomic<int>& Calls() {
    static std::atomic<int> calls{0};
    return calls;
  }

  HRESULT Convert(IKWData* in, IKWData** out) override {
    ++Calls();
    CKWComPtr<IKWMsgPack> pack;
    if (!in || !out ||
        FAILED(in->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack))) || !pack)
      return S_OK;
    std::u16string html = u"<div>";
    DWORD count = 0;
    pack->GetElementCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IKWMsgTextElement> text;
      CKWComPtr<IKWMsgFaceElement> face;
      CKWComPtr<IKWMsgPicElement> pic;
      if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text))) && text) {
        CKWStringW words;
        text->GetText(&words);
        html += words.str();
      } else if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face))) && face) {
        BYTE index = 0;
        face->GetFaceIndex(&index);
        html += CKWStringW::Formatted(u"[face %u]", static_cast<unsigned>(index)).str();
      } else if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic))) && pic) {
        CKWStringW path;
        pic->GetFilePath(&path);
        html += u"<img src=\"" + FS::ConvertToPureFile(path).str() + u"\">";
      }
    }
    CKWComPtr<IKWData> answer = Tree();
    answer->SetString(ItemKey::strHtml, (html + u"</div>").c_str());
    *out = answer.Detach();
    return S_OK;
  }
  static HRESULT Create(REFIID riid, void** ppv) { return CKWObject<CRecordingConverter>::CreateInstance(riid, ppv); }
};

class RichTextFlowTest : public RichTextTest {
 protected:
  void TearDown() override {
    UnregisterConverter();
    RichTextTest::TearDown();
  }

  void RegisterConverter() {
    static constexpr CLSID kClass = KW_IID(IKWRichText2WebFmtConvert);
    static const KWClassEntry entry{&kClass, "CRecordingConverter", &CRecordingConverter::Create};
    CKWComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, KWCreateClassFactory(entry, KWClientCounterTag::Counter(), &factory));
    ASSERT_EQ(S_OK, client().Core()->RegisterClassFactory(kClass, factory));
    converterRegistered_ = true;
  }
  // The module's own converter, as the client's object factory has it from the class map.
  void RegisterModuleConverter() {
    static constexpr CLSID kClass = KW_IID(IKWRichText2WebFmtConvert);
    static const KWClassEntry entry = KW_CLASS_ENTRY(CKWRichText2WebFmtConvert);
    CKWComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, KWCreateClassFactory(entry, KWModuleObjects(), &factory));
    ASSERT_EQ(S_OK, client().Core()->RegisterClassFactory(kClass, factory));
    converterRegistered_ = true;
  }
  void UnregisterConverter() {
    if (converterRegistered_) client().Core()->UnregisterClassFactory(KW_IID(IKWRichText2WebFmtConvert));
    converterRegistered_ = false;
  }

  // A file in the test's folder; its plain path.
  std::string FileIn(const std::string& name, const std::string& bytes) {
    const std::string path = client().PathIn(name);
    WriteFile(path, bytes);
    return path;
  }
  // A picture the editor's workers wrote into the temporary image folder; its plain path.
  std::string TempImageIn(const std::string& name, const std::string& bytes) {
    const std::string path = FS::ConvertToPureFile(u"TrovaryTempImagePath:" + CKWStringW::FromUtf8(name)).ToUtf8();
    EXPECT_FALSE(path.empty()) << "the store mounts the temporary image folder";
    WriteFile(path, bytes);
    return path;
  }
  static bool Exists(const std::string& path) { return FS::IsFileExist(CKWStringW::FromUtf8(path)); }
  static bool Exists(const CKWStringW& path) { return FS::IsFileExist(path); }

  // A picture entry of the client's or the editor's list, naming the file.
  static CKWComPtr<IKWData> LocalPicture(const std::string& path) {
    CKWComPtr<IKWData> pic = Tree();
    pic->SetString(ItemKey::PicName, CKWStringW::FromUtf8(path));
    pic->SetString(ItemKey::PicRealPath, CKWStringW::FromUtf8(path));
    return pic;
  }

  // Every fast upload finds its pictures on the server, as "<prefix><n>" at the server's own
  // picture address (n counting from 1 in the order the server saw them).
  void ServerTakesEveryPicture(const std::string& prefix = "srvpic-") {
    auto counter = std::make_shared<std::atomic<int>>(0);
    const std::string base = server_.BaseUrl();
    protocol_.SetScript(TrovaryCmd::FastUploadResource, [prefix, counter, base](const KWDecodedCommand& c) {
      KWCommandReply reply = KWCommandReply::Ok();
      nimbra::PicUploadResultList* results =
          reply.body.mutable_fastuploadresourcemsgrsp_body()->mutable_pic_result_list();
      for (const nimbra::PicRecord& pic : c.body.reqmsg_body().fastuploadresourcemsgreq_body().pic_info_list().item()) {
        const std::string id = prefix + std::to_string(++*counter);
        nimbra::PicUploadResult* r = results->add_item();
        r->set_result(0);
        r->mutable_pic_info()->set_pic_id(id);
        r->mutable_pic_info()->set_uri(base + KWLoopbackServer::kPicturePrefix + id + "/");
        r->mutable_pic_info()->set_size(pic.size());
        r->mutable_pic_info()->set_width(64);
        r->mutable_pic_info()->set_height(48);
      }
      return reply;
    });
  }
  std::string PictureUrl(const std::string& id) const { return server_.PictureUrl(id); }

  // An accepted AddRichMedia, once.
  void AcceptNextAdd(const std::string& cid, uint64_t collectTime = 1767225700000ull) {
    KWCommandReply reply = KWCommandReply::Ok();
    reply.body.mutable_addrichmediacollectionmsgrsp_body()->set_cid(cid);
    reply.body.mutable_addrichmediacollectionmsgrsp_body()->set_collect_time(collectTime);
    protocol_.QueueReply(TrovaryCmd::AddRichMedia, reply);
  }
  void AcceptNextModify(uint64_t modifyTime) {
    KWCommandReply reply = KWCommandReply::Ok();
    reply.body.mutable_modcollectionmsgrsp_body()->set_modify_time(modifyTime);
    protocol_.QueueReply(TrovaryCmd::ModCollection, reply);
  }

  std::vector<KWDecodedCommand> Sent(DWORD cmd) const {
    std::vector<KWDecodedCommand> out;
    for (const KWDecodedCommand& c : protocol_.Commands())
      if (c.Cmd() == cmd) out.push_back(c);
    return out;
  }

  std::vector<std::u16string> ManagerStrings(const std::string& op) const {
    std::vector<std::u16string> out;
    for (const RecordingTrovaryMgr::Call& c : mgr_->Named(op)) out.push_back(c.text);
    return out;
  }

  static std::u16string Unzipped(const CKWStringW& zipped) {
    CKWStringW html;
    EXPECT_EQ(S_OK, UnzipNoteHtml(zipped, html));
    return html.str();
  }

 private:
  bool converterRegistered_ = false;
};

}  // namespace richtexttest
