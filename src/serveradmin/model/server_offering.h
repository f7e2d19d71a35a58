// Which kind of server the program is reading: SQL Server installed on a machine (a "box"
// server) or one of the managed services that run it for their customers, and what each
// of them has.
//
// The services look alike on the wire and differ in what they allow: Azure SQL Database
// has no msdb, cannot switch databases with USE and refuses three-part names; a Managed
// Instance has the Agent but rejects file clauses and backup devices; on Amazon RDS and
// Google Cloud SQL the administrator is not a sysadmin. Everything that acts differently
// for a service asks `TraitsOf(offering)` here, never the version number: Azure's
// ProductVersion ("12.0...") is not comparable with SQL Server's releases.
//
// The facts come from the first query of a read (server_version, read with the version):
// SERVERPROPERTY('EngineEdition'), whether a database `rdsadmin` exists, whether the server
// role `CustomerDbRootRole` exists, and whether the reading login is a sysadmin. They are
// part of the server's rows, so a snapshot file of a cloud server reads back as the same
// offering; a file written before they were read holds none of them and is a box server.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantorel::catalog {

enum class Offering {
  kBoxServer,             // SQL Server on a machine (EngineEdition 1 to 4), or not known
  kAzureSqlDatabase,      // EngineEdition 5
  kAzureManagedInstance,  // EngineEdition 8
  kAmazonRds,             // a box engine with a database rdsadmin, read by a login that is not a sysadmin
  kGoogleCloudSql,        // a box engine with the server role CustomerDbRootRole
  kOtherAzureService,     // EngineEdition 6, 11, 12 (Synapse, Fabric): read like SQL Database
  kAzureSqlEdge,          // EngineEdition 9
};

// The facts the offering is told from, as the server_version query reads them.
struct OfferingFacts {
  std::optional<int32_t> engine_edition;  // SERVERPROPERTY('EngineEdition'); NULL: not read
  bool has_rdsadmin = false;              // DB_ID(N'rdsadmin') IS NOT NULL
  bool has_cloud_sql_root_role = false;   // a server role named CustomerDbRootRole
  bool reader_is_sysadmin = false;        // IS_SRVROLEMEMBER(N'sysadmin') of the reading login
};

Offering OfferingOf(const OfferingFacts& facts);

// What each offering has. A box server has everything; every other row says what its
// service leaves out or does differently.
struct OfferingTraits {
  const char* name;  // for the log: "Azure SQL Database"; "" for a box server
  // USE may switch to another database, and a query may name another database's views
  // (db.sys.objects); where not, each database is read over a connection of its own.
  bool switches_databases = true;
  bool has_logins = true;  // every offering has logins (for the sections' one form)
  bool has_msdb = true;    // msdb, with the Agent's jobs
  bool has_operators_and_alerts = true;
  bool has_backup_devices = true;
  bool has_dts_packages = true;        // msdb.dbo.sysdtspackages may exist
  bool has_server_logins_view = true;  // SQL logins in sys.server_principals (else only sys.sql_logins in master)
  bool sysadmin_available = true;      // the administrator is a sysadmin and can read password hashes
  bool settings_by_sp_configure = true;
  // CREATE DATABASE takes files, filegroups and CONTAINMENT (ON (NAME = ..., FILENAME = ...),
  // LOG ON), and ADD FILE a FILENAME; where not, the service places the files itself.
  bool file_clauses = true;
  bool has_filestream = true;          // FILESTREAM data, its filegroups and containers, and FileTables
  bool makes_memory_optimized = true;  // the database's MEMORY_OPTIMIZED_DATA filegroup is its owner's to add
  bool several_log_files = true;       // a database may have more than one log file
  bool versions_comparable = true;     // ProductVersion's major number is the SQL Server release
  // The ALTER DATABASE ... SET options the service does not let a customer change, each as
  // the words an option begins with ("AUTO_CLOSE", "RECOVERY SIMPLE"); none on a box server.
  std::span<const std::string_view> refused_database_options = {};
  // Where the service sets the server's options instead of sp_configure ("the DB instance's
  // parameter group"); "" where sp_configure sets them or the service has none.
  const char* settings_place = "";
  // The server-level kinds of the whole instance (configuration, messages, credentials and
  // proxies, linked servers, Resource Governor, audits, event sessions); a service built
  // like Azure SQL Database has none of them.
  bool has_server_objects = true;
  bool has_server_triggers = true;  // ON ALL SERVER triggers
  bool has_user_endpoints = true;   // CREATE ENDPOINT: endpoints of the customer's own
  // The grantor a server-level GRANT must name there ("CustomerDbRootRole": GRANT ... TO [x]
  // AS [CustomerDbRootRole]); "" where the grantor is left to the server.
  const char* server_grantor = "";
};

const OfferingTraits& TraitsOf(Offering offering);

// Whether the service refuses `option`, an ALTER DATABASE ... SET option as a script writes it
// ("AUTO_CLOSE OFF", "RECOVERY SIMPLE", "ENABLE_BROKER WITH NO_WAIT"): one of its refused
// options is the whole text or its first words.
bool RefusesDatabaseOption(const OfferingTraits& service, std::string_view option);

// A database the service keeps for itself and that is not the customer's to script:
// Amazon RDS's rdsadmin (and its rdsadmin_ReportServer databases).
bool IsServiceOwnDatabase(Offering offering, std::string_view name);
// An object the service made for itself in a system database and that is not the
// customer's to script: Amazon RDS's rds_* procedures and tables in msdb. Read as the
// server's own objects are (passed over).
bool IsServiceOwnObject(Offering offering, std::string_view database, std::string_view name);
// A server principal every instance of the service has for itself: Google Cloud SQL's server
// roles CustomerDbRootRole (its administrator's) and DbRootRole. Passed over as the fixed
// server roles are.
bool IsServiceOwnPrincipal(Offering offering, std::string_view name);

// What the first query of a read tells about the server: the offering with its facts, and
// the release its catalog is read as (FeatureLevel).
struct ServerIdentity {
  int feature_level = 0;
  Offering offering = Offering::kBoxServer;
  OfferingFacts facts;
};

// The log line that names the offering after the connection line, e.g. "Server is Azure SQL
// Database (EngineEdition 5)"; empty for a box server, whose log stays as it was.
std::string OfferingLogLine(const ServerIdentity& identity);

// The release whose catalog and T-SQL features the server has, 10 (2008) to 16 (2022): the
// major version of a box engine; for a service whose version numbers are not comparable,
// the newest release known here (the services run ahead of the boxed product).
int FeatureLevel(int major_version, Offering offering);

}  // namespace vantorel::catalog
