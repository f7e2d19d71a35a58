#include "sample_server.h"

#include <algorithm>
#include <iterator>

#include "base/sha256.h"
#include "db_writer.h"
#include "snapshot_builder.h"

namespace vantorel::samples {
namespace {

using vantorel::Sha256Hex;

// Login SIDs: sa is 0x01; the others are fixed 16-byte values; Windows SIDs are
// S-1-5-21-… in binary form.
Bytes WindowsSid(uint32_t rid) {
  Bytes sid = {0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x15, 0x00, 0x00, 0x00,
               0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
  for (int i = 0; i < 4; ++i) sid.push_back(static_cast<uint8_t>((rid >> (8 * i)) & 0xFF));
  return sid;
}

const Bytes kSaSid = {0x01};
const Bytes kAppUserSid = SidFromSeed(261);
const Bytes kReportSid = SidFromSeed(262);
const Bytes kLegacySid = SidFromSeed(263);
const Bytes kDbaSid = WindowsSid(1105);
const Bytes kSalesTeamSid = WindowsSid(1210);
const Bytes kAgentSid = WindowsSid(3001);

// A password hash as the catalog shows it: 0x0200 + salt + SHA-512 (here made-up bytes of
// the right length; they only need to survive the round trip).
Bytes FakeHash(uint32_t seed) {
  Bytes h = {0x02, 0x00};
  for (int i = 0; i < 4; ++i) {
    Bytes part = SidFromSeed(seed * 7 + static_cast<uint32_t>(i));
    h.insert(h.end(), part.begin(), part.end());
  }
  Bytes salt = SidFromSeed(seed * 13);
  h.insert(h.end(), salt.begin(), salt.begin() + 4);
  return h;
}

// ---------------------------------------------------------------------------------------
// Server scope.

void Login(SnapshotBuilder& b, int id, const std::string& name, const std::string& type, const Bytes& sid,
           bool disabled = false, const char* default_db = "master") {
  const char* desc = type == "S"   ? "SQL_LOGIN"
                     : type == "U" ? "WINDOWS_LOGIN"
                     : type == "G" ? "WINDOWS_GROUP"
                                   : "SERVER_ROLE";
  Row& r = b.Server("server_principals")
               .Set("principal_id", id)
               .Set("name", name)
               .Set("type", type)
               .Set("type_desc", desc)
               .Set("is_disabled", disabled)
               .Set("is_fixed_role", false)
               .Set("create_date", kCreated)
               .Set("is_policy_checked", type == "S")
               .Set("is_expiration_checked", false)
               .Set("sid", sid);
  if (type != "R") r.Set("default_database_name", default_db).Set("default_language_name", "us_english");
  if (type == "S") r.Set("password_hash", FakeHash(static_cast<uint32_t>(id)));
}

void ServerRole(SnapshotBuilder& b, int id, const std::string& name, bool fixed, int owner = 1) {
  Bytes sid = {static_cast<uint8_t>(id)};
  Row& r = b.Server("server_principals")
               .Set("principal_id", id)
               .Set("name", name)
               .Set("type", "R")
               .Set("type_desc", "SERVER_ROLE")
               .Set("is_disabled", false)
               .Set("is_fixed_role", fixed)
               .Set("create_date", kCreated)
               .Set("is_policy_checked", false)
               .Set("is_expiration_checked", false)
               .Set("sid", sid);
  if (!fixed && id != 2) r.Set("owning_principal_id", owner);
}

void ServerPermission(SnapshotBuilder& b, int grantee, const char* type, const char* name, const char* state) {
  b.Server("server_permissions")
      .Set("class", 100)
      .Set("class_desc", "SERVER")
      .Set("major_id", 0)
      .Set("minor_id", 0)
      .Set("grantee_principal_id", grantee)
      .Set("grantor_principal_id", 1)
      .Set("type", type)
      .Set("permission_name", name)
      .Set("state", state);
}

void DatabaseRow(SnapshotBuilder& b, int id, const std::string& name, const Bytes& owner, const char* recovery,
                 int compat = 160) {
  const bool system = id <= 4;
  Row& row = b.Server("databases");
  row.Set("database_id", id)
      .Set("name", name)
      .Set("collation_name", "SQL_Latin1_General_CP1_CI_AS")
      .Set("compatibility_level", compat)
      .Set("create_date", system ? "2003-04-08T09:13:36.390" : kCreated)
      .Set("state_desc", "ONLINE")
      .Set("user_access_desc", "MULTI_USER")
      .Set("recovery_model_desc", recovery)
      .Set("page_verify_option_desc", "CHECKSUM")
      .Set("is_read_only", false)
      .Set("has_dbaccess", true)
      .Set("snapshot_isolation_state", id == 4 ? 1 : 0)
      .Set("is_read_committed_snapshot_on", name == "Sales")
      .Set("is_ansi_null_default_on", false)
      .Set("is_ansi_nulls_on", false)
      .Set("is_ansi_padding_on", false)
      .Set("is_ansi_warnings_on", false)
      .Set("is_arithabort_on", false)
      .Set("is_concat_null_yields_null_on", false)
      .Set("is_numeric_roundabort_on", false)
      .Set("is_quoted_identifier_on", false)
      .Set("is_recursive_triggers_on", false)
      .Set("is_cursor_close_on_commit_on", false)
      .Set("is_local_cursor_default", false)
      .Set("is_auto_close_on", false)
      .Set("is_auto_shrink_on", false)
      .Set("is_auto_create_stats_on", true)
      .Set("is_auto_update_stats_on", true)
      .Set("is_auto_update_stats_async_on", false)
      .Set("is_trustworthy_on", id == 4)
      .Set("is_db_chaining_on", id == 1 || id == 2 || id == 4)
      .Set("is_parameterization_forced", false)
      .Set("is_date_correlation_on", false)
      .Set("is_broker_enabled", id == 4 || name == "Sales")
      .Set("is_honor_broker_priority_on", false)
      .Set("is_fulltext_enabled", name == "pubs")
      .Set("containment", name == "pubs" ? 1 : 0)  // pubs is partially contained
      .Set("target_recovery_time_in_seconds", system ? 0 : 60)
      .Set("delayed_durability_desc", "DISABLED")
      .Set("owner_sid", owner);
  // Sales holds a FileTable: full non-transacted access under a directory of its own.
  if (name == "Sales") row.Set("filestream_non_transacted_access", 3).Set("filestream_directory_name", "Sales");
  const std::string dir = "C:\\Program Files\\Microsoft SQL Server\\MSSQL16.MSSQLSERVER\\MSSQL\\DATA\\";
  const std::string base = id == 1 ? "master" : id == 2 ? "tempdb" : id == 3 ? "model" : id == 4 ? "MSDBData" : name;
  const std::string log = id == 1   ? "mastlog"
                          : id == 2 ? "templog"
                          : id == 3 ? "modellog"
                          : id == 4 ? "MSDBLog"
                                    : name + "_log";
  b.Server("database_files")
      .Set("database_id", id)
      .Set("file_id", 1)
      .Set("type", 0)
      .Set("type_desc", "ROWS")
      .Set("data_space_id", 1)
      .Set("name", id <= 4 ? (id == 2   ? "tempdev"
                              : id == 3 ? "modeldev"
                                        : base)
                           : name)
      .Set("physical_name", dir + base + (id == 2 ? ".mdf" : ".mdf"))
      .Set("state_desc", "ONLINE")
      .Set("size", id == 5 ? 1024 : 768)
      .Set("max_size", -1)
      .Set("growth", id == 6 ? 10 : 8192)
      .Set("is_percent_growth", id == 6)
      .Set("is_read_only", false);
  b.Server("database_files")
      .Set("database_id", id)
      .Set("file_id", 2)
      .Set("type", 1)
      .Set("type_desc", "LOG")
      .Set("data_space_id", 0)
      .Set("name", id <= 4 ? (id == 1   ? "mastlog"
                              : id == 2 ? "templog"
                              : id == 3 ? "modellog"
                                        : "MSDBLog")
                           : name + "_log")
      .Set("physical_name", dir + log + ".ldf")
      .Set("state_desc", "ONLINE")
      .Set("size", 256)
      .Set("max_size", 268435456)
      .Set("growth", 10)
      .Set("is_percent_growth", true)
      .Set("is_read_only", false);
  if (name != "Sales") return;
  // Sales: the containers of a FILESTREAM and a memory-optimized filegroup.
  auto container = [&](int file_id, int space, const std::string& file, const std::string& folder) {
    b.Server("database_files")
        .Set("database_id", id)
        .Set("file_id", file_id)
        .Set("type", 2)
        .Set("type_desc", "FILESTREAM")
        .Set("data_space_id", space)
        .Set("name", file)
        .Set("physical_name", dir + folder)
        .Set("state_desc", "ONLINE")
        .Set("size", 0)
        .Set("max_size", -1)
        .Set("growth", 0)
        .Set("is_percent_growth", false)
        .Set("is_read_only", false);
  };
  container(65537, 2, "Sales_documents", "Sales_documents");
  container(65538, 3, "Sales_inmemory", "Sales_inmemory");
}

void ServerScope(SnapshotBuilder& b) {
  b.Server("server_version").Set("major_version", 16);
  b.Server("server_info")
      .Set("server_name", "VANTOREL-DEMO")
      .Set("machine_name", "VANTOREL-DEMO")
      .Set("instance_name", "")
      .Set("product_version", "16.0.4135.4")
      .Set("product_level", "RTM")
      .Set("edition", "Developer Edition (64-bit)")
      .Set("collation", "SQL_Latin1_General_CP1_CI_AS")
      .Set("is_integrated_security_only", false)
      .Set("default_language", "us_english");

  Login(b, 1, "sa", "S", kSaSid);
  ServerRole(b, 2, "public", false);
  const char* fixed[] = {"sysadmin",     "securityadmin", "serveradmin", "setupadmin",
                         "processadmin", "diskadmin",     "dbcreator",   "bulkadmin"};
  for (int i = 0; i < 8; ++i) ServerRole(b, 3 + i, fixed[i], true);
  Login(b, 256, "##MS_PolicyEventProcessingLogin##", "S", SidFromSeed(256), true);
  Login(b, 257, "NT AUTHORITY\\SYSTEM", "U", Bytes{0x01, 0x01, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0});
  Login(b, 258, "CORP\\dba", "U", kDbaSid);
  Login(b, 259, "CORP\\Sales Team", "G", kSalesTeamSid, false, "Sales");
  Login(b, 260, "NT SERVICE\\SQLSERVERAGENT", "U", kAgentSid);
  Login(b, 261, "app_user", "S", kAppUserSid, false, "pubs");
  Login(b, 262, "report'reader", "S", kReportSid, false, "Sales");
  Login(b, 263, "legacy]login", "S", kLegacySid, true);
  ServerRole(b, 264, "monitoring", false, 258);

  auto member = [&](int role, int m) {
    b.Server("server_role_members").Set("role_principal_id", role).Set("member_principal_id", m);
  };
  member(3, 1);      // sysadmin: sa
  member(3, 258);    // sysadmin: CORP\dba
  member(3, 260);    // sysadmin: the Agent's service
  member(9, 261);    // dbcreator: app_user
  member(264, 262);  // monitoring: report'reader

  for (int grantee : {1, 257, 258, 259, 260, 261, 262, 263}) ServerPermission(b, grantee, "COSQ", "CONNECT SQL", "G");
  ServerPermission(b, 264, "VWSS", "VIEW SERVER STATE", "G");
  ServerPermission(b, 262, "VWDB", "VIEW ANY DATABASE", "D");

  auto device = [&](const char* name, int type, const char* path) {
    b.Server("backup_devices")
        .Set("name", name)
        .Set("type", type)
        .Set("type_desc", type == 5 ? "TAPE" : "DISK")
        .Set("physical_name", path);
  };
  device("Nightly Full", 2, "D:\\Backup\\Nightly Full.bak");
  device("Log]Archive", 2, "D:\\Backup\\LogArchive.trn");
  device("Tape0", 5, "\\\\.\\Tape0");

  // The whole instance: user-defined messages (one in two languages), the options a DBA
  // changed (one that needs a restart, one whose default the program does not know), two
  // credentials, one of them behind an Agent proxy.
  auto message = [&](int id, int language, const char* language_name, int severity, bool logged, const char* text) {
    b.Server("instance_messages")
        .Set("message_id", id)
        .Set("language_id", language)
        .Set("language_name", language_name)
        .Set("severity", severity)
        .Set("is_event_logged", logged)
        .Set("text", text);
  };
  message(50001, 1033, "us_english", 16, true, "Order import %s failed: %d rows rejected.");
  message(50001, 1031, "Deutsch", 16, true, "Auftragsimport %1! fehlgeschlagen: %2! Zeilen abgewiesen.");
  message(50002, 1033, "us_english", 10, false, "Nightly load of 'Sales' finished.");
  auto option = [&](int id, const char* name, int value, int minimum, int maximum, bool dynamic, bool advanced,
                    int in_use) {
    b.Server("instance_configuration")
        .Set("configuration_id", id)
        .Set("name", name)
        .Set("value", value)
        .Set("minimum", minimum)
        .Set("maximum", maximum)
        .Set("value_in_use", in_use)
        .Set("is_dynamic", dynamic)
        .Set("is_advanced", advanced);
  };
  option(1538, "cost threshold for parallelism", 50, 0, 32767, true, true, 50);
  option(16386, "Database Mail XPs", 1, 0, 1, true, true, 1);
  option(1579, "backup compression default", 1, 0, 1, true, false, 1);
  option(1544, "max server memory (MB)", 16384, 128, 2147483647, true, true, 16384);
  option(1543, "min server memory (MB)", 0, 0, 2147483647, true, true, 16);
  option(1576, "remote admin connections", 1, 0, 1, true, false, 1);
  option(518, "show advanced options", 0, 0, 1, true, false, 0);
  option(103, "user connections", 500, 0, 32767, false, true, 0);
  option(16390, "xp_cmdshell", 0, 0, 1, true, true, 0);
  option(1589, "hardware offload enabled", 0, 0, 1, false, true, 0);
  option(16393, "contained database authentication", 1, 0, 1, true, false, 1);  // pubs is contained
  auto credential = [&](int id, const char* name, const char* identity) {
    b.Server("instance_credentials").Set("credential_id", id).Set("name", name).Set("credential_identity", identity);
  };
  credential(65536, "https://sampleaccount.blob.core.windows.net/backups", "SHARED ACCESS SIGNATURE");
  credential(65537, "ETL Runner", "CORP\\etl");
  // The server's own endpoints, the one an availability group would use, and CONNECT on
  // them: public's on the built-in ones (every server's), app_user's on the default TCP one,
  // CORP\\dba's on the mirroring one.
  auto endpoint = [&](int id, const char* name, const char* protocol, const char* type) -> Row& {
    return b.Server("instance_endpoints")
        .Set("endpoint_id", id)
        .Set("name", name)
        .Set("principal_id", 1)
        .Set("protocol_desc", protocol)
        .Set("type_desc", type)
        .Set("state_desc", "STARTED")
        .Set("is_admin_endpoint", id == 1);
  };
  endpoint(1, "Dedicated Admin Connection", "TCP", "TSQL");
  endpoint(2, "TSQL Local Machine", "SHARED_MEMORY", "TSQL");
  endpoint(3, "TSQL Named Pipes", "NAMED_PIPES", "TSQL");
  endpoint(4, "TSQL Default TCP", "TCP", "TSQL").Set("port", 0).Set("is_dynamic_port", true);
  endpoint(5, "TSQL Default VIA", "VIA", "TSQL");
  endpoint(65536, "Hadr_endpoint", "TCP", "DATABASE_MIRRORING")
      .Set("principal_id", 258)
      .Set("port", 5022)
      .Set("is_dynamic_port", false)
      .Set("role_desc", "ALL")
      .Set("is_encryption_enabled", true)
      .Set("connection_auth_desc", "NEGOTIATE")
      .Set("encryption_algorithm_desc", "AES");
  auto endpoint_permission = [&](int endpoint_id, int grantee, const char* state) {
    b.Server("server_permissions")
        .Set("class", 105)
        .Set("class_desc", "ENDPOINT")
        .Set("major_id", endpoint_id)
        .Set("minor_id", 0)
        .Set("grantee_principal_id", grantee)
        .Set("grantor_principal_id", 1)
        .Set("type", "CO")
        .Set("permission_name", "CONNECT")
        .Set("state", state);
  };
  for (int id : {2, 3, 4, 5}) endpoint_permission(id, 2, "G");
  endpoint_permission(4, 261, "G");
  endpoint_permission(65536, 258, "G");
  // Two linked servers: a reporting server through the OLE DB driver, whose logins map to
  // themselves and app_user to a remote login, and an old-style "SQL Server" one that maps
  // no login but CORP\\dba.
  auto linked = [&](int id, const char* name, const char* product) -> Row& {
    return b.Server("instance_linked_servers")
        .Set("server_id", id)
        .Set("name", name)
        .Set("product", product)
        .Set("connect_timeout", 0)
        .Set("query_timeout", 0)
        .Set("is_remote_login_enabled", false)
        .Set("is_rpc_out_enabled", true)
        .Set("is_data_access_enabled", true)
        .Set("is_collation_compatible", false)
        .Set("uses_remote_collation", true)
        .Set("lazy_schema_validation", false)
        .Set("is_remote_proc_transaction_promotion_enabled", true);
  };
  linked(1, "REPORTS", "")
      .Set("provider", "MSOLEDBSQL")
      .Set("data_source", "reports01.corp.example,1433")
      .Set("provider_string", "Encrypt=yes;TrustServerCertificate=no")
      .Set("catalog", "ReportServer")
      .Set("query_timeout", 120);
  linked(2, "LEGACY'HQ", "SQL Server").Set("is_rpc_out_enabled", false).Set("provider", "SQLNCLI");
  auto linked_login = [&](int server, int local, bool self, const char* remote) {
    Row& r = b.Server("instance_linked_logins")
                 .Set("server_id", server)
                 .Set("local_principal_id", local)
                 .Set("uses_self_credential", self);
    if (remote) r.Set("remote_name", remote);
  };
  linked_login(1, 0, true, nullptr);
  linked_login(1, 261, false, "report_reader");
  linked_login(2, 258, true, nullptr);
  // Two server triggers: one on server-level DDL, and a disabled logon trigger that fires
  // first and runs as a login.
  auto trigger = [&](int id, const char* name, bool disabled, const char* definition) -> Row& {
    return b.Server("instance_server_triggers")
        .Set("object_id", id)
        .Set("name", name)
        .Set("type", "TR")
        .Set("is_disabled", disabled)
        .Set("uses_ansi_nulls", true)
        .Set("uses_quoted_identifier", true)
        .Set("definition", definition);
  };
  trigger(900001, "audit server ddl", false,
          "CREATE TRIGGER [audit server ddl] ON ALL SERVER\r\nFOR DDL_SERVER_LEVEL_EVENTS\r\nAS\r\n"
          "    INSERT INTO msdb.dbo.ddl_log (event_data) VALUES (EVENTDATA());\r\n");
  trigger(900002, "limit_sessions", true,
          "CREATE TRIGGER limit_sessions ON ALL SERVER WITH EXECUTE AS N'CORP\\dba'\r\nFOR LOGON\r\nAS\r\n"
          "BEGIN\r\n    IF ORIGINAL_LOGIN() = N'app_user' AND (SELECT COUNT(*) FROM sys.dm_exec_sessions\r\n"
          "        WHERE is_user_process = 1 AND original_login_name = N'app_user') > 50\r\n"
          "        ROLLBACK;\r\nEND;\r\n")
      .Set("execute_as_principal_id", 258);
  auto trigger_event = [&](int id, const char* type, bool first) {
    b.Server("instance_server_trigger_events")
        .Set("object_id", id)
        .Set("type_desc", type)
        .Set("is_first", first)
        .Set("is_last", false);
  };
  trigger_event(900001, "DDL_SERVER_LEVEL_EVENTS", false);
  trigger_event(900002, "LOGON", true);

  // Resource Governor, enabled: a pool and a workload group for the reports, the default
  // group limited, and a classifier in master that sends the reporting login there.
  auto pool = [&](int id, const char* name, int max_cpu, int cap_cpu, int max_memory, int max_iops) {
    b.Server("instance_resource_pools")
        .Set("pool_id", id)
        .Set("name", name)
        .Set("min_cpu_percent", 0)
        .Set("max_cpu_percent", max_cpu)
        .Set("cap_cpu_percent", cap_cpu)
        .Set("min_memory_percent", 0)
        .Set("max_memory_percent", max_memory)
        .Set("min_iops_per_volume", 0)
        .Set("max_iops_per_volume", max_iops);
  };
  pool(1, "internal", 100, 100, 100, 0);
  pool(2, "default", 100, 100, 100, 0);
  pool(256, "Reports", 40, 50, 30, 500);
  auto group = [&](int id, const char* name, const char* importance, int max_dop, int pool_id) {
    b.Server("instance_workload_groups")
        .Set("group_id", id)
        .Set("name", name)
        .Set("importance", importance)
        .Set("request_max_memory_grant_percent", 25)
        .Set("request_max_cpu_time_sec", 0)
        .Set("request_memory_grant_timeout_sec", 0)
        .Set("max_dop", max_dop)
        .Set("group_max_requests", 0)
        .Set("pool_id", pool_id);
  };
  group(1, "internal", "MEDIUM", 0, 1);
  group(2, "default", "MEDIUM", 8, 2);
  group(256, "Reporting", "LOW", 2, 256);
  b.Server("instance_resource_governor")
      .Set("classifier_function_id", 1915153884)
      .Set("is_enabled", true)
      .Set("max_outstanding_io_per_volume", 0)
      .Set("classifier_schema", "dbo")
      .Set("classifier_name", "rg_classifier")
      .Set("classifier_definition",
           "CREATE FUNCTION dbo.rg_classifier() RETURNS sysname WITH SCHEMABINDING\r\nAS\r\nBEGIN\r\n"
           "    IF SUSER_SNAME() = N'app_user' RETURN N'Reporting';\r\n"
           "    RETURN N'default';\r\nEND\r\n");

  // Audits: the logins to a file, filtered, and a disabled one to the application log;
  // a specification of the login groups feeding the first.
  b.Server("instance_audits")
      .Set("audit_id", 65536)
      .Set("name", "Login audit")
      .Set("audit_guid", "8b4c7a0e-2f4e-4c55-9a1d-3c2b1a0f9e8d")
      .Set("type", "FL")
      .Set("on_failure", 0)
      .Set("is_state_enabled", true)
      .Set("queue_delay", 1000)
      .Set("predicate", "([server_principal_name]<>'NT AUTHORITY\\SYSTEM')")
      .Set("max_file_size", 256)
      .Set("max_rollover_files", 10)
      .Set("max_files", 0)
      .Set("reserved_disk_space", 0)
      .Set("log_file_path", "D:\\Audit\\");
  b.Server("instance_audits")
      .Set("audit_id", 65537)
      .Set("name", "Schema changes")
      .Set("audit_guid", "3f2a9c1d-7e6b-4d8a-b5c4-0a1b2c3d4e5f")
      .Set("type", "AL")
      .Set("on_failure", 2)
      .Set("is_state_enabled", false)
      .Set("queue_delay", 0);
  b.Server("instance_audit_specifications")
      .Set("server_specification_id", 65536)
      .Set("name", "Logins")
      .Set("audit_guid", "8b4c7a0e-2f4e-4c55-9a1d-3c2b1a0f9e8d")
      .Set("is_state_enabled", true);
  for (const char* action_group : {"FAILED_LOGIN_GROUP", "SUCCESSFUL_LOGIN_GROUP", "LOGOUT_GROUP"})
    b.Server("instance_audit_specification_details")
        .Set("server_specification_id", 65536)
        .Set("audit_action_name", action_group)
        .Set("is_group", true);

  // Extended Events: the server's own system_health (left as it is) and a session of
  // long queries to a file, run at startup.
  auto session = [&](int id, const char* name, bool startup) {
    b.Server("instance_event_sessions")
        .Set("event_session_id", id)
        .Set("name", name)
        .Set("event_retention_mode_desc", "ALLOW_SINGLE_EVENT_LOSS")
        .Set("max_dispatch_latency", 30000)
        .Set("max_memory", 4096)
        .Set("max_event_size", 0)
        .Set("memory_partition_mode_desc", "NONE")
        .Set("track_causality", false)
        .Set("startup_state", startup);
  };
  session(65536, "system_health", true);
  session(65537, "Long queries", true);
  auto xe_event = [&](int session_id, int id, const char* package, const char* name, const char* predicate) {
    Row& r = b.Server("instance_event_session_events")
                 .Set("event_session_id", session_id)
                 .Set("event_id", id)
                 .Set("name", name)
                 .Set("package", package);
    if (predicate) r.Set("predicate", predicate);
  };
  xe_event(65536, 1, "sqlserver", "error_reported", "([severity]>=(20))");
  xe_event(65537, 1, "sqlserver", "rpc_completed", "([duration]>(1000000))");
  xe_event(65537, 2, "sqlserver", "sql_batch_completed", "([duration]>(1000000))");
  for (const char* action : {"client_app_name", "sql_text"})
    b.Server("instance_event_session_actions")
        .Set("event_session_id", 65537)
        .Set("event_id", 1)
        .Set("name", action)
        .Set("package", "sqlserver");
  b.Server("instance_event_session_targets")
      .Set("event_session_id", 65537)
      .Set("target_id", 3)
      .Set("name", "event_file")
      .Set("package", "package0");
  auto xe_field = [&](int object_id, const char* name, const char* value, const char* type) {
    b.Server("instance_event_session_fields")
        .Set("event_session_id", 65537)
        .Set("object_id", object_id)
        .Set("name", name)
        .Set("value", value)
        .Set("base_type", type);
  };
  xe_field(2, "collect_batch_text", "1", "int");
  xe_field(3, "filename", "D:\\XE\\Long queries.xel", "nvarchar");
  xe_field(3, "max_file_size", "100", "bigint");

  DatabaseRow(b, 1, "master", kSaSid, "SIMPLE");
  DatabaseRow(b, 2, "tempdb", kSaSid, "SIMPLE");
  DatabaseRow(b, 3, "model", kSaSid, "FULL");
  DatabaseRow(b, 4, "msdb", kSaSid, "SIMPLE");
  DatabaseRow(b, 5, "pubs", kSaSid, "FULL", 100);
  DatabaseRow(b, 6, "Sales", kDbaSid, "FULL");
}

// ---------------------------------------------------------------------------------------
// The system databases: their built-in principals and a few shipped objects.

void SystemDatabase(SnapshotBuilder& b, const std::string& name) {
  DbWriter w(b, name);
  w.SystemPrincipals(kSaSid);
  if (name == "msdb") {
    w.Table(2001, 1, "sysjobs", true);
    w.Column(2001, 1, "job_id", UniqueIdentifier(), false);
    w.Column(2001, 2, "name", NVarChar(128), false);
    w.Index(2001, 1, "clust", 1, true, false, false, {{1}});
    w.Object(2101, 1, "sp_add_job", "P", 0, true);
    w.Module(2101, "CREATE PROCEDURE sp_add_job @job_name sysname AS RETURN 0\r\n");
    w.User(5, "##MS_PolicyEventProcessingLogin##", "S", "dbo", SidFromSeed(256));
    w.Role(10, "SQLAgentUserRole", 1);
    w.Role(11, "SQLAgentOperatorRole", 1);
    w.Member(11, 5);
  }
  if (name == "master") {
    w.Object(2201, 4, "spt_values", "V", 0, true);
    w.Module(2201, "CREATE VIEW spt_values AS SELECT 1 AS number\r\n");
  }
}

// ---------------------------------------------------------------------------------------
// pubs: the classic publishing database, with most of the hard cases.

void Pubs(SnapshotBuilder& b) {
  DbWriter w(b, "pubs");
  w.SystemPrincipals(kSaSid);
  // Users: a SQL user, a Windows user, a user whose name differs from its login, a
  // login-less user; roles with an owner and members; an application role.
  w.User(5, "app_user", "S", "dbo", kAppUserSid);
  w.User(6, "CORP\\dba", "U", "dbo", kDbaSid);
  w.User(7, "report reader", "S", "reports", kReportSid);
  w.User(8, "audit_writer", "S", "dbo", std::nullopt);
  // A contained user with a password (the database is partially contained).
  w.User(12, "pubs_reader", "S", "dbo", SidFromSeed(264)).Set("authentication_type", 2);
  w.Member(16390, 12);
  w.Role(9, "SalesReaders", 1);
  w.Role(10, "Editors", 5);
  w.Role(11, "PubsApp", 1, true);
  w.Member(9, 5);
  w.Member(9, 7);
  w.Member(10, 6);
  w.Member(10, 9);  // a role in a role
  w.Member(16390, 7);
  w.Schema(5, "reports", 7);
  w.Schema(6, "sales ops", 10);

  // Alias types with a bound rule and default; a table type.
  Ty phone = Alias("dbo", "phone_number", 257, VarChar(24));
  Ty id_code = Alias("dbo", "id_code", 258, VarChar(11));
  auto alias_row = [&](const Ty& t, int rule, int def) {
    w.Add("types")
        .Set("user_type_id", t.user_type_id)
        .Set("schema_id", 1)
        .Set("name", t.name)
        .Set("system_type_id", t.system_type_id)
        .Set("base_type_name", t.base)
        .Set("max_length", t.max_length)
        .Set("precision", 0)
        .Set("scale", 0)
        .Set("collation_name", "SQL_Latin1_General_CP1_CI_AS")
        .Set("is_nullable", false)
        .Set("is_table_type", false)
        .Set("is_assembly_type", false)
        .Set("rule_object_id", rule)
        .Set("default_object_id", def)
        .Set("is_memory_optimized", false);
  };
  alias_row(phone, 1001, 1002);
  alias_row(id_code, 1003, 0);
  w.Add("types")
      .Set("user_type_id", 259)
      .Set("schema_id", 6)
      .Set("name", "OrderLineList")
      .Set("system_type_id", 243)
      .Set("base_type_name", "table type")
      .Set("max_length", -1)
      .Set("precision", 0)
      .Set("scale", 0)
      .Set("is_nullable", false)
      .Set("is_table_type", true)
      .Set("is_assembly_type", false)
      .Set("rule_object_id", 0)
      .Set("default_object_id", 0)
      .Set("type_table_object_id", 1900)
      .Set("is_memory_optimized", false);
  w.Column(1900, 1, "title_id", id_code, false);
  w.Column(1900, 2, "qty", SmallInt(), false);
  w.Index(1900, 1, "PK__OrderLin__1", 1, true, true, false, {{1}}, {}, 1901);

  // Rules and defaults (objects of their own), bound to the alias type and to columns.
  w.Object(1001, 1, "phone_rule", "R");
  w.Module(1001, "CREATE RULE phone_rule AS @phone LIKE '[0-9][0-9][0-9] [0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]'\r\n");
  w.Object(1002, 1, "default_phone", "D");
  w.Module(1002, "CREATE DEFAULT default_phone AS 'UNKNOWN'\r\n");
  w.Object(1003, 1, "id_rule", "R");
  w.Module(1003, "CREATE RULE id_rule AS @id LIKE '[0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]'\r\n");
  w.Object(1004, 1, "zip_rule", "R");
  w.Module(1004, "CREATE RULE zip_rule AS @zip LIKE '[0-9][0-9][0-9][0-9][0-9]'\r\n");
  w.Object(1005, 1, "default_zero", "D");
  w.Module(1005, "CREATE DEFAULT default_zero AS 0\r\n");

  // authors
  const int authors = 2001;
  w.Table(authors, 1, "authors");
  w.Column(authors, 1, "au_id", id_code, false);
  w.Column(authors, 2, "au_lname", VarChar(40), false);
  w.Column(authors, 3, "au_fname", VarChar(20), false);
  w.Column(authors, 4, "phone", phone, false).Set("default_object_id", 1002).Set("rule_object_id", 1001);
  w.Column(authors, 5, "address", VarChar(40), true);
  w.Column(authors, 6, "city", VarChar(20), true);
  w.Column(authors, 7, "state", Char(2), true);
  w.Column(authors, 8, "zip", Char(5), true).Set("rule_object_id", 1004);
  w.Column(authors, 9, "contract", Bit(), false);
  w.Index(authors, 1, "UPKCL_auidind", 1, true, true, false, {{1}}, {}, 3001);
  w.Index(authors, 2, "aunmind", 2, false, false, false, {{2}, {3}});
  w.Check(3002, authors, "CK__authors__au_id", 1, "([au_id] like '[0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]')");
  w.Check(3003, authors, "CK__authors__zip", 8, "([zip] like '[0-9][0-9][0-9][0-9][0-9]')");

  // publishers and titles reference each other (a foreign-key cycle).
  const int publishers = 2002, titles = 2003;
  w.Table(publishers, 1, "publishers");
  w.Column(publishers, 1, "pub_id", Char(4), false);
  w.Column(publishers, 2, "pub_name", VarChar(40), true);
  w.Column(publishers, 3, "city", VarChar(20), true);
  w.Column(publishers, 4, "state", Char(2), true);
  w.Column(publishers, 5, "country", VarChar(30), true);
  w.Column(publishers, 6, "flagship_title_id", id_code, true);
  w.Index(publishers, 1, "UPKCL_pubind", 1, true, true, false, {{1}}, {}, 3010);
  w.Check(3011, publishers, "CK__publisher__pub_id", 1,
          "([pub_id]='1756' OR [pub_id]='1622' OR [pub_id]='0877' OR [pub_id]='0736' OR [pub_id]='1389' OR "
          "[pub_id] like '99[0-9][0-9]')");
  w.DefaultConstraint(3012, publishers, "DF__publisher__country", 5, "('USA')");

  w.Table(titles, 1, "titles");
  w.Column(titles, 1, "title_id", id_code, false);
  w.Column(titles, 2, "title", VarChar(80), false);
  w.Column(titles, 3, "type", Char(12), false);
  w.Column(titles, 4, "pub_id", Char(4), true);
  w.Column(titles, 5, "price", Money(), true);
  w.Column(titles, 6, "advance", Money(), true).Set("default_object_id", 1005);
  w.Column(titles, 7, "royalty", Int(), true);
  w.Column(titles, 8, "ytd_sales", Int(), true);
  w.Column(titles, 9, "notes", VarChar(200), true);
  w.Column(titles, 10, "pubdate", DateTime(), false);
  w.Computed(titles, 11, "price_with_tax", Money(), "([price]*(1.1))", true);
  w.Index(titles, 1, "UPKCL_titleidind", 1, true, true, false, {{1}}, {}, 3020);
  w.Index(titles, 2, "titleind", 2, false, false, false, {{2}}, {3, 5});
  w.Index(titles, 3, "IX_titles_priced", 2, false, false, false, {{5, true}})
      .Set("has_filter", true)
      .Set("filter_definition", "([price] IS NOT NULL)");
  w.DefaultConstraint(3021, titles, "DF__titles__type", 3, "('UNDECIDED')");
  w.DefaultConstraint(3022, titles, "DF__titles__pubdate", 10, "(getdate())");
  w.ForeignKey(3023, titles, "FK__titles__pub_id", publishers, 1, {{4, 1}});
  w.ForeignKey(3013, publishers, "FK_publishers_flagship", titles, 1, {{6, 1}});
  w.Trigger(4001, titles, 1, "titles_audit", {"UPDATE", "DELETE"},
            "CREATE TRIGGER titles_audit ON titles AFTER UPDATE, DELETE AS\r\nBEGIN\r\n  SET NOCOUNT ON\r\nEND\r\n",
            /*disabled=*/true);

  // titleauthor: composite key, cascading deletes.
  const int titleauthor = 2004;
  w.Table(titleauthor, 1, "titleauthor");
  w.Column(titleauthor, 1, "au_id", id_code, false);
  w.Column(titleauthor, 2, "title_id", id_code, false);
  w.Column(titleauthor, 3, "au_ord", TinyInt(), true);
  w.Column(titleauthor, 4, "royaltyper", Int(), true);
  w.Index(titleauthor, 1, "UPKCL_taind", 1, true, true, false, {{1}, {2}}, {}, 3030);
  w.Index(titleauthor, 2, "titleidind", 2, false, false, false, {{2}});
  w.ForeignKey(3031, titleauthor, "FK__titleauth__au_id", authors, 1, {{1, 1}}, /*on_delete=*/1);
  w.ForeignKey(3032, titleauthor, "FK__titleauth__title", titles, 1, {{2, 1}}, 1, 1);

  // employee: identity key, self-reference, a trigger.
  const int employee = 2005;
  w.Table(employee, 1, "employee");
  w.Identity(employee, 1, "emp_id", Int(), "1", "1");
  w.Column(employee, 2, "fname", VarChar(20), false);
  w.Column(employee, 3, "lname", VarChar(30), false);
  w.Column(employee, 4, "pub_id", Char(4), false);
  w.Column(employee, 5, "manager_id", Int(), true);
  w.Column(employee, 6, "hire_date", DateTime(), false);
  w.Index(employee, 1, "PK_emp_id", 1, true, true, false, {{1}}, {}, 3040);
  w.Index(employee, 2, "UQ_employee_name", 2, true, false, true, {{3}, {2}}, {}, 3041);
  w.Index(employee, 3, "IX_employee_hired", 2, false, false, false, {{6, true}, {1}});
  w.ForeignKey(3042, employee, "FK_employee_manager", employee, 1, {{5, 1}});
  w.ForeignKey(3043, employee, "FK_employee_pub", publishers, 1, {{4, 1}}, 0, 1);
  w.DefaultConstraint(3044, employee, "DF__employee__hire_date", 6, "(getdate())");
  w.Trigger(4002, employee, 1, "employee_insupd", {"INSERT", "UPDATE"},
            "CREATE TRIGGER employee_insupd ON employee FOR INSERT, UPDATE AS\r\n"
            "IF EXISTS (SELECT * FROM inserted WHERE manager_id = emp_id)\r\n"
            "  RAISERROR ('An employee cannot manage himself.', 16, 1)\r\n");

  // [sales ops].[order details]: a schema and a table with a space, a heap with a check.
  const int details = 2006;
  w.Table(details, 6, "order details");
  w.Column(details, 1, "ord_num", VarChar(20), false);
  w.Column(details, 2, "title_id", id_code, true);  // SET NULL when the title goes
  w.Column(details, 3, "qty", SmallInt(), false);
  w.Column(details, 4, "note", NVarChar(-1), true);
  w.Heap(details);
  w.Check(3050, details, "CK_order_details_qty", 0, "([qty]>(0))");
  w.ForeignKey(3051, details, "FK_order_details_title", titles, 1, {{2, 1}}, 2);

  // pub_info: text and image columns.
  const int pub_info = 2007;
  w.Table(pub_info, 1, "pub_info");
  w.Column(pub_info, 1, "pub_id", Char(4), false);
  w.Column(pub_info, 2, "logo", Image(), true);
  w.Column(pub_info, 3, "pr_info", Text(), true);
  w.Index(pub_info, 1, "UPKCL_pubinfo", 1, true, true, false, {{1}}, {}, 3060);
  w.ForeignKey(3061, pub_info, "FK__pub_info__pub_id", publishers, 1, {{1, 1}});

  // Full-text: a catalog, and an index on titles through its primary key.
  w.Add("fulltext_catalogs")
      .Set("fulltext_catalog_id", 5)
      .Set("name", "PubsCatalog")
      .Set("is_default", true)
      .Set("is_accent_sensitivity_on", true)
      .Set("data_space_id", 1)
      .Set("principal_id", 1);
  w.Add("fulltext_indexes")
      .Set("object_id", titles)
      .Set("unique_index_id", 1)
      .Set("fulltext_catalog_id", 5)
      .Set("is_enabled", true)
      .Set("change_tracking_state", "A")
      .Set("stoplist_id", 0)
      .Set("data_space_id", 1);
  for (int column : {2, 9})
    w.Add("fulltext_index_columns")
        .Set("object_id", titles)
        .Set("column_id", column)
        .Set("language_id", 1033)
        .Set("statistical_semantics", false);

  // Views: a view, a view on that view, a schema-bound view in another schema.
  w.Object(5001, 1, "titleview", "V");
  w.Module(5001,
           "CREATE VIEW titleview\r\nAS\r\nSELECT title, au_ord, au_lname, price, ytd_sales, pub_id\r\n"
           "FROM authors, titles, titleauthor\r\n"
           "WHERE authors.au_id = titleauthor.au_id AND titles.title_id = titleauthor.title_id\r\n");
  w.Dependency(5001, authors, "dbo", "authors");
  w.Dependency(5001, titles, "dbo", "titles");
  w.Dependency(5001, titleauthor, "dbo", "titleauthor");
  w.Object(5002, 5, "author titles", "V");
  w.Module(5002, "CREATE VIEW reports.[author titles] AS SELECT au_lname, title FROM dbo.titleview\r\n");
  w.Dependency(5002, 5001, "dbo", "titleview");
  w.Object(5003, 6, "v_order_totals", "V");
  w.Module(5003,
           "CREATE VIEW [sales ops].v_order_totals WITH SCHEMABINDING AS\r\n"
           "SELECT d.title_id, SUM(d.qty) AS total_qty, COUNT_BIG(*) AS lines\r\n"
           "FROM [sales ops].[order details] AS d GROUP BY d.title_id\r\n",
           /*schema_bound=*/true);
  w.Dependency(5003, details, "sales ops", "order details", true);

  // Procedures: plain ones, a name with a quote, an encrypted one.
  w.Object(6001, 1, "byroyalty", "P");
  w.Module(6001,
           "CREATE PROCEDURE byroyalty @percentage int\r\nAS\r\n"
           "SELECT au_id FROM titleauthor WHERE titleauthor.royaltyper = @percentage\r\n");
  w.Dependency(6001, titleauthor, "dbo", "titleauthor");
  w.Object(6002, 1, "reptq1", "P");
  w.Module(6002,
           "CREATE PROCEDURE reptq1 AS\r\nSELECT pub_id, COUNT(*) AS titles, AVG(price) AS avg_price FROM titles\r\n"
           "WHERE price IS NOT NULL GROUP BY pub_id ORDER BY pub_id\r\n");
  w.Object(6003, 6, "get 'order'", "P");
  w.Module(6003,
           "CREATE PROCEDURE [sales ops].[get 'order'] @ord_num varchar(20)\r\nAS\r\n"
           "SELECT * FROM [sales ops].[order details] WHERE ord_num = @ord_num -- 'quoted'\r\n");
  w.Object(6004, 1, "royalty_calc", "P");
  w.Module(6004, std::nullopt, false, /*encrypted=*/true);

  // Permissions: object grants, a column grant, a DENY, database-level grants.
  for (int user : {5, 6, 7, 8, 12}) w.Permission(0, 0, 0, user, "CO", "CONNECT", "G");
  w.Permission(0, 0, 0, 10, "CRTB", "CREATE TABLE", "G");
  w.Permission(0, 0, 0, 10, "CRVW", "CREATE VIEW", "W");
  w.Permission(1, authors, 0, 9, "SL", "SELECT", "G");
  w.Permission(1, authors, 2, 8, "SL", "SELECT", "G");  // SELECT (au_lname)
  w.Permission(1, titles, 0, 9, "SL", "SELECT", "G");
  w.Permission(1, titles, 0, 7, "DL", "DELETE", "D");
  w.Permission(1, 6001, 0, 10, "EX", "EXECUTE", "G");
  w.Permission(1, 5001, 0, 11, "SL", "SELECT", "G");
  w.Permission(3, 6, 0, 9, "SL", "SELECT", "G");
  w.Add("extended_properties")
      .Set("class", 1)
      .Set("major_id", authors)
      .Set("minor_id", 0)
      .Set("name", "MS_Description")
      .Set("value", "The authors of the titles.");

  // An extended property of each class and place, each value its own; those the scripts
  // cannot write come out as notes where they belong.
  w.Add("parameters")
      .Set("object_id", 6001)
      .Set("parameter_id", 1)
      .Set("name", "@percentage")
      .Set("user_type_id", 56)
      .Set("is_output", false)
      .Set("is_readonly", false);
  // A procedure that takes the table type: the type's script drops it before the type.
  w.Object(6005, 6, "add_order_lines", "P");
  w.Module(6005,
           "CREATE PROCEDURE [sales ops].add_order_lines @lines [sales ops].OrderLineList READONLY\r\nAS\r\n"
           "SELECT title_id, qty FROM @lines\r\n");
  w.Add("parameters")
      .Set("object_id", 6005)
      .Set("parameter_id", 1)
      .Set("name", "@lines")
      .Set("user_type_id", 259)
      .Set("is_output", false)
      .Set("is_readonly", true);
  w.Add("parameters")
      .Set("object_id", 6003)
      .Set("parameter_id", 1)
      .Set("name", "@ord_num")
      .Set("user_type_id", 167)
      .Set("is_output", false)
      .Set("is_readonly", false);
  // The schema-bound view gets its columns and a unique clustered index: an indexed view.
  w.Column(5003, 1, "title_id", id_code, true);
  w.Column(5003, 2, "total_qty", Int(), true);
  w.Column(5003, 3, "lines", BigInt(), false);
  w.Index(5003, 1, "IX_v_order_totals", 1, true, false, false, {{1}});
  auto property = [&](int cls, int major, int minor, const char* name, const char* value) {
    w.Add("extended_properties")
        .Set("class", cls)
        .Set("major_id", major)
        .Set("minor_id", minor)
        .Set("name", name)
        .Set("value", value);
  };
  property(0, 0, 0, "MS_Description", "The publishing sample database.");
  property(1, authors, 2, "MS_Description", "The author's last name.");
  property(1, 3001, 0, "MS_Description", "The key of the authors.");
  property(7, authors, 2, "MS_Description", "Authors by name.");
  property(2, 6001, 1, "MS_Description", "The royalty share, in per cent.");
  property(2, 6003, 1, "MS_Description", "The order number.");
  property(2, 6004, 1, "MS_Description", "A parameter of the encrypted procedure.");
  property(1, 5003, 2, "MS_Description", "Copies ordered of the title.");
  property(7, 5003, 1, "MS_Description", "What makes the view an indexed view.");
  property(3, 5, 0, "MS_Description", "Reports for the editors.");
  property(4, 5, 0, "MS_Description", "The application's user.");
  property(4, 9, 0, "MS_Description", "Readers of the sales reports.");
  property(20, 1, 0, "MS_Description", "The primary filegroup.");
  property(22, 1, 0, "MS_Description", "The data file.");
  property(22, 2, 0, "MS_Description", "The log file.");
  property(6, 257, 0, "MS_Description", "A telephone number.");
  property(5, 65536, 0, "MS_Description", "An assembly this program does not script.");
}

// Reference tables of Sales (schema ref) whose rows --data scripts: a plain code list, a
// table that references itself, two that reference each other, and one column of every
// type with a computed and a rowversion column beside them.
constexpr int kRefStatus = 2110, kRefCategory = 2111, kRefCountry = 2112, kRefCity = 2113, kRefTypes = 2114;

void ReferenceTables(DbWriter& w) {
  w.Schema(7, "ref", 1);
  w.Table(kRefStatus, 7, "order_status");
  w.Column(kRefStatus, 1, "status", TinyInt(), false);
  w.Column(kRefStatus, 2, "name", NVarChar(40), false);
  w.Column(kRefStatus, 3, "is_final", Bit(), false);
  w.Index(kRefStatus, 1, "PK_order_status", 1, true, true, false, {{1}}, {}, 3190);

  w.Table(kRefCategory, 7, "category");
  w.Identity(kRefCategory, 1, "category_id", Int(), "1", "1");
  w.Column(kRefCategory, 2, "parent_id", Int(), true);
  w.Column(kRefCategory, 3, "name", NVarChar(60), false);
  w.Index(kRefCategory, 1, "PK_category", 1, true, true, false, {{1}}, {}, 3191);
  w.ForeignKey(3192, kRefCategory, "FK_category_parent", kRefCategory, 1, {{2, 1}});

  w.Table(kRefCountry, 7, "country");
  w.Column(kRefCountry, 1, "code", Char(2), false);
  w.Column(kRefCountry, 2, "name", NVarChar(60), false);
  w.Column(kRefCountry, 3, "capital_city_id", Int(), true);
  w.Index(kRefCountry, 1, "PK_country", 1, true, true, false, {{1}}, {}, 3193);
  w.Table(kRefCity, 7, "city");
  w.Column(kRefCity, 1, "city_id", Int(), false);
  w.Column(kRefCity, 2, "country_code", Char(2), false);
  w.Column(kRefCity, 3, "name", NVarChar(60), false);
  w.Index(kRefCity, 1, "PK_city", 1, true, true, false, {{1}}, {}, 3194);
  w.ForeignKey(3195, kRefCity, "FK_city_country", kRefCountry, 1, {{2, 1}});
  w.ForeignKey(3196, kRefCountry, "FK_country_capital", kRefCity, 1, {{3, 1}});

  w.Table(kRefTypes, 7, "type_samples");
  w.Identity(kRefTypes, 1, "id", Int(), "1", "1");
  const std::pair<const char*, Ty> columns[] = {
      {"c_tinyint", TinyInt()},
      {"c_smallint", SmallInt()},
      {"c_int", Int()},
      {"c_bigint", BigInt()},
      {"c_bit", Bit()},
      {"c_decimal", Decimal(12, 4)},
      {"c_numeric", Decimal(38, 10)},
      {"c_money", Money()},
      {"c_smallmoney", SmallMoney()},
      {"c_float", Float()},
      {"c_real", Real()},
      {"c_date", Date()},
      {"c_time", Time(7)},
      {"c_datetime2", DateTime2(7)},
      {"c_datetimeoffset", DateTimeOffset(7)},
      {"c_datetime", DateTime()},
      {"c_smalldatetime", SmallDateTime()},
      {"c_char", Char(5)},
      {"c_varchar", VarChar(50)},
      {"c_nchar", NChar(5)},
      {"c_nvarchar", NVarChar(-1)},
      {"c_text", Text()},
      {"c_ntext", NText()},
      {"c_xml", Xml()},
      {"c_binary", Binary(4)},
      {"c_varbinary", VarBinary(-1)},
      {"c_image", Image()},
      {"c_guid", UniqueIdentifier()},
      {"c_hierarchyid", HierarchyId()},
      {"c_geography", Geography()},
      {"c_geometry", Geometry()},
      {"c_variant", SqlVariant()},
  };
  int id = 2;
  for (const auto& [name, type] : columns) w.Column(kRefTypes, id++, name, type, true);
  w.Computed(kRefTypes, id++, "c_computed", BigInt(), "([c_int]+(1))", false);
  w.Column(kRefTypes, id++, "c_rowversion", RowVersion(), false);
  w.Index(kRefTypes, 1, "PK_type_samples", 1, true, true, false, {{1}}, {}, 3197);
}

// The rows of the reference tables, each cell its canonical text (serveradmin/model/table_data.h).
serveradmin::SnapshotTableRows TableRows(const std::string& schema, const std::string& table,
                                         const std::vector<std::string>& columns,
                                         const std::vector<std::vector<std::optional<std::string>>>& rows,
                                         const std::vector<std::string>& variant_columns = {}) {
  serveradmin::SnapshotTableRows t;
  t.database = "Sales";
  t.schema = schema;
  t.table = table;
  std::vector<catalog::ResultColumn> cols;
  for (const std::string& c : columns) {
    cols.push_back({c, catalog::ColumnType::kNvarcharMax});
    t.variant.push_back(std::find(variant_columns.begin(), variant_columns.end(), c) != variant_columns.end());
  }
  t.rows = catalog::ResultSet(cols);
  for (const auto& row : rows) {
    for (const auto& cell : row) {
      if (cell) {
        t.rows.AppendText(*cell);
      } else {
        t.rows.AppendNull();
      }
    }
  }
  return t;
}

std::string Variant(const std::string& type, const std::string& value) { return type + '\0' + value; }

std::vector<serveradmin::SnapshotTableRows> ReferenceRows() {
  using R = std::vector<std::optional<std::string>>;
  const std::nullopt_t null = std::nullopt;
  std::vector<serveradmin::SnapshotTableRows> out;
  out.push_back(TableRows("ref", "order_status", {"status", "name", "is_final"},
                          {R{"0", "Open", "0"}, R{"1", "Shipped", "0"}, R{"9", "Closed", "1"}}));
  // A child before its parent, in key order.
  out.push_back(TableRows("ref", "category", {"category_id", "parent_id", "name"},
                          {R{"1", "3", "Child of Middle"}, R{"2", null, "Top"}, R{"3", "2", "Middle"}}));
  out.push_back(TableRows("ref", "city", {"city_id", "country_code", "name"},
                          {R{"1", "DE", "Berlin"}, R{"2", "FR", "Paris"}, R{"3", "DE", "Hamburg"}}));
  out.push_back(TableRows("ref", "country", {"code", "name", "capital_city_id"},
                          {R{"DE", "Germany", "1"}, R{"FR", "France", "2"}, R{"LU", "Luxembourg", null}}));
  const std::vector<std::string> cols = {
      "id",          "c_tinyint",        "c_smallint",   "c_int",           "c_bigint", "c_bit",       "c_decimal",
      "c_numeric",   "c_money",          "c_smallmoney", "c_float",         "c_real",   "c_date",      "c_time",
      "c_datetime2", "c_datetimeoffset", "c_datetime",   "c_smalldatetime", "c_char",   "c_varchar",   "c_nchar",
      "c_nvarchar",  "c_text",           "c_ntext",      "c_xml",           "c_binary", "c_varbinary", "c_image",
      "c_guid",      "c_hierarchyid",    "c_geography",  "c_geometry",      "c_variant"};
  R first = {"1",
             "255",
             "-32768",
             "2147483647",
             "-9223372036854775808",
             "1",
             "12345678.9012",
             "-1234567890123456789012345678.0123456789",
             "922337203685477.5807",
             "-214748.3648",
             "3FB999999999999A",  // 0.1
             "3DCCCCCD",          // 0.1
             "2024-02-29",
             "23:59:59.9999999",
             "0001-01-01 00:00:00.0000000",
             "2024-02-29 13:45:00.1234567 +05:30",
             "2024-02-29T13:45:00.997",
             "2024-02-29T13:45:00",
             "ab   ",
             "O'Brien's",
             "\u03A9mega",
             "l\u00EDnea 1\r\nGO\r\nC:\\Backup\\\r\n:setvar x $(x) 'quoted' \U0001F600",
             "plain text",
             "ntext \u00FC",
             "<root a=\"1\"><b>x &amp; y</b></root>",
             "00FF10AB",
             "",
             "89504E470D0A1A0A",
             "6F9619FF-8B86-D011-B42D-00C04FC964FF",
             "/1/3/",
             "E6100000010C000000000000F03F0000000000000040",
             "00000000010C00000000000000000000000000000000",
             Variant("decimal(10,2)", "12.30")};
  R second = {"2",
              "0",
              "32767",
              "-2147483648",
              "9223372036854775807",
              "0",
              "-0.0001",
              "0.0000000001",
              "-922337203685477.5808",
              "214748.3647",
              "FFEFFFFFFFFFFFFF",  // the lowest float
              "7F7FFFFF",          // the highest real
              "0001-01-01",
              "00:00:00.0000000",
              "9999-12-31 23:59:59.9999999",
              "0001-01-01 00:00:00.0000000 -14:00",
              "1753-01-01T00:00:00",
              "2079-06-06T23:59:00",
              "",
              "",
              "",
              "",
              "",
              "",
              "<empty/>",
              "00000000",
              "0001",
              "",
              "00000000-0000-0000-0000-000000000000",
              "/",
              "",
              "",
              Variant("nvarchar(20)", "it's")};
  R third(cols.size(), null);
  third[0] = "3";
  R fourth(cols.size(), null);
  fourth[0] = "4";
  fourth[10] = "0000000000000001";  // the smallest float above zero
  fourth[11] = "00800000";          // the smallest normal real
  fourth[32] = Variant("float", "400921FB54442D18");
  R fifth(cols.size(), null);
  fifth[0] = "5";
  fifth[10] = "3FD5555555555555";  // 1/3
  fifth[11] = "4B800000";          // 16777216, the first real that skips an integer after it
  fifth[32] = Variant("datetime2(3)", "2024-01-02 03:04:05.678");
  R sixth(cols.size(), null);
  sixth[0] = "6";
  sixth[10] = "8000000000000000";  // minus zero
  sixth[32] = Variant("varbinary(8)", "DEADBEEF");
  R seventh(cols.size(), null);
  seventh[0] = "7";
  seventh[32] = Variant("int", "-42");
  // Stored as these texts are; the second row's empty geography is not a value a server
  // gives, so it is NULL there.
  second[30] = null;
  second[31] = null;
  out.push_back(
      TableRows("ref", "type_samples", cols, {first, second, third, fourth, fifth, sixth, seventh}, {"c_variant"}));
  return out;
}

// Sales: a second user database with its own schema, a Windows group user and a name
// with a ].
void Sales(SnapshotBuilder& b) {
  DbWriter w(b, "Sales");
  w.SystemPrincipals(kDbaSid);
  w.User(5, "CORP\\Sales Team", "G", "sales", kSalesTeamSid);
  w.User(6, "report'reader", "S", "sales", kReportSid);
  w.Role(7, "order_entry", 1);
  w.Member(7, 5);
  w.Schema(5, "sales", 1);
  // Its own settings and sources: database-scoped credentials, the external data sources
  // that connect with them, and the database-scoped configuration (MAXDOP and the identity
  // cache set apart from their defaults, secondaries with a MAXDOP and a cardinality model
  // of their own; the other rows at their defaults).
  w.Add("database_scoped_credentials")
      .Set("credential_id", 65536)
      .Set("name", "ArchiveReader")
      .Set("credential_identity", "archive_reader");
  w.Add("database_scoped_credentials")
      .Set("credential_id", 65537)
      .Set("name", "ImportBlob")
      .Set("credential_identity", "SHARED ACCESS SIGNATURE");
  w.Add("external_data_sources")
      .Set("data_source_id", 65536)
      .Set("name", "OrderArchive")
      .Set("location", "sqlserver://archive.corp.example:1433")
      .Set("type_desc", "NONE")
      .Set("credential_id", 65536)
      .Set("credential_name", "ArchiveReader")
      .Set("connection_options", "Database=OrderArchive")
      .Set("pushdown", "OFF");
  w.Add("external_data_sources")
      .Set("data_source_id", 65537)
      .Set("name", "ImportFiles")
      .Set("location", "https://sampleaccount.blob.core.windows.net/imports")
      .Set("type_desc", "BLOB_STORAGE")
      .Set("credential_id", 65537)
      .Set("credential_name", "ImportBlob")
      .Set("pushdown", "ON");
  auto configuration = [&](int id, const char* name, const char* value, const char* type,
                           std::optional<const char*> secondary, bool is_default) {
    Row& r = w.Add("database_scoped_configurations")
                 .Set("configuration_id", id)
                 .Set("name", name)
                 .Set("value", value)
                 .Set("value_type", type)
                 .Set("is_value_default", is_default);
    if (secondary) r.Set("value_for_secondary", *secondary);
  };
  configuration(1, "MAXDOP", "4", "int", "2", false);
  configuration(2, "LEGACY_CARDINALITY_ESTIMATION", "0", "int", "1", true);
  configuration(3, "PARAMETER_SNIFFING", "1", "int", std::nullopt, true);
  configuration(4, "QUERY_OPTIMIZER_HOTFIXES", "0", "int", std::nullopt, true);
  configuration(6, "IDENTITY_CACHE", "0", "int", std::nullopt, false);
  configuration(13, "ELEVATE_ONLINE", "WHEN_SUPPORTED", "nvarchar", std::nullopt, false);
  configuration(18, "OPTIMIZE_FOR_AD_HOC_WORKLOADS", "0", "int", std::nullopt, true);
  w.Add("data_spaces")
      .Set("data_space_id", 2)
      .Set("name", "DocumentStore")
      .Set("type", "FD")
      .Set("is_default", false)
      .Set("is_read_only", false);
  w.Add("data_spaces")
      .Set("data_space_id", 3)
      .Set("name", "Sales_InMemory")
      .Set("type", "FX")
      .Set("is_default", false)
      .Set("is_read_only", false);

  const int customers = 2101, orders = 2102, lines = 2103, regions = 2104;
  w.Table(customers, 5, "customers");
  w.Identity(customers, 1, "customer_id", Int(), "1000", "1");
  w.Column(customers, 2, "name", NVarChar(100), false);
  w.Column(customers, 3, "email", NVarChar(256), true);
  w.Column(customers, 4, "region_code", Char(3), true);
  w.Column(customers, 5, "row_guid", UniqueIdentifier(), false).Set("is_rowguidcol", true);
  w.Index(customers, 1, "PK_customers", 1, true, true, false, {{1}}, {}, 3101);
  w.Index(customers, 2, "IX_customers_email", 2, true, false, false, {{3}})
      .Set("has_filter", true)
      .Set("filter_definition", "([email] IS NOT NULL)");
  w.DefaultConstraint(3102, customers, "DF_customers_row_guid", 5, "(newsequentialid())");

  w.Table(regions, 5, "Region]Codes");
  w.Column(regions, 1, "region_code", Char(3), false);
  w.Column(regions, 2, "region_name", NVarChar(50), false);
  w.Index(regions, 1, "PK_Region]Codes", 1, true, true, false, {{1}}, {}, 3110);
  w.ForeignKey(3103, customers, "FK_customers_region", regions, 1, {{4, 1}});

  w.Table(orders, 5, "orders");
  w.Identity(orders, 1, "order_id", BigInt(), "1", "1");
  w.Column(orders, 2, "customer_id", Int(), false);
  w.Column(orders, 3, "ordered_at", DateTime(), false);
  w.Column(orders, 4, "status", TinyInt(), false);
  w.Index(orders, 1, "PK_orders", 1, true, true, false, {{1}}, {}, 3120);
  w.Index(orders, 2, "IX_orders_customer", 2, false, false, false, {{2}, {3, true}}, {4});
  w.ForeignKey(3121, orders, "FK_orders_customers", customers, 1, {{2, 1}});
  w.Check(3122, orders, "CK_orders_status", 4, "([status]>=(0) AND [status]<=(9))");
  w.DefaultConstraint(3123, orders, "DF_orders_ordered_at", 3, "(getdate())");

  w.Table(lines, 5, "order_lines");
  w.Column(lines, 1, "order_id", BigInt(), false);
  w.Column(lines, 2, "line_no", SmallInt(), false);
  w.Column(lines, 3, "product", NVarChar(100), false);
  w.Column(lines, 4, "quantity", Int(), false);
  w.Column(lines, 5, "unit_price", Decimal(10, 2), false);
  w.Computed(lines, 6, "line_total", Decimal(21, 2), "([quantity]*[unit_price])", false);
  w.Index(lines, 1, "PK_order_lines", 1, true, true, false, {{1}, {2}}, {}, 3130);
  w.ForeignKey(3131, lines, "FK_order_lines_orders", orders, 1, {{1, 1}}, 1);
  w.Check(3132, lines, "CK_order_lines_quantity", 4, "([quantity]>(0))", /*disabled=*/true);

  w.Object(5101, 5, "open_orders", "V");
  w.Module(5101,
           "CREATE VIEW sales.open_orders AS SELECT order_id, customer_id FROM sales.orders WHERE status < 9\r\n");
  w.Dependency(5101, orders, "sales", "orders");
  w.Object(6101, 5, "place_order", "P");
  w.Module(6101,
           "CREATE PROCEDURE sales.place_order @customer_id int\r\nAS\r\n"
           "INSERT sales.orders (customer_id, status) VALUES (@customer_id, 0)\r\nSELECT SCOPE_IDENTITY()\r\n");
  // Functions: a scalar one and an inline table-valued one that uses it.
  w.Object(6201, 5, "fn_line_total", "FN");
  w.Module(6201,
           "CREATE FUNCTION sales.fn_line_total (@quantity int, @unit_price decimal(10, 2))\r\n"
           "RETURNS decimal(21, 2)\r\nAS\r\nBEGIN\r\n  RETURN @quantity * @unit_price\r\nEND\r\n");
  w.Object(6202, 5, "fn_order_totals", "IF");
  w.Module(6202,
           "CREATE FUNCTION sales.fn_order_totals (@customer_id int)\r\nRETURNS TABLE\r\nAS\r\n"
           "RETURN SELECT o.order_id, SUM(sales.fn_line_total(l.quantity, l.unit_price)) AS total\r\n"
           "FROM sales.orders AS o JOIN sales.order_lines AS l ON l.order_id = o.order_id\r\n"
           "WHERE o.customer_id = @customer_id GROUP BY o.order_id\r\n");
  w.Dependency(6202, 6201, "sales", "fn_line_total");
  w.Dependency(6202, orders, "sales", "orders");
  w.Dependency(6202, lines, "sales", "order_lines");
  w.Permission(1, 6202, 0, 7, "SL", "SELECT", "G");

  // A system-versioned table: its period hidden, its history kept six months in a table of
  // its own (with the clustered index a history table is made with).
  const int prices = 2105, price_history = 2106;
  w.Table(price_history, 5, "price_list_history").Set("temporal_type", 1);
  w.Column(price_history, 1, "product", NVarChar(100), false);
  w.Column(price_history, 2, "unit_price", Decimal(10, 2), false);
  w.Column(price_history, 3, "valid_from", DateTime2(7), false);
  w.Column(price_history, 4, "valid_to", DateTime2(7), false);
  w.Index(price_history, 1, "ix_price_list_history", 1, false, false, false, {{4}, {3}});
  w.Table(prices, 5, "price_list")
      .Set("temporal_type", 2)
      .Set("history_table_id", price_history)
      .Set("history_retention_period", 6)
      .Set("history_retention_period_unit", 5);
  w.Column(prices, 1, "product", NVarChar(100), false);
  w.Column(prices, 2, "unit_price", Decimal(10, 2), false);
  w.Column(prices, 3, "valid_from", DateTime2(7), false).Set("generated_always_type", 1).Set("is_hidden", true);
  w.Column(prices, 4, "valid_to", DateTime2(7), false).Set("generated_always_type", 2).Set("is_hidden", true);
  w.Index(prices, 1, "PK_price_list", 1, true, true, false, {{1}}, {}, 3140);
  w.Add("periods").Set("object_id", prices).Set("start_column_id", 3).Set("end_column_id", 4);

  // Memory-optimized: a durable cart with a hash key and a range index, a SCHEMA_ONLY session
  // cache, a memory-optimized table type, and a natively compiled procedure over both.
  const int cart = 2107, sessions = 2108;
  w.Table(cart, 5, "cart").Set("is_memory_optimized", true).Set("durability", 0).Set("data_space_id", 3);
  w.Column(cart, 1, "cart_id", Int(), false);
  w.Column(cart, 2, "customer_id", Int(), false);
  w.Column(cart, 3, "product", NVarChar(100), false);
  w.Column(cart, 4, "quantity", Int(), false);
  w.Index(cart, 2, "PK_cart", 7, true, true, false, {{1}}, {}, 3150)
      .Set("type_desc", "NONCLUSTERED HASH")
      .Set("data_space_id", 3);
  w.Index(cart, 3, "IX_cart_customer", 2, false, false, false, {{2}}).Set("data_space_id", 3);
  w.Add("hash_indexes").Set("object_id", cart).Set("index_id", 2).Set("bucket_count", 1024);
  w.Table(sessions, 5, "session_cache").Set("is_memory_optimized", true).Set("durability", 1).Set("data_space_id", 3);
  w.Column(sessions, 1, "session_id", UniqueIdentifier(), false);
  w.Column(sessions, 2, "payload", NVarChar(4000), true);
  w.Index(sessions, 2, "PK_session_cache", 2, true, true, false, {{1}}, {}, 3160).Set("data_space_id", 3);
  w.Add("types")
      .Set("user_type_id", 260)
      .Set("schema_id", 5)
      .Set("name", "CartItems")
      .Set("system_type_id", 243)
      .Set("base_type_name", "table type")
      .Set("max_length", -1)
      .Set("precision", 0)
      .Set("scale", 0)
      .Set("is_nullable", false)
      .Set("is_table_type", true)
      .Set("is_assembly_type", false)
      .Set("rule_object_id", 0)
      .Set("default_object_id", 0)
      .Set("type_table_object_id", 1910)
      .Set("is_memory_optimized", true);
  w.Column(1910, 1, "product", NVarChar(100), false);
  w.Column(1910, 2, "quantity", Int(), false);
  w.Index(1910, 2, "IX_CartItems", 7, false, false, false, {{1}}).Set("type_desc", "NONCLUSTERED HASH");
  w.Add("hash_indexes").Set("object_id", 1910).Set("index_id", 2).Set("bucket_count", 16);
  w.Object(6102, 5, "add_to_cart", "P");
  w.Module(6102,
           "CREATE PROCEDURE sales.add_to_cart @cart_id int, @customer_id int, @items sales.CartItems READONLY\r\n"
           "WITH NATIVE_COMPILATION, SCHEMABINDING\r\nAS\r\nBEGIN ATOMIC WITH (TRANSACTION ISOLATION LEVEL = "
           "SNAPSHOT, LANGUAGE = N'us_english')\r\n"
           "  INSERT sales.cart (cart_id, customer_id, product, quantity)\r\n"
           "  SELECT @cart_id, @customer_id, product, quantity FROM @items;\r\nEND\r\n",
           /*schema_bound=*/true);
  w.Dependency(6102, cart, "sales", "cart", true);

  // Graph: customers who refer other customers, an edge constraint between them.
  const int person = 2109, refers = 2115;
  auto graph_column = [&](int object, int column_id, const std::string& name, int graph_type, const Ty& type) {
    w.Column(object, column_id, name, type, false).Set("graph_type", graph_type).Set("is_hidden", true);
  };
  w.Table(person, 5, "person").Set("is_node", true);
  graph_column(person, 1, "graph_id_5A1C2D3E", 1, BigInt());
  graph_column(person, 2, "$node_id_9F8E7D6C", 2, NVarChar(1000));
  w.Column(person, 3, "customer_id", Int(), false);
  w.Column(person, 4, "name", NVarChar(100), false);
  w.Heap(person);
  w.Index(person, 2, "GRAPH_UNIQUE_INDEX_9F8E7D6C", 2, true, false, false, {{1}});
  w.Table(refers, 5, "refers").Set("is_edge", true);
  graph_column(refers, 1, "graph_id_1B2C3D4E", 1, BigInt());
  graph_column(refers, 2, "$edge_id_2C3D4E5F", 2, NVarChar(1000));
  graph_column(refers, 3, "from_obj_id_3D4E5F60", 4, Int());
  graph_column(refers, 4, "from_id_4E5F6071", 3, BigInt());
  graph_column(refers, 5, "$from_id_5F607182", 5, NVarChar(1000));
  graph_column(refers, 6, "to_obj_id_60718293", 7, Int());
  graph_column(refers, 7, "to_id_718293A4", 6, BigInt());
  graph_column(refers, 8, "$to_id_8293A4B5", 8, NVarChar(1000));
  w.Column(refers, 9, "since", Date(), true);
  w.Heap(refers);
  // An index made on ($from_id, $to_id), which the server keeps on the hidden columns behind them.
  w.Index(refers, 2, "IX_refers_from_to", 2, false, false, false, {{3}, {4}, {6}, {7}});
  w.Add("edge_constraints")
      .Set("object_id", 3170)
      .Set("parent_object_id", refers)
      .Set("name", "EC_refers")
      .Set("delete_referential_action", 1)
      .Set("is_disabled", false)
      .Set("is_not_trusted", false);
  w.Add("edge_constraint_clauses")
      .Set("object_id", 3170)
      .Set("clause_number", 1)
      .Set("from_object_id", person)
      .Set("to_object_id", person);

  // An append-only ledger table and the view the server made for it.
  const int audit = 2116;
  w.Table(audit, 5, "audit_log").Set("ledger_type", 3);
  w.Identity(audit, 1, "entry_id", Int(), "1", "1");
  w.Column(audit, 2, "message", NVarChar(400), false);
  w.Column(audit, 3, "ledger_start_transaction_id", BigInt(), false)
      .Set("generated_always_type", 7)
      .Set("is_hidden", true);
  w.Column(audit, 4, "ledger_start_sequence_number", BigInt(), false)
      .Set("generated_always_type", 9)
      .Set("is_hidden", true);
  w.Heap(audit);
  w.Object(5102, 5, "audit_log_Ledger", "V").Set("is_ledger_view", true);
  w.Module(5102,
           "CREATE VIEW [sales].[audit_log_Ledger] AS SELECT [entry_id], [message], "
           "[ledger_start_transaction_id] AS [ledger_transaction_id], [ledger_start_sequence_number] AS "
           "[ledger_sequence_number], 1 AS [ledger_operation_type], N'INSERT' AS [ledger_operation_type_desc] "
           "FROM [sales].[audit_log]\r\n");

  // Dynamic data masks, and who may see through them.
  w.Add("masked_columns")
      .Set("object_id", customers)
      .Set("column_id", 2)
      .Set("masking_function", "partial(2,\"XX\",0)");
  w.Add("masked_columns").Set("object_id", customers).Set("column_id", 3).Set("masking_function", "email()");
  w.Permission(0, 0, 0, 6, "UMSK", "UNMASK", "G");

  // Row-level security: a schema-bound predicate function, and a policy that filters the
  // orders and blocks inserts for other customers.
  w.Object(6203, 5, "fn_order_access", "IF");
  w.Module(6203,
           "CREATE FUNCTION sales.fn_order_access (@customer_id int)\r\n"
           "RETURNS TABLE WITH SCHEMABINDING\r\nAS\r\n"
           "RETURN SELECT 1 AS access_ok WHERE IS_MEMBER(N'order_entry') = 1 OR @customer_id < 1000\r\n",
           /*schema_bound=*/true);
  w.Add("security_policies")
      .Set("object_id", 6301)
      .Set("schema_id", 5)
      .Set("name", "order_access")
      .Set("create_date", kCreated)
      .Set("modify_date", kCreated)
      .Set("is_enabled", true)
      .Set("is_not_for_replication", false)
      .Set("is_schemabinding_enabled", false);  // 0: SCHEMABINDING = ON
  w.Add("security_predicates")
      .Set("object_id", 6301)
      .Set("security_predicate_id", 1)
      .Set("target_object_id", orders)
      .Set("predicate_type", 0)
      .Set("predicate_definition", "[sales].[fn_order_access]([customer_id])");
  w.Add("security_predicates")
      .Set("object_id", 6301)
      .Set("security_predicate_id", 2)
      .Set("target_object_id", orders)
      .Set("predicate_type", 1)
      .Set("operation", 1)
      .Set("predicate_definition", "[sales].[fn_order_access]([customer_id])");
  w.Dependency(6301, 6203, "sales", "fn_order_access", true);
  w.Permission(0, 0, 0, 5, "CO", "CONNECT", "G");
  w.Permission(0, 0, 0, 6, "CO", "CONNECT", "G");
  w.Permission(1, 6101, 0, 7, "EX", "EXECUTE", "G");
  w.Permission(1, 5101, 0, 6, "SL", "SELECT", "G");
  ReferenceTables(w);

  // An XML schema collection with an extended property.
  w.Add("xml_schema_collections")
      .Set("xml_collection_id", 65536)
      .Set("schema_id", 5)
      .Set("name", "OrderNotes")
      .Set("xml_schema_namespace",
           "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><xsd:element name=\"note\" "
           "type=\"xsd:string\"/></xsd:schema>");
  w.Add("extended_properties")
      .Set("class", 10)
      .Set("major_id", 65536)
      .Set("minor_id", 0)
      .Set("name", "MS_Description")
      .Set("value", "Notes an order may carry.");

  // Documents with a primary and a secondary XML index and a spatial index.
  const int documents = 2191;
  w.Table(documents, 5, "documents").Set("lob_data_space_id", 1);
  w.Column(documents, 1, "document_id", Int(), false);
  w.Column(documents, 2, "body", Xml(), true);
  w.Column(documents, 3, "place", Geography(), true);
  w.Column(documents, 4, "header", Xml(), true);
  w.Index(documents, 1, "PK_documents", 1, true, true, false, {{1}}, {}, 3291);
  auto xml_index = [&](int index_id, const char* name, int column_id = 2) -> Row& {
    Row& r = w.Add("indexes")
                 .Set("object_id", documents)
                 .Set("index_id", index_id)
                 .Set("name", name)
                 .Set("type", 3)
                 .Set("type_desc", "XML")
                 .Set("is_unique", false)
                 .Set("is_primary_key", false)
                 .Set("is_unique_constraint", false)
                 .Set("data_space_id", 0)
                 .Set("fill_factor", 0)
                 .Set("is_padded", false)
                 .Set("ignore_dup_key", false)
                 .Set("allow_row_locks", true)
                 .Set("allow_page_locks", true)
                 .Set("is_disabled", false)
                 .Set("is_hypothetical", false)
                 .Set("has_filter", false)
                 .Set("no_recompute", false)
                 .Set("data_compression_desc", "NONE");
    w.Add("index_columns")
        .Set("object_id", documents)
        .Set("index_id", index_id)
        .Set("index_column_id", 1)
        .Set("column_id", column_id)
        .Set("key_ordinal", 1)
        .Set("partition_ordinal", 0)
        .Set("is_descending_key", false)
        .Set("is_included_column", false);
    return r;
  };
  xml_index(256000, "PXML_documents_body");
  xml_index(256001, "SXML_documents_body_path");
  w.Add("xml_indexes").Set("object_id", documents).Set("index_id", 256000).Set("xml_index_type", 0);
  w.Add("xml_indexes")
      .Set("object_id", documents)
      .Set("index_id", 256001)
      .Set("using_xml_index_id", 256000)
      .Set("secondary_type_desc", "PATH")
      .Set("xml_index_type", 1);
  // A selective XML index with a namespace and two paths, and a secondary one on a path.
  xml_index(256003, "SXI_documents_header", 4);
  xml_index(256004, "SXI_documents_header_title", 4);
  w.Add("xml_indexes").Set("object_id", documents).Set("index_id", 256003).Set("xml_index_type", 2);
  w.Add("xml_indexes")
      .Set("object_id", documents)
      .Set("index_id", 256004)
      .Set("using_xml_index_id", 256003)
      .Set("xml_index_type", 3)
      .Set("path_id", 1);
  w.Add("selective_xml_index_namespaces")
      .Set("object_id", documents)
      .Set("index_id", 256003)
      .Set("is_default_uri", false)
      .Set("uri", "urn:example:header")
      .Set("prefix", "h");
  w.Add("selective_xml_index_paths")
      .Set("object_id", documents)
      .Set("index_id", 256003)
      .Set("path_id", 1)
      .Set("path", "/h:header/h:title")
      .Set("name", "title")
      .Set("path_type", 0)
      .Set("xquery_type_description", "xs:string")
      .Set("is_xquery_type_inferred", false)
      .Set("xquery_max_length", 200)
      .Set("is_xquery_max_length_inferred", false)
      .Set("is_node", false)
      .Set("is_singleton", true)
      .Set("max_length", 0)
      .Set("precision", 0)
      .Set("scale", 0);
  w.Add("selective_xml_index_paths")
      .Set("object_id", documents)
      .Set("index_id", 256003)
      .Set("path_id", 2)
      .Set("path", "/h:header/h:amount")
      .Set("name", "amount")
      .Set("path_type", 1)
      .Set("is_xquery_type_inferred", true)
      .Set("is_xquery_max_length_inferred", true)
      .Set("is_node", false)
      .Set("is_singleton", false)
      .Set("sql_type_name", "decimal")
      .Set("max_length", 9)
      .Set("precision", 10)
      .Set("scale", 2);
  w.Index(documents, 256002, "SIX_documents_place", 4, false, false, false, {{3}}).Set("type_desc", "SPATIAL");
  w.Add("spatial_index_tessellations")
      .Set("object_id", documents)
      .Set("index_id", 256002)
      .Set("tessellation_scheme", "GEOGRAPHY_GRID")
      .Set("level_1_grid_desc", "MEDIUM")
      .Set("level_2_grid_desc", "MEDIUM")
      .Set("level_3_grid_desc", "MEDIUM")
      .Set("level_4_grid_desc", "MEDIUM")
      .Set("cells_per_object", 16);

  // A FileTable of scanned invoices in the FILESTREAM filegroup: the columns, keys, defaults
  // and check the server made with it, and an index and a check added by hand.
  const int scans = 2193;
  w.Table(scans, 5, "invoice_scans")
      .Set("is_filetable", true)
      .Set("lob_data_space_id", 1)
      .Set("filestream_data_space_id", 2)
      .Set("data_space_id", 1);
  w.Column(scans, 1, "stream_id", UniqueIdentifier(), false).Set("is_rowguidcol", true);
  w.Column(scans, 2, "file_stream", VarBinary(-1), true).Set("is_filestream", true);
  w.Column(scans, 3, "name", NVarChar(255), false).Set("collation_name", "Latin1_General_CI_AS");
  w.Column(scans, 4, "path_locator", HierarchyId(), false);
  w.Computed(scans, 5, "parent_path_locator", HierarchyId(),
             "(convert(hierarchyid,[path_locator].GetAncestor((1)),(0)))", true);
  w.Column(scans, 6, "creation_time", DateTimeOffset(7), false);
  w.Column(scans, 7, "is_directory", Bit(), false);
  w.Heap(scans);
  w.Index(scans, 2, "PK__invoice___5A5B77D5E1D8F3A1", 2, true, true, false, {{4}}, {}, 3301);
  w.Index(scans, 3, "UQ__invoice___9DD95BAF2E1D5C40", 2, true, false, true, {{1}}, {}, 3302);
  w.Index(scans, 4, "UQ__invoice___A236CBB3B0C1A27D", 2, true, false, true, {{5}, {3}}, {}, 3303);
  w.DefaultConstraint(3304, scans, "DF__invoice_s__strea__2A4B4B5E", 1, "(newsequentialid())");
  w.DefaultConstraint(3305, scans, "DF__invoice_s__creat__2B3F6F97", 6, "(sysdatetimeoffset())");
  w.DefaultConstraint(3306, scans, "DF__invoice_s__is_di__2C3393D0", 7, "((0))");
  w.Check(3307, scans, "CK__invoice_s__name__2D27B809", 3, "([name]<>'')");
  w.ForeignKey(3308, scans, "FK__invoice_s__paren__2E1BDC42", scans, 2, {{5, 4}});
  w.Index(scans, 5, "IX_invoice_scans_created", 2, false, false, false, {{6, true}});
  w.Check(3309, scans, "CK_invoice_scans_no_folders", 7, "([is_directory]=(0))");
  w.Add("filetables")
      .Set("object_id", scans)
      .Set("is_enabled", true)
      .Set("directory_name", "Invoice Scans")
      .Set("filename_collation_name", "Latin1_General_CI_AS");
  for (int id : {3301, 3302, 3303, 3304, 3305, 3306, 3307, 3308})
    w.Add("filetable_system_defined_objects").Set("object_id", id).Set("parent_object_id", scans);
  w.Permission(1, scans, 0, 7, "SL", "SELECT", "G");

  // Orders of past years, partitioned by year, the partitions compressed differently.
  w.Add("partition_functions")
      .Set("function_id", 65536)
      .Set("name", "pf_order_year")
      .Set("boundary_value_on_right", true)
      .Set("parameter_type_name", "int")
      .Set("parameter_max_length", 4)
      .Set("parameter_precision", 10)
      .Set("parameter_scale", 0);
  for (int boundary : {1, 2})
    w.Add("partition_range_values")
        .Set("function_id", 65536)
        .Set("boundary_id", boundary)
        .Set("base_type", "int")
        .Set("value", std::to_string(2022 + boundary));
  w.Add("data_spaces")
      .Set("data_space_id", 65601)
      .Set("name", "ps_order_year")
      .Set("type", "PS")
      .Set("is_default", false)
      .Set("is_read_only", false)
      .Set("function_id", 65536);
  for (int destination : {1, 2, 3})
    w.Add("destination_data_spaces")
        .Set("partition_scheme_id", 65601)
        .Set("destination_id", destination)
        .Set("data_space_id", 1);
  const int archive = 2192;
  w.Table(archive, 5, "archived_orders").Set("data_space_id", 65601);
  w.Column(archive, 1, "order_year", Int(), false);
  w.Column(archive, 2, "order_id", BigInt(), false);
  w.Index(archive, 1, "CIX_archived_orders", 1, false, false, false, {{1}, {2}})
      .Set("data_space_id", 65601)
      .Set("data_compression_desc", "PAGE");
  w.Add("index_columns")
      .Set("object_id", archive)
      .Set("index_id", 1)
      .Set("index_column_id", 3)
      .Set("column_id", 1)
      .Set("key_ordinal", 0)
      .Set("partition_ordinal", 1)
      .Set("is_descending_key", false)
      .Set("is_included_column", false);
  const std::pair<int, const char*> compression[] = {{1, "PAGE"}, {2, "PAGE"}, {3, "ROW"}};
  for (const auto& [number, desc] : compression)
    w.Add("index_partitions")
        .Set("object_id", archive)
        .Set("index_id", 1)
        .Set("partition_number", number)
        .Set("data_compression_desc", desc);
  auto property = [&](int cls, int major, int minor, const char* value) {
    w.Add("extended_properties")
        .Set("class", cls)
        .Set("major_id", major)
        .Set("minor_id", minor)
        .Set("name", "MS_Description")
        .Set("value", value);
  };
  property(21, 65536, 0, "Orders by year.");
  property(20, 65601, 0, "Where each year's orders go.");
  property(7, documents, 256000, "The documents' primary XML index.");
  property(7, documents, 256002, "Where documents were written.");
  property(3, 1, 0, "The dbo schema of the sales database.");

  // A database audit specification feeding the server's "Schema changes" audit: the role
  // membership changes, every EXECUTE in the sales schema and the order entry role's
  // reads of the customers.
  w.Add("database_audit_specifications")
      .Set("database_specification_id", 65536)
      .Set("name", "Sales access")
      .Set("audit_guid", "3f2a9c1d-7e6b-4d8a-b5c4-0a1b2c3d4e5f")
      .Set("audit_name", "Schema changes")
      .Set("is_state_enabled", true);
  auto audited = [&](const char* action, bool group, int cls, int major, int principal) {
    w.Add("database_audit_specification_details")
        .Set("database_specification_id", 65536)
        .Set("audit_action_name", action)
        .Set("is_group", group)
        .Set("class", cls)
        .Set("major_id", major)
        .Set("minor_id", 0)
        .Set("audited_principal_id", principal);
  };
  audited("DATABASE_ROLE_MEMBER_CHANGE_GROUP", true, 0, 0, 0);
  audited("EXECUTE", false, 3, 5, 0);
  audited("SELECT", false, 1, customers, 7);
}

// ---------------------------------------------------------------------------------------
// msdb: the Agent and the DTS packages.

Bytes CompoundFile(const std::string& payload) {
  // The header of a structured-storage file (512 bytes: signature, version 3, byte order,
  // sector shift), then a payload.
  static const uint8_t kHeader[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0,    0, 0,
                                    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0,
                                    0,    0,    0x3E, 0,    0x03, 0,    0xFE, 0xFF, 0x09, 0};
  Bytes b(512 + payload.size(), 0xFF);
  std::copy(std::begin(kHeader), std::end(kHeader), b.begin());
  std::copy(payload.begin(), payload.end(), b.begin() + 512);
  return b;
}

void Msdb(SnapshotBuilder& b) {
  auto category = [&](int id, int cls, const char* name) {
    b.Msdb("agent_categories")
        .Set("category_id", id)
        .Set("category_class", cls)
        .Set("category_type", 1)
        .Set("name", name);
  };
  category(0, 1, "[Uncategorized (Local)]");
  category(3, 1, "Database Maintenance");
  category(98, 2, "[Uncategorized]");
  category(99, 3, "[Uncategorized]");

  auto op = [&](int id, const char* name, const char* email, const char* pager, int days) {
    Row& r = b.Msdb("agent_operators")
                 .Set("id", id)
                 .Set("name", name)
                 .Set("enabled", true)
                 .Set("weekday_pager_start_time", 90000)
                 .Set("weekday_pager_end_time", 180000)
                 .Set("saturday_pager_start_time", 90000)
                 .Set("saturday_pager_end_time", 180000)
                 .Set("sunday_pager_start_time", 90000)
                 .Set("sunday_pager_end_time", 180000)
                 .Set("pager_days", days)
                 .Set("category_id", 99);
    if (email) r.Set("email_address", email);
    if (pager) r.Set("pager_address", pager);
  };
  op(1, "DBA Team", "dba@example.com", nullptr, 0);
  op(2, "On Call", nullptr, "oncall-pager@example.com", 62);

  const std::string backup_job = "5A6F0E1C-2B3D-4E5F-8A9B-0C1D2E3F4A5B";
  const std::string index_job = "7C8D9E0F-1A2B-4C3D-9E8F-7A6B5C4D3E2F";
  auto alert = [&](int id, const char* name, int message, int severity, const char* database, const char* job) {
    Row& r = b.Msdb("agent_alerts")
                 .Set("id", id)
                 .Set("name", name)
                 .Set("event_source", "MSSQLServer")
                 .Set("message_id", message)
                 .Set("severity", severity)
                 .Set("enabled", true)
                 .Set("delay_between_responses", 60)
                 .Set("include_event_description", 1)
                 .Set("job_id", job ? job : "00000000-0000-0000-0000-000000000000")
                 .Set("category_id", 98);
    if (database) r.Set("database_name", database);
  };
  alert(1, "Severity 017", 0, 17, nullptr, nullptr);
  alert(2, "Error 823 - I/O", 823, 0, nullptr, backup_job.c_str());
  alert(3, "Log full 'Sales'", 9002, 0, "Sales", nullptr);
  alert(4, "Order import failed", 50001, 0, nullptr, nullptr);
  auto notify = [&](int alert_id, int op_id, int method) {
    b.Msdb("agent_notifications")
        .Set("alert_id", alert_id)
        .Set("operator_id", op_id)
        .Set("notification_method", method);
  };
  notify(1, 1, 1);
  notify(2, 1, 1);
  notify(2, 2, 2);
  notify(3, 2, 3);

  b.Msdb("agent_proxies")
      .Set("proxy_id", 1)
      .Set("name", "ETL Proxy")
      .Set("credential_id", 65537)
      .Set("credential_name", "ETL Runner")
      .Set("enabled", true)
      .Set("description", "Runs the ETL job's command steps");
  b.Msdb("agent_proxy_subsystems").Set("proxy_id", 1).Set("subsystem", "CmdExec");
  b.Msdb("agent_proxy_subsystems").Set("proxy_id", 1).Set("subsystem", "PowerShell");
  b.Msdb("agent_proxy_logins").Set("proxy_id", 1).Set("flags", 0).Set("name", "app_user");
  b.Msdb("agent_proxy_logins").Set("proxy_id", 1).Set("flags", 2).Set("name", "SQLAgentOperatorRole");

  // Database Mail: an account that signs in (its password left out) and one that does not,
  // a profile using both in turn, public's default profile, and two parameters.
  b.Msdb("instance_mail_accounts")
      .Set("account_id", 1)
      .Set("name", "Ops SMTP")
      .Set("description", "The operations mail relay")
      .Set("email_address", "sql-alerts@example.com")
      .Set("display_name", "SQL Server Alerts")
      .Set("replyto_address", "dba@example.com")
      .Set("servertype", "SMTP")
      .Set("servername", "smtp.example.com")
      .Set("port", 587)
      .Set("username", "sql-alerts")
      .Set("use_default_credentials", false)
      .Set("enable_ssl", true);
  b.Msdb("instance_mail_accounts")
      .Set("account_id", 2)
      .Set("name", "Fallback relay")
      .Set("email_address", "sql-alerts@example.com")
      .Set("servertype", "SMTP")
      .Set("servername", "relay.corp.example")
      .Set("port", 25)
      .Set("use_default_credentials", false)
      .Set("enable_ssl", false);
  b.Msdb("instance_mail_profiles").Set("profile_id", 1).Set("name", "DBA Mail").Set("description", "Alerts and jobs");
  b.Msdb("instance_mail_profile_accounts")
      .Set("profile_id", 1)
      .Set("account_id", 1)
      .Set("account_name", "Ops SMTP")
      .Set("sequence_number", 1);
  b.Msdb("instance_mail_profile_accounts")
      .Set("profile_id", 1)
      .Set("account_id", 2)
      .Set("account_name", "Fallback relay")
      .Set("sequence_number", 2);
  b.Msdb("instance_mail_principal_profiles")
      .Set("profile_id", 1)
      .Set("principal_name", "public")
      .Set("is_default", true);
  b.Msdb("instance_mail_configuration").Set("paramname", "AccountRetryAttempts").Set("paramvalue", "3");
  b.Msdb("instance_mail_configuration").Set("paramname", "MaxFileSize").Set("paramvalue", "4000000");

  auto job = [&](const std::string& id, const char* name, const char* description, int category_id, int email_op) {
    b.Msdb("agent_jobs")
        .Set("job_id", id)
        .Set("name", name)
        .Set("enabled", true)
        .Set("description", description)
        .Set("start_step_id", 1)
        .Set("category_id", category_id)
        .Set("owner_login_name", "sa")
        .Set("delete_level", 0)
        .Set("notify_level_eventlog", 2)
        .Set("notify_level_email", email_op ? 2 : 0)
        .Set("notify_level_netsend", 0)
        .Set("notify_level_page", 0)
        .Set("notify_email_operator_id", email_op)
        .Set("notify_netsend_operator_id", 0)
        .Set("notify_page_operator_id", 0)
        .Set("date_created", kCreated)
        .Set("owner_sid", kSaSid);
    b.Msdb("agent_job_servers").Set("job_id", id).Set("server_id", 0);
  };
  auto step = [&](const std::string& job_id, int id, const char* name, const char* subsystem, const char* command,
                  int on_success, int success_step, int on_fail, int fail_step, const char* database) -> Row& {
    Row& r = b.Msdb("agent_job_steps")
                 .Set("job_id", job_id)
                 .Set("step_id", id)
                 .Set("step_name", name)
                 .Set("subsystem", subsystem)
                 .Set("flags", 0)
                 .Set("cmdexec_success_code", 0)
                 .Set("on_success_action", on_success)
                 .Set("on_success_step_id", success_step)
                 .Set("on_fail_action", on_fail)
                 .Set("on_fail_step_id", fail_step)
                 .Set("retry_attempts", 1)
                 .Set("retry_interval", 5)
                 .Set("os_run_priority", 0)
                 .Set("command", command);
    if (database) r.Set("database_name", database);
    return r;
  };
  job(backup_job, "Nightly backup", "Full backups of the user databases.", 3, 1);
  step(backup_job, 1, "Back up pubs", "TSQL", "BACKUP DATABASE [pubs] TO [Nightly Full] WITH INIT", 3, 0, 4, 3,
       "master");
  step(backup_job, 2, "Back up Sales", "TSQL", "BACKUP DATABASE [Sales] TO [Nightly Full]", 1, 0, 4, 3, "master");
  step(backup_job, 3, "Report failure", "CmdExec", "net send dba \"Nightly backup failed\"", 2, 0, 2, 0, nullptr)
      .Set("proxy_id", 1);
  job(index_job, "Index maintenance 'weekly'", "Rebuilds fragmented indexes.", 3, 0);
  step(index_job, 1, "Rebuild", "TSQL",
       "ALTER INDEX ALL ON dbo.titles REBUILD\r\nGO\r\nALTER INDEX ALL ON dbo.authors REBUILD\r\nGO", 1, 0, 2, 0,
       "pubs");

  auto schedule = [&](int id, const char* uid, const char* name, int freq_type, int interval, int recurrence,
                      int start_time) {
    b.Msdb("agent_schedules")
        .Set("schedule_id", id)
        .Set("schedule_uid", uid)
        .Set("name", name)
        .Set("enabled", true)
        .Set("freq_type", freq_type)
        .Set("freq_interval", interval)
        .Set("freq_subday_type", 1)
        .Set("freq_subday_interval", 0)
        .Set("freq_relative_interval", 0)
        .Set("freq_recurrence_factor", recurrence)
        .Set("active_start_date", 20240301)
        .Set("active_end_date", 99991231)
        .Set("active_start_time", start_time)
        .Set("active_end_time", 235959)
        .Set("owner_sid", kSaSid);
  };
  schedule(1, "1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0", "Every night", 4, 1, 0, 10000);
  schedule(2, "2C3D4E5F-6071-4283-94A5-B6C7D8E9F0A1", "Sundays", 8, 1, 1, 30000);
  b.Msdb("agent_job_schedules").Set("job_id", backup_job).Set("schedule_id", 1);
  b.Msdb("agent_job_schedules").Set("job_id", index_job).Set("schedule_id", 2);
  b.Msdb("agent_job_schedules").Set("job_id", index_job).Set("schedule_id", 1);

  // DTS packages: "Nightly Export" in two versions, "Legacy Import" whose bytes are not a
  // compound file.
  b.Msdb("dts_probe").Set("has_table", 1);
  struct Version {
    const char* name;
    const char* id;
    const char* version;
    const char* created;
    Bytes bytes;
  };
  const Version versions[] = {
      {"Nightly Export", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "{11111111-2222-3333-4444-555555555555}",
       "2023-11-02T08:00:00.000", CompoundFile("Nightly Export, version 1")},
      {"Nightly Export", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "{66666666-7777-8888-9999-AAAAAAAAAAAA}",
       "2024-02-15T17:30:00.000", CompoundFile("Nightly Export, version 2")},
      {"Legacy Import", "{ABCDEF01-2345-6789-ABCD-EF0123456789}", "{BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF}",
       "2022-06-30T12:00:00.000", BytesOf("PK\x03\x04 this package was stored in another format")},
  };
  for (const Version& v : versions) {
    b.Msdb("dts_packages")
        .Set("name", v.name)
        .Set("id", v.id)
        .Set("versionid", v.version)
        .Set("description", std::string("Package ") + v.name)
        .Set("categoryid", "{B8C30000-A282-11D1-B7D9-00C04FB6EFD5}")
        .Set("createdate", v.created)
        .Set("owner", "sa")
        .Set("packagetype", 0)
        .Set("owner_sid", kSaSid);
    b.Msdb("dts_package_data").Set("id", v.id).Set("versionid", v.version).Set("packagedata", v.bytes);
  }
}

}  // namespace

serveradmin::Snapshot BuildSampleServer() {
  SnapshotBuilder b(16);
  ServerScope(b);
  for (const char* name : {"master", "tempdb", "model", "msdb"}) SystemDatabase(b, name);
  Pubs(b);
  Sales(b);
  Msdb(b);
  serveradmin::Snapshot s = b.Finish();
  s.server_name = "VANTOREL-DEMO";
  s.table_rows = ReferenceRows();
  s.connection.sysadmin = true;
  s.connection.trusted_login = "CORP\\dba";
  s.connection.logins = std::vector<serveradmin::SnapshotLogin>{
      {"sa", Sha256Hex(kSampleSaPassword), true},
      {"app_user", Sha256Hex(kSampleAppPassword), false},
  };
  s.server_groups = {
      {"SQL Server Group", {{"VANTOREL-DEMO", "", true}, {"SALES", "app_user", false}}},
      {"Test servers", {{"TEST01\\SQL2019", "", true}}},
  };
  return s;
}

}  // namespace vantorel::samples
