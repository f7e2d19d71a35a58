// The recovery: for a fault at one operation, in one mode, with the user's answers,
// the log from the first error line on, what is left on disk and how the run ended.
#include <filesystem>
#include <map>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "engine/script_run.h"
#include "engine_fixture.h"
#include "log/activity_log.h"

namespace vantorel::testing {
namespace {

using ::testing::ElementsAreArray;
using A = RecoveryAnswer;

enum class Ending { kReady, kReadyWithErrors, kEndedRun, kEndedProgram };

struct RecoveryCase {
  const char* name;
  bool interactive;
  std::vector<A> answers;
  std::string op;  // the failing operation of the fake
  int32_t number;
  int times = 1;
  int after = 0;
  std::vector<std::string> entries = {"ALL"};
  // The log from the first error line on: these lines first, and the last line.
  std::vector<std::string> log;
  std::string last;
  Ending ending;
  // Files by name after the date: their content, or absent.
  std::map<std::string, std::optional<std::string>> files = {};
  bool saves_log = false;  // the recovery saved the log itself
  int boxes = 0;           // Abort/Retry/Ignore boxes shown
};

const int32_t kDeadlock = err::FromServerNative(1205);
const int32_t kDenied = err::FromServerNative(229);
// The case's own error line: ErrorLine(number), filled in when the case runs (the server
// layer may register its texts only once it is used).
const std::string kErrorLine = "<error line>";
const std::string& kDeadlockLine = kErrorLine;
const std::string& kDeniedLine = kErrorLine;
const std::string& kNotFoundLine = kErrorLine;
const std::string& kWrongVersionLine = kErrorLine;
const std::string kFileNotFoundLine = "Error: 0x35\tFile not found";

const std::vector<std::string> kNorthwind = {
    "- Generating T-SQL code for Database 2: Northwind",
    "  - Generating scripts for FullText Catalogs:",
    "  * 0 FullText Catalogs scripted.",
    "  - Generating scripts for Tables, Indexes and Triggers:",
    "    - Generating T-SQL code for Table 1: Orders",
    "  * 1 Tables scripted.",
    "  - Generating scripts for Views:",
    "  * 0 Views scripted.",
    "* Database Northwind scripted.",
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> NorthwindAs(int number) {
  std::vector<std::string> lines = kNorthwind;
  lines[0] = "- Generating T-SQL code for Database " + std::to_string(number) + ": Northwind";
  return lines;
}

const std::vector<std::string> kAbortedRun = {"Unanticipated error."};

class SmallServerTest : public EngineTest {
 protected:
  // P1, P2; one operator, alert, job and login; pubs (a catalog, two tables and a
  // system table, a view) and Northwind (one table).
  void BuildSmallServer() {
    server->packages = {"P1", "P2"};
    server->job_server.operators.count = 1;
    server->job_server.alerts.count = 1;
    server->job_server.jobs.count = 1;
    server->AddLogin("sa");
    server->AddDatabase("pubs")
        .Add("FullTextCatalogs", "ft1")
        .Add("Tables", "authors")
        .Add("Tables", "sysobjects", true)
        .Add("Tables", "titles")
        .Add("Views", "v1");
    server->AddDatabase("Northwind").Add("Tables", "Orders");
  }
  ScriptRequest SmallRequest(const std::vector<std::string>& entries) const {
    ScriptRequest r = FullRequest();
    r.Databases = entries;
    r.StoredProcedures = r.Rules = r.Defaults = r.Roles = r.Users = r.UserDefinedDatatypes = false;
    return r;
  }
};

class RecoveryTest : public SmallServerTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, OutcomeLogAndFiles) {
  const RecoveryCase& c = GetParam();
  BuildSmallServer();
  Write(DatedName("pubs_Database.sql"), "earlier");
  if (c.interactive) Interactive(c.answers);
  faults->Fail(c.op, c.number, c.times, c.after);

  Ending ending = Ending::kReady;
  switch (Generate(SmallRequest(c.entries))) {
    case RunResult::kReady:
      ending = Ending::kReady;
      break;
    case RunResult::kReadyWithErrors:
      ending = Ending::kReadyWithErrors;
      break;
    case RunResult::kEnded:
      ending = Ending::kEndedRun;
      break;
    case RunResult::kProgramEnded:
      ending = Ending::kEndedProgram;
      break;
  }
  EXPECT_EQ(ending, c.ending);

