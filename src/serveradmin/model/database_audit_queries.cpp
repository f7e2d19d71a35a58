#include "serveradmin/model/database_audit_queries.h"

#include "serveradmin/model/database_model.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

DatabaseAuditQueryDefs Declare() {
  DatabaseAuditQueryDefs m;
  using S = DatabaseAuditSpecification;
  // The audit is found by its GUID, as the server does when the database is attached; a
  // login that may not read sys.server_audits reads no name.
  m.specifications = {
      "database_audit_specifications",
      QueryScope::kDatabase,
      {
          Col<&S::database_specification_id>("database_specification_id", T::kInt, "s.database_specification_id"),
          Col<&S::name>("name", T::kNvarchar, "s.name"),
          Col<&S::audit_guid>("audit_guid", T::kNvarchar, "CONVERT(nvarchar(36), s.audit_guid)"),
          Col<&S::audit_name>("audit_name", T::kNvarchar,
                              "(SELECT a.name FROM sys.server_audits AS a WHERE a.audit_guid = s.audit_guid)"),
          Col<&S::is_state_enabled>("is_state_enabled", T::kBit, "s.is_state_enabled"),
      },
      "FROM sys.database_audit_specifications AS s",
      "s.database_specification_id"};
  using R = DatabaseAuditActionRow;
  using A = DatabaseAuditSpecification::Action;
  m.actions = {
      "database_audit_specification_details",
      QueryScope::kDatabase,
      {
          Col<&R::database_specification_id>("database_specification_id", T::kInt, "d.database_specification_id"),
          Col<&R::action, &A::audit_action_name>("audit_action_name", T::kNvarchar, "d.audit_action_name"),
          Col<&R::action, &A::is_group>("is_group", T::kBit, "d.is_group"),
          Col<&R::action, &A::class_>("class", T::kInt, "d.class"),
          Col<&R::action, &A::major_id>("major_id", T::kInt, "d.major_id"),
          Col<&R::action, &A::minor_id>("minor_id", T::kInt, "d.minor_id"),
          Col<&R::action, &A::audited_principal_id>("audited_principal_id", T::kInt, "d.audited_principal_id"),
      },
      "FROM sys.database_audit_specification_details AS d",
      "d.database_specification_id, d.is_group DESC, d.audit_action_name, d.class, d.major_id, d.minor_id,"
      " d.audited_principal_id"};
  // From 2008, on a SQL Server instance (Azure SQL Database audits through its own
  // settings, not these views).
  for (QueryDef* q : {&m.specifications, &m.actions}) {
    q->since = 10;
    q->late = true;
    q->instance_only = true;
  }
  return m;
}

}  // namespace

const DatabaseAuditQueryDefs& DatabaseAuditQueries() {
  static const DatabaseAuditQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
