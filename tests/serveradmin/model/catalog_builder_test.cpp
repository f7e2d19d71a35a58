#include "serveradmin/model/catalog_builder.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "serveradmin/model/catalog_queries.h"

namespace vantorel::catalog {
namespace {

const std::string kSaSid("\x01", 1);
const std::string kAnnSid("\x11\x22\x33", 3);
const std::string kOrphanSid("\x99\x98", 2);

// A small server: one SQL login (ann), sa, a server role; master and one user database
// "Sales ]1" owned by ann; msdb left out unless asked for.
struct ServerRows {
  TaggedResults server = EmptyResults(16, QueryScope::kServer);
  TaggedResults msdb;

  ServerRows() {
    server.at("server_version").AppendRow({{"major_version", 16}});
    server.at("server_info")
        .AppendRow({{"server_name", "SRV"},
                    {"machine_name", "SRV"},
                    {"instance_name", ""},
                    {"product_version", "16.0.4135.4"},
                    {"product_level", "RTM"},
                    {"edition", "Developer"},
                    {"collation", "Latin1_General_CI_AS"},
                    {"is_integrated_security_only", false},
                    {"default_language", "us_english"}});
    auto& p = server.at("server_principals");
    p.AppendRow({{"principal_id", 1},
                 {"name", "sa"},
                 {"type", "S"},
                 {"type_desc", "SQL_LOGIN"},
                 {"sid", kSaSid},
                 {"create_date", "2020-01-01T00:00:00.000"},
                 {"password_hash", std::string("\x02\x00\xAA", 3)}});
    p.AppendRow({{"principal_id", 3},
                 {"name", "sysadmin"},
                 {"type", "R"},
                 {"type_desc", "SERVER_ROLE"},
                 {"is_fixed_role", true},
                 {"sid", std::string("\x03", 1)},
                 {"create_date", "2020-01-01T00:00:00.000"}});
    p.AppendRow({{"principal_id", 260},
                 {"name", "ann"},
                 {"type", "S"},
                 {"type_desc", "SQL_LOGIN"},
                 {"sid", kAnnSid},
                 {"is_policy_checked", true},
                 {"default_database_name", "Sales ]1"},
                 {"create_date", "2021-02-03T04:05:06.007"},
                 {"credential_name", "backup cred"}});
    server.at("server_role_members").AppendRow({{"role_principal_id", 3}, {"member_principal_id", 260}});
    server.at("server_permissions")
        .AppendRow({{"class", 100},
                    {"class_desc", "SERVER"},
                    {"major_id", 0},
                    {"minor_id", 0},
                    {"grantee_principal_id", 260},
                    {"grantor_principal_id", 1},
                    {"type", "VW"},
                    {"permission_name", "VIEW SERVER STATE"},
                    {"state", "D"}});
    auto& d = server.at("databases");
    for (auto [id, name, owner] : {std::tuple{1, "master", kSaSid}, std::tuple{7, "Sales ]1", kAnnSid}})
      d.AppendRow({{"database_id", id},
                   {"name", name},
                   {"owner_sid", owner},
                   {"compatibility_level", 160},
                   {"create_date", "2022-01-01T00:00:00.000"},
                   {"state_desc", "ONLINE"},
                   {"user_access_desc", "MULTI_USER"},
                   {"recovery_model_desc", "FULL"},
                   {"page_verify_option_desc", "CHECKSUM"},
                   {"has_dbaccess", true},
                   {"is_ansi_nulls_on", id == 7},
                   {"containment", 0},
                   {"is_encrypted", id == 7},
                   {"is_query_store_on", true}});
    server.at("change_tracking_databases")
        .AppendRow({{"database_id", 7},
                    {"is_auto_cleanup_on", false},
                    {"retention_period", 5},
                    {"retention_period_units_desc", "HOURS"}});
    auto& f = server.at("database_files");
    f.AppendRow({{"database_id", 7},
                 {"file_id", 2},
                 {"type", 1},
                 {"type_desc", "LOG"},
                 {"data_space_id", 0},
                 {"name", "log"},
                 {"physical_name", "C:\\l.ldf"},
                 {"state_desc", "ONLINE"},
                 {"size", 128},
                 {"max_size", 268435456},
                 {"growth", 10},
                 {"is_percent_growth", true}});
    f.AppendRow({{"database_id", 7},
                 {"file_id", 1},
                 {"type", 0},
                 {"type_desc", "ROWS"},
                 {"data_space_id", 1},
                 {"name", "data"},
                 {"physical_name", "C:\\d.mdf"},
                 {"state_desc", "ONLINE"},
                 {"size", 1024},
                 {"max_size", -1},
                 {"growth", 128}});
    f.AppendRow({{"database_id", 99},
                 {"file_id", 1},
                 {"name", "gone"},
                 {"physical_name", "x"},
                 {"type_desc", "ROWS"},
                 {"state_desc", "ONLINE"}});
    server.at("backup_devices")
        .AppendRow({{"name", "Tape 1"}, {"type", 5}, {"type_desc", "TAPE"}, {"physical_name", "\\\\.\\Tape0"}});
  }

  void AddMsdb(bool with_dts_table) {
    msdb = EmptyResults(16, QueryScope::kMsdb);
    msdb.at("dts_probe").AppendRow({{"has_table", with_dts_table ? 1 : 0}});
    if (!with_dts_table) msdb.erase("dts_packages");
    msdb.at("agent_jobs")
        .AppendRow({{"job_id", "0A0B0C0D-0000-0000-0000-000000000001"},
                    {"name", "Nightly"},
                    {"enabled", true},
                    {"start_step_id", 1},
                    {"owner_sid", kAnnSid},
                    {"date_created", "2022-05-05T00:00:00.000"}});
    msdb.at("agent_jobs")
        .AppendRow({{"job_id", "0A0B0C0D-0000-0000-0000-000000000002"},
                    {"name", "Named"},
                    {"owner_login_name", "DOMAIN\\svc"},
                    {"owner_sid", kOrphanSid},
                    {"date_created", "2022-05-05T00:00:00.000"}});
    auto& steps = msdb.at("agent_job_steps");
    for (int id : {2, 1})
      steps.AppendRow({{"job_id", "0A0B0C0D-0000-0000-0000-000000000001"},
                       {"step_id", id},
                       {"step_name", id == 1 ? "first" : "second"},
                       {"subsystem", "TSQL"},
                       {"command", id == 1 ? CellValue("SELECT 1\nGO\n") : CellValue(nullptr)},
                       {"on_success_action", 3}});
    steps.AppendRow({{"job_id", "FFFFFFFF-0000-0000-0000-000000000000"},
                     {"step_id", 1},
                     {"step_name", "of a job deleted meanwhile"},
                     {"subsystem", "TSQL"}});
    msdb.at("agent_job_schedules").AppendRow({{"job_id", "0A0B0C0D-0000-0000-0000-000000000001"}, {"schedule_id", 4}});
    if (with_dts_table) {
      auto& pk = msdb.at("dts_packages");
      for (auto [ver, date] : {std::pair{"V1", "2001-01-01T00:00:00.000"}, std::pair{"V2", "2002-01-01T00:00:00.000"}})
        pk.AppendRow({{"name", "Load"},
                      {"id", "P1"},
                      {"versionid", ver},
                      {"createdate", date},
                      {"owner", "sa"},
                      {"packagetype", 0}});
    }
  }

