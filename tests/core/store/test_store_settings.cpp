// The store's settings in the configuration section "TrovaryConfig": their stored form, what a
// restart reads back, what a store without rows ignores, the start times taken from the rows,
// and the capacity test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/basalt/KWFileSystem.h"
#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "tests/core/store/test_store_helpers.h"

namespace {

using namespace storetest;

// The server time of an item that has not been synchronised. Rows carrying it must not influence
// the start times.
constexpr UINT64 kNever = ItemRecord::kNeverSynced;
// What a store that knows nothing yet reports as its total capacity and as its descending start
// time.
constexpr UINT64 kAllOnes = ~UINT64(0);

// Opens the section anew for each call and returns null if the service or the section is not
// there. StoredBytes tests for that; the other users rely on a running client.
CKWComPtr<IKWData> Section() {
  CKWComPtr<IKWConfigService> config;
  CKWComPtr<IKWData> section;
  if (GetConfigService(&config) && config) config->OpenSection(kTrovaryConfigSection, &section);
  return section;
}

// A missing section, key or buffer gives an empty vector, so a value that was not written fails
// the comparison with its eight expected bytes.
std::vector<BYTE> StoredBytes(const char* key) {
  CKWComPtr<IKWBuffer> buffer;
  CKWComPtr<IKWData> section = Section();
  if (!section || FAILED(section->GetBuffer(key, &buffer)) || !buffer) return {};
  return std::vector<BYTE>(buffer->GetData(), buffer->GetData() + buffer->GetSize());
}

// Writes the value with its lowest byte first. 4242 is 0x1092, so it becomes 92 10 followed by six
// zero bytes. A length below 8 makes a value that is cut short, and i % 8 keeps the shift below 64
// for a longer one.
void Store64(const char* key, UINT64 v, size_t length = 8) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * (i % 8))));
  Section()->SetBytes(key, bytes.data(), bytes.size());
}

// Makes a new, empty folder under TMPDIR, or under /tmp if that is unset or empty, and returns an
// empty string on failure. mkdtemp fills the name into pattern itself. The tests that run two
// clients on one folder remove it themselves.
std::string NewDataFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/trovary-settings.XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The server time and category are set before the add, so the row is written with them. The return
// value is the id the store put into the record.
DWORD AddRow(CKWCollectDataCenter* store, UINT64 serverTime, DWORD category = 1) {
  CKWComPtr<IKWData> r = NewRecord(ItemType_Text);
  r->SetTime64(ItemKey::u64ServerTime, serverTime);
  r->SetDWord(ItemKey::dwCategory, category);
  store->AddItemToDc(ItemType_Text, r, TRUE);
  return r->GetDWord(ItemKey::dwId);
}

// File systems registered earlier are dropped both before the store is fetched and after the
// client is gone, so that no registration made for one test is still there in the next.
class StoreSettingsTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    FS::RemoveAllFileSystems();
    store_ = GetCollectDataCenter();
  }
  void TearDown() override {
    KWClientFixture::TearDown();
    FS::RemoveAllFileSystems();
  }
  // Builds the store again from its file, without the stored start times.
  void RestartWithout(std::initializer_list<const char*> keys) {
    // The order counts. The flush writes the rows, the restart drops the old store, and the keys
    // go before the new store is fetched, because it reads its settings at that point.
    store_->FlushDataCenter();
    RestartStore(client());
    for (const char* key : keys) Section()->Remove(key);
    store_ = GetCollectDataCenter();
  }
  // Both outputs start at 1, a value none of the tests expects, so one that was left unwritten
  // would show.
  std::pair<UINT64, UINT64> StartTimes() {
    UINT64 asc = 1, desc = 1;
    EXPECT_EQ(S_OK, store_->GetStartTimes(&asc, &desc));
    return {asc, desc};
  }

  // Borrowed, not freed here; it has to be fetched again after each restart.
  CKWCollectDataCenter* store_ = nullptr;
};

