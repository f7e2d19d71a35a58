// The rows of a database's audit specifications into the model: each specification with
// its actions in the catalog's order. A snapshot written before they were read lacks them,
// which reads as none.
#include "serveradmin/model/database_audit_queries.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

void ReadAuditSpecifications(const TaggedResults& results, DatabaseContents& db) {
  const DatabaseAuditQueryDefs& q = DatabaseAuditQueries();
  constexpr const char* kScope = "database";
  if (!results.count(q.specifications.tag)) return;
  ReadList(results, q.specifications, kScope, db.audit_specifications);
  if (!results.count(q.actions.tag)) return;
  std::vector<DatabaseAuditActionRow> rows;
  ReadList(results, q.actions, kScope, rows);
  for (DatabaseAuditActionRow& row : rows)
    for (DatabaseAuditSpecification& s : db.audit_specifications)
      if (s.database_specification_id == row.database_specification_id) s.actions.push_back(std::move(row.action));
}

}  // namespace vantorel::catalog
