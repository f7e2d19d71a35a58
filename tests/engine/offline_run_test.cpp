// End to end through the offline backend: Main with --snapshot on the bundled sample
// server, and on copies of it with faults declared, the way a scheduler would run it.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/platform.h"
#include "engine/output_naming.h"
#include "engine_fixture.h"
#include "log/activity_log.h"
#include "serveradmin/sql_server.h"
#include "startup/main_entry.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

using ::testing::ElementsAre;

class OfflineRunTest : public SampleSnapshotTest {
 protected:
  // A copy of the sample with these faults, in the output directory's parent.
  std::string SampleWith(const nlohmann::json& declared) const {
    return SampleEdited([&](nlohmann::json& doc) { doc["faults"] = declared; });
  }
  // A copy of the sample changed by `edit`, in the output directory's parent.
  template <class Edit>
  std::string SampleEdited(Edit edit) const {
    std::ifstream in(kSample);
    nlohmann::json doc = nlohmann::json::parse(in);
    edit(doc);
    const fs::path dir = ToPath(Dir()).parent_path();
    const fs::path copy = dir.parent_path() / (dir.filename().string() + ".json");
    std::ofstream(copy) << doc.dump(1);
    copies_.push_back(copy);
    return FromPath(copy);
  }
  int Run(const std::string& snapshot, std::vector<std::string> args) {
    args.insert(args.begin(), "--snapshot=" + snapshot);
    args.push_back("--dir=" + Dir());
    return Main(args, env);
  }
  std::vector<std::string> Matching(const std::string& pattern) const {
    const std::regex re(pattern);
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
      std::smatch m;
      if (std::regex_match(line, m, re)) out.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return out;
  }
  ~OfflineRunTest() override {
    std::error_code ec;
    for (const fs::path& p : copies_) fs::remove(p, ec);
  }

 private:
  mutable std::vector<fs::path> copies_;
};

TEST_F(OfflineRunTest, ACapturedManagedServiceIsNamedAfterTheConnectionLine) {
  // The sample as a capture of a Managed Instance would hold it: the edition is in the
  // server's rows, so the offline run knows the offering as the live one did.
  const std::string snapshot = SampleEdited([](nlohmann::json& doc) {
    using nlohmann::json;
    doc["server"]["server_version"]["columns"] =
        json::array({json::array({"major_version", "int"}), json::array({"engine_edition", "int"}),
                     json::array({"has_rdsadmin", "bit"}), json::array({"has_cloud_sql_root_role", "bit"}),
                     json::array({"reader_is_sysadmin", "bit"})});
    doc["server"]["server_version"]["rows"] = json::array({json::array({12, 8, 0, 0, 1})});
  });
  EXPECT_EQ(Run(snapshot, {"/S=SAMPLE /DB=pubs"}), 0);
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Connecting to: SAMPLE");
  EXPECT_EQ(lines[2], "Server is Azure SQL Managed Instance (EngineEdition 8)");
  EXPECT_EQ(lines[3], "Generating scripts for Databases:");
  EXPECT_EQ(lines.back(), "Ready.");
}

TEST_F(OfflineRunTest, TheSampleServerIsScriptedWhole) {
  const int status = Run(FromPath(kSample), {"/S=SAMPLE /DB=ALL /DBA=ALL /DEL=4"});
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Using Trusted Connection");
  EXPECT_EQ(lines[1], "Connecting to: SAMPLE");
  EXPECT_EQ(lines[2], "Deleting old files in [" + Dir() + "]:");
  EXPECT_EQ(lines.back(), "Ready.");
  EXPECT_EQ(Read("20261222.SAMPLE_Log.txt"), LogText() + "\r\n");
  // Errors on the way (the sample may hold a package of another version) give 2.
  EXPECT_EQ(status, Matching("Error: 0x.*").empty() ? 0 : 2);
  // Every database numbered in order, each with its nine files and its closing line.
  const std::vector<std::string> databases = Matching("- Generating T-SQL code for Database \\d+: (.*)");
  ASSERT_FALSE(databases.empty());
  EXPECT_TRUE(LogHas(std::to_string(databases.size()) + " Databases scripted."));
  for (const std::string& db : databases) {
    EXPECT_TRUE(LogHas("* Database " + db + " scripted.")) << db;
    for (const char* suffix : {"_Database.sql", "_Tables.sql", "_Views.sql", "_Procs.sql", "_Rules.sql",
                               "_Defaults.sql", "_Users.sql", "_DBRoles.sql", "_UDTs.sql"})
      EXPECT_TRUE(Exists(DatedName(EscapeFileNamePart(db) + suffix))) << db << suffix;
  }
  for (const char* suffix : {"_Alerts.sql", "_Jobs.sql", "_Logins.sql", "_BackupDevices.sql"})
    EXPECT_TRUE(Exists(DatedName(std::string("SAMPLE") + suffix))) << suffix;
  // Each package is saved, or reported as skipped and not saved.
  const std::vector<std::string> packages = Matching("- Saving DTS package \\d+: (.*)");
  EXPECT_TRUE(LogHas("* " + std::to_string(packages.size()) + " DTS packages saved."));
  for (const std::string& p : packages) {
    const bool skipped = LogHas("DTS Package " + p + " has wrong version number. Package skipped.");
    EXPECT_NE(Exists(DatedName(p + ".dts")), skipped) << p;
  }
}

