#include "serveradmin/model/instance_queries.h"

#include <memory>
#include <string>

#include "serveradmin/model/instance_model.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

InstanceQueryDefs Declare() {
  InstanceQueryDefs m;
  // Every language of each user-defined message. A message language can be the message
  // language of several languages (British English shows its messages in us_english):
  // the first by langid names it.
  m.messages = {"instance_messages",
                QueryScope::kServer,
                {
                    Col<&UserMessage::message_id>("message_id", T::kInt, "m.message_id"),
                    Col<&UserMessage::language_id>("language_id", T::kInt, "m.language_id"),
                    Col<&UserMessage::language_name>("language_name", T::kNvarchar,
                                                     "(SELECT TOP (1) l.name FROM sys.syslanguages AS l"
                                                     " WHERE l.msglangid = m.language_id ORDER BY l.langid)"),
                    Col<&UserMessage::severity>("severity", T::kInt, "m.severity"),
                    Col<&UserMessage::is_event_logged>("is_event_logged", T::kBit, "m.is_event_logged"),
                    Col<&UserMessage::text>("text", T::kNvarchar, "m.text"),
                },
                "FROM sys.messages AS m WHERE m.message_id >= 50000",
                "m.message_id, m.language_id"};
  m.messages.late = true;
  // The values are sql_variant; every option's is an int.
  m.configuration = {
      "instance_configuration",
      QueryScope::kServer,
      {
          Col<&ConfigurationOption::configuration_id>("configuration_id", T::kInt, "c.configuration_id"),
          Col<&ConfigurationOption::name>("name", T::kNvarchar, "c.name"),
          Col<&ConfigurationOption::value>("value", T::kInt, "CONVERT(int, c.value)"),
          Col<&ConfigurationOption::minimum>("minimum", T::kInt, "CONVERT(int, c.minimum)"),
          Col<&ConfigurationOption::maximum>("maximum", T::kInt, "CONVERT(int, c.maximum)"),
          Col<&ConfigurationOption::value_in_use>("value_in_use", T::kInt, "CONVERT(int, c.value_in_use)"),
          Col<&ConfigurationOption::is_dynamic>("is_dynamic", T::kBit, "c.is_dynamic"),
          Col<&ConfigurationOption::is_advanced>("is_advanced", T::kBit, "c.is_advanced"),
      },
      "FROM sys.configurations AS c",
      "c.name, c.configuration_id"};
  m.configuration.late = true;
  m.credentials = {
      "instance_credentials",
      QueryScope::kServer,
      {
          Col<&Credential::credential_id>("credential_id", T::kInt, "c.credential_id"),
          Col<&Credential::name>("name", T::kNvarchar, "c.name"),
          Col<&Credential::credential_identity>("credential_identity", T::kNvarchar, "c.credential_identity"),
          Col<&Credential::target_type>("target_type", T::kNvarchar, "c.target_type"),
          Col<&Credential::provider_name>("provider_name", T::kNvarchar,
                                          "(SELECT cp.name FROM sys.cryptographic_providers AS cp"
                                          " WHERE c.target_type = N'CRYPTOGRAPHIC PROVIDER'"
                                          " AND cp.provider_id = c.target_id)"),
      },
      "FROM sys.credentials AS c",
      "c.name, c.credential_id"};
  m.credentials.late = true;
  using E = Endpoint;
  m.endpoints = {
      "instance_endpoints",
      QueryScope::kServer,
      {
          Col<&E::endpoint_id>("endpoint_id", T::kInt, "e.endpoint_id"),
          Col<&E::name>("name", T::kNvarchar, "e.name"),
          Col<&E::principal_id>("principal_id", T::kInt, "e.principal_id"),
          Col<&E::protocol_desc>("protocol_desc", T::kNvarchar, "e.protocol_desc"),
          Col<&E::type_desc>("type_desc", T::kNvarchar, "e.type_desc"),
          Col<&E::state_desc>("state_desc", T::kNvarchar, "e.state_desc"),
          Col<&E::is_admin_endpoint>("is_admin_endpoint", T::kBit, "e.is_admin_endpoint"),
          Col<&E::port>("port", T::kInt, "t.port"),
          Col<&E::is_dynamic_port>("is_dynamic_port", T::kBit, "t.is_dynamic_port"),
          Col<&E::ip_address>("ip_address", T::kNvarchar, "t.ip_address"),
          Col<&E::role_desc>("role_desc", T::kNvarchar, "m.role_desc"),
          Col<&E::is_encryption_enabled>("is_encryption_enabled", T::kBit, "m.is_encryption_enabled"),
          Col<&E::connection_auth_desc>("connection_auth_desc", T::kNvarchar,
                                        "COALESCE(m.connection_auth_desc, b.connection_auth_desc)"),
          Col<&E::certificate_name>("certificate_name", T::kNvarchar,
                                    "(SELECT c.name FROM master.sys.certificates AS c"
                                    " WHERE c.certificate_id = COALESCE(m.certificate_id, b.certificate_id))"),
          Col<&E::encryption_algorithm_desc>("encryption_algorithm_desc", T::kNvarchar,
                                             "COALESCE(m.encryption_algorithm_desc, b.encryption_algorithm_desc)"),
          Col<&E::is_message_forwarding_enabled>("is_message_forwarding_enabled", T::kBit,
                                                 "b.is_message_forwarding_enabled"),
          Col<&E::message_forwarding_size>("message_forwarding_size", T::kInt, "b.message_forwarding_size"),
      },
      "FROM sys.endpoints AS e"
      " LEFT JOIN sys.tcp_endpoints AS t ON t.endpoint_id = e.endpoint_id"
      " LEFT JOIN sys.database_mirroring_endpoints AS m ON m.endpoint_id = e.endpoint_id"
      " LEFT JOIN sys.service_broker_endpoints AS b ON b.endpoint_id = e.endpoint_id",
      "e.endpoint_id"};
  m.endpoints.late = true;
  using S = LinkedServer;
  m.linked_servers = {
      "instance_linked_servers",
      QueryScope::kServer,
      {
          Col<&S::server_id>("server_id", T::kInt, "s.server_id"),
          Col<&S::name>("name", T::kNvarchar, "s.name"),
          Col<&S::product>("product", T::kNvarchar, "s.product"),
          Col<&S::provider>("provider", T::kNvarchar, "s.provider"),
          Col<&S::data_source>("data_source", T::kNvarchar, "s.data_source"),
          Col<&S::location>("location", T::kNvarchar, "s.location"),
          Col<&S::provider_string>("provider_string", T::kNvarchar, "s.provider_string"),
          Col<&S::catalog>("catalog", T::kNvarchar, "s.catalog"),
          Col<&S::connect_timeout>("connect_timeout", T::kInt, "s.connect_timeout"),
          Col<&S::query_timeout>("query_timeout", T::kInt, "s.query_timeout"),
          Col<&S::is_remote_login_enabled>("is_remote_login_enabled", T::kBit, "s.is_remote_login_enabled"),
          Col<&S::is_rpc_out_enabled>("is_rpc_out_enabled", T::kBit, "s.is_rpc_out_enabled"),
          Col<&S::is_data_access_enabled>("is_data_access_enabled", T::kBit, "s.is_data_access_enabled"),
          Col<&S::is_collation_compatible>("is_collation_compatible", T::kBit, "s.is_collation_compatible"),
          Col<&S::uses_remote_collation>("uses_remote_collation", T::kBit, "s.uses_remote_collation"),
          Col<&S::collation_name>("collation_name", T::kNvarchar, "s.collation_name"),
          Col<&S::lazy_schema_validation>("lazy_schema_validation", T::kBit, "s.lazy_schema_validation"),
          Col<&S::is_remote_proc_transaction_promotion_enabled>("is_remote_proc_transaction_promotion_enabled", T::kBit,
                                                                "s.is_remote_proc_transaction_promotion_enabled"),
      },
      "FROM sys.servers AS s WHERE s.is_linked = 1 AND s.server_id <> 0",
      "s.server_id"};
  m.linked_servers.late = true;
  m.linked_logins = {
      "instance_linked_logins",
      QueryScope::kServer,
      {
          Col<&LinkedLoginRow::server_id>("server_id", T::kInt, "ll.server_id"),
          Col<&LinkedLoginRow::local_principal_id>("local_principal_id", T::kInt, "ll.local_principal_id"),
          Col<&LinkedLoginRow::uses_self_credential>("uses_self_credential", T::kBit, "ll.uses_self_credential"),
          Col<&LinkedLoginRow::remote_name>("remote_name", T::kNvarchar, "ll.remote_name"),
      },
      "FROM sys.linked_logins AS ll",
      "ll.server_id, ll.local_principal_id"};
  m.linked_logins.late = true;
  using G = ServerTrigger;
  m.server_triggers = {
      "instance_server_triggers",
      QueryScope::kServer,
      {
          Col<&G::object_id>("object_id", T::kInt, "t.object_id"),
          Col<&G::name>("name", T::kNvarchar, "t.name"),
          Col<&G::type>("type", T::kNvarchar, "RTRIM(t.type)"),
          Col<&G::is_disabled>("is_disabled", T::kBit, "t.is_disabled"),
          Col<&G::uses_ansi_nulls>("uses_ansi_nulls", T::kBit, "m.uses_ansi_nulls"),
          Col<&G::uses_quoted_identifier>("uses_quoted_identifier", T::kBit, "m.uses_quoted_identifier"),
          Col<&G::execute_as_principal_id>("execute_as_principal_id", T::kInt, "m.execute_as_principal_id"),
          Col<&G::definition>("definition", T::kNvarcharMax, "m.definition"),
      },
      "FROM sys.server_triggers AS t LEFT JOIN sys.server_sql_modules AS m ON m.object_id = t.object_id"
      " WHERE t.is_ms_shipped = 0",
      "t.object_id"};
  m.server_triggers.late = true;
  m.server_trigger_events = {"instance_server_trigger_events",
                             QueryScope::kServer,
                             {
                                 Col<&ServerTriggerEventRow::object_id>("object_id", T::kInt, "e.object_id"),
                                 Col<&ServerTriggerEventRow::type_desc>("type_desc", T::kNvarchar, "e.type_desc"),
                                 Col<&ServerTriggerEventRow::is_first>("is_first", T::kBit, "e.is_first"),
                                 Col<&ServerTriggerEventRow::is_last>("is_last", T::kBit, "e.is_last"),
                             },
                             "FROM sys.server_trigger_events AS e",
                             "e.object_id, e.type_desc"};
  m.server_trigger_events.late = true;
  // Resource Governor: the stored configuration (what ALTER RESOURCE GOVERNOR RECONFIGURE
  // applies), from 2008; the pools' CPU cap from 2012, their IOPS from 2014.
  using P = ResourcePool;
  m.resource_pools = {
      "instance_resource_pools",
      QueryScope::kServer,
      {
          Col<&P::pool_id>("pool_id", T::kInt, "p.pool_id"),
          Col<&P::name>("name", T::kNvarchar, "p.name"),
          Col<&P::min_cpu_percent>("min_cpu_percent", T::kInt, "p.min_cpu_percent"),
          Col<&P::max_cpu_percent>("max_cpu_percent", T::kInt, "p.max_cpu_percent"),
          Col<&P::cap_cpu_percent>("cap_cpu_percent", T::kInt, "p.cap_cpu_percent").Since(11),
          Col<&P::min_memory_percent>("min_memory_percent", T::kInt, "p.min_memory_percent"),
          Col<&P::max_memory_percent>("max_memory_percent", T::kInt, "p.max_memory_percent"),
          Col<&P::min_iops_per_volume>("min_iops_per_volume", T::kInt, "p.min_iops_per_volume").Since(12),
          Col<&P::max_iops_per_volume>("max_iops_per_volume", T::kInt, "p.max_iops_per_volume").Since(12),
      },
      "FROM sys.resource_governor_resource_pools AS p",
      "p.pool_id"};
  m.resource_pools.since = 10;
  m.resource_pools.late = true;
  using W = WorkloadGroup;
  m.workload_groups = {
      "instance_workload_groups",
      QueryScope::kServer,
      {
          Col<&W::group_id>("group_id", T::kInt, "g.group_id"),
          Col<&W::name>("name", T::kNvarchar, "g.name"),
          Col<&W::importance>("importance", T::kNvarchar, "g.importance"),
          Col<&W::request_max_memory_grant_percent>("request_max_memory_grant_percent", T::kInt,
                                                    "g.request_max_memory_grant_percent"),
          Col<&W::request_max_cpu_time_sec>("request_max_cpu_time_sec", T::kInt, "g.request_max_cpu_time_sec"),
          Col<&W::request_memory_grant_timeout_sec>("request_memory_grant_timeout_sec", T::kInt,
                                                    "g.request_memory_grant_timeout_sec"),
          Col<&W::max_dop>("max_dop", T::kInt, "g.max_dop"),
          Col<&W::group_max_requests>("group_max_requests", T::kInt, "g.group_max_requests"),
          Col<&W::pool_id>("pool_id", T::kInt, "g.pool_id"),
      },
      "FROM sys.resource_governor_workload_groups AS g",
      "g.group_id"};
  m.workload_groups.since = 10;
  m.workload_groups.late = true;
  // The classifier function is in master whichever database the batch runs in.
  using R = ResourceGovernorSettings;
  m.resource_governor = {
      "instance_resource_governor",
      QueryScope::kServer,
      {
          Col<&R::classifier_function_id>("classifier_function_id", T::kInt, "c.classifier_function_id"),
          Col<&R::is_enabled>("is_enabled", T::kBit, "c.is_enabled"),
          Col<&R::max_outstanding_io_per_volume>("max_outstanding_io_per_volume", T::kInt,
                                                 "c.max_outstanding_io_per_volume")
              .Since(12),
          Col<&R::classifier_schema>("classifier_schema", T::kNvarchar,
                                     "(SELECT s.name FROM master.sys.objects AS o"
                                     " JOIN master.sys.schemas AS s ON s.schema_id = o.schema_id"
                                     " WHERE o.object_id = c.classifier_function_id)"),
          Col<&R::classifier_name>("classifier_name", T::kNvarchar,
                                   "(SELECT o.name FROM master.sys.objects AS o"
                                   " WHERE o.object_id = c.classifier_function_id)"),
          Col<&R::classifier_definition>("classifier_definition", T::kNvarcharMax,
                                         "(SELECT m.definition FROM master.sys.sql_modules AS m"
                                         " WHERE m.object_id = c.classifier_function_id)"),
      },
      "FROM sys.resource_governor_configuration AS c",
      ""};
  m.resource_governor.since = 10;
  m.resource_governor.late = true;
  // Audits, from 2008; the filter and the file count without rollover from 2012.
  using A = ServerAudit;
  m.audits = {"instance_audits",
              QueryScope::kServer,
              {
                  Col<&A::audit_id>("audit_id", T::kInt, "a.audit_id"),
                  Col<&A::name>("name", T::kNvarchar, "a.name"),
                  Col<&A::audit_guid>("audit_guid", T::kNvarchar, "CONVERT(nvarchar(36), a.audit_guid)"),
                  Col<&A::type>("type", T::kNvarchar, "RTRIM(a.type)"),
                  Col<&A::on_failure>("on_failure", T::kInt, "a.on_failure"),
                  Col<&A::is_state_enabled>("is_state_enabled", T::kBit, "a.is_state_enabled"),
                  Col<&A::queue_delay>("queue_delay", T::kInt, "a.queue_delay"),
                  Col<&A::predicate>("predicate", T::kNvarchar, "a.predicate").Since(11),
                  Col<&A::max_file_size>("max_file_size", T::kInt,
                                         "CASE WHEN f.max_file_size <= 2147483647 THEN f.max_file_size END"),
                  Col<&A::max_rollover_files>("max_rollover_files", T::kInt, "f.max_rollover_files"),
                  Col<&A::max_files>("max_files", T::kInt, "f.max_files").Since(11),
                  Col<&A::reserved_disk_space>("reserved_disk_space", T::kInt, "f.reserved_disk_space"),
                  Col<&A::log_file_path>("log_file_path", T::kNvarchar, "f.log_file_path"),
              },
              "FROM sys.server_audits AS a LEFT JOIN sys.server_file_audits AS f ON f.audit_id = a.audit_id",
              "a.audit_id"};
  m.audits.since = 10;
  m.audits.late = true;
  using AS = ServerAuditSpecification;
  m.audit_specifications = {
      "instance_audit_specifications",
      QueryScope::kServer,
      {
          Col<&AS::server_specification_id>("server_specification_id", T::kInt, "s.server_specification_id"),
          Col<&AS::name>("name", T::kNvarchar, "s.name"),
          Col<&AS::audit_guid>("audit_guid", T::kNvarchar, "CONVERT(nvarchar(36), s.audit_guid)"),
          Col<&AS::is_state_enabled>("is_state_enabled", T::kBit, "s.is_state_enabled"),
      },
      "FROM sys.server_audit_specifications AS s",
      "s.server_specification_id"};
  m.audit_specifications.since = 10;
  m.audit_specifications.late = true;
  using D = ServerAuditSpecificationDetail;
  m.audit_specification_details = {
      "instance_audit_specification_details",
      QueryScope::kServer,
      {
          Col<&D::server_specification_id>("server_specification_id", T::kInt, "d.server_specification_id"),
          Col<&D::audit_action_name>("audit_action_name", T::kNvarchar, "d.audit_action_name"),
          Col<&D::is_group>("is_group", T::kBit, "d.is_group"),
      },
      "FROM sys.server_audit_specification_details AS d",
      "d.server_specification_id, d.audit_action_name"};
  m.audit_specification_details.since = 10;
  m.audit_specification_details.late = true;
  // Extended Events sessions, from 2008: every session (the built-in ones are told apart
  // by the scripter), its events with their filters and actions, its targets, and the
  // fields set on events and targets.
  using X = EventSession;
  m.event_sessions = {
      "instance_event_sessions",
      QueryScope::kServer,
      {
          Col<&X::event_session_id>("event_session_id", T::kInt, "s.event_session_id"),
          Col<&X::name>("name", T::kNvarchar, "s.name"),
          Col<&X::event_retention_mode_desc>("event_retention_mode_desc", T::kNvarchar, "s.event_retention_mode_desc"),
          Col<&X::max_dispatch_latency>("max_dispatch_latency", T::kInt, "s.max_dispatch_latency"),
          Col<&X::max_memory>("max_memory", T::kInt, "s.max_memory"),
          Col<&X::max_event_size>("max_event_size", T::kInt, "s.max_event_size"),
          Col<&X::memory_partition_mode_desc>("memory_partition_mode_desc", T::kNvarchar,
                                              "s.memory_partition_mode_desc"),
          Col<&X::track_causality>("track_causality", T::kBit, "s.track_causality"),
          Col<&X::startup_state>("startup_state", T::kBit, "s.startup_state"),
      },
      "FROM sys.server_event_sessions AS s",
      "s.event_session_id"};
  using XE = EventSessionEvent;
  m.event_session_events = {"instance_event_session_events",
                            QueryScope::kServer,
                            {
                                Col<&XE::event_session_id>("event_session_id", T::kInt, "e.event_session_id"),
                                Col<&XE::event_id>("event_id", T::kInt, "e.event_id"),
                                Col<&XE::name>("name", T::kNvarchar, "e.name"),
                                Col<&XE::package>("package", T::kNvarchar, "e.package"),
                                Col<&XE::predicate>("predicate", T::kNvarchar, "e.predicate"),
                            },
                            "FROM sys.server_event_session_events AS e",
                            "e.event_session_id, e.event_id"};
  using XA = EventSessionAction;
  m.event_session_actions = {"instance_event_session_actions",
                             QueryScope::kServer,
                             {
                                 Col<&XA::event_session_id>("event_session_id", T::kInt, "a.event_session_id"),
                                 Col<&XA::event_id>("event_id", T::kInt, "a.event_id"),
                                 Col<&XA::name>("name", T::kNvarchar, "a.name"),
                                 Col<&XA::package>("package", T::kNvarchar, "a.package"),
                             },
                             "FROM sys.server_event_session_actions AS a",
                             "a.event_session_id, a.event_id, a.package, a.name"};
  using XT = EventSessionTarget;
  m.event_session_targets = {"instance_event_session_targets",
                             QueryScope::kServer,
                             {
                                 Col<&XT::event_session_id>("event_session_id", T::kInt, "t.event_session_id"),
                                 Col<&XT::target_id>("target_id", T::kInt, "t.target_id"),
                                 Col<&XT::name>("name", T::kNvarchar, "t.name"),
                                 Col<&XT::package>("package", T::kNvarchar, "t.package"),
                             },
                             "FROM sys.server_event_session_targets AS t",
                             "t.event_session_id, t.target_id"};
  using XF = EventSessionField;
  m.event_session_fields = {
      "instance_event_session_fields",
      QueryScope::kServer,
      {
          Col<&XF::event_session_id>("event_session_id", T::kInt, "f.event_session_id"),
          Col<&XF::object_id>("object_id", T::kInt, "f.object_id"),
          Col<&XF::name>("name", T::kNvarchar, "f.name"),
          Col<&XF::value>("value", T::kNvarchar, "CONVERT(nvarchar(4000), f.value)"),
          Col<&XF::base_type>("base_type", T::kNvarchar,
                              "CONVERT(nvarchar(128), SQL_VARIANT_PROPERTY(f.value, 'BaseType'))"),
      },
      "FROM sys.server_event_session_fields AS f",
      "f.event_session_id, f.object_id, f.name"};
  for (QueryDef* q : {&m.event_sessions, &m.event_session_events, &m.event_session_actions, &m.event_session_targets,
                      &m.event_session_fields}) {
    q->since = 10;
    q->late = true;
  }
  // Azure SQL Database has none of these (no sp_addmessage, sp_configure, server
  // credentials, endpoints, linked servers, server triggers, Resource Governor, server
  // audits or server event sessions): read as no rows there.
  for (QueryDef* def :
       {&m.messages, &m.configuration, &m.credentials, &m.endpoints, &m.linked_servers, &m.linked_logins,
        &m.server_triggers, &m.server_trigger_events, &m.resource_pools, &m.workload_groups, &m.resource_governor,
        &m.audits, &m.audit_specifications, &m.audit_specification_details, &m.event_sessions, &m.event_session_events,
        &m.event_session_actions, &m.event_session_targets, &m.event_session_fields})
    def->instance_only = true;
  return m;
}

