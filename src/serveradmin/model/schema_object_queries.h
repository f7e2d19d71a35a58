// The database queries of one database's schema objects other than tables: views,
// procedures, functions, rules and default objects (sys.objects), the text and settings of
// their modules and of triggers' (sys.sql_modules), sequences and synonyms.
//
// Each column is declared here once with the model field it fills (catalog_columns.h;
// the sys.objects columns they share in object_columns.h); catalog_queries.cpp places
// these queries in the batch and writes their select lists, schema_object_builder.cpp
// copies the rows into the `DatabaseContents`. Internal to the model.
#pragma once

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

// A row of objects: a view, procedure, function, rule or default object, by its type.
struct ObjectRow {
  SchemaObject object;
  bool has_check_option = false;  // views
  bool is_ledger_view = false;    // views, 16+: the view the server made for a ledger table
  bool is_startup = false;        // procedures
};

struct SchemaObjectQueryDefs {
  QueryDef objects, sql_modules, sequences, synonyms;
};

const SchemaObjectQueryDefs& SchemaObjectQueries();

}  // namespace vantorel::catalog
