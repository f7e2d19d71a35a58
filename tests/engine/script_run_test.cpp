// The frame of a run: the whole log of a full run, the files and their contents, the
// gates of the server-level sections, the choice of databases, the kinds, the names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "base/encoding.h"
#include "base/error.h"
#include "base/platform.h"
#include "engine/counter32.h"
#include "engine/script_run.h"
#include "engine_fixture.h"
#include "log/activity_log.h"
#include "support/owner_only.h"

namespace vantorel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class ScriptRunTest : public EngineTest {
 protected:
  // The "n: name" of every database line, in log order.
  std::vector<std::string> ScriptedDatabases() const {
    const std::string prefix = "- Generating T-SQL code for Database ";
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }
};

TEST_F(ScriptRunTest, FullRunLogsEveryLineInOrder) {
  BuildSampleServer();
  EXPECT_EQ(Generate(FullRequest()), RunResult::kReady);
  EXPECT_THAT(LogLines(), ElementsAreArray(std::vector<std::string>{
                              "Saving DTS packages as Structured Storage Files:",
                              "- Saving DTS package 1: Pkg1",
                              "- Saving DTS package 2: Nightly Load",
                              "* 2 DTS packages saved.",
                              "Generating script for Operators and Alerts:",
                              "* 2 Operators and 3 Alerts scripted.",
                              "Generating script for SQL Agent Jobs:",
                              "* 4 SQL Agent Jobs scripted.",
                              "Generating script for Server Logins:",
                              "- Generating T-SQL code for Server Login 1: sa",
                              "- Generating T-SQL code for Server Login 2: BUILTIN\\Administrators",
                              "- Generating T-SQL code for Server Login 3: reader",
                              "* 3 Server Logins scripted.",
                              "Generating script for Backup Devices:",
                              "- Generating T-SQL code for Backup Device 1: nightly_dump",
                              "* 1 Backup Devices scripted.",
                              "Generating scripts for Databases:",
                              "- Generating T-SQL code for Database 1: master",
                              "  - Generating scripts for FullText Catalogs:",
                              "  * 0 FullText Catalogs scripted.",
                              "  - Generating scripts for Tables, Indexes and Triggers:",
                              "  * 0 Tables scripted.",
                              "  - Generating scripts for Views:",
                              "  * 0 Views scripted.",
                              "  - Generating scripts for Stored Procedures:",
                              "  * 0 Stored Procedures scripted.",
                              "  - Generating scripts for Rules:",
                              "  * 0 Rules scripted.",
                              "  - Generating scripts for Defaults:",
                              "  * 0 Defaults scripted.",
                              "  - Generating scripts for Users:",
                              "  * 0 Users scripted.",
                              "  - Generating scripts for Database Roles:",
                              "  * 0 Database Roles scripted.",
                              "  - Generating scripts for User Defined Datatypes:",
                              "  * 0 User Defined Datatypes scripted.",
                              "* Database master scripted.",
                              "- Generating T-SQL code for Database 2: pubs",
                              "  - Generating scripts for FullText Catalogs:",
                              "    - Generating T-SQL code for FullText Catalog 1: pubs_ft",
                              "  * 1 FullText Catalogs scripted.",
                              "  - Generating scripts for Tables, Indexes and Triggers:",
                              "    - Generating T-SQL code for Table 1: authors",
                              "    - Generating T-SQL code for Table 2: titles",
                              "  * 2 Tables scripted.",
                              "  - Generating scripts for Views:",
                              "    - Generating T-SQL code for View 1: titleview",
                              "  * 1 Views scripted.",
                              "  - Generating scripts for Stored Procedures:",
                              "    - Generating T-SQL code for Procedure 1: byroyalty",
                              "  * 1 Stored Procedures scripted.",
                              "  - Generating scripts for Rules:",
                              "    - Generating T-SQL code for Rule 1: r_zip",
                              "  * 1 Rules scripted.",
                              "  - Generating scripts for Defaults:",
                              "    - Generating T-SQL code for Default 1: d_phone",
                              "  * 1 Defaults scripted.",
                              "  - Generating scripts for Users:",
                              "    - Generating T-SQL code for User 1: reader",
                              "  * 1 Users scripted.",
                              "  - Generating scripts for Database Roles:",
                              "    - Generating T-SQL code for Database Role 1: sales_app",
                              "    - Generating T-SQL code for Database Role 2: editors",
                              "  * 2 Database Roles scripted.",
                              "  - Generating scripts for User Defined Datatypes:",
                              "    - Generating T-SQL code for User Defined Datatype 1: empid",
                              "  * 1 User Defined Datatypes scripted.",
                              "* Database pubs scripted.",
                              "2 Databases scripted.",
                              "Ready.",
                          }));
}

