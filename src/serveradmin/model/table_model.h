// The model of a table: its columns, indexes, statistics, constraints, foreign keys,
// triggers and full-text index (sys.tables and the views around it); table types' bodies use
// it too. Part of the catalog model (catalog_model.h holds its conventions).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/model_basics.h"

namespace vantorel::catalog {

// ---------------------------------------------------------------------------------------
// Tables.

// sys.columns (+ sys.types names, sys.identity_columns, sys.computed_columns).
struct Column {
  int32_t column_id = 0;
  std::string name;
  int32_t system_type_id = 0;
  int32_t user_type_id = 0;
  InternedString type_name;         // TYPE_NAME(user_type_id): "nvarchar", or an alias type's name
  InternedString type_schema_name;  // "sys" for system types
  bool is_user_defined_type = false;
  InternedString system_type_name;  // the base system type (same as type_name for system types)
  int32_t max_length = 0;           // bytes; -1 = (max); nvarchar n = max_length / 2
  int32_t precision = 0;
  int32_t scale = 0;
  std::optional<InternedString> collation_name;
  bool is_nullable = true;
  bool is_ansi_padded = true;
  bool is_rowguidcol = false;
  bool is_identity = false;
  bool is_computed = false;
  bool is_filestream = false;
  bool is_sparse = false;
  bool is_column_set = false;
  int32_t xml_collection_id = 0;  // 0 = untyped
  bool is_xml_document = false;
  int32_t default_object_id = 0;  // a DEFAULT constraint or a bound default object
  int32_t rule_object_id = 0;     // a bound rule
  // sys.identity_columns (is_identity only): seed and increment as T-SQL numbers.
  OutOfLine<std::string> identity_seed;
  OutOfLine<std::string> identity_increment;
  bool identity_not_for_replication = false;
  // sys.computed_columns (is_computed only).
  OutOfLine<std::string> computed_definition;
  bool computed_is_persisted = false;
  // sys.masked_columns (13+): the dynamic data mask, as "partial(2,\"XX\",0)"; absent when
  // the column is not masked.
  OutOfLine<std::string> masking_function;
  // What the server writes into the column (13+): 0 nothing, 1 ROW START, 2 ROW END (the
  // period of a system-versioned table), 7/8 TRANSACTION_ID START/END, 9/10
  // SEQUENCE_NUMBER START/END (ledger tables, 16+).
  int32_t generated_always_type = 0;
  bool is_hidden = false;  // 13+: left out of SELECT *
  // 14+: a graph table's own column ($node_id, $edge_id, $from_id, $to_id and those behind
  // them), which its CREATE TABLE does not name; 0 for the columns of its definition.
  int32_t graph_type = 0;
};

// sys.index_columns.
struct IndexColumn {
  int32_t index_column_id = 0;
  int32_t column_id = 0;
  int32_t key_ordinal = 0;        // 0 = not a key column
  int32_t partition_ordinal = 0;  // 1 = the partitioning column
  bool is_descending_key = false;
  bool is_included_column = false;
};

// sys.partitions: the compression of one partition of an index.
struct PartitionCompression {
  int32_t partition_number = 0;
  InternedString data_compression_desc;  // NONE, ROW, PAGE, COLUMNSTORE, COLUMNSTORE_ARCHIVE
};

// sys.spatial_index_tessellations: how a spatial index divides space. Coordinates are
// float literals as the server wrote them.
struct SpatialTessellation {
  std::string tessellation_scheme;  // GEOMETRY_GRID, GEOGRAPHY_GRID, GEOMETRY_AUTO_GRID, GEOGRAPHY_AUTO_GRID
  std::optional<std::string> bounding_box_xmin, bounding_box_ymin, bounding_box_xmax, bounding_box_ymax;
  std::optional<std::string> level_1_grid_desc, level_2_grid_desc, level_3_grid_desc, level_4_grid_desc;
  std::optional<int32_t> cells_per_object;
};

// sys.selective_xml_index_paths (11 SP1+): one path a selective XML index promotes.
struct SelectiveXmlPath {
  int32_t path_id = 0;
  std::string path;
  std::string name;
  int32_t path_type = 0;  // 0 XQUERY, 1 SQL
  std::optional<std::string> xquery_type_description;
  bool is_xquery_type_inferred = true;
  std::optional<int32_t> xquery_max_length;
  bool is_xquery_max_length_inferred = true;
  bool is_node = false;
  bool is_singleton = false;
  // The SQL type of a path AS SQL: TYPE_NAME(system_type_id) with its length, precision, scale.
  std::optional<std::string> sql_type_name;
  int32_t max_length = 0;
  int32_t precision = 0;
  int32_t scale = 0;
};

// sys.selective_xml_index_namespaces (11 SP1+): a namespace a selective XML index declares.
struct SelectiveXmlNamespace {
  bool is_default_uri = false;
  std::string uri;
  std::optional<std::string> prefix;
};

// sys.indexes (+ sys.key_constraints for PK/UQ, sys.stats.no_recompute,
// sys.partitions.data_compression_desc of partition 1).
struct Index {
  int32_t index_id = 0;             // 0 heap, 1 clustered, > 1 nonclustered
  std::optional<std::string> name;  // NULL for a heap
  int32_t type = 0;                 // 0 heap, 1 clustered, 2 nonclustered, 3 XML, 4 spatial,
                                    // 5/6 columnstore, 7 hash
  InternedString type_desc;
  bool is_unique = false;
  bool is_primary_key = false;
  bool is_unique_constraint = false;
  int32_t data_space_id = 0;
  int32_t fill_factor = 0;  // 0 = default
  bool is_padded = false;
  bool ignore_dup_key = false;
  bool allow_row_locks = true;
  bool allow_page_locks = true;
  bool is_disabled = false;
  bool is_hypothetical = false;
  bool has_filter = false;
  OutOfLine<std::string> filter_definition;
  bool no_recompute = false;
  InternedString data_compression_desc = "NONE";
  // sys.key_constraints (PK/UQ only).
  std::optional<int32_t> key_constraint_object_id;
  OutOfLine<std::string> key_constraint_name;
  bool key_constraint_is_system_named = false;
  // Key columns by key_ordinal, then included columns by index_column_id.
  std::vector<IndexColumn> columns;
  // sys.hash_indexes (12+): the buckets of a hash index (type 7) of a memory-optimized table
  // or table type.
  std::optional<int32_t> bucket_count;
  // Every partition of an index whose partitions are not all compressed alike, by
  // partition_number; empty when `data_compression_desc` holds for all.
  std::vector<PartitionCompression> partition_compression;
  // XML indexes (sys.xml_indexes): a secondary index's primary and its kind (PATH, VALUE,
  // PROPERTY); the kind of XML index (11+: 0 primary, 1 secondary, 2 selective, 3
  // secondary selective; unknown before).
  std::optional<int32_t> using_xml_index_id;
  std::optional<InternedString> secondary_type_desc;
  std::optional<int32_t> xml_index_type;
  // A secondary selective XML index's path (sys.xml_indexes.path_id), and a selective
  // index's paths by path_id and its namespaces.
  std::optional<int32_t> xml_path_id;
  std::vector<SelectiveXmlPath> selective_paths;
  std::vector<SelectiveXmlNamespace> selective_namespaces;
  // Spatial indexes.
  OutOfLine<SpatialTessellation> tessellation;
};

// sys.stats with user_created = 1 (statistics not made for an index) + sys.stats_columns.
struct Statistic {
  int32_t stats_id = 0;
  std::string name;
  bool no_recompute = false;
  bool has_filter = false;
  std::optional<std::string> filter_definition;
  bool is_incremental = false;      // 12+
  std::vector<int32_t> column_ids;  // by stats_column_id
};

// sys.check_constraints.
struct CheckConstraint {
  int32_t object_id = 0;
  std::string name;
  int32_t parent_column_id = 0;  // 0 = table level
  std::string definition;
  bool is_disabled = false;
  bool is_not_trusted = false;
  bool is_not_for_replication = false;
  bool is_system_named = false;
};

// sys.default_constraints.
struct DefaultConstraint {
  int32_t object_id = 0;
  std::string name;
  int32_t parent_column_id = 0;
  std::string definition;
  bool is_system_named = false;
};

// sys.foreign_key_columns.
struct ForeignKeyColumn {
  int32_t constraint_column_id = 0;
  int32_t parent_column_id = 0;
  int32_t referenced_column_id = 0;
};

// sys.foreign_keys; the table holding it is `parent_object_id`.
struct ForeignKey {
  int32_t object_id = 0;
  std::string name;
  int32_t parent_object_id = 0;
  int32_t referenced_object_id = 0;
  int32_t key_index_id = 0;
  int32_t delete_referential_action = 0;  // 0 NO ACTION, 1 CASCADE, 2 SET NULL, 3 SET DEFAULT
  int32_t update_referential_action = 0;
  bool is_disabled = false;
  bool is_not_trusted = false;
  bool is_not_for_replication = false;
  bool is_system_named = false;
  std::vector<ForeignKeyColumn> columns;  // by constraint_column_id
};

// sys.trigger_events.
struct TriggerEvent {
  std::string type_desc;  // "INSERT", "UPDATE", "DELETE", or a DDL event
  bool is_first = false;
  bool is_last = false;
};

// sys.triggers + sys.sql_modules.
struct Trigger {
  SchemaObject object;       // schema_id of the parent table; 0 for database triggers
  int32_t parent_class = 1;  // 1 object (DML), 0 database (DDL)
  int32_t parent_id = 0;     // the table or view; 0 for database triggers
  bool is_disabled = false;
  bool is_instead_of_trigger = false;
  bool is_not_for_replication = false;
  Module module;  // CLR triggers (type "TA") have no definition
  std::vector<TriggerEvent> events;
};

// sys.fulltext_index_columns.
struct FulltextIndexColumn {
  int32_t column_id = 0;
  std::optional<int32_t> type_column_id;
  int32_t language_id = 0;
  bool statistical_semantics = false;
};

// sys.fulltext_indexes.
struct FulltextIndex {
  int32_t unique_index_id = 0;
  int32_t fulltext_catalog_id = 0;
  bool is_enabled = true;
  std::string change_tracking_state;   // "M" manual, "A" auto, "O" off
  std::optional<int32_t> stoplist_id;  // NULL = OFF, 0 = SYSTEM
  std::optional<int32_t> data_space_id;
  std::optional<int32_t> property_list_id;
  std::vector<FulltextIndexColumn> columns;
};

// sys.edge_constraints (15+) with sys.edge_constraint_clauses: which node tables an edge
// table may connect.
struct EdgeConstraint {
  int32_t object_id = 0;
  std::string name;
  int32_t delete_referential_action = 0;  // 0 NO ACTION, 1 CASCADE
  bool is_disabled = false;
  bool is_not_trusted = false;
  std::vector<std::pair<int32_t, int32_t>> clauses;  // (from, to) node tables, by clause_number
};

// sys.filetables (11+): what CREATE TABLE ... AS FILETABLE was given, with the objects the
// server made with the FileTable itself (sys.filetable_system_defined_objects: its primary
// key, its two unique keys, its defaults, checks and foreign key), which cannot be made or
// dropped on their own.
struct FileTableOptions {
  bool is_enabled = true;  // the FileTable namespace is enabled
  std::optional<std::string> directory_name;
  std::optional<std::string> filename_collation_name;
  std::vector<int32_t> system_defined_object_ids;  // sorted
};

// sys.tables with everything that belongs to one table. Table types' bodies use the same
// struct (only columns, indexes, checks and defaults are filled).
struct Table {
  SchemaObject object;
  bool uses_ansi_nulls = true;
  std::string lock_escalation_desc = "TABLE";  // TABLE, AUTO, DISABLE
  int32_t data_space_id = 0;                   // of the heap or clustered index: the table's ON
  int32_t lob_data_space_id = 0;               // TEXTIMAGE_ON (0 = no LOB columns)
  std::optional<int32_t> filestream_data_space_id;
  int32_t temporal_type = 0;  // 13+: 1 history table, 2 system-versioned
  std::optional<int32_t> history_table_id;
  // sys.periods (13+): the columns of PERIOD FOR SYSTEM_TIME.
  std::optional<int32_t> period_start_column_id;
  std::optional<int32_t> period_end_column_id;
  // 14+: how long the history keeps its rows, in `history_retention_period_unit`s (-1 and
  // -1: INFINITE; 3 DAY, 4 WEEK, 5 MONTH, 6 YEAR); NULL where the table is not versioned.
  std::optional<int32_t> history_retention_period;
  std::optional<int32_t> history_retention_period_unit;
  bool is_memory_optimized = false;
  int32_t durability = 0;  // 12+, memory-optimized tables: 0 SCHEMA_AND_DATA, 1 SCHEMA_ONLY
  bool is_replicated = false;
  int32_t text_in_row_limit = 0;  // sp_tableoption 'text in row' (0 = off)
  bool large_value_types_out_of_row = false;
  // sys.change_tracking_tables: change tracking is on for the table.
  bool is_change_tracked = false;
  bool is_track_columns_updated_on = false;
  // Tables that are not ordinary ones (false / 0 where the version has no such kind).
  bool is_filetable = false;                     // 11+
  std::optional<FileTableOptions> filetable;     // a FileTable whose options were read
  bool is_external = false;                      // 13+ (PolyBase)
  bool is_node = false;                          // 14+ (graph)
  bool is_edge = false;                          // 14+ (graph)
  int32_t ledger_type = 0;                       // 16+: 0 none, 1 history, 2 updatable, 3 append-only
  std::vector<Column> columns;                   // by column_id
  std::vector<Index> indexes;                    // by index_id
  std::vector<CheckConstraint> checks;           // by object_id
  std::vector<DefaultConstraint> defaults;       // by object_id
  std::vector<ForeignKey> foreign_keys;          // by object_id
  std::vector<EdgeConstraint> edge_constraints;  // edge tables, by object_id
  std::vector<int32_t> trigger_ids;              // keys of DatabaseContents::triggers
  std::optional<FulltextIndex> fulltext_index;
  std::vector<Statistic> statistics;  // user-created statistics, by stats_id
};

}  // namespace vantorel::catalog
