// The removal of old script files: the first stretch of a run when the request asks.
//
// Every ordinary file directly in the output directory whose last change (local
// calendar date) is on or before today minus `keep_weeks` weeks is deleted, whatever
// its name. Hidden files (dot-files; hidden or system files on Windows),
// subdirectories and symbolic links are not candidates and nothing is followed. The
// directory is listed where it is; the process's current directory is not changed.
// Failures stay inside the removal and are silent, except a deletion that fails: that
// file is reported with its error line and not counted, and the removal goes on.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run_env.h"

namespace vantorel {

struct RemovalResult {
  int16_t deleted = 0;
  int errors_logged = 0;  // failed deletions, each with its error line
};

// Logs "Deleting old files in [dir]:", one "- Deleted file n: name" per deleted file
// and "* n old files deleted." to the environment's log; today is the environment's,
// and so is the deletion of each file.
RemovalResult RemoveOldFiles(const std::string& output_dir, int16_t keep_weeks, RunEnv& env);

}  // namespace vantorel