TEST_F(ScriptRunTest, FullRunWritesEveryFileWithTheServersTexts) {
  BuildSampleServer();
  ASSERT_EQ(Generate(FullRequest()), RunResult::kReady);
  std::vector<std::string> expected = {"Nightly Load.dts",        "Pkg1.dts",       "SALES_Alerts.sql",
                                       "SALES_BackupDevices.sql", "SALES_Jobs.sql", "SALES_Logins.sql"};
  for (const char* db : {"master", "pubs"}) {
    for (const char* suffix : {"_DBRoles.sql", "_Database.sql", "_Defaults.sql", "_Procs.sql", "_Rules.sql",
                               "_Tables.sql", "_UDTs.sql", "_Users.sql", "_Views.sql"})
      expected.push_back(std::string(db) + suffix);
  }
  for (std::string& e : expected) e = DatedName(e);
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(Files(), ElementsAreArray(expected));

  EXPECT_EQ(Read(DatedName("Pkg1.dts")), "DTS Pkg1 flags=256 login=");
  EXPECT_EQ(Read(DatedName("SALES_Alerts.sql")), "OPERATORS all t=393255 o=0\r\nALERTS all t=393255 o=1024\r\n");
  EXPECT_EQ(Read(DatedName("SALES_Jobs.sql")), "JOBS all t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("SALES_Logins.sql")),
            "LOGIN sa t=393255 o=1048576\r\nLOGIN BUILTIN\\Administrators t=393255 o=1048576\r\n"
            "LOGIN reader t=393255 o=1048576\r\n");
  EXPECT_EQ(Read(DatedName("SALES_BackupDevices.sql")), "DEVICE nightly_dump t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Database.sql")),
            "DATABASE pubs t=393255 o=0\r\nFullTextCatalogs pubs_ft t=393255 o=2097152\r\nGO\r\n");
  EXPECT_EQ(Read(DatedName("master_Database.sql")), "DATABASE master t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Tables.sql")),
            "Tables authors t=533143743 o=524288\r\nTables titles t=533143743 o=524288\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Views.sql")), "Views titleview t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Procs.sql")), "StoredProcedures byroyalty t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Rules.sql")), "Rules r_zip t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Defaults.sql")), "Defaults d_phone t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Users.sql")), "Users reader t=393255 o=1048576\r\n");
  EXPECT_EQ(Read(DatedName("pubs_DBRoles.sql")),
            "DatabaseRoles sales_app t=393255 o=0\r\nDatabaseRoles editors t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_UDTs.sql")), "UserDefinedDatatypes empid t=393255 o=0\r\n");
  // An empty kind gives an empty file.
  EXPECT_EQ(Read(DatedName("master_Tables.sql")), "");
  EXPECT_EQ(Read(DatedName("master_Views.sql")), "");
}

// The logins' file holds password hashes: its owner's only, also when an earlier run of
// the day left it readable. The other scripts are left as the directory has them.
TEST_F(ScriptRunTest, TheLoginsFileIsItsOwnersOnly) {
  BuildSampleServer();
  Write(DatedName("SALES_Logins.sql"), "an earlier run's file");
  fs::permissions(ToPath(Dir() + DatedName("SALES_Logins.sql")), fs::perms::all, fs::perm_options::add);
  ASSERT_EQ(Generate(FullRequest()), RunResult::kReady);
  EXPECT_EQ(Read(DatedName("SALES_Logins.sql")),
            "LOGIN sa t=393255 o=1048576\r\nLOGIN BUILTIN\\Administrators t=393255 o=1048576\r\n"
            "LOGIN reader t=393255 o=1048576\r\n");
  if (!AccessListsAreKept()) GTEST_SKIP() << "wine keeps no access lists: checked on Windows";
  EXPECT_EQ(WhyNotOwnerOnly(ToPath(Dir() + DatedName("SALES_Logins.sql"))), "");
}

