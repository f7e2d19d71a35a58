// Reference data at scale: the rows of one table of the sample server (ref.city) made a
// million rows long, scripted as INSERT statements by whole unattended runs, offline from a
// snapshot file that holds them and live over FreeTDS from the TDS test server, which makes
// each row as it is sent. Reported: rows per second of each run, and the process's peak
// memory above what it held before the run (Linux's VmHWM, reset before each run): live it
// stays the same whatever the row count, offline it grows with the snapshot, which is held
// whole as every snapshot is.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/platform.h"
#include "catalog_responder.h"
#include "sample_server.h"
#include "serveradmin/odbc/odbc_backend.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"
#include "snapshot_catalog.h"
#include "startup/main_entry.h"
#include "tds_server.h"

namespace vantorel::bench {
namespace {
namespace fs = std::filesystem;

// A kB figure of /proc/self/status ("VmHWM", "VmRSS").
double StatusMiB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0;
}
// Starts the peak again from what the process holds now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Row r of the generated table: its id, its country and its name.
std::string CityName(size_t r) { return "City number " + std::to_string(r + 1) + " of the generated table"; }

// The rows made as they are sent: nothing of the table is held.
class GeneratedCities : public tds::RowSource {
 public:
  explicit GeneratedCities(size_t rows) : rows_(rows) {}
  size_t RowCount() const override { return rows_; }
  bool IsNull(size_t, size_t) const override { return false; }
  int64_t Int(size_t, size_t) const override { return 0; }
  std::string_view Text(size_t r, size_t c) const override {
    if (c == 1) return "DE";
    if (r != row_) {
      row_ = r;
      id_ = std::to_string(r + 1);
      name_ = CityName(r);
    }
    return c == 0 ? std::string_view(id_) : std::string_view(name_);
  }

 private:
  size_t rows_;
  mutable size_t row_ = SIZE_MAX;
  mutable std::string id_, name_;
};

serveradmin::SnapshotTableRows Cities(size_t rows) {
  serveradmin::SnapshotTableRows t;
  t.database = "Sales";
  t.schema = "ref";
  t.table = "city";
  t.rows = catalog::ResultSet({{"city_id", catalog::ColumnType::kNvarcharMax},
                               {"country_code", catalog::ColumnType::kNvarcharMax},
                               {"name", catalog::ColumnType::kNvarcharMax}});
  t.variant = {false, false, false};
  t.rows.ReserveRows(rows);
  for (size_t r = 0; r < rows; ++r) {
    t.rows.AppendText(std::to_string(r + 1));
    t.rows.AppendText("DE");
    t.rows.AppendText(CityName(r));
  }
  return t;
}

void BM_ReferenceDataRows(benchmark::State& state) {
  odbc::RegisterOdbcBackend();
  const size_t rows = static_cast<size_t>(state.range(0));
  const bool live = state.range(1) != 0;
  const fs::path root = fs::temp_directory_path() / ("vantorel-bench-data-" + std::to_string(rows));
  fs::remove_all(root);
  fs::create_directories(root / "out");
  serveradmin::Snapshot snap = samples::BuildSampleServer();
  const fs::path file = root / "rows.json";
  std::unique_ptr<tds::TdsServer> server;
  std::string name = "SAMPLE";
  if (live) {
    tds::ServerOptions options;
    options.accept_login = tds::SnapshotLoginCheck(snap);
    tds::ServedCatalog catalog = tds::CatalogFromSnapshot(snap);
    tds::ServedTable& city = catalog.tables[{"Sales", "ref", "city"}];
    city.rows = std::make_shared<GeneratedCities>(rows);
    auto responder = std::make_shared<tds::CatalogResponder>(std::move(catalog));
    server =
        std::make_unique<tds::TdsServer>(options, [responder](const tds::Request& r) { return responder->Answer(r); });
    server->Start();
    name = "127.0.0.1," + std::to_string(server->Port());
  } else {
    for (auto& t : snap.table_rows)
      if (t.table == "city") t = Cities(rows);
    serveradmin::WriteSnapshotFile(file, snap);
    snap = {};
  }
  double seconds = 0, peak_above = 0;
  for (auto _ : state) {
    ClearLogText();
    fs::remove_all(root / "out");
    fs::create_directories(root / "out");
    ConfigureBackend(BackendSettings{live ? std::string() : FromPath(file)});
    std::vector<std::string> args = {"--server=" + name,
                                     "--user=sa",
                                     "--password=sample-sa",
                                     "--db=Sales",
                                     "--data=ref.city",
                                     "--data-max-rows=" + std::to_string(rows),
                                     "--dir=" + FromPath(root / "out") + kDirSeparator};
    if (!live) args.insert(args.begin(), "--snapshot=" + FromPath(file));
    ResetPeak();
    const double before = StatusMiB("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    const int status = Main(args);
    ReleaseServerConnection();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    peak_above = StatusMiB("VmHWM") - before;
    seconds += s;
    state.SetIterationTime(s);
    if (status != 0 && status != 2) state.SkipWithError("the run did not end with status 0 or 2");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows_per_s"] = static_cast<double>(rows) * n / seconds;
  state.counters["peak_above_MiB"] = peak_above;
  std::error_code ec;
  if (!live) state.counters["snapshot_MiB"] = static_cast<double>(fs::file_size(file, ec)) / (1024.0 * 1024.0);
  ConfigureBackend(BackendSettings{});
  if (server) server->Stop();
  fs::remove_all(root, ec);
}
// {rows, live}
BENCHMARK(BM_ReferenceDataRows)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
