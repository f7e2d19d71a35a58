// The parameter set of one script run, and how the run ended.
//
// Both callers fill a `ScriptRequest`: the unattended run from the command line, the
// window's Generate command from its controls. The run only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/tsql/instance_kinds.h"

namespace vantorel {

// Which files a run writes: the dated files, the object tree (object_tree.h), or both.
enum class FileLayout {
  kDated,
  kDatedAndObjects,
  kObjectsOnly,
};

// The most rows a table may hold for --data to script them (--data-max-rows).
inline constexpr int64_t kDefaultDataMaxRows = 100000;
// The reference data's file ("<date>.<database>_Data.sql") and its folder of the object tree.
inline constexpr const char* kDataFileSuffix = "_Data.sql";
inline constexpr const char* kDataTreeFolder = "Data";

struct ScriptRequest {
  std::string ServerName;                             // used in the server-level file names; DTS packages load from it
  std::string OutputDir;                              // ends with a directory separator
  std::optional<std::vector<std::string>> Databases;  // ALL / SYSTEM / USER first, or names
  bool Trusted = false;
  std::string Login;
  std::string Password;
  bool DeleteOld = false;
  int16_t KeepWeeks = 0;
  // The database flags.
  bool Tables = false;
  bool Views = false;
  bool StoredProcedures = false;
  bool Rules = false;
  bool Defaults = false;
  bool Roles = false;
  bool FullText = false;
  bool Users = false;
  bool UserDefinedDatatypes = false;
  // The server flags.
  bool DTS = false;
  bool Alerts = false;
  bool Jobs = false;
  bool Logins = false;
  bool BackupDevices = false;
  // The kinds of the whole instance (--instance), by InstanceKind.
  InstanceKindSet Instance{};
  // The files written, and the history of the object tree.
  FileLayout Layout = FileLayout::kDated;
  bool Git = false;       // commit the object tree after the run
  std::string GitAuthor;  // "Name <mail>"; empty: the login
  // The objects of a database left out (object_filter.h).
  std::vector<std::string> Include;
  std::vector<std::string> Exclude;
  // Reference data: the tables whose rows are scripted as INSERTs (--data; tables only,
  // the filters' pattern form), and the most rows a table may hold for it.
  std::vector<std::string> Data;
  int64_t DataMaxRows = kDefaultDataMaxRows;
};

// How a run ended: for the exit status of an unattended run, and for the window,
// which ends the program when the recovery said so.
enum class RunResult {
  kReady,            // "Ready." and no error line
  kReadyWithErrors,  // "Ready.", but errors were logged on the way
  kEnded,            // the recovery ended the run ("Aborting program.")
  kProgramEnded,     // the recovery ended the run, and the caller is to end the program
};

}  // namespace vantorel
