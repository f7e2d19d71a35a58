// The objects of a written script file found again in its text, and the unified diff of
// two objects' lines.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/unified_diff.h"
#include "engine/written_objects.h"

namespace vantorel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> Names(const WrittenFile& f) {
  std::vector<std::string> out;
  for (const WrittenObject& o : f.objects) out.push_back(o.kind + " " + o.name);
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

struct HeaderCase {
  const char* line;
  const char* kind;  // nullptr: not a header
  const char* name;
};

TEST(ObjectHeader, ReadsTheHeadersTheScriptersWriteAndNothingElse) {
  const HeaderCase cases[] = {
      {"-- Table [dbo].[authors]", "Table", "[dbo].[authors]"},
      {"-- User-defined datatype [sales ops].[OrderLineList]", "User-defined datatype", "[sales ops].[OrderLineList]"},
      {"-- Procedure [sales ops].[get 'order']", "Procedure", "[sales ops].[get 'order']"},
      {"-- Login: [legacy]]login]", "Login", "[legacy]]login]"},
      {"-- Alert: [Error 823 - I/O]", "Alert", "[Error 823 - I/O]"},
      {"-- Database [pubs]", "Database", "[pubs]"},
      {"-- [sa]: built-in login, passed over.", "Built-in login", "[sa]"},
      // Notes that name objects but are no headers.
      {"-- The Tables file of [pubs]. The files of a database run in this order, after the server's Logins file:",
       nullptr, nullptr},
      {"-- An existing [dbo].[authors] is dropped with its rows and made again empty;", nullptr, nullptr},
      {"--   not scripted with it: ALTER SERVER ROLE [sysadmin] ADD MEMBER [sa];", nullptr, nullptr},
      {"-- Table [dbo].[authors] is kept", nullptr, nullptr},
      {"-- Table [dbo].[authors", nullptr, nullptr},
      {"-- table [dbo].[authors]", nullptr, nullptr},
      {"-- [sa]: a note", nullptr, nullptr},
      {"--Table [dbo].[authors]", nullptr, nullptr},
      {"CREATE TABLE [dbo].[authors]", nullptr, nullptr},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::string kind;
    std::string name;
    const bool read = ReadObjectHeader(c.line, kind, name);
    EXPECT_EQ(read, c.kind != nullptr);
    if (read && c.kind != nullptr) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(name, c.name);
    }
  }
}

// The frame of one object of database [d]: its USE, the guard and its header batch.
std::string Framed(const std::string& header_batch) {
  return "USE [d];\r\nGO\r\nIF DB_NAME() <> N'd'\r\nBEGIN\r\n    RAISERROR(N'no', 16, 1);\r\n    SET NOEXEC ON;\r\n"
         "END\r\nGO\r\n" +
         header_batch + "SET NOEXEC OFF;\r\nGO\r\n\r\n";
}

TEST(WrittenObjects, DatabaseFileSplitsAtEachFramedHeaderOnly) {
  const std::string first = Framed(
      "-- The Tables file of [d]. The files of a database run in this order, after the server's Logins file:\r\n"
      "-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.\r\n"
      "-- Table [dbo].[a]\r\nCREATE TABLE [dbo].[a] (x int);\r\nGO\r\n"
      // A trigger of the table, with a header of its own but no frame: part of the table.
      "-- Trigger [dbo].[a_audit]\r\nCREATE TRIGGER a_audit ON a AFTER UPDATE AS RETURN\r\nGO\r\n"
      // A definition that opens with what looks like a header: still the table's.
      "-- Table [dbo].[fake]\r\nCREATE PROCEDURE p AS RETURN\r\nGO\r\n");
  const std::string second = Framed("-- Table [dbo].[b]\r\nCREATE TABLE [dbo].[b] (y int);\r\nGO\r\n");
  const WrittenFile f = SplitWrittenObjects(first + second);
  EXPECT_THAT(Names(f), ElementsAre("Table [dbo].[a]", "Table [dbo].[b]"));
  ASSERT_EQ(f.objects.size(), 2u);
  EXPECT_EQ(f.objects[0].database, "d");
  // The note of the file's first object is the file's own text, so that an object put
  // first by a new one does not count as changed.
  EXPECT_EQ(Join(f.own_lines),
            "-- The Tables file of [d]. The files of a database run in this order, after the server's Logins file:\n"
            "-- Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.\n");
  EXPECT_EQ(f.objects[0].lines.front(), "USE [d];");
  EXPECT_NE(Join(f.objects[0].lines).find("-- Trigger [dbo].[a_audit]\nCREATE TRIGGER"), std::string::npos);
  EXPECT_NE(Join(f.objects[0].lines).find("-- Table [dbo].[fake]\nCREATE PROCEDURE"), std::string::npos);
  // Each object ends with the blank line that follows it in the file.
  EXPECT_EQ(f.objects[0].lines.back(), "");
  EXPECT_EQ(Join(f.objects[1].lines),
            "USE [d];\nGO\nIF DB_NAME() <> N'd'\nBEGIN\n    RAISERROR(N'no', 16, 1);\n"
            "    SET NOEXEC ON;\nEND\nGO\n-- Table [dbo].[b]\n"
            "CREATE TABLE [dbo].[b] (y int);\nGO\nSET NOEXEC OFF;\nGO\n\n");
}

