// --changes: a run compares its files with the last run's, object by object, and writes
// what was added, removed and changed. Two runs of the sample server (the earlier one's
// files renamed to an earlier date), and the comparison itself over small files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/platform.h"
#include "engine/run_changes.h"
#include "engine/written_objects.h"
#include "engine_fixture.h"
#include "log/activity_log.h"
#include "startup/main_entry.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The rows of `tag` in database `db` of a snapshot, with the index of `column`.
nlohmann::json& Rows(nlohmann::json& doc, const std::string& db, const std::string& tag) {
  return doc["databases"][db][tag]["rows"];
}
size_t Column(nlohmann::json& doc, const std::string& db, const std::string& tag, const std::string& column) {
  const nlohmann::json& columns = doc["databases"][db][tag]["columns"];
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i][0] == column) return i;
  ADD_FAILURE() << tag << " has no column " << column;
  return 0;
}

class ChangesRunTest : public SampleSnapshotTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& p : copies_) fs::remove(p, ec);
    SampleSnapshotTest::TearDown();
  }

  int Run(const std::string& snapshot, std::vector<std::string> args) {
    args.insert(args.begin(), {"--snapshot=" + snapshot, "--server=DEMO", "--dir=" + Dir()});
    ClearLogText();  // each run's own lines
    const int status = Main(args, env);
    ReleaseServerConnection();
    return status;
  }
  // The files of the run so far, dated a week earlier, as last week's run left them.
  void MakeEarlier() {
    for (const std::string& name : Files()) {
      ASSERT_TRUE(name.starts_with("20261222.")) << name;
      fs::rename(ToPath(Dir() + name), ToPath(Dir() + "20261215." + name.substr(9)));
    }
  }
  std::string Snapshot(const nlohmann::json& doc) {
    const fs::path dir = ToPath(Dir()).parent_path();
    const fs::path copy = dir.parent_path() / (dir.filename().string() + "-changed.json");
    std::ofstream(copy) << doc.dump(1);
    copies_.push_back(copy);
    return FromPath(copy);
  }
  // The sample with pubs changed: a column of dbo.authors wider, the view
  // reports.[author titles] dropped, a procedure dbo.new_proc added.
  std::string ChangedSample() {
    std::ifstream in(kSample);
    nlohmann::json doc = nlohmann::json::parse(in);
    const size_t object_id = Column(doc, "pubs", "columns", "object_id");
    const size_t name = Column(doc, "pubs", "columns", "name");
    const size_t max_length = Column(doc, "pubs", "columns", "max_length");
    int widened = 0;
    for (auto& row : Rows(doc, "pubs", "columns")) {
      if (row[object_id] == 2001 && row[name] == "address") {
        row[max_length] = 60;
        ++widened;
      }
    }
    EXPECT_EQ(widened, 1);
    // Every row of the view, in whatever tag names it by an object id.
    int dropped = 0;
    for (auto& [tag, table] : doc["databases"]["pubs"].items()) {
      const nlohmann::json& columns = table["columns"];
      std::vector<size_t> ids;
      for (size_t i = 0; i < columns.size(); ++i) {
        const std::string c = columns[i][0];
        if (c == "object_id" || c == "referencing_id" || c == "referenced_id" || c == "major_id") ids.push_back(i);
      }
      nlohmann::json& rows = table["rows"];
      for (size_t r = rows.size(); r-- > 0;) {
        bool names_view = false;
        for (size_t i : ids) names_view = names_view || rows[r][i] == 5002;
        if (names_view) {
          rows.erase(r);
          ++dropped;
        }
      }
    }
    EXPECT_GE(dropped, 2);
    nlohmann::json object = Rows(doc, "pubs", "objects")[0];
    object[Column(doc, "pubs", "objects", "object_id")] = 6100;
    object[Column(doc, "pubs", "objects", "name")] = "new_proc";
    object[Column(doc, "pubs", "objects", "type")] = "P";
    Rows(doc, "pubs", "objects").push_back(object);
    nlohmann::json module = Rows(doc, "pubs", "sql_modules")[0];
    module[Column(doc, "pubs", "sql_modules", "object_id")] = 6100;
    module[Column(doc, "pubs", "sql_modules", "definition")] = "CREATE PROCEDURE new_proc AS\r\nSELECT 1 AS one\r\n";
    Rows(doc, "pubs", "sql_modules").push_back(module);
    return Snapshot(doc);
  }
  std::string Sample() const { return FromPath(kSample); }

 private:
  std::vector<fs::path> copies_;
};