TEST_F(ScriptRunTest, MembershipIsAskedBeforeEachOfTheFiveSections) {
  BuildSampleServer();
  ScriptRequest r = FullRequest();
  r.Alerts = false;
  r.Databases.reset();
  Generate(r);
  EXPECT_EQ(faults->Count("IsSysadmin"), 5);
  EXPECT_FALSE(LogHas("Generating script for Operators and Alerts:"));
  EXPECT_FALSE(Exists(DatedName("SALES_Alerts.sql")));
}

TEST_F(ScriptRunTest, ALoginOutsideSysadminGetsNoServerLevelFileOrLine) {
  BuildSampleServer();
  server->sysadmin = false;
  ScriptRequest r = FullRequest();
  r.Databases = std::vector<std::string>{"pubs"};
  EXPECT_EQ(Generate(r), RunResult::kReady);
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Generating scripts for Databases:");
  EXPECT_EQ(lines.back(), "Ready.");
  for (const std::string& f : Files()) EXPECT_EQ(f.find("SALES"), std::string::npos) << f;
  EXPECT_TRUE(Exists(DatedName("pubs_Tables.sql")));
}

// A managed service has no objects of some server-level kinds: each asked for is skipped with
// one line, not as an error, and writes no file; the others run as on a box server.
TEST_F(ScriptRunTest, KindsAServiceHasNoneOfAreSkippedWithALineEach) {
  struct Case {
    int32_t edition;
    std::vector<std::string> skipped;
  };
  const Case cases[] = {
      {5,
       {"Skipped DTS packages: Azure SQL Database has none.",
        "Skipped Operators and Alerts: Azure SQL Database has none.",
        "Skipped SQL Agent Jobs: Azure SQL Database has none.",
        "Skipped Backup Devices: Azure SQL Database has none."}},
      // A Managed Instance has msdb: its packages table, if any, is probed as on a box.
      {8, {"Skipped Backup Devices: Azure SQL Managed Instance has none."}},
      {3, {}},
  };
  for (const Case& c : cases) {
    BuildSampleServer();
    ClearLogText();
    server->identity.facts.engine_edition = c.edition;
    server->identity.offering = catalog::OfferingOf(server->identity.facts);
    ScriptRequest r = FullRequest();
    r.Databases.reset();
    EXPECT_EQ(Generate(r), RunResult::kReady) << c.edition;
    std::vector<std::string> skipped;
    for (const std::string& line : LogLines())
      if (line.rfind("Skipped ", 0) == 0) skipped.push_back(line);
    EXPECT_EQ(skipped, c.skipped) << c.edition;
    EXPECT_TRUE(LogHas("Generating script for Server Logins:")) << c.edition;
    const bool agent = c.edition != 5;
    EXPECT_EQ(Exists(DatedName("SALES_Jobs.sql")), agent) << c.edition;
    EXPECT_EQ(Exists(DatedName("SALES_Alerts.sql")), agent) << c.edition;
    EXPECT_EQ(Exists(DatedName("SALES_BackupDevices.sql")), c.edition == 3) << c.edition;
    for (const std::string& f : Files()) std::remove((Dir() + f).c_str());
  }
}

