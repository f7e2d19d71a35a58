#include "serveradmin/model/catalog_queries.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/error.h"
#include "serveradmin/model/agent_queries.h"
#include "serveradmin/model/catalog_columns.h"
#include "serveradmin/model/database_queries.h"
#include "serveradmin/model/server_queries.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

constexpr int kMinVersion = 10;
constexpr int kMaxVersion = 16;

// The objects whose columns, indexes and constraints are read: user tables and the
// tables behind table types.
#define VANTOREL_TABLE_KINDS "(N'U', N'TT')"
// The objects whose columns are read: tables, table types and views.
#define VANTOREL_COLUMN_KINDS "(N'U', N'TT', N'V')"
// The objects whose indexes are read: tables, table types and indexed views.
#define VANTOREL_INDEXED_KINDS "(N'U', N'TT', N'V')"

std::vector<QueryDef> Definitions() {
  std::vector<QueryDef> q;

  for (const QueryDef* def : ServerQueries().All()) q.push_back(*def);

  // ---------------------------------------------------------------- database
  const DatabaseQueryDefs& db = DatabaseQueries();
  for (const QueryDef* def : {&db.data_spaces, &db.destinations, &db.partition_functions, &db.range_values, &db.schemas,
                              &db.principals, &db.role_members, &db.permissions, &db.types, &db.xml_schema_collections})
    q.push_back(*def);
  // Views, procedures, functions, rules and default objects (not constraints).
  q.push_back({"objects",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "o.object_id"},
                   {"schema_id", T::kInt, "o.schema_id"},
                   {"name", T::kNvarchar, "o.name"},
                   {"type", T::kNvarchar, "RTRIM(o.type)"},
                   {"principal_id", T::kInt, "o.principal_id"},
                   {"parent_object_id", T::kInt, "o.parent_object_id"},
                   {"is_ms_shipped", T::kBit, "o.is_ms_shipped"},
                   {"create_date", T::kDatetime, "o.create_date"},
                   {"modify_date", T::kDatetime, "o.modify_date"},
                   {"has_check_option", T::kBit, "ISNULL(v.with_check_option, 0)"},
                   ColumnDef{"is_startup", T::kBit,
                             "CASE WHEN o.type = N'P' THEN ISNULL(OBJECTPROPERTY(o.object_id,"
                             " 'ExecIsStartup'), 0) ELSE 0 END"}
                       .Late(),
               },
               "FROM sys.objects AS o"
               " LEFT JOIN sys.views AS v ON v.object_id = o.object_id"
               " WHERE o.type IN (N'V', N'P', N'PC', N'X', N'RF', N'FN', N'IF', N'TF', N'FS',"
               " N'FT', N'R') OR (o.type = N'D' AND o.parent_object_id = 0)",
               "o.object_id"});
  q.push_back(
      {"tables",
       QueryScope::kDatabase,
       {
           {"object_id", T::kInt, "t.object_id"},
           {"schema_id", T::kInt, "t.schema_id"},
           {"name", T::kNvarchar, "t.name"},
           {"type", T::kNvarchar, "RTRIM(t.type)"},
           {"principal_id", T::kInt, "t.principal_id"},
           {"parent_object_id", T::kInt, "t.parent_object_id"},
           {"is_ms_shipped", T::kBit, "t.is_ms_shipped"},
           {"create_date", T::kDatetime, "t.create_date"},
           {"modify_date", T::kDatetime, "t.modify_date"},
           {"uses_ansi_nulls", T::kBit, "t.uses_ansi_nulls"},
           {"lock_escalation_desc", T::kNvarchar, "t.lock_escalation_desc"},
           {"data_space_id", T::kInt, "ISNULL(i.data_space_id, 0)"},
           {"lob_data_space_id", T::kInt, "t.lob_data_space_id"},
           {"filestream_data_space_id", T::kInt, "t.filestream_data_space_id"},
           {"temporal_type", T::kInt, "t.temporal_type", 13, "0"},
           {"history_table_id", T::kInt, "t.history_table_id", 13},
           {"is_memory_optimized", T::kBit, "t.is_memory_optimized", 12, "0"},
           {"is_replicated", T::kBit, "t.is_replicated"},
           ColumnDef{"text_in_row_limit", T::kInt, "t.text_in_row_limit"}.Late(),
           ColumnDef{"large_value_types_out_of_row", T::kBit, "t.large_value_types_out_of_row"}.Late(),
           ColumnDef{"is_change_tracked", T::kBit, "CASE WHEN ctt.object_id IS NULL THEN 0 ELSE 1 END"}.Late(),
           ColumnDef{"is_track_columns_updated_on", T::kBit, "ISNULL(ctt.is_track_columns_updated_on, 0)"}.Late(),
           ColumnDef{"is_filetable", T::kBit, "t.is_filetable", 11, "0"}.Late(),
           ColumnDef{"is_external", T::kBit, "t.is_external", 13, "0"}.Late(),
           ColumnDef{"is_node", T::kBit, "t.is_node", 14, "0"}.Late(),
           ColumnDef{"is_edge", T::kBit, "t.is_edge", 14, "0"}.Late(),
           ColumnDef{"ledger_type", T::kInt, "t.ledger_type", 16, "0"}.Late(),
       },
       "FROM sys.tables AS t"
       " LEFT JOIN sys.indexes AS i ON i.object_id = t.object_id AND i.index_id IN (0, 1)"
       " LEFT JOIN sys.change_tracking_tables AS ctt ON ctt.object_id = t.object_id",
       "t.object_id"});
  q.push_back({"columns",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "c.object_id"},
                   {"column_id", T::kInt, "c.column_id"},
                   {"name", T::kNvarchar, "c.name"},
                   {"system_type_id", T::kInt, "c.system_type_id"},
                   {"user_type_id", T::kInt, "c.user_type_id"},
                   {"type_name", T::kNvarchar, "ty.name"},
                   {"type_schema_name", T::kNvarchar, "SCHEMA_NAME(ty.schema_id)"},
                   {"is_user_defined_type", T::kBit, "ty.is_user_defined"},
                   {"system_type_name", T::kNvarchar,
                    "CASE WHEN ty.is_user_defined = 0 THEN ty.name"
                    " ELSE TYPE_NAME(c.system_type_id) END"},
                   {"max_length", T::kInt, "c.max_length"},
                   {"precision", T::kInt, "c.[precision]"},
                   {"scale", T::kInt, "c.scale"},
                   {"collation_name", T::kNvarchar, "c.collation_name"},
                   {"is_nullable", T::kBit, "c.is_nullable"},
                   {"is_ansi_padded", T::kBit, "c.is_ansi_padded"},
                   {"is_rowguidcol", T::kBit, "c.is_rowguidcol"},
                   {"is_identity", T::kBit, "c.is_identity"},
                   {"is_computed", T::kBit, "c.is_computed"},
                   {"is_filestream", T::kBit, "c.is_filestream"},
                   {"is_sparse", T::kBit, "c.is_sparse"},
                   {"is_column_set", T::kBit, "c.is_column_set"},
                   {"xml_collection_id", T::kInt, "c.xml_collection_id"},
                   {"is_xml_document", T::kBit, "c.is_xml_document"},
                   {"default_object_id", T::kInt, "c.default_object_id"},
                   {"rule_object_id", T::kInt, "c.rule_object_id"},
                   {"identity_seed", T::kNvarchar, "CONVERT(nvarchar(4000), ic.seed_value)"},
                   {"identity_increment", T::kNvarchar, "CONVERT(nvarchar(4000), ic.increment_value)"},
                   {"identity_not_for_replication", T::kBit, "ISNULL(ic.is_not_for_replication, 0)"},
                   {"computed_is_persisted", T::kBit, "ISNULL(cc.is_persisted, 0)"},
                   {"computed_definition", T::kNvarcharMax, "cc.definition"},
               },
               "FROM sys.columns AS c"
               " JOIN sys.objects AS o ON o.object_id = c.object_id AND o.type IN " VANTOREL_COLUMN_KINDS
               " JOIN sys.types AS ty ON ty.user_type_id = c.user_type_id"
               " LEFT JOIN sys.identity_columns AS ic"
               " ON ic.object_id = c.object_id AND ic.column_id = c.column_id"
               " LEFT JOIN sys.computed_columns AS cc"
               " ON cc.object_id = c.object_id AND cc.column_id = c.column_id",
               "c.object_id, c.column_id"});
  q.push_back({"indexes",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "i.object_id"},
                   {"index_id", T::kInt, "i.index_id"},
                   {"name", T::kNvarchar, "i.name"},
                   {"type", T::kInt, "i.type"},
                   {"type_desc", T::kNvarchar, "i.type_desc"},
                   {"is_unique", T::kBit, "i.is_unique"},
                   {"is_primary_key", T::kBit, "i.is_primary_key"},
                   {"is_unique_constraint", T::kBit, "i.is_unique_constraint"},
                   {"data_space_id", T::kInt, "i.data_space_id"},
                   {"fill_factor", T::kInt, "i.fill_factor"},
                   {"is_padded", T::kBit, "i.is_padded"},
                   {"ignore_dup_key", T::kBit, "i.ignore_dup_key"},
                   {"allow_row_locks", T::kBit, "i.allow_row_locks"},
                   {"allow_page_locks", T::kBit, "i.allow_page_locks"},
                   {"is_disabled", T::kBit, "i.is_disabled"},
                   {"is_hypothetical", T::kBit, "i.is_hypothetical"},
                   {"has_filter", T::kBit, "i.has_filter"},
                   {"no_recompute", T::kBit, "ISNULL(st.no_recompute, 0)"},
                   {"data_compression_desc", T::kNvarchar, "ISNULL(pt.data_compression_desc, N'NONE')"},
                   {"key_constraint_object_id", T::kInt, "kc.object_id"},
                   {"key_constraint_name", T::kNvarchar, "kc.name"},
                   {"key_constraint_is_system_named", T::kBit, "ISNULL(kc.is_system_named, 0)"},
                   {"filter_definition", T::kNvarcharMax, "i.filter_definition"},
               },
               "FROM sys.indexes AS i"
               " JOIN sys.objects AS o ON o.object_id = i.object_id AND o.type IN " VANTOREL_INDEXED_KINDS
               " LEFT JOIN sys.stats AS st ON st.object_id = i.object_id AND st.stats_id = i.index_id"
               " LEFT JOIN sys.partitions AS pt"
               " ON pt.object_id = i.object_id AND pt.index_id = i.index_id AND pt.partition_number = 1"
               " LEFT JOIN sys.key_constraints AS kc"
               " ON kc.parent_object_id = i.object_id AND kc.unique_index_id = i.index_id"
               " AND kc.type IN (N'PK', N'UQ')",
               "i.object_id, i.index_id"});
  q.push_back({"index_columns",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "ic.object_id"},
                   {"index_id", T::kInt, "ic.index_id"},
                   {"index_column_id", T::kInt, "ic.index_column_id"},
                   {"column_id", T::kInt, "ic.column_id"},
                   {"key_ordinal", T::kInt, "ic.key_ordinal"},
                   {"partition_ordinal", T::kInt, "ic.partition_ordinal"},
                   {"is_descending_key", T::kBit, "ISNULL(ic.is_descending_key, 0)"},
                   {"is_included_column", T::kBit, "ic.is_included_column"},
               },
               "FROM sys.index_columns AS ic"
               " JOIN sys.objects AS o ON o.object_id = ic.object_id AND o.type IN " VANTOREL_INDEXED_KINDS,
               "ic.object_id, ic.index_id, ic.index_column_id"});
  // Statistics made by users, not for an index.
  q.push_back({"stats",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "st.object_id"},
                   {"stats_id", T::kInt, "st.stats_id"},
                   {"name", T::kNvarchar, "st.name"},
                   {"no_recompute", T::kBit, "st.no_recompute"},
                   {"has_filter", T::kBit, "st.has_filter"},
                   {"is_incremental", T::kBit, "st.is_incremental", 12, "0"},
                   {"filter_definition", T::kNvarcharMax, "st.filter_definition"},
               },
               "FROM sys.stats AS st"
               " JOIN sys.objects AS o ON o.object_id = st.object_id AND o.type = N'U'"
               " WHERE st.user_created = 1",
               "st.object_id, st.stats_id"});
  q.back().late = true;
  q.push_back({"stats_columns",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "sc.object_id"},
                   {"stats_id", T::kInt, "sc.stats_id"},
                   {"stats_column_id", T::kInt, "sc.stats_column_id"},
                   {"column_id", T::kInt, "sc.column_id"},
               },
               "FROM sys.stats_columns AS sc"
               " JOIN sys.stats AS st ON st.object_id = sc.object_id AND st.stats_id = sc.stats_id"
               " JOIN sys.objects AS o ON o.object_id = sc.object_id AND o.type = N'U'"
               " WHERE st.user_created = 1",
               "sc.object_id, sc.stats_id, sc.stats_column_id"});
  q.back().late = true;
  q.push_back({"check_constraints",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "cc.object_id"},
                   {"parent_object_id", T::kInt, "cc.parent_object_id"},
                   {"name", T::kNvarchar, "cc.name"},
                   {"parent_column_id", T::kInt, "cc.parent_column_id"},
                   {"is_disabled", T::kBit, "cc.is_disabled"},
                   {"is_not_trusted", T::kBit, "cc.is_not_trusted"},
                   {"is_not_for_replication", T::kBit, "cc.is_not_for_replication"},
                   {"is_system_named", T::kBit, "cc.is_system_named"},
                   {"definition", T::kNvarcharMax, "cc.definition"},
               },
               "FROM sys.check_constraints AS cc",
               "cc.parent_object_id, cc.object_id"});
  q.push_back({"default_constraints",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "dc.object_id"},
                   {"parent_object_id", T::kInt, "dc.parent_object_id"},
                   {"name", T::kNvarchar, "dc.name"},
                   {"parent_column_id", T::kInt, "dc.parent_column_id"},
                   {"is_system_named", T::kBit, "dc.is_system_named"},
                   {"definition", T::kNvarcharMax, "dc.definition"},
               },
               "FROM sys.default_constraints AS dc",
               "dc.parent_object_id, dc.object_id"});
  q.push_back({"foreign_keys",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "fk.object_id"},
                   {"parent_object_id", T::kInt, "fk.parent_object_id"},
                   {"name", T::kNvarchar, "fk.name"},
                   {"referenced_object_id", T::kInt, "fk.referenced_object_id"},
                   {"key_index_id", T::kInt, "fk.key_index_id"},
                   {"delete_referential_action", T::kInt, "fk.delete_referential_action"},
                   {"update_referential_action", T::kInt, "fk.update_referential_action"},
                   {"is_disabled", T::kBit, "fk.is_disabled"},
                   {"is_not_trusted", T::kBit, "fk.is_not_trusted"},
                   {"is_not_for_replication", T::kBit, "fk.is_not_for_replication"},
                   {"is_system_named", T::kBit, "fk.is_system_named"},
               },
               "FROM sys.foreign_keys AS fk",
               "fk.parent_object_id, fk.object_id"});
  q.push_back({"foreign_key_columns",
               QueryScope::kDatabase,
               {
                   {"constraint_object_id", T::kInt, "fc.constraint_object_id"},
                   {"constraint_column_id", T::kInt, "fc.constraint_column_id"},
                   {"parent_column_id", T::kInt, "fc.parent_column_id"},
                   {"referenced_column_id", T::kInt, "fc.referenced_column_id"},
               },
               "FROM sys.foreign_key_columns AS fc",
               "fc.constraint_object_id, fc.constraint_column_id"});
  // DML triggers (on tables and views) and database DDL triggers.
  q.push_back({"triggers",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "tr.object_id"},
                   {"name", T::kNvarchar, "tr.name"},
                   {"type", T::kNvarchar, "RTRIM(tr.type)"},
                   {"parent_class", T::kInt, "tr.parent_class"},
                   {"parent_id", T::kInt, "tr.parent_id"},
                   {"schema_id", T::kInt, "ISNULL(po.schema_id, 0)"},
                   {"is_ms_shipped", T::kBit, "tr.is_ms_shipped"},
                   {"create_date", T::kDatetime, "tr.create_date"},
                   {"modify_date", T::kDatetime, "tr.modify_date"},
                   {"is_disabled", T::kBit, "tr.is_disabled"},
                   {"is_instead_of_trigger", T::kBit, "tr.is_instead_of_trigger"},
                   {"is_not_for_replication", T::kBit, "tr.is_not_for_replication"},
               },
               "FROM sys.triggers AS tr"
               " LEFT JOIN sys.objects AS po ON tr.parent_class = 1 AND po.object_id = tr.parent_id",
               "tr.object_id"});
  q.push_back({"trigger_events",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "te.object_id"},
                   {"type_desc", T::kNvarchar, "te.type_desc"},
                   {"is_first", T::kBit, "te.is_first"},
                   {"is_last", T::kBit, "te.is_last"},
               },
               "FROM sys.trigger_events AS te",
               "te.object_id, te.type"});
  q.push_back({"sql_modules",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "m.object_id"},
                   {"uses_ansi_nulls", T::kBit, "ISNULL(m.uses_ansi_nulls, 1)"},
                   {"uses_quoted_identifier", T::kBit, "ISNULL(m.uses_quoted_identifier, 1)"},
                   {"is_schema_bound", T::kBit, "ISNULL(m.is_schema_bound, 0)"},
                   {"is_encrypted", T::kBit, "ISNULL(OBJECTPROPERTY(m.object_id, 'IsEncrypted'), 0)"},
                   {"is_recompiled", T::kBit, "ISNULL(m.is_recompiled, 0)"},
                   {"null_on_null_input", T::kBit, "ISNULL(m.null_on_null_input, 0)"},
                   {"execute_as_principal_id", T::kInt, "m.execute_as_principal_id"},
                   ColumnDef{"has_signature", T::kBit,
                             "CASE WHEN EXISTS (SELECT 1 FROM sys.crypt_properties AS cp"
                             " WHERE cp.class = 1 AND cp.major_id = m.object_id) THEN 1 ELSE 0 END"}
                       .Late(),
                   {"definition", T::kNvarcharMax, "m.definition"},
               },
               "FROM sys.sql_modules AS m",
               "m.object_id"});
  {
    QueryDef seq{
        "sequences",
        QueryScope::kDatabase,
        {
            {"object_id", T::kInt, "sq.object_id"},
            {"schema_id", T::kInt, "sq.schema_id"},
            {"name", T::kNvarchar, "sq.name"},
            {"type", T::kNvarchar, "RTRIM(sq.type)"},
            {"principal_id", T::kInt, "sq.principal_id"},
            {"parent_object_id", T::kInt, "sq.parent_object_id"},
            {"is_ms_shipped", T::kBit, "sq.is_ms_shipped"},
            {"create_date", T::kDatetime, "sq.create_date"},
            {"modify_date", T::kDatetime, "sq.modify_date"},
            {"type_name", T::kNvarchar, "ty.name"},
            {"type_schema_name", T::kNvarchar, "SCHEMA_NAME(ty.schema_id)"},
            {"is_user_defined_type", T::kBit, "ty.is_user_defined"},
            {"precision", T::kInt, "sq.[precision]"},
            {"scale", T::kInt, "sq.scale"},
            {"start_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.start_value)"},
            {"increment", T::kNvarchar, "CONVERT(nvarchar(4000), sq.increment)"},
            {"minimum_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.minimum_value)"},
            {"maximum_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.maximum_value)"},
            {"is_cycling", T::kBit, "sq.is_cycling"},
            {"is_cached", T::kBit, "sq.is_cached"},
            {"cache_size", T::kInt, "sq.cache_size"},
            {"current_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.current_value)"},
            ColumnDef{"last_used_value", T::kNvarchar, "CONVERT(nvarchar(4000), sq.last_used_value)", 14}.Late(),
        },
        "FROM sys.sequences AS sq"
        " JOIN sys.types AS ty ON ty.user_type_id = sq.user_type_id",
        "sq.object_id"};
    seq.since = 11;
    seq.late = true;
    q.push_back(std::move(seq));
  }
  q.push_back({"synonyms",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "sy.object_id"},
                   {"schema_id", T::kInt, "sy.schema_id"},
                   {"name", T::kNvarchar, "sy.name"},
                   {"type", T::kNvarchar, "RTRIM(sy.type)"},
                   {"principal_id", T::kInt, "sy.principal_id"},
                   {"parent_object_id", T::kInt, "sy.parent_object_id"},
                   {"is_ms_shipped", T::kBit, "sy.is_ms_shipped"},
                   {"create_date", T::kDatetime, "sy.create_date"},
                   {"modify_date", T::kDatetime, "sy.modify_date"},
                   {"base_object_name", T::kNvarchar, "sy.base_object_name"},
               },
               "FROM sys.synonyms AS sy",
               "sy.object_id"});
  q.back().late = true;
  q.push_back(db.numbered_procedures);
  q.push_back(db.fulltext_catalogs);
  q.push_back(db.fulltext_stoplists);
  q.push_back({"fulltext_indexes",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "fi.object_id"},
                   {"unique_index_id", T::kInt, "fi.unique_index_id"},
                   {"fulltext_catalog_id", T::kInt, "fi.fulltext_catalog_id"},
                   {"is_enabled", T::kBit, "fi.is_enabled"},
                   {"change_tracking_state", T::kNvarchar, "RTRIM(fi.change_tracking_state)"},
                   {"stoplist_id", T::kInt, "fi.stoplist_id"},
                   {"data_space_id", T::kInt, "fi.data_space_id"},
                   {"property_list_id", T::kInt, "fi.property_list_id", 11},
               },
               "FROM sys.fulltext_indexes AS fi",
               "fi.object_id"});
  q.push_back({"fulltext_index_columns",
               QueryScope::kDatabase,
               {
                   {"object_id", T::kInt, "fc.object_id"},
                   {"column_id", T::kInt, "fc.column_id"},
                   {"type_column_id", T::kInt, "fc.type_column_id"},
                   {"language_id", T::kInt, "fc.language_id"},
                   {"statistical_semantics", T::kBit, "fc.statistical_semantics", 11, "0"},
               },
               "FROM sys.fulltext_index_columns AS fc",
               "fc.object_id, fc.column_id"});
  q.push_back(db.dependencies);
  q.push_back(db.read_rights);
  q.push_back(db.extended_properties);

  for (const QueryDef* def : MsdbQueries().All()) q.push_back(*def);
  return q;
}

