#include "serveradmin/model/catalog_builder.h"

#include <fmt/format.h>

#include "serveradmin/model/catalog_columns.h"
#include "serveradmin/model/login_index.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

bool IsLateColumn(std::string_view tag, std::string_view column) {
  for (const QueryDef& q : AllQueryDefs())
    if (q.tag == tag)
      for (const ColumnDef& c : q.columns)
        if (c.name == column) return c.late;
  return false;
}

bool IsLateTag(std::string_view tag) {
  for (const QueryDef& q : AllQueryDefs())
    if (q.tag == tag) return q.late;
  return false;
}

Server BuildServerModel(const TaggedResults& server, const TaggedResults& msdb) {
  Server s;
  ReadServer(server, s);
  ReadInstance(server, s);
  const LoginsBySid logins = IndexLogins(s);
  for (auto& [id, d] : s.databases)
    if (const ServerPrincipal* owner = LoginOf(logins, d.owner_sid)) d.owner_name = owner->name;
  if (!msdb.empty()) {
    ReadAgent(msdb, s, logins);
    ReadDtsPackages(msdb, s);
    ReadInstanceMsdb(msdb, s);
  }
  return s;
}

namespace {

// `used_up`: the same results, whose sets may be freed once read (null: keep them).
DatabaseContents Build(const Server& server, const TaggedResults& results, TaggedResults* used_up) {
  DatabaseContents db;
  const LoginsBySid logins = IndexLogins(server);
  ReadDataSpaces(results, db);
  ReadPrincipals(results, logins, db);
  ReadTypes(results, db);
  ReadObjects(results, db);
  ReadTables(results, db, used_up);
  ReadTriggers(results, db);
  ReadModules(results, db);
  ReadNumberedProcedures(results, db);
  ReadParameters(results, db);
  ReadSequencesAndSynonyms(results, db);
  ReadFulltextCatalogs(results, db);
  ReadFulltext(results, db);
  ReadMaskedColumns(results, db);
  ReadPeriods(results, db);
  ReadHashIndexes(results, db);
  ReadEdgeConstraints(results, db);
  ReadSecurityPolicies(results, db);
  ReadFileTables(results, db);
  ReadDatabaseScoped(results, db);
  ReadDependenciesAndProperties(results, db);
  ReadAuditSpecifications(results, db);
  return db;
}

}  // namespace

DatabaseContents BuildDatabaseContents(const Server& server, const Database& database, const TaggedResults& results) {
  (void)database;  // the contents are keyed by ids of their own; nothing is shared
  return Build(server, results, nullptr);
}

DatabaseContents BuildDatabaseContents(const Server& server, const Database& database, TaggedResults&& results) {
  (void)database;
  return Build(server, results, &results);
}

std::string BoundaryLiteral(std::string_view base_type, const std::optional<std::string>& text) {
  if (!text) return "NULL";
  static constexpr std::string_view kBare[] = {"bit",        "tinyint", "smallint", "int",  "bigint",
                                               "decimal",    "numeric", "float",    "real", "money",
                                               "smallmoney", "binary",  "varbinary"};
  for (std::string_view t : kBare)
    if (base_type == t) return *text;
  std::string out = "N'";
  for (char ch : *text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  out += "'";
  return out;
}

std::string RenderParameterType(std::string_view type_name, int32_t max_length, int32_t precision, int32_t scale) {
  std::string name(type_name);
  auto length = [&](int32_t n) { return max_length == -1 ? name + "(max)" : fmt::format("{}({})", name, n); };
  if (name == "nvarchar" || name == "nchar") return length(max_length / 2);
  if (name == "varchar" || name == "char" || name == "varbinary" || name == "binary") return length(max_length);
  if (name == "decimal" || name == "numeric") return fmt::format("{}({}, {})", name, precision, scale);
  if (name == "datetime2" || name == "time" || name == "datetimeoffset") return fmt::format("{}({})", name, scale);
  return name;
}

}  // namespace vantorel::catalog
