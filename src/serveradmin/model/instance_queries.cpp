#include "serveradmin/model/instance_queries.h"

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
  return m;
}

}  // namespace

const InstanceQueryDefs& InstanceQueries() {
  static const InstanceQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
