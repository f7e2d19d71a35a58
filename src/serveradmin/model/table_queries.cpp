/*
 * Declares, as data, the SQL Server catalog queries that read tables, their columns, indexes,
 * constraints, triggers, statistics, full-text and XML settings. One builder function per query
 * returns a QueryDef: a name, the database scope, a column list, the FROM text with its joins and
 * filters, and the ORDER BY text. Most column entries pair an output name, a type and an SQL
 * expression with the struct member that receives the value. Declare() gathers the builders'
 * results into one TableQueryDefs, and TableQueries() builds that once and hands out the same
 * object afterwards. Nothing is executed here, so an error in the SQL text shows up only when a
 * server parses it.
 */
#include "serveradmin/model/table_queries.h"

#include "serveradmin/model/object_columns.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

// The objects whose columns are read: tables, table types and views.
#define VANTOREL_COLUMN_KINDS "(N'U', N'TT', N'V')"
// The objects whose indexes are read: tables, table types and indexed views.
#define VANTOREL_INDEXED_KINDS "(N'U', N'TT', N'V')"

// Yields one row per user table. sys.tables holds neither views nor table types, so the column and
// index queries return rows for objects that have no row here.
QueryDef TablesQuery() {
  // The shared object columns are written against the alias t passed to ObjectColumns, so the FROM
  // text has to keep that alias for sys.tables. The join to sys.indexes takes index_id 0 (heap) or
  // 1 (clustered); a table has one or the other, so the join does not double rows.
  // sys.change_tracking_tables has a row only for tracked tables, so a missing match is what turns
  // is_change_tracked into 0. Since(13, "0") reads the column from major version 13 on and selects
  // the literal 0 on older servers, where naming the column would fail.
  return {
      "tables", QueryScope::kDatabase,
      Columns(
          ObjectColumns<&Table::object>("t"),
          {
              Col<&Table::uses_ansi_nulls>("uses_ansi_nulls", T::kBit, "t.uses_ansi_nulls"),
              Col<&Table::lock_escalation_desc>("lock_escalation_desc", T::kNvarchar, "t.lock_escalation_desc"),
              Col<&Table::data_space_id>("data_space_id", T::kInt, "ISNULL(i.data_space_id, 0)"),
              Col<&Table::lob_data_space_id>("lob_data_space_id", T::kInt, "t.lob_data_space_id"),
              Col<&Table::filestream_data_space_id>("filestream_data_space_id", T::kInt, "t.filestream_data_space_id"),
              Col<&Table::temporal_type>("temporal_type", T::kInt, "t.temporal_type").Since(13, "0"),
              Col<&Table::history_table_id>("history_table_id", T::kInt, "t.history_table_id").Since(13),
              Col<&Table::is_memory_optimized>("is_memory_optimized", T::kBit, "t.is_memory_optimized").Since(12, "0"),
              Col<&Table::durability>("durability", T::kInt, "t.durability").Since(12, "0").Late(),
              Col<&Table::is_replicated>("is_replicated", T::kBit, "t.is_replicated"),
              Col<&Table::text_in_row_limit>("text_in_row_limit", T::kInt, "t.text_in_row_limit").Late(),
              Col<&Table::large_value_types_out_of_row>("large_value_types_out_of_row", T::kBit,
                                                        "t.large_value_types_out_of_row")
                  .Late(),
              Col<&Table::is_change_tracked>("is_change_tracked", T::kBit,
                                             "CASE WHEN ctt.object_id IS NULL THEN 0 ELSE 1 END")
                  .Late(),
              Col<&Table::is_track_columns_updated_on>("is_track_columns_updated_on", T::kBit,
                                                       "ISNULL(ctt.is_track_columns_updated_on, 0)")
                  .Late(),
              Col<&Table::is_filetable>("is_filetable", T::kBit, "t.is_filetable").Since(11, "0").Late(),
              Col<&Table::is_external>("is_external", T::kBit, "t.is_external").Since(13, "0").Late(),
              Col<&Table::is_node>("is_node", T::kBit, "t.is_node").Since(14, "0").Late(),
              Col<&Table::is_edge>("is_edge", T::kBit, "t.is_edge").Since(14, "0").Late(),
              Col<&Table::ledger_type>("ledger_type", T::kInt, "t.ledger_type").Since(16, "0").Late(),
              Col<&Table::history_retention_period>("history_retention_period", T::kInt, "t.history_retention_period")
                  .Since(14)
                  .Late(),
              Col<&Table::history_retention_period_unit>("history_retention_period_unit", T::kInt,
                                                         "t.history_retention_period_unit")
                  .Since(14)
                  .Late(),
          }),
      "FROM sys.tables AS t"
      " LEFT JOIN sys.indexes AS i ON i.object_id = t.object_id AND i.index_id IN (0, 1)"
      " LEFT JOIN sys.change_tracking_tables AS ctt ON ctt.object_id = t.object_id",
      "t.object_id"};
}