  Server Build() const { return BuildServerModel(server, msdb); }
};

int32_t ErrorOf(const std::function<void()>& f, std::string* detail = nullptr) {
  try {
    f();
  } catch (const VError& e) {
    if (detail) *detail = e.Detail();
    return e.Number();
  }
  return 0;
}

TEST(BuildServerModel, ReadsInfoDatabasesFilesLoginsAndDerivesOwners) {
  ServerRows rows;
  Server s = rows.Build();
  EXPECT_EQ(s.info.major_version, 16);
  EXPECT_EQ(s.info.product_version, "16.0.4135.4");
  ASSERT_EQ(s.databases.size(), 2u);
  const Database& sales = s.databases.at(7);
  EXPECT_EQ(sales.name, "Sales ]1");
  EXPECT_FALSE(sales.is_system);
  EXPECT_TRUE(s.databases.at(1).is_system);
  EXPECT_EQ(sales.owner_name, "ann");
  EXPECT_EQ(s.databases.at(1).owner_name, "sa");
  EXPECT_TRUE(sales.is_ansi_nulls_on);
  EXPECT_FALSE(s.databases.at(1).is_ansi_nulls_on);
  EXPECT_EQ(sales.containment, 0);
  EXPECT_FALSE(sales.target_recovery_time_in_seconds.has_value());
  EXPECT_FALSE(sales.contents.has_value());
  EXPECT_TRUE(sales.is_encrypted);
  EXPECT_EQ(sales.is_query_store_on, true);
  ASSERT_TRUE(sales.change_tracking.has_value());
  EXPECT_EQ(sales.change_tracking->retention_period, 5);
  EXPECT_EQ(sales.change_tracking->retention_period_units_desc, "HOURS");
  EXPECT_FALSE(sales.change_tracking->is_auto_cleanup_on);
  EXPECT_FALSE(s.databases.at(1).change_tracking.has_value());
  ASSERT_EQ(sales.files.size(), 2u);  // sorted by file_id; the file of an unknown id dropped
  EXPECT_EQ(sales.files[0].name, "data");
  EXPECT_EQ(sales.files[0].max_size, -1);
  EXPECT_EQ(sales.files[1].max_size, 268435456);
  EXPECT_TRUE(sales.files[1].is_percent_growth);

  const ServerPrincipal& ann = s.principals.at(260);
  EXPECT_EQ(ann.sid, Bytes({0x11, 0x22, 0x33}));
  EXPECT_FALSE(ann.password_hash.has_value());  // NULL hash stays NULL, never empty
  EXPECT_TRUE(ann.is_policy_checked);
  EXPECT_EQ(ann.credential_name, "backup cred");
  EXPECT_FALSE(s.principals.at(1).credential_name.has_value());
  EXPECT_EQ(s.principals.at(1).password_hash, Bytes({0x02, 0x00, 0xAA}));
  EXPECT_TRUE(s.principals.at(3).is_fixed_role);
  ASSERT_EQ(s.role_members.size(), 1u);
  ASSERT_EQ(s.permissions.size(), 1u);
  EXPECT_EQ(s.permissions[0].state, "D");
  EXPECT_EQ(s.permissions[0].class_, 100);
  ASSERT_EQ(s.backup_devices.size(), 1u);
  EXPECT_EQ(s.backup_devices[0].type, 5);
  // msdb not read: no Agent, no packages.
  EXPECT_TRUE(s.agent.jobs.empty());
  EXPECT_FALSE(s.has_dts_packages_table);
}

TEST(BuildServerModel, AgentJobsGetStepsInOrderAndOwnerNames) {
  ServerRows rows;
  rows.AddMsdb(true);
  Server s = rows.Build();
  ASSERT_EQ(s.agent.jobs.size(), 2u);
  const AgentJob& nightly = s.agent.jobs.at("0A0B0C0D-0000-0000-0000-000000000001");
  ASSERT_EQ(nightly.steps.size(), 2u);
  EXPECT_EQ(nightly.steps[0].step_name, "first");
  EXPECT_EQ(nightly.steps[0].command, "SELECT 1\nGO\n");
  EXPECT_FALSE(nightly.steps[1].command.has_value());
  EXPECT_EQ(nightly.schedule_ids, std::vector<int32_t>{4});
  // SUSER_SNAME gave NULL: the login found by SID names the owner.
  EXPECT_EQ(nightly.owner_login_name, "ann");
  // SUSER_SNAME's answer is kept even when no login row has that SID.
  EXPECT_EQ(s.agent.jobs.at("0A0B0C0D-0000-0000-0000-000000000002").owner_login_name, "DOMAIN\\svc");
  EXPECT_TRUE(s.has_dts_packages_table);
  ASSERT_EQ(s.dts_packages.size(), 2u);
  EXPECT_EQ(s.dts_packages[1].versionid, "V2");
  EXPECT_FALSE(s.dts_packages[0].packagedata.has_value());
}

// What the login may not select from in msdb: the part of the Agent that reads the table is
// not read at all (what its other tables gave is dropped) and says why; a job with a step
// under a proxy is left out when the proxies were not read; rows from before the rights
// were asked read as every table allowed.
TEST(BuildServerModel, APartOfTheAgentTheLoginMayNotReadIsDroppedWithWhy) {
  struct Case {
    std::vector<std::string> refused;  // msdb_read_rights gives may_select 0 (NULL for "sysalerts")
    bool rights_asked;
    size_t jobs, schedules, operators, alerts;
    Agent::Unread unread;
  };
  const std::string nightly_left_out =
      "The SQL Agent job [Nightly] is not scripted: its step [second] runs under a proxy, and the proxies were not "
      "read (the login may not select from msdb.dbo.sysproxies and msdb.dbo.sysproxylogin).";
  const Case cases[] = {
      {{}, false, 2, 1, 1, 1, {}},
      {{}, true, 2, 1, 1, 1, {}},
      {{"sysschedules"},
       true,
       0,
       0,
       1,
       1,
       {{}, {}, {"The SQL Agent jobs were not read: the login may not select from msdb.dbo.sysschedules."}, {}}},
      {{"syscategories"},
       true,
       0,
       0,
       0,
       0,
       {{"The operators were not read: the login may not select from msdb.dbo.syscategories."},
        {"The alerts were not read: the login may not select from msdb.dbo.syscategories."},
        {"The SQL Agent jobs were not read: the login may not select from msdb.dbo.syscategories."},
        {}}},
      {{"sysalerts"},
       true,
       2,
       1,
       1,
       0,
       {{},
        {"The alerts were not read: the login may not select from "
         "msdb.dbo.sysalerts."},
        {},
        {}}},
      {{"sysproxies", "sysproxylogin"},
       true,
       1,
       1,
       1,
       1,
       {{},
        {},
        {nightly_left_out},
        {"The SQL Agent proxies were not read: the login may not select from msdb.dbo.sysproxies and "
         "msdb.dbo.sysproxylogin."}}},
  };
  for (const Case& c : cases) {
    ServerRows rows;
    rows.AddMsdb(true);
    rows.msdb.at("agent_job_steps") = ResultSet(FindCatalogQuery(16, "agent_job_steps")->columns);
    for (int id : {1, 2}) {
      rows.msdb.at("agent_job_steps")
          .AppendRow({{"job_id", "0A0B0C0D-0000-0000-0000-000000000001"},
                      {"step_id", id},
                      {"step_name", id == 1 ? "first" : "second"},
                      {"subsystem", id == 1 ? "TSQL" : "CmdExec"},
                      {"proxy_id", id == 1 ? CellValue(nullptr) : CellValue(5)}});
    }
    rows.msdb.at("agent_schedules").AppendRow({{"schedule_id", 4}, {"name", "nightly"}});
    rows.msdb.at("agent_operators").AppendRow({{"id", 1}, {"name", "DBA"}});
    rows.msdb.at("agent_alerts").AppendRow({{"id", 1}, {"name", "Severity 17"}});
    rows.msdb.at("agent_proxies").AppendRow({{"proxy_id", 5}, {"name", "Runner"}});
    if (c.rights_asked) {
      ResultSet& rights = rows.msdb.at("msdb_read_rights");
      for (const std::string table :
           {"syscategories", "sysoperators", "sysalerts", "sysschedules", "sysproxies", "sysproxylogin", "sysjobs"}) {
        const bool refused = std::find(c.refused.begin(), c.refused.end(), table) != c.refused.end();
        rights.AppendRow({{"table_name", table},
                          {"may_select", !refused               ? CellValue(1)
                                         : table == "sysalerts" ? CellValue(nullptr)
                                                                : 0}});
      }
    } else {
      rows.msdb.erase("msdb_read_rights");
    }
    const Server s = rows.Build();
    const std::string what = c.refused.empty() ? "none refused" : c.refused.front();
    EXPECT_EQ(s.agent.jobs.size(), c.jobs) << what;
    EXPECT_EQ(s.agent.schedules.size(), c.schedules) << what;
    EXPECT_EQ(s.agent.operators.size(), c.operators) << what;
    EXPECT_EQ(s.agent.alerts.size(), c.alerts) << what;
    EXPECT_EQ(s.agent.unread.operators, c.unread.operators) << what;
    EXPECT_EQ(s.agent.unread.alerts, c.unread.alerts) << what;
    EXPECT_EQ(s.agent.unread.jobs, c.unread.jobs) << what;
    EXPECT_EQ(s.agent.unread.proxies, c.unread.proxies) << what;
    EXPECT_EQ(s.agent.proxies.empty(), !c.unread.proxies.empty()) << what;
  }
}

// The rows of a login that may not use msdb at all build a model that says, part by part,
// what was not read.
TEST(BuildServerModel, MsdbThatMayNotBeUsedIsNotReadAndSaysSo) {
  ServerRows rows;
  rows.msdb = MsdbRefusedResults(16, "The server principal is not able to access the database");
  const Server s = rows.Build();
  EXPECT_TRUE(s.agent.jobs.empty());
  for (const auto* part :
       {&s.agent.unread.operators, &s.agent.unread.alerts, &s.agent.unread.jobs, &s.agent.unread.proxies})
    EXPECT_EQ(part->size(), 1u);
  EXPECT_NE(s.agent.unread.jobs.front().find("msdb.dbo.sysjobs"), std::string::npos) << s.agent.unread.jobs.front();
  ASSERT_FALSE(s.instance.mail_unread.empty());
  EXPECT_NE(s.instance.mail_unread.front().find("not able to access"), std::string::npos);
  EXPECT_FALSE(s.has_dts_packages_table);
}

TEST(BuildServerModel, PackageListIsNotNeededWithoutThePackageTable) {
  ServerRows rows;
  rows.AddMsdb(false);
  Server s = rows.Build();
  EXPECT_FALSE(s.has_dts_packages_table);
  EXPECT_TRUE(s.dts_packages.empty());
  EXPECT_EQ(s.agent.jobs.size(), 2u);
}

TEST(BuildServerModel, MalformedRowsFailWithAClearError) {
  struct Case {
    const char* name;
    std::function<void(ServerRows&)> spoil;
    const char* detail_part;
  };
  const Case cases[] = {
      {"missing tag", [](ServerRows& r) { r.server.erase("server_principals"); }, "server_principals"},
      {"missing column",
       [](ServerRows& r) {
         r.server["backup_devices"] = ResultSet({{"name", ColumnType::kNvarchar}});
       },
       "no column type"},
      {"wrong column type",
       [](ServerRows& r) {
         r.server["server_role_members"] =
             ResultSet({{"role_principal_id", ColumnType::kNvarchar}, {"member_principal_id", ColumnType::kInt}});
       },
       "role_principal_id"},
      {"row cut short", [](ServerRows& r) { r.server.at("databases").AppendInt(9); }, "cut short"},
      {"two info rows",
       [](ServerRows& r) {
         r.server.at("server_info").AppendRow({{"server_name", "x"}});
       },
       "server_info"},
      {"duplicate id",
       [](ServerRows& r) {
         r.server.at("server_principals").AppendRow({{"principal_id", 1}, {"name", "again"}});
       },
       "twice"},
      {"msdb without a tag",
       [](ServerRows& r) {
         r.AddMsdb(true);
         r.msdb.erase("agent_alerts");
       },
       "agent_alerts"},
      {"package table without the list",
       [](ServerRows& r) {
         r.AddMsdb(true);
         r.msdb.erase("dts_packages");
       },
       "dts_packages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerRows rows;
    c.spoil(rows);
    std::string detail;
    EXPECT_EQ(ErrorOf([&] { rows.Build(); }, &detail), kInvalidCatalogRows);
    EXPECT_NE(detail.find(c.detail_part), std::string::npos) << detail;
  }
  EXPECT_EQ(StandardMessage(kInvalidCatalogRows), "Invalid file format");
}

// One database: schema dbo and "s]x", a table with identity and computed columns, a
// primary key, an index with a descending key and an included column, a foreign key to
// itself with two columns, a check, a default, a trigger; a view and an encrypted
// procedure; users mapped and not mapped to logins; a role; a table type.
struct DatabaseRows {
  TaggedResults rows = EmptyResults(16, QueryScope::kDatabase);

  DatabaseRows() {
    auto& s = rows.at("schemas");
    s.AppendRow({{"schema_id", 1}, {"name", "dbo"}, {"principal_id", 1}});
    s.AppendRow({{"schema_id", 5}, {"name", "s]x"}, {"principal_id", 5}});
    auto& p = rows.at("database_principals");
    p.AppendRow({{"principal_id", 1},
                 {"name", "dbo"},
                 {"type", "S"},
                 {"sid", kAnnSid},
                 {"default_schema_name", "dbo"},
                 {"create_date", "2020-01-01T00:00:00.000"}});
    p.AppendRow({{"principal_id", 5},
                 {"name", "ann user"},
                 {"type", "S"},
                 {"sid", kAnnSid},
                 {"default_schema_name", "s]x"},
                 {"authentication_type", 1},
                 {"create_date", "2020-01-01T00:00:00.000"}});
    p.AppendRow({{"principal_id", 6},
                 {"name", "orphan"},
                 {"type", "S"},
                 {"sid", kOrphanSid},
                 {"create_date", "2020-01-01T00:00:00.000"}});
    p.AppendRow({{"principal_id", 7},
                 {"name", "readers"},
                 {"type", "R"},
                 {"sid", kAnnSid},
                 {"owning_principal_id", 1},
                 {"create_date", "2020-01-01T00:00:00.000"}});
    rows.at("database_role_members").AppendRow({{"role_principal_id", 7}, {"member_principal_id", 5}});
    rows.at("database_permissions")
        .AppendRow({{"class", 1},
                    {"class_desc", "OBJECT_OR_COLUMN"},
                    {"major_id", 100},
                    {"minor_id", 2},
                    {"grantee_principal_id", 7},
                    {"grantor_principal_id", 1},
                    {"type", "SL"},
                    {"permission_name", "SELECT"},
                    {"state", "G"}});

    auto& t = rows.at("tables");
    t.AppendRow({{"object_id", 100},
                 {"schema_id", 5},
                 {"name", "Orders"},
                 {"type", "U"},
                 {"parent_object_id", 0},
                 {"uses_ansi_nulls", true},
                 {"lock_escalation_desc", "TABLE"},
                 {"data_space_id", 1},
                 {"text_in_row_limit", 256},
                 {"is_change_tracked", true},
                 {"is_edge", true},
                 {"ledger_type", 2},
                 {"create_date", "2020-01-01T00:00:00.000"},
                 {"modify_date", "2020-01-01T00:00:00.000"}});
    auto& c = rows.at("columns");
    auto column = [&](int obj, int id, const char* name, const char* type, int max_length) {
      c.AppendRow({{"object_id", obj},
                   {"column_id", id},
                   {"name", name},
                   {"system_type_id", 56},
                   {"user_type_id", 56},
                   {"type_name", type},
                   {"type_schema_name", "sys"},
                   {"system_type_name", type},
                   {"max_length", max_length},
                   {"is_nullable", false},
                   {"is_ansi_padded", true},
                   {"is_identity", id == 1},
                   {"is_computed", id == 3},
                   {"identity_seed", id == 1 ? CellValue("1") : CellValue(nullptr)},
                   {"identity_increment", id == 1 ? CellValue("1") : CellValue(nullptr)},
                   {"computed_definition", nullptr},
                   {"computed_is_persisted", id == 3}});
    };
    column(100, 1, "id", "int", 4);
    column(100, 2, "parent", "int", 4);
    column(100, 3, "twice", "int", 4);  // computed, its definition hidden (NULL)
    column(999, 1, "stray", "int", 4);  // of an object not read: left out
    column(300, 1, "k", "int", 4);      // the table type's column
    auto& ix = rows.at("indexes");
    ix.AppendRow({{"object_id", 100},
                  {"index_id", 2},
                  {"name", "IX"},
                  {"type", 2},
                  {"type_desc", "NONCLUSTERED"},
                  {"data_space_id", 1},
                  {"has_filter", true},
                  {"filter_definition", "([parent]>(0))"},
                  {"data_compression_desc", "PAGE"}});
    ix.AppendRow({{"object_id", 100},
                  {"index_id", 1},
                  {"name", "PK_Orders"},
                  {"type", 1},
                  {"type_desc", "CLUSTERED"},
                  {"is_unique", true},
                  {"is_primary_key", true},
                  {"data_space_id", 1},
                  {"data_compression_desc", "NONE"},
                  {"key_constraint_object_id", 101},
                  {"key_constraint_name", "PK_Orders"}});
    auto& ic = rows.at("index_columns");
    ic.AppendRow({{"object_id", 100}, {"index_id", 1}, {"index_column_id", 1}, {"column_id", 1}, {"key_ordinal", 1}});
    // IX: included column first by index_column_id, keys in reverse key_ordinal order.
    ic.AppendRow({{"object_id", 100},
                  {"index_id", 2},
                  {"index_column_id", 1},
                  {"column_id", 3},
                  {"key_ordinal", 0},
                  {"is_included_column", true}});
    ic.AppendRow({{"object_id", 100}, {"index_id", 2}, {"index_column_id", 2}, {"column_id", 2}, {"key_ordinal", 2}});
    ic.AppendRow({{"object_id", 100},
                  {"index_id", 2},
                  {"index_column_id", 3},
                  {"column_id", 1},
                  {"key_ordinal", 1},
                  {"is_descending_key", true}});
    ic.AppendRow({{"object_id", 100},
                  {"index_id", 9},
                  {"index_column_id", 1},
                  {"column_id", 1},
                  {"key_ordinal", 1}});  // of an index not read
    rows.at("check_constraints")
        .AppendRow({{"object_id", 102},
                    {"parent_object_id", 100},
                    {"name", "CK"},
                    {"parent_column_id", 0},
                    {"definition", "([id]>(0))"},
                    {"is_disabled", true},
                    {"is_not_trusted", true}});
    rows.at("default_constraints")
        .AppendRow({{"object_id", 103},
                    {"parent_object_id", 100},
                    {"name", "DF"},
                    {"parent_column_id", 2},
                    {"definition", "((0))"},
                    {"is_system_named", true}});
    rows.at("foreign_keys")
        .AppendRow({{"object_id", 104},
                    {"parent_object_id", 100},
                    {"name", "FK_self"},
                    {"referenced_object_id", 100},
                    {"key_index_id", 1},
                    {"delete_referential_action", 1},
                    {"update_referential_action", 0}});
    auto& fkc = rows.at("foreign_key_columns");
    fkc.AppendRow({{"constraint_object_id", 104},
                   {"constraint_column_id", 2},
                   {"parent_column_id", 3},
                   {"referenced_column_id", 3}});
    fkc.AppendRow({{"constraint_object_id", 104},
                   {"constraint_column_id", 1},
                   {"parent_column_id", 2},
                   {"referenced_column_id", 1}});
    rows.at("triggers")
        .AppendRow({{"object_id", 105},
                    {"name", "trg"},
                    {"type", "TR"},
                    {"parent_class", 1},
                    {"parent_id", 100},
                    {"schema_id", 5},
                    {"is_disabled", true},
                    {"create_date", "2020-01-01T00:00:00.000"},
                    {"modify_date", "2020-01-01T00:00:00.000"}});
    rows.at("triggers")
        .AppendRow({{"object_id", 106},
                    {"name", "ddl"},
                    {"type", "TR"},
                    {"parent_class", 0},
                    {"parent_id", 0},
                    {"schema_id", 0},
                    {"create_date", "2020-01-01T00:00:00.000"},
                    {"modify_date", "2020-01-01T00:00:00.000"}});
    rows.at("trigger_events").AppendRow({{"object_id", 105}, {"type_desc", "INSERT"}, {"is_first", true}});
    auto& o = rows.at("objects");
    o.AppendRow({{"object_id", 200},
                 {"schema_id", 1},
                 {"name", "v"},
                 {"type", "V"},
                 {"parent_object_id", 0},
                 {"has_check_option", true},
                 {"create_date", "2020-01-01T00:00:00.000"},
                 {"modify_date", "2020-01-01T00:00:00.000"}});
    o.AppendRow({{"object_id", 201},
                 {"schema_id", 1},
                 {"name", "secret"},
                 {"type", "P"},
                 {"principal_id", 6},
                 {"parent_object_id", 0},
                 {"is_startup", true},
                 {"create_date", "2020-01-01T00:00:00.000"},
                 {"modify_date", "2020-01-01T00:00:00.000"}});
    o.AppendRow({{"object_id", 202},
                 {"schema_id", 1},
                 {"name", "r"},
                 {"type", "R"},
                 {"parent_object_id", 0},
                 {"create_date", "2020-01-01T00:00:00.000"},
                 {"modify_date", "2020-01-01T00:00:00.000"}});
    o.AppendRow({{"object_id", 203},
                 {"schema_id", 1},
                 {"name", "d"},
                 {"type", "D"},
                 {"parent_object_id", 0},
                 {"create_date", "2020-01-01T00:00:00.000"},
                 {"modify_date", "2020-01-01T00:00:00.000"}});
    o.AppendRow({{"object_id", 204},
                 {"schema_id", 1},
                 {"name", "f"},
                 {"type", "IF"},
                 {"parent_object_id", 0},
                 {"create_date", "2020-01-01T00:00:00.000"},
                 {"modify_date", "2020-01-01T00:00:00.000"}});
    auto& m = rows.at("sql_modules");
    m.AppendRow({{"object_id", 200},
                 {"definition", "CREATE VIEW v AS SELECT 1 AS a"},
                 {"uses_ansi_nulls", true},
                 {"uses_quoted_identifier", false},
                 {"is_schema_bound", true},
                 {"has_signature", true}});
    m.AppendRow({{"object_id", 201},
                 {"definition", nullptr},
                 {"uses_ansi_nulls", false},
                 {"uses_quoted_identifier", true},
                 {"is_encrypted", true}});
    m.AppendRow({{"object_id", 202},
                 {"definition", "CREATE RULE r AS @v > 0"},
                 {"uses_ansi_nulls", true},
                 {"uses_quoted_identifier", true}});
    m.AppendRow({{"object_id", 105},
                 {"definition", "CREATE TRIGGER trg ..."},
                 {"uses_ansi_nulls", true},
                 {"uses_quoted_identifier", true}});
    m.AppendRow({{"object_id", 102},
                 {"definition", "not a module of ours"},
                 {"uses_ansi_nulls", true},
                 {"uses_quoted_identifier", true}});
    rows.at("numbered_procedures").AppendRow({{"object_id", 201}, {"procedure_number", 2}, {"definition", nullptr}});
    rows.at("types").AppendRow({{"user_type_id", 257},
                                {"schema_id", 1},
                                {"name", "tt"},
                                {"system_type_id", 243},
                                {"is_table_type", true},
                                {"type_table_object_id", 300},
                                {"is_nullable", false},
                                {"max_length", -1}});
    rows.at("types").AppendRow({{"user_type_id", 258},
                                {"schema_id", 1},
                                {"name", "phone"},
                                {"system_type_id", 231},
                                {"base_type_name", "nvarchar"},
                                {"max_length", 40},
                                {"is_nullable", true},
                                {"rule_object_id", 202}});
    rows.at("partition_functions")
        .AppendRow({{"function_id", 65536},
                    {"name", "pf"},
                    {"boundary_value_on_right", true},
                    {"parameter_type_name", "nvarchar"},
                    {"parameter_max_length", 20}});
    auto& rv = rows.at("partition_range_values");
    rv.AppendRow({{"function_id", 65536}, {"boundary_id", 2}, {"base_type", "nvarchar"}, {"value", "O'B"}});
    rv.AppendRow({{"function_id", 65536}, {"boundary_id", 1}, {"base_type", "nvarchar"}, {"value", "A"}});
    rows.at("fulltext_catalogs")
        .AppendRow(
            {{"fulltext_catalog_id", 5}, {"name", "ft"}, {"is_default", true}, {"is_accent_sensitivity_on", false}});
    rows.at("fulltext_indexes")
        .AppendRow({{"object_id", 100},
                    {"unique_index_id", 1},
                    {"fulltext_catalog_id", 5},
                    {"is_enabled", true},
                    {"change_tracking_state", "A"},
                    {"stoplist_id", 0}});
    rows.at("fulltext_index_columns").AppendRow({{"object_id", 100}, {"column_id", 2}, {"language_id", 1033}});
    // The view's columns (out of order), a sequence and a synonym.
    column(200, 2, "b", "int", 4);
    column(200, 1, "a", "int", 4);
    rows.at("sequences")
        .AppendRow({{"object_id", 400},
                    {"schema_id", 1},
                    {"name", "seq"},
                    {"type", "SO"},
                    {"parent_object_id", 0},
                    {"create_date", "2020-01-01T00:00:00.000"},
                    {"modify_date", "2020-01-01T00:00:00.000"},
                    {"type_name", "bigint"},
                    {"type_schema_name", "sys"},
                    {"precision", 19},
                    {"start_value", "-9223372036854775808"},
                    {"increment", "1"},
                    {"minimum_value", "-9223372036854775808"},
                    {"maximum_value", "9223372036854775807"},
                    {"is_cached", true},
                    {"current_value", "5"},
                    {"last_used_value", "5"}});
    rows.at("synonyms")
        .AppendRow({{"object_id", 401},
                    {"schema_id", 5},
                    {"name", "syn"},
                    {"type", "SN"},
                    {"parent_object_id", 0},
                    {"create_date", "2020-01-01T00:00:00.000"},
                    {"modify_date", "2020-01-01T00:00:00.000"},
                    {"base_object_name", "[other].[dbo].[t]"}});
    // The view is indexed; the table has user-made statistics over two columns.
    ix.AppendRow({{"object_id", 200},
                  {"index_id", 1},
                  {"name", "CIX_v"},
                  {"type", 1},
                  {"type_desc", "CLUSTERED"},
                  {"is_unique", true},
                  {"data_space_id", 1},
                  {"data_compression_desc", "NONE"}});
    ic.AppendRow({{"object_id", 200}, {"index_id", 1}, {"index_column_id", 1}, {"column_id", 1}, {"key_ordinal", 1}});
    rows.at("stats").AppendRow(
        {{"object_id", 100}, {"stats_id", 3}, {"name", "st_parent"}, {"no_recompute", true}, {"has_filter", false}});
    auto& sc = rows.at("stats_columns");
    sc.AppendRow({{"object_id", 100}, {"stats_id", 3}, {"stats_column_id", 2}, {"column_id", 1}});
    sc.AppendRow({{"object_id", 100}, {"stats_id", 3}, {"stats_column_id", 1}, {"column_id", 2}});
    sc.AppendRow({{"object_id", 100}, {"stats_id", 8}, {"stats_column_id", 1}, {"column_id", 2}});
    p.AppendRow({{"principal_id", 8},
                 {"name", "signer"},
                 {"type", "C"},
                 {"sid", std::string("\x01\x02\x03\x04", 4)},
                 {"certificate_name", "SignCert"},
                 {"create_date", "2020-01-01T00:00:00.000"}});
    rows.at("xml_schema_collections")
        .AppendRow({{"xml_collection_id", 65536},
                    {"schema_id", 1},
                    {"name", "orders]xsd"},
                    {"xml_schema_namespace", "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"/>"}});
  }
};

// Appends a copy of one row (through a second set: the text of `set` may move while
// appending to it).
void AppendCopyOfRow(ResultSet& set, size_t row) {
  auto copy_row = [](const ResultSet& from, size_t r, ResultSet& to) {
    for (size_t c = 0; c < from.ColumnCount(); ++c) {
      const ColumnType type = from.columns()[c].type;
      if (from.IsNull(r, c))
        to.AppendNull();
      else if (IsIntegerType(type))
        to.AppendInt(from.Int(r, c));
      else if (type == ColumnType::kVarbinaryMax)
        to.AppendBytes(from.Text(r, c));
      else
        to.AppendText(from.Text(r, c));
    }
  };
  ResultSet copy(set.columns());
  copy_row(set, row, copy);
  copy_row(copy, 0, set);
}

Server ServerForDatabase() {
  ServerRows rows;
  return rows.Build();
}

// The contents of a batch kept by the caller, or handed over for the builder to free as it
// goes; the same either way.
DatabaseContents BuildFrom(const Server& server, const TaggedResults& rows, bool handed_over) {
  if (handed_over) return BuildDatabaseContents(server, server.databases.at(7), TaggedResults(rows));
  return BuildDatabaseContents(server, server.databases.at(7), rows);
}

void ExpectTableWithColumnsIndexesConstraintsAndTrigger(bool handed_over) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  DatabaseContents db = BuildFrom(server, rows.rows, handed_over);
  ASSERT_EQ(db.tables.size(), 1u);
  const Table& t = db.tables.at(100);
  EXPECT_EQ(t.object.name, "Orders");
  EXPECT_EQ(SchemaName(db, t.object.schema_id), "s]x");
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_EQ(t.columns[0].identity_seed, "1");
  EXPECT_TRUE(t.columns[0].is_identity);
  EXPECT_FALSE(t.columns[1].identity_seed.has_value());
  EXPECT_TRUE(t.columns[2].is_computed);
  EXPECT_FALSE(t.columns[2].computed_definition.has_value());  // NULL stays NULL
  EXPECT_TRUE(t.columns[2].computed_is_persisted);

  ASSERT_EQ(t.indexes.size(), 2u);  // by index_id
  const Index& pk = t.indexes[0];
  EXPECT_TRUE(pk.is_primary_key);
  EXPECT_EQ(pk.key_constraint_object_id, 101);
  const Index& ix = t.indexes[1];
  EXPECT_EQ(ix.filter_definition, "([parent]>(0))");
  EXPECT_EQ(ix.data_compression_desc, "PAGE");
  ASSERT_EQ(ix.columns.size(), 3u);  // keys by key_ordinal, then the included column
  EXPECT_EQ(ix.columns[0].column_id, 1);
  EXPECT_TRUE(ix.columns[0].is_descending_key);
  EXPECT_EQ(ix.columns[1].column_id, 2);
  EXPECT_EQ(ix.columns[2].column_id, 3);
  EXPECT_TRUE(ix.columns[2].is_included_column);

  ASSERT_EQ(t.checks.size(), 1u);
  EXPECT_TRUE(t.checks[0].is_disabled);
  EXPECT_EQ(t.checks[0].parent_column_id, 0);
  ASSERT_EQ(t.defaults.size(), 1u);
  EXPECT_EQ(t.defaults[0].definition, "((0))");
  ASSERT_EQ(t.foreign_keys.size(), 1u);
  const ForeignKey& fk = t.foreign_keys[0];
  EXPECT_EQ(fk.referenced_object_id, 100);
  EXPECT_EQ(fk.delete_referential_action, 1);
  ASSERT_EQ(fk.columns.size(), 2u);  // by constraint_column_id
  EXPECT_EQ(fk.columns[0].parent_column_id, 2);
  EXPECT_EQ(fk.columns[1].parent_column_id, 3);

  EXPECT_EQ(t.trigger_ids, std::vector<int32_t>{105});
  const Trigger& trg = db.triggers.at(105);
  EXPECT_TRUE(trg.is_disabled);
  EXPECT_EQ(trg.object.parent_object_id, 100);
  EXPECT_EQ(trg.module.definition, "CREATE TRIGGER trg ...");
  ASSERT_EQ(trg.events.size(), 1u);
  EXPECT_TRUE(trg.events[0].is_first);
  EXPECT_EQ(db.triggers.at(106).parent_class, 0);
  EXPECT_FALSE(db.triggers.at(106).module.definition.has_value());

  ASSERT_TRUE(t.fulltext_index.has_value());
  EXPECT_EQ(t.fulltext_index->stoplist_id, 0);
  ASSERT_EQ(t.fulltext_index->columns.size(), 1u);
  EXPECT_EQ(t.fulltext_index->columns[0].language_id, 1033);
  EXPECT_FALSE(db.fulltext_catalogs.at(5).is_accent_sensitivity_on);
}

TEST(BuildDatabaseContents, TableWithColumnsIndexesConstraintsAndTrigger) {
  for (const bool handed_over : {false, true}) {
    SCOPED_TRACE(handed_over ? "rows handed over" : "rows kept");
    ExpectTableWithColumnsIndexesConstraintsAndTrigger(handed_over);
  }
}

// Masks, periods and hash buckets are put on columns and indexes after their rows were
// freed (rows handed over): they land the same.
void ExpectMasksPeriodsAndBucketsOnTheirTables(bool handed_over) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  auto& masks = rows.rows.at("masked_columns");
  masks.AppendRow({{"object_id", 100}, {"column_id", 2}, {"masking_function", "partial(1,\"X\",0)"}});
  masks.AppendRow({{"object_id", 999}, {"column_id", 1}, {"masking_function", "default()"}});  // no such table
  rows.rows.at("security_policies")
      .AppendRow({{"object_id", 400},
                  {"schema_id", 5},
                  {"name", "p]1"},
                  {"create_date", "2020-01-01T00:00:00.000"},
                  {"modify_date", "2020-01-01T00:00:00.000"},
                  {"is_enabled", true},
                  {"is_not_for_replication", false},
                  // 1 is SCHEMABINDING = OFF, as the view's page gives it (0 or NULL is ON).
                  {"is_schemabinding_enabled", true}});
  auto& predicates = rows.rows.at("security_predicates");
  predicates.AppendRow({{"object_id", 400},
                        {"security_predicate_id", 2},
                        {"target_object_id", 100},
                        {"predicate_type", 1},
                        {"operation", 4},
                        {"predicate_definition", "[dbo].[fn]([id])"}});
  predicates.AppendRow({{"object_id", 400},
                        {"security_predicate_id", 1},
                        {"target_object_id", 100},
                        {"predicate_type", 0},
                        {"predicate_definition", "[dbo].[fn]([id])"}});
  predicates.AppendRow({{"object_id", 401},
                        {"security_predicate_id", 1},
                        {"target_object_id", 100},
                        {"predicate_type", 0},
                        {"predicate_definition", "[dbo].[fn]([id])"}});  // no such policy
  rows.rows.at("periods").AppendRow({{"object_id", 100}, {"start_column_id", 2}, {"end_column_id", 3}});
  rows.rows.at("hash_indexes").AppendRow({{"object_id", 100}, {"index_id", 2}, {"bucket_count", 1024}});
  rows.rows.at("edge_constraints")
      .AppendRow({{"object_id", 500},
                  {"parent_object_id", 100},
                  {"name", "EC_1"},
                  {"delete_referential_action", 1},
                  {"is_disabled", false},
                  {"is_not_trusted", false}});
  for (int clause : {2, 1})
    rows.rows.at("edge_constraint_clauses")
        .AppendRow({{"object_id", 500}, {"clause_number", clause}, {"from_object_id", 100}, {"to_object_id", clause}});
  rows.rows.at("periods").AppendRow({{"object_id", 999}, {"start_column_id", 1}, {"end_column_id", 2}});
  DatabaseContents db = BuildFrom(server, rows.rows, handed_over);
  const Table& t = db.tables.at(100);
  EXPECT_EQ(t.period_start_column_id, 2);
  EXPECT_EQ(t.period_end_column_id, 3);
  EXPECT_FALSE(t.indexes[0].bucket_count.has_value());
  EXPECT_EQ(t.indexes[1].bucket_count, 1024);
  ASSERT_EQ(t.edge_constraints.size(), 1u);
  EXPECT_EQ(t.edge_constraints[0].delete_referential_action, 1);
  // Clauses kept in the order the rows come (the query orders them by clause_number).
  EXPECT_EQ(t.edge_constraints[0].clauses, (std::vector<std::pair<int32_t, int32_t>>{{100, 2}, {100, 1}}));
  EXPECT_FALSE(t.columns[0].masking_function.has_value());
  EXPECT_EQ(t.columns[1].masking_function, "partial(1,\"X\",0)");
  ASSERT_EQ(db.security_policies.size(), 1u);
  const SecurityPolicy& p = db.security_policies.at(400);
  EXPECT_EQ(p.object.name, "p]1");
  EXPECT_EQ(p.object.type, "SP");
  EXPECT_TRUE(p.is_enabled);
  EXPECT_FALSE(p.is_schema_bound);
  ASSERT_EQ(p.predicates.size(), 2u);
  EXPECT_EQ(p.predicates[0].security_predicate_id, 1);
  // 0 is SCHEMABINDING = ON.
  {
    TaggedResults bound = rows.rows;
    ResultSet& policies = bound.at("security_policies") = ResultSet(bound.at("security_policies").columns());
    policies.AppendRow({{"object_id", 400},
                        {"schema_id", 5},
                        {"name", "p]1"},
                        {"create_date", "2020-01-01T00:00:00.000"},
                        {"modify_date", "2020-01-01T00:00:00.000"},
                        {"is_enabled", true},
                        {"is_not_for_replication", false},
                        {"is_schemabinding_enabled", false}});
    EXPECT_TRUE(BuildDatabaseContents(server, server.databases.at(7), bound).security_policies.at(400).is_schema_bound);
  }
  EXPECT_FALSE(p.predicates[0].operation.has_value());  // NULL: every operation
  EXPECT_EQ(p.predicates[1].operation, 4);
  // A policy given twice is refused, as other objects are.
  AppendCopyOfRow(rows.rows.at("security_policies"), 0);
  EXPECT_EQ(ErrorOf([&] { BuildFrom(server, rows.rows, handed_over); }), kInvalidCatalogRows);
}

TEST(BuildDatabaseContents, MasksPeriodsAndBucketsGoOnTheirTablesAndPoliciesTakeTheirPredicatesInOrder) {
  for (const bool handed_over : {false, true}) {
    SCOPED_TRACE(handed_over ? "rows handed over" : "rows kept");
    ExpectMasksPeriodsAndBucketsOnTheirTables(handed_over);
  }
}

// A FileTable takes its options and the ids of what the server made with it, in order; the
// options of a table that is not a FileTable, or without the server's objects read (a file
// written before both views were read), are not taken.
TEST(BuildDatabaseContents, FileTablesTakeTheirOptionsAndTheServersOwnObjects) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  auto table = [&](int id, const char* name, bool filetable) {
    rows.rows.at("tables").AppendRow({{"object_id", id},
                                      {"schema_id", 1},
                                      {"name", name},
                                      {"type", "U"},
                                      {"parent_object_id", 0},
                                      {"uses_ansi_nulls", true},
                                      {"lock_escalation_desc", "TABLE"},
                                      {"data_space_id", 1},
                                      {"is_filetable", filetable},
                                      {"create_date", "2020-01-01T00:00:00.000"},
                                      {"modify_date", "2020-01-01T00:00:00.000"}});
  };
  table(200, "Docs", true);
  table(201, "Plain", false);
  auto& options = rows.rows.at("filetables");
  options.AppendRow({{"object_id", 200},
                     {"is_enabled", false},
                     {"directory_name", "Docs ümlaut"},
                     {"filename_collation_name", "Latin1_General_CI_AS"}});
  options.AppendRow({{"object_id", 201}, {"is_enabled", true}, {"directory_name", "Plain"}});
  options.AppendRow({{"object_id", 999}, {"is_enabled", true}, {"directory_name", "Gone"}});
  auto& objects = rows.rows.at("filetable_system_defined_objects");
  for (int id : {703, 701, 702, 701}) objects.AppendRow({{"object_id", id}, {"parent_object_id", 200}});
  objects.AppendRow({{"object_id", 704}, {"parent_object_id", 201}});
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  const Table& docs = db.tables.at(200);
  ASSERT_TRUE(docs.filetable.has_value());
  EXPECT_FALSE(docs.filetable->is_enabled);
  EXPECT_EQ(docs.filetable->directory_name, "Docs ümlaut");
  EXPECT_EQ(docs.filetable->filename_collation_name, "Latin1_General_CI_AS");
  EXPECT_EQ(docs.filetable->system_defined_object_ids, (std::vector<int32_t>{701, 702, 703}));
  EXPECT_FALSE(db.tables.at(201).filetable.has_value());
  rows.rows.erase("filetable_system_defined_objects");
  DatabaseContents without = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  EXPECT_TRUE(without.tables.at(200).is_filetable);
  EXPECT_FALSE(without.tables.at(200).filetable.has_value());
}

// A database audit specification takes its actions in the rows' order; an action of a
// specification not read goes nowhere, and a specification whose audit was not read keeps
// its GUID with no name.
TEST(BuildDatabaseContents, AuditSpecificationsTakeTheirActions) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  auto& specs = rows.rows.at("database_audit_specifications");
  specs.AppendRow({{"database_specification_id", 65536},
                   {"name", "Reads"},
                   {"audit_guid", "3f2a9c1d-7e6b-4d8a-b5c4-0a1b2c3d4e5f"},
                   {"audit_name", "Audit]1"},
                   {"is_state_enabled", true}});
  specs.AppendRow({{"database_specification_id", 65537},
                   {"name", "Orphan"},
                   {"audit_guid", "00000000-0000-0000-0000-000000000001"},
                   {"is_state_enabled", false}});
  auto& details = rows.rows.at("database_audit_specification_details");
  auto detail = [&](int spec, const char* action, bool group, int cls, int major, int principal) {
    details.AppendRow({{"database_specification_id", spec},
                       {"audit_action_name", action},
                       {"is_group", group},
                       {"class", cls},
                       {"major_id", major},
                       {"minor_id", 0},
                       {"audited_principal_id", principal}});
  };
  detail(65536, "SCHEMA_OBJECT_CHANGE_GROUP", true, 0, 0, 0);
  detail(65536, "SELECT", false, 1, 100, 5);
  detail(65599, "DELETE", false, 1, 100, 5);  // no such specification
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  ASSERT_EQ(db.audit_specifications.size(), 2u);
  const DatabaseAuditSpecification& reads = db.audit_specifications[0];
  EXPECT_EQ(reads.audit_name, "Audit]1");
  EXPECT_TRUE(reads.is_state_enabled);
  ASSERT_EQ(reads.actions.size(), 2u);
  EXPECT_TRUE(reads.actions[0].is_group);
  EXPECT_EQ(reads.actions[1].audit_action_name, "SELECT");
  EXPECT_EQ(reads.actions[1].class_, 1);
  EXPECT_EQ(reads.actions[1].major_id, 100);
  EXPECT_EQ(reads.actions[1].audited_principal_id, 5);
  const DatabaseAuditSpecification& orphan = db.audit_specifications[1];
  EXPECT_FALSE(orphan.audit_name.has_value());
  EXPECT_EQ(orphan.audit_guid, "00000000-0000-0000-0000-000000000001");
  EXPECT_TRUE(orphan.actions.empty());
}

TEST(BuildDatabaseContents, UsersFindTheirLoginBySid) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  EXPECT_EQ(db.principals.at(1).login_name, "ann");  // dbo: the owner's login
  EXPECT_EQ(db.principals.at(5).login_name, "ann");  // user and login names differ
  EXPECT_EQ(db.principals.at(5).authentication_type, 1);
  EXPECT_FALSE(db.principals.at(6).login_name.has_value());  // orphan
  EXPECT_FALSE(db.principals.at(7).login_name.has_value());  // roles never map
  EXPECT_EQ(db.principals.at(7).owning_principal_id, 1);
  ASSERT_EQ(db.role_members.size(), 1u);
  ASSERT_EQ(db.permissions.size(), 1u);
  EXPECT_EQ(db.permissions[0].minor_id, 2);
}

TEST(BuildDatabaseContents, ModulesKeepTheirSettingsAndNullDefinitions) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  const View& v = db.views.at(200);
  EXPECT_TRUE(v.has_check_option);
  EXPECT_EQ(v.module.definition, "CREATE VIEW v AS SELECT 1 AS a");
  EXPECT_FALSE(v.module.uses_quoted_identifier);
  EXPECT_TRUE(v.module.is_schema_bound);
  const Procedure& p = db.procedures.at(201);
  EXPECT_FALSE(p.module.definition.has_value());
  EXPECT_TRUE(p.module.is_encrypted);
  EXPECT_FALSE(p.module.uses_ansi_nulls);
  EXPECT_EQ(p.object.principal_id, 6);
  ASSERT_EQ(p.numbered.size(), 1u);
  EXPECT_FALSE(p.numbered[0].definition.has_value());
  EXPECT_EQ(db.rules.at(202).module.definition, "CREATE RULE r AS @v > 0");
  ASSERT_TRUE(db.defaults.count(203));
  EXPECT_FALSE(db.defaults.at(203).module.definition.has_value());
  EXPECT_EQ(db.functions.at(204).object.type, "IF");
  EXPECT_TRUE(p.is_startup);
  EXPECT_TRUE(v.module.has_signature);
  EXPECT_FALSE(p.module.has_signature);
  EXPECT_EQ(db.tables.at(100).text_in_row_limit, 256);
  EXPECT_TRUE(db.tables.at(100).is_change_tracked);
  EXPECT_FALSE(db.tables.at(100).is_track_columns_updated_on);
  EXPECT_TRUE(db.tables.at(100).is_edge);
  EXPECT_FALSE(db.tables.at(100).is_node);
  EXPECT_EQ(db.tables.at(100).ledger_type, 2);
  EXPECT_TRUE(db.functions.at(204).module.uses_ansi_nulls);  // no module row: defaults
}

