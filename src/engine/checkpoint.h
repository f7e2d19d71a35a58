// The name of the section of a script run that is running.
//
// A section names itself as its first step; the name is never cleared during the run,
// so a section that does not run leaves the previous name in place. The recovery reads
// it to tell a database from the sections before it, and writes it into the log
// ("Checkpoint: dts") when it gives up.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

class Checkpoint {
 public:
  // The names the sections use, in the order of a run.
  static constexpr const char* kDeleting = "deleting";
  static constexpr const char* kDts = "dts";
  static constexpr const char* kAlerts = "alerts";
  static constexpr const char* kJobs = "jobs";
  static constexpr const char* kLogins = "logins";
  static constexpr const char* kBackupDevices = "backupdevices";
  static constexpr const char* kDatabases = "databases";

  // Empty until the first section starts.
  const std::string& Name() const { return name_; }
  void Enter(std::string_view section) { name_ = section; }
  bool Is(std::string_view section) const { return name_ == section; }

 private:
  std::string name_;
};

}  // namespace vantorel
