// The unattended run from Main: command lines -> the log file, the script files and the
// exit status; the preparation's order, the failure path, the connection's end.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "engine_fixture.h"
#include "log/activity_log.h"
#include "startup/main_entry.h"
#include "startup/unattended_run.h"

namespace vantorel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class UnattendedTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    server->connected = false;
    server->name.clear();
    SetLogFilePath({});
  }
  int Run(std::vector<std::string> args) {
    args.push_back("--dir=" + Dir());
    return Main(args, env);
  }
  // The log file as lines without timestamps (and the check that it ends with an
  // empty line).
  std::vector<std::string> LogFileLines(const std::string& name) const {
    const std::string text = Read(name);
    EXPECT_EQ(text, LogText() + "\r\n");
    return LogLines();
  }
  // The server operations of the preparation and connection, in order.
  std::vector<std::string> ConnectionCalls() const {
    std::vector<std::string> out;
    for (const std::string& c : faults->calls) {
      if (c.rfind("Set", 0) == 0 || c == "Connect" || c == "Close" || c == "LoginSecure") out.push_back(c);
    }
    return out;
  }
};

TEST_F(UnattendedTest, ASqlLoginRunLogsTheLoginConnectsScriptsAndCloses) {
  BuildSampleServer();
  EXPECT_EQ(Run({"--server=SALES", "--user=reader", "--password=secret", "--db=pubs"}), 0);
  const std::vector<std::string> lines = LogFileLines("20261222.SALES_Log.txt");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Using Login: reader");
  EXPECT_EQ(lines[1], "Connecting to: SALES");
  EXPECT_EQ(lines[2], "Generating scripts for Databases:");
  EXPECT_EQ(lines.back(), "Ready.");
  EXPECT_EQ(LogText().find("secret"), std::string::npos);
  EXPECT_THAT(ConnectionCalls(), ElementsAre("SetName", "SetApplicationName", "SetLoginSecure(false)",
                                             "SetLogin(reader)", "SetPassword", "Connect", "LoginSecure", "Close"));
  EXPECT_EQ(server->application_name, "Vantorel");
  EXPECT_EQ(server->password, "secret");
  EXPECT_FALSE(server->connected);
  EXPECT_EQ(released, 1);
  // Every database flag is on in an unattended run.
  for (const char* suffix : {"_Database.sql", "_Tables.sql", "_Views.sql", "_Procs.sql", "_Rules.sql", "_Defaults.sql",
                             "_Users.sql", "_DBRoles.sql", "_UDTs.sql"})
    EXPECT_TRUE(Exists(DatedName(std::string("pubs") + suffix))) << suffix;
  EXPECT_TRUE(LogHas("  * 1 FullText Catalogs scripted."));
}

TEST_F(UnattendedTest, WithoutALoginTheConnectionIsTrusted) {
  BuildSampleServer();
  server->packages = {"Pkg1"};
  EXPECT_EQ(Run({"--server=SALES", "--dba=D", "--bg"}), 0);
  EXPECT_THAT(LogFileLines("20261222.SALES_Log.txt"),
              ElementsAre("Using Trusted Connection", "Connecting to: SALES",
                          "Saving DTS packages as Structured Storage Files:", "- Saving DTS package 1: Pkg1",
                          "* 1 DTS packages saved.", "Ready."));
  EXPECT_THAT(ConnectionCalls(), ElementsAre("SetName", "SetApplicationName", "SetLogin()", "SetPassword",
                                             "SetLoginSecure(true)", "Connect", "LoginSecure", "Close"));
  // The request's Trusted is what the connection reports after connecting.
  EXPECT_EQ(Read(DatedName("Pkg1.dts")), "DTS Pkg1 flags=256 login=");
}

