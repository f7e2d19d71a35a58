#include "engine/script_run.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/platform.h"
#include "base/yield.h"
#include "engine/instance_kinds.h"
#include "engine/old_file_removal.h"
#include "engine/script_run_impl.h"
#include "engine/tree_history.h"

namespace vantorel {
namespace {

ScriptRun*& RunInProgress() {
  static ScriptRun* run = nullptr;
  return run;
}

// Keyword and name comparisons upper-case the ASCII letters a to z and nothing else,
// whatever the locale, and compare whole entries with nothing trimmed.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

int32_t ErrorNumberOf(const std::exception& e) {
  if (const auto* v = dynamic_cast<const VError*>(&e)) return v->Number();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return err::kOutOfMemory;
  if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return FileErrorNumber(f->code());
  return err::kInvalidCall;
}

std::string ErrorDetailOf(const std::exception& e) {
  if (const auto* v = dynamic_cast<const VError*>(&e)) return v->Detail();
  return e.what();
}

ScriptRun::ScriptRun(const ScriptRequest& request, RunEnv& env)
    : request_(request), env_(env), stamp_(RunStamp::At(env.Now())) {
  // A script the code page cannot hold whole is written as UTF-8; the DBA who opens it
  // in an editor of that code page is told so once, with the file's name.
  file_.SetUtf8Notice([this](const std::string& path) {
    env_.Log().Message("Note: " + FromPath(ToPath(path).filename()) +
                       " is written as UTF-8 with a byte-order mark: the system's code page cannot hold all of its "
                       "characters.");
  });
  context_.open_file = &file_;
  context_.database_count = &database_count_;
  if (request.Layout != FileLayout::kDated) {
    tree_ = std::make_unique<ObjectTree>(request.OutputDir, request.ServerName,
                                         [this](const std::filesystem::path& p) { return env_.RemoveFile(p); });
    tree_->SetUtf8Notice([this](const std::string& path) {
      env_.Log().Message("Note: " + FromPath(ToPath(path).filename()) +
                         " is written as UTF-8 with a byte-order mark: the system's code page cannot hold all of its "
                         "characters.");
    });
  }
  filter_ = ObjectFilter(request.Include, request.Exclude);
  data_filter_ = ObjectFilter::ForData(request.Data);
}

void ScriptRun::TreeKindDone(const char* folder, bool read_whole, int errors_before) {
  if (tree_ == nullptr || !read_whole || context_.errors_logged != errors_before) return;
  Step([&] { tree_->PruneDatabaseKind(folder); });
}

// The tree's history: one commit when the run changed something.
void ScriptRun::CommitTree() {
  TreeChanges changes;
  if (!Step([&] {
        CommitAuthor author = CommitAuthor::Parse(request_.GitAuthor);
        if (author.name.empty() && !request_.Trusted) author.name = request_.Login;
        // A trusted connection logs in as the account the program runs under.
        if (author.name.empty())
          author.name = EnvironmentText("USERNAME").value_or(EnvironmentText("USER").value_or(""));
        if (author.name.empty()) author.name = "vantorel";
        changes =
            vantorel::CommitTree(tree_->ServerRoot(), request_.ServerName, author.WithMailAt(request_.ServerName));
      }))
    return;
  if (changes.committed) {
    LogMessage("Committed to the history of the object tree: " + CommitMessage(request_.ServerName, changes));
  } else {
    LogMessage("The object tree is unchanged: nothing committed.");
  }
}

void ScriptRun::Yield() {
  Step([] { YieldEvents(); });
}

SQLServer& ScriptRun::Server() {
  if (server_ == nullptr) server_ = env_.Server();
  return *server_;
}

std::string ScriptRun::ServerFile(const char* suffix) const {
  return stamp_.FilePath(request_.OutputDir, request_.ServerName, suffix);
}

void ScriptRun::OpenOutput(const std::string& path) {
  file_.Open(path);
  NoteFileWritten(path);
}

void ScriptRun::NoteFileWritten(const std::string& path) {
  std::vector<std::string>& written = report_.files_written;
  if (std::find(written.begin(), written.end(), path) == written.end()) written.push_back(path);
}

void ScriptRun::NoteFailure(RunFailure failure) {
  Tell([&](RunProgress& p) { p.FailureLogged(failure.number, failure.detail); });
  if (!report_.first_failure) report_.first_failure = failure;
  report_.last_failure = std::move(failure);
}

// The gate of a server-level section: the membership is asked afresh every time, also
// when the section's flag is off. A section asked for that the login may not run is
// noted for the report (the log passes it over without a line).
//
// On a managed service the gate is its administrator (there may be no sysadmin), and a
// kind the service has none of (Azure SQL Database's jobs) is skipped with one line.
bool ScriptRun::SectionAllowed(bool flag, std::string_view objects, const char* shown,
                               bool catalog::OfferingTraits::*has) {
  return Test([&] {
    const bool allowed = Server().MayScriptServerObjects();
    if (flag && !allowed) report_.refused_sections.emplace_back(objects);
    if (!(allowed && flag)) return false;
    if (has == nullptr) return true;
    const catalog::ServerIdentity identity = Server().Identity();
    const catalog::OfferingTraits& traits = catalog::TraitsOf(identity.offering);
    if (!(traits.*has)) {
      LogMessage(fmt::format("Skipped {}: {} has none.", shown, traits.name));
      return false;
    }
    return true;
  });
}

RunResult ScriptRun::Run() {
  // 1. The run stamp was taken when the run was made.
  // 2. The removal of old files; its failures stay inside it.
  if (request_.DeleteOld) {
    context_.checkpoint.Enter(Checkpoint::kDeleting);
    Tell([](RunProgress& p) { p.PhaseStarted(RunPhase::kRemovingOldFiles, "", ""); });
    RemovalResult removal = RemoveOldFiles(request_.OutputDir, request_.KeepWeeks, env_);
    context_.errors_logged += removal.errors_logged;
    for (RunFailure& f : removal.failures) NoteFailure(std::move(f));
  }
  // 3. From here on every failure goes to the recovery.
  try {
    // 4. The server-level sections.
    using Has = catalog::OfferingTraits;
    if (SectionAllowed(request_.DTS, "DTS packages", "DTS packages", &Has::has_dts_packages)) SaveDtsPackages();
    if (SectionAllowed(request_.Alerts, "operators and alerts", "Operators and Alerts", &Has::has_operators_and_alerts))
      ScriptOperatorsAndAlerts();
    if (SectionAllowed(request_.Jobs, "jobs", "SQL Agent Jobs", &Has::has_msdb)) ScriptJobs();
    if (SectionAllowed(request_.Logins, "logins", "Server Logins", &Has::has_logins)) {
      context_.checkpoint.Enter(Checkpoint::kLogins);
      ScriptElements("Logins", "Generating script for Server Logins:", "_Logins.sql", "Logins",
                     "- Generating T-SQL code for Server Login ", " Server Logins scripted.", &SQLServer::Logins,
                     Script2Type::LoginSID);
      // A service that gives no password hash: its SQL logins are written with a password to fill in.
      Test([&] {
        const catalog::OfferingTraits& service = catalog::TraitsOf(Server().Identity().offering);
        if (!service.sysadmin_available)
          LogMessage(
              fmt::format("* {} gives no password hash: each SQL login of the Logins file has an empty "
                          "password to fill in, and is not created until it is.",
                          service.name));
        return true;
      });
    }
    if (SectionAllowed(request_.BackupDevices, "backup devices", "Backup Devices", &Has::has_backup_devices)) {
      context_.checkpoint.Enter(Checkpoint::kBackupDevices);
      ScriptElements("Backup devices", "Generating script for Backup Devices:", "_BackupDevices.sql", "BackupDevices",
                     "- Generating T-SQL code for Backup Device ", " Backup Devices scripted.",
                     &SQLServer::BackupDevices, 0);
    }
    // The kinds of the whole instance asked for, each a file of its own (a run that asks
    // for none asks the server nothing more than before).
    for (const InstanceKindRow& row : AllInstanceKindRows())
      if (request_.Instance[Index(row.kind)] && SectionAllowed(true, InstanceKindWord(row.kind), row.shown, row.has))
        ScriptInstanceKind(row.kind);
    // 5. The databases.
    if (request_.Databases && !request_.Databases->empty()) ScriptDatabases();
    // The history of the object tree.
    if (tree_ != nullptr && request_.Git) CommitTree();
  } catch (const EndRunSignal&) {
    report_.errors_logged = context_.errors_logged;
    report_.checkpoint = context_.checkpoint.Name();
    return RunResult::kEnded;
  } catch (const EndProgramSignal&) {
    report_.errors_logged = context_.errors_logged;
    report_.checkpoint = context_.checkpoint.Name();
    return RunResult::kProgramEnded;
  }
  // 6. The end.
  for (std::string& pattern : filter_.Unmatched()) report_.unmatched_patterns.push_back(std::move(pattern));
  for (std::string& pattern : data_filter_.Unmatched()) report_.unmatched_patterns.push_back(std::move(pattern));
  LogMessage("Ready.");
  report_.errors_logged = context_.errors_logged;
  report_.checkpoint = context_.checkpoint.Name();
  return context_.errors_logged > 0 ? RunResult::kReadyWithErrors : RunResult::kReady;
}

// The database section.
void ScriptRun::ScriptDatabases() {
  // 1.
  context_.checkpoint.Enter(Checkpoint::kDatabases);
  database_count_.Reset();
  LogMessage("Generating scripts for Databases:");
  // 2. The server's databases in their order; the start and each advance fail like a
  // step outside a database, since there is no next database to resume at.
  visited_names_.clear();
  visits_ = 0;
  const bool visited_all = ForEach<Database>([&]() -> Collection<Database>& { return Server().Databases(); },
                                             [&](Database& database) { VisitDatabase(database); });
  if (visited_all) NoteUnmatchedEntries();
  // 3.
  LogMessage(database_count_.Text() + " Databases scripted.");
}

void ScriptRun::VisitDatabase(Database& database) {
  ++visits_;
  context_.in_database = true;
  context_.database = &database;
  context_.selecting_entry.reset();
  context_.database_counted = false;
  try {
    // 2.1 The selection.
    if (Test([&] { return Selects(database); })) {
      // 2.2
      context_.database_counted = Step([&] { database_count_.Raise(); });
      Step([&] {
        LogMessage("- Generating T-SQL code for Database " + database_count_.Text() + ": " + database.Name());
      });
      Tell([&](RunProgress& p) {
        database_name_ = database.Name();
        totals_told_ = false;
        p.DatabaseStarted(database_name_);
        p.PhaseStarted(RunPhase::kReadingCatalog, database_name_, "");
      });
      Yield();
      ScriptDatabase(database);
    }
  } catch (const NextDatabaseSignal&) {
    // Given up: the rest of this database is not written, its closing line not logged.
  }
  // 2.3 The advance to the next database follows.
  context_.in_database = false;
  context_.database = nullptr;
  context_.selecting_entry.reset();
  context_.database_counted = false;
}

void ScriptRun::CloseFile(std::string_view section) {
  const std::string path = file_.IsOpen() ? file_.Path() : std::string();
  if (Step([&] { file_.Close(); }) && !path.empty()) Tell([&](RunProgress& p) { p.FileWritten(section, path); });
}

void ScriptRun::TellTotals(Database& database) {
  if (totals_told_ || env_.Progress() == nullptr) return;
  totals_told_ = true;
  int64_t total = 0;
  auto add = [&](const ObjectKind& kind) {
    try {
      total += (database.*kind.collection)().Count();
    } catch (const std::exception&) {
      // Not known; the line shows what is counted.
    }
  };
  for (const ObjectKind& kind : DatabaseObjectKinds()) {
    if (request_.*kind.flag) add(kind);
  }
  if (request_.FullText) add(FullTextCatalogKind());
  Tell([&](RunProgress& p) { p.ObjectsKnown(total); });
}

bool ScriptRun::Selects(Database& database) {
  const std::vector<std::string>& entries = *request_.Databases;
  const std::string first = Upper(entries.front());
  if (first == "ALL") return true;
  if (first == "SYSTEM") return database.SystemObject();
  if (first == "USER") return !database.SystemObject();
  const std::string name = Upper(database.Name());
  visited_names_.push_back(name);
  for (const std::string& entry : entries) {
    if (Upper(entry) == name) {
      context_.selecting_entry = entry;
      return true;
    }
  }
  return false;
}

// Entries of a name list that no visited database bears; known only when the name of
// every database of the server was read. Empty entries ("a,,b") name nothing and are
// passed over.
void ScriptRun::NoteUnmatchedEntries() {
  const std::vector<std::string>& entries = *request_.Databases;
  const std::string first = Upper(entries.front());
  if (first == "ALL" || first == "SYSTEM" || first == "USER") return;
  if (visits_ != static_cast<int32_t>(visited_names_.size())) return;
  auto bears = [&](const std::string& upper) {
    return std::find(visited_names_.begin(), visited_names_.end(), upper) != visited_names_.end();
  };
  for (const std::string& entry : entries) {
    if (entry.empty() || bears(Upper(entry))) continue;
    UnmatchedEntry unmatched{entry, std::nullopt};
    const size_t b = entry.find_first_not_of(" \t");
    if (b != std::string::npos) {
      const std::string trimmed = entry.substr(b, entry.find_last_not_of(" \t") - b + 1);
      if (bears(Upper(trimmed))) unmatched.when_trimmed = trimmed;
    }
    report_.unmatched_entries.push_back(std::move(unmatched));
  }
}

RunResult GenerateScripts(const ScriptRequest& request, RunEnv& env, RunReport* report) {
  ScriptRun run(request, env);
  ScriptRun* const outer = RunInProgress();
  RunInProgress() = &run;
  struct Restore {
    ScriptRun* outer;
    ~Restore() { RunInProgress() = outer; }
  } restore{outer};
  const RunResult result = run.Run();
  if (report != nullptr) *report = run.Report();
  return result;
}

void ScriptDatabase(Database& database) {
  if (RunInProgress() == nullptr) throw VError(err::kInvalidCall, "no script run in progress");
  RunInProgress()->ScriptDatabase(database);
}

}  // namespace vantorel
