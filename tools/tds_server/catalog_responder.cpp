#include "catalog_responder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "managed_instance_refusals.h"
#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/model/table_data.h"
#include "serveradmin/sql_server.h"

namespace vantorel::tds {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n;");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n;");
  return s.substr(b, e - b + 1);
}

// A batch's leading "SET LOCK_TIMEOUT n;": its milliseconds, and the text after it.
std::optional<int> LeadingLockTimeout(std::string_view& sql) {
  sql = Trim(sql);
  constexpr std::string_view kSet = "set lock_timeout ";
  if (sql.size() <= kSet.size() || Lower(sql.substr(0, kSet.size())) != kSet) return std::nullopt;
  const size_t end = sql.find(';');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string number(Trim(sql.substr(kSet.size(), end - kSet.size())));
  char* stop = nullptr;
  const long ms = std::strtol(number.c_str(), &stop, 10);
  if (number.empty() || *stop != '\0') return std::nullopt;
  sql = sql.substr(end + 1);
  return static_cast<int>(ms);
}

// The text of the statement of a tag in a batch: from its tag comment to the next one.
std::string_view StatementOf(std::string_view sql, const std::string& tag) {
  const std::string open = catalog::TagComment(tag);
  const size_t at = sql.find(open);
  if (at == std::string_view::npos) return {};
  const size_t next = sql.find("/*vantorel:", at + open.size());
  return sql.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
}

// The database of a batch beginning "USE [name]" (with "]]" for "]"), or nullopt.
std::optional<std::string> UsedDatabase(std::string_view sql) {
  sql = Trim(sql);
  if (sql.size() < 5 || Lower(sql.substr(0, 4)) != "use ") return std::nullopt;
  size_t i = 4;
  while (i < sql.size() && sql[i] == ' ') ++i;
  if (i >= sql.size() || sql[i] != '[') return std::nullopt;
  std::string name;
  for (++i; i < sql.size(); ++i) {
    if (sql[i] == ']') {
      if (i + 1 < sql.size() && sql[i + 1] == ']') {
        name += ']';
        ++i;
        continue;
      }
      return name;
    }
    name += sql[i];
  }
  return std::nullopt;
}

ColumnType WireType(catalog::ColumnType t) {
  switch (t) {
    case catalog::ColumnType::kInt:
      return ColumnType::Int;
    case catalog::ColumnType::kBigint:
      return ColumnType::BigInt;
    case catalog::ColumnType::kBit:
      return ColumnType::Bit;
    case catalog::ColumnType::kNvarchar:
      return ColumnType::NVarChar;
    case catalog::ColumnType::kNvarcharMax:
      return ColumnType::NVarCharMax;
    case catalog::ColumnType::kVarbinaryMax:
      return ColumnType::VarBinaryMax;
    case catalog::ColumnType::kDatetime:
      return ColumnType::DateTime;
  }
  return ColumnType::NVarCharMax;
}

ResultSet Single(const std::string& name, ColumnType type, std::optional<std::string> value) {
  ResultSet rs;
  rs.columns = {{name, type, 4000}};
  rs.rows = {{std::move(value)}};
  return rs;
}

