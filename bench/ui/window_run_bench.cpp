// One run over a database of 10,000 tables, unattended and from the window.
//
// The interactive run goes through the Generate command of a shown window (offscreen
// platform unless QT_QPA_PLATFORM says otherwise): every log line reaches the status
// label and the log box, which repaint at the screen's pace, and every step of the
// run yields to the event queue. It may take at most 1.5 times the unattended run.
//
// Two servers: the big generated snapshot through the snapshot backend and the T-SQL
// scripter (the benchmark database; BM_Snapshot*), and an in-memory server whose
// scripting costs next to nothing, which shows the window's own cost (BM_Fake*).
//
//   ui_window_bench [--benchmark_filter=Snapshot]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "engine/script_run.h"
#include "engine/server_source.h"
#include "log/activity_log.h"
#include "startup/startup_options.h"
#include "ui/event_yield.h"
#include "ui/frm_main.h"
#include "ui/tri_state_check_box.h"
#include "window_fake_server.h"

#if defined(VANTOREL_HAVE_SNAPSHOT_BUILDER)
#include "big_snapshot.h"
#include "serveradmin/snapshot_file.h"
#endif

namespace vantorel {
namespace {

constexpr int kTables = 10000;

class OkBoxes : public MessageBoxes {
 public:
  BoxAnswer Show(QWidget*, const BoxRequest& request) override { return request.default_button; }
};

ScriptRequest Request(const std::string& server, const std::string& database, const std::string& dir) {
  ScriptRequest r;
  r.ServerName = server;
  r.OutputDir = dir;
  r.Databases = std::vector<std::string>{database};
  r.Trusted = true;
  r.Tables = r.Views = r.StoredProcedures = r.Rules = r.Defaults = r.Roles = r.FullText = r.Users =
      r.UserDefinedDatatypes = true;
  return r;
}

void Unattended(benchmark::State& st, const std::string& server_name, const std::string& database) {
  QTemporaryDir dir;
  const std::string out = dir.path().toStdString() + "/";
  MutableStartupOptions().Unattended = true;
  auto server = EngineServer();
  server->SetName(server_name);
  server->SetLoginSecure(true);
  server->Connect();
  SetLogFilePath(out + "run_Log.txt");
  for (auto _ : st) {
    st.PauseTiming();
    ClearLogText();
    st.ResumeTiming();
    GenerateScripts(Request(server_name, database, out));
  }
  st.counters["log_lines"] = static_cast<double>(std::count(LogText().begin(), LogText().end(), '\n'));
  MutableStartupOptions().Unattended = false;
  ClearLogText();
  ReleaseEngineServer();
}

void Interactive(benchmark::State& st, const std::string& server_name, const std::string& database) {
  QTemporaryDir dir, settings;
  MutableStartupOptions().Unattended = false;
  OkBoxes boxes;
  FrmMainServices services;
  services.boxes = &boxes;
  services.store = std::make_shared<ServerListStore>(settings.filePath("settings.ini").toStdString());
  services.create_application = [] { return std::unique_ptr<Application>(); };
  services.end_process = [](int) { std::abort(); };
  {
    FrmMain w(services);
    w.Load();
    w.show();
    InstallEventYield();
    w.cboServers->setEditText(QString::fromStdString(server_name));
    w.CmdFetchDBsClick();
    const auto found = w.lstDatabases->findItems(QString::fromStdString(database), Qt::MatchExactly);
    if (found.isEmpty()) st.SkipWithError("the database is not listed");
    for (auto* item : found) item->setCheckState(Qt::Checked);
    for (TriStateCheckBox* b : {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins})
      b->SetValue(0);
    w.chkDelWeeks->SetValue(0);
    w.txtDirectory->setText(dir.path() + "/");
    for (auto _ : st) {
      st.PauseTiming();
      w.CmdClearLogClick();
      w.SelectTab("Scripting");
      QCoreApplication::processEvents();
      st.ResumeTiming();
      w.CmdGenerateClick();
    }
    RemoveEventYield();
    w.close();
  }
  ClearLogText();
}

struct FakeSource {
  FakeSource() : state(testing::BigServerState(kTables)) {
    SetServerSourceForTesting(ServerSource{
        [this] {
          if (!connection) connection = testing::MakeWindowFakeServer(state);
          return connection;
        },
        [this] { connection.reset(); },
        {}});
  }
  ~FakeSource() { SetServerSourceForTesting(ServerSource{}); }
  std::shared_ptr<testing::FakeServerState> state;
  std::shared_ptr<SQLServer> connection;
};

void BM_FakeUnattended(benchmark::State& st) {
  FakeSource source;
  Unattended(st, "BIG", "big");
}
void BM_FakeInteractive(benchmark::State& st) {
  FakeSource source;
  Interactive(st, "BIG", "big");
}
BENCHMARK(BM_FakeUnattended)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FakeInteractive)->Unit(benchmark::kMillisecond)->MinTime(1.0);

#if defined(VANTOREL_HAVE_SNAPSHOT_BUILDER)
// The big snapshot, written once for the process.
const std::filesystem::path& BigSnapshot() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / "vantorel-ui-bench-big.json";
    samples::BigShape shape;
    shape.tables = kTables;
    serveradmin::WriteSnapshotFile(p, samples::BuildBigSnapshot(shape));
    return p;
  }();
  return path;
}

void BM_SnapshotUnattended(benchmark::State& st) {
  ConfigureBackend(BackendSettings{BigSnapshot().string()});
  Unattended(st, "BIG", "Big");
}
void BM_SnapshotInteractive(benchmark::State& st) {
  ConfigureBackend(BackendSettings{BigSnapshot().string()});
  Interactive(st, "BIG", "Big");
}
BENCHMARK(BM_SnapshotUnattended)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SnapshotInteractive)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace
}  // namespace vantorel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#if defined(VANTOREL_HAVE_SNAPSHOT_BUILDER)
  std::error_code ec;
  std::filesystem::remove(std::filesystem::temp_directory_path() / "vantorel-ui-bench-big.json", ec);
#endif
  return 0;
}