TEST(BuildDatabaseContents, TypesTableTypeBodiesAndPartitionFunctions) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  ASSERT_EQ(db.types.size(), 2u);
  EXPECT_EQ(db.types.at(258).base_type_name, "nvarchar");
  EXPECT_EQ(db.types.at(258).rule_object_id, 202);
  EXPECT_EQ(db.types.at(257).type_table_object_id, 300);
  ASSERT_TRUE(db.table_type_bodies.count(300));
  const Table& body = db.table_type_bodies.at(300);
  EXPECT_EQ(body.object.name, "tt");
  ASSERT_EQ(body.columns.size(), 1u);
  EXPECT_EQ(body.columns[0].name, "k");
  EXPECT_FALSE(db.tables.count(300));
  const PartitionFunction& pf = db.partition_functions.at(65536);
  EXPECT_EQ(pf.parameter_type, "nvarchar(10)");
  EXPECT_EQ(pf.boundary_values, (std::vector<std::string>{"N'A'", "N'O''B'"}));
}

TEST(BuildDatabaseContents, EmptyDatabaseBuildsEmptyContents) {
  Server server = ServerForDatabase();
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), EmptyResults(10, QueryScope::kDatabase));
  EXPECT_TRUE(db.tables.empty());
  EXPECT_TRUE(db.principals.empty());
}