  const std::vector<std::string> lines = LogLines();
  const auto first_error =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Error: 0x", 0) == 0; });
  ASSERT_NE(first_error, lines.end()) << "no error line";
  const std::vector<std::string> from(first_error, lines.end());
  std::vector<std::string> expected = c.log;
  for (std::string& line : expected) {
    if (line == kErrorLine) line = ErrorLine(c.number);
  }
  ASSERT_GE(from.size(), expected.size());
  EXPECT_THAT(std::vector<std::string>(from.begin(), from.begin() + static_cast<long>(expected.size())),
              ElementsAreArray(expected));
  EXPECT_EQ(lines.back(), c.last);

  for (const auto& [name, content] : c.files) {
    if (content) {
      EXPECT_EQ(Read(DatedName(name)), *content) << name;
    } else {
      EXPECT_FALSE(Exists(DatedName(name))) << name;
    }
  }
  if (c.saves_log) {
    EXPECT_EQ(Read("20261222.SALES_Log.txt"), LogText() + "\r\n");
  } else {
    EXPECT_FALSE(Exists("20261222.SALES_Log.txt"));
  }
  EXPECT_EQ(static_cast<int>(prompt.asked.size()), c.boxes);
}

const std::string kAuthors = "Tables authors t=533143743 o=524288\r\n";
const std::string kTitles = "Tables titles t=533143743 o=524288\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryTest,
    ::testing::Values(
        // Unattended.
        RecoveryCase{.name = "ServerLevelFailureEndsTheRun",
                     .interactive = false,
                     .answers = {},
                     .op = "Jobs.Script",
                     .number = kDenied,
                     .log = {kDeniedLine, "Unanticipated error.", "Checkpoint: jobs", "Aborting program."},
                     .last = "Aborting program.",
                     .ending = Ending::kEndedRun,
                     .files = {{"SALES_Jobs.sql", std::nullopt},
                               {"SALES_Alerts.sql", "OPERATORS all t=393255 o=0\r\nALERTS all t=393255 o=1024\r\n"},
                               {"pubs_Tables.sql", std::nullopt}},
                     .saves_log = true},
        RecoveryCase{.name = "DatabaseFailureResumesWithTheNextOne",
                     .interactive = false,
                     .answers = {},
                     .op = "pubs.Tables.titles.Script",
                     .number = kDeadlock,
                     .log = Join({kDeadlockLine, "Error scripting database. Resuming with next one."},
                                 Join(kNorthwind, {"2 Databases scripted.", "Ready."})),
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"pubs_Tables.sql", std::nullopt},
                               {"pubs_Views.sql", std::nullopt},
                               {"Northwind_Tables.sql", "Tables Orders t=533143743 o=524288\r\n"}}},
        RecoveryCase{.name = "ObjectNotFoundNamesTheEntryAndLowersTheCount",
                     .interactive = false,
                     .answers = {},
                     .op = "pubs.Script",
                     .number = err::kObjectNotFound,
                     .entries = {"PUBS", "Northwind"},
                     .log = Join({kNotFoundLine, "Database PUBS does not exist. Resuming with next one."},
                                 Join(NorthwindAs(1), {"1 Databases scripted.", "Ready."})),
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"pubs_Database.sql", "earlier"}, {"pubs_Tables.sql", std::nullopt}}},
        RecoveryCase{.name = "ObjectNotFoundLateInTheDatabaseLowersTheCount",
                     .interactive = true,
                     .answers = {},
                     .op = "pubs.Views.v1.Script",
                     .number = err::kObjectNotFound,
                     .log = Join({kNotFoundLine, "Database pubs does not exist. Resuming with next one."},
                                 Join(NorthwindAs(1), {"1 Databases scripted.", "Ready."})),
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"pubs_Tables.sql", kAuthors + kTitles}, {"pubs_Views.sql", ""}}},
        RecoveryCase{.name = "ObjectNotFoundInTheSelectionKeepsTheCount",
                     .interactive = false,
                     .answers = {},
                     .op = "pubs.Name",
                     .number = err::kObjectNotFound,
                     .entries = {"pubs", "Northwind"},
                     .log = Join({kNotFoundLine, "Database pubs does not exist. Resuming with next one."},
                                 Join(NorthwindAs(1), {"1 Databases scripted."})),
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors},
        RecoveryCase{.name = "WrongPackageVersionSkipsThePackage",
                     .interactive = false,
                     .answers = {},
                     .op = "Package.Load:P1",
                     .number = err::kPackageWrongVersion,
                     .log = {kWrongVersionLine, "DTS Package P1 has wrong version number. Package skipped.",
                             "- Saving DTS package 2: P2", "* 2 DTS packages saved.",
                             "Generating script for Operators and Alerts:"},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"P1.dts", std::nullopt}, {"P2.dts", "DTS P2 flags=256 login="}}},
        RecoveryCase{.name = "WrongPackageVersionAsksNothingInteractively",
                     .interactive = true,
                     .answers = {},
                     .op = "Package.Save:P2",
                     .number = err::kPackageWrongVersion,
                     .log = {kWrongVersionLine, "DTS Package P2 has wrong version number. Package skipped.",
                             "* 2 DTS packages saved."},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"P1.dts", "DTS P1 flags=256 login="}, {"P2.dts", std::nullopt}}},
        RecoveryCase{.name = "WrongVersionOutsideThePackagesEndsTheRun",
                     .interactive = false,
                     .answers = {},
                     .op = "Jobs.Script",
                     .number = err::kPackageWrongVersion,
                     .log = {kWrongVersionLine, "Unanticipated error.", "Checkpoint: jobs", "Aborting program."},
                     .last = "Aborting program.",
                     .ending = Ending::kEndedRun,
                     .saves_log = true},
        RecoveryCase{.name = "ObjectNotFoundOutsideTheDatabasesEndsTheRun",
                     .interactive = false,
                     .answers = {},
                     .op = "Logins.Enumerate",
                     .number = err::kObjectNotFound,
                     .log = {kNotFoundLine, "Unanticipated error.", "Checkpoint: logins", "Aborting program."},
                     .last = "Aborting program.",
                     .ending = Ending::kEndedRun,
                     .files = {{"SALES_Logins.sql", ""}},
                     .saves_log = true},
        RecoveryCase{.name = "FileNotFoundGoesOn",
                     .interactive = false,
                     .answers = {},
                     .op = "Alerts.Script",
                     .number = err::kFileNotFound,
                     .log = {kFileNotFoundLine, "Error deleting file. Resuming with next one.",
                             "* 1 Operators and 1 Alerts scripted."},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"SALES_Alerts.sql", "OPERATORS all t=393255 o=0\r\n\r\n"}}},
        RecoveryCase{.name = "FailureInTheFirstGateHasAnEmptyCheckpoint",
                     .interactive = false,
                     .answers = {},
                     .op = "IsSysadmin",
                     .number = kDeadlock,
                     .log = {kDeadlockLine, "Unanticipated error.", "Checkpoint: ", "Aborting program."},
                     .last = "Aborting program.",
                     .ending = Ending::kEndedRun,
                     .files = {{"P1.dts", std::nullopt}},
                     .saves_log = true},
        RecoveryCase{.name = "FailureInALaterGateNamesTheSectionBefore",
                     .interactive = false,
                     .answers = {},
                     .op = "IsSysadmin",
                     .number = kDeadlock,
                     .after = 2,
                     .log = {kDeadlockLine, "Unanticipated error.", "Checkpoint: alerts", "Aborting program."},
                     .last = "Aborting program.",
                     .ending = Ending::kEndedRun,
                     .saves_log = true},
        RecoveryCase{.name = "ListingTheDatabasesFailsLikeAServerSection",
                     .interactive = false,
                     .answers = {},
                     .op = "Databases.Enumerate",
                     .number = err::kObjectNotFound,
                     .log = {kNotFoundLine, "Unanticipated error.", "Checkpoint: databases", "Aborting program."},
                     .last = "Aborting program.",
                     .ending = Ending::kEndedRun,
                     .saves_log = true},
        RecoveryCase{.name = "AdvancingToTheNextDatabaseFailsLikeAServerSection",
                     .interactive = false,
                     .answers = {},
                     .op = "Databases.Next",
                     .number = kDeadlock,
                     .after = 1,
                     .log = {kDeadlockLine, "Unanticipated error.", "Checkpoint: databases", "Aborting program."},
                     .last = "Aborting program.",
                     .ending = Ending::kEndedRun,
                     .files = {{"pubs_Views.sql", "Views v1 t=393255 o=0\r\n"}},
                     .saves_log = true},
        RecoveryCase{.name = "FailedSelectionTestGivesUpTheDatabase",
                     .interactive = false,
                     .answers = {},
                     .op = "pubs.SystemObject",
                     .number = kDeadlock,
                     .entries = {"SYSTEM"},
                     .log = {kDeadlockLine, "Error scripting database. Resuming with next one.",
                             "0 Databases scripted.", "Ready."},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors},
        // Go on after a test enters its branch; after a failed advance it leaves the loop.
        RecoveryCase{.name = "GoOnAfterAGateRunsTheSection",
                     .interactive = false,
                     .answers = {},
                     .op = "IsSysadmin",
                     .number = err::kFileNotFound,
                     .log = {kFileNotFoundLine, "Error deleting file. Resuming with next one.",
                             "Saving DTS packages as Structured Storage Files:"},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors},
        RecoveryCase{.name = "GoOnAfterASkipTestScriptsTheElement",
                     .interactive = false,
                     .answers = {},
                     .op = "pubs.Tables.sysobjects.SystemObject",
                     .number = err::kFileNotFound,
                     .log = {kFileNotFoundLine, "Error deleting file. Resuming with next one.",
                             "    - Generating T-SQL code for Table 2: sysobjects",
                             "    - Generating T-SQL code for Table 3: titles", "  * 3 Tables scripted."},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors},
        RecoveryCase{.name = "GoOnAfterAFailedAdvanceLeavesTheLoop",
                     .interactive = false,
                     .answers = {},
                     .op = "pubs.Tables.Next",
                     .number = err::kFileNotFound,
                     .after = 1,
                     .log = {kFileNotFoundLine, "Error deleting file. Resuming with next one.",
                             "  * 1 Tables scripted.", "  - Generating scripts for Views:"},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"pubs_Tables.sql", kAuthors}}},
        // Interactive.
        RecoveryCase{.name = "RetryRunsTheStepAgain",
                     .interactive = true,
                     .answers = {A::Retry},
                     .op = "pubs.Views.v1.Script",
                     .number = kDeadlock,
                     .log = {kDeadlockLine, "Retrying...", "  * 1 Views scripted.", "* Database pubs scripted."},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"pubs_Views.sql", "Views v1 t=393255 o=0\r\n"}},
                     .boxes = 1},
        RecoveryCase{.name = "EveryRetryLogsItsErrorAndItsLine",
                     .interactive = true,
                     .answers = {A::Retry, A::Retry, A::Retry},
                     .op = "Logins.sa.Script",
                     .number = kDeadlock,
                     .times = 3,
                     .log = {kDeadlockLine, "Retrying...", kDeadlockLine, "Retrying...", kDeadlockLine, "Retrying...",
                             "* 1 Server Logins scripted."},
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"SALES_Logins.sql", "LOGIN sa t=393255 o=1048576\r\n"}},
                     .boxes = 3},
        RecoveryCase{.name = "IgnoreInADatabaseGoesToTheNext",
                     .interactive = true,
                     .answers = {A::Ignore},
                     .op = "pubs.Tables.titles.Script",
                     .number = kDeadlock,
                     .log = Join({kDeadlockLine, "Ignoring error, resuming with next database."},
                                 Join(kNorthwind, {"2 Databases scripted.", "Ready."})),
                     .last = "Ready.",
                     .ending = Ending::kReadyWithErrors,
                     .files = {{"pubs_Tables.sql", std::nullopt}, {"pubs_Views.sql", std::nullopt}},
                     .boxes = 1},
        RecoveryCase{.name = "IgnoreOutsideADatabaseEndsTheProgram",
                     .interactive = true,
                     .answers = {A::Ignore},
                     .op = "Logins.sa.Script",
                     .number = kDeadlock,
                     .log = {kDeadlockLine, "Error cannot be ignored. Aborting program."},
                     .last = "Error cannot be ignored. Aborting program.",
                     .ending = Ending::kEndedProgram,
                     .files = {{"SALES_Logins.sql", ""}},
                     .saves_log = true,
                     .boxes = 1},
        RecoveryCase{.name = "IgnoreWhenAdvancingToTheNextDatabaseEndsTheProgram",
                     .interactive = true,
                     .answers = {A::Ignore},
                     .op = "Databases.Next",
                     .number = kDeadlock,
                     .after = 1,
                     .log = {kDeadlockLine, "Error cannot be ignored. Aborting program."},
                     .last = "Error cannot be ignored. Aborting program.",
                     .ending = Ending::kEndedProgram,
                     .saves_log = true,
                     .boxes = 1},
        RecoveryCase{.name = "AbortClosesTheFileAndEndsTheProgram",
                     .interactive = true,
                     .answers = {A::Abort},
                     .op = "pubs.Tables.titles.Script",
                     .number = kDeadlock,
                     .log = {kDeadlockLine, "Program aborted by user."},
                     .last = "Program aborted by user.",
                     .ending = Ending::kEndedProgram,
                     .files = {{"pubs_Tables.sql", std::nullopt}},
                     .saves_log = true,
                     .boxes = 1},
        RecoveryCase{.name = "AbortAfterARetryStillEnds",
                     .interactive = true,
                     .answers = {A::Retry, A::Abort},
                     .op = "Jobs.Script",
                     .number = kDeadlock,
                     .times = 2,
                     .log = {kDeadlockLine, "Retrying...", kDeadlockLine, "Program aborted by user."},
                     .last = "Program aborted by user.",
                     .ending = Ending::kEndedProgram,
                     .saves_log = true,
                     .boxes = 2}),
    [](const ::testing::TestParamInfo<RecoveryCase>& test) { return std::string(test.param.name); });

