// Declared failures of named operations, for testing the program against a failing server.
//
// A snapshot file may list faults: an operation name, the error number it fails with,
// how many calls succeed first (`after`) and how many then fail (`times`, 0 = every
// call from then on). The front objects name every operation before they carry it out:
//
//   Connect, IsSysadmin, ExecuteWithResults (and ExecuteWithResults:probe /
//   ExecuteWithResults:list for the two package queries)
//   Databases.Enumerate, Databases.Count, Logins.Enumerate, BackupDevices.Enumerate, ...
//   Logins.<name>.Script, BackupDevices.<name>.Script
//   Operators.Script, Alerts.Script, Jobs.Script, Operators.Count, Jobs.Unread, ...
//   <db>.Script, <db>.IsUser, <db>.Read (reading the database's contents)
//   <db>.<Collection>.Enumerate, <db>.<Collection>.Count, <db>.<Collection>.Next
//   <db>.<Collection>.<name>.Script     (Collection: Tables, Views, StoredProcedures, Rules,
//                                        Defaults, Users, DatabaseRoles,
//                                        UserDefinedDatatypes, FullTextCatalogs)
//   Package.Load:<name>, Package.Save:<name>, Package.UnInitialize:<name>
//   Application.ServerGroups
//
// Schema-scoped objects are named by their bare name (authors, not dbo.authors). Counters
// live as long as the plan; the snapshot backend keeps one plan per loaded file, so a
// fault declared "once" fails once in the process even across reconnections.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantorel::serveradmin {

struct Fault {
  std::string operation;
  int32_t number = 0;
  int after = 0;  // calls that succeed before the first failure
  int times = 0;  // failing calls; 0 = fail every call after `after`
};

class FaultPlan {
 public:
  FaultPlan() = default;
  explicit FaultPlan(std::vector<Fault> faults);

  // Counts the call; throws VError(number) when one of the operation's faults is due.
  void Check(const std::string& operation);
  // How many times the operation has been checked.
  int Calls(const std::string& operation) const;
  const std::vector<Fault>& faults() const { return faults_; }
  bool empty() const { return faults_.empty(); }

 private:
  std::vector<Fault> faults_;
  std::vector<int> seen_;  // per fault: calls of its operation so far
  std::unordered_map<std::string, int> calls_;
};

}  // namespace vantorel::serveradmin
