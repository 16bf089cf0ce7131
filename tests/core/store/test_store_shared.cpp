// The pieces both stores share: the table test, the zipped note HTML of a row, the BLOB holder,
// the page-result record, the folder removal task.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text/GZipText.h"
#include "core/records/ItemRecord.h"
#include "core/store/StoreShared.h"
#include "testing/client/KWClientFixture.h"

namespace {

using StoreSharedTest = KWClientFixture;

// False on its own does not say why. With SQLITE_OK in error the query ran and found no such
// table; with another code the table could not be looked up. The test goes through a database that
// is not open, a good file, and a file that is no database.
TEST_F(StoreSharedTest, TableExistsTellsAFailedReadFromAMissingTable) {
  CppSQLite3DB db;
  int error = SQLITE_OK;
  EXPECT_FALSE(TableExists(db, "T", &error));
  EXPECT_NE(SQLITE_OK, error);

  const std::string path = client().PathIn("t.db");
  ASSERT_EQ(SQLITE_OK, db.open(path.c_str()));
  db.execDML("CREATE TABLE T (x INTEGER);");
  EXPECT_TRUE(TableExists(db, "T", &error));
  EXPECT_EQ(SQLITE_OK, error);
  EXPECT_FALSE(TableExists(db, "U", &error));
  EXPECT_EQ(SQLITE_OK, error);
  // The name has to be compared as a whole. Pasted into the SQL text, its quote would end the
  // string and the OR part would match table T.
  EXPECT_FALSE(TableExists(db, "T' OR '1'='1", &error));
  db.close();

  // Done while the database is closed. Opening the overwritten file still succeeds, because SQLite
  // reads the header only at the first access, so the error comes out of the query.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4096, 'g');
  ASSERT_EQ(SQLITE_OK, db.open(path.c_str()));
  EXPECT_FALSE(TableExists(db, "T", &error));
  EXPECT_EQ(SQLITE_NOTADB, error);
}

// Type 5 together with bid 1 decides whether anything is zipped. After that each part is judged
// alone: the content must be marked as HTML, the draft need not be, and a part whose bIsZip is set
// is left as it is. That is why "content not html" still expects a zipped draft.
TEST(StoreSharedZipTest, OnlyNoteHtmlThatIsNotZippedYetIsZipped) {
  const struct {
    const char* name;
    DWORD type, bid;
    bool contentIsHtml, contentZipped, draftZipped;
    bool expectContent, expectDraft;
  } kCases[] = {
      {"note", 5, 1, true, false, false, true, true},
      {"content not html", 5, 1, false, false, false, false, true},
      {"already zipped", 5, 1, true, true, true, false, false},
      {"other bid", 5, 2, true, false, false, false, false},
      {"other type", 1, 1, true, false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWData> item, content, drafts;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwItemType, c.type);
    item->SetDWord(ItemKey::dwBid, c.bid);
    item->GetOrCreateData(ItemKey::Content, &content);
    content->SetBool(ItemKey::bIsHtml, c.contentIsHtml);
    content->SetBool(ItemKey::bIsZip, c.contentZipped);
    content->SetString(ItemKey::strHtml, u"<b>c</b>");
    item->GetOrCreateData(ItemKey::Drafts, &drafts);
    drafts->SetBool(ItemKey::bIsZip, c.draftZipped);
    drafts->SetString(ItemKey::strHtml, u"<b>d</b>");

    EXPECT_EQ(S_OK, ZipRichTextHtml(item));
    const struct {
      IKWData* part;
      bool zipped;
      const char16_t* html;
    } kParts[] = {{content, c.expectContent, u"<b>c</b>"}, {drafts, c.expectDraft, u"<b>d</b>"}};
    for (const auto& p : kParts) {
      // A copy, so the unzip below does not alter the item.
      CKWStringW text = p.part->GetString(ItemKey::strHtml);
      // A part that was to be left alone must hold exactly the string it was given.
      if (!p.zipped) {
        EXPECT_EQ(CKWStringW(p.html), text);
        continue;
      }
      EXPECT_TRUE(p.part->GetBool(ItemKey::bIsZip));
      UnzipHtmlText(text);
      EXPECT_EQ(CKWStringW(p.html), text);
    }
  }
  // Empty HTML stays empty and unzipped.
  CKWComPtr<IKWData> item, drafts;
  // Type and bid are those of a note that would be zipped, so the empty string is the only reason
  // left for not doing it.
  Util::Data::CreateKWData(&item);
  item->SetDWord(ItemKey::dwItemType, 5);
  item->SetDWord(ItemKey::dwBid, 1);
  item->GetOrCreateData(ItemKey::Drafts, &drafts);
  drafts->SetString(ItemKey::strHtml, u"");
  ZipRichTextHtml(item);
  EXPECT_FALSE(drafts->HasField(ItemKey::bIsZip));
  // No item is not an error.
  EXPECT_EQ(S_OK, ZipRichTextHtml(nullptr));
}

// The first call gets an empty holder and has to create the buffer. The second keeps that same
// object and shrinks it from three bytes to one, leaving no old bytes behind.
TEST(StoreSharedBufferTest, SetBufferBytesFillsTheHolderAndReusesItsBuffer) {
  CKWComPtr<IKWBuffer> holder;
  const BYTE first[] = {1, 2, 3};
  ASSERT_EQ(S_OK, SetBufferBytes(holder, first, 3));
  ASSERT_TRUE(holder);
  // Only remembered for comparison, without a reference of its own.
  IKWBuffer* const buffer = holder.get();
  const BYTE second[] = {9};
  ASSERT_EQ(S_OK, SetBufferBytes(holder, second, 1));
  EXPECT_EQ(buffer, holder.get());
  ASSERT_EQ(1u, holder->GetSize());
  EXPECT_EQ(9, holder->GetData()[0]);
}

TEST(StoreSharedPageTest, PageQueryResultCopiesShareTheLidArray) {
  const DWORD folder = 3, bit = 0x40;
  const CKWStringW keyword = u"kw";
  const UINT64 time = 500;
  const PageQuery query(&folder, &bit, &keyword, &time);
  CKWComPtr<IKWArray> lids;
  Util::Data::CreateKWArray(&lids);
  lids->AddDWord(7);
  PageQueryResult result(query, lids);
  {
    // The copy takes the folder, bit, keyword and time as values, but points to the same array and
    // holds its own reference until the block ends.
    PageQueryResult copy = result;
    EXPECT_EQ(lids.get(), copy.arrLids.get());
    EXPECT_EQ(3u, copy.dwFolderId);
    EXPECT_EQ(0x40u, copy.dwBit);
    EXPECT_EQ(keyword, copy.strKeyword);
    EXPECT_EQ(500u, copy.u64PagingTime);
  }
  // AddRef followed by Release is a way to read the count: 2 becomes 3 and goes back to 2. A
  // reference kept by the copy would make it 3.
  lids->AddRef();
  EXPECT_EQ(2u, lids->Release());  // ours and the result's: the copy gave its reference back
}

// The folder holds a subfolder with a file in it, since a directory that is not empty cannot be
// removed without first removing its contents. The task is called directly, so its result can be
// checked as soon as it returns.
TEST_F(StoreSharedTest, DeleteDirectoryTaskRemovesTheFolderAndWhatItHolds) {
  const std::string folder = client().PathIn("old/ForDel");
  std::filesystem::create_directories(folder + "/Image");
  std::ofstream(folder + "/Image/a.png") << "a";
  DeleteDirectoryTask(CKWStringW::FromUtf8(folder));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