// Reads the columns of tables, table types and views in one pass, with type, identity and
// computed-column details already joined in, one row per column.
QueryDef ColumnsQuery() {
  // sys.types is joined on user_type_id because system_type_id is not unique there: nvarchar and
  // sysname share 231, and joining on it would multiply rows. For an alias type Phone over
  // nvarchar, type_name is Phone and system_type_name becomes TYPE_NAME(231), nvarchar. Built-in
  // types keep ty.name, since hierarchyid, geometry and geography share system type 240, which
  // TYPE_NAME cannot resolve. max_length is passed on in bytes, so nvarchar(50) arrives as 100 and
  // nvarchar(max) as -1. Identity seed and increment travel as text because a decimal(38,0)
  // identity can exceed 64 bits.
  return {"columns",
          QueryScope::kDatabase,
          {
              Col("object_id", T::kInt, "c.object_id").Key(),
              Col<&Column::column_id>("column_id", T::kInt, "c.column_id"),
              Col<&Column::name>("name", T::kNvarchar, "c.name"),
              Col<&Column::system_type_id>("system_type_id", T::kInt, "c.system_type_id"),
              Col<&Column::user_type_id>("user_type_id", T::kInt, "c.user_type_id"),
              Col<&Column::type_name>("type_name", T::kNvarchar, "ty.name"),
              Col<&Column::type_schema_name>("type_schema_name", T::kNvarchar, "SCHEMA_NAME(ty.schema_id)"),
              Col<&Column::is_user_defined_type>("is_user_defined_type", T::kBit, "ty.is_user_defined"),
              Col<&Column::system_type_name>("system_type_name", T::kNvarchar,
                                             "CASE WHEN ty.is_user_defined = 0 THEN ty.name"
                                             " ELSE TYPE_NAME(c.system_type_id) END"),
              Col<&Column::max_length>("max_length", T::kInt, "c.max_length"),
              Col<&Column::precision>("precision", T::kInt, "c.[precision]"),
              Col<&Column::scale>("scale", T::kInt, "c.scale"),
              Col<&Column::collation_name>("collation_name", T::kNvarchar, "c.collation_name"),
              Col<&Column::is_nullable>("is_nullable", T::kBit, "c.is_nullable"),
              Col<&Column::is_ansi_padded>("is_ansi_padded", T::kBit, "c.is_ansi_padded"),
              Col<&Column::is_rowguidcol>("is_rowguidcol", T::kBit, "c.is_rowguidcol"),
              Col<&Column::is_identity>("is_identity", T::kBit, "c.is_identity"),
              Col<&Column::is_computed>("is_computed", T::kBit, "c.is_computed"),
              Col<&Column::is_filestream>("is_filestream", T::kBit, "c.is_filestream"),
              Col<&Column::is_sparse>("is_sparse", T::kBit, "c.is_sparse"),
              Col<&Column::is_column_set>("is_column_set", T::kBit, "c.is_column_set"),
              Col<&Column::xml_collection_id>("xml_collection_id", T::kInt, "c.xml_collection_id"),
              Col<&Column::is_xml_document>("is_xml_document", T::kBit, "c.is_xml_document"),
              Col<&Column::default_object_id>("default_object_id", T::kInt, "c.default_object_id"),
              Col<&Column::rule_object_id>("rule_object_id", T::kInt, "c.rule_object_id"),
              Col<&Column::generated_always_type>("generated_always_type", T::kInt, "c.generated_always_type")
                  .Since(13, "0")
                  .Late(),
              Col<&Column::is_hidden>("is_hidden", T::kBit, "c.is_hidden").Since(13, "0").Late(),
              Col<&Column::graph_type>("graph_type", T::kInt, "ISNULL(c.graph_type, 0)").Since(14, "0").Late(),
              Col<&Column::identity_seed>("identity_seed", T::kNvarchar, "CONVERT(nvarchar(4000), ic.seed_value)"),
              Col<&Column::identity_increment>("identity_increment", T::kNvarchar,
                                               "CONVERT(nvarchar(4000), ic.increment_value)"),
              Col<&Column::identity_not_for_replication>("identity_not_for_replication", T::kBit,
                                                         "ISNULL(ic.is_not_for_replication, 0)"),
              Col<&Column::computed_is_persisted>("computed_is_persisted", T::kBit, "ISNULL(cc.is_persisted, 0)"),
              Col<&Column::computed_definition>("computed_definition", T::kNvarcharMax, "cc.definition"),
          },
          "FROM sys.columns AS c"
          " JOIN sys.objects AS o ON o.object_id = c.object_id AND o.type IN " VANTOREL_COLUMN_KINDS
          " JOIN sys.types AS ty ON ty.user_type_id = c.user_type_id"
          " LEFT JOIN sys.identity_columns AS ic"
          " ON ic.object_id = c.object_id AND ic.column_id = c.column_id"
          " LEFT JOIN sys.computed_columns AS cc"
          " ON cc.object_id = c.object_id AND cc.column_id = c.column_id",
          "c.object_id, c.column_id"};
}