// A part of the server the login may not read (msdb's tables are granted one by one) is a
// warning in the log and in the report, and the rest goes on: a part read whole is written
// as always, a section of which nothing was read writes no file, and the object tree keeps
// its files of a section not read whole.
TEST_F(ScriptRunTest, WhatTheLoginMayNotReadIsAWarningAndTheRestGoesOn) {
  const std::string jobs = "The SQL Agent jobs were not read: the login may not select from msdb.dbo.sysschedules.";
  const std::string one_job = "The SQL Agent job [Nightly] is not scripted: its step [Export] runs under a proxy.";
  const std::string alerts = "The alerts were not read: the login may not select from msdb.dbo.sysalerts.";
  const std::string operators = "The operators were not read: the login may not select from msdb.dbo.sysoperators.";
  struct Case {
    std::string name;
    std::function<void(FakeServer&)> arrange;
    std::vector<std::string> warned;  // in the log's order
    bool jobs_file, alerts_file;
  };
  const Case cases[] = {
      {"no job read",
       [&](FakeServer& s) {
         s.job_server.jobs.unread = {jobs};
         s.job_server.jobs.count = 0;
       },
       {jobs},
       false,
       true},
      {"one job left out", [&](FakeServer& s) { s.job_server.jobs.unread = {one_job}; }, {one_job}, true, true},
      {"alerts alone", [&](FakeServer& s) { s.job_server.alerts.unread = {alerts}; }, {alerts}, true, true},
      {"neither operators nor alerts",
       [&](FakeServer& s) {
         s.job_server.operators.unread = {operators};
         s.job_server.alerts.unread = {alerts};
       },
       {operators, alerts},
       true,
       false},
  };
  for (const Case& c : cases) {
    BuildSampleServer();
    ClearLogText();
    for (FakeScriptCollection* agent_part :
         {&server->job_server.operators, &server->job_server.alerts, &server->job_server.jobs})
      agent_part->unread.clear();
    c.arrange(*server);
    ScriptRequest r = FullRequest();
    r.Databases.reset();
    r.Layout = FileLayout::kDatedAndObjects;
    const fs::path agent = ToPath(Dir()) / "SALES" / "Server" / "Agent";
    fs::create_directories(agent);
    for (const char* tree_file : {"Jobs.sql", "OperatorsAndAlerts.sql"}) std::ofstream(agent / tree_file) << "earlier";
    RunReport report;
    EXPECT_EQ(GenerateScripts(r, env, &report), RunResult::kReady) << c.name;
    std::vector<std::string> warned;
    for (const std::string& line : LogLines())
      if (line.rfind("Warning: ", 0) == 0) warned.push_back(line.substr(9));
    EXPECT_EQ(warned, c.warned) << c.name;
    EXPECT_EQ(report.unread, c.warned) << c.name;
    EXPECT_EQ(report.errors_logged, 0) << c.name;
    EXPECT_EQ(Exists(DatedName("SALES_Jobs.sql")), c.jobs_file) << c.name;
    EXPECT_EQ(Exists(DatedName("SALES_Alerts.sql")), c.alerts_file) << c.name;
    // The sections after it went on.
    EXPECT_TRUE(Exists(DatedName("SALES_Logins.sql"))) << c.name;
    EXPECT_TRUE(Exists(DatedName("SALES_BackupDevices.sql"))) << c.name;
    EXPECT_EQ(LogLines().back(), "Ready.") << c.name;
    // The tree's file of a section not read whole is left as the earlier run wrote it.
    const bool jobs_whole = server->job_server.jobs.unread.empty();
    const bool agent_whole = server->job_server.operators.unread.empty() && server->job_server.alerts.unread.empty();
    auto text_of = [](const fs::path& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text_of(agent / "Jobs.sql") == "earlier", !jobs_whole) << c.name;
    EXPECT_EQ(text_of(agent / "OperatorsAndAlerts.sql") == "earlier", !agent_whole) << c.name;
    for (const std::string& f : Files()) std::remove((Dir() + f).c_str());
    fs::remove_all(ToPath(Dir()) / "SALES");
  }
}

// Users whose scripts hold an empty password to fill in (contained users) are counted on a
// line after the kind's count; a database without them has no such line.
TEST_F(ScriptRunTest, UsersWithAPasswordToFillInAreCountedAfterTheKind) {
  BuildSampleServer();
  FakeDatabase& sales =
      server->AddDatabase("Sales").Add("Users", "app_reader").Add("Users", "auditor").Add("Users", "CORP\\ann");
  auto& users = sales.Get("Users").items;
  for (size_t i : {size_t{0}, size_t{1}}) dynamic_cast<FakeObject&>(*users[i]).awaits_password = true;
  EXPECT_EQ(Generate(FullRequest()), RunResult::kReady);
  const std::vector<std::string> lines = LogLines();
  const std::string note =
      "  * 2 of them with an empty password to fill in (the catalog gives none): each is created only once it is "
      "filled in.";
  const auto at = std::find(lines.begin(), lines.end(), note);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at - 1), "  * 3 Users scripted.");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("with an empty password to fill in") != l.npos; }),
            1);
}

