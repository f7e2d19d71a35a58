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
  m.messages = {
      "instance_messages",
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
  return m;
}

}  // namespace

const InstanceQueryDefs& InstanceQueries() {
  static const InstanceQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
