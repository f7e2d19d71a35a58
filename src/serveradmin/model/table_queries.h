// The database queries of one database's tables (and of table types' bodies and indexed
// views where they share a view): tables, columns, indexes and their columns,
// user-created statistics, check and default constraints, foreign keys, DML and database
// triggers with their events, full-text indexes and their columns; what XML and spatial
// indexes are, and the compression of partitions that differ.
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp places these queries in the batch and writes their select lists,
// table_builder.cpp copies the rows into the tables of the `DatabaseContents`. Internal
// to the model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

// A row of sys.index_columns: the index it belongs to and the column.
struct IndexColumnRow {
  int32_t object_id = 0;
  int32_t index_id = 0;
  IndexColumn column;
};

// A row of sys.stats_columns: one column of a statistic, in stats_column_id order.
struct StatsColumnRow {
  int32_t object_id = 0;
  int32_t stats_id = 0;
  int32_t stats_column_id = 0;
  int32_t column_id = 0;
};

// A row of sys.xml_indexes: what an XML index is.
struct XmlIndexRow {
  int32_t object_id = 0;
  int32_t index_id = 0;
  std::optional<int32_t> using_xml_index_id;
  std::optional<std::string> secondary_type_desc;
  std::optional<int32_t> xml_index_type;
  std::optional<int32_t> path_id;
};

// A row of sys.selective_xml_index_paths.
struct SelectiveXmlPathRow {
  int32_t object_id = 0;
  int32_t index_id = 0;
  SelectiveXmlPath path;
};

// A row of sys.selective_xml_index_namespaces.
struct SelectiveXmlNamespaceRow {
  int32_t object_id = 0;
  int32_t index_id = 0;
  SelectiveXmlNamespace ns;
};

// A row of sys.spatial_index_tessellations.
struct TessellationRow {
  int32_t object_id = 0;
  int32_t index_id = 0;
  SpatialTessellation tessellation;
};

// A row of sys.partitions of an index whose partitions differ in compression.
struct PartitionRow {
  int32_t object_id = 0;
  int32_t index_id = 0;
  PartitionCompression partition;
};

struct TableQueryDefs {
  QueryDef tables, columns, indexes, index_columns, stats, stats_columns, check_constraints, default_constraints,
      foreign_keys, foreign_key_columns, triggers, trigger_events, fulltext_indexes, fulltext_index_columns,
      xml_indexes, spatial_index_tessellations, index_partitions, selective_xml_index_paths,
      selective_xml_index_namespaces;
};

const TableQueryDefs& TableQueries();

}  // namespace vantorel::catalog
