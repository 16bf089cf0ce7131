// The drag payload of collected items: its layout, the data object and drop source, and readers
// that hand out no ids for a foreign, short, truncated or odd-length block.
#include <gtest/gtest.h>

#include <cstring>

#include "client/shell/KWGlobalMemory.h"
#include "testing/client/KWClientFixture.h"
#include "tests/window/ListTestSupport.h"
#include "window/dragdrop/CollectDragPrepare.h"
#include "window/dragdrop/CollectDropDataObj.h"
#include "window/dragdrop/CollectDropSource.h"

namespace {

using CollectDragBufferTest = KWClientFixture;

// Keeps whole 32-bit words and drops a tail of one to three bytes, so 36 bytes give nine words.
// Copying with memcpy puts no alignment demand on the byte vector.
std::vector<DWORD> Words(const std::vector<unsigned char>& bytes) {
  std::vector<DWORD> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// The size counts bytes rather than words, so a block can end in the middle of a word: six words
// cut to 23 bytes leave a header one byte short of its 24.
std::vector<unsigned char> Bytes(const std::vector<DWORD>& words, size_t size) { return WordBytes(words, size); }

CKWComPtr<IKWDataObject> DataWith(const std::vector<unsigned char>& block) {
  return DataHolding(CollectDragFormat(), block);
}

TEST_F(CollectDragBufferTest, ThreeIdsMakeTheThirtySixByteBufferAndReadBack) {
  const std::vector<unsigned char> buffer = BuildCollectDragBuffer({7, 9, 12});
  ASSERT_EQ(buffer.size(), 36u);
  // The length sits in the third word and covers the whole block: 24 header bytes plus three ids
  // of 4 bytes make 36. The ids start at the seventh word.
  EXPECT_EQ(Words(buffer), (std::vector<DWORD>{103, 0, 36, 0, 0, 0, 7, 9, 12}));
  EXPECT_TRUE(BuildCollectDragBuffer({}).empty());

  CKWComPtr<IKWDropSource> source;
  CKWComPtr<IKWDataObject> data;
  ASSERT_TRUE(PrepareCollectDrag(&source, &data, static_cast<DWORD>(buffer.size()), buffer.data()));
  ASSERT_TRUE(source);
  EXPECT_EQ(GetDragItemsMagic(data), kCollectDragMagic);
  EXPECT_TRUE(IsCollectItemsDrag(data));
  CKWComPtr<IKWArray> ids;
  ASSERT_TRUE(GetDragItemIds(data, &ids));
  EXPECT_EQ(DWords(ids), (std::vector<DWORD>{7, 9, 12}));
  std::vector<unsigned char> stored;
  // Reading the raw block as well as the parsed ids shows that the data object holds the buffer
  // byte for byte, header included.
  ASSERT_TRUE(Shell::Ole::GetBytes(data, CollectDragFormat(), &stored));
  EXPECT_EQ(stored, buffer);
}

TEST_F(CollectDragBufferTest, AnEmptyBufferOrNoDataObjectPreparesNothing) {
  CKWComPtr<IKWDataObject> data;
  // The call fails, yet it still hands out a data object. That object holds no block, so its magic
  // reads as 0 and asking it for ids fails.
  EXPECT_FALSE(PrepareCollectDrag(nullptr, &data, 0, nullptr));
  ASSERT_TRUE(data);
  EXPECT_EQ(GetDragItemsMagic(data), 0u);
  CKWComPtr<IKWArray> ids;
  EXPECT_FALSE(GetDragItemIds(data, &ids));
  const unsigned char byte = 1;
  EXPECT_FALSE(PrepareCollectDrag(nullptr, nullptr, 1, &byte));
  EXPECT_EQ(GetDragItemsMagic(nullptr), 0u);
  // A missing data object fails in the same way as one without a block. A block that is there but
  // malformed is different: the call then succeeds and leaves the array null.
  EXPECT_FALSE(GetDragItemIds(nullptr, &ids));
}

TEST_F(CollectDragBufferTest, HostilePayloadsGiveNoIds) {
  struct Case {
    const char* name;
    // With a 24-byte header, a length of 24 leaves no ids, 26 leaves two bytes that make no whole
    // id, and 36 runs past a 32-byte block. The lengths near or above 2^31 check that the bounds
    // hold for values that would turn negative or wrap in a careless sum.
    std::vector<unsigned char> block;
    // The magic needs just the first four bytes, so it is reported even when the rest of the block
    // is malformed. A shorter block gives 0.
    DWORD magic;
  } cases[] = {
      {"empty block", {}, 0},
      {"one byte", {103}, 0},
      {"three bytes", {103, 0, 0}, 0},
      {"the magic alone", Bytes({103}, 4), 103},
      {"header cut short", Bytes({103, 0, 36, 0, 0, 0}, 23), 103},
      {"length below the header", Bytes({103, 0, 8, 0, 0, 0, 7}, 28), 103},
      {"length of the header alone", Bytes({103, 0, 24, 0, 0, 0, 7}, 28), 103},
      {"odd length", Bytes({103, 0, 26, 0, 0, 0, 7}, 28), 103},
      {"length beyond the block", Bytes({103, 0, 36, 0, 0, 0, 7, 9}, 32), 103},
      {"length near the top of u32", Bytes({103, 0, 0xFFFFFFFCu, 0, 0, 0, 7}, 28), 103},
      {"length that wraps past the header", Bytes({103, 0, 0x00000018u + 0x80000000u, 0, 0, 0, 7}, 28), 103},
      {"foreign first word", Bytes({104, 0, 28, 0, 0, 0, 7}, 28), 104},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the checks below are shared by all the cases.
    SCOPED_TRACE(c.name);
    CKWComPtr<IKWDataObject> data = DataWith(c.block);
    EXPECT_EQ(GetDragItemsMagic(data), c.magic);
    EXPECT_FALSE(IsCollectItemsDrag(data));
    CKWComPtr<IKWArray> ids;
    // Success with a null array means that a block was found but no ids could be taken from it, so
    // a caller has to test the array as well as the result.
    EXPECT_TRUE(GetDragItemIds(data, &ids));
    EXPECT_FALSE(ids);
    EXPECT_FALSE(ParseCollectDragBuffer(c.block.data(), c.block.size()).wellFormed);
  }
}

TEST_F(CollectDragBufferTest, AShorterLengthThanTheBlockReadsOnlyTheIdsItNames) {
  CKWComPtr<IKWArray> ids;
  // The length of 28 leaves 4 bytes after the header, which is one id. The 9 lies inside the
  // 32-byte block but past that length, so it is not read.
  ASSERT_TRUE(GetDragItemIds(DataWith(Bytes({103, 0, 28, 0, 0, 0, 7, 9}, 32)), &ids));
  EXPECT_EQ(DWords(ids), (std::vector<DWORD>{7}));
}

TEST_F(CollectDragBufferTest, TheDropSourceCancelsOnEscapeAndDropsOnRelease) {
  CKWComPtr<IKWDropSource> source;
  ASSERT_EQ(CCollectDropSource::CreateInstance(&source), S_OK);
  // Escape wins even though the button is still held. Without it, a held button continues the drag
  // and a released one drops.
  EXPECT_EQ(source->QueryContinueDrag(TRUE, kMK_LBUTTON), kDRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, kMK_LBUTTON), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), kDRAGDROP_S_DROP);
  EXPECT_EQ(source->GiveFeedback(kDROPEFFECT_MOVE), kDRAGDROP_S_USEDEFAULTCURSORS);
}