// The select list, each column cast to its declared type; `null_only` reads NULL for all.
std::string SelectList(const QueryDef& def, int version, bool null_only) {
  std::string sql = "SELECT ";
  bool first = true;
  for (const ColumnDef& c : def.columns) {
    if (!first) sql += ", ";
    first = false;
    const char* expr = null_only ? "NULL" : version >= c.since ? c.expr : c.before;
    sql += "CAST(";
    sql += expr;
    sql += " AS ";
    sql += ColumnSqlType(c.type);
    sql += ") AS [";
    sql += c.name;
    sql += "]";
  }
  return sql;
}

std::string SelectText(const QueryDef& def, int version, const char* extra_where = nullptr) {
  std::string sql = TagComment(def.tag);
  const bool has_view = version >= def.since;
  if (!has_view) return sql + " " + SelectList(def, version, true) + " WHERE 1 = 0";
  if (*def.prelude) {
    sql += " ";
    sql += def.prelude;
  }
  if (*def.guard) {
    sql += " IF ";
    sql += def.guard;
  }
  sql += " ";
  sql += SelectList(def, version, false);
  if (*def.from) {
    sql += " ";
    sql += def.from;
  }
  if (extra_where) {
    sql += " ";
    sql += extra_where;
  }
  if (*def.order_by) {
    sql += " ORDER BY ";
    sql += def.order_by;
  }
  if (*def.guard) sql += " ELSE " + SelectList(def, version, true) + " WHERE 1 = 0";
  return sql;
}