TEST_F(UnattendedTest, AServerThatCannotBeReachedGetsTheTwoLinesAndNoEngine) {
  BuildSampleServer();
  server->refuse_connect = true;
  Write("20000101.old.sql", "old");
  EXPECT_EQ(Run({"--server=SALES", "--db=ALL", "--dba=ALL", "--del=1"}), 1);
  EXPECT_THAT(LogFileLines("20261222.SALES_Log.txt"),
              ElementsAre("Using Trusted Connection", "Connecting to: SALES", ErrorLine(err::FromServerNative(17)),
                          "Failed to connect to the server. Program aborted."));
  EXPECT_THAT(Files(), ElementsAre("20000101.old.sql", "20261222.SALES_Log.txt"));
  EXPECT_EQ(faults->Count("Close"), 0);
  EXPECT_EQ(released, 0);
}

TEST_F(UnattendedTest, AnEngineThatGivesUpEndsWithItsLinesAndTheConnectionIsClosed) {
  BuildSampleServer();
  faults->Fail("Jobs.Script", err::FromServerNative(229));
  EXPECT_EQ(Run({"--server=SALES", "--dba=ALL", "--db=ALL"}), 1);
  const std::vector<std::string> lines = LogFileLines("20261222.SALES_Log.txt");
  EXPECT_THAT(std::vector<std::string>(lines.end() - 4, lines.end()),
              ElementsAre(ErrorLine(err::FromServerNative(229)), "Unanticipated error.", "Checkpoint: jobs",
                          "Aborting program."));
  EXPECT_EQ(faults->Count("Close"), 1);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(Exists(DatedName("pubs_Database.sql")));
}

TEST_F(UnattendedTest, ErrorsOnTheWayGiveStatusTwo) {
  BuildSampleServer();
  faults->Fail("pubs.Views.titleview.Script", err::FromServerNative(1205));
  EXPECT_EQ(Run({"--server=SALES", "--db=ALL"}), 2);
  EXPECT_TRUE(LogHas("Error scripting database. Resuming with next one."));
  EXPECT_EQ(LogLines().back(), "Ready.");
}

TEST_F(UnattendedTest, ANamedInstanceStillGetsItsLogFile) {
  BuildSampleServer();
  EXPECT_EQ(Run({"--server=SALES\\TEST", "--dba=J", "--bg"}), 0);
  EXPECT_THAT(LogFileLines("20261222.SALES%5CTEST_Log.txt"),
              ElementsAre("Using Trusted Connection", "Connecting to: SALES\\TEST",
                          "Generating script for SQL Agent Jobs:", "* 4 SQL Agent Jobs scripted.", "Ready."));
  EXPECT_TRUE(Exists(DatedName("SALES%5CTEST_Jobs.sql")));
}

TEST_F(UnattendedTest, ARunJustBeforeMidnightDatesItsLogEarlierThanItsScripts) {
  BuildSampleServer();
  int reads = 0;
  // The log file's name takes the first reading of the date; the run stamp a later one.
  env.now = [&] { return ++reads == 1 ? LocalTime(2026, 12, 21, 23, 59, 59) : LocalTime(2026, 12, 22, 0, 0, 1); };
  EXPECT_EQ(Run({"--server=SALES", "--dba=J", "--bg"}), 0);
  EXPECT_THAT(Files(), ElementsAre("20261221.SALES_Log.txt", "20261222.SALES_Jobs.sql"));
}

TEST_F(UnattendedTest, TheBackgroundSwitchAloneConnectsAndWritesNoScript) {
  BuildSampleServer();
  EXPECT_EQ(Run({"--server=SALES", "--bg"}), 0);
  EXPECT_THAT(LogFileLines("20261222.SALES_Log.txt"),
              ElementsAre("Using Trusted Connection", "Connecting to: SALES", "Ready."));
  EXPECT_THAT(Files(), ElementsAre("20261222.SALES_Log.txt"));
}

