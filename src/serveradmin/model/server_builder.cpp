// The server-level rows into the model: the server's properties and version, databases
// with their change tracking and files, logins and server roles with their members and
// permissions, backup devices. Columns are copied as server_queries.cpp declares them.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/scope_builders.h"
#include "serveradmin/model/server_queries.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "server";

int MajorFromVersionText(std::string_view v) {
  int major = 0;
  for (char ch : v) {
    if (ch < '0' || ch > '9') break;
    major = major * 10 + (ch - '0');
    if (major > 1000) break;
  }
  return major;
}

OfferingFacts FactsOf(const ServerVersionRow& v) {
  OfferingFacts f;
  f.engine_edition = v.engine_edition;
  f.has_rdsadmin = v.has_rdsadmin;
  f.has_cloud_sql_root_role = v.has_cloud_sql_root_role;
  f.reader_is_sysadmin = v.reader_is_sysadmin;
  return f;
}

// The one row of a query that reads one row.
template <class Object>
void ReadSingleRow(const TaggedResults& results, const QueryDef& def, Object& object) {
  BoundRows<Object> rows(results, def, kScope);
  if (rows.size() != 1) FailRows(fmt::format("{}: {} rows, expected 1", def.tag, rows.size()));
  rows.Fill(0, object);
}

void ReadServerInfo(const TaggedResults& results, const ServerQueryDefs& q, Server& s) {
  ReadSingleRow(results, q.info, s.info);
  ServerVersionRow version;
  ReadSingleRow(results, q.version, version);
  s.info.offering_facts = FactsOf(version);
  s.info.offering = OfferingOf(s.info.offering_facts);
  const int major = version.major_version ? *version.major_version : MajorFromVersionText(s.info.product_version);
  s.info.major_version = FeatureLevel(major, s.info.offering);
}

void ReadDatabases(const TaggedResults& results, const ServerQueryDefs& q, Server& s) {
  BoundRows<Database> rows(results, q.databases, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    Database d = rows.Read(i);
    d.is_system = d.database_id >= 1 && d.database_id <= 4;
    const int32_t id = d.database_id;
    if (!s.databases.emplace(id, std::move(d)).second)
      FailRows(fmt::format("{}: database_id {} twice", q.databases.tag, id));
  }

  if (results.count(q.change_tracking.tag) || !q.change_tracking.late) {
    BoundRows<Database::ChangeTracking> ct(results, q.change_tracking, kScope);
    for (size_t i = 0; i < ct.size(); ++i) {
      auto it = s.databases.find(ct.rows().I(i, ct.Key()));
      if (it != s.databases.end()) it->second.change_tracking = ct.Read(i);
    }
  }

  BoundRows<DatabaseFile> files(results, q.files, kScope);
  for (size_t i = 0; i < files.size(); ++i) {
    auto it = s.databases.find(files.rows().I(i, files.Key()));
    if (it == s.databases.end()) continue;  // a database made between the two reads
    it->second.files.push_back(files.Read(i));
  }
  for (auto& [db_id, d] : s.databases)
    std::stable_sort(d.files.begin(), d.files.end(),
                     [](const DatabaseFile& a, const DatabaseFile& b) { return a.file_id < b.file_id; });
}

void ReadServerPrincipals(const TaggedResults& results, const ServerQueryDefs& q, Server& s) {
  BoundRows<ServerPrincipal> rows(results, q.principals, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    ServerPrincipal p = rows.Read(i);
    const int32_t id = p.principal_id;
    if (!s.principals.emplace(id, std::move(p)).second)
      FailRows(fmt::format("{}: principal_id {} twice", q.principals.tag, id));
  }
  ReadList(results, q.role_members, kScope, s.role_members);
  ReadList(results, q.permissions, kScope, s.permissions);
}

}  // namespace

ServerIdentity ReadServerIdentity(const TaggedResults& results) {
  ServerVersionRow version;
  ReadSingleRow(results, ServerQueries().version, version);
  ServerIdentity id;
  id.facts = FactsOf(version);
  id.offering = OfferingOf(id.facts);
  id.feature_level = FeatureLevel(version.major_version.value_or(0), id.offering);
  return id;
}

void ReadServer(const TaggedResults& results, Server& s) {
  const ServerQueryDefs& q = ServerQueries();
  ReadServerInfo(results, q, s);
  ReadServerPrincipals(results, q, s);
  ReadDatabases(results, q, s);
  ReadList(results, q.backup_devices, kScope, s.backup_devices);
}

}  // namespace vantorel::catalog
