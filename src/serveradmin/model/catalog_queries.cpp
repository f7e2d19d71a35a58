#include "serveradmin/model/catalog_queries.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/error.h"
#include "serveradmin/model/agent_queries.h"
#include "serveradmin/model/catalog_columns.h"
#include "serveradmin/model/database_audit_queries.h"
#include "serveradmin/model/database_queries.h"
#include "serveradmin/model/database_scoped_queries.h"
#include "serveradmin/model/instance_queries.h"
#include "serveradmin/model/schema_object_queries.h"
#include "serveradmin/model/server_queries.h"
#include "serveradmin/model/table_feature_queries.h"
#include "serveradmin/model/table_queries.h"

namespace vantorel::catalog {

namespace {

constexpr int kMinVersion = 10;
constexpr int kMaxVersion = kNewestRelease;

std::vector<QueryDef> Definitions() {
  std::vector<QueryDef> q;

  for (const QueryDef* def : ServerQueries().All()) q.push_back(*def);
  for (const QueryDef* def : InstanceQueries().All()) q.push_back(*def);

  // ---------------------------------------------------------------- database
  const DatabaseQueryDefs& db = DatabaseQueries();
  for (const QueryDef* def : {&db.data_spaces, &db.destinations, &db.partition_functions, &db.range_values, &db.schemas,
                              &db.principals, &db.role_members, &db.permissions, &db.types, &db.xml_schema_collections})
    q.push_back(*def);
  const SchemaObjectQueryDefs& so = SchemaObjectQueries();
  q.push_back(so.objects);
  const TableQueryDefs& t = TableQueries();
  for (const QueryDef* def : {&t.tables, &t.columns, &t.indexes, &t.index_columns, &t.stats, &t.stats_columns,
                              &t.check_constraints, &t.default_constraints, &t.foreign_keys, &t.foreign_key_columns,
                              &t.triggers, &t.trigger_events, &t.xml_indexes, &t.spatial_index_tessellations,
                              &t.index_partitions, &t.selective_xml_index_paths, &t.selective_xml_index_namespaces})
    q.push_back(*def);
  for (const QueryDef* def : {&so.sql_modules, &so.sequences, &so.synonyms}) q.push_back(*def);
  q.push_back(db.numbered_procedures);
  q.push_back(db.parameters);
  q.push_back(db.fulltext_catalogs);
  q.push_back(db.fulltext_stoplists);
  q.push_back(t.fulltext_indexes);
  q.push_back(t.fulltext_index_columns);
  const TableFeatureQueryDefs& features = TableFeatureQueries();
  for (const QueryDef* def :
       {&features.masked_columns, &features.periods, &features.hash_indexes, &features.edge_constraints,
        &features.edge_constraint_clauses, &features.security_policies, &features.security_predicates,
        &features.filetables, &features.filetable_system_objects})
    q.push_back(*def);
  const DatabaseScopedQueryDefs& scoped = DatabaseScopedQueries();
  for (const QueryDef* def : {&scoped.scoped_credentials, &scoped.external_data_sources, &scoped.scoped_configurations})
    q.push_back(*def);
  q.push_back(db.dependencies);
  q.push_back(db.read_rights);
  q.push_back(db.extended_properties);
  const DatabaseAuditQueryDefs& audit = DatabaseAuditQueries();
  q.push_back(audit.specifications);
  q.push_back(audit.actions);

  for (const QueryDef* def : MsdbQueries().All()) q.push_back(*def);
  for (const QueryDef* def : InstanceMsdbQueries().All()) q.push_back(*def);
  return q;
}

// The server a query text is written for.
struct Target {
  int version;
  bool sql_database = false;
};

// The select list, each column cast to its declared type; `null_only` reads NULL for all.
std::string SelectList(const QueryDef& def, Target target, bool null_only) {
  const int version = target.version;
  std::string sql = "SELECT ";
  bool first = true;
  for (const ColumnDef& c : def.columns) {
    if (!first) sql += ", ";
    first = false;
    const char* expr = null_only                                  ? "NULL"
                       : target.sql_database && c.on_sql_database ? c.on_sql_database
                       : version >= c.since                       ? c.expr.c_str()
                                                                  : c.before;
    sql += "CAST(";
    sql += expr;
    sql += " AS ";
    sql += ColumnSqlType(c.type);
    sql += ") AS [";
    sql += c.name;
    sql += "]";
  }
  return sql;
}

std::string SelectText(const QueryDef& def, Target target, const char* extra_where = nullptr) {
  std::string sql = TagComment(def.tag);
  const bool has_view = target.version >= def.since && !(target.sql_database && def.instance_only);
  if (!has_view) return sql + " " + SelectList(def, target, true) + " WHERE 1 = 0";
  const char* from = target.sql_database && def.sql_database_from ? def.sql_database_from : def.from;
  if (*def.prelude) {
    sql += " ";
    sql += def.prelude;
  }
  if (*def.guard) {
    sql += " IF ";
    sql += def.guard;
  }
  sql += " ";
  sql += SelectList(def, target, false);
  if (*from) {
    sql += " ";
    sql += from;
  }
  if (extra_where) {
    sql += " ";
    sql += extra_where;
  }
  if (*def.order_by) {
    sql += " ORDER BY ";
    sql += def.order_by;
  }
  if (*def.guard) sql += " ELSE " + SelectList(def, target, true) + " WHERE 1 = 0";
  return sql;
}

CatalogQuery MakeQuery(const QueryDef& def, Target version) {
  CatalogQuery q;
  q.tag = def.tag;
  q.scope = def.scope;
  q.needs_dts_table = def.needs_dts_table;
  q.on_demand = def.on_demand;
  for (const ColumnDef& c : def.columns) q.columns.push_back({c.name, c.type});
  q.sql = SelectText(def, version);
  return q;
}

int ClampVersion(int major_version) { return std::clamp(major_version, kMinVersion, kMaxVersion); }

}  // namespace

const std::vector<QueryDef>& AllQueryDefs() {
  static const std::vector<QueryDef> defs = Definitions();
  return defs;
}

const std::vector<CatalogQuery>& CatalogQueries(int major_version, CatalogDialect dialect) {
  // Azure SQL Database is read as the newest release: its version numbers are not SQL
  // Server's.
  if (dialect == CatalogDialect::kSqlDatabase) {
    static const std::vector<CatalogQuery> sql_database = [] {
      std::vector<CatalogQuery> out;
      for (const QueryDef& def : AllQueryDefs()) out.push_back(MakeQuery(def, Target{kMaxVersion, true}));
      return out;
    }();
    return sql_database;
  }
  static std::array<std::vector<CatalogQuery>, kMaxVersion - kMinVersion + 1> by_version;
  static std::array<std::once_flag, kMaxVersion - kMinVersion + 1> once;
  const int v = ClampVersion(major_version);
  const size_t slot = static_cast<size_t>(v - kMinVersion);
  std::call_once(once[slot], [&] {
    for (const QueryDef& def : AllQueryDefs()) by_version[slot].push_back(MakeQuery(def, Target{v}));
  });
  return by_version[slot];
}

std::vector<const CatalogQuery*> QueriesOfScope(int major_version, QueryScope scope, CatalogDialect dialect) {
  std::vector<const CatalogQuery*> out;
  for (const CatalogQuery& q : CatalogQueries(major_version, dialect))
    if (q.scope == scope && !q.on_demand) out.push_back(&q);
  return out;
}

const CatalogQuery* FindCatalogQuery(int major_version, const std::string& tag, CatalogDialect dialect) {
  for (const CatalogQuery& q : CatalogQueries(major_version, dialect))
    if (q.tag == tag) return &q;
  return nullptr;
}

std::string QuoteDatabaseName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos)
    throw VError(err::kInvalidCall, "a database name must be non-empty text without NUL");
  std::string out = "[";
  for (char ch : name) {
    out += ch;
    if (ch == ']') out += ']';
  }
  out += "]";
  return out;
}