// The database triggers are enabled again by a batch of the procedures file's last
// script: a procedure added after it does not change the one that had it.
TEST(WrittenObjects, BatchForTheWholeFileIsNotTheLastObjects) {
  const std::string enable =
      "-- Database triggers enabled on the source, now that this database's files have run:\r\n"
      "IF EXISTS (SELECT 1 FROM sys.triggers WHERE parent_class = 0 AND name = N'audit' AND is_disabled = 1)\r\n"
      "    ENABLE TRIGGER [audit] ON DATABASE;\r\nGO\r\n";
  const std::string p1 = "-- Procedure [dbo].[p1]\r\nCREATE PROCEDURE p1 AS RETURN\r\nGO\r\n";
  const std::string p2 = "-- Procedure [dbo].[p2]\r\nCREATE PROCEDURE p2 AS RETURN\r\nGO\r\n";
  const WrittenFile before = SplitWrittenObjects(Framed(p1 + enable));
  const WrittenFile after = SplitWrittenObjects(Framed(p1) + Framed(p2 + enable));
  ASSERT_EQ(before.objects.size(), 1u);
  ASSERT_EQ(after.objects.size(), 2u);
  EXPECT_EQ(after.objects[0].lines, before.objects[0].lines);
  EXPECT_EQ(before.own_lines, after.own_lines);
  EXPECT_EQ(Join(after.own_lines),
            Join({"-- Database triggers enabled on the source, now that this database's files have run:",
                  "IF EXISTS (SELECT 1 FROM sys.triggers WHERE parent_class = 0 AND name = N'audit' "
                  "AND is_disabled = 1)",
                  "    ENABLE TRIGGER [audit] ON DATABASE;", "GO"}));
}

// The database audit specifications follow in the same script, a batch each: the file's
// too, each kept whole.
TEST(WrittenObjects, AuditSpecificationsAfterTheLastObjectAreTheFilesOwn) {
  const std::string audit =
      "-- Database audit specification [Order reads], now that this database's files have run:\r\n"
      "IF EXISTS (SELECT * FROM sys.database_audit_specifications WHERE name = N'Order reads')\r\n"
      "    PRINT N'kept';\r\nELSE\r\n    CREATE DATABASE AUDIT SPECIFICATION [Order reads]\r\n"
      "        FOR SERVER AUDIT [Reads]\r\n        ADD (SCHEMA_OBJECT_ACCESS_GROUP)\r\nGO\r\n"
      "-- Database audit specification [Role changes], now that this database's files have run:\r\n"
      "CREATE DATABASE AUDIT SPECIFICATION [Role changes] FOR SERVER AUDIT [Reads]\r\nGO\r\n";
  const std::string p1 = "-- Procedure [dbo].[p1]\r\nCREATE PROCEDURE p1 AS RETURN\r\nGO\r\n";
  const std::string p2 = "-- Procedure [dbo].[p2]\r\nCREATE PROCEDURE p2 AS RETURN\r\nGO\r\n";
  const WrittenFile before = SplitWrittenObjects(Framed(p1 + audit));
  const WrittenFile after = SplitWrittenObjects(Framed(p1) + Framed(p2 + audit));
  EXPECT_THAT(Names(after), ElementsAre("Procedure [dbo].[p1]", "Procedure [dbo].[p2]"));
  ASSERT_EQ(before.objects.size(), 1u);
  EXPECT_EQ(after.objects[0].lines, before.objects[0].lines);
  EXPECT_EQ(before.own_lines, after.own_lines);
  ASSERT_EQ(after.own_lines.size(), 11u) << Join(after.own_lines);
  EXPECT_EQ(after.own_lines.front(),
            "-- Database audit specification [Order reads], now that this database's files have run:");
  EXPECT_EQ(after.own_lines.back(), "GO");
}