TEST_F(OfflineRunTest, AFailingServerSectionEndsTheRunWithStatusOne) {
  const std::string snapshot = SampleWith({{{"operation", "Jobs.Script"}, {"error", "0x800400E5"}}});
  EXPECT_EQ(Run(snapshot, {"/S=SAMPLE /DB=ALL /DBA=ALL"}), 1);
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 4, lines.end()),
              ElementsAre("Error: 0x800400E5\t" + StandardMessage(static_cast<int32_t>(0x800400E5u)),
                          "Unanticipated error.", "Checkpoint: jobs", "Aborting program."));
  EXPECT_FALSE(Exists(DatedName("SAMPLE_Jobs.sql")));
  EXPECT_TRUE(Exists("20261222.SAMPLE_Log.txt"));
}

TEST_F(OfflineRunTest, AFailingDatabaseIsSkippedAndTheNextOneScripted) {
  const std::string snapshot = SampleWith({{{"operation", "pubs.Tables.Enumerate"}, {"error", "0x800404EC"}}});
  EXPECT_EQ(Run(snapshot, {"/S=SAMPLE /DB=pubs,Sales"}), 2);
  EXPECT_THAT(Matching("- Generating T-SQL code for Database (.*)"), ElementsAre("1: pubs", "2: Sales"));
  EXPECT_TRUE(LogHas("Error scripting database. Resuming with next one."));
  EXPECT_FALSE(LogHas("* Database pubs scripted."));
  EXPECT_TRUE(LogHas("* Database Sales scripted."));
  EXPECT_TRUE(LogHas("2 Databases scripted."));
  // The tables file it had begun is given up, not left empty under its name.
  EXPECT_FALSE(Exists(DatedName("pubs_Tables.sql")));
  EXPECT_FALSE(Exists(DatedName("pubs_Views.sql")));
}

TEST_F(OfflineRunTest, ADatabaseThatIsNotThereLowersTheCount) {
  const std::string snapshot = SampleWith({{{"operation", "pubs.Script"}, {"error", "0x80045510"}}});
  EXPECT_EQ(Run(snapshot, {"/S=SAMPLE /DB=PUBS,Sales"}), 2);
  EXPECT_TRUE(LogHas("Database PUBS does not exist. Resuming with next one."));
  EXPECT_THAT(Matching("- Generating T-SQL code for Database (.*)"), ElementsAre("1: pubs", "1: Sales"));
  EXPECT_TRUE(LogHas("1 Databases scripted."));
}

TEST_F(OfflineRunTest, AServerThatRefusesTheConnectionGetsTheFailurePath) {
  const std::string snapshot = SampleWith({{{"operation", "Connect"}, {"error", "0x80040011"}}});
  EXPECT_EQ(Run(snapshot, {"/S=SAMPLE /DB=ALL"}), 1);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Using Trusted Connection");
  EXPECT_EQ(lines[1], "Connecting to: SAMPLE");
  EXPECT_EQ(lines[2].rfind("Error: 0x80040011\t", 0), 0u);
  EXPECT_EQ(lines[3], "Failed to connect to the server. Program aborted.");
  EXPECT_THAT(Files(), ElementsAre("20261222.SAMPLE_Log.txt"));
}

}  // namespace
}  // namespace vantorel::testing
