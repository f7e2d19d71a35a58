#include "serveradmin/model/database_scoped_queries.h"

#include "serveradmin/model/database_model.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

DatabaseScopedQueryDefs Declare() {
  DatabaseScopedQueryDefs m;
  // The secret of a credential is not in any view.
  m.scoped_credentials = From2016(
      {"database_scoped_credentials",
       QueryScope::kDatabase,
       {
           Col<&ScopedCredential::credential_id>("credential_id", T::kInt, "dsc.credential_id"),
           Col<&ScopedCredential::name>("name", T::kNvarchar, "dsc.name"),
           Col<&ScopedCredential::credential_identity>("credential_identity", T::kNvarchar, "dsc.credential_identity"),
       },
       "FROM sys.database_scoped_credentials AS dsc",
       "dsc.name"});
  m.external_data_sources = From2016(
      {"external_data_sources",
       QueryScope::kDatabase,
       {
           Col<&ExternalDataSource::data_source_id>("data_source_id", T::kInt, "eds.data_source_id"),
           Col<&ExternalDataSource::name>("name", T::kNvarchar, "eds.name"),
           Col<&ExternalDataSource::location>("location", T::kNvarchar, "eds.location"),
           Col<&ExternalDataSource::type_desc>("type_desc", T::kNvarchar, "eds.type_desc"),
           Col<&ExternalDataSource::resource_manager_location>("resource_manager_location", T::kNvarchar,
                                                               "eds.resource_manager_location"),
           Col<&ExternalDataSource::credential_id>("credential_id", T::kInt, "eds.credential_id"),
           Col<&ExternalDataSource::credential_name>("credential_name", T::kNvarchar, "dsc.name"),
           Col<&ExternalDataSource::database_name>("database_name", T::kNvarchar, "eds.database_name"),
           Col<&ExternalDataSource::shard_map_name>("shard_map_name", T::kNvarchar, "eds.shard_map_name"),
           Col<&ExternalDataSource::connection_options>("connection_options", T::kNvarchar, "eds.connection_options")
               .Since(15),
           Col<&ExternalDataSource::pushdown>("pushdown", T::kNvarchar, "eds.pushdown").Since(15),
       },
       "FROM sys.external_data_sources AS eds"
       " LEFT JOIN sys.database_scoped_credentials AS dsc ON dsc.credential_id = eds.credential_id",
       "eds.name"});
  // The value is a sql_variant: read as text with its base type, which tells a number
  // (MAXDOP = 4, 0 or 1 for OFF or ON) from a word (ELEVATE_ONLINE = WHEN_SUPPORTED).
  m.scoped_configurations = From2016(
      {"database_scoped_configurations",
       QueryScope::kDatabase,
       {
           Col<&ScopedConfiguration::configuration_id>("configuration_id", T::kInt, "cfg.configuration_id"),
           Col<&ScopedConfiguration::name>("name", T::kNvarchar, "cfg.name"),
           Col<&ScopedConfiguration::value>("value", T::kNvarchar, "CONVERT(nvarchar(4000), cfg.value)"),
           Col<&ScopedConfiguration::value_type>("value_type", T::kNvarchar,
                                                 "CONVERT(nvarchar(128), SQL_VARIANT_PROPERTY(cfg.value, 'BaseType'))"),
           Col<&ScopedConfiguration::value_for_secondary>("value_for_secondary", T::kNvarchar,
                                                          "CONVERT(nvarchar(4000), cfg.value_for_secondary)"),
           Col<&ScopedConfiguration::is_value_default>("is_value_default", T::kBit, "cfg.is_value_default").Since(14),
       },
       "FROM sys.database_scoped_configurations AS cfg",
       "cfg.configuration_id"});
  return m;
}

}  // namespace

const DatabaseScopedQueryDefs& DatabaseScopedQueries() {
  static const DatabaseScopedQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
