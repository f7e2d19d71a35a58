// Which offering a server is, told from the facts of its server_version row, and what the
// program then does differently: the log line, the release its catalog is read as.
#include "serveradmin/model/server_offering.h"

#include <gtest/gtest.h>

#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/catalog_queries.h"

namespace vantorel::catalog {
namespace {

struct OfferingCase {
  const char* what;
  OfferingFacts facts;
  Offering offering;
};

TEST(ServerOffering, ToldFromTheFacts) {
  const OfferingCase cases[] = {
      {"not read (an older snapshot)", {}, Offering::kBoxServer},
      {"Enterprise", {3}, Offering::kBoxServer},
      {"Express", {4}, Offering::kBoxServer},
      {"Azure SQL Database", {5}, Offering::kAzureSqlDatabase},
      {"Managed Instance", {8}, Offering::kAzureManagedInstance},
      {"Synapse dedicated pool", {6}, Offering::kOtherAzureService},
      {"Fabric warehouse", {11}, Offering::kOtherAzureService},
      {"SQL database in Fabric", {12}, Offering::kOtherAzureService},
      {"SQL Edge", {9}, Offering::kAzureSqlEdge},
      {"an edition not known here", {10}, Offering::kBoxServer},
      {"RDS: rdsadmin, not a sysadmin", {2, true, false, false}, Offering::kAmazonRds},
      // Nobody is a sysadmin on RDS: a sysadmin seeing rdsadmin is on a box server.
      {"rdsadmin restored onto a box server", {3, true, false, true}, Offering::kBoxServer},
      {"Cloud SQL", {2, false, true, false}, Offering::kGoogleCloudSql},
      {"Cloud SQL's role with no edition read", {std::nullopt, false, true, false}, Offering::kGoogleCloudSql},
      // The edition is the stronger fact: a service's own name wins over the markers.
      {"rdsadmin on Azure SQL Database", {5, true, false, false}, Offering::kAzureSqlDatabase},
      {"rdsadmin on an edition not known", {10, true, false, false}, Offering::kBoxServer},
  };
  for (const OfferingCase& c : cases) EXPECT_EQ(OfferingOf(c.facts), c.offering) << c.what;
}

TEST(ServerOffering, OnlyAManagedServiceGetsALogLine) {
  struct LineCase {
    OfferingFacts facts;
    const char* line;
  };
  const LineCase cases[] = {
      {{}, ""},
      {{1}, ""},
      {{2}, ""},
      {{3, false, false, true}, ""},
      {{4}, ""},
      {{5}, "Server is Azure SQL Database (EngineEdition 5)"},
      {{8}, "Server is Azure SQL Managed Instance (EngineEdition 8)"},
      {{9}, "Server is Azure SQL Edge (EngineEdition 9)"},
      {{12}, "Server is SQL database in Microsoft Fabric (EngineEdition 12), read as Azure SQL Database"},
      {{6}, "Server is Azure Synapse Analytics (dedicated SQL pool) (EngineEdition 6), read as Azure SQL Database"},
      {{10}, "Server has EngineEdition 10, not known here: read as SQL Server"},
      {{2, true, false, false}, "Server is Amazon RDS for SQL Server (database rdsadmin; the login is not a sysadmin)"},
      {{2, false, true, false}, "Server is Google Cloud SQL for SQL Server (server role CustomerDbRootRole)"},
  };
  for (const LineCase& c : cases) {
    ServerIdentity id;
    id.facts = c.facts;
    id.offering = OfferingOf(c.facts);
    EXPECT_EQ(OfferingLogLine(id), c.line) << c.facts.engine_edition.value_or(-1);
  }
}

TEST(ServerOffering, AzureVersionNumbersAreNotComparedWithSqlServers) {
  // Azure SQL Database reports 12.0: it has every feature of the newest release, not 2014's.
  EXPECT_EQ(FeatureLevel(12, Offering::kAzureSqlDatabase), kNewestRelease);
  EXPECT_EQ(FeatureLevel(12, Offering::kAzureManagedInstance), kNewestRelease);
  EXPECT_EQ(FeatureLevel(12, Offering::kOtherAzureService), kNewestRelease);
  // A box engine, also one a service runs, is the release it says.
  EXPECT_EQ(FeatureLevel(12, Offering::kBoxServer), 12);
  EXPECT_EQ(FeatureLevel(13, Offering::kAmazonRds), 13);
  EXPECT_EQ(FeatureLevel(14, Offering::kGoogleCloudSql), 14);
}

// The options a Managed Instance refuses are told by their first words, never by a shared
// beginning of another option's name; a box server refuses none.
TEST(ServerOffering, DatabaseOptionsTheServiceRefuses) {
  struct OptionCase {
    const char* option;
    bool refused;
  };
  const OptionCase cases[] = {
      {"AUTO_CLOSE OFF", true},
      {"AUTO_CREATE_STATISTICS ON", false},
      {"PAGE_VERIFY CHECKSUM", true},
      {"RECOVERY SIMPLE", true},
      {"RECOVERY BULK_LOGGED", true},
      {"RECOVERY FULL", false},  // what the service keeps
      {"ENABLE_BROKER WITH NO_WAIT", true},
      {"HONOR_BROKER_PRIORITY ON", false},
      {"READ_ONLY", true},
      {"READ_COMMITTED_SNAPSHOT ON WITH NO_WAIT", false},
      {"RESTRICTED_USER", true},
      {"SINGLE_USER", true},
      {"MULTI_USER", true},
      {"AUTOMATIC_TUNING (CREATE_INDEX = ON)", true},
      {"AUTOMATIC_TUNING (FORCE_LAST_GOOD_PLAN = ON)", false},
      {"TRUSTWORTHY OFF", false},
      {"QUERY_STORE = ON", false},
  };
  const OfferingTraits& mi = TraitsOf(Offering::kAzureManagedInstance);
  for (const OptionCase& c : cases) {
    EXPECT_EQ(RefusesDatabaseOption(mi, c.option), c.refused) << c.option;
    EXPECT_FALSE(RefusesDatabaseOption(TraitsOf(Offering::kBoxServer), c.option)) << c.option;
  }
}

// Azure SQL Database's ALTER DATABASE SET has fewer options than a box server's: those its
// syntax lacks are refused; those it has are not, however a Managed Instance treats them.
TEST(ServerOffering, DatabaseOptionsAzureSqlDatabaseHasNot) {
  struct OptionCase {
    const char* option;
    bool refused;
  };
  const OptionCase cases[] = {
      {"AUTO_CLOSE OFF", true},
      {"AUTO_SHRINK OFF", false},
      {"CURSOR_DEFAULT GLOBAL", true},
      {"CURSOR_CLOSE_ON_COMMIT OFF", false},
      {"DATE_CORRELATION_OPTIMIZATION OFF", true},
      {"PAGE_VERIFY CHECKSUM", true},
      {"SINGLE_USER", true},
      {"RESTRICTED_USER", false},
      {"READ_ONLY", false},
      {"PARAMETERIZATION SIMPLE", false},
      {"TARGET_RECOVERY_TIME = 60 SECONDS", false},
      {"DELAYED_DURABILITY = DISABLED", false},
      {"READ_COMMITTED_SNAPSHOT ON WITH NO_WAIT", false},
  };
  for (const OptionCase& c : cases)
    EXPECT_EQ(RefusesDatabaseOption(TraitsOf(Offering::kAzureSqlDatabase), c.option), c.refused) << c.option;
}

// The server_version row as a snapshot or a live server gives it.
TaggedResults VersionRows(std::initializer_list<std::pair<std::string_view, CellValue>> cells, bool with_offering) {
  std::vector<ResultColumn> columns = FindCatalogQuery(kNewestRelease, "server_version")->columns;
  if (!with_offering) columns.resize(1);
  ResultSet rows(columns);
  rows.AppendRow(cells);
  TaggedResults out;
  out.emplace("server_version", std::move(rows));
  return out;
}

TEST(ServerOffering, IdentityFromTheVersionRow) {
  const ServerIdentity azure = ReadServerIdentity(VersionRows({{"major_version", 12}, {"engine_edition", 5}}, true));
  EXPECT_EQ(azure.offering, Offering::kAzureSqlDatabase);
  EXPECT_EQ(azure.feature_level, kNewestRelease);
  EXPECT_EQ(azure.facts.engine_edition, 5);

  const ServerIdentity rds = ReadServerIdentity(VersionRows(
      {{"major_version", 15}, {"engine_edition", 2}, {"has_rdsadmin", 1}, {"reader_is_sysadmin", 0}}, true));
  EXPECT_EQ(rds.offering, Offering::kAmazonRds);
  EXPECT_EQ(rds.feature_level, 15);

  // A snapshot written before the offering was read: a box server of its version.
  const ServerIdentity old = ReadServerIdentity(VersionRows({{"major_version", 13}}, false));
  EXPECT_EQ(old.offering, Offering::kBoxServer);
  EXPECT_EQ(old.feature_level, 13);
  EXPECT_FALSE(old.facts.engine_edition);
}

// What a service keeps for itself is passed over there and nowhere else: a box server's
// database, object or role of the same name is the customer's.
TEST(ServerOffering, TheServicesOwnObjectsAreItsOnly) {
  struct Case {
    Offering offering;
    const char* database;  // for an object; nullptr: a database or a server principal of that name
    const char* name;
    bool database_own, object_own, principal_own;
  };
  const Case cases[] = {
      {Offering::kAmazonRds, nullptr, "rdsadmin", true, false, false},
      {Offering::kAmazonRds, nullptr, "rdsadmin_ReportServer", true, false, false},
      {Offering::kAmazonRds, "msdb", "rds_set_system_database_sync_objects", false, true, false},
      {Offering::kAmazonRds, "pubs", "rds_export", false, false, false},  // a customer's database
      {Offering::kAmazonRds, "msdb", "rdsx", false, false, false},
      {Offering::kBoxServer, nullptr, "rdsadmin", false, false, false},
      {Offering::kBoxServer, "msdb", "rds_set_system_database_sync_objects", false, false, false},
      {Offering::kGoogleCloudSql, nullptr, "CustomerDbRootRole", false, false, true},
      {Offering::kGoogleCloudSql, nullptr, "DbRootRole", false, false, true},
      {Offering::kGoogleCloudSql, nullptr, "customerdbrootrole_copy", false, false, false},
      {Offering::kBoxServer, nullptr, "CustomerDbRootRole", false, false, false},
      {Offering::kAmazonRds, nullptr, "CustomerDbRootRole", false, false, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(TraitsOf(c.offering).name) + " " + c.name;
    if (c.database) {
      EXPECT_EQ(IsServiceOwnObject(c.offering, c.database, c.name), c.object_own) << what;
      continue;
    }
    EXPECT_EQ(IsServiceOwnDatabase(c.offering, c.name), c.database_own) << what;
    EXPECT_EQ(IsServiceOwnPrincipal(c.offering, c.name), c.principal_own) << what;
  }
}

TEST(ServerOffering, TheServerModelCarriesTheOffering) {
  // The model built from a managed instance's rows reads as the newest release.
  TaggedResults server = EmptyResults(kNewestRelease, QueryScope::kServer);
  server.erase("server_version");
  server.merge(VersionRows({{"major_version", 12}, {"engine_edition", 8}}, true));
  server.at("server_info").AppendRow({{"server_name", "mi"}, {"product_version", "12.0.2000.8"}});
  const Server model = BuildServerModel(server, {});
  EXPECT_EQ(model.info.offering, Offering::kAzureManagedInstance);
  EXPECT_EQ(model.info.major_version, kNewestRelease);
}

}  // namespace
}  // namespace vantorel::catalog