TEST_F(ChangesRunTest, ListsTheChangedTableTheDroppedViewAndTheAddedProcedure) {
  ASSERT_EQ(Run(Sample(), {"--db=pubs"}), 0);
  MakeEarlier();
  ASSERT_EQ(Run(ChangedSample(), {"--db=pubs", "--changes"}), 0);

  const std::vector<std::string> lines = Lines(Read(DatedName("DEMO_Changes.txt")));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Changes of DEMO in the run of 20261222");
  EXPECT_EQ(lines[1], "3 objects changed since 20261215: 1 added, 1 removed, 1 changed.");
  // Per database and kind.
  const std::vector<std::string> listed(std::find(lines.begin(), lines.end(), "Database [pubs]"),
                                        std::find(lines.begin(), lines.end(), "Differences of the changed objects"));
  EXPECT_THAT(listed, ElementsAre("Database [pubs]", "  Table", "    changed  [dbo].[authors]", "  View",
                                  "    removed  [reports].[author titles]", "  Procedure",
                                  "    added    [dbo].[new_proc]", ""));
  EXPECT_THAT(lines, ::testing::Contains("  20261222.pubs_Tables.sql with 20261215.pubs_Tables.sql"));
  // The changed table's differences, from the line that changed.
  const std::string text = Read(DatedName("DEMO_Changes.txt"));
  EXPECT_THAT(text, HasSubstr("Table [dbo].[authors] of [pubs] in 20261222.pubs_Tables.sql\r\n@@ -"));
  EXPECT_THAT(text, HasSubstr("\r\n-    [address] varchar(40) NULL,\r\n+    [address] varchar(60) NULL,\r\n"));

  // The log's count comes after "Ready.", as its last line.
  EXPECT_THAT(LogFrom("Ready."), ElementsAre("Ready.", "3 objects changed since 20261215."));
  if (std::getenv("VANTOREL_SHOW_CHANGES") != nullptr) std::cout << text;
}

TEST_F(ChangesRunTest, UnchangedServerGivesAnEmptyList) {
  // The whole server: its own files (logins, jobs, alerts, devices) and every database.
  const std::vector<std::string> all = {"--db=USER", "--dba=ALL"};
  const int first = Run(Sample(), all);
  MakeEarlier();
  std::vector<std::string> again = all;
  again.push_back("--changes");
  EXPECT_EQ(Run(Sample(), again), first);

  const std::vector<std::string> lines = Lines(Read(DatedName("DEMO_Changes.txt")));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "0 objects changed since 20261215: 0 added, 0 removed, 0 changed.");
  EXPECT_THAT(lines, Not(::testing::Contains(::testing::StartsWith("Database ["))));
  EXPECT_THAT(lines, Not(::testing::Contains("Server")));
  EXPECT_THAT(lines, ::testing::Contains("  20261222.DEMO_Logins.sql with 20261215.DEMO_Logins.sql"));
  EXPECT_TRUE(LogHas("0 objects changed since 20261215."));
}

TEST_F(ChangesRunTest, WithoutAnEarlierRunTheFileSaysSo) {
  ASSERT_EQ(Run(Sample(), {"--db=pubs", "--changes"}), 0);
  EXPECT_THAT(Read(DatedName("DEMO_Changes.txt")), HasSubstr("\r\nNo earlier run to compare with:"));
  EXPECT_THAT(LogFrom("Ready."), ElementsAre("Ready.", "No earlier run to compare with."));
}