// Reads every index row of tables, table types and views, together with its statistics flag, the
// compression of its first partition and the key constraint it backs. Heaps are included, as
// index_id 0 with a null name, because nothing filters them out.
QueryDef IndexesQuery() {
  // Each LEFT JOIN is narrowed to at most one match so that an index stays one row. Statistics
  // that belong to an index carry its index_id as their stats_id, which is what the join to
  // sys.stats relies on. Without partition_number = 1, an index over 12 partitions would come back
  // 12 times; mixed compression is left to IndexPartitionsQuery. The ISNULL defaults cover indexes
  // with no match, giving no_recompute 0, compression NONE and is_system_named 0, while the
  // constraint's id and name stay null for an index that backs no constraint.
  return {"indexes",
          QueryScope::kDatabase,
          {
              Col("object_id", T::kInt, "i.object_id").Key(),
              Col<&Index::index_id>("index_id", T::kInt, "i.index_id"),
              Col<&Index::name>("name", T::kNvarchar, "i.name"),
              Col<&Index::type>("type", T::kInt, "i.type"),
              Col<&Index::type_desc>("type_desc", T::kNvarchar, "i.type_desc"),
              Col<&Index::is_unique>("is_unique", T::kBit, "i.is_unique"),
              Col<&Index::is_primary_key>("is_primary_key", T::kBit, "i.is_primary_key"),
              Col<&Index::is_unique_constraint>("is_unique_constraint", T::kBit, "i.is_unique_constraint"),
              Col<&Index::data_space_id>("data_space_id", T::kInt, "i.data_space_id"),
              Col<&Index::fill_factor>("fill_factor", T::kInt, "i.fill_factor"),
              Col<&Index::is_padded>("is_padded", T::kBit, "i.is_padded"),
              Col<&Index::ignore_dup_key>("ignore_dup_key", T::kBit, "i.ignore_dup_key"),
              Col<&Index::allow_row_locks>("allow_row_locks", T::kBit, "i.allow_row_locks"),
              Col<&Index::allow_page_locks>("allow_page_locks", T::kBit, "i.allow_page_locks"),
              Col<&Index::is_disabled>("is_disabled", T::kBit, "i.is_disabled"),
              Col<&Index::is_hypothetical>("is_hypothetical", T::kBit, "i.is_hypothetical"),
              Col<&Index::has_filter>("has_filter", T::kBit, "i.has_filter"),
              Col<&Index::no_recompute>("no_recompute", T::kBit, "ISNULL(st.no_recompute, 0)"),
              Col<&Index::data_compression_desc>("data_compression_desc", T::kNvarchar,
                                                 "ISNULL(pt.data_compression_desc, N'NONE')"),
              Col<&Index::key_constraint_object_id>("key_constraint_object_id", T::kInt, "kc.object_id"),
              Col<&Index::key_constraint_name>("key_constraint_name", T::kNvarchar, "kc.name"),
              Col<&Index::key_constraint_is_system_named>("key_constraint_is_system_named", T::kBit,
                                                          "ISNULL(kc.is_system_named, 0)"),
              Col<&Index::filter_definition>("filter_definition", T::kNvarcharMax, "i.filter_definition"),
          },
          "FROM sys.indexes AS i"
          " JOIN sys.objects AS o ON o.object_id = i.object_id AND o.type IN " VANTOREL_INDEXED_KINDS
          " LEFT JOIN sys.stats AS st ON st.object_id = i.object_id AND st.stats_id = i.index_id"
          " LEFT JOIN sys.partitions AS pt"
          " ON pt.object_id = i.object_id AND pt.index_id = i.index_id AND pt.partition_number = 1"
          " LEFT JOIN sys.key_constraints AS kc"
          " ON kc.parent_object_id = i.object_id AND kc.unique_index_id = i.index_id"
          " AND kc.type IN (N'PK', N'UQ')",
          "i.object_id, i.index_id"};
}

// Reads the columns that make up each index. The row type carries object_id and index_id beside
// the IndexColumn itself, because both are needed to find the owning index.
QueryDef IndexColumnsQuery() {
  using R = IndexColumnRow;
  // Two member pointers in one Col reach into a nested struct: the value goes to R::column first
  // and then to the named IndexColumn member. Rows are sorted by index_column_id, which need not
  // be key order. Code that writes out the key has to go by key_ordinal, which is 0 for included
  // columns. The kinds filter is the one IndexesQuery uses, and the two must change together or
  // columns arrive for indexes that were not read.
  return {"index_columns",
          QueryScope::kDatabase,
          {
              Col<&R::object_id>("object_id", T::kInt, "ic.object_id"),
              Col<&R::index_id>("index_id", T::kInt, "ic.index_id"),
              Col<&R::column, &IndexColumn::index_column_id>("index_column_id", T::kInt, "ic.index_column_id"),
              Col<&R::column, &IndexColumn::column_id>("column_id", T::kInt, "ic.column_id"),
              Col<&R::column, &IndexColumn::key_ordinal>("key_ordinal", T::kInt, "ic.key_ordinal"),
              Col<&R::column, &IndexColumn::partition_ordinal>("partition_ordinal", T::kInt, "ic.partition_ordinal"),
              Col<&R::column, &IndexColumn::is_descending_key>("is_descending_key", T::kBit,
                                                               "ISNULL(ic.is_descending_key, 0)"),
              Col<&R::column, &IndexColumn::is_included_column>("is_included_column", T::kBit, "ic.is_included_column"),
          },
          "FROM sys.index_columns AS ic"
          " JOIN sys.objects AS o ON o.object_id = ic.object_id AND o.type IN " VANTOREL_INDEXED_KINDS,
          "ic.object_id, ic.index_id, ic.index_column_id"};
}