TEST_F(ScriptRunTest, NoDatabaseEntriesGoStraightToReady) {
  BuildSampleServer();
  for (const bool absent : {true, false}) {
    ClearLogText();
    ScriptRequest r = FullRequest();
    r.DTS = r.Logins = r.BackupDevices = r.Jobs = false;
    if (absent) {
      r.Databases.reset();
    } else {
      r.Databases = std::vector<std::string>{};
    }
    Generate(r);
    EXPECT_THAT(
        LogLines(),
        ElementsAre("Generating script for Operators and Alerts:", "* 2 Operators and 3 Alerts scripted.", "Ready."));
  }
}

// The database selection: entries -> the databases scripted, numbered in the server's order.
struct SelectionCase {
  std::vector<std::string> entries;
  std::vector<std::string> scripted;
};

class SelectionTest : public ScriptRunTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, SelectsNumbersAndCounts) {
  server->AddDatabase("master", true);
  server->AddDatabase("pubs");
  server->AddDatabase("ALL");
  server->AddDatabase("msdb", true);
  server->AddDatabase("Northwind");
  ScriptRequest r = FullRequest();
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  r.Databases = GetParam().entries;
  EXPECT_EQ(Generate(r), RunResult::kReady);
  EXPECT_THAT(ScriptedDatabases(), ElementsAreArray(GetParam().scripted));
  EXPECT_TRUE(LogHas(std::to_string(GetParam().scripted.size()) + " Databases scripted."));
  for (const std::string& s : GetParam().scripted) {
    EXPECT_TRUE(Exists(DatedName(s.substr(s.find(": ") + 2) + "_Database.sql"))) << s;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SelectionTest,
    ::testing::Values(SelectionCase{{"ALL"}, {"1: master", "2: pubs", "3: ALL", "4: msdb", "5: Northwind"}},
                      SelectionCase{{"all"}, {"1: master", "2: pubs", "3: ALL", "4: msdb", "5: Northwind"}},
                      SelectionCase{{"System"}, {"1: master", "2: msdb"}},
                      SelectionCase{{"USER"}, {"1: pubs", "2: ALL", "3: Northwind"}},
                      SelectionCase{{"USER", "master"}, {"1: pubs", "2: ALL", "3: Northwind"}},
                      SelectionCase{{"pubs", "ALL"}, {"1: pubs", "2: ALL"}},
                      SelectionCase{{"northwind", "PUBS"}, {"1: pubs", "2: Northwind"}},
                      SelectionCase{{"pubs", "pubs"}, {"1: pubs"}}, SelectionCase{{" pubs"}, {}},
                      SelectionCase{{"pubs "}, {}}, SelectionCase{{"ALL "}, {}},
                      SelectionCase{{"nosuch", "msdb"}, {"1: msdb"}}, SelectionCase{{""}, {}}));

TEST_F(ScriptRunTest, KindsSwitchedOffHaveNoLineNoFileAndKeepAnEarlierFile) {
  BuildSampleServer();
  Write(DatedName("pubs_Views.sql"), "from the morning run");
  ScriptRequest r = FullRequest();
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  r.Databases = std::vector<std::string>{"pubs"};
  r.Tables = r.Views = r.StoredProcedures = r.Rules = r.Defaults = r.Roles = r.Users = false;
  r.UserDefinedDatatypes = r.FullText = false;
  Generate(r);
  EXPECT_THAT(LogLines(),
              ElementsAre("Generating scripts for Databases:", "- Generating T-SQL code for Database 1: pubs",
                          "* Database pubs scripted.", "1 Databases scripted.", "Ready."));
  EXPECT_THAT(Files(), ElementsAre(DatedName("pubs_Database.sql"), DatedName("pubs_Views.sql")));
  EXPECT_EQ(Read(DatedName("pubs_Database.sql")), "DATABASE pubs t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Views.sql")), "from the morning run");
}

