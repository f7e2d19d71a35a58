#include "serveradmin/model/agent_queries.h"

#include <algorithm>
#include <memory>

namespace vantorel::catalog {

namespace {

using T = ColumnType;

// The WMI namespace and query of the alerts are not columns of msdb.dbo.sysalerts; only
// msdb.dbo.sp_help_alert reports them (for its callers: sysadmin, SQLAgentOperatorRole).
// Its result set is taken into a table variable, its columns in the documented order and
// wide enough for any value; where the procedure cannot be run the table stays empty and
// the alerts read no WMI columns. Statements without semicolons: the batch joins the
// queries with them.
constexpr const char* kAlertWmiPrelude =
    "DECLARE @vantorel_alert_wmi TABLE (id int NULL, name nvarchar(4000) NULL, event_source nvarchar(4000) NULL,"
    " event_category_id int NULL, event_id int NULL, message_id int NULL, severity int NULL, enabled int NULL,"
    " delay_between_responses int NULL, last_occurrence_date int NULL, last_occurrence_time int NULL,"
    " last_response_date int NULL, last_response_time int NULL, notification_message nvarchar(4000) NULL,"
    " include_event_description int NULL, database_name nvarchar(4000) NULL,"
    " event_description_keyword nvarchar(4000) NULL, occurrence_count int NULL, count_reset_date int NULL,"
    " count_reset_time int NULL, job_id uniqueidentifier NULL, job_name nvarchar(4000) NULL,"
    " has_notification int NULL, flags int NULL, performance_condition nvarchar(4000) NULL,"
    " category_name nvarchar(4000) NULL, wmi_namespace nvarchar(4000) NULL, wmi_query nvarchar(4000) NULL,"
    " type int NULL)"
    " BEGIN TRY INSERT INTO @vantorel_alert_wmi EXEC msdb.dbo.sp_help_alert END TRY"
    " BEGIN CATCH DELETE FROM @vantorel_alert_wmi END CATCH";

// The msdb tables of each part of the Agent, declared once: the guards of the queries and
// the rights query are written from them.
const std::vector<std::string>& TablesOf(AgentPart part) {
  static const std::vector<std::string> operators = {"sysoperators", "syscategories"};
  static const std::vector<std::string> alerts = {"sysalerts", "sysnotifications", "syscategories"};
  static const std::vector<std::string> jobs = {"sysjobs",         "sysjobsteps",   "sysschedules",
                                                "sysjobschedules", "sysjobservers", "syscategories"};
  static const std::vector<std::string> proxies = {"sysproxies", "sysproxysubsystem", "syssubsystems", "sysproxylogin"};
  switch (part) {
    case AgentPart::kOperators:
      return operators;
    case AgentPart::kAlerts:
      return alerts;
    case AgentPart::kJobs:
      return jobs;
    case AgentPart::kProxies:
      break;
  }
  return proxies;
}

const char* Keep(std::string text) {
  static std::vector<std::unique_ptr<std::string>> kept;
  kept.push_back(std::make_unique<std::string>(std::move(text)));
  return kept.back()->c_str();
}

// The condition under which a query reads its msdb tables: the login may select from each.
const char* MaySelect(std::initializer_list<const char*> tables) {
  std::string guard;
  for (const char* t : tables) {
    if (!guard.empty()) guard += " AND ";
    guard += std::string("HAS_PERMS_BY_NAME(N'msdb.dbo.") + t + "', N'OBJECT', N'SELECT') = 1";
  }
  return Keep(std::move(guard));
}

// Every table of every part, once, as the rows of a table value constructor.
const char* RightsFrom() {
  std::vector<std::string> seen;
  std::string values;
  for (AgentPart part : kAllAgentParts)
    for (const std::string& t : TablesOf(part)) {
      if (std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
      seen.push_back(t);
      values += (values.empty() ? "(N'" : ", (N'") + t + "')";
    }
  return Keep("FROM (VALUES " + values + ") AS t (table_name)");
}

MsdbQueryDefs Declare() {
  using C = AgentCategory;
  using O = AgentOperator;
  using A = AgentAlert;
  using N = AgentNotification;
  using J = AgentJob;
  using St = AgentJobStep;
  using Sc = AgentSchedule;
  using L = JobLinkRow;
  using P = DtsPackageVersion;
  MsdbQueryDefs m;
  // What of msdb's tables the login may read: a query of a table it may not select from
  // reads no rows (its guard), and the rows here say why.
  m.read_rights = {
      "msdb_read_rights",
      QueryScope::kMsdb,
      {
          Col<&MsdbReadRight::table_name>("table_name", T::kNvarchar, "t.table_name"),
          Col<&MsdbReadRight::may_select>(
              "may_select", T::kBit, "ISNULL(HAS_PERMS_BY_NAME(N'msdb.dbo.' + t.table_name, N'OBJECT', N'SELECT'), 0)"),
      },
      RightsFrom(),
      "t.table_name"};
  m.read_rights.late = true;
  m.categories = {"agent_categories",
                  QueryScope::kMsdb,
                  {
                      Col<&C::category_id>("category_id", T::kInt, "c.category_id"),
                      Col<&C::category_class>("category_class", T::kInt, "c.category_class"),
                      Col<&C::category_type>("category_type", T::kInt, "c.category_type"),
                      Col<&C::name>("name", T::kNvarchar, "c.name"),
                  },
                  "FROM msdb.dbo.syscategories AS c",
                  "c.category_id"};
  m.operators = {
      "agent_operators",
      QueryScope::kMsdb,
      {
          Col<&O::id>("id", T::kInt, "o.id"),
          Col<&O::name>("name", T::kNvarchar, "o.name"),
          Col<&O::enabled>("enabled", T::kBit, "o.enabled"),
          Col<&O::email_address>("email_address", T::kNvarchar, "o.email_address"),
          Col<&O::pager_address>("pager_address", T::kNvarchar, "o.pager_address"),
          Col<&O::netsend_address>("netsend_address", T::kNvarchar, "o.netsend_address"),
          Col<&O::weekday_pager_start_time>("weekday_pager_start_time", T::kInt, "o.weekday_pager_start_time"),
          Col<&O::weekday_pager_end_time>("weekday_pager_end_time", T::kInt, "o.weekday_pager_end_time"),
          Col<&O::saturday_pager_start_time>("saturday_pager_start_time", T::kInt, "o.saturday_pager_start_time"),
          Col<&O::saturday_pager_end_time>("saturday_pager_end_time", T::kInt, "o.saturday_pager_end_time"),
          Col<&O::sunday_pager_start_time>("sunday_pager_start_time", T::kInt, "o.sunday_pager_start_time"),
          Col<&O::sunday_pager_end_time>("sunday_pager_end_time", T::kInt, "o.sunday_pager_end_time"),
          Col<&O::pager_days>("pager_days", T::kInt, "o.pager_days"),
          Col<&O::category_id>("category_id", T::kInt, "o.category_id"),
      },
      "FROM msdb.dbo.sysoperators AS o",
      "o.id"};
  m.alerts = {
      "agent_alerts",
      QueryScope::kMsdb,
      {
          Col<&A::id>("id", T::kInt, "a.id"),
          Col<&A::name>("name", T::kNvarchar, "a.name"),
          Col<&A::event_source>("event_source", T::kNvarchar, "a.event_source"),
          Col<&A::message_id>("message_id", T::kInt, "a.message_id"),
          Col<&A::severity>("severity", T::kInt, "a.severity"),
          Col<&A::enabled>("enabled", T::kBit, "a.enabled"),
          Col<&A::delay_between_responses>("delay_between_responses", T::kInt, "a.delay_between_responses"),
          Col<&A::notification_message>("notification_message", T::kNvarchar, "a.notification_message"),
          Col<&A::include_event_description>("include_event_description", T::kInt, "a.include_event_description"),
          Col<&A::database_name>("database_name", T::kNvarchar, "a.database_name"),
          Col<&A::event_description_keyword>("event_description_keyword", T::kNvarchar, "a.event_description_keyword"),
          Col<&A::job_id>("job_id", T::kNvarchar, "a.job_id"),
          Col<&A::performance_condition>("performance_condition", T::kNvarchar, "a.performance_condition"),
          Col<&A::category_id>("category_id", T::kInt, "a.category_id"),
          Col<&A::wmi_namespace>("wmi_namespace", T::kNvarchar, "w.wmi_namespace").Late(),
          Col<&A::wmi_query>("wmi_query", T::kNvarchar, "w.wmi_query").Late(),
      },
      "FROM msdb.dbo.sysalerts AS a LEFT JOIN @vantorel_alert_wmi AS w ON w.id = a.id",
      "a.id"};
  m.alerts.prelude = kAlertWmiPrelude;
  m.notifications = {"agent_notifications",
                     QueryScope::kMsdb,
                     {
                         Col<&N::alert_id>("alert_id", T::kInt, "n.alert_id"),
                         Col<&N::operator_id>("operator_id", T::kInt, "n.operator_id"),
                         Col<&N::notification_method>("notification_method", T::kInt, "n.notification_method"),
                     },
                     "FROM msdb.dbo.sysnotifications AS n",
                     "n.alert_id, n.operator_id"};
  m.jobs = {
      "agent_jobs",
      QueryScope::kMsdb,
      {
          Col<&J::job_id>("job_id", T::kNvarchar, "j.job_id"),
          Col<&J::name>("name", T::kNvarchar, "j.name"),
          Col<&J::enabled>("enabled", T::kBit, "j.enabled"),
          Col<&J::description>("description", T::kNvarchar, "j.description"),
          Col<&J::start_step_id>("start_step_id", T::kInt, "j.start_step_id"),
          Col<&J::category_id>("category_id", T::kInt, "j.category_id"),
          // NULL when the owner's login is gone; the builder then names it by SID.
          Col<&J::owner_login_name>("owner_login_name", T::kNvarchar, "SUSER_SNAME(j.owner_sid)"),
          Col<&J::delete_level>("delete_level", T::kInt, "j.delete_level"),
          Col<&J::notify_level_eventlog>("notify_level_eventlog", T::kInt, "j.notify_level_eventlog"),
          Col<&J::notify_level_email>("notify_level_email", T::kInt, "j.notify_level_email"),
          Col<&J::notify_level_netsend>("notify_level_netsend", T::kInt, "j.notify_level_netsend"),
          Col<&J::notify_level_page>("notify_level_page", T::kInt, "j.notify_level_page"),
          Col<&J::notify_email_operator_id>("notify_email_operator_id", T::kInt, "j.notify_email_operator_id"),
          Col<&J::notify_netsend_operator_id>("notify_netsend_operator_id", T::kInt, "j.notify_netsend_operator_id"),
          Col<&J::notify_page_operator_id>("notify_page_operator_id", T::kInt, "j.notify_page_operator_id"),
          Col<&J::date_created>("date_created", T::kDatetime, "j.date_created"),
          Col<&J::owner_sid>("owner_sid", T::kVarbinaryMax, "j.owner_sid"),
      },
      "FROM msdb.dbo.sysjobs AS j",
      "j.name, j.job_id"};
  m.job_steps = {
      "agent_job_steps",
      QueryScope::kMsdb,
      {
          Col("job_id", T::kNvarchar, "s.job_id").Key(),
          Col<&St::step_id>("step_id", T::kInt, "s.step_id"),
          Col<&St::step_name>("step_name", T::kNvarchar, "s.step_name"),
          Col<&St::subsystem>("subsystem", T::kNvarchar, "s.subsystem"),
          Col<&St::flags>("flags", T::kInt, "s.flags"),
          Col<&St::cmdexec_success_code>("cmdexec_success_code", T::kInt, "s.cmdexec_success_code"),
          Col<&St::on_success_action>("on_success_action", T::kInt, "s.on_success_action"),
          Col<&St::on_success_step_id>("on_success_step_id", T::kInt, "s.on_success_step_id"),
          Col<&St::on_fail_action>("on_fail_action", T::kInt, "s.on_fail_action"),
          Col<&St::on_fail_step_id>("on_fail_step_id", T::kInt, "s.on_fail_step_id"),
          Col<&St::server>("server", T::kNvarchar, "s.server"),
          Col<&St::database_name>("database_name", T::kNvarchar, "s.database_name"),
          Col<&St::database_user_name>("database_user_name", T::kNvarchar, "s.database_user_name"),
          Col<&St::retry_attempts>("retry_attempts", T::kInt, "s.retry_attempts"),
          Col<&St::retry_interval>("retry_interval", T::kInt, "s.retry_interval"),
          Col<&St::os_run_priority>("os_run_priority", T::kInt, "s.os_run_priority"),
          Col<&St::output_file_name>("output_file_name", T::kNvarchar, "s.output_file_name"),
          Col<&St::proxy_id>("proxy_id", T::kInt, "s.proxy_id"),
          Col<&St::command>("command", T::kNvarcharMax, "s.command"),
          Col<&St::additional_parameters>("additional_parameters", T::kNvarcharMax, "s.additional_parameters"),
      },
      "FROM msdb.dbo.sysjobsteps AS s",
      "s.job_id, s.step_id"};
  m.schedules = {"agent_schedules",
                 QueryScope::kMsdb,
                 {
                     Col<&Sc::schedule_id>("schedule_id", T::kInt, "s.schedule_id"),
                     Col<&Sc::schedule_uid>("schedule_uid", T::kNvarchar, "s.schedule_uid"),
                     Col<&Sc::name>("name", T::kNvarchar, "s.name"),
                     Col<&Sc::enabled>("enabled", T::kBit, "s.enabled"),
                     Col<&Sc::freq_type>("freq_type", T::kInt, "s.freq_type"),
                     Col<&Sc::freq_interval>("freq_interval", T::kInt, "s.freq_interval"),
                     Col<&Sc::freq_subday_type>("freq_subday_type", T::kInt, "s.freq_subday_type"),
                     Col<&Sc::freq_subday_interval>("freq_subday_interval", T::kInt, "s.freq_subday_interval"),
                     Col<&Sc::freq_relative_interval>("freq_relative_interval", T::kInt, "s.freq_relative_interval"),
                     Col<&Sc::freq_recurrence_factor>("freq_recurrence_factor", T::kInt, "s.freq_recurrence_factor"),
                     Col<&Sc::active_start_date>("active_start_date", T::kInt, "s.active_start_date"),
                     Col<&Sc::active_end_date>("active_end_date", T::kInt, "s.active_end_date"),
                     Col<&Sc::active_start_time>("active_start_time", T::kInt, "s.active_start_time"),
                     Col<&Sc::active_end_time>("active_end_time", T::kInt, "s.active_end_time"),
                     Col<&Sc::owner_sid>("owner_sid", T::kVarbinaryMax, "s.owner_sid"),
                 },
                 "FROM msdb.dbo.sysschedules AS s",
                 "s.schedule_id"};
  m.job_schedules = {"agent_job_schedules",
                     QueryScope::kMsdb,
                     {
                         Col<&L::job_id>("job_id", T::kNvarchar, "js.job_id"),
                         Col<&L::linked_id>("schedule_id", T::kInt, "js.schedule_id"),
                     },
                     "FROM msdb.dbo.sysjobschedules AS js",
                     "js.job_id, js.schedule_id"};
  m.job_servers = {"agent_job_servers",
                   QueryScope::kMsdb,
                   {
                       Col<&L::job_id>("job_id", T::kNvarchar, "jv.job_id"),
                       Col<&L::linked_id>("server_id", T::kInt, "jv.server_id"),
                   },
                   "FROM msdb.dbo.sysjobservers AS jv",
                   "jv.job_id, jv.server_id"};
  m.proxies = {"agent_proxies",
               QueryScope::kMsdb,
               {
                   Col<&AgentProxy::proxy_id>("proxy_id", T::kInt, "p.proxy_id"),
                   Col<&AgentProxy::name>("name", T::kNvarchar, "p.name"),
                   Col<&AgentProxy::credential_id>("credential_id", T::kInt, "p.credential_id").Late(),
                   Col<&AgentProxy::credential_name>(
                       "credential_name", T::kNvarchar,
                       "(SELECT c.name FROM master.sys.credentials AS c WHERE c.credential_id = p.credential_id)")
                       .Late(),
                   Col<&AgentProxy::enabled>("enabled", T::kBit, "p.enabled").Late(),
                   Col<&AgentProxy::description>("description", T::kNvarchar, "p.description").Late(),
               },
               "FROM msdb.dbo.sysproxies AS p",
               "p.proxy_id"};
  // The subsystems each proxy serves, by name, and who may use it: a login or a fixed
  // server role by SID, an msdb role by its principal id.
  m.proxy_subsystems = {
      "agent_proxy_subsystems",
      QueryScope::kMsdb,
      {
          Col<&ProxySubsystemRow::proxy_id>("proxy_id", T::kInt, "ps.proxy_id"),
          Col<&ProxySubsystemRow::subsystem>(
              "subsystem", T::kNvarchar,
              "(SELECT s.subsystem FROM msdb.dbo.syssubsystems AS s WHERE s.subsystem_id = ps.subsystem_id)"),
      },
      "FROM msdb.dbo.sysproxysubsystem AS ps",
      "ps.proxy_id, ps.subsystem_id"};
  m.proxy_subsystems.late = true;
  m.proxy_logins = {"agent_proxy_logins",
                    QueryScope::kMsdb,
                    {
                        Col<&ProxyLoginRow::proxy_id>("proxy_id", T::kInt, "pl.proxy_id"),
                        Col<&ProxyLoginRow::flags>("flags", T::kInt, "pl.flags"),
                        Col<&ProxyLoginRow::name>(
                            "name", T::kNvarchar,
                            "CASE WHEN pl.flags = 2 THEN (SELECT dp.name FROM msdb.sys.database_principals AS dp"
                            " WHERE dp.principal_id = pl.principal_id) ELSE (SELECT sp.name FROM"
                            " master.sys.server_principals AS sp WHERE sp.sid = pl.sid) END"),
                    },
                    "FROM msdb.dbo.sysproxylogin AS pl",
                    "pl.proxy_id, pl.flags, pl.principal_id"};
  m.proxy_logins.late = true;
  m.categories.guard = MaySelect({"syscategories"});
  m.operators.guard = MaySelect({"sysoperators"});
  m.alerts.guard = MaySelect({"sysalerts"});
  m.notifications.guard = MaySelect({"sysnotifications"});
  m.jobs.guard = MaySelect({"sysjobs"});
  m.job_steps.guard = MaySelect({"sysjobsteps"});
  m.schedules.guard = MaySelect({"sysschedules"});
  m.job_schedules.guard = MaySelect({"sysjobschedules"});
  m.job_servers.guard = MaySelect({"sysjobservers"});
  m.proxies.guard = MaySelect({"sysproxies"});
  m.proxy_subsystems.guard = MaySelect({"sysproxysubsystem", "syssubsystems"});
  m.proxy_logins.guard = MaySelect({"sysproxylogin"});
  m.dts_probe = {
      "dts_probe",
      QueryScope::kMsdb,
      {Col<&Server::has_dts_packages_table>(
          "has_table", T::kInt, "CASE WHEN OBJECT_ID(N'msdb.dbo.sysdtspackages', N'U') IS NULL THEN 0 ELSE 1 END")},
      "",
      ""};
  m.dts_packages = {"dts_packages",
                    QueryScope::kMsdb,
                    {
                        Col<&P::name>("name", T::kNvarchar, "p.name"),
                        Col<&P::id>("id", T::kNvarchar, "p.id"),
                        Col<&P::versionid>("versionid", T::kNvarchar, "p.versionid"),
                        Col<&P::description>("description", T::kNvarchar, "p.description"),
                        Col<&P::categoryid>("categoryid", T::kNvarchar, "p.categoryid"),
                        Col<&P::createdate>("createdate", T::kDatetime, "p.createdate"),
                        Col<&P::owner>("owner", T::kNvarchar, "p.owner"),
                        Col<&P::packagetype>("packagetype", T::kInt, "p.packagetype"),
                        Col<&P::owner_sid>("owner_sid", T::kVarbinaryMax, "p.owner_sid"),
                    },
                    "FROM msdb.dbo.sysdtspackages AS p",
                    "p.name, p.createdate, p.versionid",
                    /*needs_dts_table=*/true};
  // The package section lists the packages itself and names a refusal there.
  m.dts_packages.guard = MaySelect({"sysdtspackages"});
  // The stored bytes, read on demand one version at a time (FindPackageData).
  m.dts_package_data = {"dts_package_data",
                        QueryScope::kMsdb,
                        {
                            Col<&PackageDataRow::id>("id", T::kNvarchar, "p.id"),
                            Col<&PackageDataRow::versionid>("versionid", T::kNvarchar, "p.versionid"),
                            Col<&PackageDataRow::packagedata>("packagedata", T::kVarbinaryMax, "p.packagedata"),
                        },
                        "FROM msdb.dbo.sysdtspackages AS p",
                        "p.id, p.versionid",
                        /*needs_dts_table=*/true,
                        /*on_demand=*/true};
  return m;
}

}  // namespace

const std::vector<std::string>& AgentPartTables(AgentPart part) { return TablesOf(part); }

const MsdbQueryDefs& MsdbQueries() {
  static const MsdbQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
