#include "serveradmin/model/server_offering.h"

#include <fmt/format.h>

#include "serveradmin/model/catalog_queries.h"

namespace vantorel::catalog {

namespace {

// SERVERPROPERTY('EngineEdition').
constexpr int32_t kEditionAzureSqlDatabase = 5;
constexpr int32_t kEditionSynapseDedicated = 6;
constexpr int32_t kEditionManagedInstance = 8;
constexpr int32_t kEditionSqlEdge = 9;
constexpr int32_t kEditionSynapseServerless = 11;
constexpr int32_t kEditionFabricSqlDatabase = 12;

bool IsBoxEdition(const std::optional<int32_t>& e) { return !e || (*e >= 1 && *e <= 4); }

OfferingTraits Box() { return {""}; }

// The ALTER DATABASE ... SET options that Azure SQL Database's syntax does not have (its
// ALTER DATABASE SET options page): AUTO_CLOSE, CURSOR_DEFAULT (of the cursor options only
// CURSOR_CLOSE_ON_COMMIT), DATE_CORRELATION_OPTIMIZATION, the recovery options with
// PAGE_VERIFY, and SINGLE_USER (its user access is RESTRICTED_USER or MULTI_USER). Service
// Broker, TRUSTWORTHY, DB_CHAINING and RECOVERY are not written for it at all.
constexpr std::string_view kSqlDatabaseRefusedOptions[] = {
    "AUTO_CLOSE", "CURSOR_DEFAULT", "DATE_CORRELATION_OPTIMIZATION", "PAGE_VERIFY", "SINGLE_USER",
};

// Azure SQL Database and the services built like it: one database per connection, no
// msdb, logins only in master's sys.sql_logins, no server administration in T-SQL.
OfferingTraits LikeSqlDatabase(const char* name) {
  OfferingTraits t{name};
  t.switches_databases = false;
  t.has_msdb = false;
  t.has_operators_and_alerts = false;
  t.has_backup_devices = false;
  t.has_dts_packages = false;
  t.has_server_logins_view = false;
  t.sysadmin_available = false;
  t.settings_by_sp_configure = false;
  t.has_server_objects = false;
  t.has_server_triggers = false;
  t.has_user_endpoints = false;
  t.file_clauses = false;
  t.has_filestream = false;
  t.versions_comparable = false;
  t.refused_database_options = kSqlDatabaseRefusedOptions;
  return t;
}

// What Azure SQL Managed Instance does not let its customers change with ALTER DATABASE
// (its documented T-SQL differences from SQL Server): it fails such a statement with error
// 5008, "This ALTER DATABASE statement is not supported". It keeps every database in FULL
// recovery, MULTI_USER, with Service Broker on and AUTO_CLOSE off.
constexpr std::string_view kManagedInstanceRefusedOptions[] = {
    "AUTO_CLOSE",
    "AUTOMATIC_TUNING (CREATE_INDEX",
    "AUTOMATIC_TUNING (DROP_INDEX",
    "DISABLE_BROKER",
    "EMERGENCY",
    "ENABLE_BROKER",
    "FILESTREAM",
    "HADR",
    "MULTI_USER",
    "NEW_BROKER",
    "OFFLINE",
    "PAGE_VERIFY",
    "PARTNER",
    "READ_ONLY",
    "RECOVERY BULK_LOGGED",
    "RECOVERY SIMPLE",
    "REMOTE_DATA_ARCHIVE",
    "RESTRICTED_USER",
    "SINGLE_USER",
    "WITNESS",
};

OfferingTraits ManagedInstance() {
  OfferingTraits t{"Azure SQL Managed Instance"};
  t.has_backup_devices = false;  // backups go only TO URL
  // CREATE DATABASE takes no files, filegroups or CONTAINMENT; ADD FILE no FILENAME. The
  // service adds a memory-optimized filegroup (XTP) to every database and keeps one log.
  t.file_clauses = false;
  t.has_filestream = false;
  t.makes_memory_optimized = false;
  t.several_log_files = false;
  t.versions_comparable = false;
  t.refused_database_options = kManagedInstanceRefusedOptions;
  return t;
}

// A box engine run for the customer: the administrator is not a sysadmin and the server's
// settings belong to the service.
OfferingTraits HostedBox(const char* name, const char* settings_place) {
  OfferingTraits t{name};
  t.sysadmin_available = false;
  t.settings_by_sp_configure = false;
  t.settings_place = settings_place;
  return t;
}

OfferingTraits Rds() {
  OfferingTraits t = HostedBox("Amazon RDS for SQL Server", "the DB parameter group of the RDS instance");
  t.has_operators_and_alerts = false;  // the service's Agent has neither
  t.has_backup_devices = false;        // native backups only through the service's procedures
  t.has_filestream = false;
  t.has_server_triggers = false;  // not supported by the service
  t.has_user_endpoints = false;   // CREATE ENDPOINT is not granted; its endpoints are the service's
  return t;
}

OfferingTraits CloudSql() {
  OfferingTraits t = HostedBox("Google Cloud SQL for SQL Server", "the database flags of the instance");
  t.server_grantor = "CustomerDbRootRole";  // a GRANT without it is refused there
  return t;
}

OfferingTraits Edge() { return {"Azure SQL Edge"}; }

}  // namespace

Offering OfferingOf(const OfferingFacts& f) {
  if (f.engine_edition) {
    switch (*f.engine_edition) {
      case kEditionAzureSqlDatabase:
        return Offering::kAzureSqlDatabase;
      case kEditionManagedInstance:
        return Offering::kAzureManagedInstance;
      case kEditionSynapseDedicated:
      case kEditionSynapseServerless:
      case kEditionFabricSqlDatabase:
        return Offering::kOtherAzureService;
      case kEditionSqlEdge:
        return Offering::kAzureSqlEdge;
      default:
        break;
    }
  }
  if (!IsBoxEdition(f.engine_edition)) return Offering::kBoxServer;
  // A sysadmin cannot be had on RDS: a sysadmin that sees a database rdsadmin reads a box
  // server (one where such a database was restored, say).
  if (f.has_rdsadmin && !f.reader_is_sysadmin) return Offering::kAmazonRds;
  if (f.has_cloud_sql_root_role) return Offering::kGoogleCloudSql;
  return Offering::kBoxServer;
}

const OfferingTraits& TraitsOf(Offering offering) {
  static const OfferingTraits box = Box();
  static const OfferingTraits sql_database = LikeSqlDatabase("Azure SQL Database");
  static const OfferingTraits managed_instance = ManagedInstance();
  static const OfferingTraits rds = Rds();
  static const OfferingTraits cloud_sql = CloudSql();
  static const OfferingTraits other_azure = LikeSqlDatabase("an Azure SQL service");
  static const OfferingTraits edge = Edge();
  switch (offering) {
    case Offering::kBoxServer:
      return box;
    case Offering::kAzureSqlDatabase:
      return sql_database;
    case Offering::kAzureManagedInstance:
      return managed_instance;
    case Offering::kAmazonRds:
      return rds;
    case Offering::kGoogleCloudSql:
      return cloud_sql;
    case Offering::kOtherAzureService:
      return other_azure;
    case Offering::kAzureSqlEdge:
      return edge;
  }
  return box;
}

bool RefusesDatabaseOption(const OfferingTraits& service, std::string_view option) {
  for (std::string_view refused : service.refused_database_options) {
    if (option.substr(0, refused.size()) != refused) continue;
    if (option.size() == refused.size()) return true;
    const char next = option[refused.size()];
    if (next == ' ' || next == '=' || next == ',' || next == ')') return true;
  }
  return false;
}

bool IsServiceOwnDatabase(Offering offering, std::string_view name) {
  // Customers' databases may not be named so on RDS.
  return offering == Offering::kAmazonRds && name.substr(0, 8) == "rdsadmin";
}

bool IsServiceOwnObject(Offering offering, std::string_view database, std::string_view name) {
  return offering == Offering::kAmazonRds && database == "msdb" && name.substr(0, 4) == "rds_";
}

bool IsServiceOwnPrincipal(Offering offering, std::string_view name) {
  return offering == Offering::kGoogleCloudSql && (name == "CustomerDbRootRole" || name == "DbRootRole");
}

std::string OfferingLogLine(const ServerIdentity& identity) {
  const Offering offering = identity.offering;
  const OfferingFacts& f = identity.facts;
  const int32_t edition = f.engine_edition.value_or(0);
  switch (offering) {
    case Offering::kBoxServer:
      if (IsBoxEdition(f.engine_edition)) return "";
      return fmt::format("Server has EngineEdition {}, not known here: read as SQL Server", edition);
    case Offering::kAzureSqlDatabase:
    case Offering::kAzureManagedInstance:
    case Offering::kAzureSqlEdge:
      return fmt::format("Server is {} (EngineEdition {})", TraitsOf(offering).name, edition);
    case Offering::kOtherAzureService: {
      const char* name = edition == kEditionSynapseDedicated ? "Azure Synapse Analytics (dedicated SQL pool)"
                         : edition == kEditionSynapseServerless
                             ? "Azure Synapse serverless SQL pool or Microsoft Fabric"
                             : "SQL database in Microsoft Fabric";
      return fmt::format("Server is {} (EngineEdition {}), read as Azure SQL Database", name, edition);
    }
    case Offering::kAmazonRds:
      return fmt::format("Server is {} (database rdsadmin; the login is not a sysadmin)", TraitsOf(offering).name);
    case Offering::kGoogleCloudSql:
      return fmt::format("Server is {} (server role CustomerDbRootRole)", TraitsOf(offering).name);
  }
  return "";
}

int FeatureLevel(int major_version, Offering offering) {
  if (!TraitsOf(offering).versions_comparable) return kNewestRelease;
  return major_version;
}

}  // namespace vantorel::catalog
