// An unattended run of the big generated snapshot (one database of 10,000 tables, with
// views and procedures) through the snapshot backend and the T-SQL scripter, exactly as
// `vantorel --snapshot=FILE /S=BIG /DB=Big` runs it, against writing the bytes that run
// wrote into the same number of files directly.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/platform.h"
#include "big_snapshot.h"
#include "log/activity_log.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"
#include "startup/main_entry.h"

namespace vantorel::bench {
namespace {
namespace fs = std::filesystem;

struct Output {
  fs::path path;
  std::string bytes;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<Output> ReadAll(const fs::path& dir) {
  std::vector<Output> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out.push_back({e.path().filename(), s.str()});
  }
  return out;
}

void BM_SnapshotRunVersusPlainWrite(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / "vantorel-bench-snapshot";
  fs::remove_all(root);
  fs::create_directories(root / "run");
  fs::create_directories(root / "plain");
  const fs::path snapshot = root / "big.json";
  samples::BigShape shape;
  shape.tables = static_cast<int>(state.range(0));
  serveradmin::WriteSnapshotFile(snapshot, samples::BuildBigSnapshot(shape));
  const std::vector<std::string> args = {"--snapshot=" + FromPath(snapshot), "--server=BIG", "--db=Big",
                                         "--dir=" + FromPath(root / "run") + kDirSeparator};
  auto run = [&] {
    ClearLogText();
    const int status = Main(args);
    ReleaseServerConnection();
    if (status != 0) state.SkipWithError("the run did not end with status 0");
  };
  run();
  const std::vector<Output> outputs = ReadAll(root / "run");
  size_t bytes = 0;
  for (const Output& o : outputs) bytes += o.bytes.size();

  double run_s = 0;
  double plain_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const Output& o : outputs) {
      std::FILE* f = std::fopen(FromPath(root / "plain" / o.path).c_str(), "wb");
      if (f == nullptr) std::abort();
      std::fwrite(o.bytes.data(), 1, o.bytes.size(), f);
      std::fclose(f);
    }
    const auto t1 = std::chrono::steady_clock::now();
    run();
    const auto t2 = std::chrono::steady_clock::now();
    plain_s += Seconds(t1 - t0);
    run_s += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t2 - t1));
  }
  const double n = static_cast<double>(state.iterations());
  // The part of the run that is the backend's loading of the snapshot: the same command
  // line with the background switch instead of the database, which connects and ends.
  std::vector<std::string> connect_only = args;
  connect_only[2] = "--bg";
  const auto c0 = std::chrono::steady_clock::now();
  ClearLogText();
  Main(connect_only);
  ReleaseServerConnection();
  state.counters["connect_only_ms"] = 1000 * Seconds(std::chrono::steady_clock::now() - c0);
  state.counters["run_ms"] = 1000 * run_s / n;
  state.counters["plain_ms"] = 1000 * plain_s / n;
  state.counters["ratio"] = run_s / plain_s;
  state.counters["files"] = static_cast<double>(outputs.size());
  state.counters["bytes_written"] = static_cast<double>(bytes);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_SnapshotRunVersusPlainWrite)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