TEST_F(ScriptRunTest, FullTextOffLeavesCatalogsOutAndTablesWithoutTheIndexBit) {
  BuildSampleServer();
  ScriptRequest r = FullRequest();
  r.Databases = std::vector<std::string>{"pubs"};
  r.FullText = false;
  Generate(r);
  EXPECT_FALSE(LogHas("  - Generating scripts for FullText Catalogs:"));
  EXPECT_EQ(Read(DatedName("pubs_Database.sql")), "DATABASE pubs t=393255 o=0\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Tables.sql")), "Tables authors t=533143743 o=0\r\nTables titles t=533143743 o=0\r\n");
  EXPECT_EQ(faults->Count("pubs.FullTextCatalogs.Enumerate"), 0);
}

TEST_F(ScriptRunTest, SkipTestsAreAskedOnlyWhereTheKindHasOne) {
  BuildSampleServer();
  Generate(FullRequest());
  EXPECT_EQ(faults->Count("pubs.Tables.sysobjects.Script"), 0);
  EXPECT_EQ(faults->Count("pubs.Users.dbo.Script"), 0);
  EXPECT_EQ(faults->Count("pubs.DatabaseRoles.db_owner.Script"), 0);
  EXPECT_EQ(faults->Count("pubs.DatabaseRoles.db_owner.IsFixedRole"), 1);
  EXPECT_EQ(faults->Count("pubs.Rules.r_zip.SystemObject"), 0);
  EXPECT_EQ(faults->Count("pubs.UserDefinedDatatypes.empid.SystemObject"), 0);
  EXPECT_EQ(faults->Count("pubs.FullTextCatalogs.pubs_ft.SystemObject"), 0);
}

TEST_F(ScriptRunTest, ASecondRunTheSameDayReplacesWhatItWritesAgain) {
  BuildSampleServer();
  Generate(FullRequest());
  Write(DatedName("pubs_Notes.txt"), "kept");
  server->AddLogin("late_login");
  Generate(FullRequest());
  EXPECT_EQ(Read(DatedName("SALES_Logins.sql")),
            "LOGIN sa t=393255 o=1048576\r\nLOGIN BUILTIN\\Administrators t=393255 o=1048576\r\n"
            "LOGIN reader t=393255 o=1048576\r\nLOGIN late_login t=393255 o=1048576\r\n");
  EXPECT_EQ(Read(DatedName("pubs_Notes.txt")), "kept");
}

TEST_F(ScriptRunTest, AScriptTheCodePageCannotHoldIsWrittenAsUtf8AndTheLogSaysSo) {
#if defined(_WIN32)
  SetCodePageForTesting("1252");
#else
  SetCodePageForTesting("CP1252");
#endif
  const std::string auftraege = "offene_Auftr\xC3\xA4ge";
  const std::string greek = "\xCE\xA0\xCF\x89\xCE\xBB\xCE\xAE\xCF\x83\xCE\xB5\xCE\xB9\xCF\x82";
  server->AddDatabase("pubs").Add("Views", auftraege).Add("Views", greek).Add("Views", "v3").Add("Tables", auftraege);
  ScriptRequest r = FullRequest();
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  r.Databases = std::vector<std::string>{"pubs"};
  EXPECT_EQ(Generate(r), RunResult::kReady);
  SetCodePageForTesting("");
  // The views hold a name no Western code page holds: the whole file is UTF-8, no "?".
  EXPECT_EQ(Read(DatedName("pubs_Views.sql")), "\xEF\xBB\xBFViews " + auftraege + " t=393255 o=0\r\nViews " + greek +
                                                   " t=393255 o=0\r\nViews v3 t=393255 o=0\r\n");
  // The tables' file fits the code page and is written in it.
  EXPECT_EQ(Read(DatedName("pubs_Tables.sql")).substr(0, 20), "Tables offene_Auftr\xE4");
  const std::string note = "Note: " + DatedName("pubs_Views.sql") +
                           " is written as UTF-8 with a byte-order mark: the system's code page cannot hold all of "
                           "its characters.";
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 1) << ::testing::PrintToString(lines);
}

