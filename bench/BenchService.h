// The local service as the benchmarks start it: pages accepted from the collector host the
// plug-in clients name, and the benchmark skipped when the service does not start.
#pragma once

#include <benchmark/benchmark.h>

#include "client/basalt/KWStringTable.h"
#include "integration/TrovaryHttpServer.h"

inline bool StartBenchService(benchmark::State& state, CTrovaryHttpServer& service) {
  KWStringTable::Set(u"URL_Trovary_PluginHost", u"collector.test:8080");
  if (service.Start()) return true;
  state.SkipWithError("the service did not start");
  return false;
}
