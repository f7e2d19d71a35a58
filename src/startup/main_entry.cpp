#include "startup/main_entry.h"

#include "engine/object_filter.h"
#include "engine/object_kinds.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include "base/child_process.h"
#include "base/display_probe.h"
#include "base/error.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "base/secret_memory.h"
#include "base/terminal.h"
#include "base/yield.h"
#include "engine/process_env.h"
#include "serveradmin/snapshot/snapshot_capture.h"
#include "serveradmin/sql_server.h"
#include "startup/build_version.h"
#include "startup/estate_member.h"
#include "startup/estate_run.h"
#include "startup/script_threads.h"
#include "startup/startup_options.h"
#include "startup/unattended_run.h"

namespace vantorel {
namespace {
WindowHost& Host() {
  static WindowHost host;
  return host;
}

// Reads the server's catalog into a snapshot file and ends; nothing is scripted.
int CaptureSnapshot(const StartupOptions& options) {
  if (options.ServerName.empty()) {
    std::cerr << "vantorel: --capture needs a server (--server=NAME or /S=NAME)\n";
    return 2;
  }
  serveradmin::ConnectSettings settings;
  settings.server_name = options.ServerName;
  settings.application_name = "Vantorel";
  settings.trusted = options.Login.empty() && !options.EntraSignIn.Entra();
  settings.login = options.Login;
  settings.password = options.Password;
  settings.sign_in = options.EntraSignIn;
  const WipeOnExit wiped(settings.password);
  serveradmin::CaptureData data;
  data.max_rows = options.DataMaxRows;
  auto filter = std::make_shared<ObjectFilter>(ObjectFilter::ForData(options.Data));
  if (!options.Data.empty()) {
    data.chosen = [filter](const std::string&, const std::string& schema, const std::string& table) {
      return filter->Admits(TablesKind(), schema, table);
    };
  }
  try {
    serveradmin::CaptureToFile(
        settings, ToPath(options.CapturePath), [](const std::string& line) { std::cout << line << "\n"; }, data);
  } catch (const VError& e) {
    // What could not be read or written, the error line, and that no capture was made.
    std::cerr << "vantorel: capture failed: " << (e.Detail().empty() ? std::string() : e.Detail() + ": ")
              << ErrorLine(e.Number()) << "; no capture was written to " << options.CapturePath << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "vantorel: capture failed: " << e.what() << "; no capture was written to " << options.CapturePath
              << "\n";
    return 1;
  }
  return 0;
}

// The switches of one server of an estate run, from standard input.
std::vector<std::string> SwitchesFromStdin() {
  std::cin >> std::noskipws;
  const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  return DecodeSwitches(text);
}

}  // namespace

void SetWindowHost(WindowHost host) { Host() = std::move(host); }

int Main(const std::vector<std::string>& args) {
  ProcessEnv env;
  return Main(args, env);
}

int Main(const std::vector<std::string>& args, RunEnv& env) {
  // A file-size limit makes a write fail as a full disk would, which the run reports,
  // instead of ending the process with nothing said.
  FailWritesPastFileSizeLimit();
  StartupOptions& options = MutableStartupOptions();
  options = ParseArguments(args);
  // One server of an estate run: its switches come on stdin, and it runs exactly as its
  // own command line would, only unattended.
  const bool estate_member = options.SwitchesFromStdin && args.size() == 1 && options.UsageError.empty();
  if (options.SwitchesFromStdin && !estate_member && options.UsageError.empty())
    options.UsageError = std::string(kSwitchesFromStdin) + " is given alone";
  if (estate_member) {
    options = ParseArguments(SwitchesFromStdin());
    if (options.UsageError.empty() && (options.SwitchesFromStdin || !options.ServersFile.empty()))
      options.UsageError = "a server of the list cannot name a server list";
    if (options.UsageError.empty() && !IsUnattendedRun(options))
      options.UsageError = "a server of the list needs a server, an output directory and a database list";
  }
  const std::optional<std::string> threads_setting = EnvironmentText(kScriptThreadsVariable);
  const std::optional<int> script_threads = ScriptThreads(threads_setting, std::thread::hardware_concurrency());
  if (!script_threads && options.UsageError.empty())
    options.UsageError =
        std::string(kScriptThreadsVariable) + "=" + *threads_setting + ": expected a number of threads from 1 up";
  // A filter pattern that cannot be used is a usage error: the run would script what was
  // meant to be left out.
  for (const auto* list : {&options.Include, &options.Exclude}) {
    for (const std::string& pattern : *list) {
      if (!options.UsageError.empty()) break;
      if (auto problem = ObjectFilter::PatternProblem(pattern))
        options.UsageError = (list == &options.Include ? "--include=" : "--exclude=") + pattern + ": " + *problem;
    }
  }
  if (options.UsageError.empty() && options.Changes && !options.LayoutDated)
    options.UsageError = "--changes compares the dated files: it cannot go with --layout=objects-only";
  for (const std::string& pattern : options.Data) {
    if (!options.UsageError.empty()) break;
    if (auto problem = ObjectFilter::DataPatternProblem(pattern))
      options.UsageError = "--data=" + pattern + ": " + *problem;
  }
  // A usage error ends the process before anything starts: no window, no connection.
  if (!options.UsageError.empty()) {
    std::cerr << "vantorel: " << options.UsageError << "\n" << UsageHint() << "\n";
    return 2;
  }
  if (options.ShowHelp) {
    std::cout << UsageText();
    return 0;
  }
  if (options.ShowVersion) {
    std::cout << VersionLine() << "\n";
    return 0;
  }
  if (!options.ServersFile.empty()) {
    if (!options.CapturePath.empty()) {
      std::cerr << "vantorel: --servers and --capture cannot both be given\n" << UsageHint() << "\n";
      return 2;
    }
    // On a terminal someone watches, the running servers are shown there.
    std::optional<EstateBoard> board;
    if (options.Progress != ProgressMode::kNever && StderrIsTerminal() && StderrTakesCursorMoves())
      board.emplace(std::cerr, StderrColumns(), std::string(TerminalEllipsis()));
    return RunEstate(args, options, OwnProgramPath(), std::cout, std::cerr, board ? &*board : nullptr);
  }
  for (const std::string& warning : options.Warnings) std::cerr << "vantorel: warning: " << warning << "\n";
  // The password from the environment keeps it off the process list; sqlcmd's variable
  // serves when ours is not set.
  // A sign-in that takes no password reads none.
  if (!options.Login.empty() && !options.PasswordGiven && options.EntraSignIn.token.kind == TokenSource::Kind::kNone &&
      PasswordUse(options.EntraSignIn.method) != CredentialUse::kNotTaken) {
    if (auto pw = EnvironmentText("VANTOREL_PASSWORD")) {
      options.Password = *pw;
    } else if (auto sqlcmd_pw = EnvironmentText("SQLCMDPASSWORD")) {
      options.Password = *sqlcmd_pw;
    }
  }
  // From here the process holds the password: no core dump may carry it.
  if (!options.Password.empty()) KeepSecretsOutOfCoreDumps();
  // A snapshot file stands in for the server for the whole process; -C holds for every
  // connection the process makes.
  // The number of threads that make texts holds for the connections made from here on.
  // An unattended run is the process's last work: what it read is left to the process's end.
  const bool ends_with_run = IsUnattendedRun(options);
  if (!options.SnapshotPath.empty() || options.TrustServerCertificate ||
      CurrentBackendSettings().script_threads != *script_threads ||
      CurrentBackendSettings().models_left_to_process_end != ends_with_run) {
    BackendSettings settings = CurrentBackendSettings();
    if (!options.SnapshotPath.empty() || options.TrustServerCertificate)
      settings = BackendSettings{options.SnapshotPath, options.TrustServerCertificate};
    settings.script_threads = *script_threads;
    settings.models_left_to_process_end = ends_with_run;
    ConfigureBackend(settings);
  }
  if (!options.CapturePath.empty()) {
    const int status = CaptureSnapshot(options);
    WipeSecret(options.Password);
    return status;
  }
  YieldEvents();
  if (IsUnattendedRun(options)) {
    options.Unattended = true;
    RunWatch watch;
    watch.terminal = StderrIsTerminal();
    watch.columns = watch.terminal ? StderrColumns() : 0;
    watch.ellipsis = std::string(TerminalEllipsis());
    if (estate_member && options.EstateProgress) watch.member_progress = &std::cout;
    UnattendedOutcome outcome;
    const int status = RunUnattended(options, env, std::cerr, watch, &outcome);
    WipeSecret(options.Password);  // the run has ended: no connection needs it any more
    if (estate_member) {
      std::cout << EncodeMemberReport(MemberReport{outcome.log_problem.empty() ? outcome.log_path : "",
                                                   outcome.report.files_written,
                                                   options.EstateTally ? std::optional(outcome.tally) : std::nullopt});
      std::cout.flush();
    }
    return status;
  }
  options.Unattended = false;
  if (!Host() || !DisplayAvailable()) {
    std::cerr << "vantorel: no display to open the window on; to run unattended give a server, "
                 "an output directory and a database list or the background switch (see --help)\n";
    return 2;
  }
  return Host()();
}

}  // namespace vantorel
