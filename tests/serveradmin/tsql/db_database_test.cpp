// The database file: files and filegroups in their units, collation, options, owner,
// schemas, partition schemes and the permissions of the fixed principals; full-text catalogs.
#include <functional>

#include <gtest/gtest.h>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;
using testing::DbFixture;

catalog::DatabaseFile File(int32_t id, int32_t type, int32_t space, std::string name, std::string path, int32_t size,
                           int32_t max_size, int32_t growth, bool percent) {
  catalog::DatabaseFile f;
  f.file_id = id;
  f.type = type;
  f.data_space_id = space;
  f.name = std::move(name);
  f.physical_name = std::move(path);
  f.size = size;
  f.max_size = max_size;
  f.growth = growth;
  f.is_percent_growth = percent;
  return f;
}

struct SalesDatabase : DbFixture {
  SalesDatabase() : DbFixture(15) {
    db->files = {File(1, 0, 1, "Sales", "D:\\Data\\Sales.mdf", 1024, -1, 8192, false),
                 File(2, 1, 0, "Sales_log", "L:\\Log\\Sales_log.ldf", 1000, 268435456, 10, true),
                 File(3, 0, 2, "Sales_Archive", "E:\\Data\\Sales_Archive.ndf", 128, 12800, 0, false),
                 File(4, 0, 2, "Sales_Archive2", "E:\\Data\\O'Brien.ndf", 100, 0, 0, false)};
    catalog::DataSpace archive;
    archive.data_space_id = 2;
    archive.name = "Archive";
    archive.type = "FG";
    archive.is_default = true;
    archive.is_read_only = true;
    c().data_spaces[2] = archive;
    db->recovery_model_desc = "SIMPLE";
    db->is_read_committed_snapshot_on = true;
    db->snapshot_isolation_state = 1;
    db->target_recovery_time_in_seconds = 60;
    db->delayed_durability_desc = "DISABLED";
    auto& owner = AddPrincipal("Reporting", "R");
    c().schemas[6] = {6, "reports", owner.principal_id};
    Grant(0, 0, 0, "SHOWPLAN");                      // public: written with the database
    Grant(0, 0, owner.principal_id, "CREATE VIEW");  // a role: written with the role
    Grant(0, 0, 2, "CONNECT");                       // guest's state
  }
};

