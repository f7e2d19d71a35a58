#include "snapshot_catalog.h"

#include <algorithm>
#include <cctype>

#include "base/sha256.h"
#include "serveradmin/model/catalog_builder.h"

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

}  // namespace vantorel::tds