TEST(BuildDatabaseContents, IndexedViewsStatisticsAndMappedUsers) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  const View& v = db.views.at(200);
  ASSERT_EQ(v.indexes.size(), 1u);
  EXPECT_EQ(v.indexes[0].name, "CIX_v");
  ASSERT_EQ(v.indexes[0].columns.size(), 1u);
  const Table& t = db.tables.at(100);
  ASSERT_EQ(t.statistics.size(), 1u);  // the columns of an unknown stats_id are dropped
  EXPECT_EQ(t.statistics[0].name, "st_parent");
  EXPECT_TRUE(t.statistics[0].no_recompute);
  EXPECT_EQ(t.statistics[0].column_ids, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(db.principals.at(8).certificate_name, "SignCert");
  EXPECT_FALSE(db.principals.at(8).login_name.has_value());
  EXPECT_FALSE(db.principals.at(5).certificate_name.has_value());
  ASSERT_EQ(v.columns.size(), 2u);
  EXPECT_EQ(v.columns[0].name, "a");
  EXPECT_EQ(v.columns[1].column_id, 2);
  const Sequence& seq = db.sequences.at(400);
  EXPECT_EQ(seq.start_value, "-9223372036854775808");
  EXPECT_FALSE(seq.cache_size.has_value());
  EXPECT_EQ(seq.current_value, "5");
  EXPECT_EQ(seq.last_used_value, "5");
  EXPECT_EQ(db.synonyms.at(401).base_object_name, "[other].[dbo].[t]");
  EXPECT_EQ(SchemaName(db, db.synonyms.at(401).object.schema_id), "s]x");
  EXPECT_EQ(db.xml_schema_collections.at(65536).xml_schema_namespace,
            "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"/>");
}

// Whether the login could read the dependencies: an empty list means "none" only then.
TEST(BuildDatabaseContents, ReadRightsSayWhetherTheDependenciesWereRead) {
  Server server = ServerForDatabase();
  const auto& columns = FindCatalogQuery(16, "read_rights")->columns;
  struct Case {
    std::vector<int> rows;  // expression_dependencies of each row
    bool erased;
    bool read;
  };
  const Case cases[] = {{{1}, false, true}, {{0}, false, false}, {{}, false, true}, {{}, true, true}};
  for (const Case& c : cases) {
    DatabaseRows rows;
    ResultSet rights(columns);
    for (int v : c.rows) rights.AppendRow({{"expression_dependencies", v}});
    rows.rows["read_rights"] = rights;
    if (c.erased) rows.rows.erase("read_rights");
    EXPECT_EQ(BuildDatabaseContents(server, server.databases.at(7), rows.rows).dependencies_read, c.read)
        << c.rows.size() << " rows";
  }
  DatabaseRows two;
  ResultSet rights(columns);
  rights.AppendRow({{"expression_dependencies", 1}});
  rights.AppendRow({{"expression_dependencies", 0}});
  two.rows["read_rights"] = rights;
  EXPECT_EQ(ErrorOf([&] { BuildDatabaseContents(server, server.databases.at(7), two.rows); }), 321);
}

// What XML and spatial indexes are, the compression of each partition and the parameters
// of procedures land in their objects, in order; rows of objects not read are left out.
TEST(BuildDatabaseContents, IndexDetailsAndParametersLandInTheirObjects) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  rows.rows.at("xml_indexes")
      .AppendRow({{"object_id", 100},
                  {"index_id", 2},
                  {"using_xml_index_id", 1},
                  {"secondary_type_desc", "PATH"},
                  {"xml_index_type", 1}});
  rows.rows.at("spatial_index_tessellations")
      .AppendRow({{"object_id", 100},
                  {"index_id", 1},
                  {"tessellation_scheme", "GEOMETRY_GRID"},
                  {"bounding_box_xmin", "0.0000000000000000e+000"},
                  {"level_2_grid_desc", "HIGH"},
                  {"cells_per_object", 16}});
  auto& parts = rows.rows.at("index_partitions");
  parts.AppendRow({{"object_id", 100}, {"index_id", 2}, {"partition_number", 3}, {"data_compression_desc", "ROW"}});
  parts.AppendRow({{"object_id", 100}, {"index_id", 2}, {"partition_number", 1}, {"data_compression_desc", "PAGE"}});
  parts.AppendRow({{"object_id", 999}, {"index_id", 1}, {"partition_number", 1}, {"data_compression_desc", "ROW"}});
  auto& sxi_paths = rows.rows.at("selective_xml_index_paths");
  sxi_paths.AppendRow({{"object_id", 100}, {"index_id", 2}, {"path_id", 2}, {"path", "/a/c"}, {"name", "c"}});
  sxi_paths.AppendRow({{"object_id", 100}, {"index_id", 2}, {"path_id", 1}, {"path", "/a/b"}, {"name", "b"}});
  sxi_paths.AppendRow({{"object_id", 999}, {"index_id", 1}, {"path_id", 1}, {"path", "/x"}, {"name", "x"}});
  rows.rows.at("selective_xml_index_namespaces")
      .AppendRow({{"object_id", 100}, {"index_id", 2}, {"uri", "urn:a"}, {"prefix", "a"}});
  auto& params = rows.rows.at("parameters");
  params.AppendRow(
      {{"object_id", 201}, {"parameter_id", 2}, {"name", "@b"}, {"user_type_id", 300}, {"is_readonly", true}});
  params.AppendRow(
      {{"object_id", 201}, {"parameter_id", 1}, {"name", "@a"}, {"user_type_id", 56}, {"is_output", true}});
  params.AppendRow({{"object_id", 999}, {"parameter_id", 1}, {"name", "@stray"}, {"user_type_id", 56}});
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  EXPECT_TRUE(db.xml_indexes_read);
  const std::vector<Index>& ix = db.tables.at(100).indexes;
  ASSERT_EQ(ix.size(), 2u);
  EXPECT_EQ(ix[1].using_xml_index_id, 1);
  EXPECT_EQ(ix[1].secondary_type_desc, "PATH");
  EXPECT_EQ(ix[1].xml_index_type, 1);
  EXPECT_FALSE(ix[0].using_xml_index_id.has_value());
  ASSERT_TRUE(ix[0].tessellation.has_value());
  EXPECT_EQ(ix[0].tessellation->tessellation_scheme, "GEOMETRY_GRID");
  EXPECT_EQ(ix[0].tessellation->bounding_box_xmin, "0.0000000000000000e+000");
  EXPECT_FALSE(ix[0].tessellation->level_1_grid_desc.has_value());
  EXPECT_EQ(ix[0].tessellation->level_2_grid_desc, "HIGH");
  EXPECT_EQ(ix[0].tessellation->cells_per_object, 16);
  ASSERT_EQ(ix[1].partition_compression.size(), 2u);
  EXPECT_EQ(ix[1].partition_compression[0].partition_number, 1);
  EXPECT_EQ(ix[1].partition_compression[0].data_compression_desc, "PAGE");
  EXPECT_EQ(ix[1].partition_compression[1].data_compression_desc, "ROW");
  EXPECT_TRUE(ix[0].partition_compression.empty());
  EXPECT_TRUE(db.selective_xml_read);
  ASSERT_EQ(ix[1].selective_paths.size(), 2u);
  EXPECT_EQ(ix[1].selective_paths[0].name, "b");
  EXPECT_EQ(ix[1].selective_paths[1].path, "/a/c");
  ASSERT_EQ(ix[1].selective_namespaces.size(), 1u);
  EXPECT_EQ(ix[1].selective_namespaces[0].prefix, "a");
  EXPECT_TRUE(ix[0].selective_paths.empty());
  const std::vector<Parameter>& p = db.procedures.at(201).parameters;
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].name, "@a");
  EXPECT_TRUE(p[0].is_output);
  EXPECT_EQ(p[1].user_type_id, 300);
  EXPECT_TRUE(p[1].is_readonly);

  // Rows written before these were read: nothing, and the XML indexes' kinds unknown.
  for (const char* tag : {"xml_indexes", "spatial_index_tessellations", "index_partitions", "parameters",
                          "selective_xml_index_paths", "selective_xml_index_namespaces"}) {
    EXPECT_TRUE(IsLateTag(tag)) << tag;
    rows.rows.erase(tag);
  }
  DatabaseContents old = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  EXPECT_FALSE(old.xml_indexes_read);
  EXPECT_FALSE(old.selective_xml_read);
  EXPECT_TRUE(old.tables.at(100).indexes[1].selective_paths.empty());
  EXPECT_TRUE(old.procedures.at(201).parameters.empty());
  EXPECT_FALSE(old.tables.at(100).indexes[0].tessellation.has_value());
}