TEST_F(ChangesRunTest, ScriptsAndLogAreThoseOfARunWithoutIt) {
  ASSERT_EQ(Run(Sample(), {"--db=pubs"}), 0);
  // The log's lines without their time of day.
  auto read = [&](const std::string& name) {
    return name.ends_with("_Log.txt") ? std::regex_replace(Read(name), std::regex("\\d\\d:\\d\\d:\\d\\d"), "T")
                                      : Read(name);
  };
  std::map<std::string, std::string> without;
  for (const std::string& name : Files()) without[name] = read(name);
  const std::vector<std::string> log_without = LogLines();
  for (const std::string& name : Files()) fs::remove(ToPath(Dir() + name));

  ASSERT_EQ(Run(Sample(), {"--db=pubs", "--changes"}), 0);
  std::map<std::string, std::string> with;
  for (const std::string& name : Files()) with[name] = read(name);
  ASSERT_EQ(with.erase(DatedName("DEMO_Changes.txt")), 1u);
  const std::string log_name = DatedName("DEMO_Log.txt");
  // The log file has one line more: the count after "Ready.".
  std::string& log = with[log_name];
  const size_t count_line = log.find("\tNo earlier run to compare with.\r\n");
  ASSERT_NE(count_line, std::string::npos);
  const size_t line_start = log.rfind('\n', count_line) + 1;
  log.erase(line_start, log.find('\n', count_line) + 1 - line_start);
  for (const auto& [name, text] : without) EXPECT_TRUE(with[name] == text) << name;
  EXPECT_EQ(with.size(), without.size());
  std::vector<std::string> log_with = LogLines();
  ASSERT_FALSE(log_with.empty());
  log_with.pop_back();
  EXPECT_EQ(log_with, log_without);
}

// Every object the run wrote into a dated file is found there again whole: the object
// tree of the same run holds each one's text in a file of its own.
TEST_F(ChangesRunTest, EachObjectOfTheDatedFilesIsTheTextTheTreeHoldsForIt) {
  Run(Sample(), {"--db=USER", "--dba=ALL", "--layout=objects"});
  // The tree's texts, without the note that the first object of a dated file carries (with,
  // in a Users file, the note on the contained users' passwords to fill in).
  static const std::regex note(
      "-- The \\w+ file of \\[[^\\r]*\\]\\. The files of a database run in this order[^\\r]*\\r\\n"
      "-- Database, Users,[^\\r]*\\r\\n"
      "(?:-- The catalog gives no password of a contained user[^\\r]*\\r\\n-- to fill in,[^\\r]*\\r\\n)?");
  // And without the batches the last procedure carries for its whole file.
  static const std::regex enabled(
      "-- (?:Database triggers enabled on the source|Database audit specification \\[[^\\r]*\\]), now that this "
      "database's files have run:\\r\\n(?:[^\\r]*\\r\\n)*?GO\\r\\n");
  std::multiset<std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(ToPath(Dir() + "DEMO"))) {
    const std::string path = FromPath(e.path());
    // The Agent's collections are one file each in the tree.
    if (!e.is_regular_file() || !path.ends_with(".sql") || path.find("Agent") != std::string::npos) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    tree.insert(std::regex_replace(std::regex_replace(text.str(), note, ""), enabled, ""));
  }
  std::multiset<std::string> split;
  for (const std::string& name : Files()) {
    if (!name.ends_with(".sql") || name.ends_with("_Alerts.sql") || name.ends_with("_Jobs.sql")) continue;
    for (const WrittenObject& o : SplitWrittenObjects(Read(name)).objects) {
      std::string text;
      for (const std::string& line : o.lines) text += line + "\r\n";
      split.insert(text);
    }
  }
  EXPECT_GT(tree.size(), 40u);
  EXPECT_EQ(split.size(), tree.size());
  for (const std::string& text : tree) EXPECT_EQ(split.count(text), tree.count(text)) << text.substr(0, 300);
}

