// The snapshot file: a server's catalog rows, saved so the program can run without it.
//
// A snapshot holds exactly the rows of the catalog queries (serveradmin/model/
// catalog_queries.h) in their three scopes, so that the offline backend builds the model
// through the same code as the live one, plus what the offline backend must answer on
// its own. It is UTF-8 JSON, written with one result row per line so that two snapshots
// compare well with diff:
//
//   {
//     "format": "vantorel-snapshot",
//     "version": 1,
//     "server_name": "SALES",                    // the name it was captured from
//     "connection": {
//       "sysadmin": true,                        // the connecting login's sysadmin status
//       "trusted_login": "CORP\\admin",          // the login a trusted connection is seen as
//                                                // (absent: "Administrator")
//       "refuse_trusted": false,                 // true: trusted connections are refused
//       "service_administrator": true,           // on a service without a sysadmin: the login
//                                                // administers it (absent: as "sysadmin")
//       "logins": [                              // SQL logins accepted; absent: any accepted
//         {"login": "sa", "password_sha256": "<hex>", "sysadmin": true}
//       ]
//     },
//     "server": { "<tag>": <result set>, ... },  // the server-scope queries
//     "msdb": { "<tag>": <result set>, ... },    // the msdb queries (DTS package bytes
//                                                // under their on-demand tag)
//     "databases": { "<name>": { "<tag>": <result set>, ... }, ... },
//     "queries": [ {"sql": "<batch text>", "result": <result set>} ],
//     "server_groups": [ {"name": "...", "servers": [
//         {"name": "...", "login": "...", "trusted": true} ]} ],
//     "faults": [ {"operation": "Connect", "error": "0x80044818", "after": 0, "times": 1} ],
//     "table_rows": [ {"database": "...", "schema": "...", "table": "...",   // optional
//         "columns": ["code", "name", ["value", "sql_variant"]],
//         "rows": [["1", "Open", ["int", "5"]], ...]} ],  // canonical texts; a variant
//                                                        // as [base type, value]
//     "base": "sample-server.json"               // optional, see below
//   }
//
// A result set is {"columns": [["name", "type"], ...], "rows": [[cell, ...], ...]}; types
// are those of result_set.h ("int", "bigint", "bit", "nvarchar", "nvarchar(max)",
// "varbinary(max)", "datetime"). A cell is null, a number (int, bigint; bit as 0 or 1 or
// true/false), a string (text and datetime), or a base64 string (varbinary(max)).
// Every section but "format" and "version" may be left out. A file with "base" is a
// companion of that file (a path relative to its own directory): the base is read and
// every section the companion holds replaces the base's ("databases" one database at a
// time), so a test can add faults or change the connection facts of a shared snapshot.
// "error" is a number or a "0x…" text. Passwords are held only as the SHA-256 of their
// UTF-8 bytes, in lower-case hex. Members this version does not know are passed over.
//
// Reading fails with VError: 53 when the file (or a base) does not exist, 75 or 57 when it
// cannot be read, kSnapshotDamaged for anything that is not a well-formed snapshot (the
// detail says where), kSnapshotVersion for a newer format version. The large sections are
// read straight into result sets (json_reader.h), without a document tree.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serveradmin/model/result_set.h"
#include "serveradmin/snapshot/fault_plan.h"
#include "serveradmin/sql_server.h"

namespace vantorel::serveradmin {

inline constexpr const char* kSnapshotFormatName = "vantorel-snapshot";  // its "format"
inline constexpr int kSnapshotFormatVersion = 1;

struct SnapshotLogin {
  std::string login;
  std::string password_sha256;   // lower-case hex
  std::optional<bool> sysadmin;  // absent: the connection's default
};

struct SnapshotConnection {
  bool sysadmin = true;
  std::string trusted_login = "Administrator";
  bool refuse_trusted = false;
  std::optional<std::vector<SnapshotLogin>> logins;  // absent: every SQL login accepted
  // On a service without a sysadmin (Azure SQL Database, RDS): whether the connecting
  // login administers it; absent: as `sysadmin`.
  std::optional<bool> service_administrator;
};

struct SnapshotQuery {
  std::string sql;
  catalog::ResultSet result;
};

// The rows of one table, for reference data (serveradmin/model/table_data.h): one
// nvarchar(max) column per column of the table as it was read, each cell its canonical
// text; in a sql_variant column a cell is its base type, a NUL character and its value.
struct SnapshotTableRows {
  std::string database;
  std::string schema;
  std::string table;
  catalog::ResultSet rows;
  std::vector<bool> variant;  // per column: a sql_variant column
};

struct Snapshot {
  std::string server_name;
  SnapshotConnection connection;
  catalog::TaggedResults server;
  catalog::TaggedResults msdb;
  std::map<std::string, catalog::TaggedResults> databases;  // by database name
  std::vector<SnapshotQuery> queries;
  std::vector<ServerGroup> server_groups;
  std::vector<Fault> faults;
  std::vector<SnapshotTableRows> table_rows;
  // The rows of that table, or null.
  const SnapshotTableRows* FindTableRows(std::string_view database, std::string_view schema,
                                         std::string_view table) const;
};

Snapshot ParseSnapshot(std::string_view text);
Snapshot ReadSnapshotFile(const std::filesystem::path& path);

std::string SnapshotText(const Snapshot& snapshot);
// Writes the whole file (through a temporary next to it, so a failed write leaves an
// earlier file as it was). Fails with the file error's number.
void WriteSnapshotFile(const std::filesystem::path& path, const Snapshot& snapshot);

}  // namespace vantorel::serveradmin