// Statistics made by users, not for an index.
QueryDef StatsQuery() {
  // user_created = 1 leaves out both the statistics that come with an index and those the server
  // creates by itself. The object filter is N'U' alone, narrower than the kinds read for indexes.
  // There is no separate place for a WHERE clause in these definitions, so it follows the joins in
  // the FROM text.
  QueryDef q{"stats",
             QueryScope::kDatabase,
             {
                 Col("object_id", T::kInt, "st.object_id").Key(),
                 Col<&Statistic::stats_id>("stats_id", T::kInt, "st.stats_id"),
                 Col<&Statistic::name>("name", T::kNvarchar, "st.name"),
                 Col<&Statistic::no_recompute>("no_recompute", T::kBit, "st.no_recompute"),
                 Col<&Statistic::has_filter>("has_filter", T::kBit, "st.has_filter"),
                 Col<&Statistic::is_incremental>("is_incremental", T::kBit, "st.is_incremental").Since(12, "0"),
                 Col<&Statistic::filter_definition>("filter_definition", T::kNvarcharMax, "st.filter_definition"),
             },
             "FROM sys.stats AS st"
             " JOIN sys.objects AS o ON o.object_id = st.object_id AND o.type = N'U'"
             " WHERE st.user_created = 1",
             "st.object_id, st.stats_id"};
  // Here late is set for the whole query, whereas TablesQuery marks single columns with Late(). It
  // is assigned after construction because the braces above stop at the ORDER BY text.
  q.late = true;
  return q;
}

// Reads the columns of the statistics that StatsQuery returns, one row per column, to be matched
// on object_id and stats_id together, as stats_id is unique only within its object.
QueryDef StatsColumnsQuery() {
  using R = StatsColumnRow;
  // The join to sys.stats is there only for the user_created test, which sys.stats_columns cannot
  // answer itself. That test and the N'U' filter repeat those of StatsQuery; if one query changes
  // alone, either columns arrive without their statistic or a statistic arrives without columns.
  // The last sort key, stats_column_id, keeps the columns in the order they hold within the
  // statistic, and that order matters because the histogram is built on the first one.
  QueryDef q{"stats_columns",
             QueryScope::kDatabase,
             {
                 Col<&R::object_id>("object_id", T::kInt, "sc.object_id"),
                 Col<&R::stats_id>("stats_id", T::kInt, "sc.stats_id"),
                 Col<&R::stats_column_id>("stats_column_id", T::kInt, "sc.stats_column_id"),
                 Col<&R::column_id>("column_id", T::kInt, "sc.column_id"),
             },
             "FROM sys.stats_columns AS sc"
             " JOIN sys.stats AS st ON st.object_id = sc.object_id AND st.stats_id = sc.stats_id"
             " JOIN sys.objects AS o ON o.object_id = sc.object_id AND o.type = N'U'"
             " WHERE st.user_created = 1",
             "sc.object_id, sc.stats_id, sc.stats_column_id"};
  q.late = true;
  return q;
}

// Reads check constraints for whatever object owns them; there is no join to sys.objects, so the
// kind of parent is not restricted here.
QueryDef CheckConstraintsQuery() {
  using C = CheckConstraint;
  // parent_object_id is a Key() column with no member behind it: it tells which object the row
  // belongs to, and CheckConstraint does not receive it through this binding. A parent_column_id
  // of 0 means the constraint was declared on the table rather than on one column. The definition
  // is read as nvarchar(max) because an expression has no useful upper length.
  return {"check_constraints",
          QueryScope::kDatabase,
          {
              Col<&C::object_id>("object_id", T::kInt, "cc.object_id"),
              Col("parent_object_id", T::kInt, "cc.parent_object_id").Key(),
              Col<&C::name>("name", T::kNvarchar, "cc.name"),
              Col<&C::parent_column_id>("parent_column_id", T::kInt, "cc.parent_column_id"),
              Col<&C::is_disabled>("is_disabled", T::kBit, "cc.is_disabled"),
              Col<&C::is_not_trusted>("is_not_trusted", T::kBit, "cc.is_not_trusted"),
              Col<&C::is_not_for_replication>("is_not_for_replication", T::kBit, "cc.is_not_for_replication"),
              Col<&C::is_system_named>("is_system_named", T::kBit, "cc.is_system_named"),
              Col<&C::definition>("definition", T::kNvarcharMax, "cc.definition"),
          },
          "FROM sys.check_constraints AS cc",
          "cc.parent_object_id, cc.object_id"};
}

// Reads default constraints, grouped by owning object in the same way as the check constraints.
QueryDef DefaultConstraintsQuery() {
  using D = DefaultConstraint;
  // Unlike a check constraint, a default belongs to exactly one column, so parent_object_id and
  // parent_column_id together find it. The object_id read here is the value that default_object_id
  // in ColumnsQuery refers to when a column's default is a constraint.
  return {"default_constraints",
          QueryScope::kDatabase,
          {
              Col<&D::object_id>("object_id", T::kInt, "dc.object_id"),
              Col("parent_object_id", T::kInt, "dc.parent_object_id").Key(),
              Col<&D::name>("name", T::kNvarchar, "dc.name"),
              Col<&D::parent_column_id>("parent_column_id", T::kInt, "dc.parent_column_id"),
              Col<&D::is_system_named>("is_system_named", T::kBit, "dc.is_system_named"),
              Col<&D::definition>("definition", T::kNvarcharMax, "dc.definition"),
          },
          "FROM sys.default_constraints AS dc",
          "dc.parent_object_id, dc.object_id"};
}

