// A run's figures, counted from its progress events: per server its databases, per
// database the objects of each kind, the files written with their sizes, the errors
// and the skipped objects.
//
// The summary at the end of a run and the report page read these figures, never the
// log. One `RunTally` counts one server's run; an `EstateTally` is what a report page
// shows, one `ServerTally` per server (one for a single run).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_changes.h"
#include "engine/run_progress.h"

namespace vantorel {

// One kind of a database, or one server-level section: its objects and its file.
struct SectionTally {
  std::string name;  // "Tables", "Logins", "Database" (the database's own file)
  int64_t objects = 0;
  int64_t skipped = 0;
  std::vector<std::string> files;  // paths, as written
  uint64_t bytes = 0;              // the files' sizes once written
};

struct ErrorTally {
  int32_t number = 0;
  std::string line;    // the error line as the log shows it
  std::string detail;  // what came with it (may be empty)
};

// A database of the run; the server-level sections are kept in one with an empty name.
struct DatabaseTally {
  std::string name;
  std::vector<SectionTally> sections;
  std::vector<ErrorTally> errors;
  std::optional<int64_t> objects_known;  // told once the catalog is read

  int64_t Objects() const;
  int64_t Skipped() const;
  int64_t Files() const;
  uint64_t Bytes() const;
};

struct ServerTally {
  std::string name;
  // How the run ended, in a word ("ready", "ready with errors", "failed", "ended"), set
  // by the caller; and the exit status it gave.
  std::string status;
  int exit_status = 0;
  std::string log_path;
  std::chrono::steady_clock::duration duration{};
  DatabaseTally server_objects;
  std::vector<DatabaseTally> databases;
  std::vector<ErrorTally> errors;     // outside any database (removal, connection)
  std::optional<RunChanges> changes;  // --changes: what changed since the last run

  int64_t Objects() const;
  int64_t Files() const;
  uint64_t Bytes() const;
  int64_t Errors() const;
};

struct EstateTally {
  std::vector<ServerTally> servers;
};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// Counts one server's run. The phase and the place are kept for a progress line.
class RunTally : public RunProgress {
 public:
  RunTally(std::string server, SteadyNow now);

  void PhaseStarted(RunPhase phase, std::string_view database, std::string_view section) override;
  void DatabaseStarted(std::string_view database) override;
  void ObjectsKnown(int64_t total) override;
  void ObjectsScripted(std::string_view section, int64_t count) override;
  void ObjectSkipped(std::string_view section) override;
  void FileWritten(std::string_view section, const std::string& path) override;
  void FailureLogged(int32_t number, std::string_view detail) override;

  // Sets the run's end: its status words, exit status, log file and duration.
  void Finish(std::string status, int exit_status, std::string log_path);
  void SetChanges(RunChanges changes) { server_.changes = std::move(changes); }

  const ServerTally& Server() const { return server_; }
  RunPhase Phase() const { return phase_; }
  const std::string& Database() const { return database_; }
  const std::string& Section() const { return section_; }
  // The current database's objects done (scripted and passed over) and known, when
  // known; the files written in the whole run so far.
  int64_t DatabaseDone() const;
  std::optional<int64_t> DatabaseKnown() const;
  int64_t FilesWritten() const { return files_written_; }
  std::chrono::steady_clock::duration Elapsed() const { return now_() - start_; }

 private:
  DatabaseTally& Current();
  SectionTally& SectionOf(std::string_view name);

  ServerTally server_;
  SteadyNow now_;
  std::chrono::steady_clock::time_point start_;
  RunPhase phase_ = RunPhase::kConnecting;
  std::string database_;
  std::string section_;
  bool in_database_ = false;
  int64_t files_written_ = 0;
};

}  // namespace vantorel
