// The files of one database, step by step.
#include <fmt/format.h>

#include <algorithm>

#include "engine/script_run_impl.h"

namespace vantorel {

void ScriptRun::ScriptDatabase(Database& database) {
  std::string text;
  left_out_ = 0;
  if (tree_ != nullptr) Step([&] { tree_->BeginDatabase(database.Name()); });
  // 1. The database's own script, asked for before its file is opened.
  Step([&] { text = database.Script(kDatabaseScriptType, kDatabaseOption2); });
  // What that read of its catalog could not read is said before anything is written from it.
  for (const std::string& gap : database.ReadGaps()) LogMessage("  " + gap);
  // 2.
  Yield();
  // 3.
  if (Dated()) Step([&] { OpenOutput(stamp_.FilePath(request_.OutputDir, database.Name(), kDatabaseFileSuffix)); });
  // 4.
  if (Dated()) Step([&] { file_.WriteLine(text); });
  if (tree_ != nullptr) Step([&] { tree_->WriteDatabaseObject(kDatabaseTreeFolder, {}, database.Name(), {text}); });
  // 5.
  Yield();
  // 6.
  if (request_.FullText) ScriptCatalogs(database);
  // 7.
  if (Dated()) CloseFile("Database");
  // 8. to 14. for each kind that is switched on.
  for (const ObjectKind& kind : DatabaseObjectKinds()) {
    if (request_.*kind.flag) ScriptKind(database, kind);
  }
  if (!request_.Data.empty()) ScriptReferenceData(database);
  if (!filter_.Empty()) {
    LogMessage(fmt::format("  * {} {} left out by the filters.", left_out_, left_out_ == 1 ? "object" : "objects"));
  }
  if (tree_ != nullptr) Step([&] { tree_->EndDatabase(); });
  // 15.
  Step([&] { LogMessage("* Database " + database.Name() + " scripted."); });
}

// Whether the filters let the element through; counts it when they do not.
bool ScriptRun::Admits(const ObjectKind& kind, ScriptObject& element) {
  if (filter_.Empty()) return true;
  bool admitted = true;
  Step([&] { admitted = filter_.Admits(kind, element.Schema(), element.Name()); });
  if (!admitted) ++left_out_;
  return admitted;
}

// 6. The full-text catalogs, into the open database file.
void ScriptRun::ScriptCatalogs(Database& database) {
  const ObjectKind& kind = FullTextCatalogKind();
  const int errors_before = context_.errors_logged;
  // 6.1
  LogMessage(kind.heading);
  Tell([&](RunProgress& p) { p.PhaseStarted(RunPhase::kScripting, database_name_, kind.CountedName()); });
  // 6.2
  counter_.Reset();
  // 6.3
  const bool whole = ForEach<ScriptObject>(
      [&]() -> Collection<ScriptObject>& { return (database.*kind.collection)(); },
      [&](ScriptObject& catalog) {
        TellTotals(database);
        if (!Admits(kind, catalog)) {
          Tell([&](RunProgress& p) { p.ObjectSkipped(kind.CountedName()); });
          return;
        }
        // 6.3.1
        if (Step([&] { counter_.Raise(); })) Tell([&](RunProgress& p) { p.ObjectsScripted(kind.CountedName(), 1); });
        // 6.3.2
        Step([&] { LogMessage(kind.label + counter_.Text() + ": " + catalog.Name()); });
        std::string text;
        // 6.3.3
        Step([&] { text = catalog.Script(kind.script_type, kind.Option2(request_)); });
        // 6.3.4
        if (Dated()) Step([&] { file_.WriteLine(text); });
        // 6.3.5
        if (Dated()) Step([&] { file_.WriteLine("GO"); });
        if (tree_ != nullptr)
          Step([&] { tree_->WriteDatabaseObject(kind.tree_folder, catalog.Schema(), catalog.Name(), {text, "GO"}); });
        // 6.3.6
        Yield();
      });
  TreeKindDone(kind.tree_folder, whole, errors_before);
  // 6.4
  LogMessage("  * " + counter_.Text() + kind.count_ending);
  // 6.5
  Yield();
}

void ScriptRun::ScriptKind(Database& database, const ObjectKind& kind) {
  const int errors_before = context_.errors_logged;
  // 8.
  LogMessage(kind.heading);
  Tell([&](RunProgress& p) { p.PhaseStarted(RunPhase::kScripting, database_name_, kind.CountedName()); });
  // 9.
  if (Dated()) Step([&] { OpenOutput(stamp_.FilePath(request_.OutputDir, database.Name(), kind.suffix)); });
  // 10.
  counter_.Reset();
  int awaiting = 0;  // scripted with a password to fill in
  // 11.
  const bool whole = ForEach<ScriptObject>(
      [&]() -> Collection<ScriptObject>& { return (database.*kind.collection)(); },
      [&](ScriptObject& element) {
        TellTotals(database);
        // 11.1 The skip test; when it fails the element is scripted. The filters follow.
        if ((kind.skip != nullptr && !Test([&] { return !(element.*kind.skip)(); })) || !Admits(kind, element)) {
          Tell([&](RunProgress& p) { p.ObjectSkipped(kind.CountedName()); });
          return;
        }
        // 11.2
        if (Step([&] { counter_.Raise(); })) Tell([&](RunProgress& p) { p.ObjectsScripted(kind.CountedName(), 1); });
        // 11.3
        Step([&] { LogMessage(kind.label + counter_.Text() + ": " + element.Name()); });
        std::string text;
        // 11.4
        if (Step([&] { text = element.Script(kind.script_type, kind.Option2(request_)); }) && element.AwaitsPassword())
          ++awaiting;
        // 11.5
        Yield();
        // 11.6
        if (Dated()) Step([&] { file_.WriteLine(text); });
        if (tree_ != nullptr)
          Step([&] { tree_->WriteDatabaseObject(kind.tree_folder, element.Schema(), element.Name(), {text}); });
        // 11.7
        Yield();
      });
  // 12.
  if (Dated()) CloseFile(kind.CountedName());
  TreeKindDone(kind.tree_folder, whole, errors_before);
  // 13.
  LogMessage("  * " + counter_.Text() + kind.count_ending);
  if (awaiting > 0)
    LogMessage(
        fmt::format("  * {} of them with an empty password to fill in (the catalog gives none): each is "
                    "created only once it is filled in.",
                    awaiting));
  // 14.
  Yield();
}

// The reference data: the tables --data chose (that the filters let through), their rows
// in one file in the order they load, and one file each in the tree.
void ScriptRun::ScriptReferenceData(Database& database) {
  const ObjectKind& tables = TablesKind();
  const int errors_before = context_.errors_logged;
  LogMessage("  - Generating INSERT statements for the rows of reference tables:");
  std::vector<std::pair<std::string, std::string>> chosen;
  const bool whole = ForEach<ScriptObject>(
      [&]() -> Collection<ScriptObject>& { return database.Tables(); },
      [&](ScriptObject& table) {
        if (!Test([&] { return !table.SystemObject(); })) return;
        Step([&] {
          const std::string schema = table.Schema();
          const std::string name = table.Name();
          if (data_filter_.Admits(tables, schema, name) && (filter_.Empty() || filter_.Admits(tables, schema, name)))
            chosen.emplace_back(schema, name);
        });
      });
  std::vector<DataTable> plan;
  if (!chosen.empty()) Step([&] { plan = database.PlanData(chosen, request_.DataMaxRows); });
  // The file of a database with chosen tables is written even when each was left out, so
  // that an earlier run's file of the day does not stand for this one.
  const bool any = std::any_of(plan.begin(), plan.end(), [](const DataTable& t) { return t.not_scripted.empty(); });
  if (Dated() && !plan.empty()) {
    Step([&] { OpenOutput(stamp_.FilePath(request_.OutputDir, database.Name(), kDataFileSuffix)); });
    if (!any) Step([&] { file_.WriteLine("-- No rows: each table chosen was left out, as the log says."); });
  }
  counter_.Reset();
  for (const DataTable& table : plan) {
    const std::string name = table.schema + "." + table.name;
    if (!table.not_scripted.empty()) {
      LogMessage("    - The rows of " + name + " are not scripted: " + table.not_scripted +
                 (table.rows > request_.DataMaxRows ? " (--data-max-rows)." : "."));
      continue;
    }
    Step([&] { counter_.Raise(); });
    Step([&] { LogMessage("    - Generating INSERT statements for table " + counter_.Text() + ": " + name); });
    bool tree_file = false;
    if (tree_ != nullptr)
      tree_file = Step([&] { tree_->BeginDatabaseObjectFile(kDataTreeFolder, table.schema, table.name); });
    int64_t rows = 0;
    bool started = false;
    const bool written = Step([&] {
      // Rows already written cannot be taken back: a retry after a part of them would
      // write them twice.
      if (started)
        throw VError(err::kInvalidCall, "the rows of " + name + " were written in part when the read failed");
      rows = database.ScriptData(table, request_.DataMaxRows, [&](std::string_view text) {
        started = true;
        if (Dated()) file_.WriteText(text);
        if (tree_file) tree_->WriteObjectText(text);
      });
    });
    if (written && tree_file) Step([&] { tree_->EndObjectFile(); });
    if (written) LogMessage(fmt::format("      * {} {}.", rows, rows == 1 ? "row" : "rows"));
    Yield();
  }
  if (Dated() && !plan.empty()) CloseFile("Data");
  TreeKindDone(kDataTreeFolder, whole, errors_before);
  LogMessage("  * " + counter_.Text() + " tables' rows scripted.");
  Yield();
}

}  // namespace vantorel
