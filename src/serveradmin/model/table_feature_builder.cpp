// The rows of the 2016-and-later table features onto the model: each mask onto its table's
// column, each period onto its table, each hash index's buckets onto it, each edge
// constraint onto its edge table, each security policy with its predicates.
#include <algorithm>
#include <unordered_map>

#include "serveradmin/model/scope_builders.h"
#include "serveradmin/model/table_feature_queries.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "database";

// These views came after the first snapshot files: a file without their rows has none.
bool Has(const TaggedResults& results, const QueryDef& def) { return results.count(def.tag) != 0; }

}  // namespace

void ReadMaskedColumns(const TaggedResults& results, DatabaseContents& db) {
  const QueryDef& def = TableFeatureQueries().masked_columns;
  if (!Has(results, def)) return;
  BoundRows<MaskedColumnRow> rows(results, def, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    MaskedColumnRow r = rows.Read(i);
    auto t = db.tables.find(r.object_id);
    if (t == db.tables.end() || !r.masking_function) continue;
    for (Column& col : t->second.columns)
      if (col.column_id == r.column_id) col.masking_function = std::move(r.masking_function);
  }
}

void ReadPeriods(const TaggedResults& results, DatabaseContents& db) {
  const QueryDef& def = TableFeatureQueries().periods;
  if (!Has(results, def)) return;
  BoundRows<PeriodRow> rows(results, def, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    const PeriodRow r = rows.Read(i);
    auto t = db.tables.find(r.object_id);
    if (t == db.tables.end()) continue;
    t->second.period_start_column_id = r.start_column_id;
    t->second.period_end_column_id = r.end_column_id;
  }
}

void ReadHashIndexes(const TaggedResults& results, DatabaseContents& db) {
  const QueryDef& def = TableFeatureQueries().hash_indexes;
  if (!Has(results, def)) return;
  BoundRows<HashIndexRow> rows(results, def, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    const HashIndexRow r = rows.Read(i);
    // A table's or a table type's body.
    auto t = db.tables.find(r.object_id);
    Table* owner = t != db.tables.end() ? &t->second : nullptr;
    if (!owner)
      if (auto body = db.table_type_bodies.find(r.object_id); body != db.table_type_bodies.end()) owner = &body->second;
    if (!owner) continue;
    for (Index& ix : owner->indexes)
      if (ix.index_id == r.index_id) ix.bucket_count = r.bucket_count;
  }
}

void ReadEdgeConstraints(const TaggedResults& results, DatabaseContents& db) {
  const TableFeatureQueryDefs& q = TableFeatureQueries();
  if (!Has(results, q.edge_constraints)) return;
  BoundRows<EdgeConstraintRow> rows(results, q.edge_constraints, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    EdgeConstraintRow r = rows.Read(i);
    auto t = db.tables.find(r.parent_object_id);
    if (t == db.tables.end()) continue;
    EdgeConstraint ec;
    ec.object_id = r.object_id;
    ec.name = std::move(r.name);
    ec.delete_referential_action = r.delete_referential_action;
    ec.is_disabled = r.is_disabled;
    ec.is_not_trusted = r.is_not_trusted;
    t->second.edge_constraints.push_back(std::move(ec));
  }
  if (!Has(results, q.edge_constraint_clauses)) return;
  std::unordered_map<int32_t, EdgeConstraint*> by_id;
  for (auto& [id, t] : db.tables)
    for (EdgeConstraint& ec : t.edge_constraints) by_id[ec.object_id] = &ec;
  BoundRows<EdgeClauseRow> clauses(results, q.edge_constraint_clauses, kScope);
  for (size_t i = 0; i < clauses.size(); ++i) {
    const EdgeClauseRow r = clauses.Read(i);
    if (auto it = by_id.find(r.object_id); it != by_id.end())
      it->second->clauses.emplace_back(r.from_object_id, r.to_object_id);
  }
}

void ReadSecurityPolicies(const TaggedResults& results, DatabaseContents& db) {
  const TableFeatureQueryDefs& q = TableFeatureQueries();
  if (Has(results, q.security_policies)) {
    BoundRows<SecurityPolicyRow> rows(results, q.security_policies, kScope);
    for (size_t i = 0; i < rows.size(); ++i) {
      SecurityPolicyRow r = rows.Read(i);
      SecurityPolicy p;
      p.object.object_id = r.object_id;
      p.object.schema_id = r.schema_id;
      p.object.name = std::move(r.name);
      p.object.type = "SP";
      p.object.principal_id = r.principal_id;
      p.object.create_date = std::move(r.create_date);
      p.object.modify_date = std::move(r.modify_date);
      p.is_enabled = r.is_enabled;
      p.is_not_for_replication = r.is_not_for_replication;
      p.is_schema_bound = !r.schemabinding_off;
      Insert(db.security_policies, r.object_id, std::move(p), q.security_policies.tag);
    }
  }
  if (Has(results, q.security_predicates)) {
    BoundRows<SecurityPredicate> rows(results, q.security_predicates, kScope);
    for (size_t i = 0; i < rows.size(); ++i) {
      auto p = db.security_policies.find(rows.rows().I(i, rows.Key()));
      if (p != db.security_policies.end()) p->second.predicates.push_back(rows.Read(i));
    }
    for (auto& [id, p] : db.security_policies)
      std::stable_sort(p.predicates.begin(), p.predicates.end(),
                       [](const auto& a, const auto& b) { return a.security_predicate_id < b.security_predicate_id; });
  }
}

void ReadFileTables(const TaggedResults& results, DatabaseContents& db) {
  const TableFeatureQueryDefs& q = TableFeatureQueries();
  // Without the objects the server made with them, a FileTable's own keys and defaults could
  // not be told from those made by hand: it keeps no options, and its script stays a note.
  if (!Has(results, q.filetables) || !Has(results, q.filetable_system_objects)) return;
  BoundRows<FileTableRow> rows(results, q.filetables, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    FileTableRow r = rows.Read(i);
    auto t = db.tables.find(r.object_id);
    if (t == db.tables.end() || !t->second.is_filetable) continue;
    FileTableOptions options;
    options.is_enabled = r.is_enabled;
    options.directory_name = std::move(r.directory_name);
    options.filename_collation_name = std::move(r.filename_collation_name);
    t->second.filetable = std::move(options);
  }
  BoundRows<FileTableSystemObjectRow> objects(results, q.filetable_system_objects, kScope);
  for (size_t i = 0; i < objects.size(); ++i) {
    const FileTableSystemObjectRow r = objects.Read(i);
    auto t = db.tables.find(r.parent_object_id);
    if (t != db.tables.end() && t->second.filetable)
      t->second.filetable->system_defined_object_ids.push_back(r.object_id);
  }
  for (auto& [id, t] : db.tables)
    if (t.filetable) {
      auto& ids = t.filetable->system_defined_object_ids;
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
}

}  // namespace vantorel::catalog