TEST(BuildDatabaseContents, RowsWrittenBeforeLateQueriesAndColumnsStillBuild) {
  Server server = ServerForDatabase();
  DatabaseRows rows;
  for (const char* tag : {"stats", "stats_columns", "sequences", "synonyms"}) {
    EXPECT_TRUE(IsLateTag(tag));
    rows.rows.erase(tag);
  }
  ResultSet old_xml(
      {{"xml_collection_id", ColumnType::kInt}, {"schema_id", ColumnType::kInt}, {"name", ColumnType::kNvarchar}});
  old_xml.AppendRow({{"xml_collection_id", 65536}, {"schema_id", 1}, {"name", "x"}});
  rows.rows["xml_schema_collections"] = old_xml;
  DatabaseContents db = BuildDatabaseContents(server, server.databases.at(7), rows.rows);
  EXPECT_TRUE(db.tables.at(100).statistics.empty());
  EXPECT_TRUE(db.sequences.empty());
  EXPECT_TRUE(db.synonyms.empty());
  EXPECT_FALSE(db.xml_schema_collections.at(65536).xml_schema_namespace.has_value());
  EXPECT_FALSE(IsLateTag("tables"));
}

TEST(BuildDatabaseContents, EveryMissingTagIsNamedInTheError) {
  Server server = ServerForDatabase();
  for (const CatalogQuery* q : QueriesOfScope(16, QueryScope::kDatabase)) {
    if (IsLateTag(q->tag)) continue;
    SCOPED_TRACE(q->tag);
    DatabaseRows rows;
    rows.rows.erase(q->tag);
    std::string detail;
    EXPECT_EQ(ErrorOf([&] { BuildDatabaseContents(server, server.databases.at(7), rows.rows); }, &detail),
              kInvalidCatalogRows);
    EXPECT_NE(detail.find(q->tag), std::string::npos) << detail;
  }
}

