// Answers the live backend's catalog queries from rows held in memory.
//
// The catalog queries carry a tag comment (`/*vantorel:<tag>*/`, see
// serveradmin/model/catalog_queries.h); the responder answers each tag of a request with
// the result set of that tag in the request's scope: a batch beginning with
// `USE [name]` reads that database's rows (an unknown name fails with error 911, as on a
// server), any other batch the server's and msdb's. A tag with no rows held gets its
// declared columns and no rows, as an empty catalog view would. The connection's own
// questions (login name, sysadmin, database access, read rights) are answered from the
// settings here; batches given word for word (`queries`) get their stored answer. A batch
// may begin with SET LOCK_TIMEOUT, which bounds the wait for a locked view. With the
// documented columns set, each tagged statement is first checked against them for the
// emulated version, so a query a real server would not compile fails here too.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "documented_columns.h"
#include "serveradmin/model/result_set.h"
#include "tds_reply.h"

namespace vantorel::tds {

// The rows of one table (reference data), as the row query of serveradmin/model/
// table_data.h gets them: one text column per column, a sql_variant's base type in a
// column "<name> base type" beside it. The rows are read where they are held (a snapshot's,
// or made on demand by a benchmark), never copied whole.
struct ServedTable {
  std::vector<Column> columns;
  std::shared_ptr<const RowSource> rows;
};

struct ServedCatalog {
  int major_version = 16;
  catalog::TaggedResults server;
  catalog::TaggedResults msdb;  // dts_package_data: every stored version's bytes
  std::map<std::string, catalog::TaggedResults> databases;
  std::vector<std::pair<std::string, catalog::ResultSet>> queries;  // batch text -> answer
  bool sysadmin = true;
  std::map<std::string, bool> login_sysadmin;  // lower-case login -> its own answer
  // Databases the connected login may use when it is not a sysadmin (empty: all).
  std::vector<std::string> accessible;
  // Whether the login is db_owner in the databases it reads: anyone else may not select
  // from the views whose SELECT only db_owner holds (sys.sql_expression_dependencies)
  // and gets error 229 for a statement that reads one without checking first.
  bool db_owner = true;
  // Catalog views held under another session's uncommitted DDL, by query tag: a batch
  // reading one waits as long as its SET LOCK_TIMEOUT allows (without one, until the lock
  // clears), then that statement fails with 1222 and the batch goes on.
  std::set<std::string> locked;
  // The documented columns of the catalog views: a batch naming a column the emulated
  // version lacks fails whole with 207 (an unknown view with 208), as it does not compile
  // on a server. Unset: not checked.
  std::shared_ptr<const catalogdoc::DocumentedColumns> documented;
  // SERVERPROPERTY('EngineEdition') of the emulated server, from its server_version rows
  // (unset: a box server). 5, Azure SQL Database, refuses what that service refuses: a USE
  // of another database than the connection's (40508), a three-part name of another
  // database than the connection's or tempdb (40515), and the server's views outside
  // master (208); a batch without USE reads the connection's own database. 8, Azure SQL
  // Managed Instance, refuses the statements that service refuses (managed_instance_refusals.h).
  std::optional<int> engine_edition;
  // Reference data: the rows of tables by database, schema and table name. A row query of a
  // table not held fails with 208, as a table that is not there does.
  std::map<std::tuple<std::string, std::string, std::string>, ServedTable> tables;
  // The answer to the service's administrator question (is_service_admin); unset: as
  // `sysadmin`. Amazon RDS's master user is no sysadmin but administers the service.
  std::optional<bool> service_admin;
  // The msdb tables the login may not select from ("sysproxies"), as a service's
  // administrator who is no sysadmin may be refused them: a statement that reads one
  // without checking the right first fails with 229, one that checks reads no rows, and
  // msdb_read_rights says which.
  std::set<std::string> msdb_refused;
};

class CatalogResponder {
 public:
  explicit CatalogResponder(ServedCatalog catalog) : catalog_(std::move(catalog)) {}
  Reply Answer(const Request& request);
  // The catalog may be changed between requests (a test adding a database mid-run).
  template <class F>
  void Update(F&& f) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      f(catalog_);
    }
    changed_.notify_all();
  }

 private:
  ServerMessage Missing(const std::string& what) const;
  // The row count or the rows of a table (the two reference data statements).
  Reply AnswerTableRows(const std::string& tag, std::string_view sql, const std::optional<std::string>& database);
  // Waits while the batch reads a locked view, as its lock timeout allows; true when the
  // lock is still held after the wait. Called with `lock` held.
  bool WaitForLocks(std::unique_lock<std::mutex>& lock, const std::vector<std::string>& tags,
                    std::optional<int> timeout_ms);
  std::mutex mu_;
  std::condition_variable changed_;
  ServedCatalog catalog_;
};

// A catalog result set as the wire types of the test server.
ResultSet ToWire(const catalog::ResultSet& rows);

}  // namespace vantorel::tds
