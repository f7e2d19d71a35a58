// The run in progress: its request and environment, stamp, checkpoint, open file and
// the step runner through which every unit of work meets the recovery. Private to the
// engine.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/text_file.h"
#include "engine/counter32.h"
#include "engine/object_filter.h"
#include "engine/object_kinds.h"
#include "engine/object_tree.h"
#include "engine/output_naming.h"
#include "engine/recovery.h"
#include "engine/run_env.h"
#include "engine/run_report.h"
#include "engine/script_request.h"
#include "engine/script_run.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

// The recovery's outcomes that leave the step, carried to where the run resumes. Not
// derived from std::exception, so no step mistakes them for a failure.
struct SkipPackageSignal {};
struct NextDatabaseSignal {};
struct EndRunSignal {};
struct EndProgramSignal {};

class ScriptRun {
 public:
  ScriptRun(const ScriptRequest& request, RunEnv& env);
  RunResult Run();
  void ScriptDatabase(Database& database);
  const RunReport& Report() const { return report_; }

 private:
  // One unit of work. Returns true when it ran through; false when it failed and the
  // recovery chose to go on after it. Retry runs it again; the other outcomes leave by
  // their signals.
  template <class F>
  bool Step(F&& unit) {
    for (;;) {
      int32_t number = 0;
      try {
        unit();
        return true;
      } catch (const std::exception& e) {
        number = ErrorNumberOf(e);
        NoteFailure(RunFailure{number, ErrorDetailOf(e)});
      }
      switch (Recover(number, context_, env_)) {
        case Outcome::kRetry:
          continue;
        case Outcome::kGoOn:
          return false;
        case Outcome::kSkipPackage:
          throw SkipPackageSignal{};
        case Outcome::kNextDatabase:
          throw NextDatabaseSignal{};
        case Outcome::kEndRun:
          throw EndRunSignal{};
        case Outcome::kEndProgram:
          throw EndProgramSignal{};
      }
    }
  }

  // A test: its answer, or true when it failed and the run goes on into the branch.
  template <class F>
  bool Test(F&& test) {
    bool answer = true;
    if (!Step([&] { answer = test(); })) return true;
    return answer;
  }

  // A loop over a collection: starting the enumeration and each advance are steps of
  // their own; when one fails and the run goes on, the loop is left. True when the loop
  // went through to the collection's end.
  template <class T, class Start, class Body>
  bool ForEach(Start&& start, Body&& body) {
    std::unique_ptr<Enumerator<T>> items;
    if (!Step([&] { items = start().Enumerate(); })) return false;
    for (;;) {
      std::shared_ptr<T> item;
      if (!Step([&] { item = items->Next(); })) return false;
      if (item == nullptr) return true;
      body(*item);
    }
  }

  // Tells the environment's progress, if any, about the run; nothing it throws reaches
  // the run.
  template <class F>
  void Tell(F&& event) {
    RunProgress* progress = env_.Progress();
    if (progress == nullptr) return;
    try {
      event(*progress);
    } catch (...) {
    }
  }
  // Closes the open file as a step; when it went through, the file of `section` is told
  // as written.
  void CloseFile(std::string_view section);
  // The objects of the database the run will visit, told once per database when there
  // is a progress to tell (the catalog has been read by then: an element was returned).
  void TellTotals(Database& database);
  // Whether the dated files are written, and the object tree (nullptr: not written).
  bool Dated() const { return request_.Layout != FileLayout::kObjectsOnly; }
  ObjectTree* Tree() const { return tree_.get(); }
  // The database kind's elements written into the tree; prunes its folder when the kind
  // was read whole and without an error.
  void TreeKindDone(const char* folder, bool read_whole, int errors_before);
  void CommitTree();

  // Every line of the run goes to the environment's log.
  void LogMessage(std::string_view text) { env_.Log().Message(text); }
  void NoteFailure(RunFailure failure);
  // Opens the next script file and notes it among the files written.
  void OpenOutput(const std::string& path);
  void NoteFileWritten(const std::string& path);

  void Yield();
  SQLServer& Server();
  std::string ServerFile(const char* suffix) const;
  // `has`: whether the server's offering has such objects at all (server_offering.h); a
  // section of a kind it has none of is skipped with a line (`shown` names the kind there).
  // Without `has` the section is one every offering may have.
  bool SectionAllowed(bool flag, std::string_view objects, const char* shown = nullptr,
                      bool catalog::OfferingTraits::*has = nullptr);

  // What the login could not read of a section, as `ask` gives it: each sentence logged as a
  // warning and kept for the report. Returns them (none where `ask` fails: its step has
  // logged the failure).
  std::vector<std::string> NoteUnread(const std::function<std::vector<std::string>()>& ask);

  // The server-level sections.
  void SaveDtsPackages();
  void SaveOnePackage(const QueryResults& list, int32_t row);
  void ScriptOperatorsAndAlerts();
  void ScriptJobs();
  void ScriptElements(const char* section, const char* heading, const char* suffix, const char* tree_folder,
                      const char* label, const char* count_ending, Collection<ScriptObject>& (SQLServer::*collection)(),
                      int32_t option2);
  // One kind of the whole instance (instance_sections.cpp).
  void ScriptInstanceKind(InstanceKind kind);
  // The database section.
  void ScriptDatabases();
  void VisitDatabase(Database& database);
  bool Selects(Database& database);
  void NoteUnmatchedEntries();
  // Inside one database.
  void ScriptCatalogs(Database& database);
  void ScriptKind(Database& database, const ObjectKind& kind);
  bool Admits(const ObjectKind& kind, ScriptObject& element);
  // The rows of the tables --data chose, after the kinds' files.
  void ScriptReferenceData(Database& database);

  const ScriptRequest& request_;
  RunEnv& env_;
  RunStamp stamp_;
  TextFile file_;
  Counter32 database_count_;
  Counter32 counter_;
  std::shared_ptr<SQLServer> server_;
  RecoveryContext context_;
  RunReport report_;
  // The names of the databases visited by a name list, for the entries that matched none.
  std::vector<std::string> visited_names_;
  int32_t visits_ = 0;
  // The database whose files are being written, as the progress is told it.
  std::string database_name_;
  bool totals_told_ = false;
  std::unique_ptr<ObjectTree> tree_;
  ObjectFilter filter_;
  ObjectFilter data_filter_;
  int32_t left_out_ = 0;  // objects of the database in progress the filters left out
};

}  // namespace vantorel
