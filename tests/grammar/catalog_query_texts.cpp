// Writes the text of every batch the program sends to a server to read its catalog, for
// each server version it tells apart and for Azure SQL Database, one batch after another with a GO line between them,
// so that the grammar check parses them as it parses the scripts:
//
//   catalog_query_texts OUT.sql
//
// The parameter markers of the package data query are written as the ODBC driver sends
// them (@P1, @P2).
#include <cstdio>
#include <fstream>
#include <string>

#include "serveradmin/model/catalog_queries.h"

namespace {

std::string WithNamedParameters(std::string sql) {
  int next = 1;
  for (std::size_t at = sql.find('?'); at != std::string::npos; at = sql.find('?', at))
    sql.replace(at, 1, "@P" + std::to_string(next++));
  return sql;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel::catalog;
  if (argc != 2) {
    std::fprintf(stderr, "usage: catalog_query_texts OUT.sql\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  const auto batch = [&out](const std::string& sql) { out << sql << "\nGO\n"; };
  batch(ServerVersionQuery());
  for (int version = 10; version <= 16; ++version) {
    for (const CatalogQuery& q : CatalogQueries(version))
      if (q.scope != QueryScope::kDatabase && !q.on_demand) batch(q.sql);
    // A name that needs its bracket doubled.
    batch(DatabaseBatch(version, "Sales]Archive"));
  }
  // Azure SQL Database: the server scope in master, each database without USE.
  for (const CatalogQuery& q : CatalogQueries(kNewestRelease, CatalogDialect::kSqlDatabase))
    if (q.scope == QueryScope::kServer && !q.on_demand) batch(q.sql);
  batch(SqlDatabaseBatch());
  batch(DtsPackageDataQuery(false));
  batch(WithNamedParameters(DtsPackageDataQuery(true)));
  out.close();
  if (!out) {
    std::fprintf(stderr, "catalog_query_texts: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