// What a failed step of a database leaves behind, unattended: the files it completed; the
// file it was writing is given up, and an earlier file of that name (an earlier run of the
// same day) stays as it was.
struct LeftCase {
  const char* name;
  std::string op;
  int after;
  std::map<std::string, std::optional<std::string>> files;
};

class LeftOnDiskTest : public SmallServerTest, public ::testing::WithParamInterface<LeftCase> {};

TEST_P(LeftOnDiskTest, FilesOfTheFailedDatabase) {
  const LeftCase& c = GetParam();
  BuildSmallServer();
  Write(DatedName("pubs_Database.sql"), "earlier");
  Write(DatedName("pubs_Tables.sql"), "earlier tables");
  faults->Fail(c.op, kDeadlock, 1, c.after);
  EXPECT_EQ(Generate(SmallRequest({"pubs"})), RunResult::kReadyWithErrors);
  EXPECT_TRUE(LogHas("Error scripting database. Resuming with next one."));
  EXPECT_FALSE(LogHas("* Database pubs scripted."));
  EXPECT_TRUE(LogHas("1 Databases scripted."));
  for (const auto& [name, content] : c.files) {
    if (content) {
      EXPECT_EQ(Read(DatedName(name)), *content) << name;
    } else {
      EXPECT_FALSE(Exists(DatedName(name))) << name;
    }
  }
}

