// The database queries of one database's tables (and of table types' bodies and indexed
// views where they share a view): tables, columns, indexes and their columns,
// user-created statistics, check and default constraints, foreign keys, DML and database
// triggers with their events, full-text indexes and their columns.
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp places these queries in the batch and writes their select lists,
// table_builder.cpp copies the rows into the tables of the `DatabaseContents`. Internal
// to the model.
#pragma once

#include <cstdint>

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

struct TableQueryDefs {
  QueryDef tables, columns, indexes, index_columns, stats, stats_columns, check_constraints, default_constraints,
      foreign_keys, foreign_key_columns, triggers, trigger_events, fulltext_indexes, fulltext_index_columns;
};

const TableQueryDefs& TableQueries();

}  // namespace vantorel::catalog
