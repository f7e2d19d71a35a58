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

struct MsdbQueryDefs {
  QueryDef categories, operators, alerts, notifications, jobs, job_steps, schedules, job_schedules, job_servers,
      proxies, proxy_subsystems, proxy_logins, dts_probe, dts_packages, dts_package_data;
  // Every query of the scope, in run order.
  std::vector<const QueryDef*> All() const {
    return {&categories,       &operators,    &alerts,        &notifications, &jobs,
            &job_steps,        &schedules,    &job_schedules, &job_servers,   &proxies,
            &proxy_subsystems, &proxy_logins, &dts_probe,     &dts_packages,  &dts_package_data};
  }
};

const MsdbQueryDefs& MsdbQueries();

}  // namespace vantorel::catalog
