// What passes between an estate run and the process that scripts one of its servers.
//
// The estate run starts the program again for each server with the one argument
// `--switches-from-stdin` and writes that server's switches (the command line's
// defaults, then the list line's) on its standard input, so a password of the list
// never shows on the process list. The server's process runs exactly its own
// unattended run and, after it, writes on its standard output where its log went and
// which files it wrote, which the estate run's summary reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_progress.h"
#include "engine/run_tally.h"

namespace vantorel {

inline constexpr const char* kSwitchesFromStdin = "--switches-from-stdin";
inline constexpr const char* kEstateProgress = "--estate-progress";
inline constexpr const char* kEstateTally = "--estate-tally";

// A run's figures as text, and back (nothing when the text is not such figures).
std::string EncodeServerTally(const ServerTally& tally);
std::optional<ServerTally> DecodeServerTally(std::string_view text);

// The switches as the text on the child's standard input, and back.
std::string EncodeSwitches(const std::vector<std::string>& switches);
std::vector<std::string> DecodeSwitches(std::string_view text);

// What one server's run wrote, and (with `--estate-tally`, which the estate run gives
// when it writes a report page) its figures for that page.
struct MemberReport {
  std::string log_path;  // empty: no log file
  std::vector<std::string> files;
  std::optional<ServerTally> tally;
};

std::string EncodeMemberReport(const MemberReport& report);
MemberReport DecodeMemberReport(std::string_view text);

// Where one server's run is, as its process tells the estate run while it runs (with
// `--estate-progress`, which only the estate run gives): a record on its standard output
// among the others, at most every tenth of a second and at each new phase.
struct MemberProgressRecord {
  std::string state;     // the phase in words ("scripting")
  std::string database;  // "" outside a database
  std::string section;   // the kind or section ("Tables")
  int64_t done = 0;      // objects of the database done
  std::optional<int64_t> total;
};

std::string EncodeProgressRecord(const MemberProgressRecord& record);
// The last whole progress record of what the process has written so far, if any.
std::optional<MemberProgressRecord> LastProgressRecord(std::string_view text);

// Tells `inner` every event, then writes the run's place (from `tally`, which `inner`
// counts into) on `out`.
class MemberProgress : public RunProgress {
 public:
  MemberProgress(RunProgress& inner, const RunTally& tally, std::ostream& out, SteadyNow now);

  void PhaseStarted(RunPhase phase, std::string_view database, std::string_view section) override;
  void DatabaseStarted(std::string_view database) override;
  void ObjectsKnown(int64_t total) override;
  void ObjectsScripted(std::string_view section, int64_t count) override;
  void ObjectSkipped(std::string_view section) override;
  void FileWritten(std::string_view section, const std::string& path) override;
  void FailureLogged(int32_t number, std::string_view detail) override;

 private:
  void Tell(bool at_once);

  RunProgress& inner_;
  const RunTally& tally_;
  std::ostream& out_;
  SteadyNow now_;
  std::chrono::steady_clock::time_point last_{};
  bool told_ = false;
};

}  // namespace vantorel