const std::string kDatabaseWithCatalog =
    "DATABASE pubs t=393255 o=0\r\nFullTextCatalogs ft1 t=393255 o=2097152\r\nGO\r\n";

INSTANTIATE_TEST_SUITE_P(
    Steps, LeftOnDiskTest,
    ::testing::Values(LeftCase{"DatabaseScript",
                               "pubs.Script",
                               0,
                               {{"pubs_Database.sql", "earlier"}, {"pubs_Tables.sql", "earlier tables"}}},
                      LeftCase{"CatalogScript",
                               "pubs.FullTextCatalogs.ft1.Script",
                               0,
                               {{"pubs_Database.sql", "earlier"}, {"pubs_Tables.sql", "earlier tables"}}},
                      LeftCase{"CatalogAdvance",
                               "pubs.FullTextCatalogs.Next",
                               1,
                               {{"pubs_Database.sql", "earlier"}, {"pubs_Tables.sql", "earlier tables"}}},
                      LeftCase{"KindEnumeration",
                               "pubs.Tables.Enumerate",
                               0,
                               {{"pubs_Database.sql", kDatabaseWithCatalog},
                                {"pubs_Tables.sql", "earlier tables"},
                                {"pubs_Views.sql", std::nullopt}}},
                      LeftCase{"SecondElement",
                               "pubs.Tables.titles.Script",
                               0,
                               {{"pubs_Database.sql", kDatabaseWithCatalog},
                                {"pubs_Tables.sql", "earlier tables"},
                                {"pubs_Views.sql", std::nullopt}}},
                      // The closing line's name: the sixth time pubs is asked for its name (selection, line,
                      // three opens).
                      LeftCase{"ClosingLine",
                               "pubs.Name",
                               5,
                               {{"pubs_Database.sql", kDatabaseWithCatalog},
                                {"pubs_Tables.sql", kAuthors + kTitles},
                                {"pubs_Views.sql", "Views v1 t=393255 o=0\r\n"}}}),
    [](const ::testing::TestParamInfo<LeftCase>& test) { return std::string(test.param.name); });

