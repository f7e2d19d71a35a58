// The msdb queries: SQL Server Agent (categories, operators, alerts, jobs, schedules,
// proxies) and the DTS package list, read once per connection with three-part names.
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp writes the select lists from these declarations and
// agent_builder.cpp copies the rows into the `Agent` and the DTS package list.
// Internal to the model.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

// A row of sysjobschedules or sysjobservers: a job and the schedule or server it uses.
struct JobLinkRow {
  std::string job_id;
  int32_t linked_id = 0;
};

// A row of dts_package_data: the stored bytes of one package version (read one cell at
// a time, so only the version asked for is copied).
struct PackageDataRow {
  std::string id;
  std::string versionid;
  std::optional<Bytes> packagedata;
};

// A row of sysproxysubsystem with the subsystem's name.
struct ProxySubsystemRow {
  int32_t proxy_id = 0;
  std::optional<std::string> subsystem;
};

// A row of sysproxylogin with the name of the login or role it names.
struct ProxyLoginRow {
  int32_t proxy_id = 0;
  int32_t flags = 0;
  std::optional<std::string> name;
};

// A row of msdb_read_rights: whether the reading login may select from one msdb table the
// Agent's queries read ("sysjobs").
struct MsdbReadRight {
  std::string table_name;
  std::optional<bool> may_select;
};

struct MsdbQueryDefs {
  QueryDef read_rights, categories, operators, alerts, notifications, jobs, job_steps, schedules, job_schedules,
      job_servers, proxies, proxy_subsystems, proxy_logins, dts_probe, dts_packages, dts_package_data;
  // Every query of the scope, in run order.
  std::vector<const QueryDef*> All() const {
    return {&read_rights,  &categories, &operators,     &alerts,          &notifications, &jobs,
            &job_steps,    &schedules,  &job_schedules, &job_servers,     &proxies,       &proxy_subsystems,
            &proxy_logins, &dts_probe,  &dts_packages,  &dts_package_data};
  }
};

const MsdbQueryDefs& MsdbQueries();

// The parts of the Agent as the msdb tables they are read from. A login that may not select
// from one of them (msdb dbo tables are granted object by object: a service's administrator
// is not a sysadmin) reads none of that part: each of its queries reads a table only behind
// a check of the right, and msdb_read_rights says which the login lacks.
enum class AgentPart { kOperators, kAlerts, kJobs, kProxies };
inline constexpr AgentPart kAllAgentParts[] = {AgentPart::kOperators, AgentPart::kAlerts, AgentPart::kJobs,
                                               AgentPart::kProxies};
// The tables of a part ("sysoperators", "syscategories"), in msdb's dbo schema.
const std::vector<std::string>& AgentPartTables(AgentPart part);

}  // namespace vantorel::catalog