TEST_F(StoreSettingsTest, FlushWritesSixtyFourBitValuesAsEightLittleEndianBytesAndDwords) {
  // The two rows are what make the stored total 2 at the end.
  AddRow(store_, 5);
  AddRow(store_, 6);
  // Each of the six values has a high nibble of its own and the low nibbles 1 to 8, so a value
  // stored under the wrong key and a wrong byte order both show up.
  store_->SetStartTimes(0x0102030405060708ull, 0x1112131415161718ull);
  store_->SetMovementsTimeStamp(0x2122232425262728ull);
  store_->SetFoldersChangeTimeStamp(0x3132333435363738ull);
  store_->SetCapacity(0x4142434445464748ull, 0x5152535455565758ull);
  store_->SetFolderLimit(70);
  // The line gives the total before the used amount, in decimal, while SetCapacity takes them the
  // other way round: 0x5152535455565758 is 5859837686836516696.
  EXPECT_TRUE(client().HasLogLine("流量总共 = 5859837686836516696,流量使用=4702394921427289928"));
  store_->FlushDataCenter();

  struct Case {
    const char* key;
    BYTE top;  // the high nibble of the value's bytes
  };
  for (const Case c :
       {Case{"StartTime3", 0x00}, Case{"DescStartTime3", 0x10}, Case{"MovementsTimeStamp", 0x20},
        Case{"FoldersChangeTimeStamp", 0x30}, Case{"UsedCapacity", 0x40}, Case{"TotalCapacity", 0x50}}) {
    SCOPED_TRACE(c.key);
    // Rebuilds the value lowest byte first. For DescStartTime3 the nibble is 0x10, so
    // 0x1112131415161718 has to be stored as 18 17 16 15 14 13 12 11.
    const std::vector<BYTE> expected = {BYTE(c.top | 8), BYTE(c.top | 7), BYTE(c.top | 6), BYTE(c.top | 5),
                                        BYTE(c.top | 4), BYTE(c.top | 3), BYTE(c.top | 2), BYTE(c.top | 1)};
    EXPECT_EQ(expected, StoredBytes(c.key));
  }
  // The folder limit is kept as a number, unlike the 64-bit values, which are byte buffers.
  EXPECT_EQ(KWDataKind::DWord, Section()->GetKind("dwFolderLimit"));
  EXPECT_EQ(70u, Section()->GetDWord("dwFolderLimit"));
  // The total written is the all-items folder's.
  EXPECT_EQ(2u, Section()->GetDWord("dwTotal", 99));
}