// Reads one row per foreign key without its column pairs, which ForeignKeyColumnsQuery supplies.
QueryDef ForeignKeysQuery() {
  using K = ForeignKey;
  // Here parent_object_id is bound to a member instead of being a Key() column, so a ForeignKey
  // keeps the id of its own table next to that of the referenced one. key_index_id is an index of
  // the referenced table, so it has to be looked up under referenced_object_id and not under the
  // parent. The two referential actions are passed on as the server's numeric codes.
  return {"foreign_keys",
          QueryScope::kDatabase,
          {
              Col<&K::object_id>("object_id", T::kInt, "fk.object_id"),
              Col<&K::parent_object_id>("parent_object_id", T::kInt, "fk.parent_object_id"),
              Col<&K::name>("name", T::kNvarchar, "fk.name"),
              Col<&K::referenced_object_id>("referenced_object_id", T::kInt, "fk.referenced_object_id"),
              Col<&K::key_index_id>("key_index_id", T::kInt, "fk.key_index_id"),
              Col<&K::delete_referential_action>("delete_referential_action", T::kInt, "fk.delete_referential_action"),
              Col<&K::update_referential_action>("update_referential_action", T::kInt, "fk.update_referential_action"),
              Col<&K::is_disabled>("is_disabled", T::kBit, "fk.is_disabled"),
              Col<&K::is_not_trusted>("is_not_trusted", T::kBit, "fk.is_not_trusted"),
              Col<&K::is_not_for_replication>("is_not_for_replication", T::kBit, "fk.is_not_for_replication"),
              Col<&K::is_system_named>("is_system_named", T::kBit, "fk.is_system_named"),
          },
          "FROM sys.foreign_keys AS fk",
          "fk.parent_object_id, fk.object_id"};
}

// Reads the column pairs of the foreign keys. The key is the constraint's object_id, not the
// table's, so the rows attach to a ForeignKey.
QueryDef ForeignKeyColumnsQuery() {
  using K = ForeignKeyColumn;
  // Sorting by constraint_column_id keeps the pairs in declared order. For a key (a, b)
  // referencing (x, y), row 1 pairs a with x and row 2 pairs b with y; a mixed-up order would
  // still be valid pairs but a different key declaration.
  return {"foreign_key_columns",
          QueryScope::kDatabase,
          {
              Col("constraint_object_id", T::kInt, "fc.constraint_object_id").Key(),
              Col<&K::constraint_column_id>("constraint_column_id", T::kInt, "fc.constraint_column_id"),
              Col<&K::parent_column_id>("parent_column_id", T::kInt, "fc.parent_column_id"),
              Col<&K::referenced_column_id>("referenced_column_id", T::kInt, "fc.referenced_column_id"),
          },
          "FROM sys.foreign_key_columns AS fc",
          "fc.constraint_object_id, fc.constraint_column_id"};
}

// DML triggers (on tables and views) and database DDL triggers.
QueryDef TriggersQuery() {
  // A constexpr member pointer can serve as a template argument, so kObject stands for the first
  // step of the path into Trigger::object and each O:: member for the second.
  constexpr auto kObject = &Trigger::object;
  using O = SchemaObject;
  // sys.triggers has no schema column, so a DML trigger takes the schema of the table or view it
  // hangs on. The test parent_class = 1 sits in the ON clause on purpose: in a WHERE clause it
  // would drop database DDL triggers, which now stay in the result with no matching parent and
  // schema_id 0. RTRIM is there because type is a fixed-width char column.
  return {"triggers",
          QueryScope::kDatabase,
          {
              Col<kObject, &O::object_id>("object_id", T::kInt, "tr.object_id"),
              Col<kObject, &O::name>("name", T::kNvarchar, "tr.name"),
              Col<kObject, &O::type>("type", T::kNvarchar, "RTRIM(tr.type)"),
              Col<&Trigger::parent_class>("parent_class", T::kInt, "tr.parent_class"),
              Col<&Trigger::parent_id>("parent_id", T::kInt, "tr.parent_id"),
              Col<kObject, &O::schema_id>("schema_id", T::kInt, "ISNULL(po.schema_id, 0)"),
              Col<kObject, &O::is_ms_shipped>("is_ms_shipped", T::kBit, "tr.is_ms_shipped"),
              Col<kObject, &O::create_date>("create_date", T::kDatetime, "tr.create_date"),
              Col<kObject, &O::modify_date>("modify_date", T::kDatetime, "tr.modify_date"),
              Col<&Trigger::is_disabled>("is_disabled", T::kBit, "tr.is_disabled"),
              Col<&Trigger::is_instead_of_trigger>("is_instead_of_trigger", T::kBit, "tr.is_instead_of_trigger"),
              Col<&Trigger::is_not_for_replication>("is_not_for_replication", T::kBit, "tr.is_not_for_replication"),
          },
          "FROM sys.triggers AS tr"
          " LEFT JOIN sys.objects AS po ON tr.parent_class = 1 AND po.object_id = tr.parent_id",
          "tr.object_id"};
}

