#include "serveradmin/snapshot/snapshot_source.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "base/error.h"
#include "base/sha256.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/objects/layer_errors.h"

namespace vantorel::serveradmin {
namespace {

using catalog::ResultSet;
using catalog::TaggedResults;

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<LoadedSnapshot>>& Cache() {
  static std::map<std::string, std::shared_ptr<LoadedSnapshot>> cache;
  return cache;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Login names and GUIDs compare without regard to letter case (ASCII), as the server's
// default collation and GUID text do.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

const ResultSet* Find(const TaggedResults& scope, const std::string& tag) {
  auto it = scope.find(tag);
  return it == scope.end() ? nullptr : &it->second;
}

QueryResults ToQueryResults(const ResultSet& set) {
  std::vector<std::string> columns;
  for (const auto& c : set.columns()) columns.push_back(c.name);
  std::vector<std::vector<std::optional<std::string>>> rows(set.RowCount());
  for (size_t r = 0; r < set.RowCount(); ++r) {
    rows[r].reserve(set.ColumnCount());
    for (size_t c = 0; c < set.ColumnCount(); ++c) {
      if (set.IsNull(r, c)) {
        rows[r].emplace_back(std::nullopt);
      } else if (catalog::IsIntegerType(set.columns()[c].type)) {
        rows[r].emplace_back(std::to_string(set.Int(r, c)));
      } else {
        rows[r].emplace_back(std::string(set.Text(r, c)));
      }
    }
  }
  return QueryResults(std::move(columns), std::move(rows));
}

class SnapshotSource : public CatalogSource {
 public:
  explicit SnapshotSource(std::filesystem::path path) : path_(std::move(path)) {}
  explicit SnapshotSource(std::shared_ptr<LoadedSnapshot> snapshot) : snapshot_(std::move(snapshot)) {}

  void Connect(const ConnectSettings& settings) override {
    LoadedSnapshot& s = Loaded();
    const SnapshotConnection& conn = s.data.connection;
    // A Microsoft Entra sign-in is checked by no snapshot: it reads as the account of a
    // trusted connection does.
    if (settings.trusted || settings.sign_in.Entra()) {
      if (conn.refuse_trusted) throw VError(err::FromServerNative(kNativeUntrustedDomain), "trusted refused");
      login_ = conn.trusted_login;
      sysadmin_ = conn.sysadmin;
    } else {
      if (settings.login.empty()) throw VError(err::FromServerNative(kNativeLoginFailed), "no login");
      sysadmin_ = conn.sysadmin;
      if (conn.logins) {
        const std::string digest = Sha256Hex(settings.password);
        auto it = std::find_if(conn.logins->begin(), conn.logins->end(), [&](const SnapshotLogin& l) {
          return SameNoCase(l.login, settings.login) && l.password_sha256 == digest;
        });
        if (it == conn.logins->end()) throw VError(err::FromServerNative(kNativeLoginFailed), settings.login);
        if (it->sysadmin) sysadmin_ = *it->sysadmin;
        login_ = it->login;
      } else {
        login_ = settings.login;
      }
    }
    connected_ = true;
  }

  bool IsConnected() override { return connected_; }
  void Close() override { connected_ = false; }

  std::string LoginName() override {
    RequireConnected();
    return login_;
  }
  bool IsSysadmin() override {
    RequireConnected();
    return sysadmin_;
  }
  bool IsServiceAdministrator() override {
    RequireConnected();
    return Loaded().data.connection.service_administrator.value_or(sysadmin_);
  }

  catalog::ServerIdentity Identity() override {
    RequireConnected();
    const TaggedResults& server = Loaded().data.server;
    // A file without the server's rows (a test's companion of a few answers) reads as a
    // box server; one that has them is read as the live server's rows are.
    if (server.count("server_version") == 0) return {};
    return catalog::ReadServerIdentity(server);
  }

  QueryResults ExecuteWithResults(const std::string& batch) override {
    RequireConnected();
    const Snapshot& s = Loaded().data;
    const std::string_view wanted = Trim(batch);
    for (const auto& q : s.queries)
      if (Trim(q.sql) == wanted) return ToQueryResults(q.result);
    // The package queries are answered from the msdb rows when the file has no answer
    // of its own.
    if (wanted == Trim(PackageQueries::kProbe)) {
      std::string has = "0";
      if (const ResultSet* probe = Find(s.msdb, "dts_probe"); probe && probe->RowCount() > 0 && !probe->IsNull(0, 0))
        has = std::to_string(probe->Int(0, 0));
      return QueryResults({""}, {{has}});
    }
    if (wanted == Trim(PackageQueries::kList)) {
      std::set<std::string> names;
      if (const ResultSet* list = Find(s.msdb, "dts_packages")) {
        const int col = list->ColumnIndex("name");
        if (col < 0) throw VError(kSnapshotDamaged, "dts_packages has no name column");
        for (size_t r = 0; r < list->RowCount(); ++r) names.emplace(list->Text(r, static_cast<size_t>(col)));
      }
      std::vector<std::vector<std::optional<std::string>>> rows;
      for (const auto& n : names) rows.push_back({n});
      return QueryResults({"name"}, std::move(rows));
    }
    throw VError(kQueryNotAnswered, std::string(wanted.substr(0, 200)));
  }

  TaggedResults ReadServerScope() override {
    RequireConnected();
    return Loaded().data.server;
  }
  TaggedResults ReadMsdbScope() override {
    RequireConnected();
    return Loaded().data.msdb;
  }
  TaggedResults ReadDatabaseScope(const std::string& database_name) override {
    RequireConnected();
    LoadedSnapshot& loaded = Loaded();
    auto& dbs = loaded.data.databases;
    auto it = dbs.find(database_name);
    if (it == dbs.end()) throw VError(err::kObjectNotFound, "no rows for database " + database_name);
    if (loaded.path.empty()) return it->second;
    if (loaded.handed_over.count(database_name) > 0) {
      Snapshot again = ReadSnapshotFile(loaded.path);
      auto rows = again.databases.find(database_name);
      if (rows == again.databases.end()) throw VError(err::kObjectNotFound, "no rows for database " + database_name);
      return std::move(rows->second);
    }
    TaggedResults rows = std::move(it->second);
    it->second.clear();
    if (const ResultSet* users = Find(rows, "database_principals")) it->second.emplace("database_principals", *users);
    loaded.handed_over.insert(database_name);
    return rows;
  }

  catalog::Bytes ReadPackageData(const std::string& package_id, const std::string& version_id) override {
    RequireConnected();
    if (const ResultSet* data = Find(Loaded().data.msdb, "dts_package_data")) {
      if (auto bytes = catalog::FindPackageData(*data, package_id, version_id)) return *bytes;
    }
    throw VError(err::kObjectNotFound, "package " + package_id + " version " + version_id);
  }

  std::optional<int64_t> CountTableRows(const std::string& database_name, const std::string& schema,
                                        const std::string& table) override {
    RequireConnected();
    const SnapshotTableRows* t = Loaded().data.FindTableRows(database_name, schema, table);
    if (t == nullptr) return std::nullopt;
    return static_cast<int64_t>(t->rows.RowCount());
  }

  // The rows as the snapshot holds them: in the order they were read, which is the query's.
  void ReadTableRows(const std::string& database_name, const catalog::TableRowsQuery& query,
                     const catalog::DataRowSink& sink) override {
    RequireConnected();
    const SnapshotTableRows& t = Rows(database_name, query.schema, query.table);
    std::vector<int> from;
    for (const catalog::DataColumn& c : query.columns) {
      const int i = t.rows.ColumnIndex(c.name);
      const bool variant = i >= 0 && size_t(i) < t.variant.size() && t.variant[size_t(i)];
      if (i < 0 || variant != (c.kind == catalog::DataKind::kVariant))
        throw VError(kSnapshotDamaged, "the rows of " + database_name + "." + query.schema + "." + query.table +
                                           " have no column " + c.name + " of its kind");
      from.push_back(i);
    }
    catalog::DataRow row(query.columns.size());
    const size_t n = t.rows.RowCount();
    for (size_t r = 0; r < n && (query.limit < 0 || int64_t(r) < query.limit); ++r) {
      for (size_t k = 0; k < from.size(); ++k) {
        catalog::DataValue& v = row[k];
        v = {};
        if (t.rows.IsNull(r, size_t(from[k]))) continue;
        v.null = false;
        v.text = t.rows.Text(r, size_t(from[k]));
        if (query.columns[k].kind == catalog::DataKind::kVariant) {
          const size_t nul = v.text.find('\0');
          if (nul == std::string_view::npos) throw VError(kSnapshotDamaged, "a sql_variant without its type");
          v.base_type = v.text.substr(0, nul);
          v.text.remove_prefix(nul + 1);
        }
      }
      sink(row);
    }
  }

  bool IsUser(const std::string& database_name, const std::string& login_name) override {
    RequireConnected();
    const Snapshot& s = Loaded().data;
    if (SameNoCase(login_name, login_) && sysadmin_) return true;  // a sysadmin is dbo everywhere
    auto db_rows = s.databases.find(database_name);
    const ResultSet* databases = Find(s.server, "databases");
    std::optional<std::string> owner_sid;
    bool listed = false;
    if (databases != nullptr) {
      const int name = databases->ColumnIndex("name");
      const int owner = databases->ColumnIndex("owner_sid");
      for (size_t r = 0; name >= 0 && r < databases->RowCount(); ++r) {
        if (databases->Text(r, size_t(name)) != database_name) continue;
        listed = true;
        if (owner >= 0 && !databases->IsNull(r, size_t(owner)))
          owner_sid = std::string(databases->Text(r, size_t(owner)));
      }
    }
    if (!listed || db_rows == s.databases.end()) throw VError(err::kObjectNotFound, "database " + database_name);
    // The login's SID and principal id, and the id of the sysadmin role, from the server's
    // principals.
    std::optional<std::string> sid;
    std::optional<int64_t> login_id, sysadmin_id;
    if (const ResultSet* principals = Find(s.server, "server_principals")) {
      const int name = principals->ColumnIndex("name");
      const int sid_col = principals->ColumnIndex("sid");
      const int id_col = principals->ColumnIndex("principal_id");
      const int type_col = principals->ColumnIndex("type");
      for (size_t r = 0; name >= 0 && sid_col >= 0 && id_col >= 0 && type_col >= 0 && r < principals->RowCount(); ++r) {
        const std::string_view n = principals->Text(r, size_t(name));
        if (principals->Text(r, size_t(type_col)) == "R") {
          if (n == "sysadmin") sysadmin_id = principals->Int(r, size_t(id_col));
        } else if (SameNoCase(n, login_name)) {
          sid = std::string(principals->Text(r, size_t(sid_col)));
          login_id = principals->Int(r, size_t(id_col));
        }
      }
    }
    if (!sid) return false;
    if (sysadmin_id && login_id) {
      if (const ResultSet* members = Find(s.server, "server_role_members")) {
        const int role = members->ColumnIndex("role_principal_id");
        const int member = members->ColumnIndex("member_principal_id");
        for (size_t r = 0; role >= 0 && member >= 0 && r < members->RowCount(); ++r)
          if (members->Int(r, size_t(role)) == *sysadmin_id && members->Int(r, size_t(member)) == *login_id)
            return true;  // a sysadmin is dbo everywhere
      }
    }
    if (owner_sid && *owner_sid == *sid) return true;
    if (const ResultSet* users = Find(db_rows->second, "database_principals")) {
      const int sid_col = users->ColumnIndex("sid");
      for (size_t r = 0; sid_col >= 0 && r < users->RowCount(); ++r)
        if (!users->IsNull(r, size_t(sid_col)) && users->Text(r, size_t(sid_col)) == *sid) return true;
    }
    return false;
  }

  void CheckFault(const std::string& operation) override {
    // A file that cannot be read declares no faults; the operation itself then reports
    // the file's error where it needs the file (Connect).
    if (!snapshot_) {
      try {
        Loaded();
      } catch (const VError&) {
        return;
      }
    }
    snapshot_->faults.Check(operation);
  }

 private:
  const SnapshotTableRows& Rows(const std::string& database, const std::string& schema, const std::string& table) {
    const SnapshotTableRows* t = Loaded().data.FindTableRows(database, schema, table);
    if (t == nullptr) throw VError(err::kInvalidCall, "the snapshot holds no rows of " + schema + "." + table);
    return *t;
  }
  LoadedSnapshot& Loaded() {
    if (!snapshot_) snapshot_ = LoadSnapshotShared(path_);
    return *snapshot_;
  }
  void RequireConnected() const {
    if (!connected_) throw VError(kNotConnected);
  }

  std::filesystem::path path_;
  std::shared_ptr<LoadedSnapshot> snapshot_;
  bool connected_ = false;
  bool sysadmin_ = false;
  std::string login_;
};

}  // namespace

std::shared_ptr<LoadedSnapshot> LoadSnapshotShared(const std::filesystem::path& path) {
  RegisterLayerMessages();
  std::lock_guard<std::mutex> lock(CacheMutex());
  const std::string key = path.lexically_normal().string();
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto loaded = std::make_shared<LoadedSnapshot>();
  loaded->data = ReadSnapshotFile(path);
  loaded->faults = FaultPlan(loaded->data.faults);
  loaded->path = path;
  cache.emplace(key, loaded);
  return loaded;
}

void ForgetLoadedSnapshots() {
  std::lock_guard<std::mutex> lock(CacheMutex());
  Cache().clear();
}

std::unique_ptr<CatalogSource> MakeSnapshotSource(const std::filesystem::path& path) {
  return std::make_unique<SnapshotSource>(path);
}

std::unique_ptr<CatalogSource> MakeSnapshotSource(std::shared_ptr<LoadedSnapshot> snapshot) {
  return std::make_unique<SnapshotSource>(std::move(snapshot));
}

}  // namespace vantorel::serveradmin