TEST(BuildDatabaseContents, AnIdGivenTwiceIsRefused) {
  Server server = ServerForDatabase();
  for (const char* tag : {"tables", "objects", "database_principals", "triggers"}) {
    SCOPED_TRACE(tag);
    DatabaseRows rows;
    ResultSet& set = rows.rows.at(tag);
    AppendCopyOfRow(set, 0);
    std::string detail;
    EXPECT_EQ(ErrorOf([&] { BuildDatabaseContents(server, server.databases.at(7), rows.rows); }, &detail),
              kInvalidCatalogRows);
    EXPECT_NE(detail.find("twice"), std::string::npos) << detail;
  }
}

TEST(BuildDatabaseContents, EveryDeclaredColumnIsRead) {
  // A set missing any one declared column fails, so no column is silently ignored.
  Server server = ServerForDatabase();
  for (const CatalogQuery* q : QueriesOfScope(16, QueryScope::kDatabase)) {
    for (size_t drop = 0; drop < q->columns.size(); ++drop) {
      if (IsLateColumn(q->tag, q->columns[drop].name)) continue;
      std::vector<ResultColumn> cols = q->columns;
      cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(drop));
      TaggedResults rows = EmptyResults(16, QueryScope::kDatabase);
      rows[q->tag] = ResultSet(cols);
      std::string detail;
      EXPECT_EQ(ErrorOf([&] { BuildDatabaseContents(server, server.databases.at(7), rows); }, &detail),
                kInvalidCatalogRows)
          << q->tag << "." << q->columns[drop].name;
    }
  }
}

