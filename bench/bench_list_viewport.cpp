// The item list's paint at 1k, 10k, 30k and 100k rows, each figure beside a raw baseline doing the
// same work in the same run:
//   FillAndPaintViewport  a list of N rows jumped to a part never shown and painted: the rows
//                         now in view are filled and the window is painted (raw: the same factory
//                         fills seven rows standing alone in a scroll view, and the window is
//                         painted); bytes_per_row: the heap the list of N rows holds per row
//   ScrollOnePage         the view scrolled down one page of a list of N rows and painted: the
//                         rows that came into view are filled (raw: the seven rows alone are
//                         filled again and painted)
//   InsertAndRemoveAllRows  N rows inserted in one batch and all removed, per row (raw: the same
//                         factory makes N rows in a plain panel and destroys them)
//   RepaintWarmViewport   a check with no baseline: the same ~1k rows repainted at every N, so
//                         the rows stay warm; flat here means the paint walks nothing of size N
//
//   bench_list_viewport --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Build from a Release tree without sanitisers.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "items/rows/ItemsRowsClasses.h"
#include "testing/client/KWClientFixture.h"
#include "testing/client/PWDriver.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/window/ListTestSupport.h"
#include "window/list/IKWCollectionListView.h"
#include "window/list/WindowListClasses.h"