bool SameNoCase(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// SERVERPROPERTY('EngineEdition') of Azure SQL Database and of a Managed Instance.
constexpr int kAzureSqlDatabase = 5;
constexpr int kManagedInstance = 8;

// The first name of three or more parts in a batch (db.schema.object, db..object,
// server.db.schema.object) whose database is neither `current` nor tempdb, as written;
// nullopt when there is none. Strings, comments and variables are passed over.
std::optional<std::string> ForeignThreePartName(std::string_view sql, std::string_view current) {
  const size_t n = sql.size();
  size_t i = 0;
  auto ident = [&](size_t at, std::string& name) -> size_t {  // the end of an identifier at `at`, or `at`
    if (at >= n) return at;
    const char c = sql[at];
    if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      size_t k = at + 1;
      name.clear();
      while (k < n) {
        if (sql[k] == close) {
          if (k + 1 < n && sql[k + 1] == close) {
            name += close;
            k += 2;
            continue;
          }
          return k + 1;
        }
        name += sql[k++];
      }
      return at;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#') {
      size_t k = at;
      while (k < n && (std::isalnum(static_cast<unsigned char>(sql[k])) || sql[k] == '_' || sql[k] == '#' ||
                       sql[k] == '$' || sql[k] == '@'))
        ++k;
      name.assign(sql.substr(at, k - at));
      return k;
    }
    return at;
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'') {
      for (++i; i < n; ++i)
        if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') {
            ++i;
            continue;
          }
          break;
        }
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      continue;
    }
    if (c == '@') {  // a variable or @@function: not a name
      while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' || sql[i] == '@')) ++i;
      continue;
    }
    std::string first;
    const size_t after = ident(i, first);
    if (after == i) {
      ++i;
      continue;
    }
    // The chain of names joined by dots (an empty part for "db..object").
    std::vector<std::string> parts{first};
    size_t k = after;
    while (k < n && sql[k] == '.') {
      std::string part;
      const size_t next = ident(k + 1, part);
      if (next == k + 1 && !(k + 1 < n && sql[k + 1] == '.')) break;
      parts.push_back(next == k + 1 ? std::string() : part);
      k = next;
    }
    if (parts.size() >= 3) {
      const std::string& db = parts[parts.size() >= 4 ? parts.size() - 3 : 0];
      if (!SameNoCase(db, current) && !SameNoCase(db, "tempdb")) return std::string(sql.substr(i, k - i));
    }
    i = k;
  }
  return std::nullopt;
}

// The catalog views whose SELECT permission only db_owner holds by default.
constexpr const char* kDbOwnerViews[] = {"sql_expression_dependencies"};

// Whether a statement names msdb.dbo.<table> (not a longer name that begins so).
bool NamesMsdbTable(std::string_view statement, const std::string& table) {
  const std::string name = "msdb.dbo." + table;
  for (size_t at = statement.find(name); at != std::string_view::npos; at = statement.find(name, at + 1)) {
    const size_t end = at + name.size();
    if (end >= statement.size() || !(std::isalnum(static_cast<unsigned char>(statement[end])) || statement[end] == '_'))
      return true;
  }
  return false;
}

// The names of a table value constructor of one-string rows: (N'a'), (N'b').
std::vector<std::string> ConstructedNames(std::string_view statement) {
  std::vector<std::string> names;
  for (size_t at = statement.find("(N'"); at != std::string_view::npos; at = statement.find("(N'", at + 1)) {
    const size_t end = statement.find("')", at + 3);
    if (end == std::string_view::npos) break;
    names.emplace_back(statement.substr(at + 3, end - at - 3));
  }
  return names;
}

}  // namespace

namespace {

// The held rows in the given column shape: each column taken from the held column of that
// name, NULL where the rows have none (what a server answering the query's declared
// columns sends).
ResultSet Project(const catalog::ResultSet* rows, const std::vector<catalog::ResultColumn>& columns) {
  ResultSet out;
  for (const auto& c : columns) out.columns.push_back({c.name, WireType(c.type), 4000});
  if (rows == nullptr) return out;
  std::vector<int> from;
  for (const auto& c : columns) from.push_back(rows->ColumnIndex(c.name));
  out.rows.resize(rows->RowCount());
  for (size_t r = 0; r < rows->RowCount(); ++r) {
    Row& row = out.rows[r];
    row.resize(from.size());
    for (size_t k = 0; k < from.size(); ++k) {
      const int i = from[k];
      if (i < 0 || rows->IsNull(r, size_t(i))) continue;
      if (catalog::IsIntegerType(rows->columns()[size_t(i)].type))
        row[k] = std::to_string(rows->Int(r, size_t(i)));
      else
        row[k] = std::string(rows->Text(r, size_t(i)));
    }
  }
  return out;
}

// The same without copying the rows into cells: read from a copy of the held set where it
// is written to the wire. Only where every held column has the declared kind (integer or
// not); else nullptr.
class ProjectedRows : public RowSource {
 public:
  ProjectedRows(std::shared_ptr<const catalog::ResultSet> rows, std::vector<int> from)
      : rows_(std::move(rows)), from_(std::move(from)) {}
  size_t RowCount() const override { return rows_->RowCount(); }
  bool IsNull(size_t r, size_t c) const override { return from_[c] < 0 || rows_->IsNull(r, size_t(from_[c])); }
  int64_t Int(size_t r, size_t c) const override { return rows_->Int(r, size_t(from_[c])); }
  std::string_view Text(size_t r, size_t c) const override { return rows_->Text(r, size_t(from_[c])); }