TEST_F(ScriptRunTest, ARunPastMidnightNamesEveryFileWithItsStartDate) {
  BuildSampleServer();
  int reads = 0;
  env.now = [&] { return ++reads == 1 ? LocalTime(2026, 12, 21, 23, 59, 59) : LocalTime(2026, 12, 22, 0, 0, 5); };
  Generate(FullRequest());
  ASSERT_FALSE(Files().empty());
  for (const std::string& f : Files()) EXPECT_EQ(f.rfind("20261221.", 0), 0u) << f;
}

// A database named like a device is written under its own name: the date in front makes
// every name an ordinary file name, on Windows too.
TEST_F(ScriptRunTest, DatabasesNamedLikeDevicesKeepTheirNames) {
  for (const char* name : {"CON", "NUL", "com1", "LPT9"}) server->AddDatabase(name).Add("Tables", "t");
  ScriptRequest r = FullRequest();
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  r.Databases = std::vector<std::string>{"ALL"};
  EXPECT_EQ(Generate(r), RunResult::kReady);
  for (const std::string name : {"CON", "NUL", "com1", "LPT9"}) {
    EXPECT_EQ(Read(DatedName(name + "_Database.sql")), "DATABASE " + name + " t=393255 o=0\r\n") << name;
    EXPECT_EQ(Read(DatedName(name + "_Tables.sql")), "Tables t t=533143743 o=524288\r\n") << name;
  }
}

TEST_F(ScriptRunTest, ServerAndPackageNamesCannotLeaveTheOutputDirectory) {
  server->packages = {"..\\..\\x", "a/b:c"};
  ScriptRequest r = FullRequest();
  r.ServerName = "SALES\\TEST";
  r.Databases.reset();
  EXPECT_EQ(Generate(r), RunResult::kReady);
  EXPECT_TRUE(LogHas("- Saving DTS package 1: ..\\..\\x"));
  EXPECT_TRUE(LogHas("- Saving DTS package 2: a/b:c"));
  EXPECT_THAT(Files(), ElementsAre(DatedName("..%5C..%5Cx.dts"), DatedName("SALES%5CTEST_Alerts.sql"),
                                   DatedName("SALES%5CTEST_BackupDevices.sql"), DatedName("SALES%5CTEST_Jobs.sql"),
                                   DatedName("SALES%5CTEST_Logins.sql"), DatedName("a%2Fb%3Ac.dts")));
}

TEST_F(ScriptRunTest, PackagesLoadWithTheRequestsLoginWhenNotTrusted) {
  server->packages = {"Pkg1"};
  ScriptRequest r = FullRequest();
  r.Databases.reset();
  r.Trusted = false;
  r.Login = "reader";
  r.Password = "secret";
  Generate(r);
  EXPECT_EQ(Read(DatedName("Pkg1.dts")), "DTS Pkg1 flags=0 login=reader");
  EXPECT_EQ(LogText().find("secret"), std::string::npos);
}

TEST_F(ScriptRunTest, AServerWithoutThePackageTableSavesNoneAndGoesOn) {
  BuildSampleServer();
  server->package_table = false;
  ScriptRequest r = FullRequest();
  r.Databases.reset();
  EXPECT_EQ(Generate(r), RunResult::kReady);
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Saving DTS packages as Structured Storage Files:");
  EXPECT_EQ(lines[1], "* 0 DTS packages saved.");
  EXPECT_EQ(lines[2], "Generating script for Operators and Alerts:");
  EXPECT_EQ(faults->Count("Execute:list"), 0);
  EXPECT_EQ(lines.back(), "Ready.");
}

TEST_F(ScriptRunTest, NoPackagesGiveTheHeadingAndAZeroCount) {
  ScriptRequest r = FullRequest();
  r.Databases.reset();
  r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  Generate(r);
  EXPECT_THAT(LogLines(),
              ElementsAre("Saving DTS packages as Structured Storage Files:", "* 0 DTS packages saved.", "Ready."));
  EXPECT_THAT(Files(), IsEmpty());
}