// Reads the events each trigger fires on, keyed by the trigger's object_id.
QueryDef TriggerEventsQuery() {
  // A trigger declared for INSERT, UPDATE gives two rows. is_first and is_last are read per event
  // because a trigger can be set to run first for one event and not for another. The sort uses
  // te.type, which is not selected, so events of one trigger come in a stable numeric order rather
  // than by description.
  return {"trigger_events",
          QueryScope::kDatabase,
          {
              Col("object_id", T::kInt, "te.object_id").Key(),
              Col<&TriggerEvent::type_desc>("type_desc", T::kNvarchar, "te.type_desc"),
              Col<&TriggerEvent::is_first>("is_first", T::kBit, "te.is_first"),
              Col<&TriggerEvent::is_last>("is_last", T::kBit, "te.is_last"),
          },
          "FROM sys.trigger_events AS te",
          "te.object_id, te.type"};
}

// Reads the full-text index of each table or indexed view that has one. An object can have no more
// than one, so object_id alone is enough as key and as sort order.
QueryDef FulltextIndexesQuery() {
  using F = FulltextIndex;
  // unique_index_id is the index_id of the unique index that identifies rows for full-text search,
  // so it resolves among the same object's rows from IndexesQuery. property_list_id is read from
  // major version 11 on, and its Since() names no replacement expression, unlike the flags that
  // fall back to 0.
  return {"fulltext_indexes",
          QueryScope::kDatabase,
          {
              Col("object_id", T::kInt, "fi.object_id").Key(),
              Col<&F::unique_index_id>("unique_index_id", T::kInt, "fi.unique_index_id"),
              Col<&F::fulltext_catalog_id>("fulltext_catalog_id", T::kInt, "fi.fulltext_catalog_id"),
              Col<&F::is_enabled>("is_enabled", T::kBit, "fi.is_enabled"),
              Col<&F::change_tracking_state>("change_tracking_state", T::kNvarchar, "RTRIM(fi.change_tracking_state)"),
              Col<&F::stoplist_id>("stoplist_id", T::kInt, "fi.stoplist_id"),
              Col<&F::data_space_id>("data_space_id", T::kInt, "fi.data_space_id"),
              Col<&F::property_list_id>("property_list_id", T::kInt, "fi.property_list_id").Since(11),
          },
          "FROM sys.fulltext_indexes AS fi",
          "fi.object_id"};
}

// Reads the columns covered by each full-text index, tied to it by object_id, with no index id
// needed since an object has at most one such index.
QueryDef FulltextIndexColumnsQuery() {
  using F = FulltextIndexColumn;
  // type_column_id points to another column of the same table, the one that holds the document
  // type of a binary column, and is null where there is none. Semantic indexing arrived with major
  // version 11, so older servers report 0.
  return {
      "fulltext_index_columns",
      QueryScope::kDatabase,
      {
          Col("object_id", T::kInt, "fc.object_id").Key(),
          Col<&F::column_id>("column_id", T::kInt, "fc.column_id"),
          Col<&F::type_column_id>("type_column_id", T::kInt, "fc.type_column_id"),
          Col<&F::language_id>("language_id", T::kInt, "fc.language_id"),
          Col<&F::statistical_semantics>("statistical_semantics", T::kBit, "fc.statistical_semantics").Since(11, "0"),
      },
      "FROM sys.fulltext_index_columns AS fc",
      "fc.object_id, fc.column_id"};
}

// What kind of XML index each XML index is.
QueryDef XmlIndexesQuery() {
  using R = XmlIndexRow;
  // These rows add to what IndexesQuery already returned: sys.xml_indexes uses the same index_id
  // values as sys.indexes, and the kinds filter is the same, so each row has an index to join.
  // using_xml_index_id is null for a primary index; a secondary index built on primary 256000
  // carries 256000 there.
  QueryDef q{"xml_indexes",
             QueryScope::kDatabase,
             {
                 Col<&R::object_id>("object_id", T::kInt, "xi.object_id"),
                 Col<&R::index_id>("index_id", T::kInt, "xi.index_id"),
                 Col<&R::using_xml_index_id>("using_xml_index_id", T::kInt, "xi.using_xml_index_id"),
                 Col<&R::secondary_type_desc>("secondary_type_desc", T::kNvarchar, "xi.secondary_type_desc"),
                 // Selective XML indexes came with 2012 SP1, and this column with them: a 2012
                 // server without that service pack has no such column, so it is read from 2014
                 // on, and a 2012 server's primary XML indexes cannot be told from selective ones.
                 Col<&R::xml_index_type>("xml_index_type", T::kInt, "xi.xml_index_type").Since(12),
                 // The promoted path of a secondary selective XML index.
                 Col<&R::path_id>("path_id", T::kInt, "xi.path_id").Since(12).Late(),
             },
             "FROM sys.xml_indexes AS xi"
             " JOIN sys.objects AS o ON o.object_id = xi.object_id AND o.type IN " VANTOREL_INDEXED_KINDS,
             "xi.object_id, xi.index_id"};
  q.late = true;
  return q;
}

