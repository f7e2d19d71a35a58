#include "serveradmin/model/table_feature_queries.h"

#include "serveradmin/model/database_model.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

TableFeatureQueryDefs Declare() {
  TableFeatureQueryDefs m;
  m.masked_columns =
      From2016({"masked_columns",
                QueryScope::kDatabase,
                {
                    Col<&MaskedColumnRow::object_id>("object_id", T::kInt, "mc.object_id"),
                    Col<&MaskedColumnRow::column_id>("column_id", T::kInt, "mc.column_id"),
                    Col<&MaskedColumnRow::masking_function>("masking_function", T::kNvarchar, "mc.masking_function"),
                },
                "FROM sys.masked_columns AS mc WHERE mc.is_masked = 1",
                "mc.object_id, mc.column_id"});
  m.periods = From2016({"periods",
                        QueryScope::kDatabase,
                        {
                            Col<&PeriodRow::object_id>("object_id", T::kInt, "pe.object_id"),
                            Col<&PeriodRow::start_column_id>("start_column_id", T::kInt, "pe.start_column_id"),
                            Col<&PeriodRow::end_column_id>("end_column_id", T::kInt, "pe.end_column_id"),
                        },
                        "FROM sys.periods AS pe WHERE pe.period_type = 1",
                        "pe.object_id"});
  m.hash_indexes = {"hash_indexes",
                    QueryScope::kDatabase,
                    {
                        Col<&HashIndexRow::object_id>("object_id", T::kInt, "hi.object_id"),
                        Col<&HashIndexRow::index_id>("index_id", T::kInt, "hi.index_id"),
                        Col<&HashIndexRow::bucket_count>("bucket_count", T::kInt, "hi.bucket_count"),
                    },
                    "FROM sys.hash_indexes AS hi",
                    "hi.object_id, hi.index_id"};
  m.hash_indexes.since = 12;  // memory-optimized tables came with SQL Server 2014
  m.hash_indexes.late = true;
  m.edge_constraints = {
      "edge_constraints",
      QueryScope::kDatabase,
      {
          Col<&EdgeConstraintRow::object_id>("object_id", T::kInt, "ec.object_id"),
          Col<&EdgeConstraintRow::parent_object_id>("parent_object_id", T::kInt, "ec.parent_object_id"),
          Col<&EdgeConstraintRow::name>("name", T::kNvarchar, "ec.name"),
          Col<&EdgeConstraintRow::delete_referential_action>("delete_referential_action", T::kInt,
                                                             "ec.delete_referential_action"),
          Col<&EdgeConstraintRow::is_disabled>("is_disabled", T::kBit, "ec.is_disabled"),
          Col<&EdgeConstraintRow::is_not_trusted>("is_not_trusted", T::kBit, "ec.is_not_trusted"),
      },
      "FROM sys.edge_constraints AS ec",
      "ec.parent_object_id, ec.object_id"};
  m.edge_constraint_clauses = {"edge_constraint_clauses",
                               QueryScope::kDatabase,
                               {
                                   Col<&EdgeClauseRow::object_id>("object_id", T::kInt, "ecc.object_id"),
                                   Col<&EdgeClauseRow::clause_number>("clause_number", T::kInt, "ecc.clause_number"),
                                   Col<&EdgeClauseRow::from_object_id>("from_object_id", T::kInt, "ecc.from_object_id"),
                                   Col<&EdgeClauseRow::to_object_id>("to_object_id", T::kInt, "ecc.to_object_id"),
                               },
                               "FROM sys.edge_constraint_clauses AS ecc",
                               "ecc.object_id, ecc.clause_number"};
  for (QueryDef* def : {&m.edge_constraints, &m.edge_constraint_clauses}) {
    def->since = 15;  // edge constraints came with SQL Server 2019
    def->late = true;
  }
  // The page gives is_schemabinding_enabled the other way round from its name: 0 or NULL is
  // SCHEMABINDING = ON (CREATE SECURITY POLICY's default), 1 is OFF. It is read as the page
  // says.
  m.security_policies =
      From2016({"security_policies",
                QueryScope::kDatabase,
                {
                    Col<&SecurityPolicyRow::object_id>("object_id", T::kInt, "sp.object_id"),
                    Col<&SecurityPolicyRow::schema_id>("schema_id", T::kInt, "sp.schema_id"),
                    Col<&SecurityPolicyRow::name>("name", T::kNvarchar, "sp.name"),
                    Col<&SecurityPolicyRow::principal_id>("principal_id", T::kInt, "sp.principal_id"),
                    Col<&SecurityPolicyRow::create_date>("create_date", T::kDatetime, "sp.create_date"),
                    Col<&SecurityPolicyRow::modify_date>("modify_date", T::kDatetime, "sp.modify_date"),
                    Col<&SecurityPolicyRow::is_enabled>("is_enabled", T::kBit, "sp.is_enabled"),
                    Col<&SecurityPolicyRow::is_not_for_replication>("is_not_for_replication", T::kBit,
                                                                    "sp.is_not_for_replication"),
                    Col<&SecurityPolicyRow::schemabinding_off>("is_schemabinding_enabled", T::kBit,
                                                               "ISNULL(sp.is_schemabinding_enabled, 0)"),
                },
                "FROM sys.security_policies AS sp",
                "sp.object_id"});
  m.security_predicates = From2016(
      {"security_predicates",
       QueryScope::kDatabase,
       {
           Col("object_id", T::kInt, "pr.object_id").Key(),
           Col<&SecurityPredicate::security_predicate_id>("security_predicate_id", T::kInt, "pr.security_predicate_id"),
           Col<&SecurityPredicate::target_object_id>("target_object_id", T::kInt, "pr.target_object_id"),
           Col<&SecurityPredicate::predicate_type>("predicate_type", T::kInt, "pr.predicate_type"),
           Col<&SecurityPredicate::operation>("operation", T::kInt, "pr.operation"),
           Col<&SecurityPredicate::predicate_definition>("predicate_definition", T::kNvarcharMax,
                                                         "pr.predicate_definition"),
       },
       "FROM sys.security_predicates AS pr",
       "pr.object_id, pr.security_predicate_id"});
  // FileTables came with SQL Server 2012. Azure SQL Database has none, and its documentation
  // does not list these views: each is read where the server has it.
  m.filetables = {"filetables",
                  QueryScope::kDatabase,
                  {
                      Col<&FileTableRow::object_id>("object_id", T::kInt, "ft.object_id"),
                      Col<&FileTableRow::is_enabled>("is_enabled", T::kBit, "ft.is_enabled"),
                      Col<&FileTableRow::directory_name>("directory_name", T::kNvarchar, "ft.directory_name"),
                      Col<&FileTableRow::filename_collation_name>("filename_collation_name", T::kNvarchar,
                                                                  "ft.filename_collation_name"),
                  },
                  "FROM sys.filetables AS ft",
                  "ft.object_id"};
  m.filetable_system_objects = {
      "filetable_system_defined_objects",
      QueryScope::kDatabase,
      {
          Col<&FileTableSystemObjectRow::object_id>("object_id", T::kInt, "fso.object_id"),
          Col<&FileTableSystemObjectRow::parent_object_id>("parent_object_id", T::kInt, "fso.parent_object_id"),
      },
      "FROM sys.filetable_system_defined_objects AS fso",
      "fso.parent_object_id, fso.object_id"};
  m.filetables.guard = "OBJECT_ID(N'sys.filetables') IS NOT NULL";
  m.filetable_system_objects.guard = "OBJECT_ID(N'sys.filetable_system_defined_objects') IS NOT NULL";
  for (QueryDef* def : {&m.filetables, &m.filetable_system_objects}) {
    def->since = 11;
    def->late = true;
  }
  return m;
}

}  // namespace

const TableFeatureQueryDefs& TableFeatureQueries() {
  static const TableFeatureQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