TEST_F(ScriptRunTest, EmptyAgentCollectionsStillWriteTheAlertsFile) {
  ScriptRequest r = FullRequest();
  r.Databases.reset();
  r.DTS = r.Jobs = r.Logins = r.BackupDevices = false;
  Generate(r);
  EXPECT_TRUE(LogHas("* 0 Operators and 0 Alerts scripted."));
  EXPECT_TRUE(Exists(DatedName("SALES_Alerts.sql")));
}

// Counters are 32-bit: raising one past 2147483647 fails with 6 like any other step.
TEST_F(ScriptRunTest, ALoginCounterPastTheLimitEndsTheUnattendedRun) {
  server->AddLogin("a").AddLogin("b");
  SetCounterStartForTesting(2147483646);
  ScriptRequest r = FullRequest();
  r.Databases.reset();
  r.DTS = r.Alerts = r.Jobs = r.BackupDevices = false;
  EXPECT_EQ(Generate(r), RunResult::kEnded);
  EXPECT_THAT(LogLines(), ElementsAre("Generating script for Server Logins:",
                                      "- Generating T-SQL code for Server Login 2147483647: a", "Error: 0x6\tOverflow",
                                      "Unanticipated error.", "Checkpoint: logins", "Aborting program."));
}

TEST_F(ScriptRunTest, ATableCounterPastTheLimitGivesUpTheDatabase) {
  server->AddDatabase("big").Add("Tables", "t1").Add("Tables", "t2");
  SetCounterStartForTesting(2147483646);
  ScriptRequest r = FullRequest();
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  r.FullText = false;
  EXPECT_EQ(Generate(r), RunResult::kReadyWithErrors);
  EXPECT_THAT(
      LogFrom("  - Generating scripts for Tables, Indexes and Triggers:"),
      ElementsAre("  - Generating scripts for Tables, Indexes and Triggers:",
                  "    - Generating T-SQL code for Table 2147483647: t1", "Error: 0x6\tOverflow",
                  "Error scripting database. Resuming with next one.", "2147483647 Databases scripted.", "Ready."));
  // The tables file was not completed: it is given up, never left half-written.
  EXPECT_FALSE(Exists(DatedName("big_Tables.sql")));
}

// A database of more than 32,767 tables is scripted whole: the count runs on past the
// old 16-bit limit.
TEST_F(ScriptRunTest, ATableCountPast32767GoesOn) {
  server->AddDatabase("tenants").Add("Tables", "t1").Add("Tables", "t2").Add("Tables", "t3");
  SetCounterStartForTesting(32766);
  ScriptRequest r = FullRequest();
  r.Databases = std::vector<std::string>{"tenants"};
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  r.Views = r.StoredProcedures = r.Rules = r.Defaults = r.Roles = r.FullText = r.Users = r.UserDefinedDatatypes = false;
  EXPECT_EQ(Generate(r), RunResult::kReady);
  EXPECT_TRUE(LogHas("    - Generating T-SQL code for Table 32767: t1"));
  EXPECT_TRUE(LogHas("    - Generating T-SQL code for Table 32768: t2"));
  EXPECT_TRUE(LogHas("    - Generating T-SQL code for Table 32769: t3"));
  EXPECT_TRUE(LogHas("  * 32769 Tables scripted."));
}

TEST_F(ScriptRunTest, ACountTheServerGivesBeyond16BitsIsWrittenWhole) {
  server->job_server.jobs.count = 50000;
  ScriptRequest r = FullRequest();
  r.Databases.reset();
  r.DTS = r.Alerts = r.Logins = r.BackupDevices = false;
  EXPECT_EQ(Generate(r), RunResult::kReady);
  EXPECT_THAT(LogLines(),
              ElementsAre("Generating script for SQL Agent Jobs:", "* 50000 SQL Agent Jobs scripted.", "Ready."));
  EXPECT_EQ(Read(DatedName("SALES_Jobs.sql")), "JOBS all t=393255 o=0\r\n");
}

TEST_F(ScriptRunTest, ScriptDatabaseOutsideARunFails) {
  FakeDatabase db(faults, "pubs");
  try {
    ScriptDatabase(db);
    FAIL() << "no failure";
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::kInvalidCall);
  }
}

}  // namespace
}  // namespace vantorel::testing
