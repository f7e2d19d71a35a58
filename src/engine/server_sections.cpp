// The server-level sections of a run, step by step.
#include <fmt/format.h>

#include "engine/script_run_impl.h"

namespace vantorel {
namespace {

// "Object variable not set": a step that needs a package the run could not create.
constexpr int32_t kObjectVariableNotSet = 91;

// The probe's single cell: 1 when msdb holds the package table.
bool HasPackageTable(const QueryResults& probe) {
  return probe.Rows() >= 1 && probe.Columns() >= 1 && probe.GetColumnString(1, 1) != "0";
}

}  // namespace

// DTS packages ("dts").
void ScriptRun::SaveDtsPackages() {
  // 1.
  context_.checkpoint.Enter(Checkpoint::kDts);
  Tell([](RunProgress& p) { p.PhaseStarted(RunPhase::kServerObjects, "", "DTS packages"); });
  // 2.
  LogMessage("Saving DTS packages as Structured Storage Files:");
  // A server without the legacy package table has none to save; asking for the list
  // would only fail.
  if (!Test([&] { return HasPackageTable(Server().ExecuteWithResults(PackageQueries::kProbe)); })) {
    LogMessage("* 0 DTS packages saved.");
    Yield();
    return;
  }
  // 3.
  QueryResults list;
  Step([&] { list = Server().ExecuteWithResults(PackageQueries::kList); });
  // 4. For each row.
  int32_t rows = 0;
  if (Step([&] { rows = list.Rows(); })) {
    for (int32_t row = 1; row <= rows; ++row) SaveOnePackage(list, row);
  }
  // 5. The result is released with the section.
  // 6.
  LogMessage(fmt::format("* {} DTS packages saved.", rows));
  // 7.
  Yield();
}

void ScriptRun::SaveOnePackage(const QueryResults& list, int32_t row) {
  std::unique_ptr<Package2> package;
  context_.in_package = true;
  context_.package_name.clear();
  try {
    std::string name;
    // 4.1
    Step([&] {
      name = list.GetColumnString(row, 1);
      context_.package_name = name;
    });
    // 4.2
    LogMessage(fmt::format("- Saving DTS package {}: {}", row, name));
    // 4.3
    Step([&] { package = env_.NewPackage(); });
    // 4.4
    Step([&] {
      if (package == nullptr) throw VError(kObjectVariableNotSet, "no package object");
      if (request_.Trusted) {
        package->LoadFromSQLServer(request_.ServerName, "", "", 256, "", "", "", name);
      } else {
        package->LoadFromSQLServer(request_.ServerName, request_.Login, request_.Password, 0, "", "", "", name);
      }
    });
    // 4.5
    Yield();
    // 4.6
    const std::string path = stamp_.FilePath(request_.OutputDir, name, ".dts");
    if (Step([&] {
          if (package == nullptr) throw VError(kObjectVariableNotSet, "no package object");
          package->SaveToStorageFile(path, "", "", true);
        })) {
      Tell([&](RunProgress& p) {
        p.ObjectsScripted("DTS packages", 1);
        p.FileWritten("DTS packages", path);
      });
      NoteFileWritten(path);
    }
    // 4.7
    Yield();
  } catch (const SkipPackageSignal&) {
    // On to the clean-up.
  }
  context_.in_package = false;
  // 4.8 Clean-up.
  Step([&] {
    if (package != nullptr) package->UnInitialize();
    package.reset();
  });
}

// Operators and alerts ("alerts").
void ScriptRun::ScriptOperatorsAndAlerts() {
  // 1.
  context_.checkpoint.Enter(Checkpoint::kAlerts);
  Tell([](RunProgress& p) { p.PhaseStarted(RunPhase::kServerObjects, "", "Operators and alerts"); });
  // 2.
  LogMessage("Generating script for Operators and Alerts:");
  // What the login may not read is said first; the rest of the section goes on.
  const std::vector<std::string> operators_unread =
      NoteUnread([&] { return Server().JobServer().Operators().Unread(); });
  const std::vector<std::string> alerts_unread = NoteUnread([&] { return Server().JobServer().Alerts().Unread(); });
  const bool whole = operators_unread.empty() && alerts_unread.empty();
  // Neither read: no file, which would look like a server without either.
  const bool any_read = operators_unread.empty() || alerts_unread.empty();
  std::string operators;
  std::string alerts;
  // 3.
  Step([&] { operators = Server().JobServer().Operators().Script(ScriptType::Common, 0); });
  // 4.
  Yield();
  // 5.
  Step([&] { alerts = Server().JobServer().Alerts().Script(ScriptType::Common, Script2Type::AgentNotify); });
  // 6.
  Yield();
  if (Dated() && any_read) {
    // 7.
    Step([&] { OpenOutput(ServerFile("_Alerts.sql")); });
    // 8.
    Step([&] { file_.WriteLine(operators); });
    // 9.
    Yield();
    // 10.
    Step([&] { file_.WriteLine(alerts); });
    // 11.
    Yield();
    // 12.
    CloseFile("Operators and alerts");
  }
  // The Agent's collections script as a whole: one file for them in the tree, kept as it
  // was where a part could not be read.
  if (tree_ != nullptr && whole)
    Step([&] { tree_->WriteServerObject("Agent", "OperatorsAndAlerts", {operators, alerts}); });
  int32_t alert_count = 0;
  int32_t operator_count = 0;
  // 13.
  Step([&] { alert_count = Server().JobServer().Alerts().Count(); });
  // 14.
  Step([&] { operator_count = Server().JobServer().Operators().Count(); });
  // 15.
  LogMessage(fmt::format("* {} Operators and {} Alerts scripted.", operator_count, alert_count));
  Tell([&](RunProgress& p) {
    p.ObjectsScripted("Operators and alerts", static_cast<int64_t>(operator_count) + alert_count);
  });
  // 16.
  Yield();
}

// Jobs ("jobs").
void ScriptRun::ScriptJobs() {
  // 1.
  context_.checkpoint.Enter(Checkpoint::kJobs);
  Tell([](RunProgress& p) { p.PhaseStarted(RunPhase::kServerObjects, "", "Jobs"); });
  // 2.
  LogMessage("Generating script for SQL Agent Jobs:");
  const std::vector<std::string> unread = NoteUnread([&] { return Server().JobServer().Jobs().Unread(); });
  std::string jobs;
  // 3.
  Step([&] { jobs = Server().JobServer().Jobs().Script(ScriptType::Common, 0); });
  // 4.
  Yield();
  // No job read at all: no file, which would look like a server without jobs.
  bool any_read = unread.empty();
  if (!any_read)
    Test([&] {
      any_read = Server().JobServer().Jobs().Count() > 0;
      return true;
    });
  if (Dated() && any_read) {
    // 5.
    Step([&] { OpenOutput(ServerFile("_Jobs.sql")); });
    // 6.
    Step([&] { file_.WriteLine(jobs); });
    // 7.
    Yield();
    // 8.
    CloseFile("Jobs");
  }
  if (tree_ != nullptr && unread.empty()) Step([&] { tree_->WriteServerObject("Agent", "Jobs", {jobs}); });
  int32_t job_count = 0;
  // 9.
  Step([&] { job_count = Server().JobServer().Jobs().Count(); });
  // 10.
  LogMessage(fmt::format("* {} SQL Agent Jobs scripted.", job_count));
  Tell([&](RunProgress& p) { p.ObjectsScripted("Jobs", job_count); });
  // 11.
  Yield();
}

std::vector<std::string> ScriptRun::NoteUnread(const std::function<std::vector<std::string>()>& ask) {
  std::vector<std::string> unread;
  Step([&] { unread = ask(); });
  for (const std::string& line : unread) {
    LogMessage("Warning: " + line);
    report_.unread.push_back(line);
  }
  return unread;
}

// Logins ("logins") and backup devices ("backupdevices"): every element of the
// collection, written as soon as the server returns its script. The section has set
// its checkpoint before.
void ScriptRun::ScriptElements(const char* section, const char* heading, const char* suffix, const char* tree_folder,
                               const char* label, const char* count_ending,
                               Collection<ScriptObject>& (SQLServer::*collection)(), int32_t option2) {
  Tell([&](RunProgress& p) { p.PhaseStarted(RunPhase::kServerObjects, "", section); });
  const int errors_before = context_.errors_logged;
  // 2.
  LogMessage(heading);
  // 3.
  if (Dated()) Step([&] { OpenOutput(ServerFile(suffix)); });
  // 4.
  counter_.Reset();
  // 5.
  const bool whole =
      ForEach<ScriptObject>([&]() -> Collection<ScriptObject>& { return (Server().*collection)(); },
                            [&](ScriptObject& element) {
                              // 5.1
                              if (Step([&] { counter_.Raise(); }))
                                Tell([&](RunProgress& p) { p.ObjectsScripted(section, 1); });
                              // 5.2
                              Step([&] { LogMessage(label + counter_.Text() + ": " + element.Name()); });
                              std::string text;
                              // 5.3
                              Step([&] { text = element.Script(ScriptType::Common, option2); });
                              // 5.4
                              Yield();
                              // 5.5
                              if (Dated()) Step([&] { file_.WriteLine(text); });
                              if (tree_ != nullptr)
                                Step([&] { tree_->WriteServerObject(tree_folder, element.Name(), {text}); });
                              // 5.6
                              Yield();
                            });
  // 6.
  if (Dated()) CloseFile(section);
  if (tree_ != nullptr && whole && context_.errors_logged == errors_before)
    Step([&] { tree_->PruneServerKind(tree_folder); });
  // 7.
  LogMessage("* " + counter_.Text() + count_ending);
  // 8.
  Yield();
}

}  // namespace vantorel
