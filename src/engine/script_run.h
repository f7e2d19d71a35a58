// One script run: the request in, the dated script files and the log lines out.
//
// `GenerateScripts` works over the shared, already connected server: it removes old
// files when asked, saves the server-level objects (DTS packages, operators and alerts,
// jobs, logins, backup devices) when the login is a sysadmin, then writes the files of
// each selected database through `ScriptDatabase`, and logs "Ready.". Every failure
// after the removal goes to the run's one recovery point.
#pragma once

#include <cstdint>
#include <exception>

#include "engine/run_env.h"
#include "engine/run_report.h"
#include "engine/script_request.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

// The run works over `env`: the caller has connected its server, set its log's
// `FilePath` (the recovery saves the log there) and chosen its mode. When the result is
// `kProgramEnded` the caller ends the program (in interactive mode only). What the run
// found beyond its log lines goes into `report` when it is given.
RunResult GenerateScripts(const ScriptRequest& request, RunEnv& env, RunReport* report = nullptr);

// The files of one database of the run in progress (the database loop calls it for
// each selected database). Outside a run it fails with 5.
void ScriptDatabase(Database& database);

// The error number of a failure: a `VError`'s own number, 7 when memory ran out, the
// run-time number of a file-system failure, 5 for anything else.
int32_t ErrorNumberOf(const std::exception& e);

// The detail that came with a failure (a path, the driver's message), never shown in the
// log; empty when there is none.
std::string ErrorDetailOf(const std::exception& e);

}  // namespace vantorel