TEST(StoreSettingsRestartTest, SettingsComeBackInTheNextRunOfTheClient) {
  const std::string folder = NewDataFolder();
  ASSERT_FALSE(folder.empty());
  {
    KWTestClient first(folder);
    CKWCollectDataCenter* store = GetCollectDataCenter();
    // One row is needed, because a store without rows ignores most of the stored settings, as the
    // next test shows.
    AddRow(store, 5);
    // The value has its top bit set and, like the total capacity below, does not fit in 32 bits,
    // so a signed or shortened copy on the way would change it. No flush is called: the settings
    // have to be stored by the time the first client is gone.
    store->SetStartTimes(0xA1A2A3A4A5A6A7A8ull, 12345);
    store->SetMovementsTimeStamp(777);
    store->SetFoldersChangeTimeStamp(888);
    store->SetCapacity(100, 0x123456789ull);
    store->SetFolderLimit(31);
  }
  {
    KWTestClient second(folder);
    CKWCollectDataCenter* store = GetCollectDataCenter();
    UINT64 asc = 0, desc = 0, used = 0, total = 0;
    store->GetStartTimes(&asc, &desc);
    EXPECT_EQ(0xA1A2A3A4A5A6A7A8ull, asc);
    EXPECT_EQ(12345u, desc);
    DWORD movements = 0, foldersChange = 0;
    // This getter hands out 32-bit values although the setters take 64 bits; 777 and 888 fit.
    ASSERT_EQ(S_OK, store->GetChangeTimeStamps(&movements, &foldersChange));
    EXPECT_EQ(777u, movements);
    EXPECT_EQ(888u, foldersChange);
    store->GetCapacity(&used, &total);
    EXPECT_EQ(100u, used);
    EXPECT_EQ(0x123456789ull, total);
    DWORD limit = 0, all = 0;
    store->GetFolderLimit(&limit);
    EXPECT_EQ(31u, limit);
    store->GetFolderTotal(TROVARY::FOLDERID_ALL, &all);
    EXPECT_EQ(1u, all);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

TEST(StoreSettingsRestartTest, AStoreWithoutRowsIgnoresValuesOfAnOlderStoreButTheCapacity) {
  const std::string folder = NewDataFolder();
  ASSERT_FALSE(folder.empty());
  {
    KWTestClient client(folder);
    // Written before the store is first fetched, so to the new store they look like something left
    // by an earlier one.
    ConfigSetDword("dwFolderLimit", 12);
    ConfigSetDword("dwTotal", 40);
    Store64("StartTime3", 1111);
    Store64("DescStartTime3", 2222);
    Store64("MovementsTimeStamp", 3333);
    Store64("FoldersChangeTimeStamp", 4444);
    Store64("TotalCapacity", 5000);
    Store64("UsedCapacity", 6000);

    CKWCollectDataCenter* store = GetCollectDataCenter();
    UINT64 asc = 1, desc = 1, used = 1, total = 1;
    store->GetStartTimes(&asc, &desc);
    EXPECT_EQ(0u, asc);
    // The two start times begin at opposite ends: the ascending one at 0, the descending one at
    // the largest value.
    EXPECT_EQ(kAllOnes, desc);
    DWORD movements = 1, foldersChange = 1;
    ASSERT_EQ(S_OK, store->GetChangeTimeStamps(&movements, &foldersChange));
    EXPECT_EQ(0u, movements);
    EXPECT_EQ(0u, foldersChange);
    DWORD limit = 0, all = 9;
    store->GetFolderLimit(&limit);
    // The default limit, not the 12 put in the section above.
    EXPECT_EQ(50u, limit);
    store->GetFolderTotal(TROVARY::FOLDERID_ALL, &all);
    EXPECT_EQ(0u, all);
    store->GetCapacity(&used, &total);
    // Capacity is the exception and is taken over even without rows. With 6000 used of 5000,
    // nothing is free.
    EXPECT_EQ(6000u, used);
    EXPECT_EQ(5000u, total);
    BOOL free = TRUE;
    store->HasFreeCapacity(&free);
    EXPECT_FALSE(free);

    // The next flush replaces what the older store left.
    store->FlushDataCenter();
    // The ignored values do not stay in the section: 12 has become the limit in use, and 1111 has
    // become eight zero bytes.
    EXPECT_EQ(50u, Section()->GetDWord("dwFolderLimit"));
    EXPECT_EQ((std::vector<BYTE>(8, 0)), StoredBytes("StartTime3"));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

TEST_F(StoreSettingsTest, FreeCapacityWhileTotalExceedsUsedAndBeforeAnyIsKnown) {
  BOOL free = FALSE;
  ASSERT_EQ(S_OK, store_->HasFreeCapacity(&free));
  EXPECT_TRUE(free);
  UINT64 used = 1, total = 1;
  store_->GetCapacity(&used, &total);
  // Nothing has been set yet, so 0 is used of the largest possible total, and that counts as free.
  EXPECT_EQ(0u, used);
  EXPECT_EQ(kAllOnes, total);

  struct Case {
    UINT64 used, total;
    bool free;
  };
  // Used equal to total is not free, nor is 0 of 0. The last two cases need an unsigned comparison
  // over the full 64 bits: read as signed, a used amount of all ones would be -1 and thus below
  // the total of 1.
  for (const Case c : {Case{5, 10, true}, Case{10, 10, false}, Case{11, 10, false}, Case{0, 0, false},
                       Case{0x8000000000000000ull, kAllOnes - 1, true}, Case{kAllOnes, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.used << " of " << c.total);
    store_->SetCapacity(c.used, c.total);
    store_->HasFreeCapacity(&free);
    EXPECT_EQ(c.free, free != FALSE);
  }
}

TEST_F(StoreSettingsTest, StartTimesComeFromTheServerTimesOfTheRowsUnlessStored) {
  AddRow(store_, 700);
  AddRow(store_, 500);
  AddRow(store_, 900);
  AddRow(store_, 100, 4294967295u);  // no real category
  AddRow(store_, 0);
  AddRow(store_, kNever);
  RestartWithout({"StartTime3", "DescStartTime3"});
  // The ascending time is the largest real server time and the descending one the smallest. 100
  // would be the smallest, but its category rules the row out, and 0 and kNever are not real
  // times.
  EXPECT_EQ(std::make_pair(UINT64(900), UINT64(500)), StartTimes());

  // A stored value wins; one shorter than 8 bytes does not count.
  RestartStore(client());
  // Stored between the restart and the fetch, since the new store reads its settings when it is
  // fetched. The four bytes for the descending time are ignored, so 500 still comes from the rows.
  Store64("StartTime3", 4242);
  Store64("DescStartTime3", 77, 4);
  store_ = GetCollectDataCenter();
  EXPECT_EQ(std::make_pair(UINT64(4242), UINT64(500)), StartTimes());
}

// Rows exist, but none has a usable server time, and then both values are 0. A store without any
// rows differs: its descending time is all ones.
TEST_F(StoreSettingsTest, RowsWithoutARealServerTimeGiveZeroStartTimes) {
  AddRow(store_, 0);
  AddRow(store_, kNever);
  RestartWithout({"StartTime3", "DescStartTime3"});
  EXPECT_EQ(std::make_pair(UINT64(0), UINT64(0)), StartTimes());
}

}  // namespace
