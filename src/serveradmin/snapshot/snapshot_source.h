// The offline backend: a catalog source that answers from a snapshot file.
//
// The file is read on the first Connect (or fault check) and kept for the process, one
// copy per path, so that every connection object and package of the process sees the same
// rows and the same fault counters. `ForgetLoadedSnapshots` drops the copies (the backend
// settings changed, or a test wants fresh counters). A database's rows, the bulk of a
// large file, are handed over to the first reader rather than copied (it builds its model
// from them and lets them go); a later reader of the same database gets them from the file
// again. Only the database's principals stay, for the user check.
//
// Connecting: a trusted connection is accepted unless "refuse_trusted" is set, and is
// seen as "trusted_login"; a SQL login must match one of "logins" by name (letter case
// aside) and by the SHA-256 of its password (no "logins" section: any login accepted).
// A refused login fails with 0x80044818, a refused trusted connection with 0x80044814.
// The server name is not compared: whatever name is set reads back.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "serveradmin/objects/backend.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::serveradmin {

struct LoadedSnapshot {
  Snapshot data;
  FaultPlan faults;
  // The file the data came from; empty for a snapshot made in memory, whose databases'
  // rows are then copied to each reader.
  std::filesystem::path path;
  // The databases whose rows were handed over.
  std::set<std::string> handed_over;
};

// The process's copy of the file at `path`, read on first use (VError as ReadSnapshotFile).
std::shared_ptr<LoadedSnapshot> LoadSnapshotShared(const std::filesystem::path& path);
void ForgetLoadedSnapshots();

std::unique_ptr<CatalogSource> MakeSnapshotSource(const std::filesystem::path& path);
// A source over a snapshot already in memory (tests).
std::unique_ptr<CatalogSource> MakeSnapshotSource(std::shared_ptr<LoadedSnapshot> snapshot);

}  // namespace vantorel::serveradmin