// `DECLARE @<table> TABLE (<columns>, failed nvarchar(4000) NULL)`, the procedure's rows
// taken in, and its message kept where it fails. Statements without semicolons: the batch
// joins the queries with them.
std::string HelpPrelude(const char* table, const char* columns, const char* names, const char* procedure) {
  return std::string("DECLARE @") + table + " TABLE (" + columns + ", failed nvarchar(4000) NULL)" +
         " BEGIN TRY INSERT INTO @" + table + " (" + names + ") EXEC " + procedure + " END TRY" +
         " BEGIN CATCH INSERT INTO @" + table + " (failed) VALUES (ERROR_MESSAGE()) END CATCH";
}

const char* Keep(std::string text) {
  static std::vector<std::unique_ptr<std::string>> kept;
  kept.push_back(std::make_unique<std::string>(std::move(text)));
  return kept.back()->c_str();
}

InstanceMsdbQueryDefs DeclareMsdb() {
  InstanceMsdbQueryDefs m;
  using A = MailAccount;
  m.mail_accounts = {
      "instance_mail_accounts",
      QueryScope::kMsdb,
      {
          Col<&A::account_id>("account_id", T::kInt, "ISNULL(a.account_id, -1)"),
          Col<&A::name>("name", T::kNvarchar, "ISNULL(a.name, N'')"),
          Col<&A::description>("description", T::kNvarchar, "a.description"),
          Col<&A::email_address>("email_address", T::kNvarchar, "a.email_address"),
          Col<&A::display_name>("display_name", T::kNvarchar, "a.display_name"),
          Col<&A::replyto_address>("replyto_address", T::kNvarchar, "a.replyto_address"),
          Col<&A::servertype>("servertype", T::kNvarchar, "a.servertype"),
          Col<&A::servername>("servername", T::kNvarchar, "a.servername"),
          Col<&A::port>("port", T::kInt, "a.port"),
          Col<&A::username>("username", T::kNvarchar, "a.username"),
          Col<&A::use_default_credentials>("use_default_credentials", T::kBit, "a.use_default_credentials"),
          Col<&A::enable_ssl>("enable_ssl", T::kBit, "a.enable_ssl"),
          Col("failed", T::kNvarchar, "a.failed").Key(),
      },
      "FROM @vantorel_mail_accounts AS a",
      "a.account_id"};
  m.mail_accounts.prelude =
      Keep(HelpPrelude("vantorel_mail_accounts",
                       "account_id int NULL, name nvarchar(4000) NULL, description nvarchar(4000) NULL,"
                       " email_address nvarchar(4000) NULL, display_name nvarchar(4000) NULL,"
                       " replyto_address nvarchar(4000) NULL, servertype nvarchar(4000) NULL,"
                       " servername nvarchar(4000) NULL, port int NULL, username nvarchar(4000) NULL,"
                       " use_default_credentials bit NULL, enable_ssl bit NULL",
                       "account_id, name, description, email_address, display_name, replyto_address, servertype,"
                       " servername, port, username, use_default_credentials, enable_ssl",
                       "msdb.dbo.sysmail_help_account_sp"));
  m.mail_accounts.late = true;
  m.mail_profiles = {"instance_mail_profiles",
                     QueryScope::kMsdb,
                     {
                         Col<&MailProfile::profile_id>("profile_id", T::kInt, "ISNULL(p.profile_id, -1)"),
                         Col<&MailProfile::name>("name", T::kNvarchar, "ISNULL(p.name, N'')"),
                         Col<&MailProfile::description>("description", T::kNvarchar, "p.description"),
                         Col("failed", T::kNvarchar, "p.failed").Key(),
                     },
                     "FROM @vantorel_mail_profiles AS p",
                     "p.profile_id"};
  m.mail_profiles.prelude = Keep(HelpPrelude(
      "vantorel_mail_profiles", "profile_id int NULL, name nvarchar(4000) NULL, description nvarchar(4000) NULL",
      "profile_id, name, description", "msdb.dbo.sysmail_help_profile_sp"));
  m.mail_profiles.late = true;
  using PA = MailProfileAccountRow;
  m.mail_profile_accounts = {"instance_mail_profile_accounts",
                             QueryScope::kMsdb,
                             {
                                 Col<&PA::profile_id>("profile_id", T::kInt, "ISNULL(pa.profile_id, -1)"),
                                 Col<&PA::account_id>("account_id", T::kInt, "ISNULL(pa.account_id, -1)"),
                                 Col<&PA::account_name>("account_name", T::kNvarchar, "pa.account_name"),
                                 Col<&PA::sequence_number>("sequence_number", T::kInt, "ISNULL(pa.sequence_number, 0)"),
                                 Col("failed", T::kNvarchar, "pa.failed").Key(),
                             },
                             "FROM @vantorel_mail_profile_accounts AS pa",
                             "pa.profile_id, pa.sequence_number, pa.account_id"};
  m.mail_profile_accounts.prelude =
      Keep(HelpPrelude("vantorel_mail_profile_accounts",
                       "profile_id int NULL, profile_name nvarchar(4000) NULL, account_id int NULL,"
                       " account_name nvarchar(4000) NULL, sequence_number int NULL",
                       "profile_id, profile_name, account_id, account_name, sequence_number",
                       "msdb.dbo.sysmail_help_profileaccount_sp"));
  m.mail_profile_accounts.late = true;
  using PP = MailPrincipalProfileRow;
  m.mail_principal_profiles = {"instance_mail_principal_profiles",
                               QueryScope::kMsdb,
                               {
                                   Col<&PP::profile_id>("profile_id", T::kInt, "ISNULL(pp.profile_id, -1)"),
                                   Col<&PP::principal_name>("principal_name", T::kNvarchar, "pp.principal_name"),
                                   Col<&PP::is_default>("is_default", T::kBit, "ISNULL(pp.is_default, 0)"),
                                   Col("failed", T::kNvarchar, "pp.failed").Key(),
                               },
                               "FROM @vantorel_mail_principal_profiles AS pp",
                               "pp.profile_id, pp.principal_name"};
  m.mail_principal_profiles.prelude =
      Keep(HelpPrelude("vantorel_mail_principal_profiles",
                       "principal_id int NULL, principal_name nvarchar(4000) NULL, profile_id int NULL,"
                       " profile_name nvarchar(4000) NULL, is_default bit NULL",
                       "principal_id, principal_name, profile_id, profile_name, is_default",
                       "msdb.dbo.sysmail_help_principalprofile_sp"));
  m.mail_principal_profiles.late = true;
  m.mail_configuration = {"instance_mail_configuration",
                          QueryScope::kMsdb,
                          {
                              Col<&MailParameter::paramname>("paramname", T::kNvarchar, "ISNULL(c.paramname, N'')"),
                              Col<&MailParameter::paramvalue>("paramvalue", T::kNvarchar, "c.paramvalue"),
                              Col("failed", T::kNvarchar, "c.failed").Key(),
                          },
                          "FROM @vantorel_mail_configuration AS c",
                          "c.paramname"};
  m.mail_configuration.prelude =
      Keep(HelpPrelude("vantorel_mail_configuration",
                       "paramname nvarchar(4000) NULL, paramvalue nvarchar(4000) NULL, description nvarchar(4000) NULL",
                       "paramname, paramvalue, description", "msdb.dbo.sysmail_help_configure_sp"));
  m.mail_configuration.late = true;
  return m;
}

}  // namespace

const InstanceMsdbQueryDefs& InstanceMsdbQueries() {
  static const InstanceMsdbQueryDefs defs = DeclareMsdb();
  return defs;
}

const InstanceQueryDefs& InstanceQueries() {
  static const InstanceQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
