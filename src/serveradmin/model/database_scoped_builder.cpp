// The rows of a database's own 2016-and-later objects into the model: its database-scoped
// credentials, external data sources and database-scoped configuration.
#include "serveradmin/model/database_scoped_queries.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "database";

// A snapshot file written before these views were read has no rows of them: none.
template <class Object>
std::vector<Object> ReadAll(const TaggedResults& results, const QueryDef& def) {
  std::vector<Object> out;
  if (results.count(def.tag) == 0) return out;
  BoundRows<Object> rows(results, def, kScope);
  out.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) out.push_back(rows.Read(i));
  return out;
}

}  // namespace

void ReadDatabaseScoped(const TaggedResults& results, DatabaseContents& db) {
  const DatabaseScopedQueryDefs& q = DatabaseScopedQueries();
  db.scoped_credentials = ReadAll<ScopedCredential>(results, q.scoped_credentials);
  db.external_data_sources = ReadAll<ExternalDataSource>(results, q.external_data_sources);
  db.scoped_configurations = ReadAll<ScopedConfiguration>(results, q.scoped_configurations);
}

}  // namespace vantorel::catalog