TEST_F(CollectDragBufferTest, TheDataObjectKeepsOneEntryPerFormatAndChecksMediumKinds) {
  CKWComPtr<IKWDataObject> data;
  ASSERT_EQ(CCollectDropDataObj::CreateInstance(&data), S_OK);
  // Counted after the data object exists, so the difference below comes from the stored blocks
  // alone.
  const size_t live = Shell::Global::LiveCount();
  ASSERT_EQ(Shell::Ole::SetBytes(data, CollectDragFormat(), "ab", 2), S_OK);
  ASSERT_EQ(Shell::Ole::SetBytes(data, CollectDragFormat(), "xyz", 3), S_OK);
  // The first block was released when the second replaced it.
  EXPECT_EQ(Shell::Global::LiveCount(), live + 1);
  EXPECT_EQ(FormatsOf(data).size(), 1u);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(Shell::Ole::GetBytes(data, CollectDragFormat(), &bytes));
  EXPECT_EQ(bytes, (std::vector<unsigned char>{'x', 'y', 'z'}));
  KWFormatEtc stream = CollectDragFormatEtc();
  // The format stays the same and just the medium kind changes. GetData refuses that kind, while
  // QueryGetData looks at the format and still answers S_OK.
  stream.tymed = kTYMED_ISTREAM;
  KWStgMedium medium;
  EXPECT_EQ(data->GetData(&stream, &medium), kDV_E_TYMED);
  EXPECT_EQ(data->QueryGetData(&stream), S_OK);
  KWFormatEtc other = CollectDragFormatEtc();
  other.cfFormat = kCF_TEXT;
  EXPECT_EQ(data->QueryGetData(&other), kDV_E_FORMATETC);
  EXPECT_EQ(data->DAdvise(&other, 0, nullptr, nullptr), E_NOTIMPL);
}

}  // namespace