CatalogQuery MakeQuery(const QueryDef& def, int version) {
  CatalogQuery q;
  q.tag = def.tag;
  q.scope = def.scope;
  q.needs_dts_table = def.needs_dts_table;
  q.on_demand = def.on_demand;
  for (const ColumnDef& c : def.columns) q.columns.push_back({c.name, c.type});
  q.sql = SelectText(def, version);
  return q;
}

int ClampVersion(int major_version) { return std::clamp(major_version, kMinVersion, kMaxVersion); }

}  // namespace

const std::vector<QueryDef>& AllQueryDefs() {
  static const std::vector<QueryDef> defs = Definitions();
  return defs;
}

const std::vector<CatalogQuery>& CatalogQueries(int major_version) {
  static std::array<std::vector<CatalogQuery>, kMaxVersion - kMinVersion + 1> by_version;
  static std::array<std::once_flag, kMaxVersion - kMinVersion + 1> once;
  const int v = ClampVersion(major_version);
  const size_t slot = static_cast<size_t>(v - kMinVersion);
  std::call_once(once[slot], [&] {
    for (const QueryDef& def : AllQueryDefs()) by_version[slot].push_back(MakeQuery(def, v));
  });
  return by_version[slot];
}

std::vector<const CatalogQuery*> QueriesOfScope(int major_version, QueryScope scope) {
  std::vector<const CatalogQuery*> out;
  for (const CatalogQuery& q : CatalogQueries(major_version))
    if (q.scope == scope && !q.on_demand) out.push_back(&q);
  return out;
}

