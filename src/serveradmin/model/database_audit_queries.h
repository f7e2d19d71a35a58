// The queries of a database's audit specifications: each specification with the name of
// the server audit it feeds, and its actions. Part of each database's batch; added after
// snapshot files were first written, so a file made before reads them as empty.
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp places these queries in the batch, database_audit_builder.cpp copies
// the rows into the `DatabaseContents`. Internal to the model.
#pragma once

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

struct DatabaseAuditQueryDefs {
  QueryDef specifications, actions;
};

const DatabaseAuditQueryDefs& DatabaseAuditQueries();

}  // namespace vantorel::catalog
