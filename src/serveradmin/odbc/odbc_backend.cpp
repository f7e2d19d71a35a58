#include "serveradmin/odbc/odbc_backend.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "serveradmin/odbc/odbc_headers.h"

#include "base/error.h"
#include "base/platform.h"
#include "base/secret_memory.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/odbc/access_token.h"
#include "serveradmin/odbc/connection_string.h"
#include "serveradmin/odbc/odbc_api.h"
#include "serveradmin/odbc/odbc_errors.h"
#include "serveradmin/odbc/odbc_settings.h"

namespace vantorel::odbc {
namespace {

using catalog::CatalogQuery;
using catalog::QueryScope;
using catalog::ResultSet;
using catalog::TaggedResults;

// The model builder's number for rows that do not have the declared shape.
constexpr int32_t kRowsNotAsDeclared = 321;
// The layer's number for an operation on a source that is not connected.
constexpr int32_t kNotConnected = static_cast<int32_t>(0x80045001u);

// The connection's own questions; tagged like the catalog queries, so that a test server
// (and a DBA reading a trace) can tell them apart.
constexpr const char* kLoginNameQuery =
    "/*vantorel:login_name*/ SELECT CAST(SUSER_SNAME() AS nvarchar(4000)) AS [login_name]";
constexpr const char* kSysadminQuery =
    "/*vantorel:is_sysadmin*/ SELECT CAST(ISNULL(IS_SRVROLEMEMBER(N'sysadmin'), 0) AS int) AS [is_sysadmin]";
// The administrator of a service without a sysadmin. Azure SQL Database (asked in master):
// the server admin, dbo of every database, or a member of loginmanager, who may see and
// make every login. Amazon RDS and Google Cloud SQL: a login that may read every
// definition, as their administrators may.
constexpr const char* kSqlDatabaseAdminQuery =
    "/*vantorel:is_service_admin*/ SELECT CAST(CASE WHEN ISNULL(IS_MEMBER(N'db_owner'), 0) = 1"
    " OR ISNULL(IS_ROLEMEMBER(N'loginmanager'), 0) = 1 THEN 1 ELSE 0 END AS int) AS [is_service_admin]";
constexpr const char* kViewAnyDefinitionQuery =
    "/*vantorel:is_service_admin*/ SELECT CAST(ISNULL(HAS_PERMS_BY_NAME(NULL, NULL, N'VIEW ANY DEFINITION'), 0)"
    " AS int) AS [is_service_admin]";
// The connected login: HAS_DBACCESS counts its user, the guest user, ownership and
// sysadmin alike.
constexpr const char* kHasDbAccessQuery =
    "/*vantorel:has_dbaccess*/ SELECT CAST(ISNULL(HAS_DBACCESS(?), 0) AS int) AS [has_access]";
// Another login: sysadmin, owner, or a user with its SID in that database. The database
// name is bracketed by QUOTENAME on the server; both names are bound.
constexpr const char* kIsUserQuery =
    "/*vantorel:is_user*/ SET NOCOUNT ON; DECLARE @db sysname = ?, @login sysname = ?, @r int = 0, @q nvarchar(max);"
    " IF DB_ID(@db) IS NULL SET @r = -1"
    " ELSE IF ISNULL(IS_SRVROLEMEMBER(N'sysadmin', @login), 0) = 1"
    " OR EXISTS (SELECT 1 FROM sys.databases WHERE name = @db AND owner_sid = SUSER_SID(@login)) SET @r = 1"
    " ELSE BEGIN"
    " SET @q = N'SELECT @r = COUNT(*) FROM ' + QUOTENAME(@db) + N'.sys.database_principals"
    " WHERE sid = SUSER_SID(@l) AND type IN (''S'', ''U'', ''G'', ''E'', ''X'')';"
    " EXEC sp_executesql @q, N'@l sysname, @r int OUTPUT', @l = @login, @r = @r OUTPUT;"
    " END;"
    " SELECT CAST(CASE WHEN @r < 0 THEN -1 WHEN @r > 0 THEN 1 ELSE 0 END AS int) AS [is_user]";

// Native errors that mean "that database is not there" for a batch starting with USE.
bool IsMissingDatabase(int32_t number) {
  return number == err::FromServerNative(911) || number == err::FromServerNative(4060);
}
// The layer's number for a USE refused because of the database's state, or 0: restoring
// (927), a mirror (954), an availability group secondary without read access (976, 978).
int32_t UnopenableDatabaseNumber(int32_t number) {
  if (number == err::FromServerNative(927)) return serveradmin::kDatabaseRestoring;
  if (number == err::FromServerNative(954)) return serveradmin::kDatabaseMirror;
  if (number == err::FromServerNative(976) || number == err::FromServerNative(978))
    return serveradmin::kDatabaseNotReadableSecondary;
  return 0;
}
// Native errors of a login that may not read msdb: the Agent and packages are not read.
bool IsNoAccess(int32_t number) {
  return number == err::FromServerNative(229) || number == err::FromServerNative(916) ||
         number == err::FromServerNative(4060) || number == err::FromServerNative(262);
}

std::shared_ptr<OdbcEnvironment> SharedEnvironment() {
  static std::shared_ptr<OdbcEnvironment> env = std::make_shared<OdbcEnvironment>();
  return env;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The declared shapes of a list of queries, in order.
std::vector<const std::vector<catalog::ResultColumn>*> Shapes(const std::vector<const CatalogQuery*>& queries) {
  std::vector<const std::vector<catalog::ResultColumn>*> shapes;
  shapes.reserve(queries.size());
  for (const CatalogQuery* q : queries) shapes.push_back(&q->columns);
  return shapes;
}

// The result sets of a batch of tagged queries, by tag.
TaggedResults ByTag(const std::vector<const CatalogQuery*>& queries, std::vector<ResultSet> sets,
                    const std::string& what) {
  if (sets.size() != queries.size())
    throw VError(kRowsNotAsDeclared, what + ": " + std::to_string(sets.size()) + " result sets for " +
                                         std::to_string(queries.size()) + " queries");
  TaggedResults out;
  for (size_t i = 0; i < queries.size(); ++i) out.emplace(queries[i]->tag, std::move(sets[i]));
  return out;
}

// How long a catalog read waits for a lock before it fails with 1222: catalog views
// block behind another session's uncommitted DDL, and a server's own default is to wait
// for ever.
int LockTimeoutSeconds() { return OdbcSettingsFromEnvironment().lock_timeout_s; }

// The first statement of every catalog batch.
std::string LockTimeoutStatement() { return "SET LOCK_TIMEOUT " + std::to_string(LockTimeoutSeconds() * 1000) + ";\n"; }

// One batch of tagged queries, answered in order.
TaggedResults ReadTagged(OdbcConnection& conn, const std::vector<const CatalogQuery*>& queries) {
  if (queries.empty()) return {};
  std::string sql = LockTimeoutStatement();
  for (const CatalogQuery* q : queries) {
    sql += q->sql;
    sql += ";\n";
  }
  return ByTag(queries, conn.ExecuteTyped(sql, Shapes(queries)), queries.front()->tag);
}

// A value of a data source's section in the user's (or the system's) configuration.
std::string DataSourceValue(const std::string& dsn, const char* key, bool user);

class OdbcCatalogSource : public serveradmin::CatalogSource {
 public:
  OdbcCatalogSource() : env_(SharedEnvironment()), conn_(env_) {}
  ~OdbcCatalogSource() override { WipeSecret(settings_.password); }

  void Connect(const serveradmin::ConnectSettings& settings) override {
    Close();
    // The password is kept for a reconnect until Close; no core dump may carry it.
    if (!settings.password.empty()) KeepSecretsOutOfCoreDumps();
    settings_ = settings;
    Open();
    wanted_ = true;
  }

  bool IsConnected() override { return wanted_ && conn_.Alive(); }

  void Close() override {
    wanted_ = false;
    WipeSecret(settings_.password);  // no reconnect follows a Close
    conn_.Disconnect();
    identity_.reset();
    login_name_.reset();
  }

  std::string LoginName() override {
    Live();
    if (!login_name_) login_name_ = SingleText(kLoginNameQuery, {});
    return *login_name_;
  }

  bool IsSysadmin() override {
    Live();
    return SingleText(kSysadminQuery, {}) == "1";
  }

  bool IsServiceAdministrator() override {
    Live();
    return SingleText(Traits().switches_databases ? kViewAnyDefinitionQuery : kSqlDatabaseAdminQuery, {}) == "1";
  }

  QueryResults ExecuteWithResults(const std::string& batch) override {
    Live();
    std::vector<ResultTable> tables = conn_.Execute(batch);
    if (tables.empty()) return QueryResults();
    ResultTable& t = tables.front();
    // Binary cells as the server's tools show them: 0x and upper-case hex digits.
    for (auto& row : t.rows)
      for (size_t c = 0; c < row.size() && c < t.binary.size(); ++c)
        if (t.binary[c] && row[c]) row[c] = Hex(*row[c]);
    return QueryResults(std::move(t.columns), std::move(t.rows));
  }

  TaggedResults ReadServerScope() override {
    Live();
    return ReadTagged(conn_, catalog::QueriesOfScope(MajorVersion(), QueryScope::kServer, Dialect()));
  }

  TaggedResults ReadMsdbScope() override {
    Live();
    // A service without msdb has no Agent and no packages to read.
    if (!Traits().has_msdb) return {};
    std::vector<const CatalogQuery*> first, dts;
    for (const CatalogQuery* q : catalog::QueriesOfScope(MajorVersion(), QueryScope::kMsdb))
      (q->needs_dts_table ? dts : first).push_back(q);
    TaggedResults out;
    try {
      out = ReadTagged(conn_, first);
      const auto probe = out.find("dts_probe");
      const bool has_table = probe != out.end() && probe->second.RowCount() > 0 && probe->second.Int(0, 0) == 1;
      if (has_table) out.merge(ReadTagged(conn_, dts));
    } catch (const VError& e) {
      // A login that may not use msdb: nothing of it is read, and the model says so.
      if (IsNoAccess(e.Number())) return catalog::MsdbRefusedResults(MajorVersion(), e.what());
      throw;
    }
    return out;
  }

  TaggedResults ReadDatabaseScope(const std::string& database_name) override {
    Live();
    if (!Traits().switches_databases) return ReadOverOwnConnection(database_name);
    const int version = MajorVersion();
    const std::vector<const CatalogQuery*> queries = catalog::QueriesOfScope(version, QueryScope::kDatabase);
    // USE of the bracketed name (catalog::DatabaseBatch), then every query: one round trip.
    const std::string batch = LockTimeoutStatement() + catalog::DatabaseBatch(version, database_name);
    std::vector<ResultSet> sets;
    try {
      sets = conn_.ExecuteTyped(batch, Shapes(queries));
    } catch (const VError& e) {
      if (IsMissingDatabase(e.Number())) throw VError(err::kObjectNotFound, "database " + database_name);
      if (const int32_t n = UnopenableDatabaseNumber(e.Number())) throw VError(n, database_name + ": " + e.what());
      throw;
    }
    return ByTag(queries, std::move(sets), database_name);
  }

  catalog::Bytes ReadPackageData(const std::string& package_id, const std::string& version_id) override {
    Live();
    const std::vector<ResultTable> tables =
        conn_.Execute(LockTimeoutStatement() + catalog::DtsPackageDataQuery(true), {package_id, version_id});
    if (tables.empty() || tables[0].rows.empty() || tables[0].columns.size() < 3 || !tables[0].rows[0][2])
      throw VError(err::kObjectNotFound, "package " + package_id + " version " + version_id);
    const std::string& bytes = *tables[0].rows[0][2];
    return catalog::Bytes(bytes.begin(), bytes.end());
  }

  std::optional<int64_t> CountTableRows(const std::string& database_name, const std::string& schema,
                                        const std::string& table) override {
    Live();
    const std::string sql = LockTimeoutStatement() + "USE " + catalog::QuoteDatabaseName(database_name) + ";\n" +
                            catalog::TableRowCountSql(schema, table);
    const std::vector<ResultTable> tables = conn_.Execute(sql);
    if (tables.empty() || tables[0].rows.empty() || !tables[0].rows[0].at(0))
      throw VError(kRowsNotAsDeclared, "no row count of " + schema + "." + table);
    return std::atoll(tables[0].rows[0][0]->c_str());
  }

  // The rows as they come off the wire, each handed on before the next is fetched; the
  // result's columns are found by name (a variant's base type under "<name> base type").
  void ReadTableRows(const std::string& database_name, const catalog::TableRowsQuery& query,
                     const catalog::DataRowSink& sink) override {
    Live();
    const std::string sql = LockTimeoutStatement() + "USE " + catalog::QuoteDatabaseName(database_name) + ";\n" +
                            catalog::TableRowsSql(query);
    std::vector<int> value_at, type_at;
    catalog::DataRow row(query.columns.size());
    conn_.ExecuteStreaming(
        sql,
        [&](const std::vector<std::string>& names) {
          auto find = [&](const std::string& name) {
            for (size_t i = 0; i < names.size(); ++i)
              if (names[i] == name) return static_cast<int>(i);
            throw VError(kRowsNotAsDeclared, "the rows of " + query.schema + "." + query.table + " lack " + name);
          };
          for (const catalog::DataColumn& c : query.columns) {
            value_at.push_back(find(c.name));
            type_at.push_back(c.kind == catalog::DataKind::kVariant ? find(c.name + " base type") : -1);
          }
        },
        [&](const std::vector<std::optional<std::string>>& cells) {
          for (size_t k = 0; k < row.size(); ++k) {
            const std::optional<std::string>& v = cells[size_t(value_at[k])];
            row[k] = {};
            if (!v) continue;
            row[k].null = false;
            row[k].text = *v;
            if (type_at[k] >= 0 && cells[size_t(type_at[k])]) row[k].base_type = *cells[size_t(type_at[k])];
          }
          sink(row);
        });
  }

  bool IsUser(const std::string& database_name, const std::string& login_name) override {
    Live();
    if (!Traits().switches_databases) {
      // Neither HAS_DBACCESS nor another database's views can be asked there: the connected
      // login may use a database it can connect to; of another login nothing is known.
      if (!SameNoCase(login_name, LoginName())) return false;
      try {
        OdbcConnection db(env_);
        Dial(db, database_name);
        db.Disconnect();
        return true;
      } catch (const VError& e) {
        if (IsMissingDatabase(e.Number()) || IsNoAccess(e.Number())) return false;
        throw;
      }
    }
    std::string answer;
    if (SameNoCase(login_name, LoginName())) {
      answer = SingleText(kHasDbAccessQuery, {database_name});
    } else {
      answer = SingleText(kIsUserQuery, {database_name, login_name});
      if (answer == "-1") throw VError(err::kObjectNotFound, "database " + database_name);
    }
    return answer == "1";
  }

 private:
  // Azure SQL Database: one database's batch over a connection opened on it (no USE), the
  // connection closed again after it.
  TaggedResults ReadOverOwnConnection(const std::string& database_name) {
    const std::vector<const CatalogQuery*> queries =
        catalog::QueriesOfScope(MajorVersion(), QueryScope::kDatabase, Dialect());
    std::vector<ResultSet> sets;
    try {
      OdbcConnection db(env_);
      Dial(db, database_name);
      sets = db.ExecuteTyped(LockTimeoutStatement() + catalog::SqlDatabaseBatch(), Shapes(queries));
      db.Disconnect();
    } catch (const VError& e) {
      if (IsMissingDatabase(e.Number())) throw VError(err::kObjectNotFound, "database " + database_name);
      throw;
    }
    return ByTag(queries, std::move(sets), database_name);
  }

  const catalog::OfferingTraits& Traits() { return catalog::TraitsOf(Identity().offering); }
  catalog::CatalogDialect Dialect() {
    return Traits().switches_databases ? catalog::CatalogDialect::kInstance : catalog::CatalogDialect::kSqlDatabase;
  }

  void Open() {
    Dial(conn_, "");
    identity_.reset();
    login_name_.reset();
  }

  // Connects `conn` with the settings of Connect, on `database` (empty: the login's default).
  void Dial(OdbcConnection& conn, const std::string& database) {
    ConnectionRequest r;
    r.database = database;
    r.server = settings_.server_name;
    r.trusted = settings_.trusted;
    r.login = settings_.login;
    r.password = settings_.password;
    r.application = settings_.application_name;
    const SignIn& sign_in = settings_.sign_in;
    r.authentication = std::string(EntraMethodWord(sign_in.method));
    r.access_token = sign_in.token.kind != TokenSource::Kind::kNone;
    if (sign_in.Entra()) r.trusted = false;
    // What a method does not take is not sent, whatever was set.
    if (r.access_token || LoginUse(sign_in.method) == CredentialUse::kNotTaken) r.login.clear();
    if (r.access_token || PasswordUse(sign_in.method) == CredentialUse::kNotTaken) r.password.clear();
    const OdbcSettings from_env = OdbcSettingsFromEnvironment();
    r.trust_server_certificate =
        CurrentBackendSettings().trust_server_certificate || TrustCertificateSetting(from_env.trust_cert);
    std::optional<std::string> dsn_driver;
    for (bool user : {true, false})
      for (const DataSource& ds : env_->DataSources(user))
        if (!dsn_driver && SameNoCase(ds.name, settings_.server_name)) {
          dsn_driver = ds.driver;
          r.data_source_server = DataSourceValue(ds.name, "Server", user);
          if (r.data_source_server.empty()) r.data_source_server = DataSourceValue(ds.name, "Servername", user);
        }
    const DriverChoice driver = ChooseDriver(from_env.driver, env_->Drivers());
    const Encryption encryption = EncryptionSetting(from_env.encrypt);
    std::string cs = BuildConnectionString(r, driver, encryption, dsn_driver);
    const WipeOnExit wiped_string(cs);
    const WipeOnExit wiped_password(r.password);
    // The token is read now, for this connection alone, and wiped once it is made.
    std::string token_attribute;
    const WipeOnExit wiped_token(token_attribute);
    if (r.access_token) {
      std::string token = ReadAccessToken(sign_in.token, EnvironmentText);
      token_attribute = AccessTokenAttribute(token);
      WipeSecret(token);
    }
    conn.Connect(cs, from_env.login_timeout_s, from_env.query_timeout_s, r.access_token ? &token_attribute : nullptr);
  }

  // Before every operation: connected, and if the link was lost since, connected again
  // (once; a failure of that is the operation's failure).
  void Live() {
    if (!wanted_) throw VError(kNotConnected, "not connected");
    if (!conn_.Alive()) {
      conn_.Disconnect();
      Open();
    }
  }

  catalog::ServerIdentity Identity() override {
    Live();
    if (!identity_) {
      const catalog::CatalogQuery* q = catalog::FindCatalogQuery(catalog::kNewestRelease, "server_version");
      catalog::TaggedResults rows = ReadTagged(conn_, {q});
      identity_ = catalog::ReadServerIdentity(rows);
    }
    return *identity_;
  }

  // The release the queries are written for: the major version of a box server, the
  // newest for a service whose versions are not SQL Server's.
  int MajorVersion() { return Identity().feature_level; }

  std::string SingleText(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    const std::vector<ResultTable> tables = conn_.Execute(sql, params);
    if (tables.empty() || tables[0].rows.empty() || tables[0].rows[0].empty() || !tables[0].rows[0][0])
      throw VError(kRowsNotAsDeclared, "no answer to " + sql.substr(0, 40));
    return *tables[0].rows[0][0];
  }

  static std::string Hex(const std::string& bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string out = "0x";
    for (unsigned char b : bytes) {
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0F];
    }
    return out;
  }

  std::shared_ptr<OdbcEnvironment> env_;
  OdbcConnection conn_;
  serveradmin::ConnectSettings settings_;
  bool wanted_ = false;  // Connect succeeded and neither Close nor a failed reconnect since
  std::optional<catalog::ServerIdentity> identity_;
  std::optional<std::string> login_name_;
};

// A value of a data source's section in the user's or the system's configuration.
std::string DataSourceValue(const std::string& dsn, const char* key, bool user) {
  SQLSetConfigMode(static_cast<UWORD>(user ? ODBC_USER_DSN : ODBC_SYSTEM_DSN));
  char buf[512] = {};
  const int n = SQLGetPrivateProfileString(dsn.c_str(), key, "", buf, static_cast<int>(sizeof buf), "odbc.ini");
  SQLSetConfigMode(ODBC_BOTH_DSN);
  return n > 0 ? std::string(buf, static_cast<size_t>(std::min<int>(n, static_cast<int>(sizeof buf) - 1)))
               : std::string();
}

bool IsYes(std::string v) {
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return v == "yes" || v == "true" || v == "1" || v == "on";
}

}  // namespace

std::unique_ptr<serveradmin::CatalogSource> MakeOdbcCatalogSource() { return std::make_unique<OdbcCatalogSource>(); }

std::vector<ServerGroup> OdbcServerGroups() {
  std::vector<ServerGroup> groups;
  for (bool user : {true, false}) {
    ServerGroup g;
    g.Name = user ? "User Data Sources" : "System Data Sources";
    for (const DataSource& ds : SharedEnvironment()->DataSources(user)) {
      if (!IsSqlServerDriver(ds.driver)) continue;
      RegisteredServer s;
      s.Name = ds.name;
      s.Login = DataSourceValue(ds.name, "UID", user);
      if (s.Login.empty()) s.Login = DataSourceValue(ds.name, "User", user);
      s.UseTrustedConnection = IsYes(DataSourceValue(ds.name, "Trusted_Connection", user));
      g.RegisteredServers.push_back(std::move(s));
    }
    groups.push_back(std::move(g));
  }
  return groups;
}

serveradmin::BackendFactory OdbcBackendFactory() {
  serveradmin::BackendFactory f;
  f.name = "odbc";
  f.make_source = [] { return MakeOdbcCatalogSource(); };
  f.server_groups = [] { return OdbcServerGroups(); };
  return f;
}

}  // namespace vantorel::odbc
