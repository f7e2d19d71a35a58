// What an unattended run tells the scheduler: the exit status and, whenever it is not
// 0, its lines on stderr.
//
// The log file keeps its fixed lines; a scheduler (cron's mail, SQL Agent's job
// history, systemd's journal) shows stderr and the status. A run that ends with a
// non-zero status prints one line saying what went wrong, with the detail the driver or
// the file system gave, and where the log file is or why there is none; before it, one
// warning line for each request that matched nothing. A run that went well prints
// nothing.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "engine/run_changes.h"
#include "engine/run_report.h"
#include "engine/run_tally.h"
#include "engine/script_request.h"
#include "startup/startup_options.h"

namespace vantorel {

// How far the run got, and what it found.
struct UnattendedOutcome {
  enum class End {
    kDirectoryUnusable,   // the output directory cannot take files: nothing was started
    kNotConnected,        // the failure path before the connection was made
    kFailedAfterConnect,  // the failure path after it (the run itself, or closing)
    kRun,                 // the engine returned: `result` says how
  };
  End end = End::kRun;
  std::string directory_problem;      // kDirectoryUnusable
  std::optional<RunFailure> failure;  // kNotConnected, kFailedAfterConnect
  RunResult result = RunResult::kReady;
  RunReport report;
  std::string log_path;     // empty: no name could be formed
  std::string log_problem;  // empty: the log file was written
  // --changes: what changed since the last run, and why its file could not be written.
  std::optional<RunChanges> changes;
  std::string changes_path;
  std::string changes_problem;
  // The run's figures, as its summary and report page show them.
  ServerTally tally;
};

// Prints the outcome's lines on `out` (nothing for a clean run) and returns the exit
// status: 0 success; 1 nothing could start, not connected, or the run was aborted; 2
// the run finished but logged errors, something asked for matched nothing (the command
// line's own warnings included), or its log file could not be written.
int TellOutcome(const UnattendedOutcome& outcome, const StartupOptions& options, std::ostream& out);

}  // namespace vantorel
