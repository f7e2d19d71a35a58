// The one recovery point of a script run.
//
// Every failing step of a run (after the removal of old files) comes here with its
// error number. The recovery logs the error line and decides what follows: the special
// cases first (a package of the wrong version, a database that is not there, a file
// that is not found), then by mode: unattended it gives up the database or ends the
// run; interactive it asks Abort, Retry or Ignore through the environment's prompt.
// It ends nothing itself: ending the run or the program is an outcome its caller acts on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/text_file.h"
#include "engine/checkpoint.h"
#include "engine/counter32.h"
#include "engine/run_env.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

enum class Outcome {
  kRetry,         // the failed step runs again
  kGoOn,          // the step after the failed one runs
  kSkipPackage,   // on to the clean-up of the current package, then the next one
  kNextDatabase,  // on to the advance to the next database
  kEndRun,        // the run returns at once
  kEndProgram,    // the run returns at once, and its caller ends the program
};

// What the recovery reads of the run beside the number.
struct RecoveryContext {
  Checkpoint checkpoint;  // the running section
  // Inside the package loop (before the package's clean-up).
  bool in_package = false;
  std::string package_name;
  // Visiting a database: there is a next database to resume at. False during the
  // start of the databases' enumeration and the advance to the next one.
  bool in_database = false;
  Database* database = nullptr;
  std::optional<std::string> selecting_entry;  // the list entry that selected it; none for a keyword
  bool database_counted = false;               // the database count was raised for it
  Counter32* database_count = nullptr;
  TextFile* open_file = nullptr;  // the run's one script file
  int errors_logged = 0;          // error lines written so far
};

// Handles one failure: logs through `env`, reads its mode and asks its prompt.
Outcome Recover(int32_t number, RecoveryContext& context, RunEnv& env);

}  // namespace vantorel
