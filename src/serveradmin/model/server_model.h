// The model of the server: its properties, logins and server roles, backup devices, the
// databases with their files (each with its contents once read), the Agent and the DTS
// packages, in `Server`. Part of the catalog model (catalog_model.h holds its conventions).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serveradmin/model/agent_model.h"
#include "serveradmin/model/database_model.h"
#include "serveradmin/model/instance_model.h"
#include "serveradmin/model/model_basics.h"
#include "serveradmin/model/server_offering.h"

namespace vantorel::catalog {

// ---------------------------------------------------------------------------------------
// Server level.

// SERVERPROPERTY and friends.
struct ServerInfo {
  std::string server_name;      // @@SERVERNAME
  std::string machine_name;     // SERVERPROPERTY('MachineName')
  std::string instance_name;    // SERVERPROPERTY('InstanceName'), empty for the default
  std::string product_version;  // SERVERPROPERTY('ProductVersion'), e.g. "16.0.4135.4"
  // The release whose features the scripts may use, 10 = 2008/R2, 11 = 2012, ... 16 = 2022
  // (derived): the major version of a box server, the newest known for a service whose
  // version numbers are not comparable (FeatureLevel in server_offering.h).
  int32_t major_version = 0;
  std::string product_level;  // "RTM", "SP4", ...
  std::string edition;
  std::string collation;  // SERVERPROPERTY('Collation')
  bool is_integrated_security_only = false;
  std::string default_language;              // @@LANGUAGE of the reading connection
  OfferingFacts offering_facts;              // as server_version read them
  Offering offering = Offering::kBoxServer;  // derived from them
};

// sys.server_principals (+ sys.sql_logins for type "S").
struct ServerPrincipal {
  int32_t principal_id = 0;
  std::string name;
  Bytes sid;
  std::string type;  // "S" SQL login, "U" Windows login, "G" Windows group, "R" server role,
                     // "C" certificate, "K" asymmetric key, "E"/"X" external
  std::string type_desc;
  bool is_disabled = false;
  std::optional<std::string> default_database_name;
  std::optional<std::string> default_language_name;
  bool is_fixed_role = false;
  std::optional<int32_t> owning_principal_id;  // server roles
  std::string create_date;
  // sys.sql_logins (type "S" only).
  std::optional<Bytes> password_hash;  // NULL without CONTROL SERVER
  bool is_policy_checked = false;
  bool is_expiration_checked = false;
  // Logins mapped to a certificate (type "C") or an asymmetric key (type "K"): the name of
  // that certificate or key in master, found by SID; absent for other logins.
  std::optional<std::string> certificate_name;
  std::optional<std::string> asymmetric_key_name;
  // The credential mapped to the login (ALTER LOGIN ... WITH CREDENTIAL), by credential_id.
  std::optional<std::string> credential_name;
};

// sys.backup_devices.
struct BackupDevice {
  std::string name;
  int32_t type = 2;  // 2 disk, 5 tape, 7 virtual, 9 URL
  std::string type_desc;
  std::optional<std::string> physical_name;
};

// sys.master_files (one row per file of the database).
struct DatabaseFile {
  int32_t file_id = 0;
  int32_t type = 0;  // 0 rows, 1 log, 2 FILESTREAM, 4 full-text (old)
  std::string type_desc;
  int32_t data_space_id = 0;  // 0 = log
  std::string name;
  std::string physical_name;
  std::string state_desc;
  int32_t size = 0;      // 8-KB pages
  int32_t max_size = 0;  // -1 unlimited, 0 no growth, 268435456 = 2 TB log cap
  int32_t growth = 0;    // pages, or percent when is_percent_growth
  bool is_percent_growth = false;
  bool is_read_only = false;
};

// ---------------------------------------------------------------------------------------
// Databases.

// sys.databases (+ HAS_DBACCESS of the reading login, files from sys.master_files).
struct Database {
  int32_t database_id = 0;
  std::string name;
  bool is_system = false;  // derived: database_id 1-4 (master, tempdb, model, msdb)
  std::optional<Bytes> owner_sid;
  std::optional<std::string> owner_name;  // derived: the login with owner_sid
  // Azure SQL Database (sys.database_service_objectives, read in master): the service tier
  // ("Standard"), the service objective ("S1", "ElasticPool"), the elastic pool's name, and
  // DATABASEPROPERTYEX's MaxSizeInBytes as decimal text; NULL on every other server.
  std::optional<std::string> service_edition;
  std::optional<std::string> service_objective;
  std::optional<std::string> elastic_pool_name;
  std::optional<std::string> max_size_bytes;
  std::optional<std::string> collation_name;
  int32_t compatibility_level = 0;
  std::string create_date;
  std::optional<int32_t> source_database_id;  // set for database snapshots
  std::string state_desc = "ONLINE";
  std::string user_access_desc = "MULTI_USER";
  std::string recovery_model_desc = "FULL";
  std::string page_verify_option_desc = "CHECKSUM";
  bool is_read_only = false;
  bool has_dbaccess = true;                                        // HAS_DBACCESS(name) for the reading login
  bool is_in_standby = false;                                      // restored WITH STANDBY: read-only
  std::optional<std::string> mirroring_role_desc;                  // PRINCIPAL, MIRROR; unset: not mirrored
  std::optional<std::string> ag_secondary_allow_connections_desc;  // NO, READ_ONLY, ALL (2012+, in a group)
  std::optional<bool> ag_is_primary;  // the local replica is the primary (2014+, with VIEW SERVER STATE)
  int32_t snapshot_isolation_state = 0;
  bool is_read_committed_snapshot_on = false;
  bool is_ansi_null_default_on = false;
  bool is_ansi_nulls_on = false;
  bool is_ansi_padding_on = false;
  bool is_ansi_warnings_on = false;
  bool is_arithabort_on = false;
  bool is_concat_null_yields_null_on = false;
  bool is_numeric_roundabort_on = false;
  bool is_quoted_identifier_on = false;
  bool is_recursive_triggers_on = false;
  bool is_cursor_close_on_commit_on = false;
  bool is_local_cursor_default = false;
  bool is_auto_close_on = false;
  bool is_auto_shrink_on = false;
  bool is_auto_create_stats_on = true;
  bool is_auto_update_stats_on = true;
  bool is_auto_update_stats_async_on = false;
  bool is_trustworthy_on = false;
  bool is_db_chaining_on = false;
  bool is_parameterization_forced = false;
  bool is_date_correlation_on = false;
  bool is_broker_enabled = false;
  bool is_honor_broker_priority_on = false;
  bool is_fulltext_enabled = false;
  std::optional<int32_t> containment;                      // 11+
  std::optional<int32_t> target_recovery_time_in_seconds;  // 11+
  std::optional<std::string> delayed_durability_desc;      // 12+
  bool is_encrypted = false;                               // Transparent Data Encryption
  std::optional<bool> is_query_store_on;                   // 13+
  // sys.database_filestream_options (11+), what FileTables need of the database: the level of
  // non-transacted access (0 OFF, 1 READ_ONLY, 3 FULL; 5 and 6 on the way to READ_ONLY and
  // OFF) and the database's directory; NULL where not read.
  std::optional<int32_t> filestream_non_transacted_access;
  std::optional<std::string> filestream_directory_name;
  // sys.change_tracking_databases: absent when change tracking is off for the database.
  struct ChangeTracking {
    bool is_auto_cleanup_on = true;
    int32_t retention_period = 2;
    std::string retention_period_units_desc = "DAYS";
  };
  std::optional<ChangeTracking> change_tracking;
  std::vector<DatabaseFile> files;  // by file_id
  // The database's own objects, read lazily (one batch per database); absent until read.
  std::optional<DatabaseContents> contents;
};

// ---------------------------------------------------------------------------------------
// The server.

struct Server {
  ServerInfo info;
  std::map<int32_t, Database> databases;          // by database_id (the server's order)
  std::map<int32_t, ServerPrincipal> principals;  // logins and server roles
  std::vector<RoleMember> role_members;
  std::vector<Permission> permissions;
  std::vector<BackupDevice> backup_devices;  // by name
  Instance instance;                         // messages, configuration, credentials, ...
  Agent agent;
  bool has_dts_packages_table = false;          // OBJECT_ID(N'msdb.dbo.sysdtspackages', N'U')
  std::vector<DtsPackageVersion> dts_packages;  // by name, then createdate
};

// Small lookups over the model. Names are compared exactly (binary): the catalog is keyed
// by id and a case-insensitive match could pick the wrong one of two objects.
// The server principal with that SID, or nullptr.
const ServerPrincipal* FindLoginBySid(const Server& server, const Bytes& sid);
// Why a database the server lists cannot be opened for reading, from its state: it is
// restoring (a mirror, a log-shipping copy waiting for its next restore), or an
// availability group secondary whose replica takes no ordinary connections, or in
// another state than ONLINE that a USE refuses (recovering, recovery pending,
// emergency). kReadable for every other database; offline and suspect databases are
// told apart by the server's own errors when they are read.
enum class Unreadable { kReadable, kRestoring, kMirror, kNotReadableSecondary, kNotOnline };
Unreadable WhyUnreadable(std::string_view state_desc, const std::optional<std::string>& mirroring_role_desc,
                         const std::optional<std::string>& ag_secondary_allow_connections_desc,
                         std::optional<bool> ag_is_primary);
Unreadable WhyUnreadable(const Database& database);
// The reason as a log line ends it: "it is restoring", "it is a database mirror", ...
std::string UnreadableText(Unreadable why);

// The database of that name, or nullptr.
const Database* FindDatabase(const Server& server, const std::string& name);
Database* FindDatabase(Server& server, const std::string& name);

}  // namespace vantorel::catalog