// A list asked for and not written is no success: status 2, and stderr says why.
TEST_F(ChangesRunTest, AListThatCannotBeWrittenEndsTheRunWithStatusTwo) {
  fs::create_directories(ToPath(Dir() + DatedName("DEMO_Changes.txt")));  // a directory where the file goes
  ::testing::internal::CaptureStderr();
  const int status = Run(Sample(), {"--db=pubs", "--changes"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_THAT(err, HasSubstr("finished, but the list of changes \"" + Dir() + DatedName("DEMO_Changes.txt") +
                             "\" was not written: Error: 0x"));
  // The comparison itself went through and is logged.
  EXPECT_THAT(LogFrom("Ready."), ElementsAre("Ready.", "No earlier run to compare with."));
}

TEST_F(ChangesRunTest, NeedsTheDatedFiles) {
  EXPECT_EQ(Run(Sample(), {"--db=pubs", "--changes", "--layout=objects-only"}), 2);
  EXPECT_TRUE(Files().empty());
}

// The comparison over files written by hand: the newest earlier file of each name, a
// file that is new, a package compared as a whole.
class CompareFilesTest : public EngineTest {};

std::string Login(const std::string& name, const std::string& body) {
  return "-- Login: [" + name + "]\r\n" + body + "\r\nGO\r\n\r\n";
}

TEST_F(CompareFilesTest, TakesTheNewestEarlierFileOfEachName) {
  Write("20261201.S_Logins.sql", Login("old", "x"));
  Write("20261215.S_Logins.sql", Login("a", "CREATE LOGIN a;") + Login("b", "CREATE LOGIN b;"));
  Write("20261230.S_Logins.sql", Login("later", "x"));  // dated after the run: not its past
  Write("20261222.S_Logins.sql", Login("a", "CREATE LOGIN a WITH CHECK_POLICY = OFF;") + Login("c", "CREATE LOGIN c;"));
  Write("20261215.Pkg.dts", "\x01\x02");
  Write("20261222.Pkg.dts", "\x01\x03");
  Write("20261222.S_BackupDevices.sql", "-- Backup device: [d]\r\nEXEC sp_addumpdevice;\r\nGO\r\n");
  const RunChanges changes = CompareWithEarlierFiles(
      {Dir() + "20261222.S_Logins.sql", Dir() + "20261222.Pkg.dts", Dir() + "20261222.S_BackupDevices.sql"});
  EXPECT_EQ(changes.date, "20261222");
  EXPECT_EQ(changes.since, "20261215");
  std::vector<std::string> seen;
  for (const ObjectChange& c : changes.changes) {
    seen.push_back(std::string(c.what == ObjectChange::What::kAdded     ? "added "
                               : c.what == ObjectChange::What::kRemoved ? "removed "
                                                                        : "changed ") +
                   c.kind + " " + c.name + " in " + c.file);
  }
  EXPECT_THAT(seen,
              ElementsAre("added Login [c] in 20261222.S_Logins.sql", "removed Login [b] in 20261222.S_Logins.sql",
                          "changed Login [a] in 20261222.S_Logins.sql", "changed DTS package Pkg in 20261222.Pkg.dts",
                          "added Backup device [d] in 20261222.S_BackupDevices.sql"));
  EXPECT_THAT(changes.changes[2].diff, ElementsAre("@@ -1,4 +1,4 @@", " -- Login: [a]", "-CREATE LOGIN a;",
                                                   "+CREATE LOGIN a WITH CHECK_POLICY = OFF;", " GO", " "));
  ASSERT_EQ(changes.files.size(), 3u);
  EXPECT_EQ(changes.files[0].earlier, "20261215.S_Logins.sql");
  EXPECT_EQ(changes.files[2].earlier, "");
  EXPECT_EQ(ChangesLogLine(changes), "5 objects changed since 20261215.");
  const std::vector<std::string> lines = ChangesFileLines(changes, "S");
  EXPECT_THAT(lines,
              ::testing::Contains("  20261222.S_BackupDevices.sql: new, no earlier file (its objects are added)"));
  EXPECT_THAT(lines, ::testing::Contains("  (not a text file: its differences are not shown)"));
}

TEST_F(CompareFilesTest, OneObjectIsCountedAsOne) {
  Write("20261215.S_Logins.sql", Login("a", "x"));
  Write("20261222.S_Logins.sql", Login("a", "y"));
  const RunChanges changes = CompareWithEarlierFiles({Dir() + "20261222.S_Logins.sql"});
  EXPECT_EQ(ChangesLogLine(changes), "1 object changed since 20261215.");
  const RunChanges none = CompareWithEarlierFiles({});
  EXPECT_EQ(ChangesLogLine(none), "No earlier run to compare with.");
}

}  // namespace
}  // namespace vantorel::testing
