#include "snapshot_catalog.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "base/sha256.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/catalog_queries.h"

namespace vantorel::tds {

namespace {

// A snapshot's rows of one table, a variant's cell split into its value and its base type.
class SnapshotRows : public RowSource {
 public:
  explicit SnapshotRows(const serveradmin::SnapshotTableRows& t) : t_(t) {
    for (size_t c = 0; c < t.rows.ColumnCount(); ++c) {
      const bool variant = c < t.variant.size() && t.variant[c];
      from_.push_back({c, variant ? Part::kValue : Part::kWhole});
      if (variant) from_.push_back({c, Part::kType});
    }
  }
  size_t RowCount() const override { return t_.rows.RowCount(); }
  bool IsNull(size_t r, size_t c) const override { return t_.rows.IsNull(r, from_[c].column); }
  int64_t Int(size_t, size_t) const override { return 0; }
  std::string_view Text(size_t r, size_t c) const override {
    std::string_view cell = t_.rows.Text(r, from_[c].column);
    if (from_[c].part == Part::kWhole) return cell;
    const size_t nul = cell.find('\0');
    if (nul == std::string_view::npos) return from_[c].part == Part::kValue ? cell : std::string_view();
    return from_[c].part == Part::kValue ? cell.substr(nul + 1) : cell.substr(0, nul);
  }

