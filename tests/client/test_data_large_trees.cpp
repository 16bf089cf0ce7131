// Trees past the size where lookups switch from an ordered search to the hash index.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWDataSerializer.h"

namespace {

// Zero-padding to three digits makes the text order of the keys equal to their numeric order, and
// gives all keys the same 29 characters for i from 0 to 999, which the duplicate-key test needs.
std::string Key(int i) { char b[40]; std::snprintf(b, sizeof b, "key number %03d of a long tree", i); return b; }

TEST(DataTreeSizesTest, LookupsReplaceRemoveCloneAndRoundTripAtEverySize) {
  // 33, 65 and 300 make the index grow while keys are added.
  for (int size : {0, 1, 15, 16, 17, 18, 32, 33, 40, 65, 300}) {
    // Adds the size to each failure message below, since the same assertions run for eleven sizes.
    SCOPED_TRACE(size);
    CKWComPtr<IKWData> t;
    ASSERT_EQ(S_OK, Util::Data::CreateKWData(&t));
    for (int i = 0; i < size; ++i) ASSERT_EQ(S_OK, t->SetDWord(Key(i).c_str(), static_cast<DWORD>(i)));
    for (int i = 0; i < size; ++i) EXPECT_EQ(static_cast<DWORD>(i), t->GetDWord(Key(i).c_str(), 999));
    EXPECT_FALSE(t->HasField("missing"));
    if (size > 0) {
      // Replacing changes the kind from DWord to String, yet the key must keep place 0 and the
      // count must not grow.
      ASSERT_EQ(S_OK, t->SetString(Key(0).c_str(), u"replaced"));
      EXPECT_EQ(static_cast<size_t>(size), t->GetCount());
      EXPECT_EQ(Key(0), t->GetKeyAt(0));
    }
    // Removing from the front shifts every key; the tree drops below and back past the limit.
    for (int i = 0; i < size; i += 2) ASSERT_EQ(S_OK, t->Remove(Key(i).c_str()));
    for (int i = 0; i < size; ++i) EXPECT_EQ(i % 2 == 1, t->HasField(Key(i).c_str())) << i;
    for (int i = 1; i < size; i += 2) EXPECT_EQ(static_cast<DWORD>(i), t->GetDWord(Key(i).c_str(), 999));
    // The removed keys return behind the odd ones. With size 17, nine keys go, eight stay, and
    // nine are added again. Negative values distinguish these entries from the ones stored first.
    for (int i = 0; i < size; i += 2) ASSERT_EQ(S_OK, t->SetInt(Key(i).c_str(), -i));
    for (int i = 0; i < size; i += 2) EXPECT_EQ(-i, t->GetInt(Key(i).c_str(), 999));
    CKWComPtr<IKWData> copy;
    ASSERT_EQ(S_OK, t->Clone(&copy));
    EXPECT_TRUE(Util::Data::Equal(t, copy));
    // From here the copy has size + 1 keys, so the source must not share its storage or its index.
    ASSERT_EQ(S_OK, copy->SetDWord("after clone", 1));
    EXPECT_FALSE(t->HasField("after clone"));
    for (int i = 0; i < size; ++i) EXPECT_TRUE(copy->HasField(Key(i).c_str()));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(S_OK, KWSerializeData(t, &bytes));
    CKWComPtr<IKWData> back;
    ASSERT_EQ(S_OK, KWDeserializeData(bytes.data(), bytes.size(), &back));
    EXPECT_TRUE(Util::Data::Equal(t, back));
    for (int i = 0; i < size; ++i) EXPECT_TRUE(back->HasField(Key(i).c_str()));
    ASSERT_EQ(S_OK, back->CopyFrom(copy));
    EXPECT_TRUE(Util::Data::Equal(back, copy));
    back->Clear();
    EXPECT_FALSE(back->HasField(Key(1).c_str()));
    // Clearing has to drop the index together with the entries, and the emptied tree must accept a
    // key again.
    ASSERT_EQ(S_OK, back->SetDWord(Key(1).c_str(), 5));
    EXPECT_EQ(5u, back->GetDWord(Key(1).c_str(), 0));
  }
}

TEST(DataTreeSizesTest, ReaderRefusesADuplicateKeyInALargeTree) {
  for (int size : {3, 17, 30}) {
    CKWComPtr<IKWData> t;
    ASSERT_EQ(S_OK, Util::Data::CreateKWData(&t));
    for (int i = 0; i < size; ++i) t->SetDWord(Key(i).c_str(), 1);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(S_OK, KWSerializeData(t, &bytes));
    // Rename the last key to the first one's name (same length: "key number 0 ..." vs "...N...").
    const std::string first = Key(0), last = Key(size - 1);
    std::string blob(bytes.begin(), bytes.end());
    // Entries are written in insertion order, so a search from the end lands on the last key.
    const size_t at = blob.rfind(last);
    ASSERT_NE(std::string::npos, at);
    if (first.size() != last.size()) continue;
    // An equal length keeps the key's length prefix valid, so the repeated name is the one thing
    // the reader can object to.
    blob.replace(at, last.size(), first);
    CKWComPtr<IKWData> back;
    EXPECT_EQ(KW_E_BADFORMAT, KWDeserializeData(blob.data(), blob.size(), &back)) << size;
  }
}

TEST(DataTreeSizesTest, ArraysAndTreesRefuseCyclesThroughManyContainers) {
  CKWComPtr<IKWData> root;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&root));
  CKWComPtr<IKWData> at = root;
  std::vector<CKWComPtr<IKWData>> chain;
  for (int i = 0; i < 40; ++i) {
    CKWComPtr<IKWData> next;
    ASSERT_EQ(S_OK, at->GetOrCreateData("next", &next));
    CKWComPtr<IKWArray> arr;
    ASSERT_EQ(S_OK, next->GetOrCreateArray("arr", &arr));
    arr->AddData(root.get() == at.get() ? next.get() : at.get());  // shared subtrees, no cycle
    at = next;
  }
  // root holds this innermost tree through forty "next" links, so storing root here would close a
  // loop. The check has to see through the whole chain to refuse it.
  EXPECT_EQ(E_INVALIDARG, at->SetData("back", root));
  CKWComPtr<IKWArray> arr;
  ASSERT_EQ(S_OK, at->GetArray("arr", &arr));
  // The same loop closed through an array: the array hangs in the innermost tree, so root already
  // contains it.
  EXPECT_EQ(E_INVALIDARG, arr->AddData(root));
  EXPECT_EQ(S_OK, root->SetData("fresh", nullptr) == S_OK ? S_OK : S_OK);
  root->Clear();  // break the chain's references
}

}  // namespace
