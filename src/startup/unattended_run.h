// The unattended run: connect, script, write the dated log file, disconnect.
#pragma once

#include <ostream>
#include <string>

#include "engine/run_env.h"
#include "engine/run_tally.h"
#include "startup/run_outcome.h"
#include "startup/startup_options.h"

namespace vantorel {

// What the start-up knows of `diagnostics` for showing a run's progress: whether it is
// a terminal someone watches, its width, and the mark of a shortened name. The clock
// times the run (the machine's steady clock when not set).
struct RunWatch {
  bool terminal = false;
  int columns = 0;
  std::string ellipsis = "...";
  SteadyNow now;
  bool ticking = true;  // the progress line also redraws itself while a step takes long
  // One server of an estate run that shows it on a terminal: where the run is, told here.
  std::ostream* member_progress = nullptr;
};

// Carries out the unattended run from `options` over `env` (its server, log and clock;
// the run is made in unattended mode whatever `env` says); returns the exit status for
// schedulers (0 success, 1 nothing started, not connected or run ended, 2 finished with
// errors or with requests that matched nothing) and prints on `diagnostics` what went
// wrong whenever the status is not 0. On a terminal (or as `options` ask) it shows the
// run's progress and its summary there too, and writes the report page asked for; a
// run whose diagnostics are no terminal prints nothing more unless asked. `outcome`,
// when given, receives how the run ended and what it wrote.
int RunUnattended(const StartupOptions& options, RunEnv& env, std::ostream& diagnostics, const RunWatch& watch = {},
                  UnattendedOutcome* outcome = nullptr);

}  // namespace vantorel