TEST(WrittenObjects, HeaderInsideTheVariableABatchIsWrittenFrom) {
  const std::string wrapped = Framed(
      "-- This batch runs from a variable: its text holds a line or a sequence that a batch\r\n"
      "-- splitter or sqlcmd would take as a command of its own.\r\n"
      "DECLARE @batch nvarchar(max);\r\n"
      "SET @batch = N'-- View [dbo].[it''s]\r\nCREATE VIEW [dbo].[it''s] AS SELECT 1 AS x\r\n';\r\n"
      "SET @batch = @batch + N'GO';\r\nEXEC (@batch);\r\nGO\r\n");
  const WrittenFile f =
      SplitWrittenObjects(Framed("-- View [dbo].[v]\r\nCREATE VIEW v AS SELECT 1 AS x\r\nGO\r\n") + wrapped);
  EXPECT_THAT(Names(f), ElementsAre("View [dbo].[v]", "View [dbo].[it's]"));
  EXPECT_THAT(f.own_lines, IsEmpty());
}

TEST(WrittenObjects, GuardOfANameSqlcmdWouldMisreadStillFramesTheObject) {
  // A database name with a line in it: no USE, a comment batch and a guard from literals.
  const std::string guard =
      "-- This database's name holds a line that sqlcmd or a batch splitter would take as a command of its own,\r\n"
      "-- so no USE can name it here: this file runs only in a session that is already in that database;\r\n"
      "-- in any other the check below stops it.\r\nGO\r\n"
      "IF DB_NAME() <> N'a' + NCHAR(10) + N'GO'\r\nBEGIN\r\n    DECLARE @message nvarchar(2048);\r\n"
      "    RAISERROR(@message, 16, 1);\r\n    SET NOEXEC ON;\r\nEND\r\nGO\r\n";
  const std::string text =
      guard + "-- Rule [dbo].[r1]\r\nCREATE RULE r1 AS @x > 0\r\nGO\r\nSET NOEXEC OFF;\r\nGO\r\n\r\n" + guard +
      "-- Rule [dbo].[r2]\r\nCREATE RULE r2 AS @x > 1\r\nGO\r\nSET NOEXEC OFF;\r\nGO\r\n\r\n";
  EXPECT_THAT(Names(SplitWrittenObjects(text)), ElementsAre("Rule [dbo].[r1]", "Rule [dbo].[r2]"));
}

TEST(WrittenObjects, ServerFileSplitsAtHeadersOpeningABatch) {
  const std::string text =
      "-- Server role: [monitoring]\r\nCREATE SERVER ROLE [monitoring];\r\nGO\r\n\r\n"
      "-- [##MS_Policy##]: built-in login, passed over.\r\n\r\n"
      "-- Login: [app_user]\r\n-- An existing login [app_user] is kept.\r\nCREATE LOGIN [app_user] WITH PASSWORD = "
      "0x01 HASHED;\r\n"
      "-- Login: [not a header: inside the batch]\r\nGO\r\n\r\n"
      "-- [sa]: built-in login, passed over.\r\n--   not scripted with it: ALTER SERVER ROLE [sysadmin] ADD MEMBER "
      "[sa];\r\n";
  const WrittenFile f = SplitWrittenObjects(text);
  EXPECT_THAT(Names(f), ElementsAre("Server role [monitoring]", "Built-in login [##MS_Policy##]", "Login [app_user]",
                                    "Built-in login [sa]"));
  EXPECT_THAT(f.own_lines, IsEmpty());
  for (const WrittenObject& o : f.objects) EXPECT_EQ(o.database, "");
  EXPECT_EQ(Join(f.objects[3].lines),
            "-- [sa]: built-in login, passed over.\n--   not scripted with it: ALTER SERVER ROLE [sysadmin] ADD MEMBER "
            "[sa];\n");
}

TEST(WrittenObjects, FileIntroductionIsTheFilesOwnText) {
  const std::string text =
      "-- Jobs of SQL Server Agent. Run after every database's files and after the Alerts file:\r\n"
      "-- a job is made only once the databases of its steps and the operators it notifies exist.\r\n"
      "-- This batch runs from a variable: its text holds a line or a sequence that a batch\r\n"
      "-- splitter or sqlcmd would take as a command of its own.\r\n"
      "DECLARE @batch nvarchar(max);\r\n"
      "SET @batch = N'-- Job: [Index ''weekly'']\r\nBEGIN TRANSACTION;\r\n';\r\nEXEC (@batch);\r\nGO\r\n"
      "-- Job: [Nightly backup]\r\nBEGIN TRANSACTION;\r\nGO\r\n";
  const WrittenFile f = SplitWrittenObjects(text);
  EXPECT_THAT(Names(f), ElementsAre("Job [Index 'weekly']", "Job [Nightly backup]"));
  EXPECT_EQ(Join(f.own_lines),
            "-- Jobs of SQL Server Agent. Run after every database's files and after the Alerts file:\n"
            "-- a job is made only once the databases of its steps and the operators it notifies exist.\n");
  EXPECT_EQ(f.objects[0].lines.front(),
            "-- This batch runs from a variable: its text holds a line or a sequence that a batch");
}