std::string DatabaseBatch(int major_version, const std::string& database_name) {
  std::string sql = "USE " + QuoteDatabaseName(database_name) + ";\n";
  for (const CatalogQuery* q : QueriesOfScope(major_version, QueryScope::kDatabase)) {
    sql += q->sql;
    sql += ";\n";
  }
  return sql;
}

std::string SqlDatabaseBatch() {
  std::string sql;
  for (const CatalogQuery* q : QueriesOfScope(kMaxVersion, QueryScope::kDatabase, CatalogDialect::kSqlDatabase)) {
    sql += q->sql;
    sql += ";\n";
  }
  return sql;
}

std::string DtsPackageDataQuery(bool filtered) {
  const QueryDef* def = &MsdbQueries().dts_package_data;
  // The parameters are bound by the caller; the text never holds their values.
  return SelectText(*def, Target{kMaxVersion},
                    filtered ? "WHERE p.id = CONVERT(uniqueidentifier, ?)"
                               " AND p.versionid = CONVERT(uniqueidentifier, ?)"
                             : nullptr);
}

TaggedResults EmptyResults(int major_version, QueryScope scope) {
  TaggedResults out;
  for (const CatalogQuery* q : QueriesOfScope(major_version, scope)) out.emplace(q->tag, ResultSet(q->columns));
  return out;
}

TaggedResults MsdbRefusedResults(int major_version, const std::string& why) {
  TaggedResults out = EmptyResults(major_version, QueryScope::kMsdb);
  const MsdbQueryDefs& q = MsdbQueries();
  out.at(q.dts_probe.tag).AppendRow({{"has_table", 0}});
  ResultSet& rights = out.at(q.read_rights.tag);
  std::vector<std::string> seen;
  for (AgentPart part : kAllAgentParts)
    for (const std::string& table : AgentPartTables(part))
      if (std::find(seen.begin(), seen.end(), table) == seen.end()) {
        seen.push_back(table);
        rights.AppendRow({{"table_name", table}, {"may_select", 0}});
      }
  // The queries of a help procedure say its failure in their `failed` column.
  for (auto& [tag, rows] : out)
    if (rows.ColumnIndex("failed") >= 0) rows.AppendRow({{"failed", why}});
  return out;
}

std::string TagComment(const std::string& tag) { return "/*vantorel:" + tag + "*/"; }

std::vector<std::string> TagsInText(const std::string& sql) {
  static constexpr std::string_view kOpen = "/*vantorel:";
  std::vector<std::string> tags;
  size_t pos = 0;
  while ((pos = sql.find(kOpen, pos)) != std::string::npos) {
    size_t start = pos + kOpen.size();
    size_t end = sql.find("*/", start);
    if (end == std::string::npos) break;
    tags.push_back(sql.substr(start, end - start));
    pos = end + 2;
  }
  return tags;
}

std::string ServerVersionQuery() { return FindCatalogQuery(kMaxVersion, "server_version")->sql; }

}  // namespace vantorel::catalog
