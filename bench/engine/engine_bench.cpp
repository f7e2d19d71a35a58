// An unattended run of one database of many tables into a temporary directory, against
// writing the same bytes to the same files directly; and the heap the run holds at its
// peak beyond the log text (it should not grow with the number of tables).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/platform.h"
#include "engine/object_kinds.h"
#include "engine/script_run.h"
#include "generated_server.h"
#include "log/activity_log.h"
#include "startup/startup_options.h"
#include "startup/unattended_run.h"
#include "support/test_env.h"

// Live heap bytes, for the memory counters.
namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  const long long live = g_live += static_cast<long long>(n);
  long long peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(p) + kHeader;
}
void Free(void* p) {
  if (p == nullptr) return;
  void* base = static_cast<char*>(p) - kHeader;
  g_live -= static_cast<long long>(*static_cast<size_t*>(base));
  std::free(base);
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }

namespace vantorel::bench {
namespace {
namespace fs = std::filesystem;

struct Scratch {
  fs::path dir;
  explicit Scratch(const char* tag) {
    dir = fs::temp_directory_path() / (std::string("vantorel-bench-") + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Dir() const { return FromPath(dir) + kDirSeparator; }
};

// The unattended run from the command-line settings to the log file.
void RunOnce(const Scratch& out, int tables) {
  testing::TestEnv env;
  env.server = [tables] { return MakeGeneratedServer("big", tables); };
  env.release = [] {};
  StartupOptions& o = MutableStartupOptions();
  o = StartupOptions{};
  o.ServerName = "BENCH";
  o.OutputDir = out.Dir();
  o.DatabaseList = std::vector<std::string>{"ALL"};
  o.Unattended = true;
  ClearLogText();
  if (RunUnattended(o, env, std::cerr) != 0) std::abort();
}

void WriteFile(const std::string& path, const std::vector<std::string>& pieces) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  for (const std::string& p : pieces) {
    std::fwrite(p.data(), 1, p.size(), f);
    std::fwrite("\r\n", 1, 2, f);
  }
  std::fclose(f);
}

// The same bytes into the same ten files, each text made and written one at a time.
void PlainWrite(const Scratch& out, int tables, const std::string& log) {
  const std::string base = out.Dir() + "20261222.big";
  WriteFile(base + "_Database.sql", {"CREATE DATABASE [big]\r\nGO\r\n"});
  {
    std::FILE* f = std::fopen((base + "_Tables.sql").c_str(), "wb");
    if (f == nullptr) std::abort();
    for (int i = 1; i <= tables; ++i) {
      const std::string text = TableText(i);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fwrite("\r\n", 1, 2, f);
    }
    std::fclose(f);
  }
  // The other kinds' files are empty (the generated server has tables only).
  for (const ObjectKind& kind : DatabaseObjectKinds().subspan(1)) WriteFile(base + kind.suffix, {});
  WriteFile(out.Dir() + "20261222.BENCH_Log.txt", {log});
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_UnattendedRunVersusPlainWrite(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  Scratch run_dir("run");
  Scratch plain_dir("plain");
  RunOnce(run_dir, tables);  // warm up, and the log for the plain write
  const std::string log = LogText();
  double run_s = 0;
  double plain_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    PlainWrite(plain_dir, tables, log);
    const auto t1 = std::chrono::steady_clock::now();
    RunOnce(run_dir, tables);
    const auto t2 = std::chrono::steady_clock::now();
    plain_s += Seconds(t1 - t0);
    run_s += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t2 - t1));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["run_ms"] = 1000 * run_s / n;
  state.counters["plain_ms"] = 1000 * plain_s / n;
  state.counters["ratio"] = run_s / plain_s;
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(run_dir.dir)) bytes += e.file_size();
  state.counters["bytes_written"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UnattendedRunVersusPlainWrite)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The heap the script run holds at its peak beyond the log text: one object's text at
// a time, whatever the number of tables. (Saving the log copies it once more; that is
// the log's, not the run's, and is left out by measuring the run itself.)
void BM_PeakHeapBeyondTheLog(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  Scratch dir("heap");
  const std::shared_ptr<SQLServer> server = MakeGeneratedServer("big", tables);
  testing::TestEnv env;
  env.server = [server] { return server; };
  env.release = [] {};
  ScriptRequest request;
  request.ServerName = "BENCH";
  request.OutputDir = dir.Dir();
  request.Databases = std::vector<std::string>{"ALL"};
  for (const ObjectKind& kind : AllDatabaseKinds()) request.*kind.flag = true;
  long long beyond = 0;
  for (auto _ : state) {
    ClearLogText();
    // The log's room is made before the measurement, so that what the peak shows is
    // what the run holds besides the log (which keeps every line by design).
    std::string& log = const_cast<std::string&>(LogText());
    log.reserve(static_cast<size_t>(tables) * 100 + 4096);
    const size_t room = log.capacity();
    const long long before = g_live.load();
    g_peak = before;
    GenerateScripts(request, env);
    if (LogText().capacity() != room) state.SkipWithError("the log outgrew its room");
    beyond = g_peak.load() - before;
    state.counters["log_bytes"] = static_cast<double>(LogText().size());
  }
  state.counters["peak_beyond_log_bytes"] = static_cast<double>(beyond);
}
BENCHMARK(BM_PeakHeapBeyondTheLog)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel::bench

BENCHMARK_MAIN();
