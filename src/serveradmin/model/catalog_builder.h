// The one path from the rows of the catalog queries to the catalog model.
//
// Whatever read the rows (a snapshot file, a live server), the model is built here:
// `BuildServerModel` from the server-scope and msdb results, `BuildDatabaseContents` from
// one database's batch. Every tag of the scope and every declared column of its query
// must be present (rows as catalog_queries.h declares them), except the columns and
// queries added later (`IsLateColumn`, `IsLateTag`), which a snapshot written before may
// lack: such a column reads as NULL, such a result set as empty. A missing result set, a missing column, a column of
// another type, a row cut short or an id given twice fails with `kInvalidCatalogRows` and a detail naming the tag and
// column, never with a partial model. Fields the model marks "derived" are filled here (a user's login by SID, a
// database's owner, a job owner that SUSER_SNAME could not name).
//
// The msdb results may be empty as a whole: the Agent and the packages were not read
// (a login that cannot read msdb), and the model holds none. The package list is read
// only when `dts_probe` gave 1; the stored bytes of a package come on demand
// (`FindPackageData`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/model/result_set.h"

namespace vantorel::catalog {

// The number of every failure of the builder: the rows do not have the declared shape.
// Its standard text is "Invalid file format" (registered on first use).
inline constexpr int32_t kInvalidCatalogRows = 321;

// Whether a column was added to its query after snapshot files were first written
// (server_principals.certificate_name, agent_alerts.wmi_query, ...).
bool IsLateColumn(std::string_view tag, std::string_view column);
// Whether a query was added after snapshot files were first written (stats, ...).
bool IsLateTag(std::string_view tag);

// The server: info, databases with their files (contents absent), logins, server roles
// and permissions, backup devices; from msdb the Agent and the DTS package list.
Server BuildServerModel(const TaggedResults& server, const TaggedResults& msdb);

// The identity of the server from the rows of server_version alone (the first query of a
// live read, and part of a snapshot's server scope): its offering and feature level. Rows
// without the offering's columns (a snapshot written before they were read) give a box
// server. Fails like the builder when the result set is missing or not one row.
ServerIdentity ReadServerIdentity(const TaggedResults& server);

// The contents of one database of `server`, from that database's batch.
DatabaseContents BuildDatabaseContents(const Server& server, const Database& database, const TaggedResults& results);
// The same contents from a batch the builder may use up: the largest result sets (a table's
// columns, indexes and index columns) are freed as soon as their rows are in the model, so
// the rows and the model of a big database are not held whole side by side.
DatabaseContents BuildDatabaseContents(const Server& server, const Database& database, TaggedResults&& results);

// The stored bytes of one package version among the rows of `dts_package_data`
// (columns id, versionid, packagedata; GUIDs compared without regard to case); nullopt
// when no row holds that pair. Fails like the builder when the columns are not there.
std::optional<Bytes> FindPackageData(const ResultSet& package_data, const std::string& id,
                                     const std::string& versionid);

// A partition boundary value as a T-SQL literal, from the base type and the text the
// query gives ("int", "5" -> 5; "nvarchar", "O'Brien" -> N'O''Brien'; NULL -> NULL).
std::string BoundaryLiteral(std::string_view base_type, const std::optional<std::string>& text);

// A partition parameter's type as T-SQL ("int", "nvarchar(50)", "decimal(10, 2)",
// "datetime2(7)", "varbinary(max)").
std::string RenderParameterType(std::string_view type_name, int32_t max_length, int32_t precision, int32_t scale);

}  // namespace vantorel::catalog
