// Loading a large snapshot: one database of 10,000 tables (10 columns, a key, two more
// indexes and a foreign key each), 2,000 views and 5,000 procedures.
//
//   BM_ReadSnapshotFile       the file's text into result sets
//   BM_LoadIntoModel          ... and the rows into the catalog model
//   BM_EnumerateEveryCollection  the whole offline path: connect through the snapshot
//                             backend, read the file, build the model and the scripters,
//                             walk every collection of every database
//   BM_ParseText_PullReader   the text (in memory) into result sets, with the snapshot
//                             reader (its own pull parser, json_reader.h)
//   BM_ParseText_NlohmannTree    nlohmann::json::parse of the same text into a tree, no
//                             result sets made: the least a reader over nlohmann's tree
//                             would cost
//   BM_ParseText_NlohmannSax  nlohmann::json::sax_parse with a handler that keeps nothing:
//                             the least a reader over nlohmann's events would cost
//
// The counter peak_rss_mb is the process's peak resident memory so far (Linux). The file
// is generated once into the temporary directory and reused by later runs, so that a run
// of one benchmark (--benchmark_filter) on an existing file shows that benchmark's peak.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "big_snapshot.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"

namespace vantorel {
namespace {

const std::filesystem::path& BigFile() {
  static const std::filesystem::path path = [] {
    const samples::BigShape shape;
    auto p = std::filesystem::temp_directory_path() /
             ("vantorel_big_snapshot_" + std::to_string(serveradmin::kSnapshotFormatVersion) + "_" +
              std::to_string(shape.tables) + "_" + std::to_string(shape.views) + "_" +
              std::to_string(shape.procedures) + ".json");
    std::error_code ec;
    bool usable = std::filesystem::exists(p, ec);
    if (usable) {
      try {
        serveradmin::ReadSnapshotFile(p);  // written by an older build: shape may differ
      } catch (const VError&) {
        usable = false;
      }
    }
    if (!usable) serveradmin::WriteSnapshotFile(p, samples::BuildBigSnapshot(shape));
    return p;
  }();
  return path;
}

double PeakRssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void BM_ReadSnapshotFile(benchmark::State& state) {
  const auto& path = BigFile();
  for (auto _ : state) {
    serveradmin::Snapshot s = serveradmin::ReadSnapshotFile(path);
    benchmark::DoNotOptimize(s.databases.size());
  }
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_ReadSnapshotFile)->Unit(benchmark::kMillisecond);

void BM_LoadIntoModel(benchmark::State& state) {
  const auto& path = BigFile();
  size_t tables = 0;
  for (auto _ : state) {
    serveradmin::Snapshot s = serveradmin::ReadSnapshotFile(path);
    catalog::Server server = catalog::BuildServerModel(s.server, s.msdb);
    catalog::Database* big = catalog::FindDatabase(server, "Big");
    big->contents = catalog::BuildDatabaseContents(server, *big, s.databases.at("Big"));
    tables = big->contents->tables.size();
  }
  state.counters["tables"] = static_cast<double>(tables);
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_LoadIntoModel)->Unit(benchmark::kMillisecond);

void BM_EnumerateEveryCollection(benchmark::State& state) {
  const auto& path = BigFile();
  int64_t elements = 0;
  for (auto _ : state) {
    ConfigureBackend({path.string()});  // read the file afresh each time
    auto server = ServerConnection();
    server->SetName("BIG");
    server->SetLoginSecure(true);
    server->Connect();
    elements = 0;
    auto dbs = server->Databases().Enumerate();
    while (auto db = dbs->Next()) {
      for (Collection<ScriptObject>* c :
           {&db->Tables(), &db->Views(), &db->StoredProcedures(), &db->Rules(), &db->Defaults(), &db->Users(),
            &db->DatabaseRoles(), &db->UserDefinedDatatypes(), &db->FullTextCatalogs()}) {
        auto e = c->Enumerate();
        while (auto o = e->Next()) {
          benchmark::DoNotOptimize(o->Name());
          ++elements;
        }
      }
    }
    ReleaseServerConnection();
  }
  ConfigureBackend({});
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_EnumerateEveryCollection)->Unit(benchmark::kMillisecond);

const std::string& BigText() {
  static const std::string text = [] {
    std::ifstream in(BigFile(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return text;
}

void BM_ParseText_PullReader(benchmark::State& state) {
  const std::string& text = BigText();
  for (auto _ : state) {
    serveradmin::Snapshot s = serveradmin::ParseSnapshot(text);
    benchmark::DoNotOptimize(s.databases.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseText_PullReader)->Unit(benchmark::kMillisecond);

void BM_ParseText_NlohmannTree(benchmark::State& state) {
  const std::string& text = BigText();
  for (auto _ : state) {
    nlohmann::json tree = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseText_NlohmannTree)->Unit(benchmark::kMillisecond);

// Every event accepted and dropped (strings still decoded by the parser).
struct DiscardingSax : nlohmann::json_sax<nlohmann::json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

void BM_ParseText_NlohmannSax(benchmark::State& state) {
  const std::string& text = BigText();
  for (auto _ : state) {
    DiscardingSax sax;
    benchmark::DoNotOptimize(nlohmann::json::sax_parse(text, &sax));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseText_NlohmannSax)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel

BENCHMARK_MAIN();
