#include "serveradmin/model/schema_object_queries.h"

#include "serveradmin/model/object_columns.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

// Views, procedures, functions, rules and default objects (not constraints).
QueryDef ObjectsQuery() {
  return {"objects", QueryScope::kDatabase,
          Columns(ObjectColumns<&ObjectRow::object>("o"),
                  {
                      Col<&ObjectRow::has_check_option>("has_check_option", T::kBit, "ISNULL(v.with_check_option, 0)"),
                      Col<&ObjectRow::is_ledger_view>("is_ledger_view", T::kBit,
                                                      "CASE WHEN v.ledger_view_type = 1 THEN 1 ELSE 0 END")
                          .Since(16, "0")
                          .Late(),
                      Col<&ObjectRow::is_startup>("is_startup", T::kBit,
                                                  "CASE WHEN o.type = N'P' THEN ISNULL(OBJECTPROPERTY(o.object_id,"
                                                  " 'ExecIsStartup'), 0) ELSE 0 END")
                          .Late(),
                  }),
          "FROM sys.objects AS o"
          " LEFT JOIN sys.views AS v ON v.object_id = o.object_id"
          " WHERE o.type IN (N'V', N'P', N'PC', N'X', N'RF', N'FN', N'IF', N'TF', N'FS',"
          " N'FT', N'R') OR (o.type = N'D' AND o.parent_object_id = 0)",
          "o.object_id"};
}

QueryDef ModulesQuery() {
  return {
      "sql_modules",
      QueryScope::kDatabase,
      {
          Col("object_id", T::kInt, "m.object_id").Key(),
          Col<&Module::uses_ansi_nulls>("uses_ansi_nulls", T::kBit, "ISNULL(m.uses_ansi_nulls, 1)"),
          Col<&Module::uses_quoted_identifier>("uses_quoted_identifier", T::kBit,
                                               "ISNULL(m.uses_quoted_identifier, 1)"),
          Col<&Module::is_schema_bound>("is_schema_bound", T::kBit, "ISNULL(m.is_schema_bound, 0)"),
          Col<&Module::is_encrypted>("is_encrypted", T::kBit, "ISNULL(OBJECTPROPERTY(m.object_id, 'IsEncrypted'), 0)"),
          Col<&Module::is_recompiled>("is_recompiled", T::kBit, "ISNULL(m.is_recompiled, 0)"),
          Col<&Module::null_on_null_input>("null_on_null_input", T::kBit, "ISNULL(m.null_on_null_input, 0)"),
          Col<&Module::execute_as_principal_id>("execute_as_principal_id", T::kInt, "m.execute_as_principal_id"),
          Col<&Module::has_signature>("has_signature", T::kBit,
                                      "CASE WHEN EXISTS (SELECT 1 FROM sys.crypt_properties AS cp"
                                      " WHERE cp.class = 1 AND cp.major_id = m.object_id) THEN 1 ELSE 0 END")
              .Late(),
          Col<&Module::definition>("definition", T::kNvarcharMax, "m.definition"),
      },
      "FROM sys.sql_modules AS m",
      "m.object_id"};
}

QueryDef SequencesQuery() {
  using S = Sequence;
  QueryDef q{
      "sequences", QueryScope::kDatabase,
      Columns(
          ObjectColumns<&S::object>("sq"),
          {
              Col<&S::type_name>("type_name", T::kNvarchar, "ty.name"),
              Col<&S::type_schema_name>("type_schema_name", T::kNvarchar, "SCHEMA_NAME(ty.schema_id)"),
              Col<&S::is_user_defined_type>("is_user_defined_type", T::kBit, "ty.is_user_defined"),
              Col<&S::precision>("precision", T::kInt, "sq.[precision]"),
              Col<&S::scale>("scale", T::kInt, "sq.scale"),
              Col<&S::start_value>("start_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.start_value)"),
              Col<&S::increment>("increment", T::kNvarchar, "CONVERT(nvarchar(4000), sq.increment)"),
              Col<&S::minimum_value>("minimum_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.minimum_value)"),
              Col<&S::maximum_value>("maximum_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.maximum_value)"),
              Col<&S::is_cycling>("is_cycling", T::kBit, "sq.is_cycling"),
              Col<&S::is_cached>("is_cached", T::kBit, "sq.is_cached"),
              Col<&S::cache_size>("cache_size", T::kInt, "sq.cache_size"),
              Col<&S::current_value>("current_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.current_value)"),
              Col<&S::last_used_value>("last_used_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.last_used_value)")
                  .Since(14)
                  .Late(),
          }),
      "FROM sys.sequences AS sq"
      " JOIN sys.types AS ty ON ty.user_type_id = sq.user_type_id",
      "sq.object_id"};
  q.since = 11;
  q.late = true;
  return q;
}

QueryDef SynonymsQuery() {
  QueryDef q{"synonyms", QueryScope::kDatabase,
             Columns(ObjectColumns<&Synonym::object>("sy"),
                     {
                         Col<&Synonym::base_object_name>("base_object_name", T::kNvarchar, "sy.base_object_name"),
                     }),
             "FROM sys.synonyms AS sy", "sy.object_id"};
  q.late = true;
  return q;
}

}  // namespace

const SchemaObjectQueryDefs& SchemaObjectQueries() {
  static const SchemaObjectQueryDefs defs{ObjectsQuery(), ModulesQuery(), SequencesQuery(), SynonymsQuery()};
  return defs;
}

}  // namespace vantorel::catalog
