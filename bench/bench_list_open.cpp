// Opening the collection list on a store file of 100,000 items: the list logics, the personal
// data provider and the list control in a window, from the first local load until the first 20
// rows are in the list, for lists of 1k, 10k and 100k items (folder 1 holds 1,000 items, folder
// 2 holds 10,000, all items are 100,000). Beside each, the raw baseline doing the same work: the
// same first page of 20 read straight from SQLite with an indexed query, each record decoded,
// and the 20 rows inserted into a list control in one batch.
//
//   bench_list_open --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
//
// Figures of interest: BM_ListOpen/N against BM_RawListOpen/N at N = 1000, 10000, 100000, and
// BM_ListOpen's growth from 1000 to 100000. The counter items_read is the number of distinct item
// records read from the store while the list opened (the provider's page, then the rows' data). Build from a Release tree without
// sanitisers.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>

#include "client/basalt/KWDataSerializer.h"
#include "client/granite/CppSQLite3.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "items/rows/ItemsRowsClasses.h"
#include "items/translators/KWItemDataTranslator.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingListLogic.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/ListTestSupport.h"
#include "window/list/IKWCollectionListView.h"
#include "window/list/WindowListClasses.h"
#include "window/providers/KWDataProvider.h"

namespace {

constexpr int kItems = 100000;
constexpr DWORD kSmallFolder = 1;   // 1,000 items
constexpr DWORD kMiddleFolder = 2;  // 10,000 items
constexpr DWORD kOtherFolder = 3;   // the rest
constexpr DWORD kAll = 0xFFFFFFFFu;

DWORD FolderOf(int i) { return i < 1000 ? kSmallFolder : i < 11000 ? kMiddleFolder : kOtherFolder; }

// The list's folder for a list of `items` items.
DWORD FolderForSize(int64_t items) { return items == 1000 ? kSmallFolder : items == 10000 ? kMiddleFolder : kAll; }

CKWComPtr<IKWData> MakeItem(int i) {
  CKWComPtr<IKWData> r, summary, status;
  Util::Data::CreateKWData(&r);
  r->SetDWord(ItemKey::dwItemType, ItemType_Text);
  r->SetDWord(ItemKey::dwBid, 1);
  r->SetDWord(ItemKey::dwCategory, 1);
  r->SetDWord(ItemKey::dwAppId, ItemRecord::kClientAppId);
  r->SetDWord(ItemKey::dwFolderId, FolderOf(i));
  r->SetTime64(ItemKey::u64LocalTime, 1700000000000ull + static_cast<UINT64>(i) * 7000);
  r->SetTime64(ItemKey::u64ServerTime, 1700000000000ull + static_cast<UINT64>(i) * 5000);
  r->SetString(ItemKey::uuidId, CKWStringW::Formatted(u"srv-%08d", i));
  r->GetOrCreateData(ItemKey::Status, &status);
  status->SetDWord(ItemKey::dwStatus, 3);
  r->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strTitle, CKWStringW::Formatted(u"collected item %d", i));
  summary->SetString(ItemKey::strAbstract, u"a short abstract of a collected item, as listed");
  return r;
}

class OpenBench {
 public:
  OpenBench() : classes_(client_.Core(), {WindowListClasses(), ItemsRowsClasses()}) {
    CKWCollectDataCenter* store = GetCollectDataCenter();
    for (DWORD f = kSmallFolder; f <= kOtherFolder; ++f)
      store->AddOrUpdateFolder(f, CKWStringW::Formatted(u"folder %u", f), 1, 1, 0);
    for (int i = 0; i < kItems; ++i) {
      CKWComPtr<IKWData> item = MakeItem(i);
      store->AddItemToDc(ItemRecord::GetItemType(item), item, TRUE);
    }
    store->FlushDataCenter();
    client_.RunLoopsUntilIdle();
    raw_.open((client_.DataFolder() + "/Users/10001/Trovary/ty3.db").c_str());
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetForwardLoads(true);

    Util::PW::CreateObject(KW_IID(IPWWindow), &window_);
    window_->SetPlacement({0, 0, 300, 400});
    Util::PW::CreateObject(KW_IID(IKWCollectionListView), &list_);
    list_->OnCreate(nullptr, nullptr);
    window_->AddChild(list_);
    list_->SetRect({0, 0, 300, 400});
    window_->Show();
    KWCreateObject<RecordingItemFactory>(&factory_);
    list_->SetItemFactory(factory_);
  }
  ~OpenBench() {
    list_ = nullptr;
    window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    factory_ = nullptr;
    mgr_.reset();
  }

