#include "serveradmin/model/server_queries.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

ServerQueryDefs Declare() {
  ServerQueryDefs m;
  m.version = {
      "server_version",
      QueryScope::kServer,
      {
          Col<&ServerVersionRow::major_version>(
              "major_version", T::kInt, "PARSENAME(CONVERT(nvarchar(128), SERVERPROPERTY('ProductVersion')), 4)"),
          // Which offering it is (server_offering.h): 1 to 4 a box edition, 5 Azure SQL
          // Database, 8 Managed Instance, ...
          Col<&ServerVersionRow::engine_edition>("engine_edition", T::kInt, "SERVERPROPERTY('EngineEdition')").Late(),
          Col<&ServerVersionRow::has_rdsadmin>("has_rdsadmin", T::kBit,
                                               "CASE WHEN DB_ID(N'rdsadmin') IS NULL THEN 0 ELSE 1 END")
              .Late(),
          // A user-defined role: visible to its members and to ALTER ANY SERVER ROLE, which
          // the service's administrator has.
          Col<&ServerVersionRow::has_cloud_sql_root_role>(
              "has_cloud_sql_root_role", T::kBit,
              "CASE WHEN EXISTS (SELECT 1 FROM sys.server_principals AS sp"
              " WHERE sp.name = N'CustomerDbRootRole' AND sp.type = N'R') THEN 1 ELSE 0 END")
              .Late(),
          Col<&ServerVersionRow::reader_is_sysadmin>("reader_is_sysadmin", T::kBit,
                                                     "ISNULL(IS_SRVROLEMEMBER(N'sysadmin'), 0)")
              .Late(),
      },
      "",
      ""};
  m.info = {
      "server_info",
      QueryScope::kServer,
      {
          Col<&ServerInfo::server_name>("server_name", T::kNvarchar, "ISNULL(@@SERVERNAME, N'')"),
          Col<&ServerInfo::machine_name>("machine_name", T::kNvarchar, "ISNULL(SERVERPROPERTY('MachineName'), N'')"),
          Col<&ServerInfo::instance_name>("instance_name", T::kNvarchar, "ISNULL(SERVERPROPERTY('InstanceName'), N'')"),
          Col<&ServerInfo::product_version>("product_version", T::kNvarchar, "SERVERPROPERTY('ProductVersion')"),
          Col<&ServerInfo::product_level>("product_level", T::kNvarchar, "SERVERPROPERTY('ProductLevel')"),
          Col<&ServerInfo::edition>("edition", T::kNvarchar, "SERVERPROPERTY('Edition')"),
          Col<&ServerInfo::collation>("collation", T::kNvarchar, "SERVERPROPERTY('Collation')"),
          Col<&ServerInfo::is_integrated_security_only>(
              "is_integrated_security_only", T::kBit,
              "ISNULL(CONVERT(int, SERVERPROPERTY('IsIntegratedSecurityOnly')), 0)"),
          Col<&ServerInfo::default_language>("default_language", T::kNvarchar, "@@LANGUAGE"),
      },
      "",
      ""};
  m.databases = {
      "databases",
      QueryScope::kServer,
      {
          Col<&Database::database_id>("database_id", T::kInt, "d.database_id"),
          Col<&Database::name>("name", T::kNvarchar, "d.name"),
          Col<&Database::collation_name>("collation_name", T::kNvarchar, "d.collation_name"),
          Col<&Database::compatibility_level>("compatibility_level", T::kInt, "d.compatibility_level"),
          Col<&Database::create_date>("create_date", T::kDatetime, "d.create_date"),
          Col<&Database::source_database_id>("source_database_id", T::kInt, "d.source_database_id"),
          Col<&Database::state_desc>("state_desc", T::kNvarchar, "d.state_desc"),
          Col<&Database::user_access_desc>("user_access_desc", T::kNvarchar, "d.user_access_desc"),
          Col<&Database::recovery_model_desc>("recovery_model_desc", T::kNvarchar, "d.recovery_model_desc"),
          Col<&Database::page_verify_option_desc>("page_verify_option_desc", T::kNvarchar, "d.page_verify_option_desc"),
          Col<&Database::is_read_only>("is_read_only", T::kBit, "d.is_read_only"),
          // Azure SQL Database has no HAS_DBACCESS: a database is tried when it is read.
          Col<&Database::has_dbaccess>("has_dbaccess", T::kBit, "ISNULL(HAS_DBACCESS(d.name), 0)").OnSqlDatabase("1"),
          Col<&Database::snapshot_isolation_state>("snapshot_isolation_state", T::kInt, "d.snapshot_isolation_state"),
          Col<&Database::is_read_committed_snapshot_on>("is_read_committed_snapshot_on", T::kBit,
                                                        "d.is_read_committed_snapshot_on"),
          Col<&Database::is_ansi_null_default_on>("is_ansi_null_default_on", T::kBit, "d.is_ansi_null_default_on"),
          Col<&Database::is_ansi_nulls_on>("is_ansi_nulls_on", T::kBit, "d.is_ansi_nulls_on"),
          Col<&Database::is_ansi_padding_on>("is_ansi_padding_on", T::kBit, "d.is_ansi_padding_on"),
          Col<&Database::is_ansi_warnings_on>("is_ansi_warnings_on", T::kBit, "d.is_ansi_warnings_on"),
          Col<&Database::is_arithabort_on>("is_arithabort_on", T::kBit, "d.is_arithabort_on"),
          Col<&Database::is_concat_null_yields_null_on>("is_concat_null_yields_null_on", T::kBit,
                                                        "d.is_concat_null_yields_null_on"),
          Col<&Database::is_numeric_roundabort_on>("is_numeric_roundabort_on", T::kBit, "d.is_numeric_roundabort_on"),
          Col<&Database::is_quoted_identifier_on>("is_quoted_identifier_on", T::kBit, "d.is_quoted_identifier_on"),
          Col<&Database::is_recursive_triggers_on>("is_recursive_triggers_on", T::kBit, "d.is_recursive_triggers_on"),
          Col<&Database::is_cursor_close_on_commit_on>("is_cursor_close_on_commit_on", T::kBit,
                                                       "d.is_cursor_close_on_commit_on"),
          Col<&Database::is_local_cursor_default>("is_local_cursor_default", T::kBit, "d.is_local_cursor_default"),
          Col<&Database::is_auto_close_on>("is_auto_close_on", T::kBit, "d.is_auto_close_on"),
          Col<&Database::is_auto_shrink_on>("is_auto_shrink_on", T::kBit, "d.is_auto_shrink_on"),
          Col<&Database::is_auto_create_stats_on>("is_auto_create_stats_on", T::kBit, "d.is_auto_create_stats_on"),
          Col<&Database::is_auto_update_stats_on>("is_auto_update_stats_on", T::kBit, "d.is_auto_update_stats_on"),
          Col<&Database::is_auto_update_stats_async_on>("is_auto_update_stats_async_on", T::kBit,
                                                        "d.is_auto_update_stats_async_on"),
          Col<&Database::is_trustworthy_on>("is_trustworthy_on", T::kBit, "d.is_trustworthy_on"),
          Col<&Database::is_db_chaining_on>("is_db_chaining_on", T::kBit, "d.is_db_chaining_on"),
          Col<&Database::is_parameterization_forced>("is_parameterization_forced", T::kBit,
                                                     "d.is_parameterization_forced"),
          Col<&Database::is_date_correlation_on>("is_date_correlation_on", T::kBit, "d.is_date_correlation_on"),
          Col<&Database::is_broker_enabled>("is_broker_enabled", T::kBit, "d.is_broker_enabled"),
          Col<&Database::is_honor_broker_priority_on>("is_honor_broker_priority_on", T::kBit,
                                                      "d.is_honor_broker_priority_on"),
          Col<&Database::is_fulltext_enabled>("is_fulltext_enabled", T::kBit, "d.is_fulltext_enabled"),
          Col<&Database::containment>("containment", T::kInt, "d.containment").Since(11),
          Col<&Database::target_recovery_time_in_seconds>("target_recovery_time_in_seconds", T::kInt,
                                                          "d.target_recovery_time_in_seconds")
              .Since(11),
          Col<&Database::delayed_durability_desc>("delayed_durability_desc", T::kNvarchar, "d.delayed_durability_desc")
              .Since(12),
          Col<&Database::is_encrypted>("is_encrypted", T::kBit, "d.is_encrypted").Late(),
          Col<&Database::is_query_store_on>("is_query_store_on", T::kBit, "d.is_query_store_on").Since(13).Late(),
          // What FileTables need of the database (Azure SQL Database has no FILESTREAM).
          Col<&Database::filestream_non_transacted_access>("filestream_non_transacted_access", T::kInt,
                                                           "(SELECT fso.non_transacted_access"
                                                           " FROM sys.database_filestream_options AS fso"
                                                           " WHERE fso.database_id = d.database_id)")
              .Since(11)
              .Late()
              .OnSqlDatabase("NULL"),
          Col<&Database::filestream_directory_name>("filestream_directory_name", T::kNvarchar,
                                                    "(SELECT fsd.directory_name"
                                                    " FROM sys.database_filestream_options AS fsd"
                                                    " WHERE fsd.database_id = d.database_id)")
              .Since(11)
              .Late()
              .OnSqlDatabase("NULL"),
          // Whether a USE can open it: mirrors, availability group replicas.
          Col<&Database::is_in_standby>("is_in_standby", T::kBit, "d.is_in_standby").Late(),
          Col<&Database::mirroring_role_desc>("mirroring_role_desc", T::kNvarchar,
                                              "(SELECT m.mirroring_role_desc FROM sys.database_mirroring AS m"
                                              " WHERE m.database_id = d.database_id)")
              .Late()
              .OnSqlDatabase("NULL"),
          Col<&Database::ag_secondary_allow_connections_desc>(
              "ag_secondary_allow_connections_desc", T::kNvarchar,
              "(SELECT ar.secondary_role_allow_connections_desc FROM sys.availability_replicas AS ar"
              " WHERE ar.replica_id = d.replica_id)")
              .Since(11)
              .Late()
              .OnSqlDatabase("NULL"),
          // sys.fn_hadr_is_primary_replica needs VIEW SERVER STATE: asked only with it.
          Col<&Database::ag_is_primary>("ag_is_primary", T::kBit,
                                        "CASE WHEN d.replica_id IS NULL THEN NULL"
                                        " WHEN ISNULL(HAS_PERMS_BY_NAME(NULL, NULL, N'VIEW SERVER STATE'), 0) = 1"
                                        " THEN sys.fn_hadr_is_primary_replica(d.name) END")
              .Since(12)
              .Late()
              .OnSqlDatabase("NULL"),
          // The service's form of CREATE DATABASE (EDITION, SERVICE_OBJECTIVE, MAXSIZE); read
          // in master, where sys.database_service_objectives lists every database.
          Col<&Database::service_edition>("service_edition", T::kNvarchar, "NULL")
              .Late()
              .OnSqlDatabase("(SELECT so.edition FROM sys.database_service_objectives AS so"
                             " WHERE so.database_id = d.database_id)"),
          Col<&Database::service_objective>("service_objective", T::kNvarchar, "NULL")
              .Late()
              .OnSqlDatabase("(SELECT so.service_objective FROM sys.database_service_objectives AS so"
                             " WHERE so.database_id = d.database_id)"),
          Col<&Database::elastic_pool_name>("elastic_pool_name", T::kNvarchar, "NULL")
              .Late()
              .OnSqlDatabase("(SELECT so.elastic_pool_name FROM sys.database_service_objectives AS so"
                             " WHERE so.database_id = d.database_id)"),
          Col<&Database::max_size_bytes>("max_size_bytes", T::kNvarchar, "NULL")
              .Late()
              .OnSqlDatabase("CONVERT(nvarchar(40), DATABASEPROPERTYEX(d.name, 'MaxSizeInBytes'))"),
          Col<&Database::owner_sid>("owner_sid", T::kVarbinaryMax, "d.owner_sid"),
      },
      "FROM sys.databases AS d",
      "d.database_id"};
  m.files = {"database_files",
             QueryScope::kServer,
             {
                 Col("database_id", T::kInt, "f.database_id").Key(),
                 Col<&DatabaseFile::file_id>("file_id", T::kInt, "f.file_id"),
                 Col<&DatabaseFile::type>("type", T::kInt, "f.type"),
                 Col<&DatabaseFile::type_desc>("type_desc", T::kNvarchar, "f.type_desc"),
                 Col<&DatabaseFile::data_space_id>("data_space_id", T::kInt, "f.data_space_id"),
                 Col<&DatabaseFile::name>("name", T::kNvarchar, "f.name"),
                 Col<&DatabaseFile::physical_name>("physical_name", T::kNvarchar, "f.physical_name"),
                 Col<&DatabaseFile::state_desc>("state_desc", T::kNvarchar, "f.state_desc"),
                 Col<&DatabaseFile::size>("size", T::kInt, "f.size"),
                 Col<&DatabaseFile::max_size>("max_size", T::kInt, "f.max_size"),
                 Col<&DatabaseFile::growth>("growth", T::kInt, "f.growth"),
                 Col<&DatabaseFile::is_percent_growth>("is_percent_growth", T::kBit, "f.is_percent_growth"),
                 Col<&DatabaseFile::is_read_only>("is_read_only", T::kBit, "f.is_read_only"),
             },
             "FROM sys.master_files AS f",
             "f.database_id, f.file_id"};
  // Azure SQL Database places its files itself: no file clause is scripted there.
  m.files.instance_only = true;
  m.principals = {
      "server_principals",
      QueryScope::kServer,
      {
          Col<&ServerPrincipal::principal_id>("principal_id", T::kInt, "p.principal_id"),
          Col<&ServerPrincipal::name>("name", T::kNvarchar, "p.name"),
          Col<&ServerPrincipal::type>("type", T::kNvarchar, "RTRIM(p.type)"),
          Col<&ServerPrincipal::type_desc>("type_desc", T::kNvarchar, "p.type_desc"),
          Col<&ServerPrincipal::is_disabled>("is_disabled", T::kBit, "ISNULL(p.is_disabled, 0)"),
          Col<&ServerPrincipal::default_database_name>("default_database_name", T::kNvarchar,
                                                       "p.default_database_name"),
          Col<&ServerPrincipal::default_language_name>("default_language_name", T::kNvarchar,
                                                       "p.default_language_name"),
          // Before 2012 every server role is a fixed one.
          Col<&ServerPrincipal::is_fixed_role>("is_fixed_role", T::kBit, "p.is_fixed_role")
              .Since(11, "CASE WHEN p.type = 'R' THEN 1 ELSE 0 END"),
          Col<&ServerPrincipal::owning_principal_id>("owning_principal_id", T::kInt, "p.owning_principal_id").Since(11),
          Col<&ServerPrincipal::create_date>("create_date", T::kDatetime, "p.create_date"),
          Col<&ServerPrincipal::is_policy_checked>("is_policy_checked", T::kBit, "ISNULL(l.is_policy_checked, 0)"),
          Col<&ServerPrincipal::is_expiration_checked>("is_expiration_checked", T::kBit,
                                                       "ISNULL(l.is_expiration_checked, 0)"),
          // One name per login even if two rows shared a SID (scalar reads, no
          // joins that could repeat the login's row). These live in master,
          // whatever the connection's current database.
          Col<&ServerPrincipal::certificate_name>(
              "certificate_name", T::kNvarchar,
              "(SELECT TOP (1) cert.name FROM master.sys.certificates AS cert"
              " WHERE p.type = 'C' AND cert.sid = p.sid ORDER BY cert.certificate_id)")
              .Late()
              .OnSqlDatabase("NULL"),
          Col<&ServerPrincipal::asymmetric_key_name>(
              "asymmetric_key_name", T::kNvarchar,
              "(SELECT TOP (1) akey.name FROM master.sys.asymmetric_keys AS akey"
              " WHERE p.type = 'K' AND akey.sid = p.sid ORDER BY akey.asymmetric_key_id)")
              .Late()
              .OnSqlDatabase("NULL"),
          Col<&ServerPrincipal::credential_name>("credential_name", T::kNvarchar, "cred.name")
              .Late()
              .OnSqlDatabase("NULL"),
          Col<&ServerPrincipal::sid>("sid", T::kVarbinaryMax, "p.sid"),
          // Azure SQL Database gives no hash that CREATE LOGIN could take back: its logins
          // are written with a password the DBA fills in.
          Col<&ServerPrincipal::password_hash>("password_hash", T::kVarbinaryMax, "l.password_hash")
              .OnSqlDatabase("NULL"),
      },
      "FROM sys.server_principals AS p"
      " LEFT JOIN sys.sql_logins AS l ON l.principal_id = p.principal_id"
      " LEFT JOIN sys.credentials AS cred ON cred.credential_id = p.credential_id",
      "p.principal_id"};
  // On Azure SQL Database the SQL logins are kept in master's sys.sql_logins and not in
  // sys.server_principals, which holds the server roles (##MS_...##): both are read, a
  // principal that both list once.
  m.principals.sql_database_from =
      "FROM (SELECT sp.principal_id, sp.name, sp.sid, sp.type, sp.type_desc, sp.is_disabled,"
      " sp.default_database_name, sp.default_language_name, sp.is_fixed_role, sp.owning_principal_id,"
      " sp.create_date FROM sys.server_principals AS sp"
      " UNION ALL SELECT sl.principal_id, sl.name, sl.sid, sl.type, sl.type_desc, sl.is_disabled,"
      " sl.default_database_name, sl.default_language_name, sl.is_fixed_role, sl.owning_principal_id,"
      " sl.create_date FROM sys.sql_logins AS sl"
      " WHERE NOT EXISTS (SELECT 1 FROM sys.server_principals AS dup WHERE dup.principal_id = sl.principal_id)) AS p"
      " LEFT JOIN sys.sql_logins AS l ON l.principal_id = p.principal_id";
  m.role_members = {"server_role_members", QueryScope::kServer, RoleMemberColumns(),
                    "FROM sys.server_role_members AS m", "m.role_principal_id, m.member_principal_id"};
  m.permissions = {"server_permissions", QueryScope::kServer, PermissionColumns(), "FROM sys.server_permissions AS p",
                   "p.class, p.major_id, p.minor_id, p.grantee_principal_id, p.type, p.state"};
  // Azure SQL Database grants nothing at the server level.
  m.permissions.instance_only = true;
  m.change_tracking = {
      "change_tracking_databases",
      QueryScope::kServer,
      {
          Col("database_id", T::kInt, "ct.database_id").Key(),
          Col<&Database::ChangeTracking::is_auto_cleanup_on>("is_auto_cleanup_on", T::kBit, "ct.is_auto_cleanup_on"),
          Col<&Database::ChangeTracking::retention_period>("retention_period", T::kInt, "ct.retention_period"),
          Col<&Database::ChangeTracking::retention_period_units_desc>("retention_period_units_desc", T::kNvarchar,
                                                                      "ct.retention_period_units_desc"),
      },
      "FROM sys.change_tracking_databases AS ct",
      "ct.database_id"};
  m.change_tracking.late = true;
  m.change_tracking.instance_only = true;
  m.backup_devices = {"backup_devices",
                      QueryScope::kServer,
                      {
                          Col<&BackupDevice::name>("name", T::kNvarchar, "b.name"),
                          Col<&BackupDevice::type>("type", T::kInt, "b.type"),
                          Col<&BackupDevice::type_desc>("type_desc", T::kNvarchar, "b.type_desc"),
                          Col<&BackupDevice::physical_name>("physical_name", T::kNvarchar, "b.physical_name"),
                      },
                      "FROM sys.backup_devices AS b",
                      "b.name"};
  m.backup_devices.instance_only = true;
  return m;
}

}  // namespace