 private:
  std::shared_ptr<const catalog::ResultSet> rows_;
  std::vector<int> from_;
};

std::shared_ptr<const RowSource> Projected(const catalog::ResultSet& rows,
                                           const std::vector<catalog::ResultColumn>& columns) {
  std::vector<int> from;
  for (const auto& c : columns) {
    const int i = rows.ColumnIndex(c.name);
    if (i >= 0 && catalog::IsIntegerType(rows.columns()[size_t(i)].type) != catalog::IsIntegerType(c.type))
      return nullptr;
    from.push_back(i);
  }
  return std::make_shared<ProjectedRows>(std::make_shared<const catalog::ResultSet>(rows), std::move(from));
}

}  // namespace

ResultSet ToWire(const catalog::ResultSet& rows) { return Project(&rows, rows.columns()); }

namespace {

// "[a]]b]" at `at`: the name and the position after it.
std::optional<std::pair<std::string, size_t>> BracketedName(std::string_view s, size_t at) {
  if (at >= s.size() || s[at] != '[') return std::nullopt;
  std::string name;
  for (size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] != ']') {
      name += s[i];
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == ']') {
      name += ']';
      ++i;
      continue;
    }
    return std::make_pair(name, i + 1);
  }
  return std::nullopt;
}

// The rows of a served table, at most `limit` of them.
class LimitedRows : public RowSource {
 public:
  LimitedRows(std::shared_ptr<const RowSource> rows, size_t limit) : rows_(std::move(rows)), limit_(limit) {}
  size_t RowCount() const override { return std::min(rows_->RowCount(), limit_); }
  bool IsNull(size_t r, size_t c) const override { return rows_->IsNull(r, c); }
  int64_t Int(size_t r, size_t c) const override { return rows_->Int(r, c); }
  std::string_view Text(size_t r, size_t c) const override { return rows_->Text(r, c); }

 private:
  std::shared_ptr<const RowSource> rows_;
  size_t limit_;
};

}  // namespace

Reply CatalogResponder::AnswerTableRows(const std::string& tag, std::string_view sql,
                                        const std::optional<std::string>& database) {
  // The table is the statement's "FROM [schema].[table]"; the rows come as they are held
  // (in the order the query's ORDER BY gives on a server: the capture read them so).
  const size_t from = sql.rfind(" FROM [");
  std::optional<std::pair<std::string, size_t>> schema, table;
  if (from != std::string_view::npos) schema = BracketedName(sql, from + 6);
  if (schema && schema->second < sql.size() && sql[schema->second] == '.')
    table = BracketedName(sql, schema->second + 1);
  if (!database || !schema || !table) return Reply::Error(102, "Incorrect syntax near 'FROM'.");
  if (catalog_.databases.count(*database) == 0)
    return Reply::Error(911,
                        "Database '" + *database + "' does not exist. Make sure that the name is entered correctly.");
  const auto it = catalog_.tables.find({*database, schema->first, table->first});
  if (it == catalog_.tables.end())
    return Reply::Error(208, "Invalid object name '" + schema->first + "." + table->first + "'.");
  Reply reply;
  reply.new_database = *database;
  if (tag == catalog::kTableRowCountTag)
    return reply.Add(Single("row_count", ColumnType::BigInt, std::to_string(it->second.rows->RowCount())));
  size_t limit = it->second.rows->RowCount();
  if (const size_t top = sql.find("SELECT TOP ("); top != std::string_view::npos)
    limit = std::min(limit, size_t(std::strtoull(std::string(sql.substr(top + 12, 20)).c_str(), nullptr, 10)));
  ResultSet out(it->second.columns);
  out.source = std::make_shared<LimitedRows>(it->second.rows, limit);
  return reply.Add(std::move(out));
}