TEST(DatabaseScript, Golden) {
  SalesDatabase f;
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_EQ(text, Crlf(R"(-- Database [Sales]
-- The database is not dropped by this script, so that running it against a server that
-- still holds the database loses nothing. To re-create it from nothing, drop it first:
--   ALTER DATABASE [Sales] SET SINGLE_USER WITH ROLLBACK IMMEDIATE; DROP DATABASE [Sales];
-- The files are placed and sized as on the source: edit FILENAME and SIZE for another server
-- (the primary file must be at least as large as that server's model database).
IF DB_ID(N'Sales') IS NULL
CREATE DATABASE [Sales]
ON PRIMARY
    (NAME = N'Sales', FILENAME = N'D:\Data\Sales.mdf', SIZE = 8MB, MAXSIZE = UNLIMITED, FILEGROWTH = 64MB),
FILEGROUP [Archive]
    (NAME = N'Sales_Archive', FILENAME = N'E:\Data\Sales_Archive.ndf', SIZE = 1MB, MAXSIZE = 100MB, FILEGROWTH = 0),
    (NAME = N'Sales_Archive2', FILENAME = N'E:\Data\O''Brien.ndf', SIZE = 800KB, FILEGROWTH = 0)
LOG ON
    (NAME = N'Sales_log', FILENAME = N'L:\Log\Sales_log.ldf', SIZE = 8000KB, MAXSIZE = 2048GB, FILEGROWTH = 10%)
COLLATE SQL_Latin1_General_CP1_CI_AS;
GO
IF NOT EXISTS (SELECT 1 FROM [Sales].sys.filegroups WHERE name = N'Archive' AND is_default = 1)
    ALTER DATABASE [Sales] MODIFY FILEGROUP [Archive] DEFAULT;
GO
ALTER DATABASE [Sales] SET COMPATIBILITY_LEVEL = 150;
ALTER DATABASE [Sales] SET ANSI_NULL_DEFAULT OFF;
ALTER DATABASE [Sales] SET ANSI_NULLS OFF;
ALTER DATABASE [Sales] SET ANSI_PADDING OFF;
ALTER DATABASE [Sales] SET ANSI_WARNINGS OFF;
ALTER DATABASE [Sales] SET ARITHABORT OFF;
ALTER DATABASE [Sales] SET AUTO_CLOSE OFF;
ALTER DATABASE [Sales] SET AUTO_SHRINK OFF;
ALTER DATABASE [Sales] SET AUTO_CREATE_STATISTICS ON;
ALTER DATABASE [Sales] SET AUTO_UPDATE_STATISTICS ON;
ALTER DATABASE [Sales] SET AUTO_UPDATE_STATISTICS_ASYNC OFF;
ALTER DATABASE [Sales] SET CURSOR_CLOSE_ON_COMMIT OFF;
ALTER DATABASE [Sales] SET CURSOR_DEFAULT GLOBAL;
ALTER DATABASE [Sales] SET CONCAT_NULL_YIELDS_NULL OFF;
ALTER DATABASE [Sales] SET NUMERIC_ROUNDABORT OFF;
ALTER DATABASE [Sales] SET QUOTED_IDENTIFIER OFF;
ALTER DATABASE [Sales] SET RECURSIVE_TRIGGERS OFF;
ALTER DATABASE [Sales] SET DATE_CORRELATION_OPTIMIZATION OFF;
ALTER DATABASE [Sales] SET PARAMETERIZATION SIMPLE;
IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'Sales' AND snapshot_isolation_state NOT IN (1, 3))
    ALTER DATABASE [Sales] SET ALLOW_SNAPSHOT_ISOLATION ON;
IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'Sales' AND is_read_committed_snapshot_on = 0)
    ALTER DATABASE [Sales] SET READ_COMMITTED_SNAPSHOT ON WITH NO_WAIT;
ALTER DATABASE [Sales] SET TRUSTWORTHY OFF;
ALTER DATABASE [Sales] SET DB_CHAINING OFF;
ALTER DATABASE [Sales] SET RECOVERY SIMPLE;
ALTER DATABASE [Sales] SET PAGE_VERIFY CHECKSUM;
ALTER DATABASE [Sales] SET TARGET_RECOVERY_TIME = 60 SECONDS;
ALTER DATABASE [Sales] SET DELAYED_DURABILITY = DISABLED;
GO
ALTER AUTHORIZATION ON DATABASE::[Sales] TO [sa];
GO
-- Filegroup [Archive] is READ_ONLY; once its tables are loaded: ALTER DATABASE [Sales] MODIFY FILEGROUP [Archive] READ_ONLY;
USE [Sales];
GO
IF DB_NAME() <> N'Sales'
BEGIN
    RAISERROR(N'Database [Sales] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
IF SCHEMA_ID(N'reports') IS NULL
    EXEC (N'CREATE SCHEMA ' + N'[reports]' + N' AUTHORIZATION ' + N'[dbo]');
IF SCHEMA_ID(N'sales') IS NULL
    EXEC (N'CREATE SCHEMA ' + N'[sales]' + N' AUTHORIZATION ' + N'[dbo]');
GO
GRANT CONNECT TO [guest];
GRANT SHOWPLAN TO [public];
GO
SET NOEXEC OFF;
GO
)"));
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

// A contained database needs a server option that the script does not turn on: it says so
// with an error before CREATE DATABASE, which carries CONTAINMENT in the documented place.
TEST(DatabaseScript, ContainedDatabase) {
  SalesDatabase f;
  f.db->name = "O'Hare";
  f.db->containment = 1;
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  const size_t check = text.find(Crlf(
      R"(IF EXISTS (SELECT 1 FROM sys.configurations WHERE name = N'contained database authentication' AND value_in_use = 0)
    RAISERROR(N'Database [O''Hare] is contained: turn on the server option ''contained database authentication'' (sp_configure) first.', 16, 1);
GO
)"));
  ASSERT_NE(check, std::string::npos) << text;
  EXPECT_LT(check,
            text.find("IF DB_ID(N'O''Hare') IS NULL\r\nCREATE DATABASE [O'Hare] CONTAINMENT = PARTIAL\r\nON PRIMARY"));
  EXPECT_NE(text.find(Crlf(R"(IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'O''Hare' AND containment = 0)
    ALTER DATABASE [O'Hare] SET CONTAINMENT = PARTIAL;)")),
            std::string::npos)
      << text;
  EXPECT_EQ(testing::CheckWellFormed(text), "");
  f.db->containment = 0;
  const std::string plain = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_EQ(plain.find("CONTAINMENT"), std::string::npos);
  EXPECT_EQ(plain.find("contained database authentication"), std::string::npos);
}

// The logins file runs before any database exists: the logins whose default database this is
// are pointed at it at the end of the database's own script, inside its stop guard.
TEST(DatabaseScript, LoginsGetTheirDefaultDatabaseAtTheEnd) {
  SalesDatabase f;
  auto login = [&](int32_t id, const char* name, const char* type, const char* db) {
    catalog::ServerPrincipal p;
    p.principal_id = id;
    p.name = name;
    p.type = type;
    p.default_database_name = db;
    f.server.principals[id] = p;
  };
  login(300, "CORP\\Sales Team", "G", "Sales");
  login(301, "app'user", "S", "Sales");
  login(302, "other", "S", "master");
  login(303, "##MS_Agent##", "S", "Sales");  // built in: passed over
  login(304, "salesadmins", "R", "Sales");   // a server role has no default database
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(text.find(Crlf(R"(IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'CORP\Sales Team')
    ALTER LOGIN [CORP\Sales Team] WITH DEFAULT_DATABASE = [Sales];
IF EXISTS (SELECT * FROM sys.server_principals WHERE name = N'app''user')
    ALTER LOGIN [app'user] WITH DEFAULT_DATABASE = [Sales];
GO
SET NOEXEC OFF;
GO
)")),
            std::string::npos)
      << text;
  for (const char* absent : {"[other]", "##MS_Agent##", "[salesadmins]"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_GT(text.find("ALTER LOGIN"), text.find("IF DB_NAME() <> N'Sales'"));
}

// Sequences and synonyms are made with the database, before the tables whose defaults draw
// from a sequence; a sequence goes on after the last value the source handed out.
TEST(DatabaseScript, SequencesAndSynonyms) {
  SalesDatabase f;
  auto seq = [&](int32_t id, const char* name, const char* type, const char* start, const char* inc, const char* min,
                 const char* max, std::optional<std::string> current) -> catalog::Sequence& {
    catalog::Sequence s;
    s.object = DbFixture::Obj(id, 5, name, "SO");
    s.type_name = type;
    s.type_schema_name = "sys";
    s.precision = 18;
    s.start_value = start;
    s.increment = inc;
    s.minimum_value = min;
    s.maximum_value = max;
    s.current_value = std::move(current);
    f.c().sequences[id] = s;
    return f.c().sequences[id];
  };
  seq(800, "OrderNo", "bigint", "1", "1", "-9223372036854775808", "9223372036854775807", "41").last_used_value = "41";
  auto& cyc = seq(801, "Ring", "decimal", "10", "-5", "0", "10", "2");
  cyc.last_used_value = "2";
  cyc.is_cycling = true;
  cyc.cache_size = 50;
  seq(802, "Fresh", "int", "100", "10", "100", "1000", "100").is_cached = false;  // never used
  seq(804, "Unread", "int", "1", "1", "1", "1000", "7");  // used, though its last used value was not read
  auto& alias = seq(803, "Typed", "order_no", "1", "1", "1", "99", "1");
  alias.is_user_defined_type = true;
  alias.type_schema_name = "dbo";
  catalog::Synonym syn;
  syn.object = DbFixture::Obj(810, 5, "Remote", "SN");
  syn.base_object_name = "[Other].[dbo].[Cust]]omers]";
  f.c().synonyms[810] = syn;
  catalog::Synonym bad;
  bad.object = DbFixture::Obj(811, 5, "Odd", "SN");
  bad.base_object_name = "[x]; DROP TABLE y --";
  f.c().synonyms[811] = bad;
  auto& clerk = f.AddPrincipal("clerk", "S");
  f.Grant(1, 800, 0, "UPDATE");                   // public exists: with the sequence
  f.Grant(1, 800, clerk.principal_id, "UPDATE");  // a user: with the user, who comes later
  const auto s = f.Scripter();
  const std::string text = s->ScriptDatabase(ScriptType::Common, 0);
  struct Case {
    const char* part;
    bool present;
  };
  const Case cases[] = {
      {"IF OBJECT_ID(N'[sales].[OrderNo]', N'SO') IS NULL\r\n    CREATE SEQUENCE [sales].[OrderNo] AS bigint START "
       "WITH 42 "
       "INCREMENT BY 1 MINVALUE -9223372036854775808 MAXVALUE 9223372036854775807 NO CYCLE CACHE;",
       true},
      {"CREATE SEQUENCE [sales].[Ring] AS decimal(18, 0) START WITH 10 INCREMENT BY -5 MINVALUE 0 MAXVALUE 10 CYCLE "
       "CACHE 50;",
       true},
      {"CREATE SEQUENCE [sales].[Fresh] AS int START WITH 100 INCREMENT BY 10 MINVALUE 100 MAXVALUE 1000 NO CYCLE NO "
       "CACHE;",
       true},
      {"CREATE SEQUENCE [sales].[Unread] AS int START WITH 8 ", true},
      {"GRANT UPDATE ON OBJECT::[sales].[OrderNo] TO [public];", true},
      {"TO [clerk]", false},
      {"CREATE SEQUENCE [sales].[Typed]", false},
      {"-- Sequence [sales].[Typed] is of the alias type [dbo].[order_no]", true},
      {"IF OBJECT_ID(N'[sales].[Remote]', N'SN') IS NULL\r\n    CREATE SYNONYM [sales].[Remote] FOR "
       "[Other].[dbo].[Cust]]omers];",
       true},
      {"FOR [x]", false},
      {"-- Synonym [sales].[Odd]: its base object name", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(text.find(c.part) != std::string::npos, c.present) << text;
  }
  EXPECT_EQ(testing::CheckWellFormed(text), "");
  EXPECT_NE(s->ScriptUser(clerk, ScriptType::Common, 0).find("GRANT UPDATE ON OBJECT::[sales].[OrderNo] TO [clerk];"),
            std::string::npos);
  // Before 2017 the catalog cannot tell a sequence never used: it goes on one step after
  // its current value, so that no value is handed out twice.
  f.server.info.major_version = 13;
  const std::string old = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(old.find("CREATE SEQUENCE [sales].[Fresh] AS int START WITH 110 "), std::string::npos) << old;
  EXPECT_NE(old.find("an unused sequence so skips one value"), std::string::npos);
}

// Settings an ordinary re-creation would lose: scripted where a statement can carry them,
// a note where it cannot (TDE, module signatures).
TEST(DatabaseScript, SettingsThatWouldBeLostSilently) {
  SalesDatabase f;
  f.db->is_query_store_on = true;
  f.db->change_tracking = catalog::Database::ChangeTracking{false, 7, "HOURS"};
  f.db->is_encrypted = true;
  catalog::DataSpace fs;
  fs.data_space_id = 3;
  fs.name = "FS";
  fs.type = "FD";
  f.c().data_spaces[3] = fs;
  f.db->files.push_back(File(5, 2, 3, "Sales_fs", "D:\\FS\\Sales_fs", 0, 0, 0, false));
  auto& t = f.AddTable("Orders", {DbFixture::Col(1, "id", "int", 4, false), DbFixture::Col(2, "note", "text", 16)}, 5);
  f.AddKey(t, "PK_Orders", {1});
  t.text_in_row_limit = 512;
  t.large_value_types_out_of_row = true;
  t.is_change_tracked = true;
  t.is_track_columns_updated_on = true;
  catalog::Procedure p;
  p.object = DbFixture::Obj(f.next_id++, 1, "on_start", "P");
  p.module.definition = "CREATE PROCEDURE on_start AS SELECT 1";
  p.module.has_signature = true;
  p.is_startup = true;
  f.c().procedures[p.object.object_id] = p;
  const auto s = f.Scripter();
  const std::string db = s->ScriptDatabase(ScriptType::Common, 0);
  const std::string table = s->ScriptTable(t, ScriptType::Tables, 0);
  const std::string proc = s->ScriptProcedure(p, ScriptType::Common, 0);
  struct Case {
    const std::string* text;
    const char* part;
  };
  const Case cases[] = {
      {&db, "ALTER DATABASE [Sales] SET QUERY_STORE = ON;"},
      {&db,
       "IF NOT EXISTS (SELECT 1 FROM sys.change_tracking_databases WHERE database_id = DB_ID(N'Sales'))\r\n"
       "    ALTER DATABASE [Sales] SET CHANGE_TRACKING = ON (CHANGE_RETENTION = 7 HOURS, AUTO_CLEANUP = OFF);"},
      {&db, "-- [Sales] is encrypted on the source (Transparent Data Encryption): NOT scripted"},
      {&db,
       "-- Needs FILESTREAM enabled on this instance; the last folder of each FILESTREAM FILENAME must not exist, "
       "its parent must.\r\nIF DB_ID(N'Sales') IS NULL"},
      {&table, "EXEC sp_tableoption N'[sales].[Orders]', 'text in row', '512';"},
      {&table, "EXEC sp_tableoption N'[sales].[Orders]', 'large value types out of row', 1;"},
      {&table,
       "IF NOT EXISTS (SELECT 1 FROM sys.change_tracking_tables WHERE object_id = OBJECT_ID(N'[sales].[Orders]'))\r\n"
       "    ALTER TABLE [sales].[Orders] ENABLE CHANGE_TRACKING WITH (TRACK_COLUMNS_UPDATED = ON);"},
      {&proc, "EXEC sp_procoption N'[dbo].[on_start]', 'startup', 'on';"},
      {&proc, "-- Procedure [dbo].[on_start] is signed on the source (ADD SIGNATURE): signatures are NOT scripted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_NE(c.text->find(c.part), std::string::npos) << *c.text;
  }
  for (const std::string* text : {&db, &table, &proc}) EXPECT_EQ(testing::CheckWellFormed(*text), "");
  // The sample's settings as a plain database has them write nothing of the kind.
  SalesDatabase plain;
  const std::string none = plain.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  for (const char* absent : {"QUERY_STORE", "CHANGE_TRACKING", "Transparent Data Encryption", "FILESTREAM"})
    EXPECT_EQ(none.find(absent), std::string::npos) << absent;
}

// Every kind of filegroup is made with the database: FILESTREAM and memory-optimized ones with
// their containers (no size), and one without files afterwards with what it contains.
TEST(DatabaseScript, FilegroupsOfEveryKindWithTheirContainers) {
  SalesDatabase f;
  auto space = [&](int32_t id, const char* name, const char* type) {
    catalog::DataSpace ds;
    ds.data_space_id = id;
    ds.name = name;
    ds.type = type;
    f.c().data_spaces[id] = ds;
  };
  space(3, "Documents", "FD");
  space(4, "InMemory", "FX");
  space(5, "EmptyStream", "FD");
  space(6, "Empty]Memory", "FX");
  f.db->files.push_back(File(5, 2, 3, "Sales_docs", "D:\\FS\\Sales_docs", 0, 0, 0, false));
  f.db->files.push_back(File(6, 2, 4, "Sales_mod1", "D:\\MOD\\Sales_mod1", 0, -1, 0, false));
  f.db->files.push_back(File(7, 2, 4, "Sales_mod2", "E:\\MOD\\Sales_mod2", 0, -1, 0, false));
  const std::string db = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  const char* parts[] = {
      ",\r\nFILEGROUP [Documents] CONTAINS FILESTREAM\r\n    (NAME = N'Sales_docs', FILENAME = "
      "N'D:\\FS\\Sales_docs'),\r\n"
      "FILEGROUP [InMemory] CONTAINS MEMORY_OPTIMIZED_DATA\r\n"
      "    (NAME = N'Sales_mod1', FILENAME = N'D:\\MOD\\Sales_mod1'),\r\n"
      "    (NAME = N'Sales_mod2', FILENAME = N'E:\\MOD\\Sales_mod2')\r\nLOG ON",
      "    ALTER DATABASE [Sales] ADD FILEGROUP [EmptyStream] CONTAINS FILESTREAM;",
      "    ALTER DATABASE [Sales] ADD FILEGROUP [Empty]]Memory] CONTAINS MEMORY_OPTIMIZED_DATA;",
      "-- The last folder of each memory-optimized container's FILENAME must not exist, its parent must;",
      "-- Needs FILESTREAM enabled on this instance;",
  };
  for (const char* part : parts) {
    SCOPED_TRACE(part);
    EXPECT_NE(db.find(part), std::string::npos) << db;
  }
  EXPECT_EQ(testing::CheckWellFormed(db), "");
}

// What FileTables need of the database, set after the database is made and only where the
// database has something else: the level of non-transacted access (one on its way counts as
// there) and the database's directory.
TEST(DatabaseScript, FileTableAccessAndDirectory) {
  struct Case {
    const char* name;
    std::optional<int32_t> level;
    std::optional<std::string> directory;
    const char* statement;  // nullptr: nothing of the kind
  };
  const Case cases[] = {
      {"full with a directory", 3, "Sales ‘docs’",
       "IF EXISTS (SELECT 1 FROM sys.database_filestream_options AS o WHERE o.database_id = DB_ID(N'Sales') AND "
       "(o.directory_name IS NULL OR o.directory_name <> N'Sales ‘docs’'))\r\n"
       "    ALTER DATABASE [Sales] SET FILESTREAM (DIRECTORY_NAME = N'Sales ‘docs’') WITH NO_WAIT;\r\n"
       "IF EXISTS (SELECT 1 FROM sys.database_filestream_options AS o WHERE o.database_id = DB_ID(N'Sales') AND "
       "o.non_transacted_access <> 3)\r\n"
       "    ALTER DATABASE [Sales] SET FILESTREAM (NON_TRANSACTED_ACCESS = FULL) WITH NO_WAIT;"},
      {"read only", 1, std::nullopt,
       "o.non_transacted_access <> 1)\r\n    ALTER DATABASE [Sales] SET FILESTREAM (NON_TRANSACTED_ACCESS = "
       "READ_ONLY) WITH NO_WAIT;"},
      {"on its way to read only", 5, std::nullopt, "SET FILESTREAM (NON_TRANSACTED_ACCESS = READ_ONLY)"},
      {"off with a directory", 0, "Sales",
       "    ALTER DATABASE [Sales] SET FILESTREAM (DIRECTORY_NAME = N'Sales') WITH NO_WAIT;\r\n"
       "IF EXISTS (SELECT 1 FROM sys.database_filestream_options AS o WHERE o.database_id = DB_ID(N'Sales') AND "
       "o.non_transacted_access <> 0)\r\n"
       "    ALTER DATABASE [Sales] SET FILESTREAM (NON_TRANSACTED_ACCESS = OFF) WITH NO_WAIT;"},
      {"on its way to off with a directory", 6, "Sales", "SET FILESTREAM (NON_TRANSACTED_ACCESS = OFF)"},
      {"a level this script does not know", 2, "Sales",
       "-- The non-transacted FILESTREAM access of [Sales] has a level (code 2) this script cannot write: set it by "
       "hand."},
      {"off, no directory", 0, std::nullopt, nullptr},
      {"not read", std::nullopt, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SalesDatabase f;
    f.db->filestream_non_transacted_access = c.level;
    f.db->filestream_directory_name = c.directory;
    const std::string db = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
    if (c.statement) {
      const size_t at = db.find(c.statement);
      ASSERT_NE(at, std::string::npos) << db;
      // After the database is made, before what is inside it.
      EXPECT_LT(db.find("CREATE DATABASE [Sales]"), at);
      EXPECT_LT(at, db.find("USE [Sales]"));
    } else {
      EXPECT_EQ(db.find("FILESTREAM ("), std::string::npos) << db;
    }
    EXPECT_EQ(testing::CheckWellFormed(db), "");
  }
  // Azure SQL Database has no FILESTREAM: nothing, even from a file that says otherwise.
  SalesDatabase azure;
  azure.server.info.offering = catalog::Offering::kAzureSqlDatabase;
  azure.db->filestream_non_transacted_access = 3;
  azure.db->filestream_directory_name = "Sales";
  EXPECT_EQ(azure.Scripter()->ScriptDatabase(ScriptType::Common, 0).find("FILESTREAM ("), std::string::npos);
}

// The lines of a script that are not comments.
std::string Statements(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find_first_not_of(' ') == std::string::npos || line.compare(line.find_first_not_of(' '), 2, "--") != 0)
      out += line + "\n";
    at = end + 1;
  }
  return out;
}

// A Managed Instance places the files itself and refuses some options: the database is made
// without its file clauses, its other filegroups and files are added without a path, and each
// option the service refuses is a comment that names it.
TEST(DatabaseScript, ManagedInstanceLeavesOutWhatTheServiceRefuses) {
  SalesDatabase f;
  f.server.info.offering = catalog::Offering::kAzureManagedInstance;
  auto space = [&](int32_t id, const char* name, const char* type) {
    catalog::DataSpace ds;
    ds.data_space_id = id;
    ds.name = name;
    ds.type = type;
    f.c().data_spaces[id] = ds;
  };
  space(3, "Documents", "FD");
  space(4, "InMemory", "FX");
  space(5, "Empty", "FG");
  f.db->files.push_back(File(5, 2, 3, "Sales_docs", "D:\\FS\\Sales_docs", 0, 0, 0, false));
  f.db->files.push_back(File(6, 2, 4, "Sales_mod", "D:\\MOD\\Sales_mod", 0, -1, 0, false));
  f.db->files.push_back(File(7, 1, 0, "Sales_log2", "L:\\Log\\Sales_log2.ldf", 128, -1, 128, false));
  f.db->files.push_back(File(8, 0, 1, "Sales_more", "D:\\Data\\Sales_more.ndf", 256, -1, 128, false));
  f.db->is_broker_enabled = true;
  f.db->user_access_desc = "RESTRICTED_USER";
  f.db->is_read_only = true;
  f.db->is_auto_close_on = true;
  f.db->containment = 1;  // partial
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  const char* parts[] = {
      "--   DROP DATABASE [Sales];\r\n",
      "-- Azure SQL Managed Instance places the files itself: its CREATE DATABASE takes no files, filegroups or\r\n",
      "IF DB_ID(N'Sales') IS NULL\r\nCREATE DATABASE [Sales] COLLATE SQL_Latin1_General_CP1_CI_AS;\r\nGO\r\n",
      "IF NOT EXISTS (SELECT 1 FROM [Sales].sys.filegroups WHERE name = N'Archive')\r\n"
      "    ALTER DATABASE [Sales] ADD FILEGROUP [Archive];\r\n",
      "    ALTER DATABASE [Sales] ADD FILEGROUP [Empty];\r\n",
      "-- Filegroup [Documents] holds FILESTREAM data: it is NOT scripted, nor its files; Azure SQL Managed "
      "Instance\r\n"
      "-- has no FILESTREAM.\r\n",
      "-- Filegroup [InMemory] is memory-optimized: not made here, nor its containers; Azure SQL Managed Instance\r\n"
      "-- adds its own (XTP) to every database.\r\n",
      "IF NOT EXISTS (SELECT 1 FROM [Sales].sys.database_files WHERE name = N'Sales_Archive')\r\n"
      "    ALTER DATABASE [Sales] ADD FILE (NAME = N'Sales_Archive', SIZE = 1MB, MAXSIZE = 100MB, FILEGROWTH = 0) TO "
      "FILEGROUP [Archive];\r\n",
      "    ALTER DATABASE [Sales] ADD FILE (NAME = N'Sales_more', SIZE = 2MB, MAXSIZE = UNLIMITED, FILEGROWTH = 1MB) "
      "TO FILEGROUP [PRIMARY];\r\n",
      "-- Log file N'Sales_log2' is not added: Azure SQL Managed Instance keeps one log file per database.\r\n",
      "-- The service makes the primary data file and the log with the database; on the source:\r\n"
      "--   (NAME = N'Sales', SIZE = 8MB, MAXSIZE = UNLIMITED, FILEGROWTH = 64MB)\r\n"
      "--   (NAME = N'Sales_log', SIZE = 8000KB, MAXSIZE = 2048GB, FILEGROWTH = 10%)\r\n",
      "    ALTER DATABASE [Sales] MODIFY FILEGROUP [Archive] DEFAULT;\r\n",
      "-- AUTO_CLOSE ON is not set: Azure SQL Managed Instance does not let it be changed.\r\n",
      "-- ENABLE_BROKER WITH NO_WAIT is not set: Azure SQL Managed Instance does not let it be changed.\r\n",
      "-- RECOVERY SIMPLE is not set: Azure SQL Managed Instance does not let it be changed.\r\n",
      "-- PAGE_VERIFY CHECKSUM is not set: Azure SQL Managed Instance does not let it be changed.\r\n",
      "-- RESTRICTED_USER is not set: Azure SQL Managed Instance does not let it be changed.\r\n",
      "-- The database is READ_ONLY on the source; Azure SQL Managed Instance does not let READ_ONLY be set.\r\n",
      // What the service lets a customer change is still set, containment after the CREATE.
      "ALTER DATABASE [Sales] SET AUTO_SHRINK OFF;\r\n",
      "ALTER DATABASE [Sales] SET TRUSTWORTHY OFF;\r\n",
      "    ALTER DATABASE [Sales] SET CONTAINMENT = PARTIAL;\r\n",
      "USE [Sales];\r\n",
  };
  for (const char* part : parts) {
    SCOPED_TRACE(part);
    EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  const std::string statements = Statements(text);
  for (const char* refused : {"FILENAME", "LOG ON", "ON PRIMARY", "CONTAINS", "PARTIAL\r\nON", "SET AUTO_CLOSE",
                              "ENABLE_BROKER", "SET RECOVERY", "PAGE_VERIFY", "RESTRICTED_USER", "SET READ_ONLY",
                              "SINGLE_USER", "Sales_docs", "Sales_mod", "Sales_log"})
    EXPECT_EQ(statements.find(refused), std::string::npos) << refused << "\n" << statements;
  EXPECT_EQ(testing::CheckWellFormed(text), "");

  // The same database on a box server keeps its files, paths and options.
  f.server.info.offering = catalog::Offering::kBoxServer;
  const std::string box = Statements(f.Scripter()->ScriptDatabase(ScriptType::Common, 0));
  for (const char* kept :
       {"FILENAME = N'D:\\Data\\Sales.mdf'", "LOG ON", "CONTAINMENT = PARTIAL\r\nON", "SET AUTO_CLOSE ON",
        "SET RECOVERY SIMPLE", "SET PAGE_VERIFY CHECKSUM", "SET RESTRICTED_USER"})
    EXPECT_NE(box.find(kept), std::string::npos) << kept << "\n" << box;
}

// Azure SQL Database: an option its ALTER DATABASE SET does not have is a comment naming the
// service, never a statement it refuses; the others are set as on a box server.
TEST(DatabaseScript, AzureSqlDatabaseSetsOnlyTheOptionsItHas) {
  SalesDatabase f;
  f.server.info.offering = catalog::Offering::kAzureSqlDatabase;
  f.db->is_auto_close_on = true;
  f.db->is_local_cursor_default = true;
  f.db->is_date_correlation_on = true;
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  for (const char* part : {
           "--   DROP DATABASE [Sales];\r\n",
           "-- AUTO_CLOSE ON is not set: Azure SQL Database does not let it be changed.\r\n",
           "-- CURSOR_DEFAULT LOCAL is not set: Azure SQL Database does not let it be changed.\r\n",
           "-- DATE_CORRELATION_OPTIMIZATION ON is not set: Azure SQL Database does not let it be changed.\r\n",
           "-- PAGE_VERIFY CHECKSUM is not set: Azure SQL Database does not let it be changed.\r\n",
           "ALTER DATABASE [Sales] SET AUTO_SHRINK OFF;\r\n",
           "ALTER DATABASE [Sales] SET CURSOR_CLOSE_ON_COMMIT OFF;\r\n",
       }) {
    SCOPED_TRACE(part);
    EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  for (const char* refused : {"AUTO_CLOSE", "CURSOR_DEFAULT", "DATE_CORRELATION_OPTIMIZATION", "PAGE_VERIFY",
                              "SINGLE_USER", "TRUSTWORTHY", "SET RECOVERY"})
    EXPECT_EQ(Statements(text).find(refused), std::string::npos) << refused << "\n" << text;
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

TEST(DatabaseScript, SystemDatabaseAndUnreadableFiles) {
  DbFixture f;
  f.db->name = "msdb";
  f.db->is_system = true;
  const std::string sys = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_EQ(sys.find("CREATE DATABASE"), std::string::npos);
  EXPECT_EQ(sys.find("ALTER DATABASE"), std::string::npos);
  EXPECT_NE(sys.find("USE [msdb];"), std::string::npos);
  EXPECT_EQ(sys.find("CONNECT"), std::string::npos);  // guest stays as the system database needs it
  DbFixture g;
  g.db->owner_name.reset();
  g.db->owner_sid = catalog::Bytes{0x01, 0x05};
  const std::string text = g.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(text.find("-- The database's files could not be read"), std::string::npos);
  EXPECT_NE(text.find("CREATE DATABASE [Sales]\r\nCOLLATE SQL_Latin1_General_CP1_CI_AS;"), std::string::npos);
  EXPECT_NE(text.find("(SID 0x0105) is not a login of this server"), std::string::npos);
  EXPECT_EQ(text.find("ALTER AUTHORIZATION ON DATABASE"), std::string::npos);
  EXPECT_NE(text.find("REVOKE CONNECT FROM [guest];"), std::string::npos);
}

TEST(DatabaseScript, SchemaOwnersArriveWithTheirScripts) {
  SalesDatabase f;
  const auto s = f.Scripter();
  int32_t role = 0;
  for (int32_t id : s->RoleOrder()) role = id;
  const std::string r = s->ScriptRole(f.c().principals.at(role), ScriptType::Common, 0);
  EXPECT_NE(r.find("ALTER AUTHORIZATION ON SCHEMA::[reports] TO [Reporting];"), std::string::npos);
  EXPECT_NE(r.find("GRANT CREATE VIEW TO [Reporting];"), std::string::npos);
}

// Handing a schema to its owner drops the permissions on it: they follow the hand-over.
TEST(DatabaseScript, SchemaPermissionsFollowTheOwnerChange) {
  DbFixture f;
  auto& early = f.AddPrincipal("Analyst", "S");  // users come before roles
  early.login_name = "Analyst";
  auto& owner = f.AddPrincipal("Owners", "R");
  f.c().schemas[7] = {7, "stage", owner.principal_id};
  f.Grant(3, 7, early.principal_id, "SELECT");
  f.Grant(3, 7, 0, "EXECUTE");
  const auto s = f.Scripter();
  EXPECT_EQ(s->ScriptUser(early, ScriptType::Common, 0).find("SCHEMA::[stage]"), std::string::npos);
  EXPECT_EQ(s->ScriptDatabase(ScriptType::Common, 0).find("GRANT EXECUTE ON SCHEMA::[stage]"), std::string::npos);
  const std::string r = s->ScriptRole(owner, ScriptType::Common, 0);
  const size_t handed = r.find("ALTER AUTHORIZATION ON SCHEMA::[stage] TO [Owners];");
  ASSERT_NE(handed, std::string::npos) << r;
  EXPECT_GT(r.find("GRANT SELECT ON SCHEMA::[stage] TO [Analyst];"), handed);
  EXPECT_GT(r.find("GRANT EXECUTE ON SCHEMA::[stage] TO [public];"), handed);
}

TEST(DatabaseScript, XmlSchemaCollections) {
  DbFixture f;
  catalog::XmlSchemaCollection xc;
  xc.xml_collection_id = 65536;
  xc.schema_id = 5;
  xc.name = "Order'Schema";
  xc.xml_schema_namespace = "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"/>";
  f.c().xml_schema_collections[xc.xml_collection_id] = xc;
  catalog::XmlSchemaCollection unread;
  unread.xml_collection_id = 65537;
  unread.schema_id = 1;
  unread.name = "Hidden";
  f.c().xml_schema_collections[unread.xml_collection_id] = unread;
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(
      text.find("IF NOT EXISTS (SELECT 1 FROM sys.xml_schema_collections WHERE name = N'Order''Schema' AND schema_id = "
                "SCHEMA_ID(N'sales'))\r\n    CREATE XML SCHEMA COLLECTION [sales].[Order'Schema] AS N'<xsd:schema "
                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"/>';"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("-- XML schema collection [dbo].[Hidden] could not be read: it is NOT scripted"),
            std::string::npos);
  EXPECT_LT(text.find("CREATE SCHEMA"), text.find("CREATE XML SCHEMA COLLECTION"));
}

TEST(DatabaseScript, PartitionSchemes) {
  DbFixture f;
  catalog::PartitionFunction pf;
  pf.function_id = 65536;
  pf.name = "pfYear";
  pf.boundary_value_on_right = true;
  pf.parameter_type = "int";
  pf.boundary_values = {"2020", "2021"};
  f.c().partition_functions[pf.function_id] = pf;
  catalog::DataSpace ps;
  ps.data_space_id = 65601;
  ps.name = "psYear";
  ps.type = "PS";
  ps.function_id = 65536;
  ps.destination_data_space_ids = {1, 1, 1};
  f.c().data_spaces[ps.data_space_id] = ps;
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(text.find("CREATE PARTITION FUNCTION [pfYear] (int) AS RANGE RIGHT FOR VALUES (2020, 2021);"),
            std::string::npos);
  EXPECT_NE(text.find("CREATE PARTITION SCHEME [psYear] AS PARTITION [pfYear] TO ([PRIMARY], [PRIMARY], [PRIMARY]);"),
            std::string::npos);
  EXPECT_LT(text.find("CREATE PARTITION FUNCTION"), text.find("CREATE PARTITION SCHEME"));
}

TEST(DatabaseScript, DatabaseTriggersAreMadeDisabled) {
  DbFixture f;
  catalog::Trigger tr;
  tr.object = DbFixture::Obj(4000, 0, "audit_ddl", "TR");
  tr.parent_class = 0;
  tr.module.definition = "CREATE TRIGGER audit_ddl ON DATABASE FOR CREATE_TABLE AS PRINT 1";
  tr.events = {{"CREATE_TABLE", true, false}};
  f.c().triggers[4000] = tr;
  const std::string text = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(text.find("    DROP TRIGGER [audit_ddl] ON DATABASE;"), std::string::npos);
  EXPECT_NE(text.find("GO\r\nCREATE TRIGGER audit_ddl ON DATABASE FOR CREATE_TABLE AS PRINT 1\r\nGO\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("DISABLE TRIGGER [audit_ddl] ON DATABASE;"), std::string::npos);
  EXPECT_NE(
      text.find("-- Enabled on the source: once the other files have run, ENABLE TRIGGER [audit_ddl] ON DATABASE;"),
      std::string::npos);
  EXPECT_NE(text.find("@stmttype = N'CREATE_TABLE', @namespace = N'DATABASE';"), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(text), "");

  // With a procedures file, its last script enables the trigger again (one disabled on the
  // source stays disabled).
  catalog::Trigger off = tr;
  off.object = DbFixture::Obj(4001, 0, "audit_off", "TR");
  off.is_disabled = true;
  f.c().triggers[4001] = off;
  for (const char* name : {"a_first", "z_last"}) {
    catalog::Procedure p;
    p.object = DbFixture::Obj(f.next_id++, 1, name, "P");
    p.module.definition = std::string("CREATE PROCEDURE ") + name + " AS SELECT 1";
    f.c().procedures[p.object.object_id] = p;
  }
  const auto s = f.Scripter();
  const std::string db = s->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(db.find("-- Enabled on the source: the last script of the procedures file enables it again."),
            std::string::npos);
  const std::string enable =
      Crlf(R"(IF EXISTS (SELECT 1 FROM sys.triggers WHERE parent_class = 0 AND name = N'audit_ddl' AND is_disabled = 1)
    ENABLE TRIGGER [audit_ddl] ON DATABASE;
GO
)");
  std::string first, last;
  for (auto& [id, p] : f.c().procedures)
    (p.object.name == "z_last" ? last : first) = s->ScriptProcedure(p, ScriptType::Common, 0);
  EXPECT_NE(last.find(enable), std::string::npos) << last;
  EXPECT_EQ(last.find("[audit_off]"), std::string::npos);
  EXPECT_EQ(first.find("ENABLE TRIGGER"), std::string::npos) << first;
}

TEST(FulltextCatalogScript, GuardedDropCreateAndOwner) {
  DbFixture f;
  catalog::FulltextCatalog cat;
  cat.fulltext_catalog_id = 5;
  cat.name = "Docs";
  cat.is_default = true;
  cat.is_accent_sensitivity_on = false;
  cat.principal_id = 1;
  f.c().fulltext_catalogs[5] = cat;
  f.Grant(23, 5, 0, "REFERENCES");
  const std::string text = f.Scripter()->ScriptFulltextCatalog(cat, ScriptType::Common, Script2Type::FullTextCat);
  EXPECT_EQ(text, testing::SalesUse() + Crlf(R"(-- Full-text catalog [Docs]
IF EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE name = N'Docs')
    AND NOT EXISTS (SELECT 1 FROM sys.fulltext_indexes AS i JOIN sys.fulltext_catalogs AS c
        ON c.fulltext_catalog_id = i.fulltext_catalog_id WHERE c.name = N'Docs')
    DROP FULLTEXT CATALOG [Docs];
IF NOT EXISTS (SELECT 1 FROM sys.fulltext_catalogs WHERE name = N'Docs')
    CREATE FULLTEXT CATALOG [Docs] WITH ACCENT_SENSITIVITY = OFF AS DEFAULT AUTHORIZATION [dbo];
GRANT REFERENCES ON FULLTEXT CATALOG::[Docs] TO [public];
GO
SET NOEXEC OFF;
)"));
  // The database file writes GO after each catalog: the text must not end in one.
  EXPECT_NE(text.substr(text.size() - 4), "GO\r\n");
}

// A kind file opened alone must not act on the login's default database: each object's
// script begins in its own database and stops when that database is not there.
TEST(DatabaseContext, EveryObjectScriptBeginsWithItsDatabase) {
  DbFixture f;
  f.db->name = "O'Brien 100%";
  auto& t = f.AddTable("t", {DbFixture::Col(1, "a", "int")});
  auto& v = f.AddView("v", "CREATE VIEW v AS SELECT a FROM dbo.t");
  auto& user = f.AddPrincipal("Mary", "S");
  auto& role = f.AddPrincipal("Clerks", "R");
  catalog::Procedure p;
  p.object = DbFixture::Obj(f.next_id++, 1, "p", "P");
  p.module.definition = "CREATE PROCEDURE p AS SELECT 1";
  f.c().procedures[p.object.object_id] = p;
  catalog::RuleObject r;
  r.object = DbFixture::Obj(f.next_id++, 1, "r", "R");
  r.module.definition = "CREATE RULE r AS @v > 0";
  f.c().rules[r.object.object_id] = r;
  catalog::UserType ut;
  ut.user_type_id = 257;
  ut.schema_id = 1;
  ut.name = "code";
  ut.base_type_name = "char";
  ut.max_length = 4;
  f.c().types[257] = ut;
  auto s = f.Scripter();
  const std::string use = Crlf(R"(USE [O'Brien 100%];
GO
IF DB_NAME() <> N'O''Brien 100%'
BEGIN
    RAISERROR(N'Database [O''Brien 100%%] is not there: the rest of this script is not run.', 16, 1);
    SET NOEXEC ON;
END
GO
)");
  struct Case {
    const char* kind;
    std::function<std::string(int32_t)> script;
  };
  const Case cases[] = {
      {"table", [&](int32_t w) { return s->ScriptTable(t, w, 0); }},
      {"view", [&](int32_t w) { return s->ScriptView(v, w, 0); }},
      {"procedure", [&](int32_t w) { return s->ScriptProcedure(f.c().procedures.begin()->second, w, 0); }},
      {"rule", [&](int32_t w) { return s->ScriptRule(f.c().rules.begin()->second, w, 0); }},
      {"user", [&](int32_t w) { return s->ScriptUser(user, w, 0); }},
      {"role", [&](int32_t w) { return s->ScriptRole(role, w, 0); }},
      {"type", [&](int32_t w) { return s->ScriptUserType(f.c().types.at(257), w, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string text = c.script(ScriptType::Common);
    EXPECT_EQ(text.substr(0, use.size()), use);
    const std::string end = "SET NOEXEC OFF;\r\nGO\r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(testing::CheckWellFormed(text), "");
    // The database context is no cosmetic: it is there without headers too.
    EXPECT_EQ(c.script(ScriptType::Common & ~ScriptType::IncludeHeaders).substr(0, use.size()), use);
  }
  // The database file stops after a failed CREATE DATABASE instead of going on in master.
  const std::string db = s->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(db.find(use + "IF SCHEMA_ID"), std::string::npos) << db;
  EXPECT_EQ(db.substr(db.size() - 21), "SET NOEXEC OFF;\r\nGO\r\n");
}

}  // namespace
}  // namespace vantorel::tsql