// The paths of selective XML indexes (2012 SP1 on; read from 2014 on, as xml_index_type).
QueryDef SelectiveXmlIndexPathsQuery() {
  using R = SelectiveXmlPathRow;
  using P = SelectiveXmlPath;
  // Each path belongs to an index found by object_id and index_id, and path_id is unique only
  // within that index. It is the number that path_id in XmlIndexesQuery refers to for a secondary
  // selective index, so both have to be read for the promoted path to be resolved. The type is
  // turned into a name on the server, while length, precision and scale stay separate numbers.
  QueryDef q{
      "selective_xml_index_paths",
      QueryScope::kDatabase,
      {
          Col<&R::object_id>("object_id", T::kInt, "sp.object_id"),
          Col<&R::index_id>("index_id", T::kInt, "sp.index_id"),
          Col<&R::path, &P::path_id>("path_id", T::kInt, "sp.path_id"),
          Col<&R::path, &P::path>("path", T::kNvarchar, "sp.path"),
          Col<&R::path, &P::name>("name", T::kNvarchar, "sp.name"),
          Col<&R::path, &P::path_type>("path_type", T::kInt, "sp.path_type"),
          Col<&R::path, &P::xquery_type_description>("xquery_type_description", T::kNvarchar,
                                                     "sp.xquery_type_description"),
          Col<&R::path, &P::is_xquery_type_inferred>("is_xquery_type_inferred", T::kBit, "sp.is_xquery_type_inferred"),
          Col<&R::path, &P::xquery_max_length>("xquery_max_length", T::kInt, "sp.xquery_max_length"),
          Col<&R::path, &P::is_xquery_max_length_inferred>("is_xquery_max_length_inferred", T::kBit,
                                                           "sp.is_xquery_max_length_inferred"),
          Col<&R::path, &P::is_node>("is_node", T::kBit, "sp.is_node"),
          Col<&R::path, &P::is_singleton>("is_singleton", T::kBit, "sp.is_singleton"),
          Col<&R::path, &P::sql_type_name>("sql_type_name", T::kNvarchar, "TYPE_NAME(sp.system_type_id)"),
          Col<&R::path, &P::max_length>("max_length", T::kInt, "sp.max_length"),
          Col<&R::path, &P::precision>("precision", T::kInt, "sp.precision"),
          Col<&R::path, &P::scale>("scale", T::kInt, "sp.scale"),
      },
      "FROM sys.selective_xml_index_paths AS sp",
      "sp.object_id, sp.index_id, sp.path_id"};
  // The limit is on the whole query, not on columns, because the catalog view itself is absent on
  // older servers: the FROM clause would fail whatever the select list said.
  q.since = 12;
  q.late = true;
  return q;
}

// The namespaces selective XML indexes declare.
QueryDef SelectiveXmlIndexNamespacesQuery() {
  using R = SelectiveXmlNamespaceRow;
  using N = SelectiveXmlNamespace;
  // A namespace row has no id of its own, so it is tied to its index by object_id and index_id,
  // and the prefix serves as the last sort key to keep the output order stable.
  QueryDef q{"selective_xml_index_namespaces",
             QueryScope::kDatabase,
             {
                 Col<&R::object_id>("object_id", T::kInt, "sn.object_id"),
                 Col<&R::index_id>("index_id", T::kInt, "sn.index_id"),
                 Col<&R::ns, &N::is_default_uri>("is_default_uri", T::kBit, "sn.is_default_uri"),
                 Col<&R::ns, &N::uri>("uri", T::kNvarchar, "sn.uri"),
                 Col<&R::ns, &N::prefix>("prefix", T::kNvarchar, "sn.prefix"),
             },
             "FROM sys.selective_xml_index_namespaces AS sn",
             "sn.object_id, sn.index_id, sn.prefix"};
  // Matches the limit in SelectiveXmlIndexPathsQuery; paths that use a prefix make sense only
  // together with the namespaces, so the two limits should move together.
  q.since = 12;
  q.late = true;
  return q;
}

