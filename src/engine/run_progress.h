// Where a script run is, told as it goes: the events a progress line, a summary or a
// report page are made from.
//
// The engine tells the `RunProgress` of its `RunEnv` (none by default) what it starts
// and what it has done; the log is not touched by it and nothing an observer does can
// change the run: the engine calls it only where a call cannot fail the run's steps,
// and passes over anything it throws. `RunTally` (run_tally.h) counts the events into
// a run's figures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel {

enum class RunPhase {
  kConnecting,        // the caller connects to the server
  kRemovingOldFiles,  // the removal of the program's old dated files
  kServerObjects,     // a server-level section (`section` names it)
  kReadingCatalog,    // a database's catalog is read, before its first file
  kScripting,         // a kind of a database (`section` names it, as "Tables")
  kSavingLog,         // the caller saves the log file
};

// The phase in words, lower case, as a progress line shows it ("scripting").
std::string_view PhaseText(RunPhase phase);

class RunProgress {
 public:
  virtual ~RunProgress() = default;

  // A phase begins; `database` is empty outside a database.
  virtual void PhaseStarted(RunPhase phase, std::string_view database, std::string_view section) = 0;
  // A selected database's files begin, with the reading of its catalog.
  virtual void DatabaseStarted(std::string_view database) = 0;
  // The objects the run will visit in the current database, known once its catalog is read.
  virtual void ObjectsKnown(int64_t total) = 0;
  // `count` objects of `section` were scripted (counted as the log counts them), or
  // visited and passed over (system objects, fixed roles).
  virtual void ObjectsScripted(std::string_view section, int64_t count) = 0;
  virtual void ObjectSkipped(std::string_view section) = 0;
  // A file of `section` was written and closed.
  virtual void FileWritten(std::string_view section, const std::string& path) = 0;
  // An error line was logged for this failure.
  virtual void FailureLogged(int32_t number, std::string_view detail) = 0;
};

}  // namespace vantorel
