// The sections of the whole instance in a run: asked for kind by kind, a file each with
// the kind's opening and closing around its objects, a heading, a line per object and a
// count; nothing asked, nothing changes; a login outside sysadmin gets none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/platform.h"
#include "engine/instance_kinds.h"
#include "engine/run_tally.h"
#include "engine/script_run.h"
#include "engine_fixture.h"
#include "log/activity_log.h"

namespace vantorel::testing {
namespace {

using ::testing::ElementsAre;

class InstanceSectionsTest : public EngineTest {
 protected:
  ScriptRequest ServerOnly() const {
    ScriptRequest r = FullRequest();
    r.Databases.reset();
    r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
    return r;
  }
};

TEST_F(InstanceSectionsTest, EachKindAskedForIsAFileWithItsLines) {
  BuildSampleServer();
  server->AddInstanceObject(InstanceKind::kCredentials, "Runner").AddInstanceObject(InstanceKind::kCredentials, "ETL");
  server->AddInstanceObject(InstanceKind::kMessages, "50001");
  ScriptRequest r = ServerOnly();
  r.Instance[Index(InstanceKind::kMessages)] = true;
  r.Instance[Index(InstanceKind::kCredentials)] = true;
  EXPECT_EQ(Generate(r), RunResult::kReady);
  EXPECT_THAT(
      LogLines(),
      ElementsAre("Generating script for User-defined Messages:", "- Generating T-SQL code for Message 1: 50001",
                  "* 1 User-defined Messages scripted.",
                  "Generating script for Credentials and Proxies:", "- Generating T-SQL code for Credential 1: Runner",
                  "- Generating T-SQL code for Credential 2: ETL", "* 2 Credentials and Proxies scripted.", "Ready."));
  EXPECT_EQ(Read(DatedName("SALES_Credentials.sql")),
            "Credentials opening all t=393255 o=0\r\nCredentials Runner t=393255 o=0\r\nCredentials ETL t=393255 "
            "o=0\r\nCredentials closing all t=393255 o=0\r\n");
  EXPECT_TRUE(Exists(DatedName("SALES_Messages.sql")));
  EXPECT_FALSE(Exists(DatedName("SALES_Configuration.sql")));
  EXPECT_EQ(faults->Count("IsSysadmin"), 5 + 2) << "the five sections ask always, each kind asked for once more";
}

// The summary and the report page name a section as the log's other server-level sections
// are named ("Backup devices"), and count its objects and its file under that name.
TEST_F(InstanceSectionsTest, TheSummaryNamesEachKindInWordsWithItsObjectsAndFile) {
  BuildSampleServer();
  server->AddInstanceObject(InstanceKind::kLinkedServers, "REPORTS");
  server->AddInstanceObject(InstanceKind::kEventSessions, "Waits");
  ScriptRequest r = ServerOnly();
  r.Instance.fill(true);
  RunTally tally("SALES", [] { return std::chrono::steady_clock::time_point{}; });
  env.progress = &tally;
  EXPECT_EQ(Generate(r), RunResult::kReady);
  env.progress = nullptr;
  std::vector<std::string> names;
  for (const SectionTally& s : tally.Server().server_objects.sections) {
    names.push_back(s.name);
    if (s.name == "Linked servers" || s.name == "Event sessions") {
      EXPECT_EQ(s.objects, 1) << s.name;
    }
    ASSERT_EQ(s.files.size(), 1u) << s.name;
  }
  EXPECT_THAT(names, ElementsAre("Configuration", "Messages", "Credentials", "Endpoints", "Linked servers",
                                 "Server triggers", "Mail", "Resource Governor", "Audits", "Event sessions"));
}

TEST_F(InstanceSectionsTest, AKindWithNothingStillWritesItsFileAndAZeroCount) {
  BuildSampleServer();
  ScriptRequest r = ServerOnly();
  r.Instance[Index(InstanceKind::kConfiguration)] = true;
  EXPECT_EQ(Generate(r), RunResult::kReady);
  EXPECT_THAT(
      LogLines(),
      ElementsAre("Generating script for the Server Configuration:", "* 0 Configuration Options scripted.", "Ready."));
  EXPECT_EQ(Read(DatedName("SALES_Configuration.sql")),
            "Configuration opening all t=393255 o=0\r\nConfiguration closing all t=393255 o=0\r\n");
}

TEST_F(InstanceSectionsTest, NoneAskedForAsksTheServerNothingMore) {
  BuildSampleServer();
  Generate(FullRequest());
  for (InstanceKind kind : kAllInstanceKinds) {
    const std::string name = InstanceKindName(kind);
    for (const std::string& call : faults->calls) EXPECT_EQ(call.rfind(name + ".", 0), std::string::npos) << call;
    EXPECT_FALSE(Exists(DatedName("SALES_" + name + ".sql")));
  }
}

TEST_F(InstanceSectionsTest, ALoginOutsideSysadminGetsNoneAndTheReportSaysSo) {
  BuildSampleServer();
  server->sysadmin = false;
  server->AddInstanceObject(InstanceKind::kMessages, "50001");
  ScriptRequest r = ServerOnly();
  r.Instance.fill(true);
  Generate(r);
  EXPECT_THAT(LogLines(), ElementsAre("Ready."));
  for (const std::string& f : Files()) EXPECT_EQ(f.find("SALES_"), std::string::npos) << f;
}

// On a managed service each kind it has none of is skipped with one line, writes no file and
// asks the server nothing; the kinds it has run as on a box server.
TEST_F(InstanceSectionsTest, KindsAServiceHasNoneOfAreSkippedWithALineEach) {
  struct Case {
    const char* service;
    catalog::OfferingFacts facts;
    std::vector<std::string> skipped;  // the names in their lines, in the run's order
  };
  const Case cases[] = {
      {"Azure SQL Database",
       {5, false, false, false},
       {"Server Configuration", "User-defined Messages", "Credentials and Proxies", "Endpoints", "Linked Servers",
        "Server Triggers", "Database Mail", "Resource Governor", "Audits", "Extended Events Sessions"}},
      {"Amazon RDS for SQL Server", {2, true, false, false}, {"Endpoints", "Server Triggers"}},
      {"Google Cloud SQL for SQL Server", {3, false, true, false}, {}},
      {"Azure SQL Managed Instance", {8, false, false, true}, {}},
      {"", {3, false, false, true}, {}},
  };
  for (const Case& c : cases) {
    BuildSampleServer();
    ClearLogText();
    faults->calls.clear();
    server->identity.facts = c.facts;
    server->identity.offering = catalog::OfferingOf(c.facts);
    ScriptRequest r = ServerOnly();
    r.Instance.fill(true);
    EXPECT_EQ(Generate(r), RunResult::kReady) << c.service;
    std::vector<std::string> expected;
    for (const std::string& kind : c.skipped) expected.push_back("Skipped " + kind + ": " + c.service + " has none.");
    std::vector<std::string> skipped;
    for (const std::string& line : LogLines())
      if (line.rfind("Skipped ", 0) == 0) skipped.push_back(line);
    EXPECT_EQ(skipped, expected) << c.service;
    for (const InstanceKindRow& row : AllInstanceKindRows()) {
      const std::string name = InstanceKindName(row.kind);
      const bool gone = std::find(c.skipped.begin(), c.skipped.end(), row.shown) != c.skipped.end();
      EXPECT_EQ(Exists(DatedName("SALES_" + name + ".sql")), !gone) << c.service << " " << name;
      EXPECT_EQ(LogHas(row.heading), !gone) << c.service << " " << name;
      if (gone) {
        for (const std::string& call : faults->calls) EXPECT_EQ(call.rfind(name + ".", 0), std::string::npos) << call;
      }
    }
    for (const std::string& f : Files()) std::remove((Dir() + f).c_str());
  }
}

// What the login could not read of a kind (the Agent's proxies of the credentials) is a
// warning after its heading and in the report; the rest of the kind is written, and the
// object tree keeps its files of the kind, which was not read whole.
TEST_F(InstanceSectionsTest, WhatOfAKindCouldNotBeReadIsWarnedAndTheRestWritten) {
  BuildSampleServer();
  server->AddInstanceObject(InstanceKind::kCredentials, "Runner");
  const std::string proxies = "The SQL Agent proxies were not read: the login may not select from msdb.dbo.sysproxies.";
  server->instance_unread[InstanceKind::kCredentials] = {proxies};
  ScriptRequest r = ServerOnly();
  r.Instance[Index(InstanceKind::kCredentials)] = true;
  r.Layout = FileLayout::kDatedAndObjects;
  const std::filesystem::path earlier = ToPath(Dir()) / "SALES" / "Server" / "Credentials" / "Proxy Nightly.sql";
  std::filesystem::create_directories(earlier.parent_path());
  std::ofstream(earlier) << "earlier";
  RunReport report;
  EXPECT_EQ(GenerateScripts(r, env, &report), RunResult::kReady);
  EXPECT_THAT(LogLines(), ElementsAre("Generating script for Credentials and Proxies:", "Warning: " + proxies,
                                      "- Generating T-SQL code for Credential 1: Runner",
                                      "* 1 Credentials and Proxies scripted.", "Ready."));
  EXPECT_EQ(report.unread, std::vector<std::string>{proxies});
  EXPECT_TRUE(Exists(DatedName("SALES_Credentials.sql")));
  EXPECT_TRUE(std::filesystem::exists(earlier)) << "pruned although the kind was not read whole";
}

// A failure in a server-level section ends an unattended run, as in the logins' section:
// the checkpoint names the kind and no later kind is written.
TEST_F(InstanceSectionsTest, AFailureEndsTheUnattendedRunAtItsKind) {
  BuildSampleServer();
  server->AddInstanceObject(InstanceKind::kMessages, "50001").AddInstanceObject(InstanceKind::kMessages, "50002");
  server->AddInstanceObject(InstanceKind::kCredentials, "Runner");
  faults->Fail("Messages.50002.Script", static_cast<int32_t>(0x80045510));
  ScriptRequest r = ServerOnly();
  r.Instance.fill(true);
  EXPECT_EQ(Generate(r), RunResult::kEnded);
  EXPECT_TRUE(LogHas("Checkpoint: messages")) << ::testing::PrintToString(LogLines());
  EXPECT_FALSE(LogHas("Generating script for Credentials and Proxies:"));
  EXPECT_FALSE(Exists(DatedName("SALES_Credentials.sql")));
}

}  // namespace
}  // namespace vantorel::testing