// A float as text that reads back as the same float: 17 significant digits (style 3, from
// 2016) or 16 (style 2, before).
#define VANTOREL_FLOAT_TEXT(column, style) "CONVERT(nvarchar(40), " column ", " style ")"
// The argument is used both as the SpatialTessellation member and as the column name, so the two
// must be spelled alike. The expansion also needs a type alias R in scope and the SQL alias st.
// For bounding_box_xmin it selects CONVERT(nvarchar(40), st.bounding_box_xmin, 3) from version 13
// on and the same with style 2 before that. With style 3 the float 0.1 reads
// 1.0000000000000001e-001, which parses back to the same bits.
#define VANTOREL_BOUNDING_BOX(name)                                                                             \
  Col<&R::tessellation, &SpatialTessellation::name>(#name, T::kNvarchar, VANTOREL_FLOAT_TEXT("st." #name, "3")) \
      .Since(13, VANTOREL_FLOAT_TEXT("st." #name, "2"))

// The tessellation of each spatial index.
QueryDef SpatialTessellationsQuery() {
  using R = TessellationRow;
  using S = SpatialTessellation;
  // The bounding box applies to geometry indexes only; for geography the four values are null, and
  // CONVERT passes null through, so a missing box stays distinct from a box at 0. The two ids tie
  // the row to its index from IndexesQuery.
  QueryDef q{
      "spatial_index_tessellations",
      QueryScope::kDatabase,
      {
          Col<&R::object_id>("object_id", T::kInt, "st.object_id"),
          Col<&R::index_id>("index_id", T::kInt, "st.index_id"),
          Col<&R::tessellation, &S::tessellation_scheme>("tessellation_scheme", T::kNvarchar, "st.tessellation_scheme"),
          VANTOREL_BOUNDING_BOX(bounding_box_xmin),
          VANTOREL_BOUNDING_BOX(bounding_box_ymin),
          VANTOREL_BOUNDING_BOX(bounding_box_xmax),
          VANTOREL_BOUNDING_BOX(bounding_box_ymax),
          Col<&R::tessellation, &S::level_1_grid_desc>("level_1_grid_desc", T::kNvarchar, "st.level_1_grid_desc"),
          Col<&R::tessellation, &S::level_2_grid_desc>("level_2_grid_desc", T::kNvarchar, "st.level_2_grid_desc"),
          Col<&R::tessellation, &S::level_3_grid_desc>("level_3_grid_desc", T::kNvarchar, "st.level_3_grid_desc"),
          Col<&R::tessellation, &S::level_4_grid_desc>("level_4_grid_desc", T::kNvarchar, "st.level_4_grid_desc"),
          Col<&R::tessellation, &S::cells_per_object>("cells_per_object", T::kInt, "st.cells_per_object"),
      },
      "FROM sys.spatial_index_tessellations AS st",
      "st.object_id, st.index_id"};
  q.late = true;
  return q;
}

#undef VANTOREL_BOUNDING_BOX
#undef VANTOREL_FLOAT_TEXT

// Every partition of the indexes (and heaps) whose partitions are not all compressed
// alike; the others take the compression of their first partition from the indexes query.
QueryDef IndexPartitionsQuery() {
  using R = PartitionRow;
  // The EXISTS test keeps a partition if some other partition of the same index has a different
  // compression. With partitions 1 PAGE, 2 PAGE and 3 NONE, rows 1 and 2 find 3, and 3 finds 1, so
  // all three are returned. With PAGE throughout nothing differs and the index gives no rows. A
  // mixed index therefore comes back complete, never as just its odd partitions, and having no
  // rows here means that the compression in IndexesQuery holds for the whole index.
  QueryDef q{"index_partitions",
             QueryScope::kDatabase,
             {
                 Col<&R::object_id>("object_id", T::kInt, "p.object_id"),
                 Col<&R::index_id>("index_id", T::kInt, "p.index_id"),
                 Col<&R::partition, &PartitionCompression::partition_number>("partition_number", T::kInt,
                                                                             "p.partition_number"),
                 Col<&R::partition, &PartitionCompression::data_compression_desc>("data_compression_desc", T::kNvarchar,
                                                                                  "p.data_compression_desc"),
             },
             "FROM sys.partitions AS p"
             " JOIN sys.objects AS o ON o.object_id = p.object_id AND o.type IN " VANTOREL_INDEXED_KINDS
             " WHERE EXISTS (SELECT 1 FROM sys.partitions AS other WHERE other.object_id = p.object_id"
             " AND other.index_id = p.index_id AND other.data_compression <> p.data_compression)",
             "p.object_id, p.index_id, p.partition_number"};
  q.late = true;
  return q;
}

// Puts each builder's result into its field. The builders do not depend on one another, so their
// order is free, but a new query needs an assignment here as well as its field, or the field keeps
// its default value.
TableQueryDefs Declare() {
  TableQueryDefs m;
  m.tables = TablesQuery();
  m.columns = ColumnsQuery();
  m.indexes = IndexesQuery();
  m.index_columns = IndexColumnsQuery();
  m.stats = StatsQuery();
  m.stats_columns = StatsColumnsQuery();
  m.check_constraints = CheckConstraintsQuery();
  m.default_constraints = DefaultConstraintsQuery();
  m.foreign_keys = ForeignKeysQuery();
  m.foreign_key_columns = ForeignKeyColumnsQuery();
  m.triggers = TriggersQuery();
  m.trigger_events = TriggerEventsQuery();
  m.fulltext_indexes = FulltextIndexesQuery();
  m.fulltext_index_columns = FulltextIndexColumnsQuery();
  m.xml_indexes = XmlIndexesQuery();
  m.spatial_index_tessellations = SpatialTessellationsQuery();
  m.index_partitions = IndexPartitionsQuery();
  m.selective_xml_index_paths = SelectiveXmlIndexPathsQuery();
  m.selective_xml_index_namespaces = SelectiveXmlIndexNamespacesQuery();
  return m;
}

}  // namespace

// Gives access to the shared definitions. The reference stays valid until static objects are
// destroyed at program exit, and since it is const, callers cannot alter a query for one another.
const TableQueryDefs& TableQueries() {
  // A function-local static is built on the first call, and the language guarantees that
  // concurrent first calls wait for a single construction. This also avoids depending on the
  // initialization order of globals in other translation units. If Declare() throws, nothing is
  // kept and the next call tries again.
  static const TableQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog
