// An unattended run of one generated database through the live backend (FreeTDS over
// loopback to the TDS test server serving the big generated snapshot, with a latency
// injected into every request), against the same run offline from the snapshot file.
// Reported: the round trips of the run and of the database's own reading, and both times.
// The round trips per database stay the same whatever the database holds.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/platform.h"
#include "big_snapshot.h"
#include "catalog_responder.h"
#include "log/activity_log.h"
#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/odbc/odbc_backend.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"
#include "snapshot_catalog.h"
#include "startup/main_entry.h"
#include "tds_server.h"

namespace vantorel::bench {
namespace {
namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_LiveRunVersusSnapshot(benchmark::State& state) {
  odbc::RegisterOdbcBackend();  // as main.cpp does for the program
  const int tables = static_cast<int>(state.range(0));
  const auto latency = std::chrono::milliseconds(state.range(1));
  const fs::path root = fs::temp_directory_path() / ("vantorel-bench-live-" + std::to_string(tables));
  fs::remove_all(root);
  fs::create_directories(root / "offline");
  fs::create_directories(root / "live");
  samples::BigShape shape;
  shape.tables = tables;
  shape.views = tables / 5;
  shape.procedures = tables / 2;
  const serveradmin::Snapshot snap = samples::BuildBigSnapshot(shape);
  const fs::path file = root / "big.json";
  serveradmin::WriteSnapshotFile(file, snap);

  tds::ServerOptions options;
  options.accept_login = tds::SnapshotLoginCheck(snap);
  auto responder = std::make_shared<tds::CatalogResponder>(tds::CatalogFromSnapshot(snap));
  tds::TdsServer server(options, [responder](const tds::Request& r) { return responder->Answer(r); });
  server.Start();
  tds::Faults faults;
  faults.latency = latency;
  server.SetFaults(faults);
  const std::string name = "127.0.0.1," + std::to_string(server.Port());

  auto run = [&](bool live) {
    ClearLogText();
    ConfigureBackend(BackendSettings{live ? std::string() : FromPath(file)});
    std::vector<std::string> args = {"--server=" + name, "--user=sa", "--password=bench", "--db=Big",
                                     "--dir=" + FromPath(root / (live ? "live" : "offline")) + kDirSeparator};
    if (!live) args.insert(args.begin(), "--snapshot=" + FromPath(file));
    const auto t0 = std::chrono::steady_clock::now();
    const int status = Main(args);
    ReleaseServerConnection();
    const double s = Seconds(std::chrono::steady_clock::now() - t0);
    if (status != 0) state.SkipWithError("the run did not end with status 0");
    return s;
  };

  double live_s = 0, offline_s = 0;
  int64_t round_trips = 0, database_round_trips = 0;
  for (auto _ : state) {
    offline_s += run(false);
    server.ResetCounters();
    const double s = run(true);
    live_s += s;
    state.SetIterationTime(s);
    round_trips = server.RequestCount();
    database_round_trips = 0;
    for (const std::string& text : server.RequestTexts())
      if (text.find("USE [Big]") != std::string::npos) ++database_round_trips;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tables"] = tables;
  state.counters["latency_ms"] = static_cast<double>(latency.count());
  state.counters["round_trips"] = static_cast<double>(round_trips);
  state.counters["db_round_trips"] = static_cast<double>(database_round_trips);
  state.counters["live_ms"] = 1000 * live_s / n;
  state.counters["offline_ms"] = 1000 * offline_s / n;
  state.counters["ratio"] = live_s / offline_s;
  ConfigureBackend(BackendSettings{});
  server.Stop();
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_LiveRunVersusSnapshot)
    ->Args({10, 2})
    ->Args({10000, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The parts of the live run's database read: the test server answering the batch (rows
// to wire types), and the client reading it over loopback into typed result sets.
void BM_DatabaseBatchParts(benchmark::State& state) {
  samples::BigShape shape;
  shape.tables = static_cast<int>(state.range(0));
  shape.views = shape.tables / 5;
  shape.procedures = shape.tables / 2;
  const serveradmin::Snapshot snap = samples::BuildBigSnapshot(shape);
  auto responder = std::make_shared<tds::CatalogResponder>(tds::CatalogFromSnapshot(snap));
  tds::TdsServer server({}, [responder](const tds::Request& r) { return responder->Answer(r); });
  server.Start();
  auto source = odbc::MakeOdbcCatalogSource();
  serveradmin::ConnectSettings settings;
  settings.server_name = "127.0.0.1," + std::to_string(server.Port());
  settings.login = "sa";
  settings.password = "x";
  source->Connect(settings);
  tds::Request batch;
  batch.sql = catalog::DatabaseBatch(16, "Big");
  double answer_s = 0, read_s = 0;
  size_t rows = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const tds::Reply reply = responder->Answer(batch);
    const auto t1 = std::chrono::steady_clock::now();
    const catalog::TaggedResults got = source->ReadDatabaseScope("Big");
    const auto t2 = std::chrono::steady_clock::now();
    answer_s += Seconds(t1 - t0);
    read_s += Seconds(t2 - t1);
    rows = 0;
    for (const auto& [tag, set] : got) rows += set.RowCount();
    state.SetIterationTime(Seconds(t2 - t1));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["server_answer_ms"] = 1000 * answer_s / n;
  state.counters["read_ms"] = 1000 * read_s / n;
  source->Close();
  server.Stop();
}
BENCHMARK(BM_DatabaseBatchParts)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