TEST_F(SmallServerTest, AFileThatCannotBeOpenedGivesUpTheDatabase) {
  BuildSmallServer();
  std::filesystem::create_directory(std::filesystem::path(Dir()) / DatedName("pubs_Tables.sql"));
  EXPECT_EQ(Generate(SmallRequest({"pubs", "Northwind"})), RunResult::kReadyWithErrors);
  EXPECT_THAT(LogFrom("  - Generating scripts for Tables, Indexes and Triggers:"),
              ElementsAreArray(Join(
                  {"  - Generating scripts for Tables, Indexes and Triggers:", "Error: 0x4B\tPath/File access error",
                   "Error scripting database. Resuming with next one."},
                  Join(kNorthwind, {"2 Databases scripted.", "Ready."}))));
  EXPECT_FALSE(Exists(DatedName("pubs_Views.sql")));
}

TEST_F(SmallServerTest, TheBoxesCarryTheirExactTitlesAndTexts) {
  BuildSmallServer();
  Interactive({A::Ignore});
  faults->Fail("Jobs.Script", kDeadlock);
  EXPECT_EQ(Generate(SmallRequest({"ALL"})), RunResult::kProgramEnded);
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].title, "Error!");
  EXPECT_EQ(prompt.asked[0].text,
            "An SQL-DMO error occurred. The error has been written to the log. Do you want to abort the program?"
            "\r\n\r\nChoose 'Abort' to abort the program, 'Retry' to retry the action that caused the error, or "
            "'Ignore' to stop scripting this database and continue with the next one (if any). ");
  ASSERT_EQ(prompt.critical.size(), 1u);
  EXPECT_EQ(prompt.critical[0].title, "Critical Error!");
  EXPECT_EQ(prompt.critical[0].text, "Sorry, unable to continue from this point. Program will be terminated instead.");
}

