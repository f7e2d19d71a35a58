// The unattended run: connect, script, write the dated log file, disconnect.
#pragma once

#include <ostream>

#include "engine/run_env.h"
#include "startup/startup_options.h"

namespace vantorel {

// Carries out the unattended run from `options` over `env` (its server, log and clock;
// the run is made in unattended mode whatever `env` says); returns the exit status for
// schedulers (0 success, 1 nothing started, not connected or run ended, 2 finished with
// errors or with requests that matched nothing) and prints on `diagnostics` what went
// wrong whenever the status is not 0.
int RunUnattended(const StartupOptions& options, RunEnv& env, std::ostream& diagnostics);

}  // namespace vantorel
