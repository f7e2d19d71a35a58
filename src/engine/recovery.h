// The one recovery point of a script run.
//
// Every failing step of a run (after the removal of old files) comes here with its
// error number. The recovery logs the error line and decides what follows: the special
// cases first (a package of the wrong version, a database that is not there, a file
// that is not found), then by mode: unattended it gives up the database or ends the
// run; interactive it asks Abort, Retry or Ignore through the installed prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/text_file.h"
#include "engine/checkpoint.h"
#include "engine/counter16.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

enum class Outcome {
  kRetry,         // the failed step runs again
  kGoOn,          // the step after the failed one runs
  kSkipPackage,   // on to the clean-up of the current package, then the next one
  kNextDatabase,  // on to the advance to the next database
  kEndRun,        // the run returns at once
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
  Counter16* database_count = nullptr;
  TextFile* open_file = nullptr;  // the run's one script file
  int errors_logged = 0;          // error lines written so far
};

// Handles one failure. Ending the program does not return (the prompt ends the
// process); should the prompt return anyway, the outcome is end run.
Outcome Recover(int32_t number, RecoveryContext& context);

}  // namespace vantorel
