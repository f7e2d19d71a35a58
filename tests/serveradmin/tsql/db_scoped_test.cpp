// What a database holds for itself, written by its file: the database-scoped configuration
// that differs from the defaults, the database-scoped credentials and the external data
// sources.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::DbFixture;

std::string DatabaseText(DbFixture& f) { return f.Scripter()->ScriptDatabase(ScriptType::Common, 0); }

// Only what differs from the default is set; the secondaries' value wherever it is set
// apart; a 2016 server, whose view does not say which value is the default, is read
// against the defaults its statement's page gives.
TEST(ScopedConfiguration, OnlyWhatDiffersFromTheDefaultIsSet) {
  struct Case {
    int major;
    const char* name;
    const char* value;
    const char* type;
    std::optional<std::string> secondary;
    std::optional<bool> is_default;
    std::vector<std::string> written;  // empty: no statement at all
  };
  const Case cases[] = {
      {16,
       "MAXDOP",
       "4",
       "int",
       "2",
       false,
       {"ALTER DATABASE SCOPED CONFIGURATION SET MAXDOP = 4;\r\n",
        "ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY SET MAXDOP = 2;\r\n"}},
      {16, "MAXDOP", "0", "int", std::nullopt, true, {}},
      {16,
       "LEGACY_CARDINALITY_ESTIMATION",
       "0",
       "int",
       "1",
       true,
       {"ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY SET LEGACY_CARDINALITY_ESTIMATION = ON;\r\n"}},
      {16, "IDENTITY_CACHE", "0", "int", std::nullopt, false, {"SET IDENTITY_CACHE = OFF;\r\n"}},
      {16,
       "ELEVATE_ONLINE",
       "WHEN_SUPPORTED",
       "nvarchar",
       std::nullopt,
       false,
       {"SET ELEVATE_ONLINE = WHEN_SUPPORTED;"}},
      {16,
       "PAUSED_RESUMABLE_INDEX_ABORT_DURATION_MINUTES",
       "60",
       "int",
       std::nullopt,
       false,
       {"SET PAUSED_RESUMABLE_INDEX_ABORT_DURATION_MINUTES = 60;"}},
      {16,
       "LEDGER_DIGEST_STORAGE_ENDPOINT",
       "https://ledger.blob.core.windows.net",
       "nvarchar",
       std::nullopt,
       false,
       {"SET LEDGER_DIGEST_STORAGE_ENDPOINT = N'https://ledger.blob.core.windows.net';"}},
      // 2016: the documented defaults; a setting not among them is written as it is.
      {13, "MAXDOP", "0", "int", std::nullopt, std::nullopt, {}},
      {13, "PARAMETER_SNIFFING", "1", "int", std::nullopt, std::nullopt, {}},
      {13, "PARAMETER_SNIFFING", "0", "int", std::nullopt, std::nullopt, {"SET PARAMETER_SNIFFING = OFF;"}},
      {13, "QUERY_OPTIMIZER_HOTFIXES", "1", "int", std::nullopt, std::nullopt, {"SET QUERY_OPTIMIZER_HOTFIXES = ON;"}},
      {13, "IDENTITY_CACHE", "1", "int", std::nullopt, std::nullopt, {"SET IDENTITY_CACHE = ON;"}},
      // What cannot be written is said, never guessed.
      {16,
       "BATCH_MODE_ON_ROWSTORE",
       "7",
       "int",
       std::nullopt,
       false,
       {"-- BATCH_MODE_ON_ROWSTORE = 7 is not scripted: this program cannot tell how to write the value."}},
      {16,
       "X = 1; DROP TABLE t",
       "1",
       "int",
       std::nullopt,
       false,
       {"-- The setting N'X = 1; DROP TABLE t' is not scripted: its name is not one a statement can hold."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + " " + c.name + " = " + c.value);
    DbFixture f(c.major);
    catalog::ScopedConfiguration row;
    row.configuration_id = 1;
    row.name = c.name;
    row.value = c.value;
    row.value_type = c.type;
    row.value_for_secondary = c.secondary;
    row.is_value_default = c.is_default;
    f.c().scoped_configurations.push_back(row);
    const std::string text = DatabaseText(f);
    for (const std::string& line : c.written) {
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    if (c.written.empty()) {
      EXPECT_EQ(text.find("SCOPED CONFIGURATION"), std::string::npos) << text;
    }
    if (!c.secondary) {
      EXPECT_EQ(text.find("FOR SECONDARY"), std::string::npos) << text;
    }
    // A default primary value is not set, whatever the secondaries have; no name is written
    // outside its note unless it is a plain word.
    if (c.is_default.value_or(false)) {
      EXPECT_EQ(text.find(std::string("CONFIGURATION SET ") + c.name), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("CONFIGURATION SET X"), std::string::npos) << text;
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }
}

// The settings are made inside the database, before its schemas; a database without rows
// of its own gets none of these parts.
TEST(ScopedConfiguration, IsWrittenInsideTheDatabase) {
  DbFixture f;
  EXPECT_EQ(DatabaseText(f).find("SCOPED"), std::string::npos);
  catalog::ScopedConfiguration row;
  row.name = "MAXDOP";
  row.value = "8";
  row.value_type = "int";
  row.is_value_default = false;
  f.c().scoped_configurations.push_back(row);
  const std::string text = DatabaseText(f);
  const size_t use = text.find("USE [Sales];");
  const size_t set = text.find("ALTER DATABASE SCOPED CONFIGURATION SET MAXDOP = 8;");
  const size_t schema = text.find("IF SCHEMA_ID(N'sales') IS NULL");
  ASSERT_NE(use, std::string::npos);
  EXPECT_LT(use, set);
  EXPECT_LT(set, schema);
}

catalog::ScopedCredential Credential(int32_t id, std::string name, std::optional<std::string> identity) {
  catalog::ScopedCredential c;
  c.credential_id = id;
  c.name = std::move(name);
  c.credential_identity = std::move(identity);
  return c;
}

// A credential's secret cannot be read: its batch holds an empty one to fill in, needs the
// database master key, and keeps a credential that exists. A managed identity takes no
// secret and is made as it is.
TEST(ScopedCredential, SecretIsAPlaceholderAndTheMasterKeyIsNeeded) {
  DbFixture f;
  f.c().scoped_credentials.push_back(Credential(65536, "Import'Blob", "SHARED ACCESS SIGNATURE"));
  f.c().scoped_credentials.push_back(Credential(65537, "Lake", "Managed Identity"));
  const std::string text = DatabaseText(f);
  EXPECT_NE(
      text.find(testing::Crlf(
          R"(-- Database-scoped credentials are encrypted by the database master key, which no script can carry (its
-- password cannot be read): create it before this part runs, with
--   CREATE MASTER KEY ENCRYPTION BY PASSWORD = N'...';
GO
-- Database scoped credential [Import'Blob]
-- The secret of database scoped credential [Import'Blob] cannot be read from the server:
-- write it between the quotes below before running this batch (an empty one makes nothing).
DECLARE @secret nvarchar(4000) = N'';
IF EXISTS (SELECT * FROM sys.database_scoped_credentials WHERE name = N'Import''Blob')
    PRINT N'Database scoped credential [Import''Blob] exists already: it is kept as it is.';
ELSE IF ISNULL(@secret, N'') = N''
    RAISERROR(N'Database scoped credential [Import''Blob] is not created: the secret of database scoped credential [Import''Blob] is empty. Fill in @secret in this batch and run it again.', 16, 1);
ELSE
BEGIN
    IF NOT EXISTS (SELECT * FROM sys.symmetric_keys WHERE name = N'##MS_DatabaseMasterKey##')
        RAISERROR(N'Database scoped credential [Import''Blob] is not created: the database has no master key (CREATE MASTER KEY first).', 16, 1);
    ELSE
    BEGIN
        DECLARE @create nvarchar(max) = N'CREATE DATABASE SCOPED CREDENTIAL [Import''Blob] WITH IDENTITY = N''SHARED ACCESS SIGNATURE'', SECRET = ' + N'N''' + REPLACE(@secret, N'''', N'''''') + N'''' + N';';
        EXEC sys.sp_executesql @create;
    END
END
GO
-- Database scoped credential [Lake]
IF NOT EXISTS (SELECT * FROM sys.database_scoped_credentials WHERE name = N'Lake')
BEGIN
    IF NOT EXISTS (SELECT * FROM sys.symmetric_keys WHERE name = N'##MS_DatabaseMasterKey##')
        RAISERROR(N'Database scoped credential [Lake] is not created: the database has no master key (CREATE MASTER KEY first).', 16, 1);
    ELSE
        CREATE DATABASE SCOPED CREDENTIAL [Lake] WITH IDENTITY = N'Managed Identity';
END
GO
)")),
      std::string::npos)
      << text;
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

// Each data source with the options its catalog row has, after the credentials; one that
// connects with a credential waits for it; what no statement can make is said.
TEST(ExternalDataSource, IsMadeWithTheOptionsOfItsRow) {
  struct Case {
    const char* type;
    std::optional<std::string> location, resource_manager, database, shard_map, options, pushdown;
    bool with_credential;
    const char* expected;
  };
  const Case cases[] = {
      {"NONE", "sqlserver://archive:1433", std::nullopt, std::nullopt, std::nullopt, "Database=Archive", "OFF", true,
       "        CREATE EXTERNAL DATA SOURCE [Src] WITH (LOCATION = 'sqlserver://archive:1433', CONNECTION_OPTIONS = "
       "'Database=Archive', CREDENTIAL = [Reader], PUSHDOWN = OFF);\r\n"},
      {"BLOB_STORAGE", "https://acct.blob.core.windows.net/in", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "ON", true,
       "CREATE EXTERNAL DATA SOURCE [Src] WITH (LOCATION = 'https://acct.blob.core.windows.net/in', CREDENTIAL = "
       "[Reader], TYPE = BLOB_STORAGE);"},
      {"RDBMS", "remote.database.windows.net", std::nullopt, "Orders", std::nullopt, std::nullopt, std::nullopt, true,
       "CREATE EXTERNAL DATA SOURCE [Src] WITH (LOCATION = 'remote.database.windows.net', CREDENTIAL = [Reader], TYPE "
       "= RDBMS, DATABASE_NAME = 'Orders');"},
      {"SHARD_MAP_MANAGER", "maps.database.windows.net", std::nullopt, "ShardMaps", "CustomerMap", std::nullopt,
       std::nullopt, true, "TYPE = SHARD_MAP_MANAGER, DATABASE_NAME = 'ShardMaps', SHARD_MAP_NAME = 'CustomerMap');"},
      {"HADOOP", "hdfs://10.0.0.5:8020", "10.0.0.5:8050", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
       "IF NOT EXISTS (SELECT * FROM sys.external_data_sources WHERE name = N'Src')\r\n    CREATE EXTERNAL DATA SOURCE "
       "[Src] WITH (LOCATION = 'hdfs://10.0.0.5:8020', TYPE = HADOOP, RESOURCE_MANAGER_LOCATION = "
       "'10.0.0.5:8050');\r\nGO\r\n"},
      {"NONE", "sqlserver://h\xC3\xA9:1433", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       false, "WITH (LOCATION = N'sqlserver://h\xC3\xA9:1433');"},
      {"REMOTE_DATA_ARCHIVE", "https://stretch.database.windows.net", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, false,
       "-- External data source [Src] is of type REMOTE_DATA_ARCHIVE, which the server makes itself: it is not "
       "scripted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DbFixture f;
    if (c.with_credential) f.c().scoped_credentials.push_back(Credential(7, "Reader", "reader"));
    catalog::ExternalDataSource d;
    d.data_source_id = 65536;
    d.name = "Src";
    d.type_desc = c.type;
    d.location = c.location;
    d.resource_manager_location = c.resource_manager;
    d.database_name = c.database;
    d.shard_map_name = c.shard_map;
    d.connection_options = c.options;
    d.pushdown = c.pushdown;
    d.credential_id = c.with_credential ? 7 : 0;
    if (c.with_credential) d.credential_name = "Reader";
    f.c().external_data_sources.push_back(d);
    const std::string text = DatabaseText(f);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    if (c.with_credential) {
      EXPECT_NE(text.find("    IF NOT EXISTS (SELECT * FROM sys.database_scoped_credentials WHERE name = N'Reader')\r\n"
                          "        RAISERROR(N'External data source [Src] is not created: its credential [Reader] does "
                          "not exist (its batch above made nothing).', 16, 1);\r\n    ELSE\r\n"),
                std::string::npos)
          << text;
      EXPECT_LT(text.find("CREATE DATABASE SCOPED CREDENTIAL [Reader]"), text.find("CREATE EXTERNAL DATA SOURCE"));
    }
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }
}

// A data source whose credential is not in what was read is not made without it.
TEST(ExternalDataSource, ACredentialThatCouldNotBeReadStopsIt) {
  DbFixture f;
  catalog::ExternalDataSource d;
  d.name = "Src";
  d.type_desc = "BLOB_STORAGE";
  d.location = "https://acct.blob.core.windows.net/in";
  d.credential_id = 65540;
  f.c().external_data_sources.push_back(d);
  const std::string text = DatabaseText(f);
  EXPECT_NE(text.find("-- External data source [Src] connects with a credential (id 65540) that could not be read: it "
                      "is NOT scripted; create it by hand."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("CREATE EXTERNAL DATA SOURCE"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantorel::tsql
