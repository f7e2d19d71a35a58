#include "startup/unattended_run.h"

#include <memory>
#include <optional>

#include "base/clock.h"
#include "base/error.h"
#include "base/secret_memory.h"
#include "base/text_file.h"
#include "base/writable_directory.h"
#include "base/yield.h"
#include "engine/object_kinds.h"
#include "engine/output_naming.h"
#include "engine/run_changes.h"
#include "engine/script_run.h"
#include "startup/estate_member.h"
#include "startup/progress_line.h"
#include "startup/report_page.h"
#include "startup/run_outcome.h"
#include "startup/run_summary.h"

namespace vantorel {
namespace {

constexpr const char* kProgramTitle = "Vantorel";

// Runs one preparation step; its failure is passed over.
template <class F>
void Quietly(F&& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

// "Object variable not set": a use of the connection object that could not be made.
constexpr int32_t kObjectVariableNotSet = 91;

SQLServer& Use(const std::shared_ptr<SQLServer>& server) {
  if (server == nullptr) throw VError(kObjectVariableNotSet, "no server object");
  return *server;
}

ScriptRequest RequestFrom(const StartupOptions& o, bool trusted) {
  ScriptRequest r;
  r.ServerName = o.ServerName;
  r.OutputDir = o.OutputDir;
  r.Databases = o.DatabaseList;
  r.Trusted = trusted;
  r.Login = o.Login;
  r.Password = o.Password;
  r.DeleteOld = o.DeleteOld;
  r.KeepWeeks = o.KeepWeeks;
  // Every kind of a database.
  for (const ObjectKind& kind : AllDatabaseKinds()) r.*kind.flag = true;
  r.DTS = o.ScriptDTS;
  r.Alerts = o.ScriptAlerts;
  r.Jobs = o.ScriptJobs;
  r.Logins = o.ScriptLogins;
  r.BackupDevices = o.ScriptBackupDevices;
  r.Instance = o.ScriptInstance;
  // --git keeps the history of the object tree, so it writes the tree as well.
  if (o.LayoutObjects || o.Git) r.Layout = o.LayoutDated ? FileLayout::kDatedAndObjects : FileLayout::kObjectsOnly;
  r.Git = o.Git;
  r.GitAuthor = o.GitAuthor;
  r.Include = o.Include;
  r.Exclude = o.Exclude;
  r.Data = o.Data;
  r.DataMaxRows = o.DataMaxRows;
  return r;
}

// Compares the run's files with the last run's, writes the changes file and logs the
// count. The changes file is one of the files the run wrote.
void TellChanges(const StartupOptions& o, const std::string& server_name, const std::string& today, ActivityLog& log,
                 UnattendedOutcome& outcome) {
  RunChanges changes = CompareWithEarlierFiles(outcome.report.files_written);
  if (changes.date.empty()) changes.date = today;
  outcome.changes_path = OutputFilePath(o.OutputDir, changes.date, server_name, kChangesFileSuffix);
  try {
    TextFile file;
    file.Open(outcome.changes_path);
    for (const std::string& line : ChangesFileLines(changes, server_name)) file.WriteLine(line);
    file.Close();
    outcome.report.files_written.push_back(outcome.changes_path);
  } catch (const std::exception& e) {
    outcome.changes_problem = ErrorLine(ErrorNumberOf(e));
    const std::string detail = ErrorDetailOf(e);
    if (!detail.empty()) outcome.changes_problem += " (" + detail + ")";
  }
  log.Message(ChangesLogLine(changes));
  outcome.changes = std::move(changes);
}

// How the run ended, in a few words, for the summary and the report page.
std::string StatusWords(const UnattendedOutcome& outcome, int status) {
  switch (outcome.end) {
    case UnattendedOutcome::End::kDirectoryUnusable:
      return "not started";
    case UnattendedOutcome::End::kNotConnected:
      return "not connected";
    case UnattendedOutcome::End::kFailedAfterConnect:
      return "failed";
    case UnattendedOutcome::End::kRun:
      break;
  }
  switch (outcome.result) {
    case RunResult::kReady:
      return status == 0 ? "ready" : "ready with warnings";
    case RunResult::kReadyWithErrors:
      return "ready with errors";
    case RunResult::kEnded:
    case RunResult::kProgramEnded:
      return "ended";
  }
  return "ended";
}

// What someone watching the run sees besides the scheduler's lines: the progress line
// while it runs, the summary and the report page at its end.
class Watcher {
 public:
  Watcher(const StartupOptions& o, std::ostream& out, const RunWatch& watch)
      : o_(o),
        out_(out),
        watch_(watch),
        tally_(o.ServerName, watch.now ? watch.now : SteadyNow([] { return std::chrono::steady_clock::now(); })) {
    const bool redrawn = o.Progress == ProgressMode::kAuto && watch.terminal;
    if (redrawn || o.Progress == ProgressMode::kAlways) {
      line_.emplace(tally_, out, redrawn ? ProgressLine::Style::kRedrawn : ProgressLine::Style::kPlain, watch.columns,
                    watch.ellipsis, watch.now ? watch.now : SteadyNow([] { return std::chrono::steady_clock::now(); }),
                    watch.ticking);
    }
    if (watch.member_progress != nullptr) {
      member_.emplace(line_ ? static_cast<RunProgress&>(*line_) : tally_, tally_, *watch.member_progress,
                      watch.now ? watch.now : SteadyNow([] { return std::chrono::steady_clock::now(); }));
    }
  }

  RunProgress& Progress() {
    if (member_) return *member_;
    return line_ ? static_cast<RunProgress&>(*line_) : tally_;
  }

  // Tells the outcome (the scheduler's lines, exactly as without a watcher), then the
  // summary and the report page; returns the exit status.
  int Finish(UnattendedOutcome& outcome, const std::string& generated) {
    if (line_) line_->Clear();
    const int status = TellOutcome(outcome, o_, out_);
    tally_.Finish(StatusWords(outcome, status), status, outcome.log_path);
    if (outcome.changes) tally_.SetChanges(*outcome.changes);
    outcome.tally = tally_.Server();
    if (watch_.terminal || o_.Summary) out_ << SummaryText(tally_.Server()) << std::flush;
    if (!o_.ReportPath.empty()) {
      const std::string problem =
          WriteReportPage(o_.ReportPath, ReportPageHtml(EstateTally{{tally_.Server()}}, generated));
      if (!problem.empty()) out_ << "vantorel: warning: the report page was not written: " << problem << "\n";
    }
    return status;
  }

 private:
  const StartupOptions& o_;
  std::ostream& out_;
  const RunWatch& watch_;
  RunTally tally_;
  std::optional<ProgressLine> line_;
  std::optional<MemberProgress> member_;
};

}  // namespace

int RunUnattended(const StartupOptions& o, RunEnv& base, std::ostream& diagnostics, const RunWatch& watch,
                  UnattendedOutcome* outcome_out) {
  Watcher watcher(o, diagnostics, watch);
  ModeEnv mode(&base, /*unattended=*/true, /*prompt=*/nullptr);
  ProgressEnv env(&mode, &watcher.Progress());
  ActivityLog& log = env.Log();
  UnattendedOutcome local_outcome;
  UnattendedOutcome& outcome = outcome_out != nullptr ? *outcome_out : local_outcome;
  auto generated = [&] { return FormatLogTimestamp(ToLocal(env.Now())); };
  // Before anything is connected or removed: a directory that cannot take the files
  // would leave the run without scripts and without a log.
  outcome.directory_problem = DirectoryProblem(o.OutputDir);
  if (!outcome.directory_problem.empty()) {
    outcome.end = UnattendedOutcome::End::kDirectoryUnusable;
    return watcher.Finish(outcome, generated());
  }
  std::shared_ptr<SQLServer> server;

  // Preparation: each step passes over its own failure.
  // 1.
  Quietly([&] { server = env.Server(); });
  // 2.
  Quietly([&] { Use(server).SetName(o.ServerName); });
  // 3.
  Quietly([&] { Use(server).SetApplicationName(kProgramTitle); });
  // 4.
  Quietly([] { YieldEvents(); });
  // 5. The log file, named with the server's name as the connection reports it (its
  // characters that a file name cannot hold escaped, so a named instance still gets
  // its log file).
  Quietly([&] {
    log.SetFilePath(OutputFilePath(o.OutputDir, FormatDateStamp(ToLocal(env.Now())), Use(server).Name(), "_Log.txt"));
  });
  // 6. The password never goes into the log, nor the access token (only where it is read
  // from).
  Quietly([&] { Use(server).SetSignIn(o.EntraSignIn); });
  if (o.EntraSignIn.Entra()) {
    Quietly([&] { Use(server).SetLoginSecure(false); });
    Quietly([&] { Use(server).SetLogin(o.Login); });
    Quietly([&] { Use(server).SetPassword(o.Password); });
    log.Message(SignInLogLine(o.EntraSignIn, o.Login));
  } else if (!o.Login.empty()) {
    Quietly([&] { Use(server).SetLoginSecure(false); });
    Quietly([&] { Use(server).SetLogin(o.Login); });
    Quietly([&] { Use(server).SetPassword(o.Password); });
    log.Message("Using Login: " + o.Login);
  } else {
    Quietly([&] { Use(server).SetLogin(""); });
    Quietly([&] { Use(server).SetPassword(""); });
    Quietly([&] { Use(server).SetLoginSecure(true); });
    log.Message("Using Trusted Connection");
  }

  // Connection and run: the first failure leaves for the failure path.
  bool connected = false;
  try {
    // 7. When step 1 failed, the object is tried again here.
    if (server == nullptr) server = env.Server();
    log.Message("Connecting to: " + server->Name());
    watcher.Progress().PhaseStarted(RunPhase::kConnecting, "", "");
    // 8.
    server->Connect();
    connected = true;
    // A managed service is named on a line of its own; a box server's log is as it was.
    if (const std::string line = catalog::OfferingLogLine(server->Identity()); !line.empty()) log.Message(line);
    // 9.
    YieldEvents();
    // 10.
    const bool trusted = server->LoginSecure();
    // 11. When the engine gives up it has logged why and saved the log.
    ScriptRequest request = RequestFrom(o, trusted);
    outcome.result = GenerateScripts(request, env, &outcome.report);
    WipeSecret(request.Password);
    // What changed since the last run, after "Ready.": only for a run that went through.
    if (o.Changes && outcome.result != RunResult::kEnded && outcome.result != RunResult::kProgramEnded)
      TellChanges(o, server->Name(), FormatDateStamp(ToLocal(env.Now())), log, outcome);
    // 12.
    YieldEvents();
    // 13.
    watcher.Progress().PhaseStarted(RunPhase::kSavingLog, "", "");
    outcome.log_path = log.FilePath();
    outcome.log_problem = log.SaveTellingWhy(log.FilePath());
    // 14.
    server->Close();
    // 15.
    YieldEvents();
    // 16. No reference to the object remains.
    server.reset();
    env.ReleaseServer();
  } catch (const std::exception& e) {
    outcome.end = connected ? UnattendedOutcome::End::kFailedAfterConnect : UnattendedOutcome::End::kNotConnected;
    outcome.failure = RunFailure{ErrorNumberOf(e), ErrorDetailOf(e)};
    log.Message(ErrorLine(outcome.failure->number));
    log.Message("Failed to connect to the server. Program aborted.");
    watcher.Progress().FailureLogged(outcome.failure->number, outcome.failure->detail);
    outcome.log_path = log.FilePath();
    outcome.log_problem = log.SaveTellingWhy(log.FilePath());
    // The connection is left to the end of the process.
    return watcher.Finish(outcome, generated());
  }
  // 17. The exit status and stderr tell a scheduler how the run went.
  return watcher.Finish(outcome, generated());
}

}  // namespace vantorel
