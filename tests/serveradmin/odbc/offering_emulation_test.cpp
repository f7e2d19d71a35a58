// The TDS test server as a managed service: what it refuses as Azure SQL Database does,
// and the offering the live backend reads from it with the version.
#include <gtest/gtest.h>

#include "base/error.h"
#include "catalog_fixture.h"
#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/odbc/odbc_backend.h"

namespace vantorel::odbc {
namespace {

using livetest::CatalogPeer;

catalog::ResultSet VersionRow(int major, int edition) {
  catalog::ResultSet rows(catalog::FindCatalogQuery(catalog::kNewestRelease, "server_version")->columns);
  rows.AppendRow({{"major_version", major}, {"engine_edition", edition}});
  return rows;
}

catalog::ResultSet SchemaRow(const char* name) {
  catalog::ResultSet rows(catalog::FindCatalogQuery(catalog::kNewestRelease, "schemas")->columns);
  rows.AppendRow({{"schema_id", 1}, {"name", name}, {"principal_id", 1}});
  return rows;
}

tds::ServedCatalog AzureCatalog() {
  tds::ServedCatalog cat;
  cat.engine_edition = 5;
  cat.server["server_version"] = VersionRow(12, 5);
  cat.databases["master"]["schemas"] = SchemaRow("in master");
  cat.databases["Sales"]["schemas"] = SchemaRow("in Sales");
  return cat;
}

tds::Request Batch(std::string sql, std::string database) {
  tds::Request r;
  r.sql = std::move(sql);
  r.database = std::move(database);
  r.login = "admin";
  return r;
}

// The error a reply holds first, or 0.
int32_t FirstError(const tds::Reply& reply) {
  for (const auto& item : reply.items)
    if (const auto* m = std::get_if<tds::ServerMessage>(&item); m && m->is_error) return m->number;
  return 0;
}

// The schema name of the first row of the reply's first result set.
std::string FirstSchema(const tds::Reply& reply) {
  for (const auto& item : reply.items) {
    const auto* rs = std::get_if<tds::ResultSet>(&item);
    if (rs == nullptr || rs->RowCount() == 0) continue;
    for (size_t c = 0; c < rs->columns.size(); ++c)
      if (rs->columns[c].name == "name") return rs->source ? std::string(rs->source->Text(0, c)) : *rs->rows[0][c];
  }
  return "";
}

TEST(OfferingEmulation, AzureSqlDatabaseRefusesWhatTheServiceRefuses) {
  tds::CatalogResponder responder(AzureCatalog());
  const std::string schemas = catalog::FindCatalogQuery(catalog::kNewestRelease, "schemas")->sql;
  struct Case {
    const char* what;
    std::string sql;
    const char* database;
    int32_t error;
  };
  const Case cases[] = {
      {"USE of another database", "USE [Sales];\n" + schemas, "master", 40508},
      {"USE of its own database", "USE [Sales];\n" + schemas, "Sales", 0},
      {"msdb's tables", "/*vantorel:agent_jobs*/ SELECT j.name FROM msdb.dbo.sysjobs AS j", "master", 40515},
      {"master's views from a database", "/*vantorel:schemas*/ SELECT c.name FROM master.sys.certificates AS c",
       "Sales", 40515},
      {"a bracketed database", "/*vantorel:schemas*/ SELECT 1 FROM [Other DB]..t", "Sales", 40515},
      {"its own database by name", "/*vantorel:schemas*/ SELECT 1 FROM [Sales].sys.objects AS o", "Sales", 0},
      {"tempdb", "/*vantorel:schemas*/ SELECT 1 FROM tempdb.sys.objects AS o", "Sales", 0},
      {"a name in a string or a comment", "/*vantorel:schemas*/ SELECT N'msdb.dbo.sysjobs' -- master.sys.x\n", "Sales",
       0},
      {"two-part names and variables", "/*vantorel:schemas*/ SELECT @@SERVERNAME, s.name FROM sys.schemas AS s",
       "Sales", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstError(responder.Answer(Batch(c.sql, c.database))), c.error) << c.what;

  // Without USE a batch reads the database the connection was opened on.
  EXPECT_EQ(FirstSchema(responder.Answer(Batch(schemas, "Sales"))), "in Sales");
  // The server's views are master's: read from a database they fail.
  const std::string server_view = catalog::FindCatalogQuery(catalog::kNewestRelease, "server_info")->sql;
  EXPECT_EQ(FirstError(responder.Answer(Batch(server_view, "Sales"))), 208);
  EXPECT_EQ(FirstError(responder.Answer(Batch(server_view, "master"))), 0);
  // master's own views by three-part name are master's from master, and foreign elsewhere.
  const std::string logins = catalog::FindCatalogQuery(catalog::kNewestRelease, "server_principals")->sql;
  EXPECT_EQ(FirstError(responder.Answer(Batch(logins, "Sales"))), 40515);
}

// What a Managed Instance refuses, as its documented T-SQL differences list it, and the forms
// it takes instead. A box server takes all of them.
TEST(OfferingEmulation, ManagedInstanceRefusesWhatTheServiceRefuses) {
  tds::ServedCatalog cat;
  cat.engine_edition = 8;
  cat.server["server_version"] = VersionRow(12, 8);
  tds::CatalogResponder mi(std::move(cat));
  tds::CatalogResponder box{tds::ServedCatalog{}};
  struct Case {
    const char* sql;
    int32_t error;  // on the Managed Instance
  };
  const Case cases[] = {
      // CREATE DATABASE: the name and its collation only.
      {"IF DB_ID(N'S') IS NULL\nCREATE DATABASE [S] COLLATE Latin1_General_CI_AS;", 0},
      {"CREATE DATABASE [S]\nON PRIMARY (NAME = N'S', FILENAME = N'D:\\S.mdf')\nLOG ON (NAME = N'L', FILENAME = N'L')",
       40517},
      {"CREATE DATABASE S CONTAINMENT = PARTIAL", 40517},
      {"CREATE DATABASE S COLLATE Latin1_General_CI_AS WITH TRUSTWORTHY ON", 40517},
      {"CREATE DATABASE S ON (FILENAME = 'x.mdf') FOR ATTACH", 40517},
      {"CREATE DATABASE S_snap AS SNAPSHOT OF S", 40517},
      // ALTER DATABASE ... SET: the options the service keeps.
      {"ALTER DATABASE [S] SET AUTO_CLOSE OFF;", 5008},
      {"ALTER DATABASE [S] SET AUTO_SHRINK OFF;", 0},
      {"ALTER DATABASE [S] SET PAGE_VERIFY CHECKSUM;", 5008},
      {"ALTER DATABASE [S] SET RECOVERY SIMPLE;", 5008},
      {"ALTER DATABASE [S] SET RECOVERY BULK_LOGGED;", 5008},
      {"ALTER DATABASE [S] SET RECOVERY FULL;", 0},
      {"IF EXISTS (SELECT 1 FROM sys.databases WHERE name = N'S' AND is_broker_enabled = 0)\n"
       "    ALTER DATABASE [S] SET ENABLE_BROKER WITH NO_WAIT;",
       5008},
      {"ALTER DATABASE CURRENT SET NEW_BROKER", 5008},
      {"ALTER DATABASE [S] SET SINGLE_USER WITH ROLLBACK IMMEDIATE;", 5008},
      {"ALTER DATABASE [S] SET RESTRICTED_USER;", 5008},
      {"ALTER DATABASE [S] SET MULTI_USER;", 5008},
      {"ALTER DATABASE [S] SET READ_ONLY;", 5008},
      {"ALTER DATABASE [S] SET READ_COMMITTED_SNAPSHOT ON WITH NO_WAIT;", 0},
      {"ALTER DATABASE [S] SET OFFLINE", 5008},
      {"ALTER DATABASE [S] SET EMERGENCY", 5008},
      {"ALTER DATABASE [S] SET HADR OFF", 5008},
      {"ALTER DATABASE [S] SET PARTNER OFF", 5008},
      {"ALTER DATABASE [S] SET WITNESS OFF", 5008},
      {"ALTER DATABASE [S] SET FILESTREAM (NON_TRANSACTED_ACCESS = FULL)", 5008},
      {"ALTER DATABASE [S] SET REMOTE_DATA_ARCHIVE = OFF", 5008},
      {"ALTER DATABASE [S] SET AUTOMATIC_TUNING (CREATE_INDEX = ON)", 5008},
      {"ALTER DATABASE [S] SET AUTOMATIC_TUNING (FORCE_LAST_GOOD_PLAN = ON)", 0},
      {"ALTER DATABASE [S] SET ANSI_NULLS ON, AUTO_CLOSE OFF", 5008},
      {"ALTER DATABASE [S] SET TRUSTWORTHY OFF;\nALTER DATABASE [S] SET CONTAINMENT = PARTIAL;", 0},
      // Files: no path, one log, names kept.
      {"ALTER DATABASE [S] ADD FILE (NAME = N'S2', SIZE = 8MB) TO FILEGROUP [FG];", 0},
      {"ALTER DATABASE [S] ADD FILE (NAME = N'S2', FILENAME = N'D:\\S2.ndf') TO FILEGROUP [FG];", 5008},
      {"ALTER DATABASE [S] ADD LOG FILE (NAME = N'L2')", 5008},
      {"ALTER DATABASE [S] MODIFY FILE (NAME = N'S2', NEWNAME = N'S3')", 5008},
      {"ALTER DATABASE [S] ADD FILEGROUP [FG];", 0},
      // No FILESTREAM, no FileTables.
      {"ALTER DATABASE [S] ADD FILEGROUP [FS] CONTAINS FILESTREAM;", 40517},
      {"CREATE TABLE [dbo].[Docs] AS FILETABLE WITH (FILETABLE_DIRECTORY = N'Docs');", 40517},
      {"CREATE TABLE [dbo].[T] ([id] uniqueidentifier ROWGUIDCOL NOT NULL, [b] varbinary(max) FILESTREAM NULL)", 40517},
      {"CREATE TABLE [dbo].[T] ([id] int NOT NULL) ON [PRIMARY] FILESTREAM_ON [FS]", 40517},
      {"SELECT is_filetable FROM sys.tables; SELECT 1 FROM sys.database_filestream_options", 0},
      // Backups only to a URL; no backup devices.
      {"EXEC master.dbo.sp_addumpdevice @devtype = N'disk', @logicalname = N'd', @physicalname = N'D:\\d.bak';", 40517},
      {"BACKUP DATABASE [S] TO DISK = N'D:\\S.bak'", 40517},
      {"BACKUP DATABASE [S] TO [Nightly]", 40517},
      {"BACKUP DATABASE [S] TO URL = N'https://a.blob.core.windows.net/c/S.bak' WITH COPY_ONLY", 0},
      // Logins: no Windows ones; Entra ones from the external provider.
      {"CREATE LOGIN [CORP\\ann] FROM WINDOWS;", 40517},
      {"CREATE LOGIN [ann@contoso.com] FROM EXTERNAL PROVIDER;", 0},
      {"EXEC (N'CREATE LOGIN [CORP\\ann] FROM WINDOWS')", 0},  // a string is not run here
      // Settings, procedures and the Agent's features it lacks.
      {"EXEC sp_configure N'remote access', 0;", 40517},
      {"EXEC sys.sp_configure 'scan for startup procs', 1", 40517},
      {"EXEC sp_configure N'max degree of parallelism', 4;", 0},
      {"EXEC xp_cmdshell 'dir'", 40517},
      {"EXEC sp_detach_db N'S'", 40517},
      {"EXEC msdb.dbo.sp_add_alert @name = N'Sev 17', @severity = 17", 40517},
      {"EXEC msdb.dbo.sp_add_proxy @proxy_name = N'p', @credential_name = N'c'", 40517},
      {"EXEC @rc = msdb.dbo.sp_add_jobstep @job_id = @jobId, @step_name = N'x', @subsystem = N'CmdExec'", 40517},
      {"EXEC msdb.dbo.sp_add_jobstep @job_id = @jobId, @step_name = N'x', @subsystem = N'TSQL', @command = N'BACKUP "
       "DATABASE x TO DISK = ''y''';",
       0},
      {"EXEC msdb.dbo.sp_add_operator @name = N'o', @pager_address = N'p@example.com'", 40517},
      {"EXEC msdb.dbo.sp_add_operator @name = N'o', @email_address = N'o@example.com'", 0},
      {"EXEC msdb.dbo.sp_set_agent_properties @jobhistory_max_rows = 1000", 40517},
      // Nothing from files.
      {"CREATE ASSEMBLY [a] FROM N'\\\\share\\a.dll'", 40517},
      {"CREATE ASSEMBLY [a] AUTHORIZATION [dbo] FROM 0x4D5A90 WITH PERMISSION_SET = SAFE", 0},
      {"CREATE CERTIFICATE c FROM FILE = 'c.cer'", 40517},
      {"CREATE CRYPTOGRAPHIC PROVIDER p FROM FILE = 'p.dll'", 40517},
      {"CREATE ENDPOINT e STATE = STARTED AS TCP (LISTENER_PORT = 5022) FOR DATABASE_MIRRORING (ROLE = ALL)", 40517},
      // Comments and strings are not statements.
      {"-- ALTER DATABASE [S] SET AUTO_CLOSE OFF;\nPRINT N'ALTER DATABASE [S] SET SINGLE_USER';", 0},
      {"/* CREATE DATABASE [S] ON PRIMARY /* nested */ LOG ON */ SELECT 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const tds::Reply reply = mi.Answer(Batch(c.sql, "master"));
    EXPECT_EQ(FirstError(reply), c.error);
    if (c.error == 5008) {
      // As the service: the statement's error, then the failure of ALTER DATABASE.
      ASSERT_EQ(reply.items.size(), 2u);
      EXPECT_EQ(std::get<tds::ServerMessage>(reply.items[1]).number, 5069);
    }
    EXPECT_EQ(FirstError(box.Answer(Batch(c.sql, "master"))), 0);
  }
}

TEST(OfferingEmulation, ABoxServerStillSwitchesWithUse) {
  tds::ServedCatalog cat = AzureCatalog();
  cat.engine_edition.reset();
  tds::CatalogResponder responder(std::move(cat));
  const std::string schemas = catalog::FindCatalogQuery(catalog::kNewestRelease, "schemas")->sql;
  const tds::Reply reply = responder.Answer(Batch("USE [Sales];\n" + schemas, "master"));
  EXPECT_EQ(FirstError(reply), 0);
  EXPECT_EQ(reply.new_database, "Sales");
  EXPECT_EQ(FirstSchema(reply), "in Sales");
}

TEST(OfferingEmulation, TheLiveBackendReadsTheOfferingWithTheVersion) {
  struct Case {
    int major, edition;
    catalog::Offering offering;
    int feature_level;
  };
  const Case cases[] = {
      {12, 5, catalog::Offering::kAzureSqlDatabase, catalog::kNewestRelease},
      {12, 8, catalog::Offering::kAzureManagedInstance, catalog::kNewestRelease},
      {13, 3, catalog::Offering::kBoxServer, 13},
  };
  for (const Case& c : cases) {
    tds::ServedCatalog cat;
    cat.server["server_version"] = VersionRow(c.major, c.edition);
    CatalogPeer peer(std::move(cat));
    auto source = MakeOdbcCatalogSource();
    serveradmin::ConnectSettings s;
    s.server_name = peer.Peer().HostPort();
    s.login = "scripter";
    s.password = "pw";
    source->Connect(s);
    const int64_t before = peer.Server().RequestCount();
    const catalog::ServerIdentity id = source->Identity();
    EXPECT_EQ(id.offering, c.offering) << c.edition;
    EXPECT_EQ(id.feature_level, c.feature_level) << c.edition;
    EXPECT_EQ(id.facts.engine_edition, c.edition);
    source->Identity();
    EXPECT_EQ(peer.Server().RequestCount() - before, 1) << "asked once per connection";
  }
}

}  // namespace
}  // namespace vantorel::odbc
