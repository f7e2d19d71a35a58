// The estate run: many servers in one scheduled run (`--servers=FILE`).
//
// Every server of the list gets exactly its own unattended run, files and log, in a
// process of its own (started from `program`), so that one server's failure, crash or
// hang never touches another's; up to `--parallel` of them run at once. The switches
// of the command line itself are the defaults that each line adds to or replaces. At
// the end one summary line per server goes to `out`, in the list's order; the lines
// each server's run printed on stderr go to `diagnostics` as it ends, behind its name.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "startup/estate_board.h"
#include "startup/startup_options.h"

namespace vantorel {

// `args` is the whole command line; `options` what it was read into. Returns the worst
// exit status of the servers: 1 when any server could not be scripted at all (not
// started, not connected, aborted), else 2 when any finished with errors or its line
// could not be used, else 0. With a `board` (a terminal someone watches: `diagnostics`
// is that terminal) the running servers are shown on it, and every line for
// `diagnostics` goes through it.
int RunEstate(const std::vector<std::string>& args, const StartupOptions& options, const std::string& program,
              std::ostream& out, std::ostream& diagnostics, EstateBoard* board = nullptr);

// The worse of two exit statuses of unattended runs, as above.
int WorseStatus(int a, int b);

}  // namespace vantorel