const CatalogQuery* FindCatalogQuery(int major_version, const std::string& tag) {
  for (const CatalogQuery& q : CatalogQueries(major_version))
    if (q.tag == tag) return &q;
  return nullptr;
}

std::string QuoteDatabaseName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos)
    throw VError(err::kInvalidCall, "a database name must be non-empty text without NUL");
  std::string out = "[";
  for (char ch : name) {
    out += ch;
    if (ch == ']') out += ']';
  }
  out += "]";
  return out;
}

std::string DatabaseBatch(int major_version, const std::string& database_name) {
  std::string sql = "USE " + QuoteDatabaseName(database_name) + ";\n";
  for (const CatalogQuery* q : QueriesOfScope(major_version, QueryScope::kDatabase)) {
    sql += q->sql;
    sql += ";\n";
  }
  return sql;
}

std::string DtsPackageDataQuery(bool filtered) {
  const QueryDef* def = &MsdbQueries().dts_package_data;
  // The parameters are bound by the caller; the text never holds their values.
  return SelectText(*def, kMaxVersion,
                    filtered ? "WHERE p.id = CONVERT(uniqueidentifier, ?)"
                               " AND p.versionid = CONVERT(uniqueidentifier, ?)"
                             : nullptr);
}

TaggedResults EmptyResults(int major_version, QueryScope scope) {
  TaggedResults out;
  for (const CatalogQuery* q : QueriesOfScope(major_version, scope)) out.emplace(q->tag, ResultSet(q->columns));
  return out;
}

std::string TagComment(const std::string& tag) { return "/*vantorel:" + tag + "*/"; }

std::vector<std::string> TagsInText(const std::string& sql) {
  static constexpr std::string_view kOpen = "/*vantorel:";
  std::vector<std::string> tags;
  size_t pos = 0;
  while ((pos = sql.find(kOpen, pos)) != std::string::npos) {
    size_t start = pos + kOpen.size();
    size_t end = sql.find("*/", start);
    if (end == std::string::npos) break;
    tags.push_back(sql.substr(start, end - start));
    pos = end + 2;
  }
  return tags;
}

std::string ServerVersionQuery() { return FindCatalogQuery(kMaxVersion, "server_version")->sql; }

}  // namespace vantorel::catalog