TEST(BuildServerModel, EveryDeclaredColumnIsRead) {
  for (QueryScope scope : {QueryScope::kServer, QueryScope::kMsdb}) {
    for (const CatalogQuery* q : QueriesOfScope(16, scope)) {
      for (size_t drop = 0; drop < q->columns.size(); ++drop) {
        if (IsLateColumn(q->tag, q->columns[drop].name)) continue;  // tested below
        ServerRows rows;
        rows.AddMsdb(true);
        TaggedResults& set = scope == QueryScope::kServer ? rows.server : rows.msdb;
        std::vector<ResultColumn> cols = q->columns;
        cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(drop));
        set[q->tag] = ResultSet(cols);
        if (q->tag == "server_info" || q->tag == "server_version" || q->tag == "dts_probe") {
          // One-row sets: an empty one fails on its row count; give it a row.
          set[q->tag].AppendRow({});
        }
        EXPECT_EQ(ErrorOf([&] { rows.Build(); }), kInvalidCatalogRows) << q->tag << "." << q->columns[drop].name;
      }
    }
  }
}

TEST(BuildServerModel, LateColumnsAreReadAndMayBeAbsent) {
  {
    ServerRows rows;
    rows.AddMsdb(false);
    rows.server.at("server_principals")
        .AppendRow({{"principal_id", 270},
                    {"name", "##cert login##"},
                    {"type", "C"},
                    {"sid", std::string("\x05\x06", 2)},
                    {"certificate_name", "SignCert"},
                    {"create_date", "2020-01-01T00:00:00.000"}});
    rows.msdb.at("agent_alerts")
        .AppendRow({{"id", 1},
                    {"name", "wmi"},
                    {"event_source", "WMI"},
                    {"wmi_namespace", "root\\Microsoft"},
                    {"wmi_query", "SELECT * FROM DDL_EVENTS"}});
    Server s = rows.Build();
    EXPECT_EQ(s.principals.at(270).certificate_name, "SignCert");
    EXPECT_FALSE(s.principals.at(270).asymmetric_key_name.has_value());
    EXPECT_FALSE(s.principals.at(260).certificate_name.has_value());
    EXPECT_EQ(s.agent.alerts.at(1).wmi_query, "SELECT * FROM DDL_EVENTS");
  }
  {
    // Rows written before these columns existed.
    ServerRows rows;
    rows.AddMsdb(false);
    for (auto [tag, set] : {std::pair{"server_principals", &rows.server}, std::pair{"agent_alerts", &rows.msdb}}) {
      std::vector<ResultColumn> cols;
      for (const ResultColumn& c : FindCatalogQuery(16, tag)->columns)
        if (!IsLateColumn(tag, c.name)) cols.push_back(c);
      (*set)[tag] = ResultSet(cols);
    }
    rows.server.at("server_principals")
        .AppendRow({{"principal_id", 270},
                    {"name", "old"},
                    {"type", "C"},
                    {"sid", std::string("\x05", 1)},
                    {"create_date", "2020-01-01T00:00:00.000"}});
    rows.msdb.at("agent_alerts").AppendRow({{"id", 1}, {"name", "old alert"}});
    Server s = rows.Build();
    EXPECT_FALSE(s.principals.at(270).certificate_name.has_value());
    EXPECT_FALSE(s.agent.alerts.at(1).wmi_namespace.has_value());
  }
  EXPECT_FALSE(IsLateColumn("server_principals", "sid"));
}

