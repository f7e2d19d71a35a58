// The database queries of one database's batch other than its tables' and its schema
// objects': data spaces and partition functions, schemas and principals with their role
// members and permissions, types and XML schema collections, numbered procedures,
// the parameters of procedures and functions, full-text catalogs and stoplists, expression dependencies, what the login
// may not read, extended properties.
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp places these queries in the batch and writes their select lists,
// database_builder.cpp copies the rows into the `DatabaseContents`. Internal to the model.
#pragma once

#include <optional>
#include <string>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

// A row of sys.destination_data_spaces: one destination of a partition scheme.
struct DestinationRow {
  int32_t partition_scheme_id = 0;
  int32_t destination_id = 0;
  int32_t data_space_id = 0;
};

// A row of partition_functions: the parts its parameter's type is written from.
struct PartitionFunctionRow {
  int32_t function_id = 0;
  std::string name;
  bool boundary_value_on_right = false;
  std::string parameter_type_name;
  int32_t parameter_max_length = 0;
  int32_t parameter_precision = 0;
  int32_t parameter_scale = 0;
};

// A row of sys.partition_range_values: a boundary as text of its base type.
struct RangeValueRow {
  int32_t function_id = 0;
  int32_t boundary_id = 0;
  std::string base_type;
  std::optional<std::string> value;
};

// The row of read_rights: whether the login could read the dependencies (NULL: unknown).
struct ReadRightsRow {
  std::optional<bool> expression_dependencies;
};

struct DatabaseQueryDefs {
  QueryDef data_spaces, destinations, partition_functions, range_values, schemas, principals, role_members, permissions,
      types, xml_schema_collections, numbered_procedures, parameters, fulltext_catalogs, fulltext_stoplists,
      dependencies, read_rights, extended_properties;
};

const DatabaseQueryDefs& DatabaseQueries();

}  // namespace vantorel::catalog
