// The server-level queries of the whole instance beyond logins and backup devices:
// user-defined messages, the configuration options and credentials. Read once per
// connection with the server's other queries; each added after snapshot files were first
// written, so a file made before reads them as empty.
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp writes the select lists from these declarations and
// instance_builder.cpp copies the rows into the `Instance`. Internal to the model.
#pragma once

#include <vector>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

struct InstanceQueryDefs {
  QueryDef messages, configuration, credentials, endpoints, linked_servers, linked_logins, server_triggers,
      server_trigger_events;
  QueryDef resource_pools, workload_groups, resource_governor;
  QueryDef audits, audit_specifications, audit_specification_details;
  QueryDef event_sessions, event_session_events, event_session_actions, event_session_targets, event_session_fields;
  // Every query of the scope, in run order.
  std::vector<const QueryDef*> All() const {
    return {&messages,
            &configuration,
            &credentials,
            &endpoints,
            &linked_servers,
            &linked_logins,
            &server_triggers,
            &server_trigger_events,
            &resource_pools,
            &workload_groups,
            &resource_governor,
            &audits,
            &audit_specifications,
            &audit_specification_details,
            &event_sessions,
            &event_session_events,
            &event_session_actions,
            &event_session_targets,
            &event_session_fields};
  }
};

const InstanceQueryDefs& InstanceQueries();

// The msdb queries of the whole instance: Database Mail, read through its help procedures
// into table variables; a procedure that fails leaves one row whose `failed` column holds
// its message.
struct InstanceMsdbQueryDefs {
  QueryDef mail_accounts, mail_profiles, mail_profile_accounts, mail_principal_profiles, mail_configuration;
  std::vector<const QueryDef*> All() const {
    return {&mail_accounts, &mail_profiles, &mail_profile_accounts, &mail_principal_profiles, &mail_configuration};
  }
};

const InstanceMsdbQueryDefs& InstanceMsdbQueries();

}  // namespace vantorel::catalog