// Rows written before a late column or query existed still build, in every scope.
TEST(CatalogBuilder, EveryLateColumnAndTagMayBeAbsent) {
  struct Scope {
    QueryScope scope;
    const char* name;
  };
  for (Scope sc : {Scope{QueryScope::kServer, "server"}, Scope{QueryScope::kMsdb, "msdb"},
                   Scope{QueryScope::kDatabase, "database"}}) {
    for (const CatalogQuery* q : QueriesOfScope(16, sc.scope)) {
      std::vector<ResultColumn> cols;
      for (const ResultColumn& c : q->columns)
        if (!IsLateColumn(q->tag, c.name)) cols.push_back(c);
      const bool late_tag = IsLateTag(q->tag);
      if (cols.size() == q->columns.size() && !late_tag) continue;
      SCOPED_TRACE(std::string(sc.name) + " " + q->tag);
      ServerRows server;
      server.AddMsdb(true);
      DatabaseRows database;
      TaggedResults& set = sc.scope == QueryScope::kServer ? server.server
                           : sc.scope == QueryScope::kMsdb ? server.msdb
                                                           : database.rows;
      if (late_tag) {
        set.erase(q->tag);
      } else {
        set[q->tag] = ResultSet(cols);
        if (q->tag == "server_info" || q->tag == "server_version") set[q->tag].AppendRow({});  // keep the one row
      }
      Server s;
      ASSERT_EQ(ErrorOf([&] { s = server.Build(); }), 0);
      if (sc.scope == QueryScope::kDatabase) {
        EXPECT_EQ(ErrorOf([&] { BuildDatabaseContents(s, s.databases.at(7), database.rows); }), 0);
      }
    }
  }
}

TEST(FindPackageData, FindsTheVersionIgnoringGuidCase) {
  ResultSet rs(FindCatalogQuery(16, "dts_package_data")->columns);
  rs.AppendRow({{"id", "ABCD"}, {"versionid", "V1"}, {"packagedata", std::string("\xD0\xCF", 2)}});
  rs.AppendRow({{"id", "ABCD"}, {"versionid", "V2"}, {"packagedata", nullptr}});
  EXPECT_EQ(FindPackageData(rs, "abcd", "v1"), Bytes({0xD0, 0xCF}));
  EXPECT_EQ(FindPackageData(rs, "ABCD", "V2"), Bytes());
  EXPECT_FALSE(FindPackageData(rs, "ABCD", "V3").has_value());
  EXPECT_EQ(ErrorOf([] {
              FindPackageData(ResultSet({{"id", ColumnType::kNvarchar}}), "a", "b");
            }),
            kInvalidCatalogRows);
}

TEST(BoundaryLiteral, RendersByBaseType) {
  struct Case {
    const char* base;
    std::optional<std::string> text;
    const char* literal;
  };
  const Case cases[] = {
      {"int", "5", "5"},
      {"decimal", "-1.50", "-1.50"},
      {"varbinary", "0x0A", "0x0A"},
      {"nvarchar", "O'Brien", "N'O''Brien'"},
      {"datetime", "2020-01-01 00:00:00.000", "N'2020-01-01 00:00:00.000'"},
      {"int", std::nullopt, "NULL"},
  };
  for (const Case& c : cases) EXPECT_EQ(BoundaryLiteral(c.base, c.text), c.literal) << c.base;
}

TEST(RenderParameterType, LengthsPrecisionAndScale) {
  EXPECT_EQ(RenderParameterType("int", 4, 10, 0), "int");
  EXPECT_EQ(RenderParameterType("nvarchar", 100, 0, 0), "nvarchar(50)");
  EXPECT_EQ(RenderParameterType("varbinary", -1, 0, 0), "varbinary(max)");
  EXPECT_EQ(RenderParameterType("char", 8, 0, 0), "char(8)");
  EXPECT_EQ(RenderParameterType("decimal", 9, 10, 2), "decimal(10, 2)");
  EXPECT_EQ(RenderParameterType("datetime2", 8, 27, 7), "datetime2(7)");
}

}  // namespace
}  // namespace vantorel::catalog

namespace vantorel::catalog {
namespace {

// The whole instance's rows: copied into `Instance`, and a proxy's subsystems and grantees
// attached to their proxy (rows of a proxy that is not listed are passed over).
TEST(CatalogBuilder, TheWholeInstanceIsReadIntoTheModel) {
  ServerRows rows;
  rows.AddMsdb(true);
  rows.server.at("instance_messages")
      .AppendRow({{"message_id", 50001},
                  {"language_id", 1033},
                  {"language_name", "us_english"},
                  {"severity", 16},
                  {"is_event_logged", true},
                  {"text", "Import %s failed"}});
  rows.server.at("instance_configuration")
      .AppendRow({{"configuration_id", 1544},
                  {"name", "max server memory (MB)"},
                  {"value", 4096},
                  {"value_in_use", 4096},
                  {"is_dynamic", true},
                  {"is_advanced", true}});
  rows.server.at("instance_credentials")
      .AppendRow({{"credential_id", 65536},
                  {"name", "ekm"},
                  {"credential_identity", "user"},
                  {"target_type", "CRYPTOGRAPHIC PROVIDER"},
                  {"provider_name", "Vault"}});
  rows.msdb.at("agent_proxies")
      .AppendRow({{"proxy_id", 5}, {"name", "Runner"}, {"credential_id", 65536}, {"credential_name", "ekm"}});
  rows.msdb.at("agent_proxy_subsystems").AppendRow({{"proxy_id", 5}, {"subsystem", "CmdExec"}});
  rows.msdb.at("agent_proxy_subsystems").AppendRow({{"proxy_id", 9}, {"subsystem", "PowerShell"}});
  rows.msdb.at("agent_proxy_logins").AppendRow({{"proxy_id", 5}, {"flags", 2}, {"name", "SQLAgentUserRole"}});
  rows.msdb.at("agent_proxy_logins").AppendRow({{"proxy_id", 9}, {"flags", 0}, {"name", "nobody"}});
  const Server s = rows.Build();
  ASSERT_EQ(s.instance.messages.size(), 1U);
  EXPECT_EQ(s.instance.messages[0].language_name, "us_english");
  EXPECT_TRUE(s.instance.messages[0].is_event_logged);
  ASSERT_EQ(s.instance.configuration.size(), 1U);
  EXPECT_EQ(s.instance.configuration[0].value, 4096);
  EXPECT_FALSE(s.instance.configuration[0].minimum.has_value());
  ASSERT_EQ(s.instance.credentials.size(), 1U);
  EXPECT_EQ(s.instance.credentials[0].provider_name, "Vault");
  const AgentProxy& p = s.agent.proxies.at(5);
  EXPECT_EQ(p.credential_name, "ekm");
  EXPECT_EQ(p.subsystems, std::vector<std::string>{"CmdExec"});
  ASSERT_EQ(p.grantees.size(), 1U);
  EXPECT_EQ(p.grantees[0].flags, 2);
  EXPECT_EQ(p.grantees[0].name, "SQLAgentUserRole");
  EXPECT_EQ(s.agent.proxies.size(), 1U);
}

}  // namespace
}  // namespace vantorel::catalog

namespace vantorel::catalog {
namespace {

// Database Mail is read through its help procedures: a procedure that failed leaves a row
// holding its message, which is named among what could not be read, not taken for a row.
TEST(CatalogBuilder, DatabaseMailRowsAndAProcedureThatFailed) {
  ServerRows rows;
  rows.AddMsdb(true);
  rows.msdb.at("instance_mail_accounts").AppendRow({{"account_id", -1}, {"name", ""}, {"failed", "denied"}});
  rows.msdb.at("instance_mail_profiles").AppendRow({{"profile_id", 4}, {"name", "DBA"}});
  rows.msdb.at("instance_mail_profile_accounts")
      .AppendRow({{"profile_id", 4}, {"account_id", 9}, {"account_name", "Ops"}, {"sequence_number", 1}});
  rows.msdb.at("instance_mail_principal_profiles")
      .AppendRow({{"profile_id", 4}, {"principal_name", "public"}, {"is_default", true}});
  const Server s = rows.Build();
  EXPECT_TRUE(s.instance.mail_accounts.empty());
  ASSERT_EQ(s.instance.mail_unread.size(), 1U);
  EXPECT_NE(s.instance.mail_unread[0].find("accounts could not be read (denied)"), std::string::npos);
  ASSERT_EQ(s.instance.mail_profiles.size(), 1U);
  ASSERT_EQ(s.instance.mail_profiles[0].accounts.size(), 1U);
  EXPECT_EQ(s.instance.mail_profiles[0].accounts[0].account_name, "Ops");
  ASSERT_EQ(s.instance.mail_profiles[0].principals.size(), 1U);
  EXPECT_TRUE(s.instance.mail_profiles[0].principals[0].is_default);
}

}  // namespace
}  // namespace vantorel::catalog
