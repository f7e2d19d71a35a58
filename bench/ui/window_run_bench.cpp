// One run over a database of 10,000 tables, unattended and from the window.
//
// The interactive run goes through the Generate command of a shown window (offscreen
// platform unless QT_QPA_PLATFORM says otherwise): every log line reaches the status
// label and the log box, which repaint at the screen's pace, and every step of the
// run yields to the event queue. It may take at most 1.5 times the unattended run.
//
// Two servers: the big generated snapshot through the snapshot backend and the T-SQL
// scripter (the benchmark database; BM_SnapshotRuns, whose counter `ratio` is the
// figure that counts), and an in-memory server whose scripting costs next to nothing,
// which shows the window's own cost (BM_FakeServerRuns). BM_LogDisplayRefresh is one
// refresh of the log display.
//
//   ui_window_bench [--benchmark_filter=Snapshot]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "engine/object_kinds.h"
#include "engine/script_run.h"
#include "log/activity_log.h"
#include "support/test_env.h"
#include "ui/event_yield.h"
#include "ui/frm_main.h"
#include "ui/log_display.h"
#include "ui/tri_state_check_box.h"
#include "window_fake_server.h"

#if defined(VANTOREL_HAVE_SNAPSHOT_BUILDER)
#include "big_snapshot.h"
#include "serveradmin/snapshot/snapshot_file.h"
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
  for (const ObjectKind& kind : AllDatabaseKinds()) r.*kind.flag = true;
  return r;
}

// The same run, unattended and from the window, in turns: each iteration times one of
// each, and the counters give the fastest of each kind and their ratio (taking the
// fastest keeps other work on the machine out of the comparison).
void RunsInTurn(benchmark::State& st, RunEnv& env, const std::string& server_name, const std::string& database) {
  QTemporaryDir dir, settings;
  const std::string out = dir.path().toStdString() + "/";
  OkBoxes boxes;
  FrmMainServices services;
  services.boxes = &boxes;
  services.env = &env;
  services.store = std::make_shared<ServerListStore>(settings.filePath("settings.ini").toStdString());
  services.create_application = [] { return std::unique_ptr<Application>(); };
  services.end_process = [](int) { std::abort(); };
  using Clock = std::chrono::steady_clock;
  double best_unattended = 1e300, best_interactive = 1e300;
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
    for (TriStateCheckBox* b :
         {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins})
      b->SetValue(0);
    w.chkDelWeeks->SetValue(0);
    w.txtDirectory->setText(QString::fromStdString(out));
    SetLogFilePath(out + "run_Log.txt");
    for (auto _ : st) {
      // Unattended: no window touched, no event queue.
      RemoveEventYield();
      SetLogDisplaySink(nullptr);
      ClearLogText();
      auto t0 = Clock::now();
      GenerateScripts(Request(server_name, database, out), env);
      const double unattended = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      SetLogDisplaySink(&w.log_display());
      InstallEventYield();
      // From the window: the Generate command with the Log page showing the run.
      w.CmdClearLogClick();
      w.SelectTab("Scripting");
      QCoreApplication::processEvents();
      t0 = Clock::now();
      w.CmdGenerateClick();
      const double interactive = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      best_unattended = std::min(best_unattended, unattended);
      best_interactive = std::min(best_interactive, interactive);
      st.SetIterationTime((unattended + interactive) / 1000.0);
    }
    st.counters["log_lines"] = static_cast<double>(std::count(LogText().begin(), LogText().end(), '\n'));
    RemoveEventYield();
    w.close();
  }
  st.counters["unattended_ms"] = best_unattended;
  st.counters["interactive_ms"] = best_interactive;
  st.counters["ratio"] = best_interactive / best_unattended;
  ClearLogText();
}

struct FakeSource {
  FakeSource() : state(testing::BigServerState(kTables)) {
    env.server = [this] {
      if (!connection) connection = testing::MakeWindowFakeServer(state);
      return connection;
    };
    env.release = [this] { connection.reset(); };
  }
  testing::TestEnv env;  // unattended: the window makes itself the prompt of its own runs
  std::shared_ptr<testing::FakeServerState> state;
  std::shared_ptr<SQLServer> connection;
};

void BM_FakeServerRuns(benchmark::State& st) {
  FakeSource source;
  RunsInTurn(st, source.env, "BIG", "big");
}
BENCHMARK(BM_FakeServerRuns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One refresh of the log display after `range(0)` new lines of the usual length, in a
// shown window whose log box is full: what the display costs per refresh.
void BM_LogDisplayRefresh(benchmark::State& st) {
  QWidget top;
  top.resize(530, 498);
  QLabel* status = new QLabel(&top);
  status->setGeometry(0, 480, 529, 17);
  QPlainTextEdit* box = new QPlainTextEdit(&top);
  box->setGeometry(16, 40, 497, 393);
  box->setReadOnly(true);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  top.show();
  LogDisplay display(status, box, std::chrono::hours(1));
  SetLogDisplaySink(&display);
  ClearLogText();
  const std::string line = "    - Generating T-SQL code for Table 1234: dbo.some_table_name";
  for (int i = 0; i < 1000; ++i) LogMessage(line);
  display.Flush();
  for (auto _ : st) {
    for (int i = 0; i < st.range(0); ++i) LogMessage(line);
    display.Flush();
  }
  SetLogDisplaySink(nullptr);
  ClearLogText();
}
BENCHMARK(BM_LogDisplayRefresh)->Arg(1)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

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

void BM_SnapshotRuns(benchmark::State& st) {
  ConfigureBackend(BackendSettings{BigSnapshot().string()});
  ProcessEnv env;
  RunsInTurn(st, env, "BIG", "Big");
  ReleaseServerConnection();
  ConfigureBackend(BackendSettings{});
}
BENCHMARK(BM_SnapshotRuns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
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
