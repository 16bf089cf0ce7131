// An edited draft made a complete record again: which stored picture each image of the edited
// page is (old pictures by their path in either form and only once, pictures added in the editor,
// images no list knows), which old files the edit no longer uses, the page pointed at the stored
// files and compressed, and the summary following the edit.
#include <map>
#include <string>
#include <vector>

#include "tests/logic/logic4richtext_flow_fixture.h"

namespace {

using namespace richtexttest;

class RichTextDraftsTest : public RichTextFlowTest {
 protected:
  // A picture file taken into the store; its stored (alias) path.
  CKWStringW StoredFile(const std::string& name, const std::string& bytes) {
    CKWStringW stored;
    EXPECT_EQ(S_OK, store_->AddFileIntoDc(2, CKWStringW::FromUtf8(FileIn(name, bytes)), stored));
    return stored;
  }
  static CKWComPtr<IKWData> Image(const CKWStringW& path) {
    CKWComPtr<IKWData> image = Tree();
    image->SetString(ItemKey::PicName, path);
    image->SetString(ItemKey::PicRealPath, path);
    return image;
  }
  // Drafts of a note that had the two old pictures; the page shows `page` in order.
  static CKWComPtr<IKWData> Drafts(const CKWStringW& old1, const CKWStringW& old2, const std::vector<CKWStringW>& page,
                                   const std::vector<CKWStringW>& added, bool withNewList) {
    CKWComPtr<IKWData> original = Tree();
    original->SetDWord(ItemKey::dwId, 7);
    CKWComPtr<IKWData> content;
    original->GetOrCreateData(ItemKey::Content, &content);
    CKWComPtr<IKWArray> pics = Array();
    pics->AddData(ServerPicture(u"g1", u"http://pic/g1/", old1.c_str()));
    pics->AddData(ServerPicture(u"g2", u"http://pic/g2/", old2.c_str()));
    content->SetArray(ItemKey::PicInfos, pics);
    CKWComPtr<IKWArray> related = Array();
    related->AddString(old1);
    related->AddString(old2);
    original->SetArray(ItemKey::RelatedFiles, related);
    CKWComPtr<IKWData> summary;
    original->GetOrCreateData(ItemKey::Summary, &summary);
    summary->SetString(ItemKey::strTitle, u"old title");
    summary->SetString(ItemKey::strSubTitle, u"kept subtitle");

    CKWComPtr<IKWData> drafts = Tree();
    drafts->SetString(ItemKey::strTitle, u"edited");
    drafts->SetString(ItemKey::strText, u"edited text");
    drafts->SetString(ItemKey::strHtml, Page(page).c_str());
    drafts->SetBool(ItemKey::bIsZip, false);
    CKWComPtr<IKWArray> all = Array();
    for (const CKWStringW& path : page) all->AddData(Image(path));
    drafts->SetArray(ItemKey::allImgList, all);
    if (withNewList) {
      CKWComPtr<IKWArray> fresh = Array();
      for (const CKWStringW& path : added) fresh->AddData(Image(path));
      drafts->SetArray(ItemKey::newImgList, fresh);
    }
    drafts->SetData(ItemKey::originalUIAndTransData, original);
    return drafts;
  }
  static std::u16string Page(const std::vector<CKWStringW>& images) {
    std::u16string html = u"<p>";
    for (const CKWStringW& path : images) html += u"<img src='" + path.str() + u"'>";
    return html + u"</p>";
  }
  // The bytes of the files of the entries (PicRealPath), in order.
  static std::vector<std::string> Bytes(IKWArray* pics) {
    std::vector<std::string> out;
    for (size_t i = 0; pics && i < pics->GetCount(); ++i)
      out.push_back(ReadFile(Plain(At(pics, i)->GetString(ItemKey::PicRealPath))));
    return out;
  }
  static std::vector<std::string> PathBytes(IKWArray* paths) {
    std::vector<std::string> out;
    for (size_t i = 0; paths && i < paths->GetCount(); ++i) out.push_back(ReadFile(Plain(paths->GetString(i))));
    return out;
  }
};

TEST_F(RichTextDraftsTest, EveryImageOfThePageIsMatchedWithTheStoredPictureItShows) {
  struct Case {
    const char* what;
    std::vector<std::string> page;   // p1, p1plain, p2, n1, u1, gone
    std::vector<std::string> added;  // newImgList, when given
    bool withNewList;
    std::vector<std::string> merged;    // file bytes of the merged pictures
    std::vector<std::string> noReuse;   // file bytes of the old files no longer used
    std::vector<std::string> newFiles;  // file bytes of ModifeNewAddReuseFiles
  };
  const Case cases[] = {
      {"one of two old pictures removed", {"p1"}, {}, false, {"old1"}, {"old2"}, {}},
      {"an old picture by its plain path", {"p1plain", "p2"}, {}, false, {"old1", "old2"}, {}, {}},
      {"one old picture shown twice", {"p1", "p1plain"}, {}, false, {"old1"}, {"old2"}, {}},
      {"a picture added in the editor", {"p1", "n1"}, {"n1"}, true, {"old1", "n1"}, {"old2"}, {"n1"}},
      {"an added picture shown twice", {"n1", "n1"}, {"n1"}, true, {"n1"}, {"old1", "old2"}, {"n1"}},
      {"an image no list knows, no newImgList", {"u1", "p2"}, {}, false, {"u1", "old2"}, {"old1"}, {"u1"}},
      {"an image no list knows beside newImgList",
       {"n1", "u1"},
       {"n1"},
       true,
       {"n1", "u1"},
       {"old1", "old2"},
       {"n1", "u1"}},
      {"an image whose file is gone", {"gone", "p1"}, {}, false, {"old1"}, {"old2"}, {}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = std::to_string(round++);
    const CKWStringW old1 = StoredFile("old1-" + tag + ".png", "old1");
    const CKWStringW old2 = StoredFile("old2-" + tag + ".png", "old2");
    const std::map<std::string, CKWStringW> paths = {
        {"p1", old1},
        {"p1plain", FS::ConvertToPureFile(old1)},
        {"p2", old2},
        {"n1", CKWStringW::FromUtf8(TempImageIn("n1-" + tag + ".png", "n1"))},
        {"u1", CKWStringW::FromUtf8(TempImageIn("u1-" + tag + ".png", "u1"))},
        {"gone", CKWStringW::FromUtf8(client().PathIn("gone.png"))},
    };
    std::vector<CKWStringW> page;
    std::vector<CKWStringW> added;
    for (const std::string& name : c.page) page.push_back(paths.at(name));
    for (const std::string& name : c.added) added.push_back(paths.at(name));
    CKWComPtr<IKWData> drafts = Drafts(old1, old2, page, added, c.withNewList);
    CKWComPtr<IKWData> original = Sub(drafts, ItemKey::originalUIAndTransData);

    ASSERT_EQ(S_OK, Rich().ModifyHandData(drafts));
    CKWComPtr<IKWData> content = Sub(original, ItemKey::Content);
    CKWComPtr<IKWArray> merged = Arr(content, ItemKey::PicInfos);
    EXPECT_EQ(c.merged, Bytes(merged));
    EXPECT_EQ(c.merged, PathBytes(Arr(original, ItemKey::RelatedFiles)));
    EXPECT_EQ(c.merged, Bytes(Arr(Sub(original, ItemKey::Summary), ItemKey::PicInfos)));
    EXPECT_EQ(c.noReuse, PathBytes(Arr(original, ItemKey::ModifeNoReuseFiles)));
    EXPECT_EQ(c.newFiles, Bytes(Arr(original, ItemKey::ModifeNewAddReuseFiles)));
    ASSERT_TRUE(Arr(original, ItemKey::ToDownFiles));
    EXPECT_EQ(0u, Arr(original, ItemKey::ToDownFiles)->GetCount());
    // The old pictures stay where they are; moved pictures left the editor's folder.
    EXPECT_EQ("old1", ReadFile(Plain(old1)));
    EXPECT_EQ("old2", ReadFile(Plain(old2)));
    for (const std::string& name : c.newFiles) EXPECT_FALSE(Exists(paths.at(name))) << name;

    // The page names the stored files of what was moved, and is kept compressed.
    CKWStringW expected = Page(page).c_str();
    for (size_t i = 0; i < merged->GetCount(); ++i) {
      const CKWStringW stored = At(merged, i)->GetString(ItemKey::PicRealPath);
      const std::string bytes = ReadFile(Plain(stored));
      if (bytes == "n1" || bytes == "u1")
        expected.Replace(paths.at(bytes).c_str(), FS::ConvertToPureFile(stored).c_str());
    }
    EXPECT_EQ(expected.str(), content->GetString(ItemKey::strHtmlClone).str());
    EXPECT_TRUE(content->GetBool(ItemKey::bIsZip, false));
    EXPECT_TRUE(content->GetBool(ItemKey::bIsHtml, false));
    EXPECT_EQ(expected.str(), Unzipped(content->GetString(ItemKey::strHtml)));
    EXPECT_TRUE(drafts->GetBool(ItemKey::bIsZip, false)) << "the drafts' own page is left compressed";

    CKWComPtr<IKWData> summary = Sub(original, ItemKey::Summary);
    EXPECT_EQ(u"edited", summary->GetString(ItemKey::strTitle).str());
    EXPECT_EQ(u"edited text", summary->GetString(ItemKey::strAbstract).str());
    EXPECT_EQ(u"kept subtitle", summary->GetString(ItemKey::strSubTitle).str());
    EXPECT_EQ(u"edited", original->GetString(ItemKey::strTitle).str());
    EXPECT_EQ(DWORD(ItemStatus_Uploading), ItemRecord::GetStatus(original));
  }
}

TEST_F(RichTextDraftsTest, DraftsThatCannotBeProcessedChangeNothing) {
  EXPECT_EQ(E_FAIL, Rich().ModifyHandData(nullptr));

  // Without the record to become there is nothing to do.
  CKWComPtr<IKWData> bare = Tree();
  bare->SetString(ItemKey::strHtml, u"<p>x</p>");
  EXPECT_EQ(S_OK, Rich().ModifyHandData(bare));
  EXPECT_FALSE(bare->GetBool(ItemKey::bIsZip, false));

  // A page that does not decode fails before any picture is moved.
  const std::string added = FileIn("added.png", "added");
  CKWComPtr<IKWData> drafts = Drafts(StoredFile("o1.png", "old1"), StoredFile("o2.png", "old2"),
                                     {CKWStringW::FromUtf8(added)}, {CKWStringW::FromUtf8(added)}, true);
  drafts->SetString(ItemKey::strHtml, u"not base64 at all");
  drafts->SetBool(ItemKey::bIsZip, true);
  EXPECT_EQ(E_FAIL, Rich().ModifyHandData(drafts));
  EXPECT_EQ("added", ReadFile(added));
  CKWComPtr<IKWData> original = Sub(drafts, ItemKey::originalUIAndTransData);
  EXPECT_FALSE(original->HasField(ItemKey::ModifeNewAddReuseFiles));
  EXPECT_EQ(2u, Arr(Sub(original, ItemKey::Content), ItemKey::PicInfos)->GetCount());
}

// A page can name any file of the machine: only the editor's own temporary pictures are moved
// into the store, a file elsewhere is copied and stays the user's.
TEST_F(RichTextDraftsTest, APictureFromOutsideTheTemporaryImageFolderIsCopiedNotMoved) {
  const CKWStringW old1 = StoredFile("c1.png", "old1");
  const CKWStringW own = CKWStringW::FromUtf8(FileIn("users-own.png", "own"));
  const CKWStringW temp = CKWStringW::FromUtf8(TempImageIn("editors.png", "temp"));
  for (bool withNewList : {false, true}) {
    SCOPED_TRACE(withNewList ? "listed as new" : "found in the page only");
    CKWComPtr<IKWData> drafts = Drafts(old1, StoredFile("c2.png", "old2"), {own, temp}, {own, temp}, withNewList);
    CKWComPtr<IKWData> original = Sub(drafts, ItemKey::originalUIAndTransData);
    ASSERT_EQ(S_OK, Rich().ModifyHandData(drafts));
    EXPECT_EQ((std::vector<std::string>{"own", "temp"}), Bytes(Arr(Sub(original, ItemKey::Content), ItemKey::PicInfos)));
    EXPECT_EQ("own", ReadFile(Plain(own)));
    EXPECT_FALSE(Exists(temp));
    WriteFile(Plain(temp), "temp");
  }
}

TEST_F(RichTextDraftsTest, RecordWithoutSummaryGetsOneOfTheEdit) {
  const CKWStringW old1 = StoredFile("s1.png", "old1");
  CKWComPtr<IKWData> drafts = Drafts(old1, StoredFile("s2.png", "old2"), {old1}, {}, false);
  CKWComPtr<IKWData> original = Sub(drafts, ItemKey::originalUIAndTransData);
  original->Remove(ItemKey::Summary);
  drafts->Remove(ItemKey::strText);

  ASSERT_EQ(S_OK, Rich().ModifyHandData(drafts));
  CKWComPtr<IKWData> summary = Sub(original, ItemKey::Summary);
  ASSERT_TRUE(summary);
  EXPECT_EQ(u"edited", summary->GetString(ItemKey::strTitle).str());
  EXPECT_EQ(u"", summary->GetString(ItemKey::strAbstract, u"none").str());
  EXPECT_EQ(1u, Arr(summary, ItemKey::PicInfos)->GetCount());
}

}  // namespace
