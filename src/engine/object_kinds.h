// The object kinds of a database, as data: one row per kind, and the one list of them.
//
// The engine writes the kinds in the table's order (users before database roles); the
// unattended run switches every kind on from it; the window builds its database
// option boxes (name, caption, row) and maps them to the request from it. The last row,
// the full-text catalogs, has no file of its own: its scripts go into the database's
// file. A kind is added by adding one row (and its flag and collection).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/script_request.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

struct ObjectKind {
  bool ScriptRequest::*flag;  // the request flag that switches the kind on
  const char* name;           // the database's collection, as the server layer names it ("Tables")
  const char* heading;        // "  - Generating scripts for ...:"
  const char* label;          // "    - Generating T-SQL code for ... " + n + ": " + name
  const char* suffix;         // of the kind's file ("_Tables.sql")
  const char* tree_folder;    // its folder in the object tree ("Tables")
  Collection<ScriptObject>& (Database::*collection)();
  bool (ScriptObject::*skip)();  // an element for which this is true is passed over; nullptr: none
  int32_t script_type;
  int32_t option2;                // the second option word
  int32_t option2_with_fulltext;  // ... when the request's FullText is on
  const char* count_ending;       // "  * " + n + this
  // The window's check box for the kind: its name, its caption, and its row on the
  // Options page (0 at the top).
  const char* control;
  const char* caption;
  int option_row;

  // The kind as its count in the log names it ("Stored Procedures"), for the figures
  // of a run.
  std::string_view CountedName() const;

  int32_t Option2(const ScriptRequest& request) const { return request.FullText ? option2_with_fulltext : option2; }
};

// Every kind of a database: the eight with a file of their own, then the full-text
// catalogs.
inline constexpr size_t kDatabaseKindCount = 9;
std::span<const ObjectKind> AllDatabaseKinds();

// The eight kinds with a file of their own.
std::span<const ObjectKind> DatabaseObjectKinds();

// The full-text catalogs: written into the database file, each followed by "GO".
const ObjectKind& FullTextCatalogKind();
// The tables (whose rows --data scripts).
const ObjectKind& TablesKind();

// The database's own script.
inline constexpr int32_t kDatabaseScriptType = ScriptType::Common;
inline constexpr int32_t kDatabaseOption2 = 0;
inline constexpr const char* kDatabaseFileSuffix = "_Database.sql";
// The database's own script in the object tree: Database/<name>.sql.
inline constexpr const char* kDatabaseTreeFolder = "Database";

}  // namespace vantorel