TEST(WrittenObjects, TextWithoutHeadersIsAllTheFilesOwn) {
  for (const char* text : {"", "\r\n", "SELECT 1;\r\nGO\r\n", "-- just a note\r\n"}) {
    const WrittenFile f = SplitWrittenObjects(text);
    EXPECT_THAT(f.objects, IsEmpty()) << text;
  }
  EXPECT_THAT(SplitWrittenObjects("SELECT 1;\r\nGO\r\n").own_lines, ElementsAre("SELECT 1;", "GO"));
}

std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

// `before` with the hunks applied, checking each hunk's header against its lines.
std::vector<std::string> Patched(const std::vector<std::string>& before, const std::vector<std::string>& hunks) {
  std::vector<std::string> out;
  size_t taken = 0;  // lines of `before` copied or passed over
  for (size_t i = 0; i < hunks.size();) {
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(std::sscanf(hunks[i].c_str(), "@@ -%d,%d +%d,%d @@", &a, &b, &c, &d), 4) << hunks[i];
    EXPECT_EQ(static_cast<size_t>(c), out.size() + (a - 1 - taken) + 1) << hunks[i];
    while (taken + 1 < static_cast<size_t>(a)) out.push_back(before[taken++]);
    int old_lines = 0, new_lines = 0;
    for (++i; i < hunks.size() && !hunks[i].starts_with("@@"); ++i) {
      const std::string& h = hunks[i];
      const std::string text = h.substr(1);
      if (h[0] != '+') {
        EXPECT_LT(taken, before.size());
        if (taken < before.size()) {
          EXPECT_EQ(before[taken], text) << h;
        }
        ++taken;
        ++old_lines;
      }
      if (h[0] != '-') {
        out.push_back(text);
        ++new_lines;
      }
    }
    EXPECT_EQ(old_lines, b);
    EXPECT_EQ(new_lines, d);
  }
  while (taken < before.size()) out.push_back(before[taken++]);
  return out;
}

struct DiffCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::vector<std::string> changed;  // the lines marked - and + in the diff, in order
};

TEST(UnifiedDiff, HunksTurnTheOldLinesIntoTheNew) {
  const std::vector<std::string> ten = Numbers(1, 10);
  std::vector<std::string> six = ten;
  six[5] = "six";
  std::vector<std::string> four = Numbers(1, 5);
  four.erase(four.begin() + 1);
  std::vector<std::string> far = Numbers(1, 30);
  far[1] = "two";
  far[27] = "twenty-eight";
  const DiffCase cases[] = {
      {"one line changed", ten, six, {"-6", "+six"}},
      {"a line removed (more lines before than after)", Numbers(1, 5), four, {"-2"}},
      {"a line added", four, Numbers(1, 5), {"+2"}},
      {"two changes far apart", Numbers(1, 30), far, {"-2", "+two", "-28", "+twenty-eight"}},
      {"all new", {"a"}, {"b", "c"}, {"-a", "+b", "+c"}},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> hunks = UnifiedDiff(c.before, c.after);
    ASSERT_FALSE(hunks.empty());
    EXPECT_TRUE(hunks.front().starts_with("@@ -"));
    EXPECT_EQ(Patched(c.before, hunks), c.after);
    std::vector<std::string> marked;
    for (const std::string& h : hunks)
      if (h[0] == '-' || h[0] == '+') marked.push_back(h);
    EXPECT_EQ(marked, c.changed);
    // A few lines of context, not the whole text.
    EXPECT_LT(hunks.size(), c.before.size() + c.after.size() + 2);
  }
  // Two changes far apart make two hunks; equal texts none.
  const std::vector<std::string> hunks = UnifiedDiff(Numbers(1, 30), far);
  EXPECT_EQ(std::count_if(hunks.begin(), hunks.end(), [](const std::string& h) { return h.starts_with("@@"); }), 2);
  EXPECT_THAT(UnifiedDiff(ten, ten), IsEmpty());
}

}  // namespace
}  // namespace vantorel
