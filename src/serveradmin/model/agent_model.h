// The model of SQL Server Agent (msdb.dbo.sys* tables) and of the DTS packages stored in
// msdb: the part of a `Server` read by the msdb queries (agent_queries.h). Part of the
// catalog model (catalog_model.h holds its conventions).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/model_basics.h"

namespace vantorel::catalog {

// ---------------------------------------------------------------------------------------
// SQL Server Agent (msdb).

struct AgentCategory {  // syscategories
  int32_t category_id = 0;
  int32_t category_class = 1;  // 1 job, 2 alert, 3 operator
  int32_t category_type = 1;   // 1 local, 2 multi-server, 3 none
  std::string name;
};

struct AgentOperator {  // sysoperators
  int32_t id = 0;
  std::string name;
  bool enabled = true;
  std::optional<std::string> email_address;
  std::optional<std::string> pager_address;
  std::optional<std::string> netsend_address;
  int32_t weekday_pager_start_time = 90000;  // HHMMSS
  int32_t weekday_pager_end_time = 180000;
  int32_t saturday_pager_start_time = 90000;
  int32_t saturday_pager_end_time = 180000;
  int32_t sunday_pager_start_time = 90000;
  int32_t sunday_pager_end_time = 180000;
  int32_t pager_days = 0;  // bitmask, 1 = Sunday
  int32_t category_id = 0;
};

struct AgentAlert {  // sysalerts
  int32_t id = 0;
  std::string name;
  std::string event_source = "MSSQLServer";
  int32_t message_id = 0;
  int32_t severity = 0;
  bool enabled = true;
  int32_t delay_between_responses = 0;  // seconds
  std::optional<std::string> notification_message;
  int32_t include_event_description = 0;  // bitmask: 1 email, 2 pager, 4 net send
  std::optional<std::string> database_name;
  std::optional<std::string> event_description_keyword;
  std::optional<std::string> job_id;  // GUID; NULL or the empty GUID = no job
  std::optional<std::string> performance_condition;
  int32_t category_id = 0;
  // WMI event alerts: the namespace and the WQL query (NULL for other alerts).
  std::optional<std::string> wmi_namespace;
  std::optional<std::string> wmi_query;
};

struct AgentNotification {  // sysnotifications
  int32_t alert_id = 0;
  int32_t operator_id = 0;
  int32_t notification_method = 1;  // bitmask: 1 email, 2 pager, 4 net send
};

struct AgentJobStep {  // sysjobsteps
  int32_t step_id = 0;
  std::string step_name;
  std::string subsystem = "TSQL";
  std::optional<std::string> command;
  int32_t flags = 0;
  std::optional<std::string> additional_parameters;
  int32_t cmdexec_success_code = 0;
  int32_t on_success_action = 1;  // 1 quit with success, 2 quit with failure, 3 next, 4 go to
  int32_t on_success_step_id = 0;
  int32_t on_fail_action = 2;
  int32_t on_fail_step_id = 0;
  std::optional<std::string> server;
  std::optional<std::string> database_name;
  std::optional<std::string> database_user_name;
  int32_t retry_attempts = 0;
  int32_t retry_interval = 0;  // minutes
  int32_t os_run_priority = 0;
  std::optional<std::string> output_file_name;
  std::optional<int32_t> proxy_id;
};

struct AgentSchedule {  // sysschedules
  int32_t schedule_id = 0;
  std::string schedule_uid;  // GUID
  std::string name;
  bool enabled = true;
  std::optional<Bytes> owner_sid;
  int32_t freq_type = 0;
  int32_t freq_interval = 0;
  int32_t freq_subday_type = 0;
  int32_t freq_subday_interval = 0;
  int32_t freq_relative_interval = 0;
  int32_t freq_recurrence_factor = 0;
  int32_t active_start_date = 0;  // yyyymmdd
  int32_t active_end_date = 99991231;
  int32_t active_start_time = 0;  // hhmmss
  int32_t active_end_time = 235959;
};

struct AgentJob {      // sysjobs (+ its steps, schedule ids and servers)
  std::string job_id;  // GUID
  std::string name;
  bool enabled = true;
  std::optional<std::string> description;
  int32_t start_step_id = 1;
  int32_t category_id = 0;
  std::optional<Bytes> owner_sid;
  std::optional<std::string> owner_login_name;  // derived: SUSER_SNAME(owner_sid), NULL if gone
  int32_t delete_level = 0;
  int32_t notify_level_eventlog = 2;  // 0 never, 1 success, 2 failure, 3 always
  int32_t notify_level_email = 0;
  int32_t notify_level_netsend = 0;
  int32_t notify_level_page = 0;
  int32_t notify_email_operator_id = 0;
  int32_t notify_netsend_operator_id = 0;
  int32_t notify_page_operator_id = 0;
  std::string date_created;
  std::vector<AgentJobStep> steps;    // by step_id
  std::vector<int32_t> schedule_ids;  // sysjobschedules; schedules may be shared
  std::vector<int32_t> server_ids;    // sysjobservers; 0 = local
};

struct AgentProxy {  // sysproxies
  int32_t proxy_id = 0;
  std::string name;
  std::optional<int32_t> credential_id;
  std::optional<std::string> credential_name;  // the credential of that id (master.sys.credentials)
  std::optional<bool> enabled;
  std::optional<std::string> description;
  std::vector<std::string> subsystems;  // derived: sysproxysubsystem with syssubsystems' names
  struct Grantee {
    int32_t flags = 0;  // 0 a login, 1 a fixed server role, 2 an msdb role
    std::optional<std::string> name;
  };
  std::vector<Grantee> grantees;  // derived: sysproxylogin
};

struct Agent {
  std::map<int32_t, AgentCategory> categories;
  std::map<int32_t, AgentOperator> operators;
  std::map<int32_t, AgentAlert> alerts;
  std::vector<AgentNotification> notifications;
  std::map<std::string, AgentJob> jobs;  // by job_id
  std::map<int32_t, AgentSchedule> schedules;
  std::map<int32_t, AgentProxy> proxies;
  // What the reading login could not read, one sentence each for the log ("The SQL Agent
  // jobs were not read: the login may not select from msdb.dbo.sysschedules."); a part not
  // read holds nothing, never half of itself. Empty where everything was read.
  struct Unread {
    std::vector<std::string> operators, alerts, jobs, proxies;
  } unread;
};

// ---------------------------------------------------------------------------------------
// DTS packages (msdb.dbo.sysdtspackages): one row per stored version.

struct DtsPackageVersion {
  std::string name;
  std::string id;         // package GUID, shared by every version
  std::string versionid;  // version GUID
  std::optional<std::string> description;
  std::optional<std::string> categoryid;
  std::string createdate;  // the newest version of an id has the greatest createdate
  std::optional<std::string> owner;
  std::optional<Bytes> owner_sid;
  int32_t packagetype = 0;
  // The stored bytes (packagedata), read separately from the list: absent until read.
  std::optional<Bytes> packagedata;
};

}  // namespace vantorel::catalog