ServerMessage CatalogResponder::Missing(const std::string& what) const {
  return ServerMessage{208, 1, 16, "Invalid object name '" + what + "'.", true};
}

bool CatalogResponder::WaitForLocks(std::unique_lock<std::mutex>& lock, const std::vector<std::string>& tags,
                                    std::optional<int> timeout_ms) {
  auto clear = [&] {
    return std::none_of(tags.begin(), tags.end(), [&](const std::string& t) { return catalog_.locked.count(t) > 0; });
  };
  if (clear()) return false;
  // Without a lock timeout a server waits for ever; the test server gives up after two
  // minutes, so that a test that forgot to release a lock ends.
  const int wait_ms = timeout_ms && *timeout_ms >= 0 ? *timeout_ms : 120000;
  return !changed_.wait_for(lock, std::chrono::milliseconds(wait_ms), clear);
}

Reply CatalogResponder::Answer(const Request& request) {
  std::unique_lock<std::mutex> lock(mu_);
  const ServedCatalog& cat = catalog_;
  Reply reply;
  const std::string_view text = Trim(request.sql);
  for (const auto& [sql, rows] : cat.queries)
    if (Trim(sql) == text) return reply.Add(ToWire(rows));

  // The package section's two queries, from the msdb rows.
  if (text == Trim(PackageQueries::kProbe) || text == Trim(PackageQueries::kList)) {
    const auto probe = cat.msdb.find("dts_probe");
    const bool has = probe != cat.msdb.end() && probe->second.RowCount() > 0 && probe->second.Int(0, 0) == 1;
    if (text == Trim(PackageQueries::kProbe)) return reply.Add(Single("", ColumnType::Int, has ? "1" : "0"));
    if (!has) return Reply::Error(208, "Invalid object name 'sysdtspackages'.");
    reply.new_database = "msdb";
    ResultSet names{{{"name", ColumnType::NVarChar, 128}}, {}};
    std::vector<std::string> seen;
    if (auto it = cat.msdb.find("dts_packages"); it != cat.msdb.end()) {
      const int col = it->second.ColumnIndex("name");
      for (size_t r = 0; col >= 0 && r < it->second.RowCount(); ++r) {
        std::string n(it->second.Text(r, static_cast<size_t>(col)));
        if (std::find(seen.begin(), seen.end(), n) == seen.end()) seen.push_back(n);
      }
    }
    std::sort(seen.begin(), seen.end());
    for (auto& n : seen) names.rows.push_back({n});
    return reply.Add(names);
  }

  const std::vector<std::string> tags = catalog::TagsInText(request.sql);
  if (cat.engine_edition == kManagedInstance)
    if (auto refused = ManagedInstanceRefusal(request.sql)) {
      for (ServerMessage& m : *refused) reply.Add(std::move(m));
      return reply;
    }
  if (tags.empty()) return reply;  // SET options and the like: done, no rows
  if (tags.size() == 1 && (tags[0] == catalog::kTableRowsTag || tags[0] == catalog::kTableRowCountTag)) {
    std::string_view body = request.sql;
    LeadingLockTimeout(body);
    return AnswerTableRows(tags[0], request.sql, UsedDatabase(body));
  }

  // A batch that names a column or view the server does not have does not compile: it
  // fails whole, before any of it (its USE included) runs.
  if (cat.documented) {
    for (const std::string& tag : tags) {
      for (const catalogdoc::Refusal& r :
           catalogdoc::UndocumentedReferences(*cat.documented, StatementOf(request.sql, tag), cat.major_version)) {
        if (r.error == 207) return Reply::Error(207, "Invalid column name '" + r.name + "'.");
        return Reply::Error(208, "Invalid object name '" + r.name + "'.");
      }
    }
  }

  std::string_view body = request.sql;
  const std::optional<int> lock_timeout = LeadingLockTimeout(body);
  const bool azure = cat.engine_edition == kAzureSqlDatabase;
  if (azure) {
    // What Azure SQL Database refuses before it runs anything of the batch.
    if (auto db = UsedDatabase(body); db && !SameNoCase(*db, request.database))
      return Reply::Error(40508,
                          "USE statement is not supported to switch between databases."
                          " Use a new connection to connect to a different Database.");
    if (auto name = ForeignThreePartName(request.sql, request.database))
      return Reply::Error(40515, "Reference to database and/or server name in '" + *name +
                                     "' is not supported in this version of SQL Server.");
  }
  const bool still_locked = WaitForLocks(lock, tags, lock_timeout);

  const catalog::TaggedResults* scope = nullptr;
  // On Azure SQL Database a connection reads the database it was opened on.
  const std::optional<std::string> used = azure && !SameNoCase(request.database, "master")
                                              ? std::optional<std::string>(request.database)
                                              : UsedDatabase(body);
  if (const auto& db = used) {
    auto it = cat.databases.find(*db);
    if (it == cat.databases.end())
      return Reply::Error(911, "Database '" + *db + "' does not exist. Make sure that the name is entered correctly.");
    scope = &it->second;
    if (!azure) reply.new_database = *db;
  }
  // Azure SQL Database's master: its own database rows for a database tag.
  const catalog::TaggedResults* master_rows = nullptr;
  if (azure && scope == nullptr)
    if (auto it = cat.databases.find("master"); it != cat.databases.end()) master_rows = &it->second;
  const auto& params = request.parameters;
  auto param = [&](size_t i) { return i < params.size() && params[i] ? *params[i] : std::string(); };
  for (const std::string& tag : tags) {
    if (tag == "login_name") {
      reply.Add(Single("login_name", ColumnType::NVarChar, request.login));
      continue;
    }
    if (tag == "is_sysadmin" || tag == "is_service_admin") {
      bool sysadmin = cat.sysadmin;
      if (auto it = cat.login_sysadmin.find(Lower(request.login)); it != cat.login_sysadmin.end())
        sysadmin = it->second;
      // Azure SQL Database's IS_SRVROLEMEMBER is always 0; its administrator is told apart
      // by the service's own question.
      if (tag == "is_sysadmin" && azure) sysadmin = false;
      if (tag == "is_service_admin" && cat.service_admin) sysadmin = *cat.service_admin;
      reply.Add(Single(tag, ColumnType::Int, sysadmin ? "1" : "0"));
      continue;
    }
    if (tag == "has_dbaccess" || tag == "is_user") {
      const std::string db = param(0);
      const char* answer = "0";
      if (cat.databases.count(db) == 0) {
        if (tag == "is_user") answer = "-1";
      } else if (cat.sysadmin || cat.accessible.empty() ||
                 std::find(cat.accessible.begin(), cat.accessible.end(), db) != cat.accessible.end()) {
        answer = "1";
      }
      reply.Add(Single(tag, ColumnType::Int, std::string(answer)));
      continue;
    }
    const catalog::CatalogQuery* q = catalog::FindCatalogQuery(cat.major_version, tag);
    if (q == nullptr) {
      reply.Add(Missing(tag));
      continue;
    }
    if (azure && q->scope != catalog::QueryScope::kDatabase && scope != nullptr) {
      // The server's views (sys.sql_logins, ...) are master's alone.
      reply.Add(Missing("sys.sql_logins"));
      continue;
    }
    if (still_locked && cat.locked.count(tag)) {
      reply.Add(ServerMessage{1222, 56, 16, "Lock request time out period exceeded.", true});
      continue;
    }
    // A server always answers this query with its one row, for the login it serves: a
    // snapshot without the row, or a login that is not db_owner, gets the served login's.
    if (tag == "read_rights" &&
        (scope == nullptr || scope->count(tag) == 0 || scope->at(tag).RowCount() == 0 || !cat.db_owner)) {
      ResultSet out = Project(nullptr, q->columns);
      out.rows.push_back(Row(q->columns.size()));
      for (size_t k = 0; k < q->columns.size(); ++k)
        if (q->columns[k].name == "expression_dependencies") out.rows[0][k] = cat.db_owner ? "1" : "0";
      reply.Add(std::move(out));
      continue;
    }
    if (q->scope == catalog::QueryScope::kMsdb && !cat.msdb_refused.empty()) {
      const std::string_view statement = StatementOf(request.sql, tag);
      if (tag == "msdb_read_rights") {
        ResultSet out = Project(nullptr, q->columns);
        for (const std::string& table : ConstructedNames(statement)) {
          Row row(q->columns.size());
          for (size_t k = 0; k < q->columns.size(); ++k) {
            if (q->columns[k].name == "table_name") row[k] = table;
            if (q->columns[k].name == "may_select") row[k] = cat.msdb_refused.count(table) ? "0" : "1";
          }
          out.rows.push_back(std::move(row));
        }
        reply.Add(std::move(out));
        continue;
      }
      std::optional<std::string> denied;
      bool checked = false;
      for (const std::string& table : cat.msdb_refused) {
        if (!NamesMsdbTable(statement, table)) continue;
        if (statement.find("HAS_PERMS_BY_NAME(N'msdb.dbo." + table + "', N'OBJECT', N'SELECT')") !=
            std::string_view::npos) {
          checked = true;
        } else {
          denied = table;
          break;
        }
      }
      if (denied) {
        reply.Add(ServerMessage{
            229, 5, 14,
            "The SELECT permission was denied on the object '" + *denied + "', database 'msdb', schema 'dbo'.", true});
        continue;
      }
      if (checked) {
        reply.Add(Project(nullptr, q->columns));
        continue;
      }
    }
    if (!cat.db_owner) {
      // A view only db_owner may select from: read only behind a check of the right.
      const std::string_view statement = StatementOf(request.sql, tag);
      bool denied = false, checked = false;
      for (const char* view : kDbOwnerViews) {
        if (statement.find(std::string("sys.") + view) == std::string_view::npos) continue;
        if (statement.find(std::string("HAS_PERMS_BY_NAME(N'sys.") + view + "', N'OBJECT', N'SELECT')") !=
            std::string_view::npos)
          checked = true;
        else
          denied = true;
        if (denied) {
          reply.Add(ServerMessage{229, 5, 14,
                                  std::string("The SELECT permission was denied on the object '") + view +
                                      "', database 'mssqlsystemresource', schema 'sys'.",
                                  true});
          break;
        }
      }
      if (denied) continue;
      if (checked) {
        reply.Add(Project(nullptr, q->columns));
        continue;
      }
    }
    const catalog::TaggedResults& from = scope ? *scope
                                         : q->scope == catalog::QueryScope::kDatabase && master_rows != nullptr
                                             ? *master_rows
                                         : q->scope == catalog::QueryScope::kMsdb ? cat.msdb
                                                                                  : cat.server;
    auto it = from.find(tag);
    const catalog::ResultSet* held = it != from.end() ? &it->second : nullptr;
    if (held != nullptr && !(tag == "dts_package_data" && !params.empty())) {
      if (auto source = Projected(*held, q->columns)) {
        ResultSet out = Project(nullptr, q->columns);
        out.source = std::move(source);
        reply.Add(std::move(out));
        continue;
      }
    }
    ResultSet out = Project(held, q->columns);
    if (tag == "dts_package_data" && !params.empty()) {
      // One version, by its id pair (GUID text, any case).
      int id = -1, ver = -1;
      for (size_t k = 0; k < q->columns.size(); ++k) {
        if (q->columns[k].name == "id") id = static_cast<int>(k);
        if (q->columns[k].name == "versionid") ver = static_cast<int>(k);
      }
      std::vector<Row> kept;
      for (Row& row : out.rows)
        if (id >= 0 && ver >= 0 && row[size_t(id)] && row[size_t(ver)] && SameNoCase(*row[size_t(id)], param(0)) &&
            SameNoCase(*row[size_t(ver)], param(1)))
          kept.push_back(std::move(row));
      out.rows = std::move(kept);
    }
    reply.Add(std::move(out));
  }
  return reply;
}

}  // namespace vantorel::tds
