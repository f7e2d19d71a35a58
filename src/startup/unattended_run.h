// The unattended run: connect, script, write the dated log file, disconnect.
#pragma once

namespace vantorel {

// Carries out the unattended run from `Options()`; returns the exit status for
// schedulers (0 success, 1 not connected or run ended, 2 finished with errors).
int RunUnattended();

}  // namespace vantorel