 private:
  enum class Part { kWhole, kValue, kType };
  struct From {
    size_t column;
    Part part;
  };
  const serveradmin::SnapshotTableRows& t_;  // held by the catalog's copy of the snapshot
  std::vector<From> from_;
};

}  // namespace

ServedTable ServedTableRows(std::shared_ptr<const serveradmin::SnapshotTableRows> rows) {
  ServedTable t;
  for (size_t c = 0; c < rows->rows.ColumnCount(); ++c) {
    const std::string& name = rows->rows.columns()[c].name;
    t.columns.push_back({name, ColumnType::NVarCharMax, 0});
    if (c < rows->variant.size() && rows->variant[c])
      t.columns.push_back({name + " base type", ColumnType::NVarChar, 4000});
  }
  auto source = std::make_shared<SnapshotRows>(*rows);
  // The source reads from `rows`, which it keeps alive.
  t.rows = std::shared_ptr<const RowSource>(source.get(), [source, rows](const RowSource*) {});
  return t;
}

ServedCatalog CatalogFromSnapshot(const serveradmin::Snapshot& snapshot) {
  ServedCatalog c;
  c.server = snapshot.server;
  c.msdb = snapshot.msdb;
  c.databases = snapshot.databases;
  for (const auto& q : snapshot.queries) c.queries.emplace_back(q.sql, q.result);
  c.sysadmin = snapshot.connection.sysadmin;
  if (snapshot.connection.logins)
    for (const auto& l : *snapshot.connection.logins)
      if (l.sysadmin) {
        std::string key = l.login;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        c.login_sysadmin[key] = *l.sysadmin;
      }
  // Served like a server of its version: queries naming columns it lacks fail.
  c.documented = std::shared_ptr<const catalogdoc::DocumentedColumns>(&catalogdoc::DocumentedColumns::Default(),
                                                                      [](const catalogdoc::DocumentedColumns*) {});
  for (const serveradmin::SnapshotTableRows& t : snapshot.table_rows)
    c.tables[{t.database, t.schema, t.table}] = ServedTableRows(std::make_shared<serveradmin::SnapshotTableRows>(t));
  if (auto it = c.server.find("server_version"); it != c.server.end() && it->second.RowCount() == 1) {
    // Read as the program reads it: a service is checked against the newest release.
    const catalog::ServerIdentity id = catalog::ReadServerIdentity(c.server);
    c.major_version = id.feature_level;
    c.engine_edition = id.facts.engine_edition;
  }
  return c;
}

std::function<bool(const std::string&, const std::string&)> SnapshotLoginCheck(const serveradmin::Snapshot& snapshot) {
  if (!snapshot.connection.logins) return [](const std::string& user, const std::string&) { return !user.empty(); };
  auto logins = *snapshot.connection.logins;
  return [logins](const std::string& user, const std::string& password) {
    const std::string digest = Sha256Hex(password);
    auto lower = [](std::string s) {
      std::transform(s.begin(), s.end(), s.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      return s;
    };
    return std::any_of(logins.begin(), logins.end(), [&](const serveradmin::SnapshotLogin& l) {
      return lower(l.login) == lower(user) && l.password_sha256 == digest;
    });
  };
}

namespace {

using catalog::CellValue;
using catalog::ResultSet;

// A change of one cell: the value to write instead, or nullopt to keep the held one.
using CellChange = std::function<std::optional<CellValue>(size_t row, std::string_view column)>;

// The held rows in the declared columns of `tag` (a column the rows lack is NULL), the
// rows `keep` accepts, with the cells `change` gives.
ResultSet Rewritten(const ResultSet* rows, const std::string& tag, const std::function<bool(size_t)>& keep,
                    const CellChange& change) {
  const catalog::CatalogQuery* q = catalog::FindCatalogQuery(catalog::kNewestRelease, tag);
  ResultSet out(q->columns);
  if (rows == nullptr) return out;
  for (size_t r = 0; r < rows->RowCount(); ++r) {
    if (keep && !keep(r)) continue;
    for (const catalog::ResultColumn& c : q->columns) {
      std::optional<CellValue> v = change ? change(r, c.name) : std::nullopt;
      const int at = rows->ColumnIndex(c.name);
      if (!v) {
        if (at < 0 || rows->IsNull(r, size_t(at))) {
          out.AppendNull();
          continue;
        }
        if (catalog::IsIntegerType(c.type))
          out.AppendInt(rows->Int(r, size_t(at)));
        else if (c.type == catalog::ColumnType::kVarbinaryMax)
          out.AppendBytes(rows->Text(r, size_t(at)));
        else
          out.AppendText(rows->Text(r, size_t(at)));
        continue;
      }
      if (v->IsNull())
        out.AppendNull();
      else if (v->IsInt())
        out.AppendInt(v->Int());
      else
        out.AppendText(v->Text());
    }
  }
  return out;
}

const ResultSet* Held(const catalog::TaggedResults& scope, const std::string& tag) {
  auto it = scope.find(tag);
  return it == scope.end() ? nullptr : &it->second;
}

std::string TextAt(const ResultSet& rows, size_t r, const char* column) {
  const int at = rows.ColumnIndex(column);
  return at < 0 || rows.IsNull(r, size_t(at)) ? std::string() : std::string(rows.Text(r, size_t(at)));
}
int64_t IntAt(const ResultSet& rows, size_t r, const char* column) {
  const int at = rows.ColumnIndex(column);
  return at < 0 ? 0 : rows.Int(r, size_t(at));
}

}  // namespace

ServedCatalog AzureSqlDatabaseCatalog(const serveradmin::Snapshot& snapshot) {
  ServedCatalog c = CatalogFromSnapshot(snapshot);
  c.engine_edition = 5;
  c.major_version = catalog::kNewestRelease;
  c.msdb.clear();
  for (const char* system : {"msdb", "model", "tempdb"}) c.databases.erase(system);

  catalog::ResultSet version(catalog::FindCatalogQuery(catalog::kNewestRelease, "server_version")->columns);
  version.AppendRow({{"major_version", 12}, {"engine_edition", 5}});
  c.server["server_version"] = std::move(version);

  // Logins: SQL logins and the service's roles only; no hash is given.
  const catalog::ResultSet* principals = Held(c.server, "server_principals");
  std::set<int64_t> kept;
  int64_t reader_role = 0, app_user = 0;
  catalog::ResultSet logins = Rewritten(
      principals, "server_principals",
      [&](size_t r) {
        const std::string type = TextAt(*principals, r, "type");
        const std::string name = TextAt(*principals, r, "name");
        const bool keep = type == "S" || (type == "R" && name == "public");
        if (keep) kept.insert(IntAt(*principals, r, "principal_id"));
        if (name == "app_user") app_user = IntAt(*principals, r, "principal_id");
        return keep;
      },
      [](size_t, std::string_view column) -> std::optional<catalog::CellValue> {
        if (column == "password_hash") return catalog::CellValue(nullptr);
        return std::nullopt;
      });
  for (int64_t id : kept) reader_role = std::max(reader_role, id);
  reader_role += 1000;
  logins.AppendRow({{"principal_id", reader_role},
                    {"name", "##MS_DefinitionReader##"},
                    {"type", "R"},
                    {"type_desc", "SERVER_ROLE"},
                    {"is_fixed_role", 1},
                    {"create_date", "2024-01-01T00:00:00.000"}});
  c.server["server_principals"] = std::move(logins);
  const catalog::ResultSet* members = Held(c.server, "server_role_members");
  catalog::ResultSet role_members = Rewritten(
      members, "server_role_members",
      [&](size_t r) {
        return kept.count(IntAt(*members, r, "role_principal_id")) &&
               kept.count(IntAt(*members, r, "member_principal_id"));
      },
      nullptr);
  if (app_user != 0) role_members.AppendRow({{"role_principal_id", reader_role}, {"member_principal_id", app_user}});
  c.server["server_role_members"] = std::move(role_members);

  // Databases: master and the user databases, in the service's tier.
  const catalog::ResultSet* databases = Held(c.server, "databases");
  c.server["databases"] = Rewritten(
      databases, "databases",
      [&](size_t r) {
        const int64_t id = IntAt(*databases, r, "database_id");
        return id == 1 || id > 4;
      },
      [&](size_t r, std::string_view column) -> std::optional<catalog::CellValue> {
        const bool user = IntAt(*databases, r, "database_id") > 4;
        if (column == "has_dbaccess") return catalog::CellValue(1);
        if (column == "recovery_model_desc") return catalog::CellValue("FULL");
        if (!user) return std::nullopt;
        if (column == "service_edition") return catalog::CellValue("Standard");
        if (column == "service_objective") return catalog::CellValue("S1");
        if (column == "max_size_bytes") return catalog::CellValue("268435456000");
        return std::nullopt;
      });
  for (const char* instance_only :
       {"database_files", "server_permissions", "backup_devices", "change_tracking_databases"})
    c.server[instance_only] = Rewritten(nullptr, instance_only, nullptr, nullptr);

  // Inside the databases: no Windows users; an external data source of the box (a SQL
  // Server reached by PolyBase) is the service's elastic query over another database.
  for (auto& [name, rows] : c.databases) {
    if (const catalog::ResultSet* users = Held(rows, "database_principals"))
      rows["database_principals"] = Rewritten(
          users, "database_principals",
          [&](size_t r) {
            const std::string type = TextAt(*users, r, "type");
            return type != "U" && type != "G";
          },
          nullptr);
    if (const catalog::ResultSet* sources = Held(rows, "external_data_sources"))
      rows["external_data_sources"] =
          Rewritten(sources, "external_data_sources", nullptr,
                    [&](size_t r, std::string_view column) -> std::optional<catalog::CellValue> {
                      if (TextAt(*sources, r, "type_desc") != "NONE") return std::nullopt;
                      if (column == "type_desc") return catalog::CellValue("RDBMS");
                      if (column == "location") return catalog::CellValue("archive.database.windows.net");
                      if (column == "database_name") return catalog::CellValue(TextAt(*sources, r, "name"));
                      if (column == "connection_options" || column == "pushdown") return catalog::CellValue(nullptr);
                      return std::nullopt;
                    });
  }
  return c;
}

ServedCatalog ManagedInstanceCatalog(const serveradmin::Snapshot& snapshot) {
  ServedCatalog c = CatalogFromSnapshot(snapshot);
  c.engine_edition = 8;
  c.major_version = catalog::kNewestRelease;
  catalog::ResultSet version(catalog::FindCatalogQuery(catalog::kNewestRelease, "server_version")->columns);
  version.AppendRow({{"major_version", 12}, {"engine_edition", 8}, {"reader_is_sysadmin", 1}});
  c.server["server_version"] = std::move(version);

  // Logins: the Windows ones become Microsoft Entra ones (same ids and SIDs); the service's
  // own Windows accounts are not there.
  const std::map<std::string, std::pair<std::string, std::string>> entra = {{"CORP\\dba", {"dba@contoso.com", "E"}},
                                                                            {"CORP\\Sales Team", {"Sales Team", "X"}}};
  auto entra_of = [&](const std::string& name, const std::string& type,
                      std::string_view column) -> std::optional<catalog::CellValue> {
    auto it = entra.find(name);
    if (it == entra.end() || (type != "U" && type != "G")) return std::nullopt;
    if (column == "name") return catalog::CellValue(it->second.first);
    if (column == "type") return catalog::CellValue(it->second.second);
    if (column == "type_desc")
      return catalog::CellValue(it->second.second == "E" ? "EXTERNAL_LOGIN" : "EXTERNAL_GROUP");
    return std::nullopt;
  };
  const catalog::ResultSet* principals = Held(c.server, "server_principals");
  c.server["server_principals"] = Rewritten(
      principals, "server_principals",
      [&](size_t r) {
        const std::string type = TextAt(*principals, r, "type");
        return (type != "U" && type != "G") || entra.count(TextAt(*principals, r, "name"));
      },
      [&](size_t r, std::string_view column) {
        return entra_of(TextAt(*principals, r, "name"), TextAt(*principals, r, "type"), column);
      });

  // Databases: FULL recovery, as the service keeps them.
  const catalog::ResultSet* databases = Held(c.server, "databases");
  c.server["databases"] = Rewritten(databases, "databases", nullptr,
                                    [](size_t, std::string_view column) -> std::optional<catalog::CellValue> {
                                      if (column == "recovery_model_desc") return catalog::CellValue("FULL");
                                      return std::nullopt;
                                    });
  // No FILESTREAM: its filegroups and containers are not there.
  std::map<std::string, std::set<int64_t>> filestream_spaces;
  for (auto& [name, rows] : c.databases) {
    const catalog::ResultSet* spaces = Held(rows, "data_spaces");
    if (spaces == nullptr) continue;
    rows["data_spaces"] = Rewritten(
        spaces, "data_spaces",
        [&, name = name](size_t r) {
          if (TextAt(*spaces, r, "type") != "FD") return true;
          filestream_spaces[name].insert(IntAt(*spaces, r, "data_space_id"));
          return false;
        },
        nullptr);
  }
  std::map<int64_t, std::string> database_names;
  for (size_t r = 0; databases && r < databases->RowCount(); ++r)
    database_names[IntAt(*databases, r, "database_id")] = TextAt(*databases, r, "name");
  const catalog::ResultSet* files = Held(c.server, "database_files");
  c.server["database_files"] = Rewritten(
      files, "database_files",
      [&](size_t r) {
        const auto& fs = filestream_spaces[database_names[IntAt(*files, r, "database_id")]];
        return IntAt(*files, r, "type") != 2 || !fs.count(IntAt(*files, r, "data_space_id"));
      },
      nullptr);

  // Inside the databases: users of the Entra logins instead of Windows ones; in Sales a
  // contained Entra user as well.
  for (auto& [name, rows] : c.databases) {
    const catalog::ResultSet* users = Held(rows, "database_principals");
    if (users == nullptr) continue;
    catalog::ResultSet kept = Rewritten(
        users, "database_principals",
        [&](size_t r) {
          const std::string type = TextAt(*users, r, "type");
          return (type != "U" && type != "G") || entra.count(TextAt(*users, r, "name"));
        },
        [&](size_t r, std::string_view column) -> std::optional<catalog::CellValue> {
          if (column == "authentication_type" && entra.count(TextAt(*users, r, "name")))
            return catalog::CellValue(4);  // EXTERNAL
          return entra_of(TextAt(*users, r, "name"), TextAt(*users, r, "type"), column);
        });
    if (name == "Sales") {
      int64_t last = 0;
      for (size_t r = 0; r < users->RowCount(); ++r)
        if (IntAt(*users, r, "principal_id") < 16384) last = std::max(last, IntAt(*users, r, "principal_id"));
      const int64_t auditor = last + 1;
      kept.AppendRow({{"principal_id", auditor},
                      {"name", "auditor@contoso.com"},
                      {"type", "E"},
                      {"type_desc", "EXTERNAL_USER"},
                      {"default_schema_name", "dbo"},
                      {"is_fixed_role", 0},
                      {"authentication_type", 4},
                      {"create_date", "2024-01-01T00:00:00.000"},
                      {"sid", std::string("\x5a\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\x01", 16)}});
      catalog::ResultSet members =
          Rewritten(Held(rows, "database_role_members"), "database_role_members", nullptr, nullptr);
      members.AppendRow({{"role_principal_id", 16390}, {"member_principal_id", auditor}});
      rows["database_role_members"] = std::move(members);
    }
    rows["database_principals"] = std::move(kept);
  }

  // What the service's Agent has not: backup devices, alerts, proxies, pagers, net send and
  // command shell steps.
  c.server["backup_devices"] = Rewritten(nullptr, "backup_devices", nullptr, nullptr);
  for (const char* agent :
       {"agent_alerts", "agent_notifications", "agent_proxies", "agent_proxy_logins", "agent_proxy_subsystems"})
    if (c.msdb.count(agent)) c.msdb[agent] = Rewritten(nullptr, agent, nullptr, nullptr);
  if (const catalog::ResultSet* operators = Held(c.msdb, "agent_operators"))
    c.msdb["agent_operators"] = Rewritten(operators, "agent_operators", nullptr,
                                          [](size_t, std::string_view column) -> std::optional<catalog::CellValue> {
                                            if (column == "pager_address" || column == "netsend_address")
                                              return catalog::CellValue(nullptr);
                                            if (column == "pager_days") return catalog::CellValue(0);
                                            return std::nullopt;
                                          });
  if (const catalog::ResultSet* steps = Held(c.msdb, "agent_job_steps"))
    c.msdb["agent_job_steps"] = Rewritten(steps, "agent_job_steps", nullptr,
                                          [&](size_t r, std::string_view column) -> std::optional<catalog::CellValue> {
                                            const std::string subsystem = TextAt(*steps, r, "subsystem");
                                            if (subsystem == "TSQL" || subsystem == "SSIS") return std::nullopt;
                                            if (column == "subsystem") return catalog::CellValue("TSQL");
                                            if (column == "proxy_id") return catalog::CellValue(nullptr);
                                            return std::nullopt;
                                          });
  return c;
}

ServedCatalog AmazonRdsCatalog(const serveradmin::Snapshot& snapshot) {
  ServedCatalog c = CatalogFromSnapshot(snapshot);
  c.sysadmin = false;
  c.login_sysadmin.clear();
  c.service_admin = true;
  const catalog::ResultSet* version = Held(c.server, "server_version");
  const int64_t major = version && version->RowCount() ? version->Int(0, 0) : 16;
  catalog::ResultSet rds(catalog::FindCatalogQuery(catalog::kNewestRelease, "server_version")->columns);
  rds.AppendRow({{"major_version", major}, {"engine_edition", 2}, {"has_rdsadmin", 1}, {"reader_is_sysadmin", 0}});
  c.server["server_version"] = std::move(rds);
  // The service's own database, listed with the others.
  const catalog::ResultSet* databases = Held(c.server, "databases");
  int64_t last = 0;
  for (size_t r = 0; databases && r < databases->RowCount(); ++r)
    last = std::max(last, IntAt(*databases, r, "database_id"));
  catalog::ResultSet listed = Rewritten(databases, "databases", nullptr, nullptr);
  listed.AppendRow({{"database_id", last + 1},
                    {"name", "rdsadmin"},
                    {"compatibility_level", 160},
                    {"create_date", "2024-01-01T00:00:00.000"},
                    {"state_desc", "ONLINE"},
                    {"user_access_desc", "MULTI_USER"},
                    {"recovery_model_desc", "SIMPLE"},
                    {"page_verify_option_desc", "CHECKSUM"},
                    {"has_dbaccess", 1}});
  c.server["databases"] = std::move(listed);
  c.databases["rdsadmin"] = {};
  const catalog::ResultSet* principals = Held(c.server, "server_principals");
  c.server["server_principals"] = Rewritten(principals, "server_principals", nullptr,
                                            [](size_t, std::string_view column) -> std::optional<catalog::CellValue> {
                                              if (column == "password_hash") return catalog::CellValue(nullptr);
                                              return std::nullopt;
                                            });
  c.server["backup_devices"] = Rewritten(nullptr, "backup_devices", nullptr, nullptr);
  for (const char* agent : {"agent_operators", "agent_alerts"})
    if (c.msdb.count(agent)) c.msdb[agent] = Rewritten(nullptr, agent, nullptr, nullptr);
  // The service's own procedure in msdb, which a run leaves out as the service's.
  auto& msdb_rows = c.databases["msdb"];
  catalog::ResultSet objects = Rewritten(Held(msdb_rows, "objects"), "objects", nullptr, nullptr);
  constexpr int64_t kRdsProcedureId = 2100000001;
  objects.AppendRow({{"object_id", kRdsProcedureId},
                     {"schema_id", 1},
                     {"name", "rds_set_system_database_sync_objects"},
                     {"type", "P"},
                     {"parent_object_id", 0},
                     {"is_ms_shipped", 0},
                     {"create_date", "2024-01-01T00:00:00.000"},
                     {"modify_date", "2024-01-01T00:00:00.000"},
                     {"has_check_option", 0},
                     {"is_startup", 0}});
  msdb_rows["objects"] = std::move(objects);
  catalog::ResultSet modules = Rewritten(Held(msdb_rows, "sql_modules"), "sql_modules", nullptr, nullptr);
  modules.AppendRow({{"object_id", kRdsProcedureId},
                     {"uses_ansi_nulls", 1},
                     {"uses_quoted_identifier", 1},
                     {"is_schema_bound", 0},
                     {"is_encrypted", 0},
                     {"is_recompiled", 0},
                     {"null_on_null_input", 0},
                     {"has_signature", 0},
                     {"definition", "CREATE PROCEDURE dbo.rds_set_system_database_sync_objects AS RETURN 0"}});
  msdb_rows["sql_modules"] = std::move(modules);
  // msdb's tables are granted one by one: the emulated master user is refused the proxies'
  // tables, so a run shows what it does with an msdb read refused.
  c.msdb_refused = {"sysproxies", "sysproxysubsystem", "sysproxylogin"};
  return c;
}

ServedCatalog GoogleCloudSqlCatalog(const serveradmin::Snapshot& snapshot) {
  ServedCatalog c = CatalogFromSnapshot(snapshot);
  c.sysadmin = false;
  c.login_sysadmin.clear();
  c.service_admin = true;
  const catalog::ResultSet* version = Held(c.server, "server_version");
  const int64_t major = version && version->RowCount() ? version->Int(0, 0) : 16;
  catalog::ResultSet cloud(catalog::FindCatalogQuery(catalog::kNewestRelease, "server_version")->columns);
  cloud.AppendRow(
      {{"major_version", major}, {"engine_edition", 3}, {"has_cloud_sql_root_role", 1}, {"reader_is_sysadmin", 0}});
  c.server["server_version"] = std::move(cloud);
  // The service's administrators' role, which every instance has, and no hash to read.
  const catalog::ResultSet* principals = Held(c.server, "server_principals");
  int64_t last = 0;
  for (size_t r = 0; principals && r < principals->RowCount(); ++r)
    last = std::max(last, IntAt(*principals, r, "principal_id"));
  catalog::ResultSet logins = Rewritten(principals, "server_principals", nullptr,
                                        [](size_t, std::string_view column) -> std::optional<catalog::CellValue> {
                                          if (column == "password_hash") return catalog::CellValue(nullptr);
                                          return std::nullopt;
                                        });
  logins.AppendRow({{"principal_id", last + 1},
                    {"name", "CustomerDbRootRole"},
                    {"type", "R"},
                    {"type_desc", "SERVER_ROLE"},
                    {"is_fixed_role", 0},
                    {"create_date", "2024-01-01T00:00:00.000"}});
  c.server["server_principals"] = std::move(logins);
  return c;
}

}  // namespace vantorel::tds