TEST_F(UnattendedTest, WithoutAServerObjectNoLogFileIsWritten) {
  env.server = [this]() -> std::shared_ptr<SQLServer> {
    faults->Check("create");
    throw VError(err::FromServerNative(17), "no server object");
  };
  EXPECT_EQ(Run({"--server=SALES", "--db=ALL"}), 1);
  EXPECT_EQ(faults->Count("create"), 2);
  EXPECT_THAT(LogLines(), ElementsAre("Using Trusted Connection", ErrorLine(err::FromServerNative(17)),
                                      "Failed to connect to the server. Program aborted."));
  EXPECT_TRUE(LogFilePath().empty());
  EXPECT_TRUE(Files().empty());
}

TEST_F(UnattendedTest, AFailingCloseTakesTheFailurePath) {
  faults->Fail("Close", err::FromServerNative(10054));
  EXPECT_EQ(Run({"--server=SALES", "--bg"}), 1);
  EXPECT_THAT(LogFileLines("20261222.SALES_Log.txt"), ElementsAre("Using Trusted Connection", "Connecting to: SALES",
                                                                  "Ready.", ErrorLine(err::FromServerNative(10054)),
                                                                  "Failed to connect to the server. Program aborted."));
}

TEST_F(UnattendedTest, PreparationFailuresArePassedOver) {
  faults->Fail("SetApplicationName", err::kInvalidCall);
  faults->Fail("SetLoginSecure(true)", err::kInvalidCall);
  EXPECT_EQ(Run({"--server=SALES", "--bg"}), 0);
  EXPECT_THAT(LogLines(), ElementsAre("Using Trusted Connection", "Connecting to: SALES", "Ready."));
}

// Command lines -> the files written besides the log.
struct CommandCase {
  std::vector<std::string> args;
  std::vector<std::string> files;  // after the date
  int status = 0;
};

class CommandLineTest : public UnattendedTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLineTest, WritesTheseFiles) {
  BuildSampleServer();
  server->packages = {"Pkg1"};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(GetParam().args), GetParam().status);
  ::testing::internal::GetCapturedStderr();
  std::vector<std::string> expected = {"SALES_Log.txt"};
  expected.insert(expected.end(), GetParam().files.begin(), GetParam().files.end());
  for (std::string& e : expected) e = DatedName(e);
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(Files(), ElementsAreArray(expected));
}

std::vector<std::string> DatabaseFiles(const std::string& db) {
  std::vector<std::string> out;
  for (const char* s : {"_Database.sql", "_Tables.sql", "_Views.sql", "_Procs.sql", "_Rules.sql", "_Defaults.sql",
                        "_Users.sql", "_DBRoles.sql", "_UDTs.sql"})
    out.push_back(db + s);
  return out;
}

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(CommandCase{{"/S=SALES /DB=USER"}, DatabaseFiles("pubs")},
                      CommandCase{{"/S=SALES /DB=SYSTEM"}, DatabaseFiles("master")},
                      CommandCase{{"/S=SALES /DB=all"}, Plus(DatabaseFiles("master"), DatabaseFiles("pubs"))},
                      // A name no database bears is passed over; the run says so with status 2.
                      CommandCase{{"/S=SALES /DB=PUBS,nosuch"}, DatabaseFiles("pubs"), 2},
                      CommandCase{{"/S=SALES /DB= pubs"}, DatabaseFiles("pubs")},  // the classic reader trims the value
                      CommandCase{{"--server=SALES", "--db= pubs"}, {}, 2},        // the long form keeps the blank
                      CommandCase{{"/S=SALES /BG /DBA=AJ"}, {"SALES_Alerts.sql", "SALES_Jobs.sql"}},
                      CommandCase{{"/S=SALES /BG /DBA=ALL"},
                                  {"Pkg1.dts", "SALES_Alerts.sql", "SALES_Jobs.sql", "SALES_Logins.sql",
                                   "SALES_BackupDevices.sql"}},
                      CommandCase{{"/S=SALES /BG /DBA=LB"}, {"SALES_Logins.sql", "SALES_BackupDevices.sql"}}));

}  // namespace
}  // namespace vantorel::testing
