// The catalog views of what tables gained in SQL Server 2016 and later, each read as a
// result set of its own: dynamic data masks (sys.masked_columns), the periods of
// system-versioned tables (sys.periods), the buckets of hash indexes (sys.hash_indexes), the
// edge constraints of graph tables (sys.edge_constraints, sys.edge_constraint_clauses),
// row-level security (sys.security_policies, sys.security_predicates), and, from SQL Server
// 2012, FileTables (sys.filetables, sys.filetable_system_defined_objects).
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp places these queries in the database batch, table_feature_builder.cpp
// copies their rows onto the tables and into `DatabaseContents`. Each view is declared with
// the first version that has it, so an older server reads no rows. Internal to the model.
#pragma once

#include <optional>
#include <string>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

// A row of sys.masked_columns: the mask of one column.
struct MaskedColumnRow {
  int32_t object_id = 0;
  int32_t column_id = 0;
  std::optional<std::string> masking_function;
};

// A row of sys.periods: the SYSTEM_TIME period of one table.
struct PeriodRow {
  int32_t object_id = 0;
  int32_t start_column_id = 0;
  int32_t end_column_id = 0;
};

// A row of sys.hash_indexes: the buckets of one hash index.
struct HashIndexRow {
  int32_t object_id = 0;
  int32_t index_id = 0;
  int32_t bucket_count = 0;
};

// A row of sys.edge_constraints.
struct EdgeConstraintRow {
  int32_t object_id = 0;
  int32_t parent_object_id = 0;
  std::string name;
  int32_t delete_referential_action = 0;
  bool is_disabled = false;
  bool is_not_trusted = false;
};

// A row of sys.edge_constraint_clauses.
struct EdgeClauseRow {
  int32_t object_id = 0;
  int32_t clause_number = 0;
  int32_t from_object_id = 0;
  int32_t to_object_id = 0;
};

// A row of sys.security_policies.
struct SecurityPolicyRow {
  int32_t object_id = 0;
  int32_t schema_id = 0;
  std::string name;
  std::optional<int32_t> principal_id;
  std::string create_date;
  std::string modify_date;
  bool is_enabled = false;
  bool is_not_for_replication = false;
  // is_schemabinding_enabled as its page describes it, the other way round from its name:
  // 0 or NULL = SCHEMABINDING = ON, 1 = OFF.
  bool schemabinding_off = false;
};

// A row of sys.filetables: the options of one FileTable.
struct FileTableRow {
  int32_t object_id = 0;
  bool is_enabled = true;
  std::optional<std::string> directory_name;
  std::optional<std::string> filename_collation_name;
};

// A row of sys.filetable_system_defined_objects: an object the server made with a FileTable.
struct FileTableSystemObjectRow {
  int32_t object_id = 0;
  int32_t parent_object_id = 0;
};

struct TableFeatureQueryDefs {
  QueryDef masked_columns, periods, hash_indexes, edge_constraints, edge_constraint_clauses, security_policies,
      security_predicates, filetables, filetable_system_objects;
};

const TableFeatureQueryDefs& TableFeatureQueries();

}  // namespace vantorel::catalog