namespace {

constexpr int32_t kViewWidth = 300;
constexpr int32_t kViewHeight = 400;
constexpr DWORD kRowsInView = 7;

struct Client {
  Client() : classes(client.Core(), {WindowListClasses(), ItemsRowsClasses()}) {}
  KWTestClient client;
  ModuleClassesOnCore classes;
};
Client& TheClient() {
  static Client* c = new Client();
  return *c;
}

// The entries of `rows` rows for InsertRows, ids from 1 in order.
CKWComPtr<IKWArray> Entries(DWORD rows) {
  CKWComPtr<IKWArray> entries;
  Util::Data::CreateKWArray(&entries);
  for (DWORD i = 0; i < rows; ++i) {
    CKWComPtr<IKWData> entry;
    Util::Data::CreateKWData(&entry);
    entry->SetDWord("dwId", i + 1);
    entry->SetDWord("dwItemType", 1);
    entry->SetDWord("index", i);
    entry->SetData("data", ItemTree(i + 1));
    entries->Add(KWValue::FromData(entry));
  }
  return entries;
}

// A window with the list control holding `rows` rows, not painted yet.
struct ListWindow {
  explicit ListWindow(DWORD rows) {
    Util::PW::CreateObject(KW_IID(IPWWindow), &window);
    window->SetPlacement({0, 0, kViewWidth, kViewHeight});
    Util::PW::CreateObject(KW_IID(IKWCollectionListView), &list);
    list->OnCreate(nullptr, nullptr);
    window->AddChild(list);
    list->SetRect({0, 0, kViewWidth, kViewHeight});
    window->Show();
    KWCreateObject<RecordingItemFactory>(&factoryRef);
    factory = static_cast<RecordingItemFactory*>(factoryRef.get());
    list->SetItemFactory(factoryRef);
    list->InsertRows(Entries(rows));
    CKWComPtr<IPWElement> view;
    list->FindChild(u"ListScrollView", &view);
    scroll = view.As<IPWScrollView>();
    driver = std::make_unique<PWDriver>(window.As<IPWElement>());
  }
  ~ListWindow() {
    driver.reset();
    list = nullptr;
    scroll = nullptr;
    window.As<IPWFrame>()->Destroy();
  }
  CKWComPtr<IPWWindow> window;
  CKWComPtr<IKWCollectionListView> list;
  CKWComPtr<IPWScrollView> scroll;
  CKWComPtr<IKWItemFactory> factoryRef;
  RecordingItemFactory* factory = nullptr;
  std::unique_ptr<PWDriver> driver;
};

// The raw side: the same factory's seven rows alone in a scroll view of the same window size.
struct RawRows {
  RawRows() {
    Util::PW::CreateObject(KW_IID(IPWWindow), &window);
    window->SetPlacement({0, 0, kViewWidth, kViewHeight});
    Util::PW::CreateObject(KW_IID(IPWScrollView), &view);
    view->OnCreate(nullptr, nullptr);
    view->SetAnchor(u"fill");
    window->AddChild(view);
    Util::PW::CreateObject(KW_IID(IPWFrame), &panel);
    panel->SetAnchor(u"left|right");
    panel->SetSize(1, RecordingItemFactory::kRowHeight * kRowsInView);
    view->AddChild(panel);
    KWCreateObject<RecordingItemFactory>(&factoryRef);
    for (DWORD i = 0; i < kRowsInView; ++i) {
      const DWORD type = 1;
      CKWComPtr<IKWCollectionItem> row;
      factoryRef->CreateItem(&type, ItemTree(i + 1), panel, &row);
      row->SetPos(0, static_cast<int32_t>(i) * RecordingItemFactory::kRowHeight);
      rows.push_back(row);
    }
    window->Show();
    driver = std::make_unique<PWDriver>(window.As<IPWElement>());
  }
  ~RawRows() {
    driver.reset();
    rows.clear();
    window.As<IPWFrame>()->Destroy();
  }
  void FillAndPaint() {
    const DWORD type = 1;
    for (auto& row : rows) factoryRef->UpdateItem(&type, nullptr, row);
    benchmark::DoNotOptimize(driver->Paint());
  }
  CKWComPtr<IPWWindow> window;
  CKWComPtr<IPWFrame> view, panel;
  CKWComPtr<IKWItemFactory> factoryRef;
  std::vector<CKWComPtr<IKWCollectionItem>> rows;
  std::unique_ptr<PWDriver> driver;
};

void BM_FillAndPaintViewport(benchmark::State& state) {
  TheClient();
  const DWORD rows = static_cast<DWORD>(state.range(0));
  const size_t heapBefore = mallinfo2().uordblks;
  ListWindow list(rows);
  list.driver->Paint();
  const size_t heapAfter = mallinfo2().uordblks;
  // Jumps by a prime number of viewports, so that each lands on rows never filled.
  const DWORD viewports = rows / kRowsInView - 1;
  DWORD at = 0;
  size_t before = list.factory->filled.size();
  for (auto _ : state) {
    at = (at + 7) % viewports + 1;
    list.scroll->SetScrollPos(static_cast<int32_t>(at * kRowsInView) * RecordingItemFactory::kRowHeight);
    benchmark::DoNotOptimize(list.driver->Paint());
  }
  state.counters["filled_per_paint"] =
      static_cast<double>(list.factory->filled.size() - before) / static_cast<double>(state.iterations());
  // The heap the list holds per row: its rows as inserted, none filled but the first view's.
  state.counters["bytes_per_row"] = static_cast<double>(heapAfter - heapBefore) / static_cast<double>(rows);
}

void BM_FillAndPaintViewport_Raw(benchmark::State& state) {
  TheClient();
  RawRows raw;
  for (auto _ : state) raw.FillAndPaint();
}

void BM_ScrollOnePage(benchmark::State& state) {
  TheClient();
  const DWORD rows = static_cast<DWORD>(state.range(0));
  ListWindow list(rows);
  list.driver->Paint();
  int32_t pos = 0;
  const int32_t end = static_cast<int32_t>(rows) * RecordingItemFactory::kRowHeight - kViewHeight;
  for (auto _ : state) {
    pos += kViewHeight;
    if (pos > end) {
      state.PauseTiming();
      pos = 0;
      state.ResumeTiming();
    }
    list.scroll->SetScrollPos(pos);
    benchmark::DoNotOptimize(list.driver->Paint());
  }
  state.counters["filled"] = static_cast<double>(list.factory->filled.size());
}

// Check on the other two: the same list of N rows, but only the first 150 viewports are painted,
// filled once before the run, so the rows touched stay the same ~1k, warm in the cache at every N.
// What still grows with N here would be work over the whole list, not cold rows.
void BM_RepaintWarmViewport(benchmark::State& state) {
  TheClient();
  const DWORD rows = static_cast<DWORD>(state.range(0));
  ListWindow list(rows);
  constexpr DWORD kViewports = 150;
  for (DWORD at = 0; at < kViewports; ++at) {
    list.scroll->SetScrollPos(static_cast<int32_t>(at * kRowsInView) * RecordingItemFactory::kRowHeight);
    list.driver->Paint();
  }
  const size_t before = list.factory->filled.size();
  DWORD at = 0;
  for (auto _ : state) {
    at = (at + 7) % kViewports;
    list.scroll->SetScrollPos(static_cast<int32_t>(at * kRowsInView) * RecordingItemFactory::kRowHeight);
    benchmark::DoNotOptimize(list.driver->Paint());
  }
  state.counters["filled_in_run"] = static_cast<double>(list.factory->filled.size() - before);
}

void BM_ScrollOnePage_Raw(benchmark::State& state) {
  TheClient();
  RawRows raw;
  for (auto _ : state) raw.FillAndPaint();
}

// Inserting N rows in one batch and removing them all: items_per_second stays flat when no step
// searches the rows, the panel's children or the selection group from one end.
void BM_InsertAndRemoveAllRows(benchmark::State& state) {
  TheClient();
  const DWORD rows = static_cast<DWORD>(state.range(0));
  ListWindow list(0);
  for (auto _ : state) {
    state.PauseTiming();
    CKWComPtr<IKWArray> entries = Entries(rows);
    state.ResumeTiming();
    list.list->InsertRows(entries);
    list.list->RemoveAllRows();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

// The raw side: the same factory's N rows made in a plain panel, then destroyed.
void BM_InsertAndRemoveAllRows_Raw(benchmark::State& state) {
  TheClient();
  const DWORD rows = static_cast<DWORD>(state.range(0));
  RawRows raw;
  CKWComPtr<IKWItemFactory> factory;
  KWCreateObject<RecordingItemFactory>(&factory);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CKWComPtr<IKWData>> trees;
    for (DWORD i = 0; i < rows; ++i) trees.push_back(ItemTree(i + 1));
    state.ResumeTiming();
    std::vector<CKWComPtr<IKWCollectionItem>> made(rows);
    const DWORD type = 1;
    // In one batch each way, as the list makes and removes its rows.
    raw.panel->BeginUpdate();
    for (DWORD i = 0; i < rows; ++i) factory->CreateItem(&type, trees[i], raw.panel, &made[i]);
    raw.panel->EndUpdate();
    raw.panel->BeginUpdate();
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->Destroy();
    raw.panel->EndUpdate();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

// Interleaved by size, each figure beside its baseline.
void Register() {
  for (int64_t n : {1000, 10000, 30000, 100000}) {
    benchmark::RegisterBenchmark("BM_FillAndPaintViewport", BM_FillAndPaintViewport)->Arg(n)->Iterations(100)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FillAndPaintViewport_Raw", BM_FillAndPaintViewport_Raw)->Arg(n)->Unit(benchmark::kMicrosecond);
    // 149 pages down the smallest list, so every scroll of the run meets rows still to fill.
    benchmark::RegisterBenchmark("BM_ScrollOnePage", BM_ScrollOnePage)->Arg(n)->Iterations(140)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ScrollOnePage_Raw", BM_ScrollOnePage_Raw)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RepaintWarmViewport", BM_RepaintWarmViewport)->Arg(n)->Iterations(1000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_InsertAndRemoveAllRows", BM_InsertAndRemoveAllRows)->Arg(n)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_InsertAndRemoveAllRows_Raw", BM_InsertAndRemoveAllRows_Raw)->Arg(n)->Iterations(3)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