const ServerQueryDefs& ServerQueries() {
  static const ServerQueryDefs defs = Declare();
  return defs;
}

std::vector<ColumnDef> RoleMemberColumns() {
  return {
      Col<&RoleMember::role_principal_id>("role_principal_id", T::kInt, "m.role_principal_id"),
      Col<&RoleMember::member_principal_id>("member_principal_id", T::kInt, "m.member_principal_id"),
  };
}

std::vector<ColumnDef> PermissionColumns() {
  using P = Permission;
  return {
      Col<&P::class_>("class", T::kInt, "p.class"),
      Col<&P::class_desc>("class_desc", T::kNvarchar, "p.class_desc"),
      Col<&P::major_id>("major_id", T::kInt, "p.major_id"),
      Col<&P::minor_id>("minor_id", T::kInt, "p.minor_id"),
      Col<&P::grantee_principal_id>("grantee_principal_id", T::kInt, "p.grantee_principal_id"),
      Col<&P::grantor_principal_id>("grantor_principal_id", T::kInt, "p.grantor_principal_id"),
      Col<&P::type>("type", T::kNvarchar, "RTRIM(p.type)"),
      Col<&P::permission_name>("permission_name", T::kNvarchar, "p.permission_name"),
      Col<&P::state>("state", T::kNvarchar, "p.state"),
  };
}

}  // namespace vantorel::catalog