// Ending the program is the caller's: the recovery returns, whoever would have asked.
TEST_F(SmallServerTest, InteractiveWithoutAPromptAbortsAndLeavesTheEndToTheCaller) {
  BuildSmallServer();
  env.unattended = false;
  faults->Fail("Jobs.Script", kDeadlock);
  EXPECT_EQ(Generate(SmallRequest({"ALL"})), RunResult::kProgramEnded);
  EXPECT_EQ(LogLines().back(), "Program aborted by user.");
  EXPECT_TRUE(Exists(DatedName("SALES_Log.txt")));
  EXPECT_FALSE(Exists(DatedName("SALES_Logins.sql")));
}

TEST_F(SmallServerTest, ASkippedPackageIsCleanedUpAndStillCounted) {
  BuildSmallServer();
  faults->Fail("Package.Load:P1", err::kPackageWrongVersion);
  Generate(SmallRequest({"ALL"}));
  EXPECT_EQ(faults->Count("Package.UnInitialize:P1"), 0);  // never loaded, so nothing to free in the fake
  EXPECT_EQ(faults->Count("Package.new"), 2);
  EXPECT_EQ(faults->Count("Package.Save:P1"), 0);
  EXPECT_EQ(faults->Count("Package.UnInitialize:P2"), 1);
  EXPECT_TRUE(LogHas("* 2 DTS packages saved."));
}

TEST_F(SmallServerTest, UnattendedEndOfRunLeavesNoScriptFileOpen) {
  BuildSmallServer();
  faults->Fail("Logins.sa.Script", kDeadlock);
  EXPECT_EQ(Generate(SmallRequest({"ALL"})), RunResult::kEnded);
  // The logins file was closed at the failure: it can be removed and is complete.
  EXPECT_EQ(Read(DatedName("SALES_Logins.sql")), "");
  EXPECT_FALSE(Exists(DatedName("SALES_BackupDevices.sql")));
}

}  // namespace
}  // namespace vantorel::testing