  KWTestClient& Client() { return client_; }
  CppSQLite3DB& Raw() { return raw_; }
  RecordingTrovaryMgr& Mgr() { return *mgr_; }
  IKWCollectionListView* List() { return list_.get(); }

 private:
  KWTestClient client_;
  ModuleClassesOnCore classes_;
  CppSQLite3DB raw_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IKWCollectionListView> list_;
  CKWComPtr<IKWItemFactory> factory_;
};

std::unique_ptr<OpenBench> g_bench;

void BM_ListOpen(benchmark::State& state) {
  const DWORD folder = FolderForSize(state.range(0));
  size_t rows = 0;
  size_t read = 0;
  for (auto _ : state) {
    g_bench->Mgr().Clear();
    CKWComPtr<IKWListViewLogic> logic;
    KWCreateObject<CKWRecordingListLogic>(&logic);
    CKWRecordingListLogic* outer = static_cast<CKWRecordingListLogic*>(logic.get());
    outer->ReadItemsFrom(g_bench->Mgr().Mgr());
    CKWComPtr<IKWDataProvider> provider;
    CreateDataProvider(kDataProviderPersonal, &provider);
    logic->Attach(g_bench->List(), nullptr);
    logic->SetDataProvider(provider);
    logic->SetFolderId(folder);
    logic.As<IKWListDataLoader>()->LoadLocal();
    g_bench->Client().RunLoopsUntilIdle();

    state.PauseTiming();
    rows = outer->added.empty() ? 0 : outer->added.front().ids.size();
    std::set<DWORD> distinct;
    for (const auto& call : g_bench->Mgr().Named("GetItem")) distinct.insert(call.lid);
    read = distinct.size();
    logic = nullptr;
    provider = nullptr;
    g_bench->List()->RemoveAllRows();
    g_bench->Client().RunLoopsUntilIdle();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["items_read"] = static_cast<double>(read);
}
BENCHMARK(BM_ListOpen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same first page straight from SQLite, decoded and translated, and inserted as 20 rows.
void BM_RawListOpen(benchmark::State& state) {
  const DWORD folder = FolderForSize(state.range(0));
  const std::string where = folder == kAll ? std::string() : "WHERE folder = " + std::to_string(folder);
  const std::string sql = "SELECT lid, folder, serverTime, localTime, data FROM Cid2DataTable " + where +
                          " ORDER BY (draft IS NOT NULL) DESC, serverTime DESC, localTime DESC, lid DESC LIMIT 20;";
  size_t rows = 0;
  for (auto _ : state) {
    CKWComPtr<IKWArray> batch;
    Util::Data::CreateKWArray(&batch);
    DWORD index = 0;
    for (CppSQLite3Query q = g_bench->Raw().execQuery(sql.c_str()); !q.eof(); q.nextRow()) {
      int size = 0;
      const unsigned char* data = q.getBlobField(4, size);
      CKWComPtr<IKWData> record;
      KWDeserializeData(data, static_cast<size_t>(size), &record);
      if (!record) continue;
      record->SetDWord(ItemKey::dwId, static_cast<DWORD>(q.getInt64Field(0)));
      CKWComPtr<IKWData> row = CKWItemDataTranslator::TranslateSummary(ItemType_Text, record);
      CKWComPtr<IKWData> entry;
      batch->AddNewData(&entry);
      entry->SetDWord("dwId", static_cast<DWORD>(q.getInt64Field(0)));
      entry->SetDWord("dwItemType", ItemType_Text);
      entry->SetDWord("index", index++);
      entry->SetData("data", row);
    }
    g_bench->List()->InsertRows(batch);
    rows = batch->GetCount();
    state.PauseTiming();
    g_bench->List()->RemoveAllRows();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawListOpen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_bench = std::make_unique<OpenBench>();
  benchmark::RunSpecifiedBenchmarks();
  g_bench.reset();
  benchmark::Shutdown();
  return 0;
}
