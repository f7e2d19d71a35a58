// The fixed set of catalog queries a server is read with.
//
// Three scopes: server-level queries (run once), the database batch (run once per
// database: one round trip, its result sets in list order), and the msdb queries (Agent
// and DTS tables, three-part names). Every query's text begins with a comment holding its
// tag, `/*vantorel:<tag>*/`, which is also its key in a snapshot file; every result column
// is cast to its declared type, so the rows of a query have the same shape on every
// server version (2008 to 2022). Where a column is newer than the server, the query reads
// NULL or a constant in its place.
//
// The database batch starts with `USE [name];` (the name bracketed, `]` doubled), so the
// queries read that database's catalog views and the catalog functions (SCHEMA_NAME,
// OBJECTPROPERTY) answer for that database. A connection's current database is
// therefore the last database read; the package list query sets its own (USE msdb).
//
// A few queries run statements of their own before their SELECT, inside the same batch:
// the alerts take their WMI namespace and query from msdb.dbo.sp_help_alert into a table
// variable. A view whose reading raises a permission error for a login without the right
// (sys.sql_expression_dependencies: SELECT is db_owner's by default) is read only behind
// a HAS_PERMS_BY_NAME check, else a SELECT of the same columns reads no rows; the
// database query `read_rights` says what was not read. msdb's tables, granted object by
// object, are read the same way, and `msdb_read_rights` says which of them the login may
// not select from (agent_queries.h: a part of the Agent missing one is not read at all).
// The columns each query names are
// the documented ones (tools/catalog_columns, checked by a unit test for every version).
//
// The DTS queries run only when `dts_probe` gives 1. `dts_package_data` (the stored bytes)
// is read on demand, one package version at a time: `DtsPackageDataQuery(true)` takes two
// parameters, the package id and version id as GUID text. A snapshot capture reads it
// unfiltered (every version).
#pragma once

#include <string>
#include <vector>

#include "serveradmin/model/result_set.h"

namespace vantorel::catalog {

enum class QueryScope { kServer, kDatabase, kMsdb };

// Which catalog the queries are written for: an instance's (SQL Server, Managed Instance,
// the boxes a service runs), or Azure SQL Database's, where a connection reads one
// database, the instance's views (sys.master_files, sys.backup_devices,
// sys.server_permissions, the availability group views) do not exist, and logins are in
// master's sys.sql_logins. The columns of every query are the same in both.
enum class CatalogDialect { kInstance, kSqlDatabase };

// The newest release whose catalog the queries know (16 = 2022); a newer server reads
// like it, and so does a service whose version numbers are not SQL Server's.
inline constexpr int kNewestRelease = 16;

struct CatalogQuery {
  std::string tag;
  QueryScope scope = QueryScope::kServer;
  std::vector<ResultColumn> columns;  // in select-list order (large objects last)
  std::string sql;                    // beginning with the tag comment; one statement or a guarded one
  bool needs_dts_table = false;       // run only when dts_probe gave 1
  bool on_demand = false;             // not part of the regular read (dts_package_data)
};

// Every query, for a server of that major version (10 = 2008/R2 ... 16 = 2022; anything
// newer reads like 16, anything older like 10). Order: server, database, msdb.
const std::vector<CatalogQuery>& CatalogQueries(int major_version, CatalogDialect dialect = CatalogDialect::kInstance);

// The queries of one scope, in run order (on-demand ones left out).
std::vector<const CatalogQuery*> QueriesOfScope(int major_version, QueryScope scope,
                                                CatalogDialect dialect = CatalogDialect::kInstance);

// The query with that tag, or nullptr.
const CatalogQuery* FindCatalogQuery(int major_version, const std::string& tag,
                                     CatalogDialect dialect = CatalogDialect::kInstance);

// The text of the batch that reads one database: USE of the bracketed name, then each
// database query, one per line. Fails with 5 (invalid argument) for an empty name or one
// holding a NUL character.
std::string DatabaseBatch(int major_version, const std::string& database_name);
// The same for Azure SQL Database, read over a connection opened on that database: no USE,
// and no name of another database anywhere in it.
std::string SqlDatabaseBatch();

// A database name as a bracketed identifier, every `]` doubled ("a]b" -> "[a]]b]").
std::string QuoteDatabaseName(const std::string& name);

// The stored bytes of DTS package versions; `filtered` adds WHERE id = ? AND versionid = ?.
std::string DtsPackageDataQuery(bool filtered);

// An empty result set for each query of the scope (on-demand ones left out), with the
// declared columns: the start of a snapshot written in code (the sample server, tests,
// benchmarks).
TaggedResults EmptyResults(int major_version, QueryScope scope);

// The msdb rows of a login that may not use msdb at all (no user there, guest disabled):
// nothing read, every table of the Agent refused in msdb_read_rights, and every help
// procedure's query failed with `why`; no package table.
TaggedResults MsdbRefusedResults(int major_version, const std::string& why);

// The tag comment of a query: "/*vantorel:<tag>*/".
std::string TagComment(const std::string& tag);
// The tags present in a batch text, in order (for a test server answering by tag).
std::vector<std::string> TagsInText(const std::string& sql);

// The query that reads the server's major version before the others (one row, one int
// column `major_version`); its tag is "server_version".
std::string ServerVersionQuery();

}  // namespace vantorel::catalog
