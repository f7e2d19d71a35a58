// The catalog views of what a database holds for itself from SQL Server 2016 on, each read
// as a result set of its own: its database-scoped credentials
// (sys.database_scoped_credentials), its external data sources (sys.external_data_sources)
// and its database-scoped configuration (sys.database_scoped_configurations).
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp places these queries in the database batch, database_scoped_builder.cpp
// copies their rows into `DatabaseContents`. Each view is declared with the first version
// that has it, so an older server reads no rows, and late, so a snapshot file written before
// them reads as none. Internal to the model.
#pragma once

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

struct DatabaseScopedQueryDefs {
  QueryDef scoped_credentials, external_data_sources, scoped_configurations;
};

const DatabaseScopedQueryDefs& DatabaseScopedQueries();

}  // namespace vantorel::catalog
