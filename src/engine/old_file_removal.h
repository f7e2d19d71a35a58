// The removal of old script files: the first stretch of a run when the request asks.
//
// Every ordinary file directly in the output directory that is named as the program
// names its files (a date stamp of eight digits and a point first: "yyyymmdd.") and
// whose last change (local calendar date) is on or before today minus `keep_weeks`
// weeks is deleted. Any other file (a backup the DBA keeps beside the scripts, notes),
// hidden files (dot-files; hidden or system files on Windows), subdirectories and
// symbolic links are not candidates and nothing is followed. The directory is listed
// where it is; the process's current directory is not changed. Failures stay inside the
// removal and are silent, except a deletion that fails: that file is named in a line of
// its own ("- File not deleted: name"), followed by its error line, and not counted;
// the removal goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_env.h"
#include "engine/run_report.h"

namespace vantorel {

struct RemovalResult {
  int32_t deleted = 0;
  int errors_logged = 0;             // failed deletions, each with its error line
  std::vector<RunFailure> failures;  // the same, with the file and the system's message
};

// Logs "Deleting old files in [dir]:", one "- Deleted file n: name" per deleted file
// and "* n old files deleted." to the environment's log; today is the environment's,
// and so is the deletion of each file.
RemovalResult RemoveOldFiles(const std::string& output_dir, int16_t keep_weeks, RunEnv& env);

}  // namespace vantorel
