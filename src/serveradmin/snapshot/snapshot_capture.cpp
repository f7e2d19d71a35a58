#include "serveradmin/snapshot/snapshot_capture.h"

#include <optional>

#include "base/error.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/catalog_model.h"
#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/tsql/data_scripter.h"

namespace vantorel::serveradmin {
namespace {

void Say(const CaptureProgress& progress, const std::string& line) {
  if (progress) progress(line);
}

// A failed read as the capture's failure: what could not be read, then what the source
// said. A capture with a part missing is no capture: the whole capture fails with it.
VError Failed(const VError& e, const std::string& what) {
  return VError(e.Number(), e.Detail().empty() ? what : what + ": " + e.Detail());
}

// The stored bytes of every package version the package list names.
catalog::ResultSet ReadAllPackageData(CatalogSource& source, const catalog::ResultSet& packages) {
  const catalog::CatalogQuery* q = catalog::FindCatalogQuery(16, "dts_package_data");
  catalog::ResultSet data(q->columns);
  const int id = packages.ColumnIndex("id");
  const int version = packages.ColumnIndex("versionid");
  if (id < 0 || version < 0) return data;
  for (size_t r = 0; r < packages.RowCount(); ++r) {
    if (packages.IsNull(r, size_t(id)) || packages.IsNull(r, size_t(version))) continue;
    const std::string pid(packages.Text(r, size_t(id)));
    const std::string vid(packages.Text(r, size_t(version)));
    catalog::Bytes bytes;
    try {
      bytes = source.ReadPackageData(pid, vid);
    } catch (const VError& e) {
      throw Failed(e, "the bytes of package " + pid + " version " + vid + " could not be read");
    }
    data.AppendText(pid);
    data.AppendText(vid);
    data.AppendBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  return data;
}

// What the login could not read of a database, where the read says so.
void SayWhatWasNotRead(const CaptureProgress& progress, const std::string& name, const catalog::TaggedResults& rows) {
  const auto rights = rows.find("read_rights");
  if (rights == rows.end() || rights->second.RowCount() != 1) return;
  const int deps = rights->second.ColumnIndex("expression_dependencies");
  if (deps >= 0 && !rights->second.IsNull(0, size_t(deps)) && rights->second.Int(0, size_t(deps)) == 0)
    Say(progress, "Database " + name +
                      ": the login may not read sys.sql_expression_dependencies (only db_owner may by default); "
                      "its views, functions and procedures will be scripted in the order the server made them");
}

// The rows of the chosen tables of one database, read as a data script reads them.
void CaptureRows(CatalogSource& source, const CaptureData& data, const catalog::Server& server, const std::string& name,
                 const catalog::TaggedResults& rows, const CaptureProgress& progress,
                 std::vector<SnapshotTableRows>& out) {
  const catalog::Database* database = nullptr;
  for (const auto& [id, db] : server.databases)
    if (db.name == name) database = &db;
  if (database == nullptr) return;
  const catalog::DatabaseContents contents = catalog::BuildDatabaseContents(server, *database, rows);
  for (const auto& [id, table] : contents.tables) {
    if (table.object.is_ms_shipped) continue;
    const std::string schema = catalog::SchemaName(contents, table.object.schema_id);
    if (!data.chosen(name, schema, table.object.name)) continue;
    const std::string what = name + "." + schema + "." + table.object.name;
    const tsql::DataShape shape = tsql::DataShapeOf(table, schema);
    if (!shape.problem.empty()) {
      Say(progress, "The rows of " + what + " passed over: " + shape.problem);
      continue;
    }
    SnapshotTableRows kept;
    kept.database = name;
    kept.schema = schema;
    kept.table = table.object.name;
    try {
      const std::optional<int64_t> count = source.CountTableRows(name, schema, table.object.name);
      if (!count) {
        Say(progress, "The rows of " + what + " passed over: the source holds none of them");
        continue;
      }
      if (*count > data.max_rows) {
        Say(progress, "The rows of " + what + " passed over: it holds " + std::to_string(*count) +
                          " rows, more than the limit of " + std::to_string(data.max_rows));
        continue;
      }
      Say(progress, "Reading the rows of " + what);
      std::vector<catalog::ResultColumn> columns;
      for (const catalog::DataColumn& c : shape.columns) {
        columns.push_back({c.name, catalog::ColumnType::kNvarcharMax});
        kept.variant.push_back(c.kind == catalog::DataKind::kVariant);
      }
      kept.rows = catalog::ResultSet(columns);
      const catalog::TableRowsQuery query{schema, table.object.name, shape.columns, shape.order_by, -1};
      std::string variant;
      source.ReadTableRows(name, query, [&](const catalog::DataRow& row) {
        for (size_t k = 0; k < row.size(); ++k) {
          if (row[k].null) {
            kept.rows.AppendNull();
          } else if (kept.variant[k]) {
            variant.assign(row[k].base_type);
            variant += '\0';
            variant += row[k].text;
            kept.rows.AppendText(variant);
          } else {
            kept.rows.AppendText(row[k].text);
          }
        }
      });
    } catch (const VError& e) {
      throw Failed(e, "the rows of " + what + " could not be read");
    }
    out.push_back(std::move(kept));
  }
}

}  // namespace

Snapshot CaptureCatalog(CatalogSource& source, const ConnectSettings& settings, const CaptureProgress& progress,
                        const CaptureData& data) {
  struct Closer {
    CatalogSource& s;
    ~Closer() { s.Close(); }
  } closer{source};
  Say(progress, "Connecting to " + settings.server_name);
  source.Connect(settings);

  Snapshot snap;
  snap.server_name = settings.server_name;
  const std::string login = source.LoginName();
  snap.connection.sysadmin = source.IsSysadmin();
  // A service without a sysadmin: who may script its server level is asked its own way.
  if (!catalog::TraitsOf(source.Identity().offering).sysadmin_available)
    snap.connection.service_administrator = source.IsServiceAdministrator();
  if (settings.trusted) {
    snap.connection.trusted_login = login;
  }
  Say(progress, "Reading the server-level catalog");
  try {
    snap.server = source.ReadServerScope();
  } catch (const VError& e) {
    throw Failed(e, "the server-level catalog could not be read");
  }
  Say(progress, "Reading msdb");
  try {
    snap.msdb = source.ReadMsdbScope();
  } catch (const VError& e) {
    throw Failed(e, "msdb could not be read");
  }
  if (auto it = snap.msdb.find("dts_packages"); it != snap.msdb.end() && it->second.RowCount() > 0)
    snap.msdb["dts_package_data"] = ReadAllPackageData(source, it->second);

  std::optional<catalog::Server> server_model;
  if (data.chosen) server_model = catalog::BuildServerModel(snap.server, snap.msdb);
  const auto dbs = snap.server.find("databases");
  if (dbs != snap.server.end()) {
    const catalog::ResultSet& rows = dbs->second;
    const int name_col = rows.ColumnIndex("name");
    auto text = [&](size_t r, const char* column) -> std::optional<std::string> {
      const int c = rows.ColumnIndex(column);
      if (c < 0 || rows.IsNull(r, size_t(c))) return std::nullopt;
      return std::string(rows.Text(r, size_t(c)));
    };
    for (size_t r = 0; name_col >= 0 && r < rows.RowCount(); ++r) {
      const std::string name(rows.Text(r, size_t(name_col)));
      std::optional<bool> ag_primary;
      if (const int c = rows.ColumnIndex("ag_is_primary"); c >= 0 && !rows.IsNull(r, size_t(c)))
        ag_primary = rows.Int(r, size_t(c)) != 0;
      const catalog::Unreadable why =
          catalog::WhyUnreadable(text(r, "state_desc").value_or("ONLINE"), text(r, "mirroring_role_desc"),
                                 text(r, "ag_secondary_allow_connections_desc"), ag_primary);
      if (why != catalog::Unreadable::kReadable) {
        Say(progress, "Database " + name + " passed over: " + catalog::UnreadableText(why));
        continue;
      }
      try {
        if (!source.IsUser(name, login)) {
          Say(progress, "Database " + name + " passed over: the login may not use it");
          continue;
        }
        Say(progress, "Reading database " + name);
        snap.databases[name] = source.ReadDatabaseScope(name);
      } catch (const VError& e) {
        throw Failed(e, "database " + name + " could not be read");
      }
      SayWhatWasNotRead(progress, name, snap.databases[name]);
      if (server_model) CaptureRows(source, data, *server_model, name, snap.databases[name], progress, snap.table_rows);
    }
  }
  return snap;
}

void WriteCaptureFile(const std::filesystem::path& path, const Snapshot& snapshot) {
  // Created beside its name exclusively and owner-only, moved there only when whole.
  WriteWholeFile(FromPath(path), SnapshotText(snapshot));
}

void CaptureToFile(const ConnectSettings& settings, const std::filesystem::path& path, const CaptureProgress& progress,
                   const CaptureData& data) {
  std::unique_ptr<CatalogSource> source = MakeCatalogSource();
  const Snapshot snap = CaptureCatalog(*source, settings, progress, data);
  WriteCaptureFile(path, snap);
  Say(progress, "Capture written to " + path.string());
}

}  // namespace vantorel::serveradmin
