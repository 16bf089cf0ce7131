// The personal store's note pages (which items get one, what it holds, when it is written again)
// and the files it deletes at teardown: those of its own folders, never one elsewhere.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/basalt/KWFileSystem.h"
#include "core/ui/EditorPage.h"
#include "core/text/GZipText.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;
namespace fs = std::filesystem;

// The defaults make a note that qualifies for a page in all but its HTML, so a case names just the
// fields that differ. The cases use designated initializers, which must follow the order of
// declaration here: moving a field breaks those that set it together with another.
struct NoteShape {
  DWORD itemType = ItemType_RichText;
  DWORD bid = 1;
  DWORD category = ItemRecord::kCategoryZippedNote;
  const char16_t* contentHtml = nullptr;  // null: no strHtml in Content
  bool contentIsHtml = true;
  bool contentZipped = false;
  const char16_t* draftHtml = nullptr;  // null: no Drafts
  bool draftZipped = false;
};

// Reads in binary so that pages compare byte for byte. A file that cannot be opened gives an empty
// string, so a missing page shows up as a failed comparison and not as an exception.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the HTML through the page builder instead of keeping a literal copy of the template. A
// change to the template therefore moves the expectation along, and the tests pin which HTML was
// put into the page.
std::string ExpectedPage(const char16_t* html) {
  CKWComPtr<IKWBuffer> page;
  BuildEditorHtmlPage(html, FALSE, &page);
  return std::string(reinterpret_cast<const char*>(page->GetData()), page->GetSize());
}

// ZipHtmlText packs the string in place, hence the copy.
CKWStringW Zipped(const char16_t* html) {
  CKWStringW text(html);
  ZipHtmlText(text);
  return text;
}

// The folders come first because an ofstream does not create them and would fail without a sign.
// The content is irrelevant, as callers only check whether the file exists.
void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

class StorePagesTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Aliases live as long as the process: this test's store mounts its own folders.
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
    root_ = StoreRoot(client().DataFolder());
  }
  void TearDown() override {
    // The aliases are dropped only after the fixture has torn down, so that paths still resolve
    // while it does.
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // Adds a note of the given shape to the store and returns its local id, read from the record
  // after the add. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  DWORD AddNote(const NoteShape& shape) {
    CKWComPtr<IKWData> record = NewRecord(shape.itemType);
    record->SetDWord(ItemKey::dwBid, shape.bid);
    record->SetDWord(ItemKey::dwCategory, shape.category);
    CKWComPtr<IKWData> content;
    record->GetOrCreateData(ItemKey::Content, &content);
    content->SetBool(ItemKey::bIsHtml, shape.contentIsHtml);
    // Null and empty differ: null leaves strHtml and bIsZip unset, while u"" stores an empty
    // string, which the "empty html" case relies on.
    if (shape.contentHtml) {
      content->SetString(ItemKey::strHtml,
                         shape.contentZipped ? Zipped(shape.contentHtml) : CKWStringW(shape.contentHtml));
      content->SetBool(ItemKey::bIsZip, shape.contentZipped);
    }
    // Drafts must not be touched without a draft, since GetOrCreateData would create it and the
    // note would no longer be one without Drafts.
    if (shape.draftHtml) {
      CKWComPtr<IKWData> drafts;
      record->GetOrCreateData(ItemKey::Drafts, &drafts);
      drafts->SetString(ItemKey::strHtml,
                        shape.draftZipped ? Zipped(shape.draftHtml) : CKWStringW(shape.draftHtml));
      drafts->SetBool(ItemKey::bIsZip, shape.draftZipped);
    }
    EXPECT_EQ(S_OK, store_->AddItemToDc(shape.itemType, record, TRUE));
    return record->GetDWord(ItemKey::dwId);
  }
  // The cached record's Content (changed in place, as the editors do).
  CKWComPtr<IKWData> ContentOf(DWORD lid) {
    CKWComPtr<IKWData> item, content;
    EXPECT_EQ(S_OK, store_->GetItemData(lid, &item));
    item->GetOrCreateData(ItemKey::Content, &content);
    return content;
  }
  // The store hands out alias paths such as "TrovaryHtmlPath:....html"; the standard library needs
  // the plain file path behind them.
  std::string Plain(const CKWStringW& path) { return FS::ConvertToPureFile(path).ToUtf8(); }
  // The error_code overloads turn a missing or unreadable Html folder into a count of 0 instead of
  // an exception.
  size_t PagesOnDisk() {
    std::error_code ec;
    size_t n = 0;
    for (fs::directory_iterator it(root_ + "/Html", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
  }
  // Counts over all log lines still held, so a test that wants the lines of one step has to clear
  // the log before it.
  size_t SkipLines() {
    size_t n = 0;
    for (const KWLogLine& line : client().LogLines())
      if (line.text.find("DeleteQueuedFiles!skip") != std::string::npos) ++n;
    return n;
  }

  CKWCollectDataCenter* store_ = nullptr;
  std::string root_;
};

TEST_F(StorePagesTest, NotePageHoldsTheNoteHtmlUnpackedInTheTemplate) {
  // The shown column is the HTML expected in the page after unpacking and after the choice between
  // draft and content. The third case has contentIsHtml false and still gets a page: a draft's
  // HTML does not depend on the content's flag.
  const struct {
    const char* what;
    NoteShape shape;
    const char16_t* shown;
  } kCases[] = {
      {"content html", {.contentHtml = u"<p>plain note</p>"}, u"<p>plain note</p>"},
      {"zipped content html",
       {.contentHtml = u"<b>zipped 笔记</b>", .contentZipped = true},
       u"<b>zipped 笔记</b>"},
      {"draft of a note without content html",
       {.contentIsHtml = false, .draftHtml = u"<i>draft</i>"},
       u"<i>draft</i>"},
      {"draft wins over content", {.contentHtml = u"<p>old</p>", .draftHtml = u"<p>new</p>"}, u"<p>new</p>"},
      {"zipped draft", {.draftHtml = u"<u>zipped draft</u>", .draftZipped = true}, u"<u>zipped draft</u>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const DWORD lid = AddNote(c.shape);
    CKWStringW path;
    ASSERT_EQ(S_OK, store_->GetItemHtmlFile(lid, path));
    EXPECT_TRUE(path.StartsWith(u"TrovaryHtmlPath:")) << path.ToUtf8();
    EXPECT_TRUE(path.EndsWith(u".html")) << path.ToUtf8();
    // Comparing the parent folder shows that the page lies directly in Html and not in a folder
    // below it.
    EXPECT_EQ(fs::path(root_ + "/Html"), fs::path(Plain(path)).parent_path());
    const std::string page = ReadFile(Plain(path));
    EXPECT_EQ(ExpectedPage(c.shown), page);
    EXPECT_NE(std::string::npos, page.find("contentEditable='false'"));
    if (c.shape.contentZipped) {
      EXPECT_EQ(std::string::npos, page.find(Zipped(c.shape.contentHtml).ToUtf8()));
    }
  }
}

TEST_F(StorePagesTest, ItemsWithoutNoteHtmlGetNoPageAndAreAskedAgainLater) {
  // Each case spoils one condition of an otherwise valid note, so a failure points at the check
  // that broke.
  const struct {
    const char* what;
    NoteShape shape;
  } kCases[] = {
      {"picture item", {.itemType = ItemType_Pic, .contentHtml = u"<p>x</p>"}},
      {"note of another category", {.category = ItemRecord::kCategoryNote, .contentHtml = u"<p>x</p>"}},
      {"note of another business", {.bid = ItemRecord::kBidPlaza, .contentHtml = u"<p>x</p>"}},
      {"content not marked as html", {.contentHtml = u"<p>x</p>", .contentIsHtml = false}},
      {"empty html", {.contentHtml = u""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const DWORD lid = AddNote(c.shape);
    // A non-empty start value shows that a failed call clears the path and does not just leave it
    // alone.
    CKWStringW path = u"stale";
    EXPECT_EQ(E_FAIL, store_->GetItemHtmlFile(lid, path));
    EXPECT_TRUE(path.IsEmpty());
  }
  CKWStringW path = u"stale";
  EXPECT_EQ(E_FAIL, store_->GetItemHtmlFile(9999, path));
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(0u, PagesOnDisk());

  // Nothing was remembered: once the note has HTML, its page is written.
  const DWORD lid = AddNote({.contentHtml = u"<p>x</p>", .contentIsHtml = false});
  // This failing call has to come before the flag changes, otherwise there would be no earlier
  // refusal that the store could have remembered.
  EXPECT_EQ(E_FAIL, store_->GetItemHtmlFile(lid, path));
  ContentOf(lid)->SetBool(ItemKey::bIsHtml, true);
  ASSERT_EQ(S_OK, store_->GetItemHtmlFile(lid, path));
  EXPECT_EQ(ExpectedPage(u"<p>x</p>"), ReadFile(Plain(path)));
}

TEST_F(StorePagesTest, PageIsWrittenOnceAndRewrittenInPlaceOnRefresh) {
  const DWORD lid = AddNote({.contentHtml = u"<p>first</p>"});
  CKWStringW first;
  ASSERT_EQ(S_OK, store_->GetItemHtmlFile(lid, first));
  // With the file removed behind the store's back, a second write would be visible: the page would
  // exist again after the next call.
  ASSERT_TRUE(fs::remove(Plain(first)));

  // The remembered path comes back without a write.
  CKWStringW again;
  ASSERT_EQ(S_OK, store_->GetItemHtmlFile(lid, again));
  EXPECT_EQ(first, again);
  EXPECT_FALSE(fs::exists(Plain(again)));

  // The text and its bIsZip flag must change together, because the flag decides whether the text
  // is unpacked. Both calls to ContentOf reach the same cached record, so the two changes add up.
  ContentOf(lid)->SetString(ItemKey::strHtml, Zipped(u"<p>second</p>"));
  ContentOf(lid)->SetBool(ItemKey::bIsZip, true);
  // The page was removed above, so the refresh has to create it again, under the remembered path
  // and not under a new name.
  EXPECT_EQ(S_OK, store_->RefreshItemHtmlFile(lid, 0));
  EXPECT_EQ(ExpectedPage(u"<p>second</p>"), ReadFile(Plain(first)));
  ASSERT_EQ(S_OK, store_->GetItemHtmlFile(lid, again));
  EXPECT_EQ(first, again);
  EXPECT_EQ(1u, PagesOnDisk());

  // A note whose HTML is gone refreshes to an empty page at the same place.
  ContentOf(lid)->SetBool(ItemKey::bIsHtml, false);
  // Unlike the first request for a page, which fails for a note without HTML, a refresh of a note
  // that already has one succeeds.
  EXPECT_EQ(S_OK, store_->RefreshItemHtmlFile(lid, 0));
  EXPECT_EQ(ExpectedPage(u""), ReadFile(Plain(first)));

  // A refresh of a note without a page writes and remembers one.
  const DWORD other = AddNote({.contentHtml = u"<p>other</p>"});
  EXPECT_EQ(S_OK, store_->RefreshItemHtmlFile(other, 0));
  EXPECT_EQ(2u, PagesOnDisk());
  CKWStringW otherPath;
  ASSERT_EQ(S_OK, store_->GetItemHtmlFile(other, otherPath));
  EXPECT_EQ(ExpectedPage(u"<p>other</p>"), ReadFile(Plain(otherPath)));
  // Still two pages: the path came from the refresh, and asking for it wrote no third file.
  EXPECT_EQ(2u, PagesOnDisk());
}

TEST_F(StorePagesTest, PageThatCannotBeCreatedIsNotRemembered) {
  const DWORD lid = AddNote({.contentHtml = u"<p>note</p>"});
  fs::remove_all(root_ + "/Html");
  Touch(root_ + "/Html");  // a file where the folder should be

  CKWStringW path = u"stale";
  EXPECT_EQ(E_FAIL, store_->GetItemHtmlFile(lid, path));
  EXPECT_TRUE(path.IsEmpty());

  // With the folder back, the same note must get its page. A failed path kept from the first call
  // would be returned without a write, and the comparison below would fail.
  fs::remove(root_ + "/Html");
  fs::create_directory(root_ + "/Html");
  ASSERT_EQ(S_OK, store_->GetItemHtmlFile(lid, path));
  EXPECT_EQ(ExpectedPage(u"<p>note</p>"), ReadFile(Plain(path)));
}

TEST_F(StorePagesTest, TeardownDeletesQueuedFilesOfTheStoreFoldersOnly) {
  // Another temp folder, outside the data folder of this test.
  const char* base = getenv("TMPDIR");
  // mkdtemp replaces the X characters in the buffer itself, so pattern holds the real folder name
  // afterwards. An empty TMPDIR counts as unset and falls back to /tmp.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/trovary-outside.XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern.data()));
  const fs::path elsewhere = pattern;

  const fs::path root = root_;
  // Each pair names one file twice: where it lies, and how it is queued. The queued forms vary
  // between alias, plain path, OSRoot: path and backslashes, and all of them must lead to the
  // file.
  const struct {
    fs::path file;
    CKWStringW queued;
  } kInside[] = {
      {root / "Image/a.png", u"TrovaryImagePath:a.png"},
      {root / "Audio/b.amr", CKWStringW::FromUtf8(root_ + "/Audio/b.amr")},
      {root / "Temp/c.tmp", FS::CombineQNC(u"OSRoot:", CKWStringW::FromUtf8(root_ + "/Temp/c.tmp"))},
      {root / "Temp/Image/d.png", u"TrovaryTempImagePath:d.png"},
      {root / "Image/sub/e.png", CKWStringW::FromUtf8(root_ + "\\Image\\sub\\e.png")},
  };
  // A file reached through this link has a path below Image but really lies in the other folder.
  // Creating the link needs Image to exist, so the store must have made it by now.
  fs::create_directory_symlink(elsewhere, root / "Image/linked");
  // Here the queued text often looks as if it were inside. For "/Image/../../escape.txt" the first
  // ".." leads from Image to the root and the second to the root's parent, where the file is
  // created.
  const struct {
    fs::path file;
    CKWStringW queued;
  } kOutside[] = {
      {elsewhere / "victim.txt", CKWStringW::FromUtf8((elsewhere / "victim.txt").string())},
      {fs::path(client().DataFolder()) / "next-to-store.txt",
       CKWStringW::FromUtf8(client().DataFolder() + "/next-to-store.txt")},
      {root.parent_path() / "escape.txt", CKWStringW::FromUtf8(root_ + "/Image/../../escape.txt")},
      {root.parent_path() / "escape2.txt", CKWStringW::FromUtf8(root_ + "/Image/../../escape2.txt")},
      {root / "ty3.db", u"Trovary:ty3.db"},
      {elsewhere / "through-link.txt", CKWStringW::FromUtf8(root_ + "/Image/linked/through-link.txt")},
  };
  for (const auto& f : kInside) Touch(f.file);
  // ty3.db belongs to the store itself and must not be touched, since Touch would overwrite it
  // with "x".
  for (const auto& f : kOutside)
    if (f.file.filename() != "ty3.db") Touch(f.file);

  for (const auto& f : kInside) store_->AddFileToDelete(f.queued);
  // The file is already gone when the second entry comes up; that must count neither as a skipped
  // path nor as a failed delete.
  store_->AddFileToDelete(kInside[0].queued);  // queued twice
  for (const auto& f : kOutside) store_->AddFileToDelete(f.queued);
  // Resolves to the same escape.txt as the plain path above, so the loop over kOutside also checks
  // that this form deletes nothing.
  store_->AddFileToDelete(u"TrovaryImagePath:../../escape.txt");
  store_->AddFileToDelete(u"NoSuchAlias:x.png");
  store_->AddFileToDelete(u"relative/x.png");

  // A deleted item's related files join the queue.
  Touch(root / "Image/related.png");
  CKWComPtr<IKWData> record = NewRecord(ItemType_Pic);
  CKWComPtr<IKWArray> related;
  record->GetOrCreateArray(ItemKey::RelatedFiles, &related);
  related->AddString(CKWStringW::FromUtf8(root_ + "/Image/related.png"));
  related->AddString(CKWStringW::FromUtf8((elsewhere / "related-outside.txt").string()));
  Touch(elsewhere / "related-outside.txt");
  ASSERT_EQ(S_OK, store_->AddItemToDc(ItemType_Pic, record, TRUE));
  // Deleting the item only queues its files: related.png must still exist just before the restart.
  ASSERT_EQ(S_OK, store_->DeleteItem(record->GetDWord(ItemKey::dwId), TRUE, FALSE));
  record = nullptr;
  related = nullptr;

  const DWORD note = AddNote({.contentHtml = u"<p>page</p>"});
  CKWStringW page;
  ASSERT_EQ(S_OK, store_->GetItemHtmlFile(note, page));
  // Checked before the restart, so that the later checks for absence cannot pass because the files
  // were never there.
  ASSERT_TRUE(fs::exists(Plain(page)));
  ASSERT_TRUE(fs::exists(root / "Image/related.png"));

  // Limits the skip count to the teardown: six outside entries plus four others make ten lines.
  client().ClearLog();
  // The teardown under test happens here. store_ is not fetched again, so it must not be used
  // below this line.
  RestartStore(client());

  for (const auto& f : kInside) EXPECT_FALSE(fs::exists(f.file)) << f.file;
  EXPECT_FALSE(fs::exists(root / "Image/related.png"));
  EXPECT_FALSE(fs::exists(root / "Html"));
  for (const auto& f : kOutside) EXPECT_TRUE(fs::exists(f.file)) << f.file;
  EXPECT_TRUE(fs::exists(elsewhere / "related-outside.txt"));
  // exists() follows links, so this covers both the link and the folder it points to.
  EXPECT_TRUE(fs::exists(root / "Image/linked"));
  // One line per path left alone: the outside ones, the escaping alias, the unknown alias, the
  // relative path and the related file outside.
  EXPECT_EQ(std::size(kOutside) + 4, SkipLines());
  EXPECT_FALSE(client().HasLogLine("DeleteQueuedFiles!delete failed"));

  std::error_code ec;
  fs::remove_all(elsewhere, ec);
}

}  // namespace
